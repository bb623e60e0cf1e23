/*
 * Tests the language module: line classification, escapes, section loading from a file in a
 * temporary working directory, language codes, loading of malformed files, and the consistency of
 * the shipped language.ini. The module keeps global state in `language_table`, `language_names`
 * and `language_index`. For that reason `reset_table` runs around every fixture test and before
 * each load in a loop. The shipped-file tests load the English section first and keep copies of
 * its texts and section names, then load each section on its own for comparison.
 */
#include "text/language.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "temp_cwd.h"
#include "text/language_line.h"

namespace {

// Loading adds to the global tables, so without this a test would see texts, names and the index
// left by an earlier one.
void reset_table() {
  language_table.clear();
  language_names.clear();
  language_index = 0;
}

// `key_or_name` is checked as the section name for section lines and as the key for text lines;
// other lines check only the kind.
struct line_case {
  const char* line;
  language_line_s::kind_e kind;
  const char* key_or_name;
  const char* text;
};

TEST(LanguageLine, ClassifiesLinesAsTheFilePatternsDo) {
  // Section names keep their inner blanks but lose the brackets and surrounding whitespace. A text
  // runs from the first quote after the split '=' to the last quote, keeping inner quotes. The key
  // ends at the last '=' that opens a quoted text.
  const line_case cases[] = {
      {"[English]\n", language_line_s::section_line, "English", ""},
      {"  [ Deutsch ]  \r\n", language_line_s::section_line, " Deutsch ", ""},
      {"[]\n", language_line_s::section_line, "", ""},
      {"key=\"text\"\n", language_line_s::text_line, "key", "text"},
      {"   key=\"text\"   \r\n", language_line_s::text_line, "key", "text"},
      {"key =\"text\"\n", language_line_s::text_line, "key ", "text"},  // blank belongs to the key
      {"key=  \"a \"b\" c\"  \n", language_line_s::text_line, "key", "a \"b\" c"},
      {"k=\"a\"=\"b\"\n", language_line_s::text_line, "k=\"a\"", "b"},  // greedy key: last '='
      {"k=\"a=b\"\n", language_line_s::text_line, "k", "a=b"},
      {";comment=\"text\"\n", language_line_s::other_line, "", ""},
      {" ;key=\"text\"\n", language_line_s::text_line, " ;key", "text"},  // blanks then ';' is no comment
      {"key=\"\"\n", language_line_s::other_line, "", ""},                // empty text is no text line
      {"key=text\n", language_line_s::other_line, "", ""},
      {"=\"text\"\n", language_line_s::other_line, "", ""},
      {"garbage\n", language_line_s::other_line, "", ""},
      {"", language_line_s::other_line, "", ""},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    language_line_s got = parse_language_line(c.line);
    EXPECT_EQ(got.kind, c.kind);
    if (c.kind == language_line_s::section_line) {
      EXPECT_EQ(got.name, QByteArray(c.key_or_name));
    }
    if (c.kind == language_line_s::text_line) {
      EXPECT_EQ(got.key, QByteArray(c.key_or_name));
      EXPECT_EQ(got.text, QByteArray(c.text));
    }
  }
}

TEST(LanguageLine, EscapesTabThenNewline) {
  // Both escapes become their control characters; text without backslashes is returned unchanged.
  EXPECT_EQ(apply_language_escapes("a\\tb\\nc"), QByteArray("a\tb\nc"));
  EXPECT_EQ(apply_language_escapes("plain"), QByteArray("plain"));
}

class LanguageFile : public ::testing::Test {
 protected:
  void SetUp() override { reset_table(); }
  void TearDown() override { reset_table(); }
  // Running in a temporary directory lets `load_language` find the test's own language.ini.
  temp_cwd cwd;
};

TEST_F(LanguageFile, ChosenLanguageOverEnglishWithFallback) {
  cwd.write("language.ini",
            "[English]\na=\"A en\"\nb=\"B en\"\n[Deutsch]\na=\"A de\\nzwei\"\nb =\"spaced\"\n");
  ASSERT_EQ(load_language("English", false), 0);
  // Deutsch is loaded over English: its "a" replaces the English one, and "b", which Deutsch
  // defines only as "b " with a blank, falls back to English.
  ASSERT_EQ(load_language("Deutsch", true), 0);
  EXPECT_EQ(language_text("a"), "A de\nzwei");
  EXPECT_EQ(language_text("b"), "B en");
  EXPECT_EQ(language_text("b "), "spaced");
  // Section names are kept in file order, and the index points at the chosen section, here Deutsch
  // at 1.
  EXPECT_EQ(language_names, (std::vector<QString>{"English", "Deutsch"}));
  EXPECT_EQ(language_index, 1);
  EXPECT_EQ(language_code(), "de");
}

TEST_F(LanguageFile, OnlyTheFirstOfTwoAdjacentSectionsIsRead) {
  // The second [Deutsch] adds neither its "a" nor its "b", and the index stays at the first
  // section.
  cwd.write("language.ini", "[Deutsch]\na=\"first\"\n[Deutsch]\na=\"second\"\nb=\"second\"\n");
  load_language("Deutsch", true);
  EXPECT_EQ(language_text("a"), "first");
  EXPECT_EQ(language_text("b"), "");
  EXPECT_EQ(language_index, 0);
}

TEST_F(LanguageFile, UnknownLanguageKeepsEnglishAndFirstSectionCounts) {
  cwd.write("language.ini", "[Deutsch]\na=\"de\"\n[English]\na=\"en\"\n");
  load_language("English", false);
  // An unknown name keeps the English texts; index 0 and code "de" then come from the first
  // section, Deutsch.
  load_language("Klingon", true);
  EXPECT_EQ(language_text("a"), "en");
  EXPECT_EQ(language_index, 0);
  EXPECT_EQ(language_code(), "de");
}

TEST_F(LanguageFile, MissingFileLeavesEverythingEmpty) {
  // A missing file returns -1 and leaves no section names, so the code falls back to "en".
  EXPECT_EQ(load_language_file(cwd.path() + "/absent.ini", "English", false), -1);
  EXPECT_TRUE(language_names.empty());
  EXPECT_EQ(language_text("anything"), "");
  EXPECT_TRUE(language_table.count("anything"));  // looked-up keys are added empty
  EXPECT_EQ(language_code(), "en");
}

TEST_F(LanguageFile, CodesFollowTheDisplayNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"Português", "pt"}, {"简体中文", "cn"}, {"繁體中文", "hk"}, {"日本語", "jp"},
      {"FRANÇAIS", "fr"},  {"English", "en"},  {"Other", "en"},    {"Nederlands", "nl"}};
  // Each display name alone in a file; a name not in the list, such as "Other", gives "en".
  for (auto [name, code] : cases) {
    reset_table();
    cwd.write("language.ini", QByteArray("[") + name + "]\n");
    load_language(QString::fromUtf8(name), true);
    EXPECT_EQ(language_code(), code) << name;
  }
}

TEST_F(LanguageFile, HostileFilesLoadWithoutHarm) {
  QByteArray junk;
  // 200000 bytes from a fixed formula, so the same bytes are used on every run.
  for (int i = 0; i < 200000; ++i) junk.append(static_cast<char>((i * 7919) % 256));
  QByteArray long_line = "[English]\n" + QByteArray(100000, '=') + "\"x\"\n" + "k=\"" +
                         QByteArray(5000, 'a') + "\"\n" + "ok=\"yes\"\n";
  // Each malformed file must still load and return 0.
  for (const QByteArray& bytes : {junk, long_line, QByteArray("no sections at all\nk=\"v\"\n")}) {
    reset_table();
    cwd.write("language.ini", bytes);
    EXPECT_EQ(load_language("English", true), 0);
  }
  // The 5000-character text is cut into 2047-byte lines, none of which is a whole text line;
  // the lines after it still load.
  reset_table();
  cwd.write("language.ini", long_line);
  load_language("English", true);
  // The line after the over-long text loads, while the cut text "k" stays empty.
  EXPECT_EQ(language_text("ok"), "yes");
  EXPECT_EQ(language_text("k"), "");
}

// Loads the English section of the shipped file, then each section on its own, and hands the
// section's name, its own texts and the English texts to `check`.
template <class check_f>
void for_each_shipped_section(check_f check) {
  reset_table();
  QString path = TOVADRIN_SOURCE_DIR "/lang/language.ini";
  ASSERT_EQ(load_language_file(path, "English", true), 0);
  // Copies are needed because `reset_table` clears the globals before each section is loaded.
  const std::map<QByteArray, QString> english = language_table;
  const std::vector<QString> names = language_names;
  for (const QString& name : names) {
    reset_table();
    load_language_file(path, name, true);
    check(name, language_table, english);
  }
  reset_table();
}

using text_map = std::map<QByteArray, QString>;

TEST(ShippedLanguageFile, EveryLanguageDefinesEveryEnglishKey) {
  for_each_shipped_section([](const QString& name, text_map& texts, const text_map& english) {
    // Indexing `texts` adds any missing key as empty, so a key absent from a section fails the
    // check the same way as an empty text.
    for (const auto& [key, text] : english) {
      EXPECT_FALSE(texts[key].isEmpty()) << name.toStdString() << ": " << key.constData();
    }
  });
}

// The placeholders of a text (%1, %s, %lld ...), sorted, since a translation may reorder them.
QStringList placeholders(const QString& text) {
  QStringList found;
  // Matches %digits, or an optional one or two 'l' followed by s, d or u; e.g. "%1 of %lld" gives
  // ["%1", "%lld"].
  static const QRegularExpression pattern("%(\\d+|l{0,2}[sdu])");
  for (const QRegularExpressionMatch& m : pattern.globalMatch(text)) found << m.captured();
  found.sort();
  return found;
}

// A key that only a translation defines shows an empty text to English users, and a translation
// that drops a placeholder hides what the program fills in there (a file name, the backup path).
TEST(ShippedLanguageFile, TranslationsKeepTheEnglishKeysAndPlaceholders) {
  for_each_shipped_section([](const QString& name, text_map& texts, const text_map& english) {
    // The check runs from each section's keys back to English: every key must exist there with the
    // same sorted placeholders.
    for (const auto& [key, text] : texts) {
      SCOPED_TRACE(name.toStdString() + ": " + key.constData());
      auto it = english.find(key);
      if (it == english.end()) {
        ADD_FAILURE() << "key missing from the English section";
        continue;
      }
      EXPECT_EQ(placeholders(text), placeholders(it->second));
    }
  });
}

}  // namespace
