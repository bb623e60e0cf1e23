#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include "../bad_sectors/bad_sector_image.h"
#include "../text/temp_cwd.h"
#include "message_answerer.h"
#include "results/pages/filter_bar.h"
#include "results/pages/my_header_view.h"
#include "results/pages/my_table_view.h"
#include "results/pages/recovery_model.h"
#include "results/pages/recovery_window.h"
#include "results/pages/write_flow.h"
#include "scan_images.h"
#include "text/language.h"

// The scan page's filters, checks that belong to found files, Recover folder, Save list and the
// damaged marks, on the FAT32 fixture image.
class scan_page_filter_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  scan_images* images = nullptr;
  recovery_window_c* page = nullptr;

  QTreeView* tree() { return page->findChild<QTreeView*>("tv_dirtree"); }
  QModelIndex node(const QString& path) {
    QModelIndex at = tree()->model()->index(0, 0);
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
      QModelIndex next;
      for (int r = 0; r < tree()->model()->rowCount(at); ++r)
        if (tree()->model()->index(r, 0, at).data().toString() == name)
          next = tree()->model()->index(r, 0, at);
      at = next;
    }
    return at;
  }
  // Every folder path of the tree below "/".
  QStringList folders(const QModelIndex& at = {}, const QString& above = {}) {
    QStringList all;
    const QModelIndex top = at.isValid() ? at : tree()->model()->index(0, 0);
    for (int r = 0; r < tree()->model()->rowCount(top); ++r) {
      const QModelIndex child = tree()->model()->index(r, 0, top);
      const QString path = above + "/" + child.data().toString();
      all << path << folders(child, path);
    }
    return all;
  }
  QStringList listed() {
    QStringList names;
    for (const recovery_item_s& item : page->rows()) names << item.folder + "|" + item.name;
    names.sort();
    return names;
  }
  void click_row(int row, int column) {
    const QModelIndex index = page->list()->model()->index(row, column);
    page->list()->scrollTo(index);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, page->list()->visualRect(index).center());
  }
  void click_node(const QString& path) {
    const QModelIndex index = node(path);
    QVERIFY2(index.isValid(), qPrintable(path));
    tree()->scrollTo(index);
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, tree()->visualRect(index).center());
  }
  void scan() {
    QCOMPARE(page->start_scan(image_volume(images->fat32), false), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
  }
  // Recover folder on a tree node, into `out`; the report shown.
  QString recover_folder(const QString& path, const QString& out) {
    QDir().mkpath(out);
    QSignalSpy done(page, &recovery_window_c::write_finished);
    message_answerer report;
    file_dialog_answerer folder(out);
    page->on_recover_folder(node(path));
    if (!done.wait(30000) || report.seen.size() != 1) return {};
    return report.seen[0].text;
  }

 private slots:
  void initTestCase() {
    qputenv("MTOOLS_SKIP_CHECK", "1");
    qputenv("TZ", "UTC");
    cwd = new temp_cwd;
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true);
    images = new scan_images;
    QREQUIRE_FIXTURE(images->fat32_made);
  }
  void init() {
    page = new recovery_window_c;
    page->resize(794, 496);
    page->write_flow()->open_folder = [](const QString&) {};
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    scan();
  }
  void cleanup() { delete page; }
  void cleanupTestCase() {
    delete images;
    delete cwd;
  }

  // The filter bar fits between the preview and the list.
  void the_filter_row_sits_above_the_list() {
    const QRect bar(page->filters()->mapTo(page, QPoint()), page->filters()->size());
    const QRect list(page->list()->mapTo(page, QPoint()), page->list()->size());
    QVERIFY(bar.top() > page->preview_frame().bottom());
    QVERIFY(bar.bottom() < list.top());
    QCOMPARE(bar.left(), list.left());
    QCOMPARE(bar.width(), list.width());
  }

  // Each widget narrows the whole scan: list with folders, tree with only the folders holding
  // matches; clearing gives the page back as after the scan.
  void the_filters_narrow_list_and_tree() {
    filter_bar_c* bar = page->filters();
    const QStringList all_folders = folders();
    struct case_s {
      const char* what;
      std::function<void()> set;
      QStringList rows, tree;
    };
    const QList<case_s> cases = {
        {"name, any case", [&] { bar->search()->setText("#EPORT*"); }, {"/docs|#eport.txt"}, {"/docs"}},
        {"? wildcard",
         [&] { bar->search()->setText("#one.da?"); },
         {"/docs/nested/deeper|#one.dat"},
         {"/docs", "/docs/nested", "/docs/nested/deeper"}},
        {"text inside a name",
         [&] { bar->search()->setText("one"); },
         {"/docs/nested/deeper|#one.dat"},
         {"/docs", "/docs/nested", "/docs/nested/deeper"}},
        {"minimum size", [&] { bar->bound(0)->setText("9k"); }, {"/docs|#eport.txt"}, {"/docs"}},
        {"type group",
         [&] { bar->type_box()->setCurrentIndex(bar->type_box()->findData(int(type_group_e::other))); },
         {"/docs/nested/deeper|#one.dat"},
         {}},
    };
    for (const case_s& c : cases) {
      bar->search()->clear();
      bar->bound(0)->clear();
      bar->type_box()->setCurrentIndex(0);
      c.set();
      if (!c.tree.isEmpty()) QCOMPARE(folders(), c.tree);
      if (QString(c.what) == "type group") {
        QVERIFY2(listed().contains(c.rows[0]), c.what);  // .bin and .dat files are "other"
        for (const recovery_item_s& item : page->rows()) QVERIFY(!item.name.endsWith(".txt"));
      } else {
        QVERIFY2(listed() == c.rows, qPrintable(QString(c.what) + ": " + listed().join(", ")));
      }
      QVERIFY(!page->list()->isColumnHidden(recovery_model_c::folder_column));
    }
    bar->bound(0)->setText("lots");  // not a size: marked, and no bound
    bar->type_box()->setCurrentIndex(0);
    bar->search()->setText("#eport.txt");
    QCOMPARE(listed(), QStringList{"/docs|#eport.txt"});
    QVERIFY(!bar->bound(0)->styleSheet().isEmpty());
    bar->condition_box()->setCurrentIndex(bar->condition_box()->findData(int(scan_condition_e::overwritten)));
    QVERIFY(page->rows().isEmpty());  // the fixture overwrote nothing
    QCOMPARE(tree()->model()->rowCount(), 0);
    bar->clear();
    page->results()->on_filter_changed();
    QCOMPARE(folders(), all_folders);
    QVERIFY(page->rows().isEmpty());
    QVERIFY(page->list()->isColumnHidden(recovery_model_c::folder_column));
  }

  // A check belongs to the found file: a sort, a filter and another folder leave it on that file,
  // and Recover writes it even when the list no longer shows it.
  void checks_survive_sort_filter_and_folders() {
    click_node("/#lddir");
    QVERIFY(page->rows().size() >= 2);
    click_row(0, 0);
    const uint64_t id = page->rows()[0].location;
    auto checked_ids = [&] {
      QList<uint64_t> ids;
      for (const recovery_item_s& item : page->rows())
        if (item.checked) ids << item.location;
      return ids;
    };
    for (int i = 0; i < 2; ++i) {
      page->results()->on_sort_column(2);  // ascending, then descending by size
      QCOMPARE(checked_ids(), QList<uint64_t>{id});
    }
    page->filters()->search()->setText("*.txt");
    QVERIFY(page->rows().size() > 2);
    QCOMPARE(checked_ids(), QList<uint64_t>{id});
    page->filters()->search()->setText("#eport*");
    QVERIFY(checked_ids().isEmpty());
    click_row(0, 0);  // a second file, checked while filtered
    page->filters()->search()->clear();
    click_node("/#lddir");
    QCOMPARE(checked_ids(), QList<uint64_t>{id});
    const QString out = cwd->path() + "/checked";
    QDir().mkpath(out);
    QSignalSpy done(page, &recovery_window_c::write_finished);
    message_answerer report;
    file_dialog_answerer folder(out);
    page->findChild<QPushButton*>("btn_recovery")->click();
    QVERIFY(done.wait(30000));
    QVERIFY2(report.seen.value(0).text.startsWith(language_text("recovery_report").arg(2).arg(2).arg(out)),
             qPrintable(report.seen.value(0).text));
    QCOMPARE(file_bytes(out + "/docs/#eport.txt"), file_bytes(images->fat_files + "/docs/report.txt"));
  }

  // Recover folder writes the whole subtree, folders kept, files equal to the originals; a filter
  // on does not narrow it.
  void recover_folder_keeps_the_tree() {
    page->filters()->search()->setText("#.txt");  // the tree shows only the folders holding matches
    QVERIFY(!node("/docs").isValid());
    const QString out = cwd->path() + "/folder";
    const QString text = recover_folder("/#lddir", out);
    QVERIFY2(text.startsWith(language_text("recovery_report").arg(3).arg(3).arg(out)), qPrintable(text));
    const QSet<QByteArray> top{file_bytes(out + "/#lddir/#.txt"), file_bytes(out + "/#lddir/# (2).txt")};
    QCOMPARE(top, QSet<QByteArray>({file_bytes(images->fat_files + "/olddir/a.txt"),
                                    file_bytes(images->fat_files + "/olddir/b.txt")}));
    QCOMPARE(file_bytes(out + "/#lddir/#ub/#.txt"), file_bytes(images->fat_files + "/olddir/sub/c.txt"));
  }

  // Save list writes the filtered scan as the list shows it, in its order; without a filter the
  // whole scan, not the folder shown; a name typed without ".csv" gets it, and the page says where.
  void save_list_writes_the_filtered_list() {
    page->filters()->search()->setText("*.txt");
    page->results()->on_sort_column(2);
    const QString csv = cwd->path() + "/list.csv";
    {
      file_dialog_answerer name(cwd->path() + "/list");
      message_answerer told;
      page->filters()->save_button()->click();
      QVERIFY(name.answered);
      QCOMPARE(told.seen.value(0).text, language_text("recovery_saved_to").arg(csv));
    }
    const QStringList lines = QString::fromUtf8(file_bytes(csv)).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), page->rows().size() + 1);
    for (int i = 0; i < page->rows().size(); ++i) {
      const recovery_item_s& item = page->rows()[i];
      QVERIFY2(lines[i + 1].contains(QString::number(item.location)) && lines[i + 1].contains(item.name),
               qPrintable(lines[i + 1]));
    }
  }

  void save_list_without_a_filter_writes_the_whole_scan() {
    page->filters()->search()->clear();
    click_node("/docs");
    const QString csv = cwd->path() + "/whole.csv";
    {
      file_dialog_answerer name(csv);
      message_answerer told;
      page->filters()->save_button()->click();
    }
    const QString text = QString::fromUtf8(file_bytes(csv));
    QVERIFY2(text.contains("#eport.txt") && text.contains("/#lddir/#ub/#.txt"), qPrintable(text));
  }

  // A file whose data holds an unreadable sector: written, marked in the list, in the report
  // with its unreadable bytes; and the page names the scan's unreadable sectors.
  void a_damaged_file_is_marked_and_reported() {
    const QByteArray original = file_bytes(images->fat_files + "/docs/report.txt");
    const qsizetype at = file_bytes(images->fat32).indexOf(original.left(2048));
    QVERIFY(at > 0 && at % 512 == 0);
    bad_sectors_c bad(images->fat32, {{uint64_t(at / 512 + 2), 1}});
    scan();
    click_node("/docs");
    const QString text = recover_folder("/docs", cwd->path() + "/damaged");
    QVERIFY2(
        text.contains(language_text("recovery_report_damaged")) &&
            text.contains(language_text("recovery_report_damaged_file").arg("/docs/#eport.txt").arg(512)),
        qPrintable(text));
    int row = -1;
    for (int i = 0; i < page->rows().size(); ++i)
      if (page->rows()[i].name == "#eport.txt") row = i;
    QVERIFY(row >= 0);
    QCOMPARE(page->rows()[row].damaged, uint64_t(512));
    const QModelIndex cell = page->list()->model()->index(row, recovery_model_c::condition_column);
    QVERIFY(cell.data(Qt::ToolTipRole).toString().contains(language_text("recovery_damaged_mark").arg(512)));
    QVERIFY(page->unreadable_label()->isVisible());
    QVERIFY2(page->unreadable_label()->text().startsWith(
                 language_text("recovery_unreadable_line").arg(1).left(20)),
             qPrintable(page->unreadable_label()->text()));
  }
};

QTEST_MAIN(scan_page_filter_test)
#include "scan_page_filter_test.moc"
