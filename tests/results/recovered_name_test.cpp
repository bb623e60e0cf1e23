/*
 * Tests safe_file_name, numbered_name and claim_unused_file. A name is cleaned of separators,
 * control characters, lone surrogates and the . and .. names. It is then cut to 255 UTF-8 bytes,
 * keeping the extension and every surrogate pair whole. Finally it is numbered with " (n)" until a
 * name is free in the output folder, where links and folders also count as taken.
 */
#include "results/recovered_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
      {QString(QChar(0xD800)) + "x", "_x"},  // a high surrogate alone
      {QString("x") + QChar(0xDC00), "x_"},  // a low surrogate alone
      {QString::fromUtf16(u"\U0001F600.txt"), QString::fromUtf16(u"\U0001F600.txt")},
  };
  // Each lone surrogate becomes one underscore. Three dots stay as they are, since only . and ..
  // are special.
  for (const auto& c : cases) EXPECT_EQ(safe_file_name(c.name), c.safe) << c.name.toStdString();
}

TEST(RecoveredName, LongNamesFitTheFileSystemAndKeepTheirExtension) {
  // 200 three-byte characters plus ".txt" is 604 bytes. Keeping 83 characters gives 249 + 4 = 253
  // bytes, while 84 would give 256.
  const QString cjk = QString(200, QChar(0x6570)) + ".txt";  // 604 bytes in UTF-8
  const QString safe = safe_file_name(cjk);
  EXPECT_LE(safe.toUtf8().size(), 255);
  EXPECT_TRUE(safe.endsWith(".txt"));
  EXPECT_EQ(safe.size(), 83 + 4);
  const QString emoji = QString::fromUtf16(u"\U0001F600").repeated(100);  // no pair is split
  // Each emoji is 4 bytes in UTF-8, so 63 of them make 252 bytes; a 64th would reach 256.
  EXPECT_EQ(safe_file_name(emoji), QString::fromUtf16(u"\U0001F600").repeated(63));
  const QString longest = QString(251, u'a') + ".txt";  // NTFS's longest name is kept whole
  EXPECT_EQ(safe_file_name(longest), longest);
  // Numbering trims the stem, never the extension: 247 bytes plus " (2).txt" (8 bytes) is exactly
  // 255.
  const QString second = numbered_name(longest, 2);
  EXPECT_EQ(second, QString(247, u'a') + " (2).txt");
  EXPECT_EQ(numbered_name(safe, 12).toUtf8().size(), 255);  // 82 characters of 3 bytes, then " (12).txt"
}

TEST(RecoveredName, NeverReplacesAnExistingFile) {
  QTemporaryDir dir;
  QFile existing(dir.filePath("a.txt"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("keep");
  existing.close();
  ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("a (2).txt")));  // a dangling link
  ASSERT_TRUE(QDir(dir.path()).mkdir("a (3).txt"));

  int error = 0;
  const platform::output_dir out = platform::output_dir::open_root(dir.path().toStdString(), &error);
  ASSERT_TRUE(out.is_open());
  const auto claim = [&](const QString& name) {
    QString chosen;
    const int fd = claim_unused_file(out, name, &chosen, &error);
    if (fd < 0) return QString();
    ::close(fd);
    return chosen;
  };
  // a.txt, the dangling link at a (2).txt and the folder a (3).txt all count as taken, so
  // numbering starts at 4.
  EXPECT_EQ(claim("a.txt"), "a (4).txt");
  EXPECT_EQ(claim("a.txt"), "a (5).txt");
  EXPECT_EQ(claim("#.txt"), "#.txt");
  EXPECT_EQ(claim("#.txt"), "# (2).txt");
  // A name that starts with a dot has no extension here, so its number goes at the very end.
  EXPECT_EQ(claim(".profile"), ".profile");
  EXPECT_EQ(claim(".profile"), ".profile (2)");
  // Claiming a name never follows the dangling link to create its target.
  EXPECT_FALSE(QFile::exists(dir.filePath("nowhere")));
  ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
  EXPECT_EQ(existing.readAll(), "keep");
}
