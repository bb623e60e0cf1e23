#pragma once
#include <optional>

#include "devices/volume_item.h"
#include "shell/plain_page.h"

// The scan-and-recover page as the main window needs it until the page itself is built: it
// accepts a scan of a FAT or NTFS volume (any volume in deep mode), refuses others and a second
// scan, has nothing to resume yet and offers Back.
class recovery_window_c : public plain_page_c {
  Q_OBJECT

 public:
  explicit recovery_window_c(main_window_c* window);

  int start_scan(const volume_item_s& volume, bool deep);  // 0 started, -1 refused
  int load_scan_file();                                    // -1: nothing loaded
  void abort_scan();
  void leave_page();

  std::optional<volume_item_s> volume;  // the volume of the accepted scan
  bool deep_mode = false;
};
