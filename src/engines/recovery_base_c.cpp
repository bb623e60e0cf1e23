#include "engines/recovery_base_c.h"

int32_t recovery_base_c::get_file_path(uint64_t, QString&) { return 0; }
