#include "cli/cli_json_line.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli/cli_output.h"
#include "cli/cli_table.h"

namespace {

// The hand-written line against what the QJsonDocument path prints for the same object.
TEST(CliJsonLine, StringsAsQJsonDocumentWritesThem) {
  const QChar high(0xD83D), low(0xDE00);
  const QList<QString> cases = {
      QString(),
      "plain.txt",
      "q\"uote and back\\slash/slash",
      "\b\f\n\r\t",
      QString::fromUtf16(u"\u0000\u0001\u001f\u001b[31m"),
      QString::fromUtf16(u"del\u007f c1\u0080\u0085\u009f"),
      QString::fromUtf16(u"line sep\u2028 par sep\u2029 bom\ufeff nonchar\uffff"),
      QString::fromUtf16(u"Überweisung März – 数据目录"),
      QString::fromUtf16(u"emoji 😀 and 𝄞"),
      QString("lone high ") + high + "x",
      QString("lone low ") + low + "x",
      QString("ends high ") + high,
      QString(low) + high,  // reversed pair: two lone halves
      QString(high) + high + low,
  };
  for (const QString& text : cases) {
    cli_json_line_c line;
    line.begin();
    line.field("k", text);
    const QByteArray ours = line.end();
    EXPECT_EQ(ours, cli_json_text(QJsonObject{{"k", text}})) << text.toStdString();
  }
}

// Characters that reorder the text around them (a right-to-left override makes "gpj.exe" read as
// "exe.jpg") are written escaped, in JSON as \uNNNN that readers take back as the same text, and
// in the table as the same escape.
TEST(CliJsonLine, TextReorderingCharactersAreEscapedInJsonAndTable) {
  const struct {
    QString text;
    QByteArray json;
    QString cell;
  } cases[] = {
      {QString::fromUtf16(u"photo\u202egpj.exe"), "\"photo\\u202egpj.exe\"", "photo\\u202egpj.exe"},
      {QString::fromUtf16(u"\u2066a\u2069\u200f\u061c"), "\"\\u2066a\\u2069\\u200f\\u061c\"",
       "\\u2066a\\u2069\\u200f\\u061c"},
      {QString::fromUtf16(u"tab\tesc\u001b"), "\"tab\\tesc\\u001b\"", "tab\\x09esc\\x1b"},
      {QString::fromUtf16(u"Überweisung – 数据"), "\"Überweisung – 数据\"",
       QString::fromUtf16(u"Überweisung – 数据")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    QByteArray json;
    json_string_into(json, c.text);
    EXPECT_EQ(json, c.json);
    EXPECT_EQ(QJsonDocument::fromJson("[" + json + "]").array().at(0).toString(), c.text);
    EXPECT_EQ(cli_visible_cell(c.text), c.cell);
  }
}

TEST(CliJsonLine, NumbersBoolsAndOrderAsQJsonDocumentWritesThem) {
  cli_json_line_c line;
  line.begin();  // a line written before must leave nothing behind
  line.field("old", true);
  line.end();
  line.begin();
  line.field("a", int64_t{0});
  line.field("b", int64_t{-1});
  line.field("c", INT64_MAX);
  line.field("d", INT64_MIN);
  line.field("e", false);
  line.field("f", true);
  line.field("g", static_cast<int64_t>(UINT64_C(0xFFFFFFFFFFFFFFFF)));  // ids above INT64_MAX
  const QJsonObject object{{"a", 0},
                           {"b", -1},
                           {"c", static_cast<qint64>(INT64_MAX)},
                           {"d", static_cast<qint64>(INT64_MIN)},
                           {"e", false},
                           {"f", true},
                           {"g", static_cast<qint64>(UINT64_C(0xFFFFFFFFFFFFFFFF))}};
  EXPECT_EQ(line.end(), cli_json_text(object));
}

}  // namespace
