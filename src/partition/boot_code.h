#pragma once
#include <cstddef>

// The master boot loader (assembled from mbr_boot.asm at build time) that a rebuilt sector 0
// carries in its bytes 0-439.
constexpr std::size_t mbr_boot_code_size = 440;
extern const unsigned char mbr_boot_code[mbr_boot_code_size];
