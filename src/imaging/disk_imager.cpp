#include "imaging/disk_imager.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/device.h"
#include "platform/drive_identity.h"
#include "platform/whole_file.h"
#include "results/output_check.h"

namespace {

using state = rescue_map_c::state_e;
using namespace std::chrono_literals;

// The jump after a failed read in the first pass starts at one chunk and doubles up to this.
constexpr uint64_t largest_skip = 1ull << 30;
// How much of each end of the source the map's record hashes, and of the copied areas a continued
// run compares with the image.
constexpr uint64_t compared = 1u << 20;

// The first and the last MiB (or less) of the areas of `map` in `state`, at most two areas.
std::vector<rescue_map_c::block_s> ends_in(const rescue_map_c& map, state state_wanted) {
  std::vector<rescue_map_c::block_s> found;
  const std::vector<rescue_map_c::block_s> blocks = map.blocks();
  const auto first =
      std::find_if(blocks.begin(), blocks.end(), [&](const auto& b) { return b.state == state_wanted; });
  if (first == blocks.end()) return found;
  const auto last =
      std::find_if(blocks.rbegin(), blocks.rend(), [&](const auto& b) { return b.state == state_wanted; });
  found.push_back({first->pos, std::min(first->size, compared), state_wanted});
  const uint64_t tail = std::min(last->size, compared);
  if (last->pos + last->size - tail > first->pos)
    found.push_back({last->pos + last->size - tail, tail, state_wanted});
  return found;
}

}  // namespace

disk_imager_c::disk_imager_c() = default;

disk_imager_c::~disk_imager_c() { std::free(buffer_); }

bool disk_imager_c::open(const QString& source, const QString& image, const QString& map, QString* error) {
  std::string why;
  source_ = platform::device::open(source.toStdString(), platform::open_mode::read_only, &why);
  if (!source_) {
    *error = QString::fromStdString(why);
    return false;
  }
  source_->set_read_policy(false);  // the passes keep their own account of bad sectors
  // Neither output may be the source, a file on its disk, or the other output.
  const output_source_s read = output_source_of_drive(source);
  for (const auto& [out, other] : {std::pair{image, map}, std::pair{map, image}}) {
    const failure_s refused = output_refusal(out, read, {other});
    if (refused.failed()) {
      *error = refused.key == "recovery_same_volume_warning"
                   ? QString("%1 lies on %2, the drive being read; write the image to another disk")
                         .arg(out, source)
                   : refused.reason;
      return false;
    }
  }
  sector_ = source_->sector_size() ? source_->sector_size() : 512;
  chunk_ = std::max<size_t>(chunk_ / sector_ * sector_, sector_);
  buffer_ = static_cast<char*>(std::aligned_alloc(4096, (chunk_ + 4095) / 4096 * 4096));
  if (!buffer_) {
    *error = "out of memory";
    return false;
  }
  map_path_ = map;
  image_.setFileName(image);
  QFile map_file(map);
  if (map_file.exists()) {
    if (!map_file.open(QIODevice::ReadOnly)) {
      *error = QString("%1: %2").arg(map, map_file.errorString());
      return false;
    }
    QString bad;
    if (!map_.parse(map_file.read(64 << 20), source_->size(), &bad)) {
      *error = QString("%1: not a map of %2 (%3)").arg(map, source, bad);
      return false;
    }
    if (!image_.exists()) {
      *error = QString("%1 is missing, but the map %2 says what it holds; give the image it belongs to")
                   .arg(image, map);
      return false;
    }
    distrust_past(static_cast<uint64_t>(QFileInfo(image).size()));
    if (!same_source(source, image, map, error)) return false;
  } else {
    if (QFileInfo(image).exists() && QFileInfo(image).size() > 0) {
      *error =
          QString("%1 already exists and there is no map %2 to continue it; remove it or name another file")
              .arg(image, map);
      return false;
    }
    map_.reset(source_->size());
    map_.set_source(identify_source());
  }
  if (!image_.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
    *error = QString("%1: %2").arg(image, image_.errorString());
    return false;
  }
  if (static_cast<uint64_t>(image_.size()) < source_->size() &&
      !image_.resize(static_cast<qint64>(source_->size()))) {
    *error = QString("%1: %2").arg(image, image_.errorString());
    return false;
  }
  source_->set_direct_io(true);  // a failing disk is read without read-ahead into its bad areas
  return true;
}

void disk_imager_c::distrust_past(uint64_t image_size) {
  // Copied areas the image is too short to hold were lost (a truncated or replaced image): they
  // are read again instead of being trusted as copied.
  rescue_map_c::block_s block;
  for (uint64_t at = image_size; map_.next(state::finished, at, &block); at = block.pos + block.size) {
    map_.set(block.pos, block.size, state::non_tried);
    reread_ += block.size;
  }
}

QByteArray disk_imager_c::source_hash(uint64_t pos, uint64_t length) const {
  std::vector<char> bytes(length);
  if (source_->read_raw(pos, bytes.data(), bytes.size()) != static_cast<int64_t>(length)) return {};
  return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(length)),
                                  QCryptographicHash::Sha256)
      .toHex();
}

rescue_map_c::source_s disk_imager_c::identify_source() const {
  rescue_map_c::source_s id;
  id.size = source_->size();
  const platform::drive_identity_s drive = platform::drive_identity(source_->path());
  id.model = QString::fromStdString(drive.model);
  id.serial = QString::fromStdString(drive.serial);
  const uint64_t span = std::min(id.size, compared);
  id.first_mib_hash = source_hash(0, span);
  id.last_mib_hash = source_hash(id.size - span, span);
  return id;
}

bool disk_imager_c::same_source(const QString& source, const QString& image, const QString& map,
                                QString* error) {
  rescue_map_c::source_s now = identify_source();
  const QString advice = "continue it from the disk it was made from, or give a new image and map";
  if (const std::optional<rescue_map_c::source_s>& was = map_.source()) {
    if (was->size != now.size) {
      *error = QString("%1 was made from a disk of %2 bytes; %3 has %4")
                   .arg(map)
                   .arg(was->size)
                   .arg(source)
                   .arg(now.size);
      return false;
    }
    // The same drive behind another adapter may give another serial number; the record line can be
    // removed from the map then, and the copied areas are still compared with the image below.
    if (!was->serial.isEmpty() && !now.serial.isEmpty() &&
        (was->serial != now.serial || was->model != now.model)) {
      *error = QString(
                   "%1 was made from drive %2 (serial %3); %4 is %5 (serial %6): %7. If it is the same "
                   "drive behind another adapter, remove the \"# Source:\" line from %1")
                   .arg(map, was->model, was->serial, source, now.model, now.serial, advice);
      return false;
    }
    for (const auto& [recorded, read, end] : {std::tuple{was->first_mib_hash, now.first_mib_hash, "first"},
                                              std::tuple{was->last_mib_hash, now.last_mib_hash, "last"}}) {
      if (recorded.isEmpty() || read.isEmpty() || recorded == read) continue;
      *error = QString(
                   "%1 was made from another disk: the %2 MiB of %3 is not what it was when the map was "
                   "made (the disk was replaced, or written to since); %4")
                   .arg(map, end, source, advice);
      return false;
    }
    // A part unreadable now keeps what was recorded of it, for later runs.
    if (now.first_mib_hash.isEmpty()) now.first_mib_hash = was->first_mib_hash;
    if (now.last_mib_hash.isEmpty()) now.last_mib_hash = was->last_mib_hash;
  }
  // Where the map says bytes were copied, the image must hold the source's bytes: the first and
  // the last copied MiB are compared (an area the source cannot read now is not). This is all a map
  // without the record (an older one, or one another tool wrote) can be checked by; when nothing
  // was copied, nothing in the image is trusted and every byte is read from this source.
  QFile held(image);
  if (!held.open(QIODevice::ReadOnly)) {
    *error = QString("%1: %2").arg(image, held.errorString());
    return false;
  }
  std::vector<char> from_source(compared);
  for (const rescue_map_c::block_s& area : ends_in(map_, state::finished)) {
    const qsizetype length = static_cast<qsizetype>(area.size);
    if (source_->read_raw(area.pos, from_source.data(), area.size) != static_cast<int64_t>(area.size))
      continue;
    if (!held.seek(static_cast<qint64>(area.pos)) ||
        held.read(length) != QByteArrayView(from_source.data(), length)) {
      *error = QString(
                   "%1 does not hold what %2 has at bytes %3 to %4, where the map %5 says they were copied: "
                   "the image and map belong to another disk (or the disk was written to since); %6")
                   .arg(image, source)
                   .arg(area.pos)
                   .arg(area.pos + area.size)
                   .arg(map, advice);
      return false;
    }
  }
  map_.set_source(now);
  return true;
}

bool disk_imager_c::run(const std::function<void(const imaging_progress_s&)>& progress, QString* error) {
  progress_ = &progress;
  started_ = saved_ = std::chrono::steady_clock::now();
  bool ok = save_map(true);
  if (ok) phase_ = "copying", ok = copy_pass(true);
  if (ok) phase_ = "copying skipped areas", ok = copy_pass(false);
  if (ok)
    phase_ = "reading sectors alone", ok = sector_pass(state::non_trimmed) && sector_pass(state::non_scraped);
  if (ok) phase_ = "retrying bad sectors", ok = sector_pass(state::bad_sector);
  map_.set_position(0, stopped() ? '?' : '+');
  ok = save_map(true) && ok;
  report();
  if (!ok) *error = write_error_;
  return ok;
}

bool disk_imager_c::copy(uint64_t pos, size_t size) {
  int64_t got = source_->read_raw(pos, buffer_, size);
  if (got < 0 && errno == EINVAL && source_->direct_io()) {  // unbuffered reads refused: read plainly
    source_->set_direct_io(false);
    got = source_->read_raw(pos, buffer_, size);
  }
  if (got != static_cast<int64_t>(size)) {
    // A read past where the source now ends is not a bad area: the source shrank (a partition
    // resized, an image truncated, a card reader that dropped the medium).
    if (const uint64_t now = source_->size_now(); now < pos + size)
      write_error_ = QString(
                         "%1 shrank from %2 to %3 bytes while it was being copied; nothing past %3 was "
                         "read")
                         .arg(QString::fromStdString(source_->path()))
                         .arg(map_.size())
                         .arg(now);
    return false;
  }
  if (!image_.seek(static_cast<qint64>(pos)) ||
      image_.write(buffer_, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    write_error_ = QString("%1: %2").arg(image_.fileName(), image_.errorString());
    return false;
  }
  copied_ += size;
  return true;
}

bool disk_imager_c::copy_pass(bool skipping) {
  uint64_t skip = chunk_;
  rescue_map_c::block_s block;
  uint64_t at = 0;
  while (!stopped() && map_.next(state::non_tried, at, &block)) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(block.size, chunk_ - block.pos % chunk_));
    const bool read = copy(block.pos, size);
    if (!write_error_.isEmpty()) return false;
    map_.set(block.pos, size, read ? state::finished : state::non_trimmed);
    at = block.pos + size;
    if (read) {
      skip = chunk_;
    } else if (skipping) {
      at += skip;  // left non-tried for the next pass
      skip = std::min(skip * 2, largest_skip);
    }
    map_.set_position(at, '?');
    report();
    if (!save_map(false)) return false;
  }
  return true;
}

bool disk_imager_c::sector_pass(state from) {
  rescue_map_c::block_s block;
  uint64_t at = 0;
  while (!stopped() && map_.next(from, at, &block)) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(block.size, sector_ - block.pos % sector_));
    const bool read = copy(block.pos, size);
    if (!write_error_.isEmpty()) return false;
    map_.set(block.pos, size, read ? state::finished : state::bad_sector);
    at = block.pos + size;
    map_.set_position(at, from == state::bad_sector ? '-' : '/');
    report();
    if (!save_map(false)) return false;
  }
  return true;
}

bool disk_imager_c::save_map(bool now) {
  const auto time = std::chrono::steady_clock::now();
  if (!now && time - saved_ < 1s) return true;
  saved_ = time;
  // The map must never claim data the image does not hold yet.
  if (fdatasync(image_.handle()) != 0) {
    write_error_ = QString("%1: %2").arg(image_.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  const QByteArray text =
      map_.text(QString("Made by Tovadrin from %1").arg(QString::fromStdString(source_->path())));
  if (const int failed = platform::write_whole_file(QFile::encodeName(map_path_).toStdString(),
                                                    text.constData(), static_cast<size_t>(text.size()));
      failed != 0) {
    write_error_ = QString("%1: %2").arg(map_path_, QString::fromStdString(platform::error_text(failed)));
    return false;
  }
  return true;
}

void disk_imager_c::report() {
  if (!progress_ || !*progress_) return;
  imaging_progress_s p;
  p.size = map_.size();
  p.rescued = map_.bytes_in(state::finished);
  p.non_tried = map_.bytes_in(state::non_tried);
  p.failed = p.size - p.rescued - p.non_tried;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  p.bytes_per_second = seconds > 0 ? copied_ / seconds : 0;
  p.phase = phase_;
  (*progress_)(p);
}
