#pragma once
#include <atomic>
#include <cstdint>

#include "devices/volume_item.h"
#include "engines/recovery_base_c.h"

// Base of the real engines (FAT, NTFS, signature): the run state they share and the pause/stop
// protocol. While a scan runs the GUI thread alone writes the pause and state flags and the engine
// thread alone writes progress and counters; stale reads are harmless.
class recovery_engine_c : public recovery_base_c {
  Q_OBJECT

 public:
  using recovery_base_c::recovery_base_c;

  void set_volume(const volume_item_s& volume) override {
    volume_ = volume;
    set_read_source(volume.device_name);
  }
  double get_progress() override { return progress_.load(std::memory_order_relaxed); }
  void set_progress(double progress) override { progress_.store(progress, std::memory_order_relaxed); }
  void set_state(int32_t state) override { state_.store(state, std::memory_order_relaxed); }
  int32_t get_state() override { return state_.load(std::memory_order_relaxed); }
  int32_t get_pause() override { return pause_.load(std::memory_order_relaxed); }
  void set_pause(int32_t pause) override { pause_.store(pause, std::memory_order_relaxed); }
  uint64_t get_read_count() override { return read_count_.load(std::memory_order_relaxed); }
  uint64_t get_found_count() override { return found_count_.load(std::memory_order_relaxed); }
  // Clears progress, flags, counters and the results (through clear_results).
  void reset() override;

  const volume_item_s& volume() const { return volume_; }

 protected:
  // Empties the engine's result table.
  virtual void clear_results() = 0;
  // Called before each unit of work: waits in 100 ms steps while paused and answers false as soon
  // as a stop or cancel has been asked for.
  bool may_continue();
  uint64_t count_read() { return read_count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  void count_found() { found_count_.fetch_add(1, std::memory_order_relaxed); }

 private:
  volume_item_s volume_;
  std::atomic<double> progress_{0.0};
  std::atomic<int32_t> pause_{0};
  std::atomic<int32_t> state_{recovery_running};
  std::atomic<uint64_t> read_count_{0};
  std::atomic<uint64_t> found_count_{0};
};
