#pragma once
#include <QString>
#include <vector>

#include "platform/unreadable_map.h"

// The scan page's line about the sectors a scan could not read: their count and where the first
// ones lie (empty when there were none), and a tooltip with more of them in exact bytes.
QString unreadable_line_text(const std::vector<platform::unreadable_range_s>& ranges);
QString unreadable_line_tooltip(const std::vector<platform::unreadable_range_s>& ranges);
