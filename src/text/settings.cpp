#include "text/settings.h"

#include <QSettings>

#include "platform/paths.h"
#include "platform/user_locale.h"
#include "text/language.h"

QSettings* app_settings = nullptr;
QString current_language;
QString recovery_folder_value;
bool autosave_scan_value = true;

QString language_name_of_number(int number) {
  static const char* const names[] = {"English", "Deutsch",  "Español",  "Français",   "Italiano",
                                      "日本語",  "简体中文", "繁體中文", "Nederlands", "Português"};
  if (number < 1 || number > 10) return QString();
  return QString::fromUtf8(names[number - 1]);
}

QString registry_language() { return language_name_of_number(platform::user_language_number()); }

QString settings_file_path() {
  const char* name = "Tovadrin.ini";
  if (platform::file_exists(name)) return name;
  return QString::fromStdString(platform::config_dir() + "/" + name);
}

void load_settings() {
  QString path = settings_file_path();
  if (path.contains('/')) platform::make_dirs(platform::config_dir());
  app_settings = new QSettings(path, QSettings::IniFormat);
  recovery_folder_value = app_settings->value("recovery_folder").toString();
  autosave_scan_value = app_settings->value("autosave_scan", true).toBool();
  current_language = app_settings->value("language").toString();
  if (current_language.isEmpty()) {
    QString from_locale = registry_language();
    if (!from_locale.isNull()) {
      current_language = from_locale;
      app_settings->setValue("language", current_language);
      app_settings->sync();
    } else {
      current_language = "English";
    }
  }
  load_language("English", false);
  load_language(current_language, true);
}

void save_settings() {
  app_settings->setValue("recovery_folder", recovery_folder_value);
  app_settings->setValue("language", current_language);
  app_settings->setValue("autosave_scan", autosave_scan_value);
  app_settings->sync();
}
