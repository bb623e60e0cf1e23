/*
 * Verifies an E01 image by reading its whole disk once, in 4 MiB blocks, and feeding each block to
 * MD5, and to SHA-1 only when the image stores a SHA-1. The results are kept beside the stored
 * digests, and the container's count of failed chunk checksums is taken after the last read.
 * Failing to open the image, an image that is not E01, a stop request or a failed read each end
 * the check early with only a failure text set.
 */
#include "imaging/image_check.h"

#include <QCryptographicHash>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/container_image.h"
#include "platform/device.h"

namespace {

constexpr size_t block = 4u << 20;

}  // namespace

// A digest the image does not store is not required to match, but every stored one must equal the
// computed one, no chunk may have failed, and the check must have run to the end.
bool image_check_s::sound() const {
  return failure.isEmpty() && chunk_errors == 0 && (stored_md5.isEmpty() || md5_matches()) &&
         (stored_sha1.isEmpty() || sha1_matches());
}

image_check_s check_image(const QString& path, const std::function<void(uint64_t, uint64_t)>& progress,
                          const std::atomic<bool>* stop) {
  image_check_s check;
  std::string why;
  const std::unique_ptr<platform::device> image =
      platform::device::open_path(path.toStdString(), 0, 0, platform::open_mode::read_only, &why);
  if (!image) {
    check.failure = QString::fromStdString(why);
    return check;
  }
  const platform::container_image* container = image->container();
  if (!container || container->kind() != platform::container_kind::ewf) {
    const char* kind = container ? platform::container_name(container->kind()) : "raw";
    check.failure =
        QString("%1: only E01 images store checksums to check it by (this is a %2 image)").arg(path, kind);
    return check;
  }
  check.stored_md5 = QString::fromStdString(container->stored_md5());
  check.stored_sha1 = QString::fromStdString(container->stored_sha1());
  QCryptographicHash md5(QCryptographicHash::Md5), sha1(QCryptographicHash::Sha1);
  std::vector<char> bytes(block);
  const uint64_t total = image->size();
  while (check.size < total) {
    if (stop && stop->load(std::memory_order_relaxed)) {
      check.failure = QString("%1: the check was stopped").arg(path);
      return check;
    }
    // Read without the policy for failing disks: a chunk the library cannot give is a finding.
    const int64_t n = image->read_raw(check.size, bytes.data(), bytes.size());
    // A read of zero bytes would leave the loop at the same offset forever, so it is reported like
    // an error, with EIO standing in for the missing errno.
    if (n <= 0) {
      check.failure = QString("%1: byte %2 of its disk cannot be read (%3)")
                          .arg(path)
                          .arg(check.size)
                          .arg(QString::fromLocal8Bit(std::strerror(n < 0 ? errno : EIO)));
      return check;
    }
    const QByteArrayView view(bytes.data(), n);
    md5.addData(view);
    if (!check.stored_sha1.isEmpty()) sha1.addData(view);
    check.size += static_cast<uint64_t>(n);
    if (progress) progress(check.size, total);
  }
  check.computed_md5 = QString::fromLatin1(md5.result().toHex());
  if (!check.stored_sha1.isEmpty()) check.computed_sha1 = QString::fromLatin1(sha1.result().toHex());
  check.chunk_errors = container->checksum_errors();
  return check;
}
