#pragma once
#include <QString>
#include <cstdint>

// The values a user types for a filter's bounds, on the command line and in the window.

// Bytes from "1234", "10k", "1.5M", "2G" (1024-based; a trailing "B" or "iB" is allowed).
bool parse_size_arg(const QString& text, uint64_t* bytes);
// Seconds since 1970 from a local date (its first second, or with end_of_day its last) or date
// and time.
bool parse_date_arg(const QString& text, bool end_of_day, int64_t* seconds);
