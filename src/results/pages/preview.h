#pragma once
#include <QImage>
#include <QList>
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
// only the last click is shown. Thumbnails are made by the same one job, one file after the
// other and behind any click, so the engine is never read by two threads at once.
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
  // Waits for a write in progress and drops the thumbnails still to make: the engine may be
  // reset or scan again afterwards.
  void wait();
  // Thumbnails of the pictures among `rows` (those within the size limit), each sent by
  // thumbnail_ready() with its position in `rows`, scaled to fit `edge` pixels. Replaces the
  // thumbnails asked for before.
  void make_thumbnails(recovery_base_c& engine, const QList<scan_row_s>& rows, int edge);
  void stop_thumbnails();
  const preview_content_s& content() const { return content_; }
  QString folder() const { return folder_.path(); }

 signals:
  void changed();
  void thumbnail_ready(int index, const QImage& picture);

 private:
  void start_next();
  void job_done();

  QTemporaryDir folder_;
  QThread* job_ = nullptr;
  std::optional<std::pair<recovery_base_c*, scan_row_s>> pending_;
  preview_content_s result_, content_;
  unsigned generation_ = 0, job_generation_ = 0, jobs_ = 0;
  struct thumbnail_s {
    int index;
    scan_row_s row;
  };
  recovery_base_c* thumbnail_engine_ = nullptr;
  QList<thumbnail_s> thumbnails_;  // still to make, in order
  int thumbnail_edge_ = 0;
  unsigned thumbnail_generation_ = 0;
  std::optional<std::pair<unsigned, int>> thumbnail_job_;  // the job's generation and index
  QImage thumbnail_;
};
