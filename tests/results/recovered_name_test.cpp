#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "results/recovered_name.h"

TEST(RecoveredName, SafeNames) {
  const struct {
    QString name, safe;
  } cases[] = {
      {"report.txt", "report.txt"},
      {"#eport.txt", "#eport.txt"},
      {"数据.txt", "数据.txt"},
      {"a/b", "a_b"},
      {"..\\..\\etc", ".._.._etc"},
      {QString("a") + QChar(0) + "b", "a_b"},
      {"tab\there\n", "tab_here_"},
      {QString("del") + QChar(0x7F), "del_"},
      {".", "_"},
      {"..", "_"},
      {"", "_"},
      {"...", "..."},
      {QString(QChar(0xD800)) + "x", "_x"},                   // a high surrogate alone
      {QString("x") + QChar(0xDC00), "x_"},                   // a low surrogate alone
      {QString::fromUtf16(u"\U0001F600.txt"), QString::fromUtf16(u"\U0001F600.txt")},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name.toStdString();
}

TEST(RecoveredName, LongNamesFitTheFileSystemAndKeepTheirExtension) {
  const QString cjk = QString(200, QChar(0x6570)) + ".txt";  // 604 bytes in UTF-8
  const QString safe = safe_file_name(cjk);
  EXPECT_LE(safe.toUtf8().size(), 240);
  EXPECT_TRUE(safe.endsWith(".txt"));
  EXPECT_EQ(safe.size(), 78 + 4);
  const QString emoji = QString::fromUtf16(u"\U0001F600").repeated(100);  // no pair is split
  EXPECT_EQ(safe_file_name(emoji), QString::fromUtf16(u"\U0001F600").repeated(60));
}

TEST(RecoveredName, NeverReplacesAnExistingFile) {
  QTemporaryDir dir;
  QFile existing(dir.filePath("a.txt"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();
  ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("a (2).txt")));  // a dangling link
  ASSERT_TRUE(QDir(dir.path()).mkdir("a (3).txt"));

  EXPECT_EQ(claim_unused_target(dir.path(), "a.txt"), dir.filePath("a (4).txt"));
  EXPECT_EQ(claim_unused_target(dir.path(), "a.txt"), dir.filePath("a (5).txt"));
  EXPECT_EQ(claim_unused_target(dir.path(), "#.txt"), dir.filePath("#.txt"));
  EXPECT_EQ(claim_unused_target(dir.path(), "#.txt"), dir.filePath("# (2).txt"));
  EXPECT_EQ(claim_unused_target(dir.path(), ".profile"), dir.filePath(".profile"));
  EXPECT_EQ(claim_unused_target(dir.path(), ".profile"), dir.filePath(".profile (2)"));
  EXPECT_FALSE(QFile::exists(dir.filePath("nowhere")));
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), "keep");

  QString error;
  EXPECT_TRUE(claim_unused_target(dir.filePath("missing/folder"), "a.txt", &error).isEmpty());
  EXPECT_TRUE(error.contains("missing/folder")) << error.toStdString();
}
