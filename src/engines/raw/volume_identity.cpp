/*
 * Reads a device's size and a checksum of its first bytes, so that a loaded scan file can be
 * checked against the volume it was made on.
 */
#include "engines/raw/volume_identity.h"

#include <algorithm>
#include <vector>

#include "platform/device.h"

uint64_t fnv1a64(const void* data, size_t length, uint64_t hash) {
  const auto* p = static_cast<const unsigned char*>(data);
  // Each byte is XORed in before the multiply by the FNV prime, which is what makes this the 1a
  // variant.
  for (size_t i = 0; i < length; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
  return hash;
}

bool read_volume_identity(const QString& device_path, volume_identity_s* identity, QString* reason) {
  std::string error;
  auto device =
      platform::device::open(device_path.toLocal8Bit().toStdString(), platform::open_mode::read_only, &error);
  if (!device)
    return *reason = QStringLiteral("cannot be opened (%1)").arg(QString::fromStdString(error)), false;
  // A volume smaller than identity_head_bytes is checksummed whole, so a 1000-byte image gives a
  // 1000-byte head.
  std::vector<unsigned char> head(static_cast<size_t>(std::min(device->size(), identity_head_bytes)));
  if (device->read(0, head.data(), head.size()) != static_cast<int64_t>(head.size()))
    return *reason = QStringLiteral("cannot be read at its start"), false;
  identity->size = device->size();
  identity->volume_like = device->is_block_device() || (device->size() > 0 && device->size() % 512 == 0);
  identity->head_checksum = fnv1a64(head.data(), head.size());
  return true;
}
