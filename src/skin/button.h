#pragma once
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>

// A picture button painted into a skinned window's frame: not a widget, just three pictures
// (0 normal, 1 hover, 2 pressed), the state choosing one, a rect and the window's action.
template <class W>
class button_c {
 public:
  using action_t = void (W::*)();

  button_c() = default;
  button_c(const button_c&) = delete;
  button_c& operator=(const button_c&) = delete;
  virtual ~button_c() = default;

  virtual void create(const QString& normal, const QString& hover, const QString& pressed, const QRect& r) {
    set_images(normal, hover, pressed);
    rect = r;
  }
  virtual bool hit(const QPoint& point, const QRect& window) const = 0;
  virtual void draw(QPainter& painter, const QRect& window) const = 0;
  // A missing picture loads as a null picture; the button is then invisible but still works.
  virtual void set_images(const QString& normal, const QString& hover, const QString& pressed) {
    images[0] = QPixmap(normal);
    images[1] = QPixmap(hover);
    images[2] = QPixmap(pressed);
  }

  QPixmap images[3];
  int state = 0;
  QRect rect;
  action_t on_click = nullptr;
};
