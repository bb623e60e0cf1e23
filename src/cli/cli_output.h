#pragma once
#include <QJsonObject>
#include <QString>

// Everything the CLI prints goes through here, so stdout stays clean JSON or table text.
void cli_print_json(const QJsonObject& object);       // one object per line on stdout
void cli_print_json_text(const QByteArray& line);     // one object already written as JSON, the same way
QByteArray cli_json_text(const QJsonObject& object);  // what cli_print_json prints, without the line end
void cli_print_line(const QString& line);             // a table or plain line on stdout
void cli_error(const QString& line);                  // "tovadrin-cli: <line>" on stderr
