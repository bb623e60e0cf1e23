/*
 * Helpers that run a fat_recovery_c scan to its end over a given sector source and index the
 * resulting entry table by path relative to the volume's display path. A further helper switches
 * the process time zone to UTC.
 */
#include "fat_engine_run.h"

#include <cstdlib>
#include <ctime>

#include "engines/trace.h"

void run_scan(fat_recovery_c& engine, fat_sector_source_i* source, const fat_location_s& location) {
  set_trace_output(trace_output::off);
  engine.reset();
  engine.set_sector_source(source, location);
  volume_item_s volume;
  volume.display_path = "/media/stick";
  // entries_by_path strips this same prefix.
  engine.set_volume(volume);
  engine.start();
  engine.wait();
}

std::multimap<QString, const fat_entry_s*> entries_by_path(fat_recovery_c& engine) {
  std::multimap<QString, const fat_entry_s*> out;
  for (auto it = engine.entries.cbegin(); it != engine.entries.cend(); ++it) {
    if (it.key() == 0) continue;
    QString path;
    // Entries whose path cannot be built still appear once each, under "?/" and their name.
    if (engine.get_file_path(it.key(), path) == 0)
      out.emplace(path.mid(QString("/media/stick/").size()), &it.value());
    else
      out.emplace("?/" + QString::fromUtf16(it->name), &it.value());
  }
  return out;
}

void use_utc() {
  // tzset makes later local-time conversions follow the TZ value just set.
  setenv("TZ", "UTC", 1);
  tzset();
}
