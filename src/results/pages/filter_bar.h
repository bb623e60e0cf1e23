#pragma once
#include <QWidget>

#include "results/scan_filter.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The scan page's row of filters above the file list: a name search (* and ?), the type group,
// the condition, a drop-down with size and date ranges, and "Save list…". Says when the filter
// changed; a bound whose text does not read as a size or date is shown red and left out.
class filter_bar_c : public QWidget {
  Q_OBJECT

 public:
  explicit filter_bar_c(QWidget* parent = nullptr);

  scan_filter_s filter() const;
  void clear();  // every filter off, without a signal

  // The widgets, for tests.
  QLineEdit* search() const { return search_; }
  QComboBox* type_box() const { return type_; }
  QComboBox* condition_box() const { return condition_; }
  QLineEdit* bound(int which) const { return bounds_[which]; }  // min size, max size, since, until
  QPushButton* save_button() const { return save_; }

 signals:
  void changed();
  void save_list_clicked();
  void thumbnails_toggled(bool on);  // the list's pictures as thumbnails, or the list

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* make_ranges();
  void place();
  void on_edited();

  QLineEdit* search_;
  QComboBox* type_;
  QComboBox* condition_;
  QToolButton* more_;
  QLineEdit* bounds_[4];
  QPushButton* save_;
  QToolButton* thumbnails_;
};
