#include "engines/fat/cp936.h"

#include <algorithm>

char16_t cp936_to_unicode(uint16_t code) {
  const cp936_pair_s* end = cp936_table + cp936_table_size;
  const cp936_pair_s* it =
      std::lower_bound(cp936_table, end, code, [](const cp936_pair_s& p, uint16_t c) { return p.code < c; });
  return it != end && it->code == code ? it->unicode : 0;
}
