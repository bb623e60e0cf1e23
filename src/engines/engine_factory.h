#pragma once
#include <QString>
#include <memory>

class recovery_base_c;

// Which engine scans a volume: "NTFS" the NTFS engine, a name beginning with "FAT" the FAT engine,
// "exFAT" the exFAT engine, a deep scan the signature engine; anything else none.
enum class engine_kind_e { none, fat, ntfs, raw, exfat };

engine_kind_e engine_kind_for(const QString& file_system, bool deep);
// A new engine of that kind, or null when none is built for it (or for none).
std::unique_ptr<recovery_base_c> make_engine(engine_kind_e kind);
