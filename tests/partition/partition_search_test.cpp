#include "partition/partition_search.h"

#include <gtest/gtest.h>

#include <vector>

#include "partition/partition_item.h"
#include "synthetic_disk.h"

namespace {

struct search_run {
  int result = 0;
  std::vector<partition_item_s> finds;
  std::atomic<double> progress{0.0};
};

void run_search(const std::string& path, uint64_t size, search_run& run, bool stop = false) {
  search_control_s control;
  control.found = [&](const partition_item_s& find) { run.finds.push_back(find); };
  control.progress = &run.progress;
  control.stop_requested = [stop] { return stop; };
  run.result = search_partitions(path, size, control);
}

struct expected_find {
  const char* file_system;
  uint64_t start, end;
};

void expect_finds(const search_run& run, const std::vector<expected_find>& expected) {
  ASSERT_EQ(run.finds.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(run.finds[k].file_system, expected[k].file_system);
    EXPECT_EQ(run.finds[k].start_sector, expected[k].start);
    EXPECT_EQ(run.finds[k].end_sector, expected[k].end);
  }
}

}  // namespace

TEST(PartitionSearch, FindsPartitionsAndJumpsOverThem) {
  // FAT32 at 63 (its backup boot sector at 69 lies inside it), NTFS right behind it and a FAT32
  // right behind the NTFS backup boot sector: every jump lands exactly on the next boot sector.
  synthetic_disk disk(20000);
  disk.put_fat32(63, 1985);
  disk.put_fat32(69, 1985);
  disk.put_ntfs(2048, 4999);
  disk.put_ntfs(2048 + 4999, 100);  // the NTFS backup boot sector
  disk.put_fat32(2048 + 5000, 3000, "MSDOS5.0");
  disk.put_fat32(2048 + 5000 + 6, 3000, "MSDOS5.0");
  search_run run;
  run_search(disk.std_path(), 20000 * 512, run);
  EXPECT_EQ(run.result, 0);
  expect_finds(run, {{"FAT32", 63, 2047}, {"NTFS", 2048, 7047}, {"FAT32", 7048, 10047}});
  EXPECT_EQ(run.progress.load(), 1.0);
}

TEST(PartitionSearch, BlockEdges) {
  struct edge_case {
    const char* name;
    uint64_t disk_sectors;
    uint64_t boot_sector;
    bool found;
  } cases[] = {
      // Index 255 of the first block is never tested there; it is index 0 of the next block.
      {"index 255 of a block", 4000, 255, true},
      {"index 254, the last tested", 4000, 254, true},
      {"first sector of the second block", 4000, 510, true},
      // 1000 sectors: full blocks at 0, 255, 510; the block at 765 is partial and not read.
      {"inside the last partial block", 1000, 800, false},
      {"index 254 of the last full block", 1000, 764, true},
      {"first sector of the partial block", 1000, 765, false},
  };
  for (const edge_case& c : cases) {
    SCOPED_TRACE(c.name);
    synthetic_disk disk(c.disk_sectors);
    disk.put_fat32(c.boot_sector, 8);
    search_run run;
    run_search(disk.std_path(), c.disk_sectors * 512, run);
    if (c.found) {
      expect_finds(run, {{"FAT32", c.boot_sector, c.boot_sector + 7}});
    } else {
      EXPECT_TRUE(run.finds.empty());
    }
    EXPECT_EQ(run.progress.load(), 1.0);
  }
}

TEST(PartitionSearch, UnusableCandidatesDoNotStallTheSearch) {
  synthetic_disk disk(2000);
  disk.put_fat32(10, 0);               // a sector count of 0 would find itself again forever
  disk.put_ntfs(20, UINT64_MAX);       // the size wraps to 0
  disk.put_ntfs(30, UINT64_MAX - 20);  // the next position wraps back to the start
  disk.put_fat32(40, 100);
  search_run run;
  run_search(disk.std_path(), 2000 * 512, run);
  expect_finds(run, {{"FAT32", 40, 139}});
}

TEST(PartitionSearch, FindPastTheEndDoesNotHideWhatFollows) {
  synthetic_disk disk(2000);
  disk.put_ntfs(100, 1000000);
  disk.put_fat32(1500, 10);  // inside the claimed size of the first find
  search_run run;
  run_search(disk.std_path(), 2000 * 512, run);
  expect_finds(run, {{"NTFS", 100, 1000100}, {"FAT32", 1500, 1509}});
  EXPECT_EQ(run.progress.load(), 1.0);
}

TEST(PartitionSearch, NothingToFindOrNothingToRead) {
  synthetic_disk empty(3000);
  search_run run;
  run_search(empty.std_path(), 3000 * 512, run);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.finds.empty());
  EXPECT_EQ(run.progress.load(), 1.0);

  search_run missing;
  run_search(empty.std_path() + ".absent", 3000 * 512, missing);
  EXPECT_EQ(missing.result, -1);
  EXPECT_EQ(missing.progress.load(), 0.0);

  // A drive that ends before its size broke off: that is not the end of the search.
  search_run short_read;
  run_search(empty.std_path(), 6000 * 512, short_read);
  EXPECT_EQ(short_read.result, -2);

  // Smaller than one block: nothing can be tested.
  synthetic_disk tiny(100);
  tiny.put_fat32(0, 50);
  search_run small;
  run_search(tiny.std_path(), 100 * 512, small);
  EXPECT_TRUE(small.finds.empty());
  EXPECT_EQ(small.progress.load(), 1.0);
}

TEST(PartitionSearch, StopBeforeTheFirstReadFindsNothing) {
  synthetic_disk disk(1000);
  disk.put_fat32(0, 50);
  search_run run;
  run_search(disk.std_path(), 1000 * 512, run, true);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.finds.empty());
  EXPECT_EQ(run.progress.load(), 0.0);
}
