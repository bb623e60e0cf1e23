#pragma once
#include <QString>
#include <cstdint>

// What tells one volume from another for a scan file: its size and a checksum of its first
// sectors. A scan file's offsets mean nothing on a volume that differs in either.
struct volume_identity_s {
  uint64_t size = 0;
  uint64_t head_checksum = 0;
  // A block device, or a file of whole 512-byte sectors (a disk image): a text file such as
  // /etc/passwd is neither.
  bool volume_like = false;
};

// Bytes from the start of the volume the checksum covers (fewer on a smaller volume).
constexpr uint64_t identity_head_bytes = 4096;

// 64-bit FNV-1a: a plain, fixed checksum that needs no table.
uint64_t fnv1a64(const void* data, size_t length, uint64_t hash = 0xcbf29ce484222325ull);

// Reads the identity of the device a scan names. False with *reason when it cannot be read.
bool read_volume_identity(const QString& device_path, volume_identity_s* identity, QString* reason);
