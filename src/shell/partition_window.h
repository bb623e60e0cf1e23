#pragma once
#include <optional>

#include "devices/drive_item.h"
#include "shell/plain_page.h"

// The partition search page as the main window needs it until the page itself is built: it
// takes the drive to search and offers Back.
class partition_window_c : public plain_page_c {
  Q_OBJECT

 public:
  explicit partition_window_c(main_window_c* window);

  void start_search(const drive_item_s& drive);
  void stop_search();

  std::optional<drive_item_s> searched_drive;  // the drive of the last start_search
  bool searching = false;
};
