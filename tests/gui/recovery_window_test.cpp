#include "results/pages/recovery_window.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "message_answerer.h"
#include "results/pages/filter_bar.h"
#include "results/pages/my_header_view.h"
#include "results/pages/my_table_view.h"
#include "results/pages/preview_pane.h"
#include "results/pages/recovery_file.h"
#include "results/pages/result_browser.h"
#include "results/pages/result_tree_model.h"
#include "results/pages/thumbnail_view.h"
#include "results/pages/ticked_line.h"
#include "results/pages/write_flow.h"
#include "scan_images.h"
#include "text/language.h"
#include "text/size_text.h"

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
    // The preview above the filter bar and the list, which ends 57 pixels above the page's bottom.
    const QRect list(page->list()->mapTo(page, QPoint()), page->list()->size());
    QCOMPARE(page->preview_frame().topLeft(), QPoint(212, 79));
    QCOMPARE(list.left(), 212);
    QCOMPARE(list.width(), w - 222);
    QCOMPARE(list.top() + list.height(), h - 57);
    QVERIFY(list.top() > page->preview_frame().bottom() + page->filters()->height());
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
    message_answerer answerer;  // a failed second scan says why instead of waiting for a click
    const volume_item_s again = image_volume(images->fat32);
    QCOMPARE(page->start_scan(again, false), 0);   // ended: a new scan may start
    QCOMPARE(page->start_scan(again, false), -1);  // not while it runs
    // A refresh of the drives while it runs (the volume page's Refresh) waits for its end.
    QVERIFY(!image_volume(images->fat32).device_name.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    QVERIFY2(answerer.seen.isEmpty(), qPrintable(answerer.seen.value(0).text));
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

  // Space ticks the selected rows (unticks them when all were ticked); the line between Back and
  // Recover counts what is ticked in the whole scan; the keyboard's row is framed while the list
  // has the focus; Ctrl+F goes to the name search; deleted folders are grey in the tree.
  void the_keyboard_ticks_frames_and_searches() {
    QREQUIRE_FIXTURE(images->fat32_made);
    scan(images->fat32, false);
    page->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(page));
    click_node("/#lddir");
    QCOMPARE(page->rows().size(), 2);
    MyQTableView* list = page->list();
    list->setFocus();
    const uint64_t sizes[] = {page->rows()[0].size, page->rows()[1].size};
    const QString both = language_text("recovery_ticked").arg(2).arg(format_size(sizes[0] + sizes[1]));
    const struct {
      QList<int> selected;
      QList<bool> ticked;
      QString line;
    } steps[] = {
        {{0, 1}, {true, true}, both},
        {{0, 1}, {false, false}, QString()},
        {{1}, {false, true}, language_text("recovery_ticked_one").arg(format_size(sizes[1]))},
        {{0, 1}, {true, true}, both},  // partly ticked: Space ticks the rest
    };
    for (const auto& step : steps) {
      list->selectionModel()->clearSelection();
      for (int row : step.selected)
        list->selectionModel()->select(list->model()->index(row, 1),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
      QTest::keyClick(list, Qt::Key_Space);
      QList<bool> ticked;
      for (const recovery_item_s& item : page->rows()) ticked << item.checked;
      QCOMPARE(ticked, step.ticked);
      QTRY_COMPARE(page->ticked()->text(), step.line);
    }
    // The frame around the keyboard's row, at its left edge, only while the list has the focus.
    list->setCurrentIndex(list->model()->index(0, 1));
    const QPoint edge(list->visualRect(list->model()->index(0, 0)).left() + 1,
                      list->visualRect(list->model()->index(0, 0)).center().y());
    const QColor frame(20, 70, 150);
    QTRY_COMPARE(list->viewport()->grab().toImage().pixelColor(edge), frame);
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(page->filters()->search()->hasFocus());
    QTRY_VERIFY(list->viewport()->grab().toImage().pixelColor(edge) != frame);
    click_node("/docs");  // ticks are kept per scan, not per folder
    QCOMPARE(page->ticked()->text(), both);
    QVERIFY(node("/#lddir").data(Qt::ForegroundRole).isValid());
    QVERIFY(
        node("/#lddir").data(Qt::ToolTipRole).toString().contains(language_text("recovery_deleted_folder")));
    QVERIFY(!node("/docs").data(Qt::ForegroundRole).isValid());
  }

  // A text preview wraps at words and scrolls; a hex dump keeps its lines whole.
  void the_preview_wraps_and_scrolls() {
    preview_pane_c pane;
    pane.resize(300, 80);
    pane.show();
    preview_content_s text;
    for (int i = 0; i < 200; ++i) text.text += QString("word%1 ").arg(i);
    pane.show_content(text);
    QVERIFY(pane.text_view()->isVisible());
    QCOMPARE(pane.text_view()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(pane.text_view()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    QVERIFY(pane.text_view()->verticalScrollBar()->maximum() > 0);
    text.dump = true;
    pane.show_content(text);
    QCOMPARE(pane.text_view()->lineWrapMode(), QPlainTextEdit::NoWrap);
    preview_content_s picture;
    picture.image = QImage(10, 10, QImage::Format_RGB32);
    pane.show_content(picture);
    QVERIFY(!pane.text_view()->isVisible());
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

  // The view option shows the folder's pictures as thumbnails: one tile per picture, each gets
  // its picture, a tick on a tile is the list's tick, a click previews, and the list comes back.
  void thumbnails_show_the_folders_pictures() {
    QREQUIRE_FIXTURE(images->deep_made);
    scan(images->deep, true);
    click_node("/png");
    const int pictures = int(page->rows().size());
    QVERIFY(pictures >= 1);
    auto* toggle = page->filters()->findChild<QToolButton*>("tb_thumbnails");
    QVERIFY(toggle && toggle->isVisible());
    QSignalSpy made(const_cast<preview_c*>(&page->previewer()), &preview_c::thumbnail_ready);
    toggle->click();
    thumbnail_view_c* tiles = page->results()->thumbnails();
    QVERIFY(tiles->isVisible() && !page->list()->isVisible());
    QCOMPARE(tiles->count(), pictures);
    QTRY_COMPARE(int(made.size()), pictures);
    for (const QList<QVariant>& one : made) QVERIFY(!one[1].value<QImage>().isNull());
    QListWidgetItem* first = tiles->item(0);
    tiles->scrollToItem(first);
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->visualItemRect(first).center());
    QTRY_VERIFY(!page->previewer().content().image.isNull());
    first->setCheckState(Qt::Checked);
    QCOMPARE(page->results()->checked_rows().size(), 1);
    toggle->click();
    QVERIFY(page->list()->isVisible());
    const QList<recovery_item_s> listed = page->rows();
    QCOMPARE(
        std::count_if(listed.begin(), listed.end(), [](const recovery_item_s& item) { return item.checked; }),
        1);
  }
};

QTEST_MAIN(recovery_window_test)
#include "recovery_window_test.moc"
