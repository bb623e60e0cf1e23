/*
 * Shows one file's preview either as a picture, which paintEvent draws, or as text in a child
 * read-only text view. show_content keeps a copy of the content and switches between the two.
 * paintEvent draws from that copy, so the picture survives every repaint until the next
 * show_content.
 */
#include "results/pages/preview_pane.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

preview_pane_c::preview_pane_c(QWidget* parent) : QFrame(parent), text_(new QPlainTextEdit(this)) {
  setObjectName("preview_pane");
  setStyleSheet("#preview_pane{background:white;border:1px solid rgb(139,184,241);}");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(text_);
  text_->setObjectName("te_preview");
  text_->setReadOnly(true);
  text_->setFrameShape(QFrame::NoFrame);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Hidden until show_content is given text without a picture.
  text_->hide();
}

void preview_pane_c::show_content(const preview_content_s& content) {
  content_ = content;
  // A picture wins over text, and clearing drops the previous file's text from the hidden view.
  if (content.text.isEmpty() || !content.image.isNull()) {
    text_->hide();
    text_->clear();
  } else {
    // Prose wraps at words (a word longer than the line at any character); a dump keeps its lines.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(8);  // a dump's whole line (offset, 16 bytes, their characters) in the pane
    text_->setFont(content.dump ? fixed : QFont("Verdana", 9));
    text_->setLineWrapMode(content.dump ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setPlainText(content.text);
    text_->show();
  }
  // Repaints the frame, so paintEvent draws the new picture or erases the old one.
  update();
}

void preview_pane_c::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (content_.image.isNull()) return;
  QPainter painter(this);
  content_.paint(painter, contentsRect());
}
