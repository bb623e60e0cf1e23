#include "cli/cli_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>

namespace {

// Names read from a disk may hold UTF-16 halves without their other half; JSON readers reject
// those escapes, so each becomes U+FFFD.
QString well_formed(QString text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
      ++i;
    else if (c.isSurrogate())
      text[i] = QChar::ReplacementCharacter;
  }
  return text;
}

QJsonValue well_formed(const QJsonValue& value) {
  if (value.isString()) return well_formed(value.toString());
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& item : value.toArray()) out.append(well_formed(item));
    return out;
  }
  if (value.isObject()) {
    QJsonObject out;
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it)
      out.insert(well_formed(it.key()), well_formed(it.value()));
    return out;
  }
  return value;
}

}  // namespace

void cli_print_json(const QJsonObject& object) {
  const QJsonObject clean = well_formed(QJsonValue(object)).toObject();
  std::fputs(QJsonDocument(clean).toJson(QJsonDocument::Compact).constData(), stdout);
  std::fputc('\n', stdout);
}

void cli_print_line(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

void cli_error(const QString& line) { std::fprintf(stderr, "tovadrin-cli: %s\n", line.toUtf8().constData()); }
