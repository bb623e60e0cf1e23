/*
 * Formats the unreadable ranges for the scan page. The line gives the sector count and the first
 * three ranges as sizes, and the tooltip gives up to twenty ranges in exact bytes.
 */
#include "results/pages/unreadable_line.h"

#include <QStringList>

#include "text/language.h"
#include "text/size_text.h"

namespace {
constexpr size_t shown_in_line = 3, shown_in_tooltip = 20;
}

QString unreadable_line_text(const std::vector<platform::unreadable_range_s>& ranges) {
  if (ranges.empty()) return {};
  QStringList spans;
  for (size_t i = 0; i < ranges.size() && i < shown_in_line; ++i)
    spans << QString("%1 (%2)").arg(format_size(ranges[i].start), format_size(ranges[i].length));
  // With more than three ranges, an ellipsis follows the third.
  if (ranges.size() > shown_in_line) spans << QStringLiteral("…");
  // Rounds up to whole 512-byte sectors: 513 bytes gives 2.
  const uint64_t sectors = (platform::unreadable_bytes(ranges) + 511) / 512;
  return language_text("recovery_unreadable_line").arg(sectors).arg(spans.join(", "));
}

QString unreadable_line_tooltip(const std::vector<platform::unreadable_range_s>& ranges) {
  QStringList lines;
  for (size_t i = 0; i < ranges.size() && i < shown_in_tooltip; ++i)
    lines << language_text("recovery_unreadable_range").arg(ranges[i].start).arg(ranges[i].length);
  // Twenty-five ranges give twenty lines and "… (+5)".
  if (ranges.size() > shown_in_tooltip) lines << QString("… (+%1)").arg(ranges.size() - shown_in_tooltip);
  return lines.join('\n');
}
