#pragma once
#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

// Vector icons, each drawn into `box` (a square works best) from a 100 x 100 design space.
// `ink` draws lines and marks, `fill` the bodies.
enum class icon_e { undelete, partition, raw, scan, resume, drive, folder, found, searching, failed };
void draw_icon(QPainter& painter, icon_e icon, const QRectF& box, const QColor& ink, const QColor& fill);

// The product mark for the title band: a platter with a returning arrow above the name.
void draw_logo(QPainter& painter, const QRectF& box);

// The program's icon (window, menu entry, icon theme): a rounded tile with the undelete mark,
// drawn at side x side pixels from a 48 x 48 design.
QImage draw_app_icon(int side);
