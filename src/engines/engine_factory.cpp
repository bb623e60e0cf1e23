#include "engines/engine_factory.h"

#include "engines/exfat/exfat_recovery_c.h"
#include "engines/fat/fat_recovery_c.h"
#include "engines/ntfs/ntfs_recovery_c.h"
#include "engines/raw/raw_recovery_c.h"
#include "engines/recovery_base_c.h"

engine_kind_e engine_kind_for(const QString& file_system, bool deep) {
  if (deep) return engine_kind_e::raw;
  if (file_system == QLatin1String("NTFS")) return engine_kind_e::ntfs;
  if (file_system.startsWith(QLatin1String("FAT"))) return engine_kind_e::fat;
  if (file_system == QLatin1String("exFAT")) return engine_kind_e::exfat;
  return engine_kind_e::none;
}

// One line per engine kind.
std::unique_ptr<recovery_base_c> make_engine(engine_kind_e kind) {
  switch (kind) {
    case engine_kind_e::fat:
      return std::make_unique<fat_recovery_c>();
    case engine_kind_e::ntfs:
      return std::make_unique<ntfs_recovery_c>();
    case engine_kind_e::raw:
      return std::make_unique<raw_recovery_c>();
    case engine_kind_e::exfat:
      return std::make_unique<exfat_recovery_c>();
    default:
      return nullptr;
  }
}
