#include "results/filter_values.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

bool parse_size_arg(const QString& text, uint64_t* bytes) {
  static const QRegularExpression form(QStringLiteral("^(\\d+(?:\\.\\d+)?)\\s*([kmgt]?)(?:i?b)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return false;
  const QString unit = m.captured(2).toLower();
  if (unit.isEmpty()) {  // plain bytes, exactly
    bool ok = false;
    *bytes = m.captured(1).toULongLong(&ok);
    return ok;
  }
  const long double value =
      m.captured(1).toDouble() * std::pow(1024.0L, QStringLiteral("kmgt").indexOf(unit) + 1);
  if (value >= 18446744073709551615.0L) return false;
  *bytes = static_cast<uint64_t>(value + 0.5L);
  return true;
}

bool parse_date_arg(const QString& text, bool end_of_day, int64_t* seconds) {
  const QString t = text.trimmed();
  // Dates are four-digit years: a sign ("-2024-01-01" reads as a year before Christ) is a typo.
  if (t.size() < 10 || !t[0].isDigit()) return false;
  const QDate date = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
  if (date.isValid()) {
    const QDateTime at = end_of_day ? date.endOfDay() : date.startOfDay();
    *seconds = at.toSecsSinceEpoch();
    return true;
  }
  for (const char* format :
       {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm"}) {
    const QDateTime at = QDateTime::fromString(t, QLatin1String(format));
    if (!at.isValid()) continue;
    *seconds = at.toSecsSinceEpoch();
    return true;
  }
  return false;
}
