#include "devices/device_argument.h"

#include <sys/stat.h>

#include "devices/drive_discovery.h"
#include "devices/volume_discovery.h"
#include "platform/device_name.h"
#include "platform/drive_facts.h"
#include "platform/drive_list.h"
#include "platform/volume_facts.h"

namespace {

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

bool is_file(const std::string& path, mode_t kind) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind;
}

// Finds the volume named `wanted` among the volumes of one drive.
bool pick_from_drive(int drive, const std::string& wanted, const QString& argument, volume_item_s* volume,
                     QString* error) {
  std::vector<platform::volume_facts_s> facts = platform::drive_volume_facts(drive);
  QStringList names;
  for (const platform::volume_facts_s& f : facts) {
    if (f.device_name == wanted) {
      *volume = volume_item_from_record(volume_record_from_facts(f));
      return true;
    }
    names << QString::fromStdString(f.device_name);
  }
  if (names.isEmpty()) return fail(error, argument + ": no volume found");
  return fail(error, argument + ": holds partitions; name one of " + names.join(", "));
}

// IMAGE or IMAGE#N: attach, then take the volume by its canonical name.
bool image_volume(const QString& argument, volume_item_s* volume, QString* error, bool* handled) {
  std::string text = argument.toStdString(), image;
  uint32_t number = 0;
  bool partition = platform::split_image_partition(text, &image, &number);
  if (!partition) image = text;
  *handled = is_file(image, S_IFREG);
  if (!*handled) return false;
  std::string why;
  int drive = platform::attach_image(image, &why);
  if (drive < 0) return fail(error, QString::fromStdString(why));
  std::string name = platform::canonical_path(image);
  if (partition) name.append(1, '#').append(std::to_string(number));
  return pick_from_drive(drive, name, argument, volume, error);
}

}  // namespace

bool volume_from_argument(const QString& argument, volume_item_s* volume, QString* error) {
  bool handled = false;
  bool found = image_volume(argument, volume, error, &handled);
  if (handled) return found;
  if (volume_items()->empty()) enumerate_volumes();
  const volume_list volumes = volume_items();
  for (const volume_item_s& v : *volumes) {
    if (v.display_path.isEmpty()) continue;
    if (v.device_name == argument || v.volume_guid_path == argument || v.display_path == argument) {
      *volume = v;
      return true;
    }
  }
  // Not listed (a fixed volume hidden from this user, say): describe the node itself.
  std::string text = argument.toStdString();
  platform::device_location_s at;
  if (is_file(text, S_IFBLK) && platform::locate_device(text, &at) && at.drive >= 0)
    return pick_from_drive(at.drive, text, argument, volume, error);
  return fail(error, argument + ": no such volume (see 'tovadrin-cli volumes')");
}

int drive_number_from_argument(const QString& argument, QString* error) {
  std::string text = argument.toStdString(), why;
  if (is_file(text, S_IFREG)) {
    int drive = platform::attach_image(text, &why);
    if (drive < 0) fail(error, QString::fromStdString(why));
    return drive;
  }
  int drive = platform::find_drive(text);
  if (drive < 0 && is_file(text, S_IFBLK)) drive = platform::find_drive(platform::canonical_path(text));
  if (drive < 0) fail(error, argument + ": no such drive (see 'tovadrin-cli drives')");
  return drive;
}

bool drive_from_argument(const QString& argument, drive_item_s* drive, QString* error) {
  int number = drive_number_from_argument(argument, error);
  if (number < 0) return false;
  platform::drive_facts_s facts = platform::query_drive(number);
  if (!facts.known) return fail(error, argument + ": cannot be read");
  if (!facts.ready) return fail(error, argument + ": no medium");
  *drive = drive_item_from_facts(facts);
  return true;
}
