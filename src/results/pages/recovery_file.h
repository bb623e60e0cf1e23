#pragma once
#include <QList>
#include <QString>
#include <QThread>

#include "results/recovery_writer.h"

class recovery_base_c;

// The page's writer thread: writes a copy of the ticked rows, taken when the write was asked
// for, into the chosen folder through the results writer (folders kept, safe names, nothing
// replaced, failed files removed). The engine must not be reset or rescanned while it runs;
// the page waits for it first.
class recovery_file_c : public QThread {
  Q_OBJECT

 public:
  recovery_file_c(recovery_base_c& engine, const QString& destination, QList<scan_row_s> rows,
                  QObject* parent = nullptr);
  ~recovery_file_c() override;

  // Before start(): the scan's rows, whose folder rows give the folders made their times.
  void set_folder_rows(const QList<scan_row_s>& rows) { writer_.set_folder_rows(rows); }
  void set_folder_rows(const scan_table_c& rows) { writer_.set_folder_rows(rows); }
  write_progress_s progress() const { return writer_.progress(); }
  void cancel() { writer_.cancel(); }
  bool cancelled() const { return writer_.cancelled(); }
  const QString& destination() const { return destination_; }

  // Sent from the writer thread when progress moved (progress() has the snapshot).
 signals:
  void progressed();

 public:
  // Read after finished(): why the folder could not be opened (nothing written), and each file.
  QString open_failure;
  QList<file_result_s> results;

 protected:
  void run() override;

 private:
  QString destination_;
  QList<scan_row_s> rows_;
  recovery_writer_c writer_;
};
