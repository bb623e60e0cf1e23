// The layout of a carved file, worked out again at write time (behind sc_layout).
#pragma once
#include <string_view>

#include "platform/device.h"
#include "sigscan/sigscan.h"
#include "type_table.h"
#include "volume_map.h"

namespace sigscan {

void find_layout(const type_table& table, platform::device& device, const volume_map& map,
                 std::string_view extension, uint64_t offset, uint64_t size, sc_layout_s* layout);

}  // namespace sigscan
