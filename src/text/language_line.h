#pragma once
#include <QByteArray>
#include <string_view>

// One line of language.ini, classified. The rules are those of the two line patterns
//   section header  ^\s*\[(.*)\]\s*$
//   text line       ^\s*([^;].*)\s*=\s*"(.+)"\s*$
// matched by hand: a backtracking regular expression takes time and stack that grow badly with
// long hostile lines, while these scans are linear.
struct language_line_s {
  enum kind_e { other_line, section_line, text_line } kind = other_line;
  QByteArray name;  // section name, raw bytes
  QByteArray key;   // text line: the key, raw bytes (blanks before '=' belong to it)
  QByteArray text;  // text line: between the first quote after '=' and the last quote
};

language_line_s parse_language_line(std::string_view line);

// Applies the two escapes of a text: backslash-t becomes a tab, then backslash-n a newline.
QByteArray apply_language_escapes(QByteArray text);
