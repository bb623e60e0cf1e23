#pragma once
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "devices/volume_item.h"
#include "engines/scan_row.h"
#include "results/recovery_writer.h"

class QProgressDialog;
class QWidget;
class recovery_base_c;
class recovery_file_c;

// One write of found files from the scan page, from the user's choice of folder to the report:
// asks for the destination and checks it, runs the writer thread with a progress dialog whose
// Stop cancels within a block, and ends with a report of what was written and what was not (and
// why). One write at a time; the engine must stay as it is until it has ended.
class write_flow_c : public QObject {
  Q_OBJECT

 public:
  explicit write_flow_c(QWidget* page);
  ~write_flow_c() override;  // cancels a running write and waits for it

  // Asks for the folder and starts writing `chosen`; the scan's rows (`scan`, may be null) give
  // the folders made their times. Nothing starts without a folder the output check allows.
  void start(recovery_base_c& engine, QList<scan_row_s> chosen, const QList<scan_row_s>* scan,
             const std::optional<volume_item_s>& volume);
  bool running() const;
  // Asked before anything replaces the engine's results while files are being written from them:
  // true when no write runs any more (the user let it stop, and its report was shown).
  bool end();
  // Stops a running write without asking and shows its report.
  void stop();
  recovery_file_c* thread() const { return writer.get(); }

  // Opens the destination when a write has ended (the desktop's file manager; tests replace it).
  std::function<void(const QString&)> open_folder;

 signals:
  // Each file's result, before the report: the page marks damaged files.
  void written(const QList<file_result_s>& results);
  void finished();  // after the report

 private:
  void show_progress();
  void report();

  QWidget* page;
  std::unique_ptr<recovery_file_c> writer;
  bool report_pending = false;  // the writer's report has not been shown yet
  QProgressDialog* dialog = nullptr;
  QTimer ticker;  // refreshes the dialog from the writer's counters while it runs
};
