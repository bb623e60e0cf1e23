#pragma once
#include <QFrame>

#include "results/pages/preview_content.h"

class QPlainTextEdit;

// The scan page's preview area: the clicked file's picture scaled into it, or its text wrapped at
// words (a hex dump in a fixed-width type, its lines whole) in a read-only view that scrolls with
// the wheel, its bar and the keys. White inside the lists' blue frame.
class preview_pane_c : public QFrame {
  Q_OBJECT

 public:
  explicit preview_pane_c(QWidget* parent = nullptr);

  void show_content(const preview_content_s& content);
  QPlainTextEdit* text_view() const { return text_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  preview_content_s content_;
  QPlainTextEdit* text_;
};
