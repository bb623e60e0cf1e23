// Draws the whole picture tree of the program (resources/images/) into the folder named on the
// command line. Every picture comes from the palette in palette.h and the icons in icons.cpp.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <cstdio>
#include <functional>

#include "captions.h"
#include "gif_writer.h"
#include "icons.h"
#include "palette.h"

namespace {

QString root;
int failures = 0;
QStringList written;  // paths below root, for the resource file

QImage blank(int w, int h) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  return image;
}

void save(const QString& path, const QImage& image, const char* format = nullptr) {
  QString full = root + "/" + path;
  QDir().mkpath(QFileInfo(full).path());
  QImageWriter writer(full, format);
  written.append(path);
  if (!writer.write(image)) {
    std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(full), qPrintable(writer.errorString()));
    ++failures;
  }
}

// Draws a picture of w x h with `paint` and saves it.
void make(const QString& path, int w, int h, const std::function<void(QPainter&)>& paint) {
  QImage image = blank(w, h);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  paint(p);
  p.end();
  save(path, image);
}

QFont caption_font(int pixels, bool bold) {
  QFont font;
  font.setFamilies({"DejaVu Sans", "WenQuanYi Micro Hei"});
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// Largest font (from `pixels` down) at which `text` fits `box` word-wrapped.
QFont fitting_font(const QString& text, const QRectF& box, int pixels, bool bold) {
  for (; pixels > 7; --pixels) {
    QFont font = caption_font(pixels, bold);
    QFontMetricsF metrics(font);
    QRectF need = metrics.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, text);
    if (need.width() <= box.width() && need.height() <= box.height()) return font;
  }
  return caption_font(pixels, bold);
}

// ---- the window frame -------------------------------------------------------------------------

void band_gradient(QPainter& p, int w, int h) {
  QLinearGradient g(0, 0, 0, h);
  g.setColorAt(0, palette::band_top);
  g.setColorAt(0.62, palette::band_bottom.darker(104));
  g.setColorAt(1, palette::band_bottom);
  p.fillRect(0, 0, w, h, g);
}

void make_frame() {
  make("system/so.png", 800, 100, [](QPainter& p) {
    QPainterPath shape;  // rounded top corners, square bottom
    shape.addRoundedRect(QRectF(0, 0, 800, 112), 7, 7);
    p.setClipPath(shape);
    band_gradient(p, 800, 100);
    // a soft light arc behind the buttons and a gloss over the upper band
    QRadialGradient glow(QPointF(160, 130), 260);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(0, 0, 800, 100, glow);
    p.fillRect(QRectF(0, 0, 800, 24), QColor(255, 255, 255, 22));
    p.setClipping(false);
    p.setPen(QPen(palette::shadow, 1));
    p.setBrush(Qt::NoBrush);
    p.setOpacity(0.55);
    p.drawRoundedRect(QRectF(0.5, 0.5, 799, 120), 7, 7);
    p.setOpacity(1);
    p.setPen(QColor(255, 255, 255, 90));
    p.drawLine(QPointF(7, 1.5), QPointF(793, 1.5));
    p.setPen(palette::border);
    p.drawLine(QPointF(3, 99.5), QPointF(797, 99.5));
  });
  // Left and right edges: shadow line outside, band colour, light line inside.
  auto edge = [](bool left) {
    return [left](QPainter& p) {
      p.setRenderHint(QPainter::Antialiasing, false);
      const QColor columns[3] = {
          QColor(palette::shadow.red(), palette::shadow.green(), palette::shadow.blue(), 140),
          palette::band_bottom, palette::border};
      for (int i = 0; i < 3; ++i) p.fillRect(left ? i : 2 - i, 0, 1, 539, columns[i]);
    };
  };
  make("system/sl.png", 3, 539, edge(true));
  make("system/sr.png", 3, 539, edge(false));
  make("system/su.png", 10, 4, [](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor shadow(palette::shadow.red(), palette::shadow.green(), palette::shadow.blue(), 140);
    p.fillRect(0, 0, 10, 1, palette::border);
    p.fillRect(0, 1, 10, 2, palette::band_bottom);
    p.fillRect(1, 3, 8, 1, shadow);
    p.fillRect(0, 0, 1, 3, shadow);
    p.fillRect(9, 0, 1, 3, shadow);
    p.fillRect(1, 0, 1, 1, palette::band_bottom);
    p.fillRect(8, 0, 1, 1, palette::band_bottom);
  });
}

// ---- small system buttons ----------------------------------------------------------------------

void system_button(const QString& name, const std::function<void(QPainter&)>& glyph, bool danger) {
  for (int state = 1; state <= 3; ++state) {
    make(QString("system/%1%2.png").arg(name).arg(state), 30, 21, [&](QPainter& p) {
      if (state == 2) p.fillRect(0, 0, 30, 21, danger ? QColor(214, 64, 56, 230) : QColor(255, 255, 255, 70));
      if (state == 3) p.fillRect(0, 0, 30, 21, danger ? QColor(160, 36, 30, 240) : QColor(10, 40, 90, 110));
      p.translate(state == 3 ? 0.5 : 0, state == 3 ? 0.5 : 0);
      p.setPen(QPen(palette::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
      glyph(p);
    });
  }
}

void make_system_buttons() {
  system_button(
      "quiButton",
      [](QPainter& p) {
        p.drawLine(QPointF(11, 6), QPointF(19, 14));
        p.drawLine(QPointF(19, 6), QPointF(11, 14));
      },
      true);
  system_button(
      "maxButton", [](QPainter& p) { p.drawRect(QRectF(10.5, 5.5, 9, 9)); }, false);
  system_button(
      "resumeButton",
      [](QPainter& p) {
        p.drawRect(QRectF(10.5, 7.5, 7, 7));
        p.drawPolyline(QPolygonF{{12.5, 5.5}, {19.5, 5.5}, {19.5, 12.5}});
      },
      false);
  system_button(
      "minButton", [](QPainter& p) { p.drawLine(QPointF(10.5, 14.5), QPointF(19.5, 14.5)); }, false);
  system_button(
      "settingButton",
      [](QPainter& p) {
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(10.5, 6.5 + i * 4), QPointF(19.5, 6.5 + i * 4));
      },
      false);
}

// ---- localised buttons -------------------------------------------------------------------------

// A top button of the title band: icon over a caption, white on the band.
void top_button(const QString& path, icon_e icon, const QString& caption, int state) {
  make(path, 95, 70, [&](QPainter& p) {
    QRectF face(1.5, 1.5, 92, 67);
    if (state == 2) {
      p.setPen(QPen(QColor(255, 255, 255, 150), 1));
      p.setBrush(QColor(255, 255, 255, 48));
      p.drawRoundedRect(face, 6, 6);
    } else if (state == 3) {
      p.setPen(QPen(QColor(10, 40, 90, 120), 1));
      p.setBrush(QColor(10, 40, 90, 80));
      p.drawRoundedRect(face, 6, 6);
      p.translate(1, 1);
    }
    draw_icon(p, icon, QRectF(29, 4, 37, 37), palette::deep, palette::white);
    QRectF text_box(3, 42, 89, 26);
    p.setFont(fitting_font(caption, text_box, 12, true));
    p.setPen(QColor(0, 30, 80, 110));
    p.drawText(text_box.translated(0.8, 0.8), Qt::AlignCenter | Qt::TextWordWrap, caption);
    p.setPen(palette::white);
    p.drawText(text_box, Qt::AlignCenter | Qt::TextWordWrap, caption);
  });
}

// A large home page button: a light panel with an icon on the left and the caption beside it.
void home_button(const QString& path, int w, int h, icon_e icon, const QString& caption, int state) {
  make(path, w, h, [&](QPainter& p) {
    QRectF face(4.5, 4.5, w - 9, h - 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 60, 120, state == 3 ? 20 : 40));
    p.drawRoundedRect(face.translated(0, state == 3 ? 1 : 3), 12, 12);  // shadow
    if (state == 3) p.translate(0, 2);
    QLinearGradient g(0, face.top(), 0, face.bottom());
    g.setColorAt(0, state == 2 ? palette::white : palette::pale);
    g.setColorAt(1, state == 3 ? palette::light.darker(108) : palette::light);
    p.setPen(QPen(state == 1 ? palette::border : palette::accent, state == 1 ? 1.5 : 2));
    p.setBrush(g);
    p.drawRoundedRect(face, 12, 12);
    const double side = face.height() - 24;
    draw_icon(p, icon, QRectF(face.left() + 16, face.top() + 12, side, side), palette::deep, palette::white);
    QRectF text_box(face.left() + side + 30, face.top() + 6, face.right() - face.left() - side - 42,
                    face.height() - 12);
    p.setFont(fitting_font(caption, text_box, 24, true));
    p.setPen(state == 1 ? palette::accent : palette::deep);
    p.drawText(text_box, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, caption);
  });
}

void make_localised_buttons() {
  const icon_e top_icons[3] = {icon_e::undelete, icon_e::partition, icon_e::raw};
  for (const captions_s& language : button_captions) {
    const QString folder = QString("multilang/%1/").arg(language.code);
    for (int state = 1; state <= 3; ++state) {
      for (int button = 1; button <= 3; ++button) {
        top_button(folder + QString("btn_top%1%2.png").arg(button).arg(state), top_icons[button - 1],
                   QString::fromUtf8(language.text[button - 1]), state);
      }
      home_button(folder + QString("btn_start_scan%1.png").arg(state), 330, 106, icon_e::scan,
                  QString::fromUtf8(language.text[3]), state);
      home_button(folder + QString("btn_resume_recovery%1.png").arg(state), 323, 106, icon_e::resume,
                  QString::fromUtf8(language.text[4]), state);
    }
  }
}

// ---- pages -------------------------------------------------------------------------------------

void make_home() {
  make("background/bai.png", 5, 50, [](QPainter& p) {
    QLinearGradient g(0, 0, 0, 50);
    g.setColorAt(0, palette::light);
    g.setColorAt(1, palette::white);
    p.fillRect(0, 0, 5, 50, g);
  });
  make("home/wenzi.png", 692, 188, [](QPainter& p) {
    QRectF panel(1.5, 1.5, 689, 185);
    QLinearGradient g(0, 0, 0, 188);
    g.setColorAt(0, palette::white);
    g.setColorAt(1, palette::pale);
    p.setPen(QPen(palette::border, 1.5));
    p.setBrush(g);
    p.drawRoundedRect(panel, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::light);
    p.drawRoundedRect(QRectF(4, 4, 6, 180), 3, 3);  // accent strip; the page's text starts at x 15
  });
  // The form's first style sheets name these; the constructor replaces them at once.
  const struct {
    const char* name;
    int w;
    icon_e icon;
  } plain[] = {{"buttonscan", 111, icon_e::scan}, {"buttonrecovery", 121, icon_e::resume}};
  for (const auto& button : plain) {
    for (int state = 1; state <= 3; ++state) {
      home_button(QString("home/%1%2.png").arg(button.name).arg(state), button.w, 41, button.icon, "", state);
    }
  }
}

// Push buttons of the pages: white bold text is drawn by the page on these faces.
void page_button(const QString& name, const QColor& base) {
  for (int state = 1; state <= 3; ++state) {
    make(QString("partition_search/%1_%2.png").arg(name).arg(state), 100, 30, [&](QPainter& p) {
      QColor top = state == 2 ? base.lighter(118) : state == 3 ? base.darker(118) : base.lighter(106);
      QColor bottom = state == 3 ? base.darker(104) : base.darker(112);
      QLinearGradient g(0, 0, 0, 30);
      g.setColorAt(0, top);
      g.setColorAt(1, bottom);
      p.setPen(QPen(base.darker(135), 1));
      p.setBrush(g);
      p.drawRoundedRect(QRectF(0.5, 0.5, 99, 29), 5, 5);
      p.setPen(QColor(255, 255, 255, state == 3 ? 30 : 80));
      p.drawLine(QPointF(5, 1.5), QPointF(95, 1.5));
    });
  }
}

void make_lists() {
  page_button("btn_wai", palette::accent);
  page_button("btn_start", palette::deep);
  for (int checked = 0; checked < 2; ++checked) {
    make(QString("partition_search/check%1.png").arg(checked + 1), 14, 14, [checked](QPainter& p) {
      p.setPen(QPen(palette::accent, 1));
      p.setBrush(checked ? palette::light : palette::white);
      p.drawRoundedRect(QRectF(0.5, 0.5, 13, 13), 2, 2);
      if (checked) {
        p.setPen(QPen(palette::deep, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{{3.5, 7}, {6, 9.8}, {10.8, 4}});
      }
    });
  }
  make("partition_search/drives.png", 20, 20,
       [](QPainter& p) { draw_icon(p, icon_e::drive, QRectF(0, 0, 20, 20), palette::deep, palette::light); });
  const std::pair<const char*, icon_e> search_states[] = {
      {"icon_found1", icon_e::found}, {"icon_searching", icon_e::searching}, {"icon_failed", icon_e::failed}};
  for (const auto& [name, icon] : search_states)
    make(QString("partition_search/%1.png").arg(name), 48, 48,
         [icon](QPainter& p) { draw_icon(p, icon, QRectF(0, 0, 48, 48), palette::deep, palette::light); });
  for (const auto& [name, colour] : {std::pair{"green", palette::green}, std::pair{"red", palette::red}}) {
    make(QString("partition_search/%1.png").arg(name), 6, 18, [colour](QPainter& p) {
      QLinearGradient g(0, 0, 0, 18);
      g.setColorAt(0, colour.lighter(135));
      g.setColorAt(0.5, colour);
      g.setColorAt(1, colour.darker(115));
      p.fillRect(0, 0, 6, 18, g);
    });
  }
  make("partition_search/loding_on.png", 24, 12, [](QPainter& p) {
    p.fillRect(0, 0, 24, 12, palette::border);
    p.setPen(Qt::NoPen);
    p.setBrush(palette::accent);
    for (int x = -24; x < 48; x += 12)
      p.drawPolygon(QPolygonF{{double(x), 12}, {x + 6.0, 12}, {x + 18.0, 0}, {x + 12.0, 0}});
    QLinearGradient gloss(0, 0, 0, 12);
    gloss.setColorAt(0, QColor(255, 255, 255, 90));
    gloss.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.fillRect(0, 0, 24, 12, gloss);
  });
  make("recovery/folder.png", 16, 16, [](QPainter& p) {
    draw_icon(p, icon_e::folder, QRectF(0, 0, 16, 16), palette::deep, palette::amber.lighter(120));
  });
}

// The scan animation: a magnifier walks over a grid of sectors that light up behind it.
void make_animation() {
  QList<QImage> frames;
  const int columns = 6, rows = 3, count = columns * rows;
  for (int frame = 0; frame < count; ++frame) {
    QImage image(130, 86, QImage::Format_RGB32);
    image.fill(palette::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int cell = 0; cell < count; ++cell) {
      QRectF r(14 + (cell % columns) * 17, 14 + (cell / columns) * 17, 14, 14);
      p.setPen(QPen(palette::border, 1));
      p.setBrush(cell < frame ? palette::accent : cell == frame ? palette::amber : palette::light);
      p.drawRoundedRect(r, 2, 2);
    }
    QPointF centre(21 + (frame % columns) * 17, 21 + (frame / columns) * 17);
    p.setPen(QPen(palette::deep, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(centre, 11, 11);
    p.setPen(QPen(palette::deep, 5.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(8, 8), centre + QPointF(17, 17));
    p.end();
    frames.append(image);
  }
  written.append("recovery/ani.gif");
  if (!write_gif(root + "/recovery/ani.gif", frames, 12)) {
    std::fprintf(stderr, "cannot write recovery/ani.gif\n");
    ++failures;
  }
}

void make_marks() {
  make("top/logo.png", 107, 77, [](QPainter& p) { draw_logo(p, QRectF(0, 0, 107, 77)); });
  save("top.ico", draw_app_icon(48), "ico");
}

// The resource file beside the picture folder, naming every picture under ":/images/".
void write_resource_file() {
  written.sort();
  QFile file(root + "/../images.qrc");
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
    ++failures;
    return;
  }
  QTextStream out(&file);
  out << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
  for (const QString& path : written) out << "  <file>images/" << path << "</file>\n";
  out << "</qresource>\n</RCC>\n";
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_generator OUTPUT-FOLDER\n");
    return 2;
  }
  root = QString::fromLocal8Bit(argv[1]);
  make_frame();
  make_system_buttons();
  make_localised_buttons();
  make_home();
  make_lists();
  make_animation();
  make_marks();
  write_resource_file();
  return failures == 0 ? 0 : 1;
}
