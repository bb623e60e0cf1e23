#pragma once
#include "skin/button.h"

// A button whose x is counted leftwards from the window's right edge, so it stays in the corner
// whatever the window's width.
template <class W>
class system_button_c : public button_c<W> {
 public:
  bool hit(const QPoint& point, const QRect& window) const override {
    return this->rect.contains(QPoint(window.right() - point.x(), point.y()));
  }
  void draw(QPainter& painter, const QRect& window) const override {
    painter.drawPixmap(window.right() - this->rect.right(), this->rect.top(), this->images[this->state]);
  }
};
