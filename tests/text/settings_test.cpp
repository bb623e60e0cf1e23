#include "text/settings.h"

#include <gtest/gtest.h>

#include <QSettings>

#include "temp_cwd.h"
#include "text/language.h"

namespace {

class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    cwd.write("language.ini", "[English]\nhello=\"Hello\"\n[Español]\nhello=\"Hola\"\n[Deutsch]\n");
  }
  void TearDown() override {
    delete app_settings;
    app_settings = nullptr;
    current_language.clear();
    recovery_folder_value.clear();
    autosave_scan_value = true;
    language_table.clear();
    language_names.clear();
    language_index = 0;
  }
  QSettings file(const QString& path) { return QSettings(path, QSettings::IniFormat); }
  temp_cwd cwd;
};

TEST_F(Settings, FirstStartTakesTheLocaleAndWritesOnlyTheLanguage) {
  cwd.write("Tovadrin.ini", "");
  setenv("LANG", "es_ES.UTF-8", 1);
  load_settings();
  EXPECT_EQ(current_language, "Español");
  EXPECT_EQ(language_text("hello"), "Hola");
  QSettings ini = file(cwd.path() + "/Tovadrin.ini");
  EXPECT_EQ(ini.value("language").toString(), "Español");
  EXPECT_FALSE(ini.contains("recovery_folder"));
}

TEST_F(Settings, NoLocaleRunsInEnglishAndWritesNothing) {
  cwd.write("Tovadrin.ini", "");
  setenv("LANG", "C", 1);
  load_settings();
  EXPECT_EQ(current_language, "English");
  EXPECT_EQ(language_text("hello"), "Hello");
  EXPECT_FALSE(file(cwd.path() + "/Tovadrin.ini").contains("language"));
}

TEST_F(Settings, FileLanguageWinsOverLocaleAndChangeWritesBothKeys) {
  cwd.write("Tovadrin.ini", "[General]\nlanguage=Deutsch\n");
  setenv("LANG", "es_ES.UTF-8", 1);
  load_settings();
  EXPECT_EQ(current_language, "Deutsch");
  EXPECT_EQ(language_text("hello"), "Hello");  // Deutsch lacks the key: English shows
  EXPECT_EQ(language_index, 2);
  current_language = "Español";
  save_settings();
  QSettings ini = file(cwd.path() + "/Tovadrin.ini");
  EXPECT_EQ(ini.value("language").toString(), "Español");
  EXPECT_TRUE(ini.contains("recovery_folder"));
  EXPECT_EQ(ini.value("recovery_folder").toString(), "");
}

TEST_F(Settings, DeepScansAreKeptWhileTheyRunUnlessTheFileSaysNo) {
  cwd.write("Tovadrin.ini", "");
  load_settings();
  EXPECT_TRUE(autosave_scan_value);
  delete app_settings;
  cwd.write("Tovadrin.ini", "[General]\nautosave_scan=false\n");
  load_settings();
  EXPECT_FALSE(autosave_scan_value);
  save_settings();  // a language change keeps the choice
  EXPECT_FALSE(file(cwd.path() + "/Tovadrin.ini").value("autosave_scan", true).toBool());
}

TEST_F(Settings, WithoutAWorkingDirectoryFileTheConfigFolderIsUsed) {
  setenv("LANG", "de_DE.UTF-8", 1);
  load_settings();
  EXPECT_EQ(settings_file_path(), cwd.path() + "/config/Tovadrin/Tovadrin.ini");
  EXPECT_EQ(file(settings_file_path()).value("language").toString(), "Deutsch");
}

TEST(LanguageNames, InstallerNumbers) {
  EXPECT_EQ(language_name_of_number(1), "English");
  EXPECT_EQ(language_name_of_number(7), "简体中文");
  EXPECT_EQ(language_name_of_number(10), "Português");
  EXPECT_TRUE(language_name_of_number(0).isNull());
  EXPECT_TRUE(language_name_of_number(11).isNull());
}

}  // namespace
