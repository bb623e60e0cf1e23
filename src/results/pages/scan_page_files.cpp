/*
 * Runs three file dialogs for the scan page and reports each result in a message. Saving a scan
 * file goes through the engine. Saving a list writes the chosen rows as CSV. Opening a scan file
 * loads it into the session, looking up its volume among the volumes present now.
 */
#include "results/pages/scan_page_files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "devices/volume_discovery.h"
#include "engines/raw/scan_file.h"
#include "engines/raw/scan_volume_match.h"
#include "engines/recovery_base_c.h"
#include "results/pages/output_question.h"
#include "results/pages/page_message.h"
#include "results/pages/scan_autosave.h"
#include "results/scan_csv.h"
#include "results/scan_session.h"
#include "text/language.h"

namespace {
const char* const scan_file_filter = "Tovadrin Scan files (*.sav);;All files (*.*)";
const char* const scan_file_selected = "Tovadrin Scan files (*.sav)";

// A name typed without the suffix its dialog's filter names gets it ("scan" -> "scan.sav").
QString with_suffix(const QString& path, const QString& suffix) {
  // An empty path from a cancelled dialog stays empty. A path that already has any suffix, such as
  // "scan.bin", is kept as typed.
  if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
  return path + '.' + suffix;
}
}  // namespace

void save_scan_file(QWidget* page, recovery_base_c& engine, const std::optional<volume_item_s>& volume) {
  QString selected = scan_file_selected;
  const QString path = with_suffix(
      QFileDialog::getSaveFileName(page, "Save", QDir::currentPath(), scan_file_filter, &selected), "sav");
  // The output check runs on the name after the suffix is added, so it sees the file that will be
  // written.
  if (path.isEmpty() || !output_allowed(page, path, volume)) return;
  // Any nonzero result from the engine counts as a failure.
  if (engine.save_result(path.toLocal8Bit()) != 0)
    page_message(page, language_text("recovery_save_failed_warning").arg(path));
  else
    page_message(page, language_text("recovery_saved_to").arg(path));
}

void save_row_list(QWidget* page, const scan_selection_s& rows, const std::optional<volume_item_s>& volume) {
  const QString path =
      with_suffix(QFileDialog::getSaveFileName(page, language_text("btn_save_list"), QDir::homePath(),
                                               language_text("save_list_filter") + " (*.csv)"),
                  "csv");
  if (path.isEmpty() || !output_allowed(page, path, volume)) return;
  QString error;
  if (!write_scan_csv(rows, path, &error))
    page_message(page, language_text("recovery_save_list_failed").arg(path, error));
  else
    page_message(page, language_text("recovery_saved_to").arg(path));
}

QString open_scan_file(QWidget* page, scan_session_c& session) {
  QString selected = scan_file_selected;
  const QString path =
      QFileDialog::getOpenFileName(page, "Open", scan_autosave_c::folder(), scan_file_filter, &selected);
  if (path.isEmpty()) return {};
  // The volume list is read once, before loading. The callback below looks up the device named in
  // the file and copies the volume it finds into *found.
  const volume_list volumes = volume_items();
  const failure_s refused = session.load(path, [&volumes](const QString& device, volume_item_s* found) {
    const int at = find_scan_volume(*volumes, device);
    if (at >= 0) *found = (*volumes)[size_t(at)];
    return at >= 0;
  });
  if (!refused.failed()) return path;
  // Made printable before it goes into a message.
  const QString device = scan_file::printable(session.loaded_device().toLocal8Bit());
  // Each warning takes different arguments: the path, the device, or the device and the reason.
  if (refused.key == "recovery_scan_file_warning")
    page_message(page, language_text(refused.key).arg(path));
  else if (refused.key == "recovery_scan_volume_warning")
    page_message(page, language_text(refused.key).arg(device));
  else
    page_message(page, language_text(refused.key).arg(device, refused.reason));
  return {};
}
