#pragma once
#include <QList>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <vector>

#include "partition/partition_item.h"
#include "partition/rewrite_result.h"
#include "platform/unreadable_map.h"
#include "text/failure.h"

struct drive_item_s;

// The partition search thread of the partition page, and the rewrite of sector 0 from its finds.
// The finds and the progress of the last search stay readable after the thread has ended.
class partition_repair_c : public QThread {
  Q_OBJECT

 public:
  explicit partition_repair_c(QObject* parent = nullptr);
  ~partition_repair_c() override;  // stops the search and waits for it

  // The drive to search (not owned; it lives in the drive list). Ignored while the search runs.
  void set_drive(const drive_item_s* drive);
  const drive_item_s* drive() const { return drive_; }

  // A copy of the finds so far, in ascending start sector; safe while the search appends.
  QList<partition_item_s> found_partitions() const;
  double progress() const { return progress_.load(std::memory_order_relaxed); }
  // Sectors of the drive that could not be read (searched as zeros), in bytes of the drive.
  std::vector<platform::unreadable_range_s> unreadable_ranges() const;

  // Why the last search could not start or broke off (drive not opened, a read failed); empty when
  // it reached the end or was stopped. Read after finished(): the finds before a break-off stay.
  const failure_s& failure() const { return failure_; }

  // Asks the search to end before its next block read and waits for it.
  void stop_search();

  // Rewrites sector 0 of the drive from the finds (see write_partition_table); refused while the
  // search runs or when no drive is set.
  rewrite_result_s rewrite_partition_table(const QString& backup_path = {}, bool replace_valid = false);
  // Repairs the drive's GPT, from the finds when no copy is sound and no array intact (see
  // write_gpt_repair); refused alike.
  rewrite_result_s repair_gpt(const QString& backup_path = {}, bool drop_entries = false);

 signals:
  // Emitted on the search thread after each find is appended.
  void partition_found();
  // Emitted on the search thread as the search moves on, at most every 100 ms (progress() has it).
  void progressed();

 protected:
  void run() override;

 private:
  const drive_item_s* drive_ = nullptr;
  mutable QMutex found_lock_;
  QList<partition_item_s> found_;
  std::atomic<double> progress_{0.0};
  failure_s failure_;  // written by the search thread, read after it has finished
};
