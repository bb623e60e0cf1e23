#pragma once
#include <QString>

class QSettings;

// The user settings, kept in "Tovadrin.ini": the working directory's when one is there, else the
// user's config folder.
extern QSettings* app_settings;        // made once by load_settings, never deleted
extern QString current_language;       // display name; also a section name of language.ini
extern QString recovery_folder_value;  // read at start, only ever written back unchanged
extern bool autosave_scan_value;  // a deep scan keeps its scan file up to date while it runs; on by default

// Reads the settings, decides the language (file, then the user's locale, then English) and loads
// the language table. Runs before QApplication exists.
void load_settings();

// Writes the settings back; called after a language change.
void save_settings();

// The language display name the user's locale names, or a null string.
QString registry_language();

// The settings file load_settings uses.
QString settings_file_path();

// Display name of an installer language number 1-10; null for any other number.
QString language_name_of_number(int number);
