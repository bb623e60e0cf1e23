/*
 * Writes the ticked files into a folder the user chooses. start checks that folder, runs a
 * recovery_file_c thread and shows a progress dialog that a 200 ms ticker updates. The thread's
 * finished signal, or stop(), leads to report, which report_pending limits to once per write.
 * report then emits written and finished and may open the folder.
 */
#include "results/pages/write_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QProgressDialog>
#include <QStringList>

#include "platform/desktop.h"
#include "results/pages/output_question.h"
#include "results/pages/page_message.h"
#include "results/pages/recovery_file.h"
#include "text/language.h"
#include "text/size_text.h"

namespace {
// Shows at most `shown` lines, then how many more there are.
QString first_lines(const QStringList& lines) {
  constexpr int shown = 15;
  QString text = lines.mid(0, shown).join('\n');
  // Eighteen lines give fifteen and "… (+3)".
  if (lines.size() > shown) text += QString("\n… (+%1)").arg(lines.size() - shown);
  return text;
}
}  // namespace

write_flow_c::write_flow_c(QWidget* page_widget)
    : QObject(page_widget),
      open_folder([](const QString& folder) { platform::open_with_desktop(folder.toStdString()); }),
      page(page_widget) {
  connect(&ticker, &QTimer::timeout, this, &write_flow_c::show_progress);
}

write_flow_c::~write_flow_c() { writer.reset(); }  // cancels and waits

bool write_flow_c::running() const { return writer && writer->isRunning(); }

void write_flow_c::start(recovery_base_c& engine, QList<scan_row_s> chosen, const QList<scan_row_s>* scan,
                         const std::optional<volume_item_s>& volume) {
  // A second start while a write runs does nothing.
  if (running()) return;  // one write at a time
  const QString folder =
      QFileDialog::getExistingDirectory(page, language_text("recovery_select"), QDir::homePath(),
                                        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
  if (folder.isEmpty() || !output_allowed(page, folder, volume)) return;
  // Replaces the writer of any finished earlier write.
  writer = std::make_unique<recovery_file_c>(engine, folder, std::move(chosen));
  if (scan) writer->set_folder_rows(*scan);
  // finished comes from the writer's thread, so report runs on this object's thread once the event
  // loop delivers it.
  connect(writer.get(), &QThread::finished, this, &write_flow_c::report);
  // The dialog is made once and reused. With autoClose and autoReset off it stays up at its
  // maximum until report hides it.
  if (!dialog) {
    dialog = new QProgressDialog(page);
    dialog->setWindowTitle("Tovadrin");
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setRange(0, 1000);
    dialog->setCancelButtonText(language_text("btn_stop"));
    connect(dialog, &QProgressDialog::canceled, this, [this] {
      if (writer) writer->cancel();
    });
  }
  dialog->setValue(0);
  show_progress();
  dialog->show();
  // Set before the thread starts, so the first report call for this write goes through.
  report_pending = true;
  ticker.start(200);
  // Started last, so every connection is in place before the thread runs.
  writer->start(QThread::InheritPriority);
}

// Returns false only when the user declines to stop a running write; otherwise the write is
// stopped and it returns true.
bool write_flow_c::end() {
  if (!running()) return true;
  if (page_message(page, language_text("recovery_writing_query"), QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) != QMessageBox::Yes)
    return false;
  stop();
  return true;
}

void write_flow_c::stop() {
  if (!running()) return;
  writer->cancel();
  // Waits for the thread to end, then reports at once. The finished signal that arrives later
  // finds report_pending false.
  writer->wait();
  report();
}

void write_flow_c::show_progress() {
  if (!dialog || !writer) return;
  const write_progress_s p = writer->progress();
  dialog->setLabelText(language_text("recovery_writing")
                           .arg(p.current)
                           .arg(p.files_done)
                           .arg(p.files_total)
                           .arg(format_size(p.bytes_done), format_size(p.bytes_total)));
  // Progress in thousandths: 250 of 1000 bytes gives 250. A zero total shows 0 and avoids dividing
  // by zero.
  dialog->setValue(p.bytes_total ? int(p.bytes_done * 1000 / p.bytes_total) : 0);
}

// The report: how many files were written, and each that was not (or was cut short) with why.
void write_flow_c::report() {
  ticker.stop();
  if (dialog) dialog->hide();
  // Once per write: a write ended by stop() still delivers its finished signal later.
  if (!writer || !report_pending) return;
  report_pending = false;
  // When the destination fails to open, only a message is shown, without the written signal.
  if (!writer->open_failure.isEmpty()) {
    page_message(page, language_text("recovery_destination_warning").arg(writer->open_failure));
    emit finished();
    return;
  }
  int written_count = 0;
  QStringList problems, damaged;
  for (const file_result_s& result : writer->results) {
    const write_outcome_s& outcome = result.outcome;
    // Each file adds at most one problem line: its reason if not written, its note if truncated,
    // else its damage text.
    if (!outcome.written())
      problems << QString("%1: %2").arg(result.source, outcome.reason);
    else if (outcome.truncated)
      problems << QString("%1: %2").arg(result.source, outcome.note);
    else if (!outcome.damage.isEmpty())
      problems << QString("%1: %2").arg(result.source, outcome.damage);
    // Only written files are counted and checked for damaged bytes.
    if (!outcome.written()) continue;
    ++written_count;
    if (outcome.damaged)
      damaged << language_text("recovery_report_damaged_file").arg(result.source).arg(outcome.damaged);
  }
  // Listeners get every result before the user sees the message.
  emit written(writer->results);
  QString text = language_text("recovery_report")
                     .arg(written_count)
                     .arg(writer->results.size())
                     .arg(writer->destination());
  if (writer->cancelled()) text += '\n' + language_text("recovery_report_cancelled");
  if (!problems.isEmpty())
    text += "\n\n" + language_text("recovery_report_problems") + '\n' + first_lines(problems);
  if (!damaged.isEmpty())
    text += "\n\n" + language_text("recovery_report_damaged") + '\n' + first_lines(damaged);
  page_message(page, text);
  // The folder opens only when at least one file was written.
  if (written_count > 0 && open_folder) open_folder(writer->destination());
  emit finished();
}
