#pragma once
#include <QLabel>
#include <QString>

struct volume_item_s;
class scan_session_c;
struct scan_outcome_s;
class QWidget;

// Keeps a running deep scan's results on disk, so a scan broken off by a crash or a power
// failure can go on later: before each deep scan it names the scan file the engine rewrites while
// it scans (the loaded file when a scan goes on, else one per volume in the user's state folder)
// and shows that path on the page; afterwards it reports a file that could not be written. It
// also asks whether an unfinished scan file should go on. Off when the user's setting is.
class scan_autosave_c {
 public:
  explicit scan_autosave_c(QWidget* page);

  // Before a deep scan: `continued` is the scan file it goes on from, or empty for a new scan.
  void prepare(scan_session_c& session, const volume_item_s& volume, const QString& continued = {});
  // Before any other scan, and when the page is left: no file, no path shown.
  void turn_off(scan_session_c& session);
  // After the deep scan: tells the user when its file could not be written.
  void report(const scan_outcome_s& outcome, uint64_t files_found);
  // A loaded scan file that stopped part-way: asks whether to go on; true for yes.
  bool offer_continue(const scan_session_c& session) const;

  // The file a deep scan of `volume` is kept in when it is not going on from a loaded one.
  static QString default_path(const volume_item_s& volume);
  // The folder those files are kept in, where the Resume dialog starts.
  static QString folder();

  // Puts the one-line path label at `area` of the page (a path too long for it is cut in the middle).
  void place(const QRect& area);
  QLabel* label() const { return label_; }
  int interval_seconds = 60;  // how often the file is rewritten while the scan runs

 private:
  QWidget* page_;
  QLabel* label_;
  void show_path();

  QString path_;
};
