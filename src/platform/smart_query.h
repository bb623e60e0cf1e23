#pragma once
#include <string>

namespace platform {

// What smartctl says about a drive: its JSON report of identity, overall health and attributes
// (`smartctl -j -H -A -i DEVICE`). smartctl runs with the program's own rights, as every read of
// the drive does. False when smartctl is not installed or gives no answer within its time.
bool query_smart(const std::string& device_path, std::string* json);

}  // namespace platform
