#include "results/pages/recovery_window.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "message_answerer.h"
#include "results/pages/my_header_view.h"
#include "results/pages/my_table_view.h"
#include "results/pages/recovery_file.h"
#include "results/pages/result_tree_model.h"
#include "results/pages/write_flow.h"
#include "scan_images.h"
#include "text/language.h"

// The scan page on real images: scans, its buttons' states, the deep-scan question, writing with
// its report, previews, and scan files.
class recovery_window_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  scan_images* images = nullptr;
  recovery_window_c* page = nullptr;
  QStringList opened;

  QPushButton* button(const char* name) { return page->findChild<QPushButton*>(name); }
  QTreeView* tree() { return page->findChild<QTreeView*>("tv_dirtree"); }

  // The tree node at `path` ("/", "/docs", ...).
  QModelIndex node(const QString& path) {
    QModelIndex at = tree()->model()->index(0, 0);
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
      const int rows = tree()->model()->rowCount(at);
      QModelIndex next;
      for (int r = 0; r < rows; ++r)
        if (tree()->model()->index(r, 0, at).data().toString() == name)
          next = tree()->model()->index(r, 0, at);
      at = next;
    }
    return at;
  }
  void click_node(const QString& path) {
    const QModelIndex index = node(path);
    QVERIFY2(index.isValid(), qPrintable(path));
    tree()->scrollTo(index);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
  }
  void click_row(int row, int column) {
    MyQTableView* list = page->list();
    const QModelIndex index = list->model()->index(row, column);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
  }
  void scan(const QString& image, bool deep, QList<QMessageBox::StandardButton> answers = {}) {
    const volume_item_s volume = image_volume(image);
    QVERIFY(!volume.device_name.isEmpty());
    message_answerer answerer(answers);
    QCOMPARE(page->start_scan(volume, deep), 0);
    QVERIFY(scan_running);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    seen = answerer.seen;
  }
  int row_named(const QString& name) {
    for (int i = 0; i < page->rows().size(); ++i)
      if (page->rows()[i].name == name) return i;
    return -1;
  }
  QList<message_answerer::seen_s> seen;

 private slots:
  void initTestCase() {
    qputenv("MTOOLS_SKIP_CHECK", "1");
    qputenv("TZ", "UTC");
    cwd = new temp_cwd;
    qputenv("XDG_STATE_HOME", (cwd->path() + "/state").toLocal8Bit());  // deep scans keep their files there
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true);
    images = new scan_images;
  }
  void init() {
    page = new recovery_window_c;
    page->resize(794, 496);
    page->write_flow()->open_folder = [this](const QString& folder) { opened << folder; };
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    opened.clear();
  }
  void cleanup() { delete page; }
  void cleanupTestCase() {
    delete images;
    delete cwd;
  }

  void the_widgets_sit_where_the_page_puts_them() {
    const int w = page->width(), h = page->height();
    QCOMPARE(tree()->geometry(), QRect(10, 79, 193, h - 137));
    QCOMPARE(button("btn_recovery")->pos(), QPoint(w - 300, h - 49));
    QCOMPARE(button("btn_back")->pos(), QPoint(200, h - 49));
    QCOMPARE(page->list()->geometry(), QRect(212, int((h - 143) * 0.4) + 86, w - 222, int((h - 143) * 0.6)));
    QCOMPARE(page->list()->horizontalHeader()->sectionSize(0), 33);
  }

  // After a FAT scan: the buttons of the ended state, the folders with files, and a folder's files.
  void a_fat_scan_lists_its_folders_and_files() {
    QREQUIRE_FIXTURE(images->fat32_made);
    scan(images->fat32, false);
    QVERIFY(seen.isEmpty());
    QCOMPARE(button("btn_pause")->text(), language_text("btn_scan_again"));
    QVERIFY(button("btn_stop")->isHidden());
    QVERIFY(button("btn_filter")->isHidden());
    QVERIFY(node("/docs/nested/deeper").isValid());
    QVERIFY(node("/#lddir/#ub").isValid());  // a deleted folder keeps what it held
    click_node("/docs");
    QVERIFY(row_named("#eport.txt") >= 0);
    QCOMPARE(page->rows()[row_named("#eport.txt")].size, uint64_t(10000));
    QVERIFY(page->status_line().startsWith(language_text("recovery_reading")));
    QCOMPARE(page->start_scan(image_volume(images->fat32), false), 0);   // ended: a new scan may start
    QCOMPARE(page->start_scan(image_volume(images->fat32), false), -1);  // not while it runs
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
  }

  void header_clicks_check_all_and_sort() {
    QREQUIRE_FIXTURE(images->fat32_made);
    scan(images->fat32, false);
    click_node("/#lddir");
    const int rows = int(page->rows().size());
    QVERIFY(rows >= 2);
    MyHeaderView* header = page->header();
    QSignalSpy sorts(header, &MyHeaderView::sort_column);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    for (const recovery_item_s& item : page->rows()) QVERIFY(item.checked);
    click_row(0, 0);  // a box click toggles its row only
    QVERIFY(!page->rows()[0].checked);
    QVERIFY(header->check_state);
    click_row(1, 1);  // a click on the name leaves the box alone
    QVERIFY(page->rows()[1].checked);
    const int size_x = header->sectionPosition(2) + 5;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(size_x, 10));
    QCOMPARE(sorts.size(), 1);
    QCOMPARE(sorts[0][0].toInt(), 2);
    for (int i = 1; i < rows; ++i) QVERIFY(page->rows()[i - 1].size <= page->rows()[i].size);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(size_x, 10));
    for (int i = 1; i < rows; ++i) QVERIFY(page->rows()[i - 1].size >= page->rows()[i].size);
    click_node("/docs");  // a new folder: no box ticked, header box cleared
    QVERIFY(!header->check_state);
    for (const recovery_item_s& item : page->rows()) QVERIFY(!item.checked);
  }

  // The writer works on what was ticked when Recover was pressed, and reports each file.
  void recover_writes_the_ticked_files_and_reports() {
    QREQUIRE_FIXTURE(images->fat32_made);
    scan(images->fat32, false);
    {
      message_answerer none;
      click_node("/#lddir");
      button("btn_recovery")->click();  // nothing ticked
      QCOMPARE(none.seen.size(), 1);
      QCOMPARE(none.seen[0].text, language_text("recovery_check_warning"));
    }
    QTest::mouseClick(page->header()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    const QString out = cwd->path() + "/out";
    QDir().mkpath(out);
    QSignalSpy done(page, &recovery_window_c::write_finished);
    message_answerer report;
    file_dialog_answerer folder(out);
    button("btn_recovery")->click();
    QVERIFY(folder.answered);
    click_node("/docs");  // the write goes on with its own copy of the rows
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 30000);
    QCOMPARE(report.seen.size(), 1);
    QVERIFY2(report.seen[0].text.startsWith(language_text("recovery_report").arg(2).arg(2).arg(out)),
             qPrintable(report.seen[0].text));
    QCOMPARE(opened, QStringList{out});
    // Each under its folder; both deleted files are listed as "#.txt": the second gets a name
    // of its own.
    QCOMPARE(QDir(out + "/#lddir").entryList(QDir::Files), QStringList({"# (2).txt", "#.txt"}));
    QSet<QByteArray> written{file_bytes(out + "/#lddir/#.txt"), file_bytes(out + "/#lddir/# (2).txt")};
    QCOMPARE(written, QSet<QByteArray>({file_bytes(images->fat_files + "/olddir/a.txt"),
                                        file_bytes(images->fat_files + "/olddir/b.txt")}));
  }

  void a_preview_of_binary_data_is_a_hex_dump() {
    QREQUIRE_FIXTURE(images->fat32_made);
    scan(images->fat32, false);
    click_node("/docs");
    click_row(row_named("#eport.txt"), 1);
    QTRY_VERIFY(!page->previewer().content().empty());
    // The fixture's contents are byte patterns: not text, so a hex dump.
    QVERIFY2(page->previewer().content().text.startsWith("00000000  "),
             qPrintable(page->previewer().content().text.left(80)));
    QVERIFY(QDir(page->previewer().folder())
                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                .isEmpty());
    QCOMPARE(QFileInfo(page->previewer().folder()).permissions() & 0077, QFileDevice::Permissions());
    click_node("/docs");
    QVERIFY(page->previewer().content().empty());
  }

  void a_scan_that_finds_nothing_asks_for_a_deep_scan() {
    QREQUIRE_FIXTURE(images->empty_made);
    scan(images->empty, false, {QMessageBox::No});
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].text, language_text("deep_scan_query"));
    QVERIFY(!scan_running);
    QVERIFY(!page->deep_mode);
    scan(images->empty, false, {QMessageBox::Yes});  // waits for the deep scan of the same volume
    QCOMPARE(seen.size(), 1);
    QVERIFY(page->deep_mode);
    QCOMPARE(page->scan_kind, 2);
    QVERIFY(page->status_line().startsWith(language_text("raw_progress")));
    QVERIFY(!button("btn_filter")->isHidden());  // a deep scan asks nothing and offers saving
    QCOMPARE(tree()->model()->rowCount(), 0);
  }

  void pause_stop_and_start_again() {
    QREQUIRE_FIXTURE(images->deep_made);
    message_answerer none;
    QCOMPARE(page->start_scan(image_volume(images->deep), true), 0);
    button("btn_pause")->click();
    QCOMPARE(page->engine()->get_pause(), 1);
    QCOMPARE(button("btn_pause")->text(), language_text("btn_resume"));
    QCOMPARE(page->status().state, language_text("scan_status_paused"));
    button("btn_pause")->click();
    QCOMPARE(page->engine()->get_pause(), 0);
    button("btn_pause")->click();
    button("btn_stop")->click();  // stopping a paused scan ends it
    QVERIFY(button("btn_stop")->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 10000);
    QCOMPARE(button("btn_pause")->text(), language_text("btn_scan_again"));
    QVERIFY(none.seen.isEmpty());
    button("btn_pause")->click();  // Start: the same scan again
    QVERIFY(scan_running);
    QCOMPARE(button("btn_pause")->text(), language_text("btn_pause"));
    QVERIFY(!button("btn_stop")->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    QVERIFY(node("/png").isValid());
  }

  void deep_scan_results_are_saved_and_resumed() {
    QREQUIRE_FIXTURE(images->deep_made);
    scan(images->deep, true);
    const int groups = tree()->model()->rowCount(tree()->model()->index(0, 0));
    QVERIFY(groups >= 2);
    const QString saved = cwd->path() + "/scan.sav";
    {
      file_dialog_answerer name(cwd->path() + "/scan");  // the suffix is added
      message_answerer told;
      button("btn_filter")->click();
      QCOMPARE(told.seen.value(0).text, language_text("recovery_saved_to").arg(saved));
    }
    QVERIFY(QFileInfo(saved).size() > 256);
    page->leave_page();
    QCOMPARE(tree()->model()->rowCount(), 0);
    {
      file_dialog_answerer name(saved);
      QCOMPARE(page->load_scan_file(), 0);
    }
    QCOMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), groups);
    QVERIFY(button("btn_pause")->isHidden());
    click_node("/png");
    QVERIFY(!page->rows().isEmpty());
    click_row(0, 1);
    QTRY_VERIFY(!page->previewer().content().image.isNull());  // a picture, decoded once

    // A broken file and a file of a volume not present each say so.
    cwd->write("broken.sav", QByteArray(300, 'x'));
    QByteArray elsewhere = file_bytes(saved);
    elsewhere.replace(0, 12, QByteArray("/dev/nothere").leftJustified(12, '\0'));
    cwd->write("elsewhere.sav", elsewhere);
    for (const char* file : {"broken.sav", "elsewhere.sav"}) {
      message_answerer answers;
      file_dialog_answerer name(cwd->path() + "/" + file);
      QCOMPARE(page->load_scan_file(), -1);
      QCOMPARE(answers.seen.size(), 1);
      QVERIFY2(
          answers.seen[0].text.contains(file[0] == 'b' ? QString("broken.sav") : QString("/dev/nothere")),
          qPrintable(answers.seen[0].text));
    }
  }
};

QTEST_MAIN(recovery_window_test)
#include "recovery_window_test.moc"
