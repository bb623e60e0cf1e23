#include "text/language.h"

#include <cstdio>
#include <cstring>

#include "platform/paths.h"
#include "text/language_line.h"

std::map<QByteArray, QString> language_table;
std::vector<QString> language_names;
int language_index = 0;

int load_language_file(const QString& path, const QString& section, bool set_index) {
  FILE* file = std::fopen(path.toLocal8Bit().constData(), "r");
  if (!file) return -1;
  language_names.clear();
  bool in_section = false;
  char buffer[2048];  // longer lines are read as several lines
  while (std::fgets(buffer, sizeof buffer, file)) {
    language_line_s line = parse_language_line(std::string_view(buffer, std::strlen(buffer)));
    if (line.kind == language_line_s::section_line) {
      QString name = QString::fromUtf8(line.name);
      language_names.push_back(name);
      if (in_section) {
        in_section = false;  // any header ends the wanted section, even one of the same name
      } else if (name == section) {
        in_section = true;
        if (set_index) language_index = static_cast<int>(language_names.size()) - 1;
      }
    } else if (in_section && line.kind == language_line_s::text_line) {
      language_table[line.key] = QString::fromUtf8(apply_language_escapes(line.text));
    }
  }
  std::fclose(file);
  return 0;
}

int load_language(const QString& section, bool set_index) {
  QString path = QString::fromStdString(platform::find_data_file("language.ini"));
  return load_language_file(path, section, set_index);
}

QString& language_text(const QByteArray& key) { return language_table[key]; }

QString language_code() {
  if (language_index < 0 || static_cast<size_t>(language_index) >= language_names.size()) return "en";
  const QString& name = language_names[static_cast<size_t>(language_index)];
  static const struct {
    const char* name;
    const char* code;
  } codes[] = {{"Deutsch", "de"},    {"Français", "fr"}, {"Español", "es"}, {"简体中文", "cn"},
               {"繁體中文", "hk"},   {"Italiano", "it"}, {"日本語", "jp"},  {"Português", "pt"},
               {"Nederlands", "nl"}, {"العربية", "ar"}};
  for (const auto& entry : codes) {
    if (name.compare(QString::fromUtf8(entry.name), Qt::CaseInsensitive) == 0) return entry.code;
  }
  return "en";
}
