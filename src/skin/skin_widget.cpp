#include "skin/skin_widget.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "skin/picture_paths.h"
#include "skin/skin_resize_handler.h"
#include "skin/system_button.h"
#include "skin/top_button.h"
#include "text/language.h"

namespace {

const int band_height = 100;  // the top band: moving by drag, double click maximises

const char* const frame_top = ":/images/system/so.png";
const char* const frame_left = ":/images/system/sl.png";
const char* const frame_right = ":/images/system/sr.png";
const char* const frame_bottom = ":/images/system/su.png";

QString system_image(const char* name, int state) {
  return QString(":/images/system/%1%2.png").arg(name).arg(state);
}

// The submenu keeps the English word, so a user who picked a language they cannot read still
// finds the way back; the current language's word stands before it.
QString language_menu_title() {
  const QString local = language_text("menu_language");
  if (local.isEmpty() || local == "Language") return "Language";
  return local + " (Language)";
}

}  // namespace

QSkinWidget::QSkinWidget(QWidget* parent) : QWidget(parent) {
  logo = QPixmap(":/images/top/logo.png");
  create_buttons();
  build_menu();
  setWindowFlags(Qt::FramelessWindowHint);
  // The translucent visual must be chosen before the native window exists, so this cannot wait
  // for the event loop.
  setLayered();
  setWindowTitle("Quillmere");
  back_buffer = QPixmap(width(), height());
  back_buffer.fill(Qt::transparent);
  auto* repaint_timer = new QTimer(this);
  connect(repaint_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
  repaint_timer->start(400);
  setMouseTracking(true);
  setContentsMargins(QPixmap(frame_left).width(), QPixmap(frame_top).height(), QPixmap(frame_right).width(),
                     QPixmap(frame_bottom).height());
  resize_handler = new QSkinWidgetResizeHandler(this);
  background_dirty = true;
}

QSkinWidget::~QSkinWidget() { qDeleteAll(buttons); }

void QSkinWidget::create_buttons() {
  const QRect top_rects[3] = {{10, 25, 95, 70}, {113, 25, 95, 70}, {216, 25, 95, 70}};
  const skin_button::action_t top_actions[3] = {&QSkinWidget::on_click_top_undelete,
                                                &QSkinWidget::on_click_top_partition,
                                                &QSkinWidget::on_click_top_raw};
  for (int i = 0; i < 3; ++i) {
    auto* button = new top_button_c<QSkinWidget>;
    button->create(top_button_image(i + 1, 1), top_button_image(i + 1, 2), top_button_image(i + 1, 3),
                   top_rects[i]);
    button->on_click = top_actions[i];
    buttons.append(button);
  }
  const struct {
    const char* image;
    skin_button::action_t action;
  } system[4] = {{"quiButton", &QSkinWidget::on_click_close},
                 {"maxButton", &QSkinWidget::maximize_window},
                 {"minButton", &QSkinWidget::minimize_window},
                 {"settingButton", &QSkinWidget::open_menu}};
  for (int i = 0; i < 4; ++i) {
    auto* button = new system_button_c<QSkinWidget>;
    button->create(system_image(system[i].image, 1), system_image(system[i].image, 2),
                   system_image(system[i].image, 3), QRect(1 + 30 * i, 1, 30, 21));
    button->on_click = system[i].action;
    buttons.append(button);
  }
  max_button = buttons[4];
}

void QSkinWidget::build_menu() {
  main_menu = new QMenu(this);
  // The languages in the order of the language file, the same in every language, with the
  // current one ticked.
  QMenu* languages = main_menu->addMenu(language_menu_title());
  auto* group = new QActionGroup(languages);
  for (int i = 0; i < int(language_names.size()); ++i) {
    QAction* entry = languages->addAction(language_names[size_t(i)]);
    entry->setData(i);
    entry->setCheckable(true);
    entry->setChecked(i == language_index);
    group->addAction(entry);
    connect(entry, &QAction::triggered, this, &QSkinWidget::on_click_language);
  }
  main_menu->addSeparator();
  connect(main_menu->addAction(language_text("menu_open_image")), &QAction::triggered, this,
          &QSkinWidget::on_click_open_image);
  connect(main_menu->addAction(language_text("menu_create_image")), &QAction::triggered, this,
          &QSkinWidget::on_click_create_image);
  connect(main_menu->addAction(language_text("menu_help")), &QAction::triggered, this,
          &QSkinWidget::on_click_help);
  main_menu->addSeparator();
  connect(main_menu->addAction(language_text("menu_exit")), &QAction::triggered, this,
          &QSkinWidget::on_click_close);
}

QSkinWidget::skin_button* QSkinWidget::button_at(const QPoint& point) const {
  for (skin_button* button : buttons) {
    if (button->hit(point, rect())) return button;
  }
  return nullptr;
}

void QSkinWidget::setLayered() {
  setAttribute(Qt::WA_TranslucentBackground);
  setAttribute(Qt::WA_NoSystemBackground);
}

void QSkinWidget::updateStyle() {
  const int w = width(), h = height();
  const QPixmap top(frame_top), left(frame_left), right(frame_right), bottom(frame_bottom);
  back_buffer = QPixmap(w, h);
  back_buffer.fill(Qt::transparent);
  QPainter painter(&back_buffer);
  painter.drawPixmap(QRect(w - 64, 0, 64, top.height()), top, QRect(top.width() - 64, 0, 64, top.height()));
  painter.drawPixmap(QRect(0, 0, 64, top.height()), top, QRect(0, 0, 64, top.height()));
  painter.drawPixmap(QRect(64, 0, w - 128, top.height()), top, QRect(64, 0, top.width() - 128, top.height()));
  painter.drawPixmap(
      QRect(left.width(), h - bottom.height(), w - left.width() - right.width(), bottom.height()), bottom,
      QRect(left.width(), 0, bottom.width() - left.width() - right.width(), bottom.height()));
  painter.drawPixmap(QRect(0, h - bottom.height(), left.width(), bottom.height()), bottom,
                     QRect(0, 0, left.width(), bottom.height()));
  painter.drawPixmap(QRect(w - right.width(), h - bottom.height(), right.width(), bottom.height()), bottom,
                     QRect(bottom.width() - right.width(), 0, right.width(), bottom.height()));
  painter.drawPixmap(
      QRect(w - right.width(), top.height(), right.width(), h - top.height() - bottom.height()), right);
  painter.drawPixmap(QRect(0, top.height(), left.width(), h - bottom.height() - top.height()), left);
  painter.drawPixmap(w - 120, 24, logo);
  painter.setFont(QFont("Comic Sans MS"));
  painter.setPen(Qt::white);
  painter.drawText(10, 20, windowTitle());
  background_dirty = false;
}

void QSkinWidget::paintEvent(QPaintEvent*) {
  painting = true;
  {
    QPainter painter(&back_buffer);
    // Every named child is composed, hidden pages too; the page raised last lies on top.
    // Unnamed children (menus) and separate windows (dialogs) are not part of the frame.
    for (QObject* object : children()) {
      auto* child = qobject_cast<QWidget*>(object);
      if (!child || child->objectName().isEmpty() || child->isWindow()) continue;
      QPixmap picture(child->size());
      picture.fill(Qt::transparent);
      child->render(&picture, QPoint(), QRegion(QRect(QPoint(), child->size())),
                    QWidget::DrawWindowBackground | QWidget::DrawChildren | QWidget::IgnoreMask);
      painter.drawPixmap(child->geometry().topLeft(), picture);
    }
    for (skin_button* button : buttons) button->draw(painter, rect());
  }
  if (background_dirty) updateStyle();
  updateAlpha();
  painting = false;
}

// Hands the back buffer to the screen as the window's complete appearance, alpha included.
// Drawing on a widget is only possible while it paints, so elsewhere this asks for a paint.
void QSkinWidget::updateAlpha() {
  if (!painting) {
    update();
    return;
  }
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawPixmap(0, 0, back_buffer);
}

void QSkinWidget::resizeEvent(QResizeEvent*) { background_dirty = true; }

void QSkinWidget::closeEvent(QCloseEvent* event) {
  emit aboutToClose();
  event->accept();
}

void QSkinWidget::toggle_maximized() {
  if (normal_geometry) {
    saved_geometry = saveGeometry();
    if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
  } else {
    restoreGeometry(saved_geometry);
  }
  normal_geometry = !normal_geometry;
}

void QSkinWidget::maximize_window() {
  max_button->set_images(system_image("resumeButton", 1), system_image("resumeButton", 2),
                         system_image("resumeButton", 3));
  max_button->on_click = &QSkinWidget::restore_window;
  toggle_maximized();
}

void QSkinWidget::restore_window() {
  max_button->set_images(system_image("maxButton", 1), system_image("maxButton", 2),
                         system_image("maxButton", 3));
  max_button->on_click = &QSkinWidget::maximize_window;
  toggle_maximized();
}

void QSkinWidget::minimize_window() {
  for (skin_button* button : buttons) button->state = 0;
  showMinimized();
}

void QSkinWidget::open_menu() { main_menu->exec(QCursor::pos()); }

// The mouse handlers run twice for most events (once from the resize handler's filter, once by
// normal delivery); each is written so that the second run finds nothing left to change.

void QSkinWidget::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (point.y() > band_height) {
    resize_handler->setMovingEnabled(false);
    return;
  }
  bool hit_any = false;
  for (skin_button* button : buttons) {
    if (!button->hit(point, rect())) continue;
    hit_any = true;
    if (button->state != 2) {
      button->state = 2;
      resize_handler->setMovingEnabled(false);
      update();
      return;
    }
  }
  resize_handler->setMovingEnabled(!hit_any);
}

void QSkinWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  for (skin_button* button : buttons) {
    const bool hit = button->hit(point, rect());
    if (hit && button->state == 0) {
      button->state = 1;
      update();
      return;
    }
    if (!hit && button->state != 0) {
      button->state = 0;
      update();
      return;
    }
  }
}

void QSkinWidget::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  for (skin_button* button : buttons) {
    if (button->hit(point, rect()) && button->state != 1) {
      button->state = 1;
      update();
      if (button->on_click) (this->*button->on_click)();
      event->accept();
      return;
    }
  }
}

void QSkinWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (point.y() <= band_height && !button_at(point)) (this->*max_button->on_click)();
}
