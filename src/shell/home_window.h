#pragma once
#include <QWidget>
#include <memory>

namespace Ui {
class HomeForm;
}
class main_window_c;

// Page 0, shown at start: two large picture buttons (start a recovery, resume one from a scan
// file), both handled by the main window, over a painted panel with three lines of text.
class home_window_c : public QWidget {
  Q_OBJECT

 public:
  explicit home_window_c(main_window_c* window);  // no parent: the main window's layout adopts it
  ~home_window_c() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::unique_ptr<Ui::HomeForm> ui;
  QObject* window;
};
