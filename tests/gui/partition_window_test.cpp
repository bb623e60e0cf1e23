/*
 * Runs partition_window_c over sparse synthetic disk images to check its search and repair. A
 * small language file written into a temporary working directory gives fixed English texts, so
 * button labels and message text can be compared exactly. init builds a fresh 800x520 page for
 * each test and cleanup deletes it. Tests place FAT32 boot sectors with synthetic_disk, start a
 * search with start_search and wait with wait_until_ended. Message boxes are answered by
 * message_answerer, which records each one's text, buttons and default.
 */
#include <QAbstractItemView>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "../partition/synthetic_disk.h"
#include "../text/temp_cwd.h"
#include "message_answerer.h"
#include "partition/pages/partition_window_c.h"
#include "text/language.h"

namespace {

// Only the keys the search and repair flow uses. wait_until_ended expects "Search again" on the
// stop button once a search ends. The %1 markers come back filled with the disk path, the entry
// number, the backup place or the reason.
const char* const language_file =
    "[English]\n"
    "btn_start=\"Search again\"\n"
    "btn_stop=\"Stop\"\n"
    "btn_repair=\"Repair\"\n"
    "partition_query=\"Write the table?\"\n"
    "partition_number=\"No.\"\n"
    "partition_disk=\"Disk: %1\"\n"
    "partition_table_invalid=\"No valid table now.\"\n"
    "partition_table_entry=\"Entry %1:\"\n"
    "partition_new_table=\"New table:\"\n"
    "partition_repaired=\"Written; backup in %1\"\n"
    "partition_backup_failed_warning=\"No backup, nothing written.\"\n"
    "partition_search_failed_warning=\"Search failed: %1\"\n";

// Sectors per GiB at 512 bytes a sector: 2^30 / 512 = 2097152.
constexpr uint64_t gib_sectors = (1ull << 30) / 512;

drive_item_s drive_of(const synthetic_disk& disk) {
  drive_item_s drive;
  drive.path = disk.path();
  // The image file's length, so a search covers exactly the image.
  // a_drive_that_cannot_be_read_says_why enlarges it to read past the end.
  drive.size = uint64_t(QFileInfo(disk.path()).size());
  return drive;
}

}  // namespace

// The partition page over wiped sparse disk images holding hand-placed boot sectors.
class partition_window_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  partition_window_c* page = nullptr;

  QPushButton* button(const char* name) { return page->findChild<QPushButton*>(name); }
  int rows() { return page->findChild<QAbstractItemView*>("lv_volumes")->model()->rowCount(); }
  void wait_until_ended() {
    // Waits until the search is over and the stop button shows the restart text again; fails after
    // 60 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!page->is_searching() && button("btn_stop")->text() == "Search again", 60000);
  }

 private slots:
  void initTestCase() {
    cwd = new temp_cwd;
    cwd->write("language.ini", language_file);
    // Loaded once before any test; init builds each page afterwards.
    load_language_file(cwd->path() + "/language.ini", "English", true);
  }
  void cleanupTestCase() { delete cwd; }
  void init() {
    page = new partition_window_c(nullptr);
    page->resize(800, 520);
    page->show();
  }
  void cleanup() { delete page; }

  // A long search: finds show while it runs, Repair stays off, and Stop then Start empties the list.
  void finds_show_while_searching_and_restart_empties_the_list() {
    // A 16 GiB image whose two finds, at sector 2048 and 2 GiB in, appear long before the search
    // reaches the end, so it is still running when the rows are counted.
    synthetic_disk disk(16 * gib_sectors);
    disk.put_fat32(2048, 4096);
    disk.put_fat32(2 * gib_sectors, 4096);
    page->start_search(drive_of(disk));
    QCOMPARE(button("btn_stop")->text(), QString("Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 2, 30000);
    QVERIFY(page->is_searching());
    QVERIFY(!button("btn_repair")->isEnabled());
    {
      message_answerer answers;
      // Called directly because the button itself is disabled.
      page->on_repair_clicked();  // refused while the search runs: no question, nothing written
      QCOMPARE(answers.seen.size(), 0);
    }
    // Sector 0 still all zero: no table was written.
    QCOMPARE(disk.read(0), QByteArray(512, '\0'));

    QTest::mouseClick(button("btn_stop"), Qt::LeftButton);
    QVERIFY(!page->is_searching());
    QCOMPARE(button("btn_stop")->text(), QString("Search again"));
    // Below 1.0 shows the stop came before the whole disk was read.
    QVERIFY(page->search_thread().progress() < 1.0);

    // The same button now restarts, which first clears the old finds.
    QTest::mouseClick(button("btn_stop"), Qt::LeftButton);
    QCOMPARE(rows(), 0);
    QVERIFY(page->is_searching());
    QCOMPARE(button("btn_stop")->text(), QString("Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(rows(), 2, 30000);
    // Ends the running search before cleanup deletes the page.
    page->stop_search();
  }

  // A search that ends by itself: full bar, the language text of Start, Repair offered only with finds.
  void ended_search_data() {
    QTest::addColumn<bool>("with_find");
    QTest::newRow("nothing found") << false;
    QTest::newRow("one find") << true;
  }
  void ended_search() {
    QFETCH(bool, with_find);
    // 20000 sectors is 10240000 bytes, shown in the question as 9.77M.
    synthetic_disk disk(20000);
    if (with_find) disk.put_fat32(2048, 4096);
    page->start_search(drive_of(disk));
    wait_until_ended();
    QCOMPARE(rows(), with_find ? 1 : 0);
    QCOMPARE(button("btn_repair")->isEnabled(), with_find);
    QCOMPARE(page->search_icon(), ":/images/partition_search/icon_found1.png");
    // Called directly so the final progress is read after the end; a search that ends by itself
    // reports exactly 1.0.
    page->on_progress();
    QCOMPARE(page->search_thread().progress(), 1.0);
    QVERIFY(!page->search_thread().failure().failed());
  }

  void a_drive_that_cannot_be_read_says_why() {
    synthetic_disk disk(20000);
    drive_item_s drive = drive_of(disk);
    // Eight times 10240000 bytes, so reading fails at the image's end and the reason names the
    // image.
    drive.size *= 8;  // the image ends long before the drive's size
    page->start_search(drive);
    wait_until_ended();
    QVERIFY(page->search_thread().failure().failed());
    QVERIFY(page->search_thread().failure().reason.startsWith(disk.path()));
    QVERIFY(!button("btn_repair")->isEnabled());
    QCOMPARE(page->search_icon(), ":/images/partition_search/icon_failed.png");
  }

  // Repair asks with the table it will write, then says what happened, with the reason on failure.
  void repair_says_what_happened_data() {
    QTest::addColumn<bool>("backup_possible");
    QTest::newRow("written") << true;
    QTest::newRow("the backup cannot be made") << false;
  }
  void repair_says_what_happened() {
    QFETCH(bool, backup_possible);
    synthetic_disk disk(20000);
    disk.put_fat32(2048, 4096);
    page->start_search(drive_of(disk));
    wait_until_ended();
    // The backup goes under XDG_CONFIG_HOME. Pointing it at a plain file makes the backup
    // impossible, and the page must then write nothing.
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    const QString blocker = cwd->path() + "/not-a-folder";
    if (!backup_possible) {
      cwd->write("not-a-folder", "a file where the settings folder should be");
      qputenv("XDG_CONFIG_HOME", blocker.toLocal8Bit());
    }
    QSignalSpy written(page, &partition_window_c::table_written);
    message_answerer answers({QMessageBox::Yes});
    QTest::mouseClick(button("btn_repair"), Qt::LeftButton);
    // Restored right after the click, since both boxes are answered inside it.
    qputenv("XDG_CONFIG_HOME", config);
    // Expects two boxes: the question, then the outcome.
    QCOMPARE(answers.seen.size(), 2);
    // The question names the disk, says what stands there now and numbers the find as its row.
    QVERIFY2(answers.seen[0].text.startsWith("Disk: " + disk.path() +
                                             " (9.77M)\nNo valid table now.\n\n"
                                             "Write the table?\n\nNew table:\n"
                                             "Entry 1:  No. 0  FAT32  2048 - 6143  2.00M"),
             qPrintable(answers.seen[0].text));
    // put_fat32(2048, 4096) spans sectors 2048 to 6143, which is 4096 * 512 bytes = 2.00M, listed
    // as row No. 0.
    QCOMPARE(answers.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(answers.seen[0].default_button, QMessageBox::No);
    // table_written fires only when the table was actually written.
    QCOMPARE(written.count(), backup_possible ? 1 : 0);  // the device lists are refreshed only then
    QCOMPARE(page->search_icon(), backup_possible ? ":/images/partition_search/icon_found1.png"
                                                  : ":/images/partition_search/icon_failed.png");
    if (backup_possible) {
      QVERIFY(answers.seen[1].text.startsWith("Written; backup in " + QString::fromLocal8Bit(config)));
      // The first MBR entry starts at byte 446, and its start sector field is 8 bytes in.
      // Little-endian 00 08 00 00 is 0x800 = 2048, the find's first sector.
      QCOMPARE(disk.read(0).mid(446 + 8, 4), QByteArray("\x00\x08\x00\x00", 4));
    } else {
      QVERIFY(answers.seen[1].text.startsWith("No backup, nothing written.\n(" + blocker));
      QCOMPARE(disk.read(0), QByteArray(512, '\0'));
    }
  }
};

QTEST_MAIN(partition_window_test)
#include "partition_window_test.moc"
