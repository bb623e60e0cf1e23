#include "partition/partition_repair.h"

#include <gtest/gtest.h>

#include <atomic>

#include "devices/drive_item.h"
#include "synthetic_disk.h"

namespace {

struct thread_fixture {
  explicit thread_fixture(const synthetic_disk& disk) {
    drive.path = disk.path();
    drive.size = uint64_t(QFileInfo(disk.path()).size());
    repair.set_drive(&drive);
    QObject::connect(
        &repair, &partition_repair_c::partition_found, &repair, [this] { ++signals_seen; },
        Qt::DirectConnection);
  }
  void run() {
    repair.start();
    repair.wait();
  }
  drive_item_s drive;
  partition_repair_c repair;
  std::atomic<int> signals_seen{0};
};

}  // namespace

TEST(PartitionRepair, SearchReportsEachFindAndRestartsFromScratch) {
  synthetic_disk disk(5000);
  disk.put_fat32(100, 900);
  disk.put_ntfs(2000, 999);
  thread_fixture f(disk);
  f.run();
  ASSERT_EQ(f.repair.found_partitions().size(), 2);
  EXPECT_EQ(f.repair.found_partitions()[1].start_sector, 2000u);
  EXPECT_EQ(f.signals_seen, 2);
  EXPECT_EQ(f.repair.progress(), 1.0);

  // The results outlive the thread; a new search replaces them.
  disk.put(2000, QByteArray(512, '\0').constData(), 512);
  f.run();
  ASSERT_EQ(f.repair.found_partitions().size(), 1);
  EXPECT_EQ(f.repair.found_partitions()[0].start_sector, 100u);
}

TEST(PartitionRepair, StopEndsTheSearchAndStartSearchesAgain) {
  synthetic_disk disk(5000);
  disk.put_fat32(100, 900);
  disk.put_fat32(2000, 900);
  disk.put_fat32(4000, 900);
  thread_fixture f(disk);
  // Stop right after the first find, from the search thread itself so that the timing is fixed.
  rewrite_status_e during_search = rewrite_status_e::written;
  auto once = QObject::connect(
      &f.repair, &partition_repair_c::partition_found, &f.repair,
      [&] {
        during_search = f.repair.rewrite_partition_table().status;
        f.repair.requestInterruption();
      },
      Qt::DirectConnection);
  f.run();
  f.repair.stop_search();
  EXPECT_EQ(during_search, rewrite_status_e::not_ready);  // refused while the search runs
  EXPECT_EQ(f.repair.found_partitions().size(), 1);
  EXPECT_LT(f.repair.progress(), 1.0);

  QObject::disconnect(once);
  f.run();
  EXPECT_EQ(f.repair.found_partitions().size(), 3);
  EXPECT_EQ(f.repair.progress(), 1.0);
}

TEST(PartitionRepair, WithoutADriveNothingHappens) {
  partition_repair_c repair;
  repair.start();
  repair.wait();
  EXPECT_TRUE(repair.found_partitions().isEmpty());
  EXPECT_EQ(repair.progress(), 0.0);
  EXPECT_EQ(repair.rewrite_partition_table().status, rewrite_status_e::not_ready);
}

// A search that could not start or broke off says why through failure(); one that ran to its end,
// or was stopped, has none. Finds before a break-off stay listed.
TEST(PartitionRepair, FailureSaysWhyTheSearchDidNotReachTheEnd) {
  synthetic_disk disk(1000);
  disk.put_fat32(10, 100);
  const struct {
    const char* name;
    QString suffix;        // appended to the image path
    uint64_t size_factor;  // the drive claims this many times the image's size
    bool fails;
    int finds;
  } cases[] = {
      {"readable to the end", "", 1, false, 1},
      {"cannot be opened", ".absent", 1, true, 0},
      {"ends before its size", "", 4, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    thread_fixture f(disk);
    f.drive.path = disk.path() + c.suffix;
    f.drive.size *= c.size_factor;
    f.run();
    EXPECT_EQ(f.repair.failure().failed(), c.fails);
    EXPECT_EQ(f.repair.found_partitions().size(), c.finds);
    if (c.fails) {
      EXPECT_TRUE(f.repair.failure().reason.startsWith(f.drive.path + ": "))
          << f.repair.failure().reason.toStdString();
      EXPECT_EQ(f.repair.failure().key, "partition_search_failed_warning");
    }
  }
}
