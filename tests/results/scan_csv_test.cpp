/*
 * Tests scan_csv and write_scan_csv, which write scan rows as CSV with CRLF line ends under a
 * fixed six-column header. A small parser reads the text back to check that quoting round-trips
 * awkward paths. Other cases check that a cell a spreadsheet would run as a formula gets a leading
 * apostrophe, and that control characters force quotes. write_scan_csv must also report the path
 * when it cannot write.
 */
#include "results/scan_csv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// Every row has size 42, so expected lines can be matched on ",42,".
scan_row_s row(uint64_t id, const QString& name, const QString& path) {
  scan_row_s r;
  r.id = id;
  r.name = name;
  r.path = path;
  r.size = 42;
  return r;
}

// The fields of each record of an RFC 4180 text, read back by a separate small parser.
QList<QStringList> parse_csv(const QString& text) {
  // Starts with one empty record so the first field has a place to go.
  QList<QStringList> records{{}};
  QString field;
  bool quoted = false, was_quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
        field += u'"', ++i;
      else if (c == u'"')
        quoted = false;
      else
        field += c;
    } else if (c == u'"' && field.isEmpty() && !was_quoted) {
      // A quote opens a quoted field only at its start. was_quoted stops a quote right after an
      // empty quoted field, such as "", from opening it again.
      quoted = was_quoted = true;
    } else if (c == u',') {
      records.last() << field, field.clear(), was_quoted = false;
    } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
      records.last() << field, field.clear(), was_quoted = false;
      records << QStringList{};
      ++i;
    } else {
      field += c;
    }
  }
  // Text ending in CRLF leaves a last record with no fields; dropping it leaves one header plus
  // one record per row.
  if (records.last().isEmpty() && field.isEmpty()) records.removeLast();
  return records;
}

}  // namespace

TEST(ScanCsv, QuotesWhatNeedsItAndReadsBack) {
  const QList<QString> paths = {
      "/plain/name.txt", "/a,b/c.txt",  "/say \"hi\".txt",      "/two\nlines.txt",
      "/cr\rreturn.txt", "/\"\",\n,\"", "/数据目录/説明 ü.txt", " /leading space",
  };
  QList<scan_row_s> rows;
  for (qsizetype i = 0; i < paths.size(); ++i) rows << row(uint64_t(i + 1), "x", paths[i]);
  // An empty path means the folders are unknown; shown_path then gives "?/" plus the name, as
  // checked below.
  rows << row(99, "lost, found.txt", "");  // folders unknown
  rows.last().condition = scan_condition_e::overwritten;
  rows.last().modified = 1704067200;

  const QByteArray csv = scan_csv(rows);
  EXPECT_TRUE(csv.startsWith("path,size,modified,created,condition,id\r\n"));
  EXPECT_TRUE(csv.contains("\r\n/plain/name.txt,42,,,unknown,1\r\n")) << "plain fields stay unquoted";
  EXPECT_TRUE(csv.contains("\r\n\"/say \"\"hi\"\".txt\",")) << "quotes doubled";
  const QList<QStringList> back = parse_csv(QString::fromUtf8(csv));
  ASSERT_EQ(back.size(), rows.size() + 1);
  for (qsizetype i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(back[i + 1].size(), 6) << i;
    EXPECT_EQ(back[i + 1][0], shown_path(rows[i]));
    EXPECT_EQ(back[i + 1][5].toULongLong(), rows[i].id);
  }
  const QStringList last = back.last();
  EXPECT_EQ(last[0], "?/lost, found.txt");
  // Times are written in local time as yyyy-MM-dd HH:mm:ss, and an unset created time stays an
  // empty cell.
  EXPECT_EQ(last[2], QDateTime::fromSecsSinceEpoch(1704067200).toString("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(last[3], "");
  EXPECT_EQ(last[4], "overwritten");
}

TEST(ScanCsv, WritesWholeOrReportsWhy) {
  QTemporaryDir dir;
  QString error;
  const QString path = dir.filePath("list.csv");
  ASSERT_TRUE(write_scan_csv({row(7, "a", "/a")}, path, &error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), "path,size,modified,created,condition,id\r\n/a,42,,,unknown,7\r\n");
  // Writing even an empty list into a missing folder fails, and the error names the path.
  EXPECT_FALSE(write_scan_csv(QList<scan_row_s>{}, dir.filePath("missing/list.csv"), &error));
  EXPECT_TRUE(error.contains("missing/list.csv")) << error.toStdString();
}

// Names on a disk are anyone's: a cell a spreadsheet would run as a formula stays text, and control
// characters never reach a cell unquoted.
TEST(ScanCsv, CellsThatLookLikeFormulasStayText) {
  const struct {
    QString path;
    QString cell;  // the field as the CSV holds it
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tcmd", "\"'\tcmd\""},
      {"\r=1", "\"'\r=1\""},
      {"/a=b", "/a=b"},
      {"/bell\x07.txt", "\"/bell\x07.txt\""},
      {QString::fromUtf16(u"/photo\u202egpj.exe"), "/photo\\u202egpj.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const QByteArray csv = scan_csv({row(1, "x", c.path)});
    EXPECT_TRUE(csv.contains("\r\n" + c.cell.toUtf8() + ",42,")) << csv.constData();
  }
}
