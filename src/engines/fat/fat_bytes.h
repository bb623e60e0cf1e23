#pragma once
#include "platform/le_bytes.h"

// Little-endian fields of on-disk FAT structures.
using platform::le16;
using platform::le32;
