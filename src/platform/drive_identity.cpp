#include "platform/drive_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>

namespace platform {

namespace {

// The first line of `text`, printable characters only, without surrounding blanks.
std::string printable(const std::string& text) {
  std::string out;
  for (char c : text.substr(0, text.find_first_of("\n\r")))
    if (c >= 0x20 && c < 0x7f) out += c;
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// A small attribute file as text, `skip` bytes dropped first (the header of a binary page).
std::string attribute(const std::string& path, size_t skip = 0) {
  std::ifstream in(path, std::ios::binary);
  std::string text(256, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return text.size() > skip ? printable(text.substr(skip)) : std::string();
}

// A value udev recorded for the device ("E:ID_SERIAL_SHORT=...").
std::string udev_value(const std::string& record, const std::string& key) {
  std::ifstream in(record);
  const std::string prefix = "E:" + key + "=";
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) return printable(line.substr(prefix.size()));
  return {};
}

}  // namespace

drive_identity_s drive_identity(const std::string& device_path) {
  drive_identity_s id;
  struct stat st {};
  if (stat(device_path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode)) return id;
  const std::string number = std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
  const std::string udev = "/run/udev/data/b" + number;
  id.model = udev_value(udev, "ID_MODEL");
  id.serial = udev_value(udev, "ID_SERIAL_SHORT");
  // A partition's own folder has a "partition" file; the drive's facts are in its parent's.
  std::string sys = "/sys/dev/block/" + number;
  if (struct stat part{}; stat((sys + "/partition").c_str(), &part) == 0) sys += "/..";
  if (id.model.empty()) id.model = attribute(sys + "/device/model");
  for (const char* file : {"/serial", "/device/serial"})
    if (id.serial.empty()) id.serial = attribute(sys + file);
  if (id.serial.empty()) id.serial = attribute(sys + "/device/vpd_pg80", 4);  // SCSI unit serial page
  return id;
}

}  // namespace platform
