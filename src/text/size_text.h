#pragma once
#include <QString>
#include <cstdint>

// The one size text of the program: "%.2fG", "%.2fM", "%.2fK" above 2^30, 2^20, 1024 bytes, else "%dB".
QString format_size(uint64_t bytes);
