#include "devices/volume_text.h"

#include <QFileInfo>

#include "devices/volume_item.h"
#include "text/language.h"

// Discovery lists an unmounted volume under its device name.
bool volume_free_space_known(const volume_item_s& volume) {
  return volume.display_path != volume.device_name;
}

QString volume_file_system_text(const volume_item_s& volume) {
  if (!volume.boot_from_backup) return volume.file_system;
  QString text = language_text("volume_fs_from_backup");
  if (!text.contains("%1")) text = QStringLiteral("%1, from its backup boot sector");
  return text.arg(volume.file_system);
}

QString volume_display_name(const volume_item_s& volume, const QString& unlabelled) {
  QString where = volume.display_path;
  if (where.endsWith('\\')) where.chop(1);
  // Image volumes are named after the image's absolute path; block devices live under /dev.
  if (!volume_free_space_known(volume) && !where.startsWith("/dev/")) where = QFileInfo(where).fileName();
  return (volume.label.isEmpty() ? unlabelled : volume.label) + " (" + where + ")";
}
