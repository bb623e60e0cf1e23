#pragma once
#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

// Answers the modal message boxes that appear while it lives, with the buttons given in turn
// (OK once they run out), and records what each box showed.
class message_answerer {
 public:
  struct seen_s {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    bool has_icon_picture;
    QMessageBox::StandardButton default_button;  // what Enter presses; NoButton when none is set
  };

  explicit message_answerer(QList<QMessageBox::StandardButton> answers = {}) : answers_(answers) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start(5);
  }

  QList<seen_s> seen;

 private:
  void answer() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    QPushButton* preset = box->defaultButton();
    seen.append({box->windowTitle(), box->text(), box->standardButtons(), !box->iconPixmap().isNull(),
                 preset ? box->standardButton(preset) : QMessageBox::NoButton});
    QMessageBox::StandardButton choice = answers_.isEmpty() ? QMessageBox::Ok : answers_.takeFirst();
    if (QAbstractButton* button = box->button(choice)) {
      button->click();
    } else {
      box->done(choice);
    }
  }

  QList<QMessageBox::StandardButton> answers_;
  QTimer timer_;
};
