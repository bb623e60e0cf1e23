#pragma once
#include <QHeaderView>
#include <QPixmap>

// The file list's header: a check-all box over column 0 and the column names, painted here.
// A click on the box flips it and asks to check or uncheck all; a click on a name asks to sort.
class MyHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  explicit MyHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  // The width a column needs for its name and the sort arrow beside it, in the language shown.
  static int title_width(int column);

  bool check_state = false;

 signals:
  void check_all(const bool& value);
  void sort_column(int column);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  QPixmap unchecked_pixmap, checked_pixmap;
};
