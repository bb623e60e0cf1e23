#include "results/pages/page_message.h"

#include "skin/message_box.h"

// Forwards to show_message with a fixed window title and returns its answer unchanged.
int page_message(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton fallback) {
  return show_message(parent, "Tovadrin", text, buttons, fallback);
}
