/*
 * Runs the results writer over the given rows on its own thread. It relays progress as a signal
 * and collects the open failure and each file's result for reading after the thread ends.
 */
#include "results/pages/recovery_file.h"

recovery_file_c::recovery_file_c(recovery_base_c& engine, const QString& destination, QList<scan_row_s> rows,
                                 QObject* parent)
    : QThread(parent), destination_(destination), rows_(std::move(rows)), writer_(engine, destination) {
  writer_.on_progress([this] { emit progressed(); });
}

recovery_file_c::~recovery_file_c() {
  // Stops a running write before the writer is destroyed.
  cancel();
  wait();
}

void recovery_file_c::run() {
  if (!writer_.open(&open_failure)) return;
  writer_.write(rows_, [this](const file_result_s& result) { results << result; });
}
