#include "devices/file_system_name.h"

QString file_system_name(const std::string& type, const std::string& version) {
  if (type == "vfat" || type == "msdos") {
    if (version == "FAT12" || version == "FAT16" || version == "FAT32")
      return QString::fromStdString(version);
    return QStringLiteral("FAT");  // type known from the mount only
  }
  if (type == "ntfs") return QStringLiteral("NTFS");
  if (type == "exfat") return QStringLiteral("exFAT");
  return QString::fromStdString(type);
}
