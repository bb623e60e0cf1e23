// The recovery writer over an engine whose items are made up in the test: where files go, what
// is never replaced or written through, and how a failure is told.
#include "results/recovery_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <map>

#include "engines/recovery_base_c.h"

namespace {

// Item id -> its bytes; ids from 900 fail on the source, ids from 800 run into the volume's end.
class fake_engine_c : public recovery_base_c {
 public:
  std::map<uint64_t, QByteArray> data;
  std::function<void()> after_block;  // called after each block of 4 KiB

  void set_volume(const volume_item_s&) override {}
  double get_progress() override { return 1.0; }
  void set_progress(double) override {}
  void set_state(int32_t) override {}
  int32_t get_pause() override { return 0; }
  void set_pause(int32_t) override {}
  uint64_t get_read_count() override { return 0; }
  void reset() override {}
  void list_rows(QList<scan_row_s>&) const override {}

 protected:
  int32_t write_data(uint64_t id, int fd, write_outcome_s* outcome) override {
    if (id >= 900) return outcome->reason = "read error on the source volume", -1;
    const QByteArray& bytes = data[id];
    for (qsizetype at = 0; at < bytes.size(); at += 4096) {
      const qsizetype n = std::min<qsizetype>(4096, bytes.size() - at);
      if (!put_block(fd, bytes.constData() + at, size_t(n), outcome)) return -1;
      if (after_block) after_block();
    }
    if (id >= 800) outcome->truncated = true, outcome->note = "cut";
    return 0;
  }
};

scan_row_s file_row(uint64_t id, const QString& name, QStringList folders = {},
                    QList<uint64_t> folder_ids = {}) {
  scan_row_s row;
  row.id = id;
  row.name = name;
  row.folders = folders;
  row.folder_ids = folder_ids;
  row.path = "/" + (folders + QStringList{name}).join('/');
  return row;
}

std::map<QString, QByteArray> tree(const QString& root) {
  std::map<QString, QByteArray> files;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    files[f.fileName().mid(root.size() + 1)] = f.open(QIODevice::ReadOnly) ? f.readAll() : "?";
  }
  return files;
}

class RecoveryWriter : public ::testing::Test {
 protected:
  QList<file_result_s> write(const QList<scan_row_s>& rows, bool keep_folders = true) {
    recovery_writer_c writer(engine, dir.path(), keep_folders);
    QString reason;
    EXPECT_TRUE(writer.open(&reason)) << reason.toStdString();
    QList<file_result_s> results;
    writer.write(rows, [&](const file_result_s& r) { results << r; });
    const write_progress_s p = writer.progress();
    EXPECT_EQ(p.files_done, uint64_t(results.size()));
    return results;
  }
  QTemporaryDir dir;
  fake_engine_c engine;
};

}  // namespace

TEST_F(RecoveryWriter, KeepsTheTreeWithSafeNamesAndNeverReplaces) {
  engine.data = {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}};
  ASSERT_TRUE(QDir(dir.path()).mkpath("docs"));
  QFile old(dir.filePath("docs/a.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
  old.close();
  const QList<file_result_s> r =
      write({file_row(1, "a.txt", {"docs"}, {10}), file_row(2, "a.txt", {"docs"}, {10}),
             file_row(3, "x/..", {"..", "sub"}, {11, 12}), file_row(4, "b", {})});
  ASSERT_EQ(r.size(), 4);
  for (const file_result_s& f : r) EXPECT_TRUE(f.outcome.written()) << f.outcome.reason.toStdString();
  EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{{"docs/a.txt", "old"},
                                                             {"docs/a (2).txt", "one"},
                                                             {"docs/a (3).txt", "two"},
                                                             {"_/sub/x_..", "three"},
                                                             {"b", "four"}}));
  EXPECT_EQ(r[0].target, "docs/a (2).txt");
  EXPECT_EQ(r[0].source, "/docs/a.txt");
}

TEST_F(RecoveryWriter, FlatPutsEveryFileInTheDestination) {
  engine.data = {{1, "one"}, {2, "two"}};
  write({file_row(1, "a.txt", {"docs"}, {10}), file_row(2, "a.txt", {"other"}, {11})}, false);
  EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{{"a.txt", "one"}, {"a (2).txt", "two"}}));
}

// Two folders of the scan with one name (a live folder and a deleted one), and a deleted folder
// whose name a file of the scan already took, each get their own folder.
TEST_F(RecoveryWriter, FoldersOfOneNameStayApart) {
  engine.data = {{1, "live"}, {2, "deleted"}, {3, "file"}, {4, "inside"}, {5, "again"}};
  const QList<file_result_s> r =
      write({file_row(1, "a", {"docs"}, {10}), file_row(2, "a", {"docs"}, {20}), file_row(3, "#coll", {}),
             file_row(4, "b", {"#coll"}, {30}), file_row(5, "c", {"docs"}, {10})});
  for (const file_result_s& f : r) EXPECT_TRUE(f.outcome.written()) << f.outcome.reason.toStdString();
  EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{{"docs/a", "live"},
                                                             {"docs/c", "again"},
                                                             {"docs (2)/a", "deleted"},
                                                             {"#coll", "file"},
                                                             {"#coll (2)/b", "inside"}}));
}

TEST_F(RecoveryWriter, NeverWritesThroughALinkBelowTheDestination) {
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath("docs")));
  ASSERT_TRUE(QFile::link(elsewhere.filePath("target"), dir.filePath("a.txt")));  // a planted file link
  engine.data = {{1, "secret"}, {2, "plain"}};
  const QList<file_result_s> r = write({file_row(1, "x", {"docs"}, {10}), file_row(2, "a.txt", {})});
  ASSERT_EQ(r.size(), 2);
  EXPECT_FALSE(r[0].outcome.written());
  EXPECT_TRUE(r[0].outcome.reason.contains("symbolic link")) << r[0].outcome.reason.toStdString();
  EXPECT_TRUE(r[1].outcome.written());
  EXPECT_EQ(r[1].target, "a (2).txt");
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

TEST_F(RecoveryWriter, FailedAndTruncatedFilesAreToldApart) {
  engine.data = {{1, "whole"}, {800, "cut"}};
  const QList<file_result_s> r =
      write({file_row(1, "a", {}), file_row(900, "b", {}), file_row(800, "c", {})});
  ASSERT_EQ(r.size(), 3);
  EXPECT_TRUE(r[0].outcome.written());
  EXPECT_FALSE(r[1].outcome.written());
  EXPECT_EQ(r[1].outcome.reason, "read error on the source volume");
  EXPECT_TRUE(r[1].target.isEmpty());
  EXPECT_TRUE(r[2].outcome.written() && r[2].outcome.truncated);
  EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{{"a", "whole"}, {"c", "cut"}}));
}

// A destination that takes no more (here a file-size limit, as a full disk would) leaves no
// partial file and says why.
TEST_F(RecoveryWriter, AFullDestinationLeavesNoPartialFile) {
  engine.data = {{1, QByteArray(200000, 'x')}, {2, "small"}};
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  limited.rlim_cur = 65536;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const QList<file_result_s> r = write({file_row(1, "big", {}), file_row(2, "small", {})});
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_EQ(r.size(), 2);
  EXPECT_FALSE(r[0].outcome.written());
  EXPECT_TRUE(r[0].outcome.reason.contains("too large")) << r[0].outcome.reason.toStdString();
  EXPECT_TRUE(r[1].outcome.written());
  EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{{"small", "small"}}));
}

TEST_F(RecoveryWriter, CancelStopsBeforeTheNextFile) {
  engine.data = {{1, "a"}, {2, "b"}};
  recovery_writer_c writer(engine, dir.path());
  QString reason;
  ASSERT_TRUE(writer.open(&reason));
  int seen = 0;
  writer.write({file_row(1, "a", {}), file_row(2, "b", {})}, [&](const file_result_s&) {
    ++seen;
    writer.cancel();
  });
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(writer.progress().files_total, 2u);
}

// A cancel part-way through a large file stops it within a block, removes it, and reports it
// neither written nor failed; progress moved within the file before.
TEST_F(RecoveryWriter, CancelPartWayThroughAFileRemovesIt) {
  engine.data = {{1, "a"}, {2, QByteArray(64 * 1024, 'x')}, {3, "c"}};
  recovery_writer_c writer(engine, dir.path());
  QString reason;
  ASSERT_TRUE(writer.open(&reason));
  int blocks = 0;
  uint64_t seen_bytes = 0;
  engine.after_block = [&] {
    if (++blocks == 4) seen_bytes = writer.progress().bytes_done, writer.cancel();
  };
  QList<file_result_s> results;
  writer.write({file_row(1, "a"), file_row(2, "big"), file_row(3, "c")},
               [&](const file_result_s& r) { results << r; });
  EXPECT_EQ(blocks, 4);  // the fifth block was never written
  // a's one block, then three of the big one; these rows list no sizes, so only the blocks of
  // the file under way count
  EXPECT_EQ(seen_bytes, 3u * 4096);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(tree(dir.path()), (std::map<QString, QByteArray>{{"a", "a"}}));
  EXPECT_EQ(writer.progress().files_failed, 0u);
  EXPECT_EQ(writer.progress().files_done, 1u);
}

TEST_F(RecoveryWriter, ADestinationThatCannotBeMadeIsRefused) {
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  recovery_writer_c writer(engine, dir.filePath("file/sub"));
  QString reason;
  EXPECT_FALSE(writer.open(&reason));
  EXPECT_TRUE(reason.contains("file/sub")) << reason.toStdString();
}

// Files get their rows' times, folders this write makes those of their folder rows (after their
// files went in); an unknown time, and a folder that was there before, keep the time of writing.
TEST_F(RecoveryWriter, WrittenFilesAndMadeFoldersGetTheirListedTimes) {
  engine.data = {{1, "dated"}, {2, "undated"}, {3, "into an old folder"}};
  ASSERT_TRUE(QDir(dir.path()).mkpath("old"));
  const int64_t file_time = 1577836799, file_access = 1577750400;  // 2019-12-31 23:59:59, its day
  const int64_t folder_time = 1262304000, old_folder_time = 946684800;
  scan_row_s dated = file_row(1, "dated.txt", {"photos", "2019"}, {10, 11});
  dated.modified = file_time, dated.accessed = file_access;
  scan_row_s photos = file_row(10, "photos", {}), year = file_row(11, "2019", {"photos"}, {10});
  photos.directory = year.directory = true;
  photos.modified = folder_time, year.modified = folder_time + 2, year.accessed = folder_time + 4;
  scan_row_s old = file_row(12, "old", {});
  old.directory = true, old.modified = old_folder_time;
  const int64_t before = QDateTime::currentSecsSinceEpoch();
  const QList<file_result_s> r =
      write({photos, year, old, dated, file_row(2, "undated.txt", {"photos"}, {10}),
             file_row(3, "c.txt", {"old"}, {12})});
  ASSERT_EQ(r.size(), 3);
  const auto times = [&](const char* path) {
    struct stat st {};
    EXPECT_EQ(stat(QFile::encodeName(dir.filePath(path)).constData(), &st), 0) << path;
    return std::pair<int64_t, int64_t>{st.st_mtime, st.st_atime};
  };
  EXPECT_EQ(times("photos/2019/dated.txt"), std::make_pair(file_time, file_access));
  EXPECT_EQ(times("photos/2019").first, folder_time + 2);
  EXPECT_EQ(times("photos/2019").second, folder_time + 4);
  EXPECT_EQ(times("photos").first, folder_time);
  EXPECT_GE(times("photos/undated.txt").first, before);
  EXPECT_GE(times("old").first, before) << "a folder the write did not make keeps its time";
}
