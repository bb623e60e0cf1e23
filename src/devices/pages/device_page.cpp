#include "devices/pages/device_page.h"

#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>

#include "skin/button_style.h"
#include "text/language.h"

device_page_c::device_page_c(QWidget* main_window) : QWidget(main_window), window(main_window) {
  connect(&refresh, &device_refresh_c::finished, this, [this] {
    ui.refresh->setEnabled(true);
    if (show_refreshed) show_refreshed();
    emit refresh_finished();
  });
}

void device_page_c::set_up(const controls_s& controls, const char* back_slot, const char* refresh_slot,
                           const char* scan_slot) {
  ui = controls;
  ui.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  const std::pair<QPushButton*, const char*> buttons[] = {
      {ui.back, "btn_back"}, {ui.refresh, "btn_refresh"}, {ui.scan, "btn_scan"}};
  for (const auto& [button, key] : buttons) {
    button->setText(language_text(key));
    fit_to_text(button);
  }
  // F5 (and the desktop's other refresh keys) as a click on Refresh while this page shows; Enter in
  // the list as a click on Scan.
  auto* refresh_key = new QShortcut(QKeySequence::Refresh, this);
  connect(refresh_key, &QShortcut::activated, ui.refresh, &QPushButton::click);
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* scan_key = new QShortcut(QKeySequence(key), ui.list, nullptr, nullptr, Qt::WidgetShortcut);
    connect(scan_key, &QShortcut::activated, ui.scan, &QPushButton::click);
  }
  if (!window) return;
  connect(ui.back, SIGNAL(clicked()), window, back_slot);
  connect(ui.refresh, SIGNAL(clicked()), window, refresh_slot);
  connect(ui.scan, SIGNAL(clicked()), window, scan_slot);
}

void device_page_c::run_refresh(std::function<void()> job, std::function<void()> show) {
  if (!refresh.start(std::move(job))) return;
  show_refreshed = std::move(show);
  ui.refresh->setEnabled(false);
}

void device_page_c::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPixmap band(":/images/background/bai.png");
  painter.fillRect(QRect(0, 0, width(), band.height()), QBrush(band));
  painter.setFont(QFont("Arial", 12));
  painter.setPen(Qt::black);
  painter.drawText(23, 30, language_text("volume_select"));
}

void device_page_c::resizeEvent(QResizeEvent* event) {
  const int w = event->size().width(), h = event->size().height();
  // Buttons wider than 100 pixels (long texts) grow away from the edges.
  ui.back->move(175, h - 54);
  ui.refresh->move(w / 2 - ui.refresh->width() / 2, h - 54);
  ui.scan->move(w - 175 - ui.scan->width(), h - 54);
  ui.list->setGeometry(25, 45, w - 50, h - 140);
}
