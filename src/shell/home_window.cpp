#include "shell/home_window.h"

#include <QPainter>
#include <QResizeEvent>

#include "shell/main_window.h"
#include "skin/button_style.h"
#include "skin/picture_paths.h"
#include "text/language.h"
#include "ui_HomeForm.h"

home_window_c::home_window_c(main_window_c* main_window)
    : ui(std::make_unique<Ui::HomeForm>()), window(main_window) {
  ui->setupUi(this);
  ui->lbl_wenzi->setGeometry(55, 262, 692, 188);
  ui->btn_start->setGeometry(40, 105, 330, 106);
  ui->btn_resume->setGeometry(425, 105, 323, 106);
  ui->btn_start->setStyleSheet(button_style(start_scan_image(1), start_scan_image(2), start_scan_image(3)));
  ui->btn_resume->setStyleSheet(
      button_style(resume_recovery_image(1), resume_recovery_image(2), resume_recovery_image(3)));
  if (main_window) {
    connect(ui->btn_start, &QPushButton::clicked, main_window, &main_window_c::on_click_home_start);
    connect(ui->btn_resume, &QPushButton::clicked, main_window, &main_window_c::on_click_home_resume);
  }
  ui->lbl_wenzi->hide();  // the panel is painted, so it follows the page's height
}

home_window_c::~home_window_c() = default;

void home_window_c::paintEvent(QPaintEvent*) {
  const int h = height();
  QPainter painter(this);
  const QPixmap band(":/images/background/bai.png");
  painter.fillRect(QRect(0, 0, width(), band.height()), QBrush(band));
  painter.drawPixmap(55, h - 240, QPixmap(":/images/home/wenzi.png"));
  painter.setFont(QFont("arial", 8));
  painter.setPen(QColor(91, 135, 201));
  painter.drawText(70, h - 190, language_text("home_text1"));
  painter.drawText(70, h - 140, language_text("home_text2"));
  painter.drawText(70, h - 90, language_text("home_text3"));
}

// The buttons keep 55 % of the height below them; the hidden label keeps 60 px under it.
void home_window_c::resizeEvent(QResizeEvent* event) {
  const int h = event->size().height();
  for (QPushButton* button : {ui->btn_start, ui->btn_resume}) {
    button->move(button->x(), int(h - (0.55 * h + button->height())));
  }
  ui->lbl_wenzi->move(ui->lbl_wenzi->x(), h - ui->lbl_wenzi->height() - 60);
}
