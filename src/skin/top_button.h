#pragma once
#include "skin/button.h"

// A button placed from the window's top-left corner.
template <class W>
class top_button_c : public button_c<W> {
 public:
  bool hit(const QPoint& point, const QRect&) const override { return this->rect.contains(point); }
  void draw(QPainter& painter, const QRect&) const override {
    painter.drawPixmap(this->rect.topLeft(), this->images[this->state]);
  }
};
