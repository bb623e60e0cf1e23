#include "cli/cli_output.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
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

// Whether any string or key holds a lone UTF-16 half: most lines hold none and go out as they are.
bool has_lone_surrogate(const QString& text) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!text[i].isSurrogate()) continue;
    if (!text[i].isHighSurrogate() || i + 1 == text.size() || !text[i + 1].isLowSurrogate()) return true;
    ++i;
  }
  return false;
}

bool has_lone_surrogate(const QJsonValue& value) {
  if (value.isString()) return has_lone_surrogate(value.toString());
  if (value.isArray()) {
    const QJsonArray items = value.toArray();
    return std::any_of(items.begin(), items.end(), [](const QJsonValue& v) { return has_lone_surrogate(v); });
  }
  if (value.isObject()) {
    const QJsonObject in = value.toObject();
    for (auto it = in.begin(); it != in.end(); ++it)
      if (has_lone_surrogate(it.key()) || has_lone_surrogate(it.value())) return true;
  }
  return false;
}

}  // namespace

QByteArray cli_json_text(const QJsonObject& object) {
  const QJsonDocument document(
      has_lone_surrogate(QJsonValue(object)) ? well_formed(QJsonValue(object)).toObject() : object);
  return document.toJson(QJsonDocument::Compact);
}

void cli_print_json(const QJsonObject& object) { cli_print_json_text(cli_json_text(object)); }

void cli_print_json_text(const QByteArray& line) {
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
  std::fputc('\n', stdout);
}

void cli_print_line(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

void cli_error(const QString& line) { std::fprintf(stderr, "tovadrin-cli: %s\n", line.toUtf8().constData()); }
