#include "devices/drive_health.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "platform/smart_query.h"
#include "text/language.h"

namespace {

// ATA attribute numbers of the three counts.
constexpr int reallocated_id = 5;
constexpr int pending_id = 197;
constexpr int uncorrectable_id = 198;
// smartctl's exit status bit for "the drive's own verdict is FAILING".
constexpr int disk_failing_bit = 1 << 3;

drive_health_s not_available(const QString& reason) {
  drive_health_s h;
  h.reason = reason;
  return h;
}

// An attribute's raw count. Drives that pack more into the 48 raw bits show the count first in
// smartctl's text ("8 (Min/Max 0/12)"); that number is the one meant.
int64_t raw_count(const QJsonObject& raw) {
  static const QRegularExpression leading("^\\s*(\\d+)");
  const QRegularExpressionMatch m = leading.match(raw.value("string").toString());
  if (m.hasMatch()) return m.captured(1).toLongLong();
  return raw.value("value").toInteger(-1);
}

void read_ata(const QJsonObject& report, drive_health_s& h) {
  const QJsonArray table = report.value("ata_smart_attributes").toObject().value("table").toArray();
  for (const QJsonValue& entry : table) {
    const QJsonObject a = entry.toObject();
    const int64_t count = raw_count(a.value("raw").toObject());
    switch (a.value("id").toInt()) {
      case reallocated_id:
        h.reallocated = count;
        break;
      case pending_id:
        h.pending = count;
        break;
      case uncorrectable_id:
        h.uncorrectable = count;
        break;
      default:
        break;
    }
  }
}

void read_nvme(const QJsonObject& report, drive_health_s& h) {
  const QJsonObject log = report.value("nvme_smart_health_information_log").toObject();
  if (log.isEmpty()) return;
  h.media_errors = log.value("media_errors").toInteger(-1);
  h.critical_warning = log.value("critical_warning").toInteger(-1);
}

void read_scsi(const QJsonObject& report, drive_health_s& h) {
  // A SCSI or SAS disk's grown defect list counts the blocks it has reassigned.
  if (report.contains("scsi_grown_defect_list"))
    h.reallocated = report.value("scsi_grown_defect_list").toInteger(-1);
}

bool has_counts(const drive_health_s& h) {
  return h.reallocated >= 0 || h.pending >= 0 || h.uncorrectable >= 0 || h.media_errors >= 0;
}

// The first line of smartctl's first message ("/dev/sdb: Unknown USB bridge [0x152d:0x0578]").
QString tool_message(const QJsonObject& report) {
  const QJsonArray messages = report.value("smartctl").toObject().value("messages").toArray();
  for (const QJsonValue& m : messages) {
    const QString text = m.toObject().value("string").toString().section('\n', 0, 0).trimmed();
    if (!text.isEmpty()) return text;
  }
  return QString();
}

QString count_text(int64_t count) { return count < 0 ? QStringLiteral("?") : QString::number(count); }

}  // namespace

bool drive_health_s::image_first() const {
  return overall == verdict::failed || reallocated > 0 || pending > 0 || uncorrectable > 0 ||
         media_errors > 0 || critical_warning > 0;
}

drive_health_s parse_smart_report(const QByteArray& json) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject())
    return not_available(language_text("smart_reason_unreadable"));
  const QJsonObject report = document.object();
  drive_health_s h;
  read_ata(report, h);
  read_nvme(report, h);
  read_scsi(report, h);
  const QJsonObject status = report.value("smart_status").toObject();
  const int exit_status = report.value("smartctl").toObject().value("exit_status").toInt();
  if (status.contains("passed"))
    h.overall =
        status.value("passed").toBool() ? drive_health_s::verdict::passed : drive_health_s::verdict::failed;
  if (exit_status & disk_failing_bit) h.overall = drive_health_s::verdict::failed;
  if (h.overall != drive_health_s::verdict::not_available || has_counts(h)) return h;
  // Nothing to judge by: say why, never "healthy".
  const QJsonObject support = report.value("smart_support").toObject();
  if (support.contains("available") && !support.value("available").toBool())
    h.reason = language_text("smart_reason_unsupported");
  else if (support.contains("enabled") && !support.value("enabled").toBool())
    h.reason = language_text("smart_reason_disabled");
  else
    h.reason = tool_message(report);
  if (h.reason.isEmpty()) h.reason = language_text("smart_reason_unsupported");
  return h;
}

drive_health_s query_drive_health(const QString& path) {
  std::string json;
  if (!platform::query_smart(path.toStdString(), &json))
    return not_available(language_text("smart_reason_no_tool"));
  return parse_smart_report(QByteArray::fromStdString(json));
}

drive_health_s image_health() { return not_available(language_text("smart_reason_image")); }

QString health_text(const drive_health_s& h) {
  if (h.overall == drive_health_s::verdict::not_available && !has_counts(h))
    return language_text("smart_not_available").arg(h.reason);
  QString text = h.overall == drive_health_s::verdict::failed   ? language_text("smart_failed")
                 : h.overall == drive_health_s::verdict::passed ? language_text("smart_passed")
                                                                : language_text("smart_no_verdict");
  if (h.reallocated >= 0 || h.pending >= 0 || h.uncorrectable >= 0)
    text += ", " + language_text("smart_counts")
                       .arg(count_text(h.reallocated), count_text(h.pending), count_text(h.uncorrectable));
  if (h.media_errors >= 0) text += ", " + language_text("smart_media_errors").arg(h.media_errors);
  if (h.image_first()) text += " - " + language_text("smart_image_first");
  return text;
}

QString health_word(const drive_health_s& h) {
  switch (h.overall) {
    case drive_health_s::verdict::passed:
      return QStringLiteral("passed");
    case drive_health_s::verdict::failed:
      return QStringLiteral("failed");
    case drive_health_s::verdict::not_available:
      break;
  }
  return has_counts(h) ? QStringLiteral("no verdict") : QStringLiteral("not available");
}
