#pragma once
#include <QBrush>
#include <QColor>
#include <QObject>
#include <QPixmap>

class QPainter;
class QRect;

// A flat progress bar with a textured done part and a centred percentage. Not a widget: its
// owner paints it from its own paintEvent and writes `value` from a timer.
class progress_bar_c : public QObject {
  Q_OBJECT

 public:
  // Loads the texture, keeps the background colour and sets the value to 0.
  void set_style(const QString& texture_path, const QColor& background_colour);
  void paint(QPainter& painter, const QRect& rect) const;
  // The percentage shown for a value: cut, not rounded, and kept within 0 to 100.
  static QString percent_text(double value);

  QPixmap texture;
  QBrush texture_brush;
  QColor background;
  double value = 0.0;  // done fraction, 0 to 1
  QString note;        // shown after the percentage ("40%  Paused"); empty for none
};
