#pragma once
#include <QIcon>
#include <QListWidget>

class QImage;

// The file list's pictures as thumbnails, a view option beside the list: one tile per picture of
// the list shown, in the list's order, with its name and its tick. Tiles start blank and get
// their picture as it is made; each remembers the list row it stands for.
class thumbnail_view_c : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int edge = 96;  // pixels of a thumbnail's longer side

  explicit thumbnail_view_c(QWidget* parent = nullptr);

  void add_tile(const QString& name, bool checked, int list_row);
  void set_picture(int tile, const QImage& picture);
  static int list_row(const QListWidgetItem* tile);

 signals:
  void tile_ticked(int list_row, bool checked);
  void tile_clicked(int list_row);

 private:
  QIcon blank_;
};
