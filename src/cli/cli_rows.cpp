#include "cli/cli_rows.h"

#include <QDir>
#include <csignal>

#include "cli/cli_args.h"
#include "cli/cli_json_line.h"
#include "cli/cli_output.h"
#include "devices/volume_item.h"
#include "results/output_check.h"
#include "results/recovery_writer.h"

void cli_print_scan_row(const scan_row_s& row) {
  // The fields in the order a QJsonObject sorts its keys, as the listing always had them.
  thread_local cli_json_line_c line;
  line.begin();
  if (row.accessed != 0) line.field("accessed", row.accessed);
  line.field("condition", condition_name(row.condition));
  line.field("created", row.created);
  line.field("deleted", row.deleted);
  line.field("directory", row.directory);
  line.field("flags", static_cast<int64_t>(row.flags));
  line.field("id", static_cast<int64_t>(row.id));
  if (!row.layout.isEmpty()) line.field("layout", row.layout);
  line.field("modified", row.modified);
  line.field("name", row.name);
  if (row.name_source != name_source_e::none) line.field("name_source", name_source_text(row.name_source));
  if (row.offset >= 0) line.field("offset", row.offset);
  line.field("path", row.path);
  if (!row.short_name.isEmpty()) line.field("short_name", row.short_name);
  line.field("size", static_cast<int64_t>(row.size));
  line.field("type", row.type);
  cli_print_json_text(line.end());
}

QList<scan_row_s> cli_filtered_files(const QList<scan_row_s>& rows, const scan_filter_s& filter) {
  QList<scan_row_s> files;
  for (const qsizetype i : scan_filter_c(filter).apply(rows).files) files << rows[i];
  return files;
}

bool cli_output_allowed(const QString& command, const QString& out, const volume_item_s& volume,
                        const QStringList& others, bool force) {
  const failure_s refused = output_refusal(out, output_source_of_volume(volume), others, force);
  if (!refused.failed()) return true;
  const bool forcible = refused.key == "recovery_same_volume_warning";
  cli_error(
      QString("%1: %2%3").arg(command, refused.reason, forcible ? QString(", or add --force") : QString()));
  return false;
}

bool cli_outputs_allowed(const QString& command, const volume_item_s& volume, QStringList outputs,
                         bool force) {
  outputs.removeAll(QString());
  outputs.removeDuplicates();
  for (const QString& out : outputs) {
    QStringList others = outputs;
    others.removeOne(out);
    if (!cli_output_allowed(command, out, volume, others, force)) return false;
  }
  return true;
}

namespace {

// An interrupt (Ctrl-C) or a termination while files are written cancels the write within one
// block, so no half-written file is left behind looking whole; the default comes back after.
recovery_writer_c* writing = nullptr;
void on_write_signal(int) {
  if (writing) writing->cancel();
}

struct write_interrupt_s {
  explicit write_interrupt_s(recovery_writer_c* writer) {
    writing = writer;
    std::signal(SIGINT, on_write_signal);
    std::signal(SIGTERM, on_write_signal);
  }
  ~write_interrupt_s() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    writing = nullptr;
  }
  write_interrupt_s(const write_interrupt_s&) = delete;
  write_interrupt_s& operator=(const write_interrupt_s&) = delete;
};

}  // namespace

int cli_write_rows(recovery_base_c& engine, const QList<scan_row_s>& rows, const QString& out, bool json,
                   const QList<scan_row_s>& folder_rows) {
  if (rows.isEmpty()) {
    cli_error("nothing to write");
    return cli_failed;
  }
  return cli_write_rows(
      engine,
      [&rows](const std::function<void(const scan_row_s&)>& each) {
        for (const scan_row_s& row : rows) each(row);
      },
      out, json, folder_rows);
}

int cli_write_rows(recovery_base_c& engine, const cli_row_source& rows, const QString& out, bool json,
                   const QList<scan_row_s>& folder_rows) {
  recovery_writer_c writer(engine, out);
  QString reason;
  if (!writer.open(&reason)) {
    cli_error(reason);
    return cli_failed;
  }
  writer.set_folder_rows(folder_rows);
  const QDir base(out);
  uint64_t files = 0;
  const write_interrupt_s interrupt(&writer);
  rows([&](const scan_row_s& row) {
    if (row.directory || writer.cancelled()) return;
    const file_result_s r = writer.write_one(row);
    if (r.outcome.cancelled) return;
    ++files;
    const QString target = r.target.isEmpty() ? QString() : base.filePath(r.target);
    if (!r.outcome.written())
      cli_error(QString("%1 (id %2) not written: %3").arg(r.source).arg(r.id).arg(r.outcome.reason));
    else if (r.outcome.truncated)
      cli_error(QString("%1 (id %2) truncated: %3").arg(r.source).arg(r.id).arg(r.outcome.note));
    if (r.outcome.written() && r.outcome.damaged > 0)
      cli_error(QString("%1 (id %2) damaged: %3 bytes were unreadable and are written as zeros")
                    .arg(r.source)
                    .arg(r.id)
                    .arg(r.outcome.damaged));
    if (r.outcome.written() && !r.outcome.damage.isEmpty())
      cli_error(QString("%1 (id %2) damaged: %3").arg(r.source).arg(r.id).arg(r.outcome.damage));
    if (json) {
      QJsonObject line{{"id", static_cast<qint64>(r.id)},
                       {"path", r.source},
                       {"target", target},
                       {"written", r.outcome.written()},
                       {"bytes", static_cast<qint64>(r.outcome.bytes)}};
      if (r.outcome.truncated) line["truncated"] = true;
      if (r.outcome.damaged > 0) line["damaged"] = static_cast<qint64>(r.outcome.damaged);
      if (!r.outcome.damage.isEmpty()) line["damage"] = r.outcome.damage;
      if (!r.outcome.written()) line["reason"] = r.outcome.reason;
      cli_print_json(line);
    } else if (r.outcome.written()) {
      cli_print_line(target);
    }
  });
  writer.finish();
  if (writer.cancelled()) {
    // The file under way when the interrupt came was removed: what is listed is whole.
    cli_error(QString("interrupted: %1 files written to %2; the file being written was removed")
                  .arg(files - writer.progress().files_failed)
                  .arg(out));
    return cli_failed;
  }
  if (files == 0) {
    cli_error("nothing to write");
    return cli_failed;
  }
  const write_progress_s done = writer.progress();
  if (done.files_failed > 0) {
    cli_error(QString("%1 of %2 files not written").arg(done.files_failed).arg(files));
    return cli_failed;
  }
  if (done.files_damaged > 0)
    cli_error(QString("%1 of %2 files written damaged (unreadable sectors as zeros, or content failing its "
                      "own checks)")
                  .arg(done.files_damaged)
                  .arg(files));
  return cli_ok;
}
