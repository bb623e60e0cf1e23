#pragma once
#include <string>

namespace platform {

// Opens a URL or folder with the user's desktop (xdg-open), detached; a failure is not reported.
void open_with_desktop(const std::string& target);

// Asks the system to bring its list of disks and partitions up to date before discovery. Linux
// keeps that list current by itself, so there is nothing to run; other systems hook in here.
void refresh_system_disk_list();

}  // namespace platform
