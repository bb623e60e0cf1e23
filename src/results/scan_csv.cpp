#include "results/scan_csv.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

#include "platform/whole_file.h"

namespace {

// A spreadsheet takes a cell that begins with = + - @ (or a tab or carriage return before one) for
// a formula; names on a disk are anyone's, so such a cell gets a leading ' and stays text. Cells
// with separators, quotes or any control character are quoted.
QString csv_field(QString text) {
  static const QString formula_starts = QStringLiteral("=+-@\t\r");
  if (!text.isEmpty() && formula_starts.contains(text[0])) text.prepend(u'\'');
  bool quote = false;
  for (const QChar c : text)
    quote = quote || c == u',' || c == u'"' || c.unicode() < 0x20 || c.unicode() == 0x7f;
  if (!quote) return text;
  return u'"' + text.replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString time_field(int64_t seconds) {
  return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                 : QString();
}

}  // namespace

// Carved files' lists (a deep scan's) add where each name came from.
QByteArray scan_csv(const QList<scan_row_s>& rows) {
  const bool carved = std::any_of(
      rows.begin(), rows.end(), [](const scan_row_s& row) { return row.name_source != name_source_e::none; });
  QByteArray out = carved ? "path,size,modified,created,condition,id,name_source\r\n"
                          : "path,size,modified,created,condition,id\r\n";
  for (const scan_row_s& row : rows) {
    QStringList fields{csv_field(shown_path(row)), QString::number(row.size),     time_field(row.modified),
                       time_field(row.created),    condition_name(row.condition), QString::number(row.id)};
    if (carved) fields << name_source_text(row.name_source);
    out += fields.join(u',').toUtf8() + "\r\n";
  }
  return out;
}

bool write_scan_csv(const QList<scan_row_s>& rows, const QString& path, QString* error) {
  const QByteArray text = scan_csv(rows);
  const int failed = platform::write_whole_file(QFile::encodeName(path).toStdString(), text.constData(),
                                                static_cast<size_t>(text.size()));
  if (failed != 0) *error = path + ": " + QString::fromStdString(platform::error_text(failed));
  return failed == 0;
}
