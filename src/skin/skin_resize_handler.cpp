#include "skin/skin_resize_handler.h"

#include <QMouseEvent>
#include <QWindow>

#include "skin/skin_widget.h"

namespace {
const int edge_grab = 4;  // pixels along each edge that resize instead of move
}

QSkinWidgetResizeHandler::QSkinWidgetResizeHandler(QSkinWidget* skin) : QObject(skin), window(skin) {
  window->installEventFilter(this);
}

Qt::Edges QSkinWidgetResizeHandler::edges_at(const QPointF& point) const {
  Qt::Edges edges;
  if (point.x() < edge_grab) edges |= Qt::LeftEdge;
  if (point.x() >= window->width() - edge_grab) edges |= Qt::RightEdge;
  if (point.y() < edge_grab) edges |= Qt::TopEdge;
  if (point.y() >= window->height() - edge_grab) edges |= Qt::BottomEdge;
  return edges;
}

bool QSkinWidgetResizeHandler::start_move_or_resize(const QMouseEvent* event) {
  QWindow* handle = window->windowHandle();
  if (event->button() != Qt::LeftButton || !handle) return false;
  const QPointF point = event->position();
  // A skin button reaching into the grab zone keeps its click.
  Qt::Edges edges = edges_at(point);
  if (edges && !window->button_at(point.toPoint())) return handle->startSystemResize(edges);
  if (moving_enabled) return handle->startSystemMove();
  return false;
}

void QSkinWidgetResizeHandler::update_cursor(const QPointF& point) {
  const Qt::Edges edges = edges_at(point);
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge)) {
    shape = Qt::SizeFDiagCursor;
  } else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge)) {
    shape = Qt::SizeBDiagCursor;
  } else if (edges & (Qt::LeftEdge | Qt::RightEdge)) {
    shape = Qt::SizeHorCursor;
  } else if (edges & (Qt::TopEdge | Qt::BottomEdge)) {
    shape = Qt::SizeVerCursor;
  }
  if (shape == Qt::ArrowCursor) {
    if (window->testAttribute(Qt::WA_SetCursor)) window->unsetCursor();
  } else if (window->cursor().shape() != shape || !window->testAttribute(Qt::WA_SetCursor)) {
    window->setCursor(shape);
  }
}

// The window's handlers run here first; when the event is not consumed (no move or resize
// started) Qt delivers it to them once more, which they are written to ignore.
bool QSkinWidgetResizeHandler::eventFilter(QObject* object, QEvent* event) {
  if (object != window) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      window->mousePressEvent(mouse);
      return start_move_or_resize(mouse);
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      window->mouseMoveEvent(mouse);
      if (mouse->buttons() == Qt::NoButton) update_cursor(mouse->position());
      return false;
    }
    case QEvent::MouseButtonRelease:
      window->mouseReleaseEvent(static_cast<QMouseEvent*>(event));
      return false;
    case QEvent::WindowActivate:
      window->repaint();
      return false;
    default:
      return false;
  }
}
