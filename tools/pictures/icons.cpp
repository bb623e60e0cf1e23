#include "icons.h"

#include <QPainter>
#include <QPainterPath>

#include "palette.h"

namespace {

QPen ink_pen(const QColor& ink, double width) {
  return QPen(ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A sheet of paper with a folded corner.
void sheet(QPainter& p, const QRectF& r, const QColor& ink, const QColor& fill) {
  const double fold = r.width() * 0.3;
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - fold, r.top());
  path.lineTo(r.right(), r.top() + fold);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setPen(ink_pen(ink, 4));
  p.setBrush(fill);
  p.drawPath(path);
  p.drawPolyline(QPolygonF{
      {r.right() - fold, r.top()}, {r.right() - fold, r.top() + fold}, {r.right(), r.top() + fold}});
}

// A circular arrow turning back (restore), centred at c.
void return_arrow(QPainter& p, const QPointF& c, double radius, const QColor& colour) {
  p.setPen(ink_pen(colour, radius * 0.32));
  p.setBrush(Qt::NoBrush);
  QRectF ring(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
  p.drawArc(ring, 100 * 16, 250 * 16);
  const double head = radius * 0.75;
  QPointF tip(c.x() - radius * 0.17, c.y() - radius);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(QPolygonF{{tip.x() + head * 0.9, tip.y()},
                          {tip.x() - head * 0.2, tip.y() - head * 0.7},
                          {tip.x() - head * 0.2, tip.y() + head * 0.7}});
}

// A disk drive seen from the front, with a status light.
void drive_body(QPainter& p, const QRectF& r, const QColor& ink, const QColor& fill) {
  p.setPen(ink_pen(ink, 4));
  p.setBrush(fill);
  p.drawRoundedRect(r, r.height() * 0.22, r.height() * 0.22);
  p.drawLine(QPointF(r.left() + 6, r.center().y()), QPointF(r.right() - 6, r.center().y()));
  p.setPen(Qt::NoPen);
  p.setBrush(palette::green);
  p.drawEllipse(QPointF(r.right() - r.height() * 0.3, r.top() + r.height() * 0.75), r.height() * 0.1,
                r.height() * 0.1);
}

void magnifier(QPainter& p, const QPointF& c, double radius, const QColor& ink) {
  p.setPen(ink_pen(ink, radius * 0.3));
  p.setBrush(QColor(255, 255, 255, 90));
  p.drawEllipse(c, radius, radius);
  p.setPen(ink_pen(ink, radius * 0.5));
  p.drawLine(c + QPointF(radius * 0.75, radius * 0.75), c + QPointF(radius * 1.6, radius * 1.6));
}

void folder(QPainter& p, const QRectF& r, const QColor& ink, const QColor& fill) {
  QPainterPath back;
  back.moveTo(r.left(), r.top() + r.height() * 0.12);
  back.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.12);
  back.lineTo(r.left() + r.width() * 0.46, r.top() + r.height() * 0.25);
  back.lineTo(r.right(), r.top() + r.height() * 0.25);
  back.lineTo(r.right(), r.bottom());
  back.lineTo(r.left(), r.bottom());
  back.closeSubpath();
  p.setPen(ink_pen(ink, 4));
  p.setBrush(fill.darker(112));
  p.drawPath(back);
  p.setBrush(fill);
  p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.36, r.width(), r.height() * 0.64));
}

}  // namespace

void draw_icon(QPainter& p, icon_e icon, const QRectF& box, const QColor& ink, const QColor& fill) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(box.topLeft());
  p.scale(box.width() / 100.0, box.height() / 100.0);
  switch (icon) {
    case icon_e::undelete:
      sheet(p, QRectF(18, 8, 54, 72), ink, fill);
      for (int i = 0; i < 3; ++i) p.drawLine(QPointF(28, 38 + i * 11), QPointF(58, 38 + i * 11));
      return_arrow(p, QPointF(70, 72), 19, palette::green);
      break;
    case icon_e::partition: {
      p.setPen(ink_pen(ink, 4));
      p.setBrush(fill);
      QRectF pie(10, 10, 76, 76);
      p.drawPie(pie, 90 * 16, 260 * 16);
      p.setBrush(palette::amber);
      p.drawPie(pie.translated(8, -4), 90 * 16, -100 * 16);
      break;
    }
    case icon_e::raw:
      p.setPen(ink_pen(ink, 3));
      for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
          p.setBrush((row * 3 + col) % 5 == 0 ? palette::amber : fill);
          p.drawRect(QRectF(8 + col * 17, 8 + row * 17, 13, 13));
        }
      }
      magnifier(p, QPointF(60, 58), 20, ink);
      break;
    case icon_e::scan:
      drive_body(p, QRectF(6, 34, 70, 40), ink, fill);
      magnifier(p, QPointF(62, 44), 20, ink);
      break;
    case icon_e::resume:
      folder(p, QRectF(6, 16, 76, 66), ink, fill);
      p.setPen(Qt::NoPen);
      p.setBrush(palette::green);
      p.drawEllipse(QPointF(70, 70), 24, 24);
      p.setBrush(palette::white);
      p.drawPolygon(QPolygonF{{62, 58}, {62, 82}, {82, 70}});
      break;
    case icon_e::drive:
      drive_body(p, QRectF(6, 24, 88, 52), ink, fill);
      break;
    case icon_e::folder:
      folder(p, QRectF(6, 12, 88, 76), ink, fill);
      break;
    case icon_e::found:
      drive_body(p, QRectF(4, 30, 80, 46), ink, fill);
      p.setPen(Qt::NoPen);
      p.setBrush(palette::green);
      p.drawEllipse(QPointF(72, 70), 24, 24);
      p.setPen(ink_pen(palette::white, 8));
      p.drawPolyline(QPolygonF{{60, 70}, {69, 79}, {84, 61}});
      break;
    case icon_e::searching:  // the same drive, without a verdict yet
      drive_body(p, QRectF(4, 30, 80, 46), ink, fill);
      break;
    case icon_e::failed:  // the same drive with a red mark where the tick stands
      drive_body(p, QRectF(4, 30, 80, 46), ink, fill);
      p.setPen(Qt::NoPen);
      p.setBrush(palette::red);
      p.drawEllipse(QPointF(72, 70), 24, 24);
      p.setPen(ink_pen(palette::white, 8));
      p.drawLine(QPointF(63, 61), QPointF(81, 79));
      p.drawLine(QPointF(81, 61), QPointF(63, 79));
      break;
  }
  p.restore();
}

void draw_logo(QPainter& p, const QRectF& box) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const double side = box.height() * 0.62;
  QRectF disc(box.center().x() - side / 2, box.top() + 2, side, side);
  QRadialGradient shine(disc.center() - QPointF(side * 0.15, side * 0.15), side * 0.7);
  shine.setColorAt(0, palette::white);
  shine.setColorAt(1, palette::light);
  p.setPen(QPen(palette::white, 2));
  p.setBrush(shine);
  p.drawEllipse(disc);
  p.setBrush(palette::band_top);
  p.setPen(Qt::NoPen);
  p.drawEllipse(disc.center(), side * 0.1, side * 0.1);
  return_arrow(p, disc.center(), side * 0.3, palette::green);
  QFont font("DejaVu Sans");
  font.setBold(true);
  font.setPixelSize(int(box.height() * 0.2));
  p.setFont(font);
  p.setPen(palette::white);
  p.drawText(QRectF(box.left(), disc.bottom() + 1, box.width(), box.bottom() - disc.bottom() - 1),
             Qt::AlignHCenter | Qt::AlignVCenter, "Tovadrin");
  p.restore();
}

QImage draw_app_icon(int side) {
  QImage icon(side, side, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(side / 48.0, side / 48.0);
  QLinearGradient g(0, 0, 0, 48);
  g.setColorAt(0, palette::band_bottom);
  g.setColorAt(1, palette::band_top);
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(QRectF(1, 1, 46, 46), 9, 9);
  draw_icon(p, icon_e::undelete, QRectF(6, 6, 36, 36), palette::deep, palette::white);
  return icon;
}
