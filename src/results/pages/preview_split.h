#pragma once
#include <QSplitter>

class preview_pane_c;

// The scan page's right side: the preview pane above, the filter bar and the file list below,
// with a handle between them the user drags to enlarge either. Until the user moves it, the
// preview keeps two fifths of the height whatever the window's size.
class preview_split_c : public QSplitter {
  Q_OBJECT

 public:
  // Takes `filters` and `list` into its lower part.
  preview_split_c(QWidget* filters, QWidget* list, QWidget* parent);

  preview_pane_c* pane() const { return pane_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  preview_pane_c* pane_;
  bool moved_ = false;  // the user has placed the handle
};
