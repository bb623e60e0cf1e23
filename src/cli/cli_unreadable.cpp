#include "cli/cli_unreadable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstring>

#include "cli/cli_output.h"
#include "ntfs_log.h"

void cli_report_unreadable(const QString& source, const std::vector<platform::unreadable_range_s>& ranges,
                           bool json) {
  if (ranges.empty()) return;
  const uint64_t bytes = platform::unreadable_bytes(ranges);
  QStringList spans;
  QJsonArray list;
  for (const platform::unreadable_range_s& r : ranges) {
    const QString reason = QString::fromLocal8Bit(std::strerror(r.error));
    list.append(QJsonObject{{"start", static_cast<qint64>(r.start)},
                            {"length", static_cast<qint64>(r.length)},
                            {"error", r.error},
                            {"reason", reason}});
    if (spans.size() < 8) spans << QString("%1+%2").arg(r.start).arg(r.length);
  }
  if (ranges.size() > 8) spans << QString("... (%1 ranges)").arg(ranges.size());
  const QString line = QString("%1: %2 unreadable sectors (%3 bytes, read as zeros) at bytes %4")
                           .arg(source)
                           .arg((bytes + 511) / 512)
                           .arg(bytes)
                           .arg(spans.join(", "));
  cli_error(line);
  ntfs_log_to_file(line.toStdString());
  if (json)
    cli_print_json(QJsonObject{{"unreadable_sectors", static_cast<qint64>((bytes + 511) / 512)},
                               {"unreadable_bytes", static_cast<qint64>(bytes)},
                               {"unreadable_ranges", list}});
}
