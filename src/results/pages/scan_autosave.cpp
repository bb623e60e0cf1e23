#include "results/pages/scan_autosave.h"

#include <QFile>

#include "devices/volume_item.h"
#include "platform/paths.h"
#include "results/pages/page_message.h"
#include "results/scan_session.h"
#include "text/language.h"
#include "text/settings.h"
#include "text/size_text.h"

namespace {
// A volume's name made into one file name: "/dev/sdb1" -> "dev_sdb1", an image partition keeps
// its path and number ("home_me_disk.img#2"), so two images of the same name stay apart.
QString file_name_of(const QString& device_name) {
  QString name;
  for (const QChar c : device_name)
    name += c.isLetterOrNumber() || c == '.' || c == '#' || c == '-' ? c : QChar('_');
  while (name.startsWith('_') || name.startsWith('.')) name.remove(0, 1);
  if (name.isEmpty()) name = "volume";
  return name.right(200);  // well inside a file-name limit with the extension
}
}  // namespace

scan_autosave_c::scan_autosave_c(QWidget* page) : page_(page), label_(new QLabel(page)) {
  label_->setObjectName("lbl_scan_file");
  label_->setFont(QFont("Verdana", 8));
  label_->hide();
}

void scan_autosave_c::place(const QRect& area) {
  label_->setGeometry(area);
  if (!path_.isEmpty()) show_path();
}

void scan_autosave_c::show_path() {
  // The words whole, the path cut in its middle to the room they leave.
  const QString words = language_text("recovery_autosave_path");
  const QFontMetrics metrics = label_->fontMetrics();
  const int room = label_->width() - metrics.horizontalAdvance(words.arg(QString())) - 4;
  label_->setText(room >= 80 ? words.arg(metrics.elidedText(path_, Qt::ElideMiddle, room))
                             : metrics.elidedText(words.arg(path_), Qt::ElideMiddle, label_->width()));
  label_->setToolTip(path_);
}

QString scan_autosave_c::folder() { return QString::fromStdString(platform::state_dir()) + "/scans"; }

QString scan_autosave_c::default_path(const volume_item_s& volume) {
  return folder() + '/' + file_name_of(volume.device_name) + ".sav";
}

void scan_autosave_c::prepare(scan_session_c& session, const volume_item_s& volume,
                              const QString& continued) {
  if (!autosave_scan_value) return turn_off(session);
  path_ = continued.isEmpty() ? default_path(volume) : continued;
  if (continued.isEmpty()) platform::make_dirs(platform::state_dir() + "/scans");
  session.keep_scan_file(path_, interval_seconds);
  show_path();
  label_->show();
}

void scan_autosave_c::turn_off(scan_session_c& session) {
  session.keep_scan_file({});
  path_.clear();
  label_->hide();
}

void scan_autosave_c::report(const scan_outcome_s& outcome, uint64_t files_found) {
  // A scan that found nothing has nothing to keep: no file is written, and that is no fault.
  if (path_.isEmpty() || outcome.scan_file_error.isEmpty() || files_found == 0) return;
  page_message(page_, language_text("recovery_autosave_failed_warning").arg(path_, outcome.scan_file_error));
}

bool scan_autosave_c::offer_continue(const scan_session_c& session) const {
  if (!session.loaded_unfinished()) return false;
  const scan_outcome_s& loaded = session.outcome();
  const QString text = language_text("recovery_continue_query")
                           .arg(format_size(loaded.bytes_read), format_size(loaded.bytes_total));
  return page_message(page_, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}
