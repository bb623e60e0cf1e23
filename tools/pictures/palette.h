#pragma once
#include <QColor>

// The one light-blue palette every picture is drawn from. The light tints match the colours the
// pages paint themselves (list rows, bar background, list borders, home text).
namespace palette {
inline const QColor band_top(46, 104, 182);
inline const QColor band_bottom(104, 162, 226);
inline const QColor deep(31, 79, 148);
inline const QColor accent(91, 135, 201);  // the home page's text colour
inline const QColor border(139, 184, 241);
inline const QColor light(226, 240, 253);  // progress bar background
inline const QColor pale(241, 250, 255);   // even list rows
inline const QColor white(255, 255, 255);
inline const QColor shadow(10, 40, 90);
inline const QColor green(86, 180, 98);
inline const QColor red(220, 86, 76);
inline const QColor amber(244, 180, 60);
}  // namespace palette
