#include "cli/cli_output.h"

#include <QJsonDocument>
#include <cstdio>

void cli_print_json(const QJsonObject& object) {
  std::fputs(QJsonDocument(object).toJson(QJsonDocument::Compact).constData(), stdout);
  std::fputc('\n', stdout);
}

void cli_print_line(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
}

void cli_error(const QString& line) { std::fprintf(stderr, "tovadrin-cli: %s\n", line.toUtf8().constData()); }
