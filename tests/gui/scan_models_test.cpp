#include <QSignalSpy>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include "engines/scan_row.h"
#include "results/pages/my_table_view.h"
#include "results/pages/recovery_item.h"
#include "results/pages/recovery_model.h"
#include "results/pages/recovery_order.h"
#include "results/pages/result_browser.h"
#include "results/pages/result_tree_model.h"
#include "results/pages/result_view.h"
#include "text/language.h"

// The scan page's two models over made-up rows: the folder tree (which folders appear, how files
// are counted into them, folders of the same name kept apart by their ids) and the file list
// (its rows, sorting by each column, ticking).
class scan_models_test : public QObject {
  Q_OBJECT

  static scan_row_s file(uint64_t id, const QString& name, QStringList folders = {}, QList<uint64_t> ids = {},
                         uint64_t size = 0, int64_t modified = 0, int64_t created = 0) {
    scan_row_s row;
    row.id = id;
    row.name = name;
    row.folders = folders;
    row.folder_ids = ids;
    row.size = size;
    row.modified = modified;
    row.created = created;
    row.deleted = true;
    return row;
  }
  static scan_row_s folder(uint64_t id, const QString& name) {
    scan_row_s row = file(id, name);
    row.directory = true;
    return row;
  }

  // "name(files)[children]" for the node and everything below it, to compare whole trees.
  static QString shape(const TreeModel& model, const QModelIndex& at) {
    const TreeNode* node = model.node(at);
    QString text = QString("%1(%2)").arg(model.data(at, Qt::DisplayRole).toString()).arg(node->files.size());
    const int rows = model.rowCount(at);
    if (rows == 0) return text;
    QStringList children;
    for (int r = 0; r < rows; ++r) {
      const QModelIndex child = model.index(r, 0, at);
      if (model.parent(child) != at) return "parent() does not lead back";
      children << shape(model, child);
    }
    return text + "[" + children.join(' ') + "]";
  }
  static QString tree_of(const QList<scan_row_s>& rows) {
    std::unique_ptr<TreeModel> model(TreeModel::build(std::make_shared<const scan_table_c>(rows)));
    if (model->empty()) return "empty";
    QStringList tops;
    for (int r = 0; r < model->rowCount(); ++r) tops << shape(*model, model->index(r, 0));
    return tops.join(' ');
  }

 private slots:
  void the_tree_holds_the_folders_with_files_data() {
    QTest::addColumn<QList<scan_row_s>>("rows");
    QTest::addColumn<QString>("tree");
    QTest::newRow("nothing found") << QList<scan_row_s>{} << "empty";
    QTest::newRow("folders alone are not listed") << QList<scan_row_s>{folder(5, "empty")} << "empty";
    QTest::newRow("files in the root only")
        << QList<scan_row_s>{file(2, "a.txt"), file(3, "b.txt")} << "/(2)";
    QTest::newRow("nested, counted where they lie")
        << QList<scan_row_s>{folder(10, "docs"), file(2, "a.txt", {"docs"}, {10}),
                             file(3, "b.txt", {"docs", "old"}, {10, 11}),
                             file(4, "c.txt", {"docs", "old"}, {10, 11}), file(5, "d.txt")}
        << "/(1)[docs(1)[old(2)]]";
    // Two deleted folders named alike (FAT keeps "#ld" for both "old" and "cold") stay apart.
    QTest::newRow("same name, other ids")
        << QList<scan_row_s>{file(2, "a", {"#ld"}, {20}), file(3, "b", {"#ld"}, {21}),
                             file(4, "c", {"#ld"}, {20})}
        << "/(0)[#ld(2) #ld(1)]";
    // Without ids (an engine that knows only names) folders of one name are one folder.
    QTest::newRow("names only") << QList<scan_row_s>{file(2, "a", {"x", "y"}), file(3, "b", {"x", "y"})}
                                << "/(0)[x(0)[y(2)]]";
    QTest::newRow("carved files, one folder per type")
        << QList<scan_row_s>{file(0, "00000000.jpg", {"jpg"}), file(1, "00000001.png", {"png"}),
                             file(2, "00000002.jpg", {"jpg"})}
        << "/(0)[jpg(2) png(1)]";
  }
  void the_tree_holds_the_folders_with_files() {
    QFETCH(QList<scan_row_s>, rows);
    QFETCH(QString, tree);
    QCOMPARE(tree_of(rows), tree);
  }

  void the_list_shows_sorts_and_ticks_its_rows() {
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true);
    const QList<scan_row_s> rows = {file(7, "b.txt", {}, {}, 300, 200, 10),
                                    file(8, "A.txt", {}, {}, 100, 300, 30),
                                    file(9, "c.txt", {}, {}, 100, 100, 20)};
    QList<recovery_item_s> items;
    for (int i = 0; i < rows.size(); ++i) items << recovery_item_s::from_row(rows[i], i);
    result_view_c marks;
    auto* model = new recovery_model_c(items, &marks);
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(),
             int(recovery_model_c::column_count));  // check, name, size, two dates, condition, folder
    const auto shown = model->index(1, 3).data().value<recovery_item_s>();
    QCOMPARE(shown.name, QString("A.txt"));
    QCOMPARE(shown.location, uint64_t(8));
    QCOMPARE(shown.date1, int64_t(300));
    QCOMPARE(shown.source, 1);
    QCOMPARE(model->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), language_text("drive_size"));

    recovery_order_c order;
    order.setSourceModel(model);
    QTableView view;
    view.setModel(&order);
    auto names = [&] {
      QString shown_names;
      for (int row = 0; row < order.rowCount(); ++row)
        shown_names += order.index(row, 1).data().value<recovery_item_s>().name.left(1).toLower();
      return shown_names;
    };
    struct step_s {
      int column;
      QString order;
    };
    // A click on the sorting column flips it, another column sorts ascending; names ignore case;
    // equal keys keep the order they were shown in; the check column and unknown ones do nothing.
    const step_s steps[] = {{1, "abc"}, {1, "cba"}, {2, "cab"}, {2, "bca"}, {3, "cba"},
                            {3, "abc"}, {4, "bca"}, {4, "acb"}, {0, "acb"}, {9, "acb"}};
    for (const step_s& step : steps) {
      order.sort_by_click(step.column);
      QVERIFY2(names() == step.order, qPrintable(QString("column %1: %2").arg(step.column).arg(names())));
    }

    // The view's current row is the same file after a sort (rows move, cells are not rewritten).
    view.setCurrentIndex(order.index(0, 1));
    QCOMPARE(view.currentIndex().data().value<recovery_item_s>().name, QString("A.txt"));
    order.sort_by_click(3);
    QCOMPARE(view.currentIndex().row(), 2);
    QCOMPARE(view.currentIndex().data().value<recovery_item_s>().name, QString("A.txt"));

    // A tick is the result view's, so it stays with its file through sorts and new lists.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    model->set_checked(2, true);  // c.txt
    model->set_checked(3, true);  // past the end: nothing
    model->set_checked(-1, true);
    QCOMPARE(changed.size(), 1);
    QVERIFY(marks.checked(9) && !marks.checked(7) && !marks.checked(8));
    order.sort_by_click(1);
    for (int row = 0; row < order.rowCount(); ++row) {
      const auto item = order.index(row, 0).data().value<recovery_item_s>();
      QCOMPARE(item.checked, item.name == "c.txt");
    }
    // A new list for the proxy keeps the column it sorts by.
    auto* other = new recovery_model_c({items[2], items[0]}, &marks);
    order.setSourceModel(other);
    if (order.sortColumn() > 0) order.sort(order.sortColumn(), order.sortOrder());
    QCOMPARE(names(), QString("bc"));
    QVERIFY(order.index(1, 0).data().value<recovery_item_s>().checked);
    delete model;
    delete other;
  }

  // Finds shown while a scan runs: each batch adds to the tree, the folder the user looks at and
  // what was ticked stay, and a click shows no preview (the engine is busy scanning).
  void finds_shown_while_scanning_keep_folder_and_ticks() {
    QWidget page;
    auto* tree = new QTreeView(&page);
    result_browser_c browser(tree, &page);
    browser.add_found({file(1, "a.jpg", {"jpg"}), file(2, "b.jpg", {"jpg"})});
    const QModelIndex root = tree->model()->index(0, 0);
    QCOMPARE(tree->model()->rowCount(root), 1);
    const QModelIndex jpg = tree->model()->index(0, 0, root);
    tree->setCurrentIndex(jpg);
    browser.on_tree_clicked(jpg);
    QCOMPARE(browser.rows().size(), 2);
    browser.on_list_clicked(browser.list()->model()->index(0, 0));  // ticks a.jpg
    browser.add_found({file(3, "c.jpg", {"jpg"}), file(4, "d.pdf", {"pdf"})});
    QCOMPARE(tree->model()->rowCount(tree->model()->index(0, 0)), 2);
    QCOMPARE(tree->currentIndex().data().toString(), QString("jpg"));
    const QList<recovery_item_s> shown = browser.rows();
    QCOMPARE(shown.size(), 3);
    QVERIFY(shown[0].checked && !shown[1].checked && !shown[2].checked);
    QCOMPARE(browser.checked_rows().size(), 1);
    QCOMPARE(browser.file_count(), uint64_t(4));
    browser.on_list_clicked(browser.list()->model()->index(1, 1));
    QTest::qWait(50);
    QVERIFY(browser.previewer().content().empty());
    browser.clear();
    QCOMPARE(tree->model()->rowCount(), 0);
    QVERIFY(browser.checked_rows().isEmpty());
  }
};

QTEST_MAIN(scan_models_test)
#include "scan_models_test.moc"
