/*
 * Runs search_partitions on a worker thread over the drive set beforehand, appending each find
 * under a mutex and signalling it, while progress goes through an atomic and the failure is stored
 * for reading after the thread ends. The rewrite methods use the same drive and a locked copy of
 * the finds, and return a default result while the thread runs.
 */
#include "partition/partition_repair.h"

#include <chrono>

#include "devices/drive_item.h"
#include "partition/gpt_table_writer.h"
#include "partition/partition_search.h"
#include "partition/partition_table_writer.h"

partition_repair_c::partition_repair_c(QObject* parent) : QThread(parent) {
  qRegisterMetaType<partition_item_s>("partition_item_s");
}

partition_repair_c::~partition_repair_c() { stop_search(); }

// The drive changes only while the thread is idle, since run() reads through this pointer.
void partition_repair_c::set_drive(const drive_item_s* drive) {
  if (!isRunning()) drive_ = drive;
}

std::vector<platform::unreadable_range_s> partition_repair_c::unreadable_ranges() const {
  return drive_ ? platform::unreadable_ranges_of(drive_->path.toStdString())
                : std::vector<platform::unreadable_range_s>{};
}

QList<partition_item_s> partition_repair_c::found_partitions() const {
  QMutexLocker lock(&found_lock_);
  return found_;
}

void partition_repair_c::stop_search() {
  requestInterruption();  // start() clears it again
  wait();
}

void partition_repair_c::run() {
  {
    QMutexLocker lock(&found_lock_);
    // Each run starts with no finds, zero progress and no failure, so a previous search's results
    // never mix in.
    found_.clear();
  }
  progress_ = 0.0;
  failure_ = {};
  if (!drive_) return;
  std::string error;
  search_control_s control;
  control.progress = &progress_;
  control.stop_requested = [this] { return isInterruptionRequested(); };
  // told starts at the clock's epoch, so the first move emits at once; later ones within 100 ms of
  // the last emit are dropped.
  std::chrono::steady_clock::time_point told;
  control.moved = [this, &told] {
    const auto time = std::chrono::steady_clock::now();
    if (time - told < std::chrono::milliseconds(100)) return;
    told = time;
    emit progressed();
  };
  control.found = [this](const partition_item_s& find) {
    {
      QMutexLocker lock(&found_lock_);
      found_.append(find);
    }
    emit partition_found();
  };
  control.error = &error;
  if (search_partitions(drive_->path.toStdString(), drive_->size, control) != 0)
    failure_ = {drive_->path + ": " + QString::fromStdString(error), "partition_search_failed_warning"};
}

rewrite_result_s partition_repair_c::rewrite_partition_table(const QString& backup_path, bool replace_valid) {
  if (!drive_ || isRunning()) return {};
  return write_partition_table(*drive_, found_partitions(), backup_path, replace_valid);
}

rewrite_result_s partition_repair_c::repair_gpt(const QString& backup_path, bool drop_entries) {
  if (!drive_ || isRunning()) return {};
  return write_gpt_repair(*drive_, found_partitions(), backup_path, drop_entries);
}
