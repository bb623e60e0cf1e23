#pragma once
#include <QWidget>

class QListWidget;
class QVBoxLayout;
class QHBoxLayout;
class main_window_c;

// Common frame of the pages that do not have their own design yet: an optional plain list and a
// row of push buttons along the bottom, each forwarded to a slot of the main window.
class plain_page_c : public QWidget {
  Q_OBJECT

 public:
  using window_slot = void (main_window_c::*)();

 protected:
  plain_page_c(main_window_c* window, const char* form_name, const char* list_name);
  void add_button(const char* name, const char* text_key, window_slot slot);

  main_window_c* window;
  QListWidget* list = nullptr;  // null when the page has none

 private:
  QHBoxLayout* button_row;
};
