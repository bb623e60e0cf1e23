#include "results/scan_csv.h"

#include <QDateTime>
#include <QFile>
#include <algorithm>

#include "platform/whole_file.h"
#include "text/bidi_control.h"

namespace {

// A spreadsheet takes a cell that begins with = + - @ (or a tab or carriage return before one) for
// a formula; names on a disk are anyone's, so such a cell gets a leading ' and stays text. Cells
// with separators, quotes or any control character are quoted.
QString csv_field(QString text) {
  static const QString formula_starts = QStringLiteral("=+-@\t\r");
  // A character that reorders the text around it would make a name read as another in the
  // spreadsheet; it is written as the \uNNNN that --json writes for it.
  for (qsizetype i = text.size() - 1; i >= 0; --i)
    if (is_bidi_control(text[i].unicode()))
      text.replace(i, 1, QString::asprintf("\\u%04x", text[i].unicode()));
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

// row_at(i) gives the i-th row of `count`; carved files' lists (a deep scan's) add where each
// name came from.
template <class RowAt>
QByteArray csv_of(qsizetype count, const RowAt& row_at, bool carved) {
  QByteArray out = carved ? "path,size,modified,created,condition,id,name_source\r\n"
                          : "path,size,modified,created,condition,id\r\n";
  for (qsizetype i = 0; i < count; ++i) {
    decltype(auto) row = row_at(i);
    QStringList fields{csv_field(shown_path(row)), QString::number(row.size),     time_field(row.modified),
                       time_field(row.created),    condition_name(row.condition), QString::number(row.id)};
    if (carved) fields << name_source_text(row.name_source);
    out += fields.join(u',').toUtf8() + "\r\n";
  }
  return out;
}

bool write_csv(const QByteArray& text, const QString& path, QString* error) {
  const int failed = platform::write_whole_file(QFile::encodeName(path).toStdString(), text.constData(),
                                                static_cast<size_t>(text.size()));
  if (failed != 0) *error = path + ": " + QString::fromStdString(platform::error_text(failed));
  return failed == 0;
}

}  // namespace

QByteArray scan_csv(const QList<scan_row_s>& rows) {
  const bool carved = std::any_of(
      rows.begin(), rows.end(), [](const scan_row_s& row) { return row.name_source != name_source_e::none; });
  return csv_of(
      rows.size(), [&](qsizetype i) -> const scan_row_s& { return rows[i]; }, carved);
}

// Each row is made whole only while its line is written.
QByteArray scan_csv(const scan_selection_s& rows) {
  if (!rows.table)
    return csv_of(
        0, [](qsizetype) { return scan_row_s(); }, false);
  const scan_table_c& table = *rows.table;
  const bool carved = std::any_of(rows.rows.begin(), rows.rows.end(), [&](qsizetype i) {
    return table.row(i).name_source != name_source_e::none;
  });
  return csv_of(
      rows.rows.size(), [&](qsizetype i) { return table.at(rows.rows[i]); }, carved);
}

bool write_scan_csv(const QList<scan_row_s>& rows, const QString& path, QString* error) {
  return write_csv(scan_csv(rows), path, error);
}

bool write_scan_csv(const scan_selection_s& rows, const QString& path, QString* error) {
  return write_csv(scan_csv(rows), path, error);
}
