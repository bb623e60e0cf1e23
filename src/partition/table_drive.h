#pragma once
#include <memory>

#include "partition/rewrite_result.h"

struct drive_item_s;
namespace platform {
class device;
}

// Opens a drive for a partition-table rewrite: 512-byte logical sectors (any size with
// `any_sector_size`, for a GPT), no part of it mounted or held, opened for writing with unbuffered
// I/O. Null with *refused saying why (sector size, mounted, cannot be opened).
std::unique_ptr<platform::device> open_table_drive(const drive_item_s& drive, rewrite_result_s* refused,
                                                   bool any_sector_size = false);
