#pragma once
#include "engines/recovery_base_c.h"

// The idle engine: stands in while no real engine is chosen; every operation does nothing, and a
// write fails (it has nothing to write), so no caller reports an empty file as recovered.
class recovery_stop_c : public recovery_base_c {
  Q_OBJECT

 public:
  using recovery_base_c::recovery_base_c;

  void set_volume(const volume_item_s&) override {}
  double get_progress() override { return 0.0; }
  void set_progress(double) override {}
  void set_state(int32_t) override {}
  int32_t get_pause() override { return 0; }
  void set_pause(int32_t) override {}
  uint64_t get_read_count() override { return 0; }
  void reset() override {}
  int32_t recover_file(uint64_t, QString) override { return -1; }
  void list_rows(QList<scan_row_s>&) const override {}

 protected:
  int32_t write_data(uint64_t, int, write_outcome_s* outcome) override {
    outcome->reason = QStringLiteral("no item: nothing was scanned");
    return -1;
  }
};
