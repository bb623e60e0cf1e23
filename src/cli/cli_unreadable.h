#pragma once
#include <QString>
#include <vector>

#include "platform/unreadable_map.h"

// Tells what a finished scan or search could not read: with --json a last row
// {"unreadable_sectors": N (512-byte sectors), "unreadable_bytes", "unreadable_ranges": [{start,
// length, error, reason}]} in bytes of the volume or drive; always a line on stderr and in the log
// file. Nothing when every sector was read.
void cli_report_unreadable(const QString& source, const std::vector<platform::unreadable_range_s>& ranges,
                           bool json);
