#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <atomic>

#include "../fixture_script.h"
#include "../text/temp_cwd.h"
#include "engines/raw/scan_file.h"
#include "message_answerer.h"
#include "results/pages/recovery_window.h"
#include "scan_page_fixture.h"
#include "text/language.h"
#include "text/settings.h"

// A deep scan kept on disk while it runs, and a broken-off scan going on from its file, on the
// scan page: a FAT32 volume with pictures near its start and some of them again 400 MiB
// further on, so a scan paused at its first find has a long way and more finds still to go.
class scan_autosave_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  QString image;
  volume_item_s volume;
  recovery_window_c* page = nullptr;

  QPushButton* button(const char* name) { return page->findChild<QPushButton*>(name); }
  QLabel* path_label() { return page->autosave.label(); }

  // The rows as "path size offset", sorted: what a scan lists, in a comparable form.
  QStringList listed() {
    QList<scan_row_s> rows;
    page->engine()->list_rows(rows);
    QStringList lines;
    for (const scan_row_s& row : rows)
      lines << QString("%1 %2 %3").arg(row.path).arg(row.size).arg(row.offset);
    lines.sort();
    return lines;
  }
  void scan_to_end() {
    QCOMPARE(page->start_scan(volume, true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 120000);
  }

 private slots:
  void initTestCase() {
    qputenv("MTOOLS_SKIP_CHECK", "1");
    cwd = new temp_cwd;
    qputenv("XDG_STATE_HOME", (cwd->path() + "/state").toLocal8Bit());
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true);
    const QString fixtures = TOVADRIN_SOURCE_DIR "/tests/fixtures/";
    const QString corpus = cwd->path() + "/corpus";
    image = cwd->path() + "/slow.img";
    QREQUIRE_FIXTURE(run_fixture("python3", {fixtures + "make_carve_corpus.py", corpus}));
    QREQUIRE_FIXTURE(run_fixture("mkfs.fat", {"-F", "32", "-C", image, "450000"}));
    const QFileInfoList pictures = QDir(corpus + "/files").entryInfoList({"*.png", "*.jpg"}, QDir::Files);
    QStringList copied;
    for (const QFileInfo& file : pictures) copied << file.filePath();
    QVERIFY(!copied.isEmpty());
    QREQUIRE_FIXTURE(run_fixture("mcopy", QStringList{"-i", image} + copied + QStringList{"::/"}));
    QFile far(image);  // three of them again, far from the first ones and 8 MiB apart
    QVERIFY(far.open(QIODevice::ReadWrite));
    for (int i = 0; i < 3; ++i) {
      const QByteArray bytes = file_bytes(copied[i % copied.size()]);
      QVERIFY(far.seek((400LL << 20) + i * (8LL << 20)) && far.write(bytes) == bytes.size());
    }
    far.close();
    volume = image_volume(image);
    QVERIFY(!volume.device_name.isEmpty());
  }
  void init() {
    autosave_scan_value = true;
    page = new recovery_window_c;
    page->resize(794, 496);
    page->autosave.interval_seconds = 1;
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
  }
  void cleanup() {
    delete page;
    page = nullptr;
  }
  void cleanupTestCase() { delete cwd; }

  void the_setting_turns_the_scan_file_off() {
    autosave_scan_value = false;
    const QString path = scan_autosave_c::default_path(volume);
    QFile::remove(path);
    scan_to_end();
    QVERIFY(!QFile::exists(path));
    QVERIFY(path_label()->isHidden());
  }

  // A scan file that cannot be written is reported once the scan ends; the finds stay listed.
  void a_file_that_cannot_be_written_is_reported() {
    const QByteArray state = qgetenv("XDG_STATE_HOME");
    cwd->write("blocked", "a file where the state folder would be");
    qputenv("XDG_STATE_HOME", (cwd->path() + "/blocked").toLocal8Bit());
    message_answerer answers;
    scan_to_end();
    qputenv("XDG_STATE_HOME", state);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen[0].text.startsWith("The scan file " + cwd->path() + "/blocked/Tovadrin/scans/"),
             qPrintable(answers.seen[0].text));
    QVERIFY(!listed().isEmpty());
  }

  // Paused at its first find and again at the first far one, the scan has written its file in
  // between; stopped there, the file says how far it got, and going on from it lists exactly
  // what one uninterrupted scan lists.
  void a_running_scan_is_kept_and_goes_on_from_its_file() {
    scan_to_end();
    const QStringList whole = listed();
    QVERIFY(whole.size() >= 4);
    const QString path = scan_autosave_c::default_path(volume);
    QVERIFY2(path.startsWith(cwd->path() + "/state/Tovadrin/"), qPrintable(path));
    QVERIFY(!path_label()->isHidden());
    QCOMPARE(path_label()->toolTip(), path);
    QVERIFY(QFile::remove(path));

    recovery_base_c* engine = page->engine();
    constexpr uint64_t far = 400ULL << 20;
    std::atomic<int> near_finds{0}, far_finds{0};
    page->scan_session().on_found([&](const scan_row_s& row) {
      const int seen = row.offset < int64_t(far) ? ++near_finds : ++far_finds;
      if (seen == 1) engine->set_pause(1);  // the first near and the first far picture
    });
    QCOMPARE(page->start_scan(volume, true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(near_finds.load() > 0, 60000);
    QTest::qWait(1200);  // past the interval: the next position reached writes the file
    engine->set_pause(0);
    QTRY_VERIFY_WITH_TIMEOUT(far_finds.load() > 0, 60000);
    QVERIFY(scan_running);
    scan_file::contents_s kept;
    QVERIFY(scan_file::load(QFile::encodeName(path), &kept));
    QVERIFY(!kept.info.finished);
    QVERIFY(kept.info.position > 0 && kept.info.position <= far);
    QVERIFY(!kept.records.empty() && int(kept.records.size()) <= near_finds.load());

    button("btn_stop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    page->scan_session().on_found({});
    QVERIFY(scan_file::load(QFile::encodeName(path), &kept));
    QVERIFY(!kept.info.finished);
    QVERIFY(int(kept.records.size()) < whole.size());

    page->leave_page();
    {
      message_answerer answers({QMessageBox::Yes});
      file_dialog_answerer name(path);
      QCOMPARE(page->load_scan_file(), 0);
      QVERIFY(scan_running);
      QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 120000);
      QCOMPARE(answers.seen.size(), 1);
      QVERIFY2(answers.seen[0].text.startsWith("This scan stopped part-way"),
               qPrintable(answers.seen[0].text));
    }
    QCOMPARE(listed(), whole);
    QVERIFY(scan_file::load(QFile::encodeName(path), &kept));  // the loaded file was kept going
    QVERIFY(kept.info.finished);
    QCOMPARE(int(kept.records.size()), whole.size());
  }

  // Declined, the unfinished file is listed as it is; a finished file is never offered.
  void an_unfinished_file_may_be_listed_as_it_is() {
    const QString path = scan_autosave_c::default_path(volume);
    scan_to_end();
    const int whole = int(listed().size());
    recovery_base_c* engine = page->engine();
    {
      message_answerer answers;
      file_dialog_answerer name(path);
      QCOMPARE(page->load_scan_file(), 0);
      QVERIFY(!scan_running);
      QVERIFY(answers.seen.isEmpty());  // finished: nothing to offer
    }
    std::atomic<bool> first{true};
    page->scan_session().on_found([&](const scan_row_s&) {
      if (first.exchange(false)) engine->set_pause(1);
    });
    QCOMPARE(page->start_scan(volume, true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!first.load(), 60000);
    button("btn_stop")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    page->scan_session().on_found({});
    page->leave_page();
    {
      message_answerer answers({QMessageBox::No});
      file_dialog_answerer name(path);
      QCOMPARE(page->load_scan_file(), 0);
      QVERIFY(!scan_running);
      QCOMPARE(answers.seen.size(), 1);
    }
    QVERIFY(listed().size() < whole);
  }
};

QTEST_MAIN(scan_autosave_test)
#include "scan_autosave_test.moc"
