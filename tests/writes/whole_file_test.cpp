// Small files are written whole or not at all: a failed write keeps the old file, leaves no
// temporary file behind and says why.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>

namespace {

QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A file-size limit makes writes past it fail with EFBIG, as a full disk fails them with ENOSPC.
class size_limit {
 public:
  explicit size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~size_limit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

}  // namespace

TEST(WholeFile, ReplacesOnlyWhenAllIsWritten) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("list.csv").toStdString();
  const std::string first(100, 'a'), big(1 << 20, 'b');
  ASSERT_EQ(platform::write_whole_file(path, first.data(), first.size()), 0);
  EXPECT_EQ(read(dir.filePath("list.csv")), QByteArray::fromStdString(first));
  {
    size_limit limit(64 << 10);
    EXPECT_EQ(platform::write_whole_file(path, big.data(), big.size()), EFBIG);
  }
  EXPECT_EQ(read(dir.filePath("list.csv")), QByteArray::fromStdString(first)) << "the old file is kept";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"list.csv"}) << "no temporary file is left";
  EXPECT_EQ(platform::error_text(EFBIG), "File too large");
  EXPECT_EQ(platform::write_whole_file(dir.filePath("no/such/folder").toStdString(), "x", 1), ENOENT);
}

TEST(WholeFile, ALinkIsReplacedNotWrittenThrough) {
  QTemporaryDir dir;
  QFile target(dir.filePath("target"));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  target.write("keep");
  target.close();
  ASSERT_TRUE(QFile::link(dir.filePath("target"), dir.filePath("link")));
  ASSERT_EQ(platform::write_whole_file(dir.filePath("link").toStdString(), "new", 3), 0);
  EXPECT_EQ(read(dir.filePath("target")), "keep");
  EXPECT_EQ(read(dir.filePath("link")), "new");
  EXPECT_FALSE(QFileInfo(dir.filePath("link")).isSymLink());
}
