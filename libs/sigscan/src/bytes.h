// Little- and big-endian field reads from byte buffers: the program's one set, under the carver's
// own namespace.
#pragma once
#include "platform/le_bytes.h"

namespace sigscan {

using platform::be16;
using platform::be32;
using platform::be64;
using platform::le16;
using platform::le32;
using platform::le64;

}  // namespace sigscan
