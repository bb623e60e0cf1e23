#pragma once
#include <QList>

#include "devices/drive_item.h"
#include "shell/plain_page.h"

// The drive page as the main window needs it until the page itself is built: the published
// drive list in a plain list, Back, Refresh and Scan, and the selected drive.
class drive_window_c : public plain_page_c {
  Q_OBJECT

 public:
  explicit drive_window_c(main_window_c* window);

  // Shows the list with the first drive (row 1, after the header) current.
  void set_drive_list(const QList<drive_item_s>& list);
  // Runs drive discovery again and shows the new list with no row current.
  void refresh_drives();
  // The drive of the current row, null when no row is current.
  const drive_item_s* selected_drive() const;

 private:
  void fill();

  QList<drive_item_s> drives;
};
