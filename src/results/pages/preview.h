#pragma once
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "engines/scan_row.h"
#include "results/pages/preview_content.h"

class recovery_base_c;

// The preview of the clicked file: the file (at most 5 MiB) is written off the GUI thread into a
// private folder (mode 0700, removed with this object), decoded once, and the copy removed again;
// changed() tells the page to repaint. A click while one is being written waits its turn, and
// only the last click is shown.
class preview_c : public QObject {
  Q_OBJECT

 public:
  static constexpr uint64_t size_limit = 5u << 20;

  explicit preview_c(QObject* parent = nullptr);
  ~preview_c() override;

  // Shows `row` of `engine` when it is written; a row above the limit leaves the area empty.
  void show(recovery_base_c& engine, const scan_row_s& row);
  // Empties the area and drops what is still being written.
  void clear();
  // Waits for a write in progress: the engine may be reset or scan again afterwards.
  void wait();
  const preview_content_s& content() const { return content_; }
  QString folder() const { return folder_.path(); }

 signals:
  void changed();

 private:
  void start_next();
  void job_done();

  QTemporaryDir folder_;
  QThread* job_ = nullptr;
  std::optional<std::pair<recovery_base_c*, scan_row_s>> pending_;
  preview_content_s result_, content_;
  unsigned generation_ = 0, job_generation_ = 0, jobs_ = 0;
};
