#pragma once
#include <QFont>
#include <array>

// The columns of the partition list, shared by its title band and its rows: number, file system,
// first sector, last sector, size, label or serial number, then the note on a find that would not
// go into the table (which has no title).
constexpr int partition_title_count = 6;
extern const char* const partition_column_titles[partition_title_count];  // language keys

QFont partition_title_font();

// Where each column's text starts, in pixels from the left of a list `width` pixels wide. Each
// column keeps its share of the width unless the title before it needs more in the language shown;
// then it and the ones after it move right as far as that title needs.
std::array<int, partition_title_count + 1> partition_column_lefts(int width);
