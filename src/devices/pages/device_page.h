#pragma once
#include <QWidget>
#include <functional>

#include "devices/device_refresh.h"

class QListView;
class QPushButton;

// What the volume and drive pages share: the list and three buttons placed by the page's size,
// the painted title band, the buttons' texts, and a refresh that runs off the GUI thread with the
// Refresh button disabled until the new list arrives. F5 refreshes, Enter in the list scans.
class device_page_c : public QWidget {
  Q_OBJECT

 public:
  bool refreshing() const { return refresh.running(); }

 signals:
  void refresh_finished();  // the list of the last refresh is shown

 protected:
  explicit device_page_c(QWidget* main_window);  // the parent; its slots receive the buttons

  struct controls_s {
    QListView* list;
    QPushButton* back;
    QPushButton* refresh;
    QPushButton* scan;
  };
  // After the form is set up. The slots are SLOT(...) names of the main window's page flow; the
  // page knows the window only as the QObject that has them.
  void set_up(const controls_s& controls, const char* back_slot, const char* refresh_slot,
              const char* scan_slot);
  // Runs `job` off the GUI thread; `show` then runs on the GUI thread. A second refresh while
  // one runs is not started.
  void run_refresh(std::function<void()> job, std::function<void()> show);

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  QWidget* window;

 private:
  controls_s ui{};
  device_refresh_c refresh;
  std::function<void()> show_refreshed;
};
