#include "results/scan_csv.h"

#include <QDateTime>
#include <QSaveFile>

namespace {

QString csv_field(const QString& text) {
  if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
    return text;
  return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString time_field(int64_t seconds) {
  return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                 : QString();
}

}  // namespace

QByteArray scan_csv(const QList<scan_row_s>& rows) {
  QByteArray out = "path,size,modified,created,condition,id\r\n";
  for (const scan_row_s& row : rows) {
    const QStringList fields{csv_field(shown_path(row)),    QString::number(row.size),
                             time_field(row.modified),      time_field(row.created),
                             condition_name(row.condition), QString::number(row.id)};
    out += fields.join(u',').toUtf8() + "\r\n";
  }
  return out;
}

bool write_scan_csv(const QList<scan_row_s>& rows, const QString& path, QString* error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return *error = path + ": " + file.errorString(), false;
  const QByteArray text = scan_csv(rows);
  if (file.write(text) != text.size() || !file.commit())
    return *error = path + ": " + file.errorString(), false;
  return true;
}
