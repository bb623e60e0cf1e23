#pragma once
#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QWidget>

#include "skin/button.h"

class QMenu;
class QSkinWidgetResizeHandler;

// A frameless top-level window that draws its whole appearance itself: each paint composes the
// frame, title, logo, named child widgets and skin buttons into a back buffer and hands that
// buffer to the screen unchanged, over a translucent window. Repaints every 400 ms.
class QSkinWidget : public QWidget {
  Q_OBJECT
  friend class QSkinWidgetResizeHandler;

 public:
  using skin_button = button_c<QSkinWidget>;

  explicit QSkinWidget(QWidget* parent = nullptr);
  ~QSkinWidget() override;

  virtual void show_page(int index) = 0;
  virtual void reset_recovery_page() = 0;

  // Covers the screen's available area, or goes back to the geometry it had; never uses Qt's
  // maximised state, so the window can still be moved and resized while it covers the screen.
  void toggle_maximized();
  bool is_normal_geometry() const { return normal_geometry; }

  const QList<skin_button*>& skin_buttons() const { return buttons; }
  skin_button* button_at(const QPoint& point) const;
  QMenu* menu() const { return main_menu; }
  QSkinWidgetResizeHandler* resizer() const { return resize_handler; }
  const QPixmap& composed() const { return back_buffer; }

  bool deep_scan_selected = false;  // signature scan chosen: set by the undelete and raw top buttons

 signals:
  void aboutToClose();

 public slots:
  void updateStyle();
  void setLayered();
  void updateAlpha();
  virtual void on_click_close() = 0;
  virtual void on_click_help() = 0;
  virtual void on_click_language() = 0;
  virtual void on_click_open_image() {}
  virtual void on_click_create_image() {}

 protected:
  // Actions of the three top buttons.
  virtual void on_click_top_undelete() = 0;
  virtual void on_click_top_partition() = 0;
  virtual void on_click_top_raw() = 0;

  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void create_buttons();
  void build_menu();
  void maximize_window();
  void restore_window();
  void minimize_window();
  void open_menu();

  bool background_dirty = true;
  bool painting = false;  // true while paintEvent runs: only then may the window be drawn on
  QPixmap back_buffer;
  QSkinWidgetResizeHandler* resize_handler = nullptr;  // child of the window
  QList<skin_button*> buttons;                         // owned
  QPixmap logo;
  skin_button* max_button = nullptr;
  QMenu* main_menu = nullptr;
  QByteArray saved_geometry;
  bool normal_geometry = true;
};
