#pragma once
#include <QObject>

class QMouseEvent;
class QPointF;
class QSkinWidget;

// Moves a skinned window by dragging and resizes it by its edges, through the window system.
// It feeds the window's own mouse handlers first, so they can turn moving off for a press that
// belongs to a button or lies below the title band before the move would start.
class QSkinWidgetResizeHandler : public QObject {
  Q_OBJECT

 public:
  explicit QSkinWidgetResizeHandler(QSkinWidget* window);

  void setMovingEnabled(bool enabled) { moving_enabled = enabled; }
  bool isMovingEnabled() const { return moving_enabled; }

  // The window edges a press at `point` grabs for resizing; none away from the edges.
  Qt::Edges edges_at(const QPointF& point) const;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;

 private:
  bool start_move_or_resize(const QMouseEvent* event);
  void update_cursor(const QPointF& point);

  QSkinWidget* window;
  bool moving_enabled = true;
};
