#include "helper/tsk_volume.h"

#include <tsk/libtsk.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "helper/ntfs_condition.h"
#include "ntfs_protocol.h"
#include "platform/backup_boot.h"
#include "platform/device.h"

namespace {

// The Sleuth Kit's image whose reads go to a platform device. When the boot sector is broken, its
// sound backup stands in for it (`boot`, owned), so the file system is read with its parameters.
struct device_image_s {
  TSK_IMG_INFO info;
  platform::device* device;
  std::vector<uint8_t>* boot;
};

ssize_t image_read(TSK_IMG_INFO* info, TSK_OFF_T offset, char* buffer, size_t length) {
  if (offset < 0) return -1;
  auto* image = reinterpret_cast<device_image_s*>(info);
  const int64_t got = image->device->read(static_cast<uint64_t>(offset), buffer, length);
  const auto at = static_cast<uint64_t>(offset);
  if (got > 0 && image->boot && at < image->boot->size()) {
    const size_t count = std::min<uint64_t>(image->boot->size() - at, static_cast<uint64_t>(got));
    std::memcpy(buffer, image->boot->data() + at, count);
  }
  return got;
}

// tsk_img_close releases its lock, then hands the block back here.
void image_close(TSK_IMG_INFO* info) {
  delete reinterpret_cast<device_image_s*>(info)->device;
  delete reinterpret_cast<device_image_s*>(info)->boot;
  std::free(info);
}

void image_stat(TSK_IMG_INFO*, FILE*) {}

struct walk_s {
  const tsk_volume_c::record_sink* sink;
  TSK_INUM_T last_seen;
  bool seen;
};

TSK_WALK_RET_ENUM on_record(TSK_FS_FILE* file, void* data) {
  auto* walk = static_cast<walk_s*>(data);
  if (!file->meta) return TSK_WALK_CONT;
  walk->last_seen = file->meta->addr;
  walk->seen = true;
  listed_record_s record;
  if (!build_ntfs_record(file, record)) return TSK_WALK_CONT;
  const uint32_t flags = record.fields.flags;
  if (flags & ntfs_record_file) {
    record.fields.first_byte = ntfs_file_first_byte(file);
    if (flags & ntfs_record_deleted)
      record.fields.condition = static_cast<uint32_t>(ntfs_file_condition(file));
  }
  (*walk->sink)(record);
  return TSK_WALK_CONT;
}

const auto every_record = static_cast<TSK_FS_META_FLAG_ENUM>(
    TSK_FS_META_FLAG_ALLOC | TSK_FS_META_FLAG_UNALLOC | TSK_FS_META_FLAG_USED | TSK_FS_META_FLAG_UNUSED);

}  // namespace

tsk_volume_c::~tsk_volume_c() {
  if (fs_) tsk_fs_close(fs_);
  if (image_) tsk_img_close(image_);
}

int tsk_volume_c::open(const std::string& path, uint64_t offset, uint64_t length, std::string* error) {
  auto device = platform::device::open_path(path, offset, length, platform::open_mode::read_only, error);
  if (!device) return ntfs_error_device;
  // Zero-filled: the Sleuth Kit's read cache starts empty.
  auto* image = static_cast<device_image_s*>(std::calloc(1, sizeof(device_image_s)));
  if (!image) return ntfs_error_device;
  const auto size = static_cast<TSK_OFF_T>(device->size());
  const unsigned sector = device->sector_size();
  platform::backup_boot_s backup = platform::read_boot_state(*device).backup;
  if (backup.kind == platform::boot_kind_e::ntfs)
    image->boot = new std::vector<uint8_t>(std::move(backup.bytes));
  image->device = device.release();
  image_ = tsk_img_open_external(image, size, sector, image_read, image_close, image_stat);
  if (!image_) {
    delete image->device;
    delete image->boot;
    std::free(image);
    if (error) *error = tsk_error_get() ? tsk_error_get() : "cannot read the device";
    return ntfs_error_device;
  }
  fs_ = tsk_fs_open_img(image_, 0, TSK_FS_TYPE_NTFS);
  if (!fs_) {
    if (error) *error = tsk_error_get() ? tsk_error_get() : "not an NTFS file system";
    return ntfs_error_not_ntfs;
  }
  return 0;
}

uint64_t tsk_volume_c::first_record() const { return fs_->first_inum; }

// The last number is the Sleuth Kit's virtual folder of orphan files, not a record.
uint64_t tsk_volume_c::end_record() const { return fs_->last_inum; }

void tsk_volume_c::scan(uint64_t first, uint64_t end, const record_sink& sink) {
  if (first >= end) return;
  walk_s walk{&sink, 0, false};
  if (tsk_fs_meta_walk(fs_, first, end - 1, every_record, on_record, &walk) == 0) return;
  // A broken record ended the walk: go on one record at a time after the last one seen.
  tsk_error_reset();
  for (uint64_t n = walk.seen ? walk.last_seen + 1 : first; n < end; ++n) {
    if (tsk_fs_meta_walk(fs_, n, n, every_record, on_record, &walk) != 0) tsk_error_reset();
  }
}

bool tsk_volume_c::read(uint64_t number, const data_sink& sink) {
  if (number < first_record() || number >= end_record()) return false;
  std::unique_ptr<TSK_FS_FILE, void (*)(TSK_FS_FILE*)> file(tsk_fs_file_open_meta(fs_, nullptr, number),
                                                            tsk_fs_file_close);
  if (!file || !file->meta) return false;
  uint32_t type = 0;  // read as an integer: a damaged record may hold any number there
  std::memcpy(&type, &file->meta->type, sizeof type);
  if (type == TSK_FS_META_TYPE_DIR) return false;
  const TSK_FS_ATTR* data = tsk_fs_file_attr_get(file.get());
  if (!data || data->size < 0) return false;
  std::vector<char> buffer(ntfs_protocol::max_data);
  for (TSK_OFF_T offset = 0; offset < data->size;) {
    size_t want = static_cast<size_t>(std::min<TSK_OFF_T>(data->size - offset, buffer.size()));
    ssize_t got = tsk_fs_attr_read(data, offset, buffer.data(), want, TSK_FS_FILE_READ_FLAG_NONE);
    if (got <= 0 || !sink(buffer.data(), static_cast<size_t>(got))) return false;
    offset += got;
  }
  return true;
}
