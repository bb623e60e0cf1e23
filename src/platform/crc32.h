#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

// CRC-32 (IEEE 802.3, reflected, as GPT headers and entry arrays carry it).
uint32_t crc32(const void* data, size_t length);

}  // namespace platform
