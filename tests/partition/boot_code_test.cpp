// Boots disk images carrying our boot loader in QEMU and watches what it does: a chained partition
// boot sector reports through QEMU's debug console, the loader's messages appear on the text screen.
#include "partition/boot_code.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>

namespace {

constexpr int disk_sectors = 8192;

// The chained boot sector: writes "OK", the boot drive (DL) and the type byte of the entry DS:SI
// points at to port 0xE9, then ends QEMU through its exit device.
const uint8_t chained_sector[] = {
    0xB0, 'O',  0xE6, 0xE9,        // mov al,'O'; out 0xE9,al
    0xB0, 'K',  0xE6, 0xE9,        // mov al,'K'; out 0xE9,al
    0x88, 0xD0, 0xE6, 0xE9,        // mov al,dl;  out 0xE9,al
    0x8A, 0x44, 0x04, 0xE6, 0xE9,  // mov al,[si+4]; out 0xE9,al
    0xB0, 0x00, 0xE6, 0xF4,        // mov al,0;   out 0xF4,al (exit)
    0xF4, 0xEB, 0xFD,              // hlt; jmp hlt
};

struct table_entry {
  uint8_t indicator;
  uint8_t type;
  uint32_t lba;
};

struct boot_case {
  const char* name;
  std::vector<table_entry> entries;
  bool signed_partition;    // the chained sector ends in 0x55 0xAA
  QByteArray debug_output;  // expected on port 0xE9 (chained), or empty
  const char* screen_text;  // expected on the text screen, or null
};

QByteArray make_disk(const boot_case& c) {
  QByteArray disk(disk_sectors * 512, '\0');
  std::memcpy(disk.data(), mbr_boot_code, mbr_boot_code_size);
  for (size_t k = 0; k < c.entries.size(); ++k) {
    char* e = disk.data() + 446 + 16 * k;
    e[0] = char(c.entries[k].indicator);
    e[4] = char(c.entries[k].type);
    for (int i = 0; i < 4; ++i) e[8 + i] = char(c.entries[k].lba >> (8 * i));
    e[12] = 0x10;  // 16 sectors
  }
  disk[510] = char(0x55);
  disk[511] = char(0xAA);
  for (const table_entry& entry : c.entries) {
    if (entry.lba >= disk_sectors) continue;
    char* sector = disk.data() + entry.lba * 512;
    std::memcpy(sector, chained_sector, sizeof chained_sector);
    if (c.signed_partition) {
      sector[510] = char(0x55);
      sector[511] = char(0xAA);
    }
  }
  return disk;
}

// The characters of the 80x25 text screen.
QString screen_text(const QByteArray& memory) {
  QString text;
  for (qsizetype i = 0; i + 1 < memory.size(); i += 2) text += QChar(uchar(memory[i]));
  return text;
}

}  // namespace

TEST(BootCode, ChainsToTheActivePartitionOrSaysWhy) {
  const QString qemu = QStandardPaths::findExecutable("qemu-system-x86_64");
  if (qemu.isEmpty()) GTEST_SKIP() << "qemu-system-x86_64 is not installed";
  const boot_case cases[] = {
      {"first entry active", {{0x80, 0x0C, 2048}}, true, QByteArray("OK\x80\x0C", 4), nullptr},
      {"second entry active",
       {{0x00, 0x0C, 1024}, {0x80, 0x07, 4096}},
       true,
       QByteArray("OK\x80\x07", 4),
       nullptr},
      {"stray indicator before the active entry",
       {{0x01, 0x0C, 1024}, {0x80, 0x07, 4096}},
       true,
       {},
       "Invalid partition table"},
      {"partition sector without 0x55 0xAA", {{0x80, 0x0C, 2048}}, false, {}, "Missing operating system"},
      // INT 18h hands back to the BIOS, which has nothing else to boot.
      {"no active entry", {{0x00, 0x0C, 2048}}, true, {}, "No bootable device"},
      {"partition beyond the disk", {{0x80, 0x0C, 100000}}, true, {}, "Error loading operating system"},
  };
  for (const boot_case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString image = dir.path() + "/disk.img", debug = dir.path() + "/debug.out",
                  screen = dir.path() + "/screen.bin";
    {
      QFile file(image);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(make_disk(c));
    }
    QProcess vm;
    vm.start(qemu, {"-machine", "pc", "-m", "16", "-display", "none", "-nic", "none", "-no-reboot",
                    "-monitor", "stdio", "-drive", "file=" + image + ",format=raw,if=ide", "-debugcon",
                    "file:" + debug, "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04", "-boot", "c"});
    ASSERT_TRUE(vm.waitForStarted());
    bool seen = false;
    // Poll the debug console (chain) or the text screen (messages); QEMU is slow to boot under
    // emulation, so the bound is generous.
    for (QDeadlineTimer deadline(60000); !seen && !deadline.hasExpired();) {
      if (c.screen_text) {
        QThread::msleep(200);
        vm.write(QString("pmemsave 0xb8000 4000 \"%1\"\n").arg(screen).toUtf8());
        vm.waitForBytesWritten();
        vm.waitForReadyRead(500);
        QFile memory(screen);
        seen = memory.open(QIODevice::ReadOnly) && screen_text(memory.readAll()).contains(c.screen_text);
      } else {
        seen = vm.waitForFinished(200);
      }
    }
    vm.kill();
    vm.waitForFinished();
    QFile out(debug);
    out.open(QIODevice::ReadOnly);
    if (c.screen_text) {
      EXPECT_TRUE(seen) << "the screen never showed: " << c.screen_text;
      EXPECT_TRUE(out.readAll().isEmpty()) << "nothing may be chained";
    } else {
      EXPECT_EQ(out.readAll(), c.debug_output);
    }
  }
}
