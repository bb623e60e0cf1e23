// Feeds arbitrary bytes as a whole disk through the GPT repair: what it reads of the copies and
// the arrays, at 512 and 4096 bytes a sector and with the sector size guessed, and the plan made
// of it, with and without leave to drop entries. Every run of a plan lies on the disk, in
// ascending order without touching another, in whole sectors.
#include <cstdint>
#include <cstring>

#include "partition/gpt_disk_reader.h"
#include "partition/gpt_layout.h"
#include "partition/partition_item.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const platform::byte_reader read = [data, size](uint64_t offset, void* buffer, size_t length) {
    if (offset > size || length > size - offset) return false;
    std::memcpy(buffer, data + offset, length);
    return true;
  };
  partition_item_s find;
  find.file_system = "FAT32";
  find.start_sector = 40;
  find.end_sector = 60;
  for (const uint32_t sector_size : {512u, 4096u})
    for (const bool guessed : {false, true}) {
      gpt_disk_state_s disk;
      if (!read_gpt_disk_state(read, size, sector_size, guessed, &disk)) continue;
      for (const bool drop : {false, true}) {
        const gpt_plan_s plan = plan_gpt_repair(disk, {find}, drop);
        uint64_t next = 0;
        for (const sector_run_s& run : plan.runs) {
          const uint64_t sectors = uint64_t(run.bytes.size()) / sector_size;
          if (run.bytes.size() % sector_size != 0 || run.lba < next || run.lba + sectors > disk.sectors)
            __builtin_trap();
          next = run.lba + sectors;
        }
      }
    }
  return 0;
}
