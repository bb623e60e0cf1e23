/*
 * Maps scan conditions to their names and message keys through one table, parses names back
 * without regard to case, and rates an item by which of its clusters are in use.
 */
#include "engines/scan_condition.h"

#include <array>

namespace {

struct condition_text_s {
  scan_condition_e condition;
  const char* name;
  const char* key;
};

constexpr std::array<condition_text_s, 4> texts{{
    {scan_condition_e::unknown, "unknown", "recovery_condition_unknown"},
    {scan_condition_e::good, "good", "recovery_condition_good"},
    {scan_condition_e::partly, "partly", "recovery_condition_partly"},
    {scan_condition_e::overwritten, "overwritten", "recovery_condition_overwritten"},
}};

const condition_text_s& text_of(scan_condition_e condition) {
  for (const condition_text_s& t : texts)
    if (t.condition == condition) return t;
  // A condition that is missing from the table falls back to the unknown entry.
  return texts[0];
}

}  // namespace

QString condition_name(scan_condition_e condition) { return QString::fromLatin1(text_of(condition).name); }

bool condition_from_name(const QString& name, scan_condition_e* condition) {
  for (const condition_text_s& t : texts) {
    if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) != 0) continue;
    *condition = t.condition;
    return true;
  }
  return false;
}

QByteArray condition_key(scan_condition_e condition) { return text_of(condition).key; }

scan_condition_e condition_of_clusters(uint64_t count, const std::function<int(uint64_t)>& in_use) {
  // Stops at the first cluster that is in use or cannot be told. In use at cluster 0 means
  // overwritten, and later means partly. A negative answer means unknown. A count of 0, or no
  // cluster in use, means good.
  for (uint64_t i = 0; i < count; ++i) {
    const int used = in_use(i);
    if (used < 0) return scan_condition_e::unknown;
    if (used > 0) return i == 0 ? scan_condition_e::overwritten : scan_condition_e::partly;
  }
  return scan_condition_e::good;
}
