#pragma once
#include <QList>
#include <optional>

#include "devices/volume_item.h"
#include "shell/plain_page.h"

// The volume page as the main window needs it until the page itself is built: the published
// volume list in a plain list, Back, Refresh and Scan, and the answer which volume is selected.
class volume_window_c : public plain_page_c {
  Q_OBJECT

 public:
  explicit volume_window_c(main_window_c* window);

  void set_volume_list(const QList<volume_item_s>& list);
  void refresh_volumes();
  // The volume of the current row; none (after a warning) when no row is current.
  std::optional<volume_item_s> selected_volume();

 signals:
  void start_scan();

 private:
  QList<volume_item_s> volumes;
};
