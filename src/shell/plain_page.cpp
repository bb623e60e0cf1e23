#include "shell/plain_page.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/main_window.h"
#include "text/language.h"

plain_page_c::plain_page_c(main_window_c* main_window, const char* form_name, const char* list_name)
    : QWidget(main_window), window(main_window) {
  setObjectName(form_name);
  auto* column = new QVBoxLayout(this);
  if (list_name) {
    list = new QListWidget(this);
    list->setObjectName(list_name);
    column->addWidget(list);
  } else {
    column->addStretch();
  }
  button_row = new QHBoxLayout;
  button_row->addStretch();
  column->addLayout(button_row);
}

void plain_page_c::add_button(const char* name, const char* text_key, window_slot slot) {
  auto* button = new QPushButton(language_text(text_key), this);
  button->setObjectName(name);
  button->setFixedSize(100, 30);
  button_row->addWidget(button);
  connect(button, &QPushButton::clicked, window, slot);
}
