#pragma once
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/rescue_map.h"

namespace platform {
class device;
}

// Where an imaging run stands.
struct imaging_progress_s {
  uint64_t size = 0;            // bytes of the source
  uint64_t rescued = 0;         // bytes copied
  uint64_t failed = 0;          // bytes tried and not (yet) read
  uint64_t non_tried = 0;       // bytes not tried yet
  double bytes_per_second = 0;  // copied by this run, over its time so far
  QString phase;                // "copying", "copying skipped areas", "reading sectors alone", "retrying"
};

// Copies a failing drive or volume to an image file, reading the good areas first: a fast pass
// that jumps ahead (farther each time) after a failed read, a pass over the areas it jumped, a
// pass that reads failed areas sector by sector, and one more try of every bad sector. The map
// (GNU ddrescue's mapfile format) is written as it goes, so a run broken off continues where it
// was; the image is never written on the disk being read. The source is only read.
class disk_imager_c {
 public:
  disk_imager_c();
  ~disk_imager_c();

  // Opens the source (any drive or volume name), and the image and map: both are made when the
  // map does not exist (an image that already holds data is refused), or continued from the map.
  // The map records which disk it belongs to; a map or image of another disk is refused.
  // False with *error naming the input and what is wrong.
  bool open(const QString& source, const QString& image, const QString& map, QString* error);
  // Runs the passes that are left; false with *error when the image or map cannot be written or
  // the source shrank while it was read.
  // `progress` is called after every read.
  bool run(const std::function<void(const imaging_progress_s&)>& progress, QString* error);
  // Ends run() after the read in hand, with the map saved; safe from any thread or a signal.
  void stop() { stop_.store(true, std::memory_order_relaxed); }
  bool stopped() const { return stop_.load(std::memory_order_relaxed); }
  const rescue_map_c& map() const { return map_; }
  // Bytes a continued map called copied that the image did not hold, so they are read again.
  uint64_t reread() const { return reread_; }

 private:
  bool copy_pass(bool skipping);
  bool sector_pass(rescue_map_c::state_e from);
  // Reads [pos, pos + size) in one request and writes it to the image: true when read.
  bool copy(uint64_t pos, size_t size);
  bool save_map(bool now);
  void distrust_past(uint64_t image_size);
  // The source's size, its drive's model and serial, and hashes of its first and last MiB.
  rescue_map_c::source_s identify_source() const;
  // SHA-256 (hex) of [pos, pos + length) of the source; empty when it cannot be read.
  QByteArray source_hash(uint64_t pos, uint64_t length) const;
  // Whether a continued map and its image belong to the source: false with *error saying what
  // differs. Records the source in the map.
  bool same_source(const QString& source, const QString& image, const QString& map, QString* error);
  void report();

  std::unique_ptr<platform::device> source_;
  QFile image_;
  QString map_path_;
  rescue_map_c map_;
  char* buffer_ = nullptr;  // owned; chunk bytes, aligned for unbuffered reads
  size_t chunk_ = 64 * 1024;
  uint32_t sector_ = 512;
  QString phase_;
  QString write_error_;
  uint64_t copied_ = 0;
  uint64_t reread_ = 0;
  std::chrono::steady_clock::time_point started_, saved_;
  const std::function<void(const imaging_progress_s&)>* progress_ = nullptr;
  std::atomic<bool> stop_{false};
};
