#pragma once
#include <cstdint>

#include "partition/gpt_layout.h"
#include "platform/partition_table.h"

// Reads what a GPT repair needs from a disk of `disk_bytes` bytes with `sector_size`-byte sectors
// into `disk`: sector 0, both copies (the backup also where a sound primary header says it is, when
// that is not the last sector) and the arrays gpt_array_places names. `size_guessed` (an image
// file): with no sound header, the place where a disk of 4096-byte sectors keeps its primary array
// is read too. False when the disk has fewer than three sectors or sector 0 cannot be read.
bool read_gpt_disk_state(const platform::byte_reader& read, uint64_t disk_bytes, uint32_t sector_size,
                         bool size_guessed, gpt_disk_state_s* disk);
