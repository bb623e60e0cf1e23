/*
 * Computes where each column of the partition list starts, from width shares pushed right where a
 * title, measured in the title font in the language shown, needs more room.
 */
#include "partition/pages/partition_columns.h"

#include <QFontMetrics>
#include <algorithm>

#include "text/language.h"

const char* const partition_column_titles[partition_title_count] = {
    "partition_number", "partition_fs", "partition_ss", "partition_es", "drive_size", "partition_identity"};

QFont partition_title_font() { return QFont("Arial", 9); }

std::array<int, partition_title_count + 1> partition_column_lefts(int width) {
  constexpr double shares[partition_title_count + 1] = {0, 0.1, 0.2, 0.35, 0.5, 0.62, 0.75};
  constexpr int margin = 15, gap = 12;  // before the first column; between a title and the next column
  const QFontMetrics metrics(partition_title_font());
  std::array<int, partition_title_count + 1> lefts{};
  for (size_t k = 0; k < lefts.size(); ++k) {
    // With width 1000, column 1 starts at 115, unless the first title is wider than 88 pixels.
    lefts[k] = int(width * shares[k]) + margin;
    if (k > 0 && k < partition_title_count)  // the last title runs to the list's edge
      lefts[k] = std::max(
          lefts[k],
          lefts[k - 1] + metrics.horizontalAdvance(language_text(partition_column_titles[k - 1])) + gap);
  }
  // The note column starts at least 80 pixels after the last title's column.
  lefts[partition_title_count] =
      std::max(lefts[partition_title_count], lefts[partition_title_count - 1] + 80);
  return lefts;
}
