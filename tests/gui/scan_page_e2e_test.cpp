#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeView>
#include <QtTest>
#include <atomic>
#include <limits>
#include <memory>

#include "../text/temp_cwd.h"
#include "devices/pages/volume_window.h"
#include "message_answerer.h"
#include "platform/device_faults.h"
#include "platform/drive_list.h"
#include "results/pages/filter_bar.h"
#include "results/pages/my_header_view.h"
#include "results/pages/my_table_view.h"
#include "results/pages/preview_split.h"
#include "results/pages/recovery_window.h"
#include "results/pages/write_flow.h"
#include "scan_images.h"
#include "shell/home_window.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/language.h"
#include "text/settings.h"

// What a user does, on the real X platform (run under Xvfb): home page, Start Scan, the volume,
// Scan, a folder, check all, Recover into a typed-in folder; the files must equal the originals.
// With TOVADRIN_SCREENSHOTS=DIR it also leaves the page's screenshots there.
class scan_page_e2e_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  scan_images* images = nullptr;
  main_window_c* window = nullptr;
  QString ntfs_dir;

  recovery_window_c* page() { return window->recovery(); }
  QTreeView* tree() { return page()->findChild<QTreeView*>("tv_dirtree"); }
  void click(QWidget* widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
  void shoot(const QString& name) {
    const QString dir = qEnvironmentVariable("TOVADRIN_SCREENSHOTS");
    if (!dir.isEmpty()) window->grab().save(dir + "/" + name);
  }

  // Home page → Start Scan → the image's row on the volume page → Scan.
  void start_from_home(const QString& image, bool deep) {
    const volume_item_s volume = image_volume(image);
    QVERIFY2(!volume.device_name.isEmpty(), qPrintable(image));
    window->on_init_finished();
    window->show_page(0);
    window->deep_scan_selected = deep;
    click(window->home()->findChild<QPushButton*>("btn_start"), {10, 10});
    QCOMPARE(window->current(), static_cast<QWidget*>(window->volumes()));
    QAbstractItemView* list = nullptr;
    for (auto* view : window->volumes()->findChildren<QAbstractItemView*>())
      if (view->objectName().startsWith("lv_")) list = view;
    QVERIFY(list);
    int index = -1;
    for (int i = 0; i < int(volume_items()->size()); ++i)
      if ((*volume_items())[size_t(i)].device_name == volume.device_name) index = i;
    QVERIFY(index > 0);
    const QModelIndex row = list->model()->index(index, 0);
    list->scrollTo(row);
    click(list->viewport(), list->visualRect(row).center());
    click(window->volumes()->findChild<QPushButton*>("btn_scan"), {10, 10});
    QCOMPARE(window->current(), static_cast<QWidget*>(page()));
  }
  void open_folder(const QString& path) {
    QModelIndex at = tree()->model()->index(0, 0);
    for (const QString& name : path.split('/', Qt::SkipEmptyParts)) {
      QModelIndex next;
      for (int r = 0; r < tree()->model()->rowCount(at); ++r)
        if (tree()->model()->index(r, 0, at).data().toString() == name)
          next = tree()->model()->index(r, 0, at);
      at = next;
    }
    QVERIFY2(at.isValid(), qPrintable(path));
    tree()->scrollTo(at);
    click(tree()->viewport(), tree()->visualRect(at).center());
    QVERIFY(!page()->rows().isEmpty());
  }
  // Check all through the header's box, Recover, the folder typed into the dialog; the folder
  // the files were written to.
  QString recover_all(const QString& name) {
    click(page()->header()->viewport(), {10, 10});
    for (const recovery_item_s& item : page()->rows())
      if (!item.checked) return {};
    const QString out = cwd->path() + "/" + name;
    QDir().mkpath(out);
    QSignalSpy done(page(), &recovery_window_c::write_finished);
    message_answerer report;
    file_dialog_answerer folder(out);
    click(page()->findChild<QPushButton*>("btn_recovery"), {10, 10});
    if (!done.wait(60000) || report.seen.size() != 1) return {};
    return out;
  }
  QSet<QByteArray> contents(const QString& dir) {
    QSet<QByteArray> all;
    for (const QFileInfo& f : QDir(dir).entryInfoList(QDir::Files)) all << file_bytes(f.filePath());
    return all;
  }

 private slots:
  void initTestCase() {
    // Registered only where Xvfb runs it; elsewhere it would test nothing, which is no pass.
    if (QGuiApplication::platformName() != "xcb") QFAIL("needs the X platform (run it under Xvfb)");
    qputenv("MTOOLS_SKIP_CHECK", "1");
    cwd = new temp_cwd;
    qputenv("XDG_STATE_HOME", (cwd->path() + "/state").toLocal8Bit());  // deep scans keep their files there
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true);
    load_settings();
    images = new scan_images;
    init_done.store(true);
  }
  void init() {
    window = new main_window_c;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    page()->write_flow()->open_folder = [](const QString&) {};
  }
  void cleanup() { delete window; }
  void cleanupTestCase() {
    delete images;
    delete cwd;
  }

  void the_page_geometry() {
    window->show_page(4);
    const int w = page()->width(), h = page()->height();
    QCOMPARE(tree()->pos(), QPoint(10, 79));
    QCOMPARE(page()->findChild<QPushButton*>("btn_recovery")->pos(), QPoint(w - 300, h - 49));
    const QRect list(page()->list()->mapTo(page(), QPoint()), page()->list()->size());
    QCOMPARE(list.left(), 212);
    QCOMPARE(list.top() + list.height(), h - 57);
    QCOMPARE(page()->header()->sectionPosition(0), 0);  // the check-all box at the list's left
    QCOMPARE(page()->header()->sectionSize(0), 33);
  }

  void fat32() {
    QREQUIRE_FIXTURE(images->fat32_made);
    start_from_home(images->fat32, false);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    open_folder("/#lddir");
    page()->list()->setFocus();
    click(page()->list()->viewport(),
          page()->list()->visualRect(page()->list()->model()->index(0, 1)).center());
    QTRY_VERIFY(!page()->previewer().content().empty());
    QTest::keyClick(page()->list(), Qt::Key_Space);  // ticks the clicked row
    QVERIFY(page()->rows()[0].checked);
    QTest::qWait(100);
    shoot("scan_page_fat.png");
    const QString out = recover_all("fat");
    QVERIFY(!out.isEmpty());
    QCOMPARE(contents(out + "/#lddir"), QSet<QByteArray>({file_bytes(images->fat_files + "/olddir/a.txt"),
                                                          file_bytes(images->fat_files + "/olddir/b.txt")}));
  }

  // Deleted files and folders under their long names in the tree and the list, the short name
  // as the name's tooltip; written with their listed modification times.
  void fat_long_names() {
    QREQUIRE_FIXTURE(images->long_names_made);
    start_from_home(images->long_names, false);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    open_folder("/OldFolder");
    QStringList names;
    QHash<QString, int64_t> listed;  // name -> modified time the list shows
    for (const recovery_item_s& item : page()->rows()) names << item.name, listed[item.name] = item.date1;
    names.sort();
    QCOMPARE(names, QStringList({"Quarterly report for the board.txt", "Überweisung März.pdf"}));
    const QModelIndex first = page()->list()->model()->index(0, 1);
    QVERIFY(first.data(Qt::ToolTipRole).toString().startsWith(language_text("recovery_short_name").arg("")));
    tree()->expandAll();
    QTest::qWait(300);
    shoot("scan_page_long_names.png");
    const QString out = recover_all("long");
    QVERIFY(!out.isEmpty());
    for (const QString& name : names) {
      const QString original = images->long_names_files + "/OldFolder/" + name;
      QCOMPARE(file_bytes(out + "/OldFolder/" + name), file_bytes(original));
      QCOMPARE(QFileInfo(out + "/OldFolder/" + name).lastModified().toSecsSinceEpoch(), listed[name]);
    }
  }

  // Closing the window while files are being written asks first, No being the default. No keeps
  // the window and the write, which ends with its report and the files; Yes stops the write,
  // shows its report and closes. The test makes the disk busy, so the write waits in its first
  // read until the disk is let go 1.5 s after the close.
  void closing_while_writing_asks() {
    QREQUIRE_FIXTURE(images->fat32_made);
    // Reads wait while the time is before release_at; the volume's device keeps the wait from
    // its opening by the scan to the writes.
    const auto release_at = std::make_shared<std::atomic<qint64>>(0);
    platform::set_device_faults_factory([release_at](const std::string&) {
      platform::device_faults_s faults;
      faults.before_read = [release_at] {
        while (QDateTime::currentMSecsSinceEpoch() < *release_at) QThread::msleep(10);
      };
      return faults;
    });
    start_from_home(images->fat32, false);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    platform::set_device_faults_factory({});
    open_folder("/#lddir");
    click(page()->header()->viewport(), {10, 10});  // tick all
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      const bool stays = answer == QMessageBox::No;
      *release_at = std::numeric_limits<qint64>::max();
      const QString out = cwd->path() + (stays ? "/close_no" : "/close_yes");
      QDir().mkpath(out);
      QSignalSpy done(page(), &recovery_window_c::write_finished);
      {
        file_dialog_answerer folder(out);
        click(page()->findChild<QPushButton*>("btn_recovery"), {10, 10});
      }
      QVERIFY(page()->write_flow()->running());
      message_answerer answers({answer, QMessageBox::Ok});
      *release_at = QDateTime::currentMSecsSinceEpoch() + 1500;
      QCOMPARE(window->close(), !stays);
      QVERIFY(!answers.seen.isEmpty());
      QCOMPARE(answers.seen[0].text, language_text("recovery_writing_query"));
      QCOMPARE(answers.seen[0].default_button, QMessageBox::No);
      QCOMPARE(window->isVisible(), stays);
      if (stays) {
        QVERIFY(page()->write_flow()->running());  // the write goes on
        QVERIFY(done.wait(60000));
      }
      QCOMPARE(done.size(), 1);
      QCOMPARE(answers.seen.size(), 2);  // the question, then the write's report
      QVERIFY2(answers.seen[1].text.startsWith(language_text("recovery_report").section('%', 0, 0)),
               qPrintable(answers.seen[1].text));
      if (stays) {
        QCOMPARE(contents(out + "/#lddir"),
                 QSet<QByteArray>({file_bytes(images->fat_files + "/olddir/a.txt"),
                                   file_bytes(images->fat_files + "/olddir/b.txt")}));
      }
    }
  }

  // The handle under the preview, dragged down with the mouse, enlarges the preview and keeps it
  // so when the window changes its size.
  void the_preview_handle_enlarges_the_preview() {
    window->show_page(4);
    QSplitterHandle* handle = page()->splitter()->handle(1);
    const int before = page()->preview_frame().height();
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 50));
    QTest::mouseMove(handle, grip + QPoint(0, 100));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 100));
    QTRY_VERIFY2(page()->preview_frame().height() >= before + 90,
                 qPrintable(QString("%1 -> %2").arg(before).arg(page()->preview_frame().height())));
    const int enlarged = page()->preview_frame().height();
    window->resize(window->width() + 40, window->height() + 40);
    QTRY_VERIFY(page()->preview_frame().height() >= enlarged);
  }

  void ntfs() {
    QTemporaryDir dir;
    QREQUIRE_FIXTURE(
        run_fixture("bash", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_ntfs_image.sh", dir.path()}));
    start_from_home(dir.filePath("ntfs.img"), false);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 120000);
    // The folder of the first deleted file the manifest names.
    QString folder;
    for (const QString& line : QString(file_bytes(dir.filePath("manifest.tsv"))).split('\n')) {
      const QStringList f = line.split('\t');
      if (f.size() == 6 && f[0] == "deleted" && f[1] == "file") {
        folder = f[5].contains('/') ? f[5].left(f[5].lastIndexOf('/')) : QString();
        break;
      }
    }
    open_folder("/" + folder);
    const QString out = recover_all("ntfs");
    QVERIFY(!out.isEmpty());
    const QString written = out + "/" + folder;
    QVERIFY(!QDir(written).entryList(QDir::Files).isEmpty());
    for (const QString& name : QDir(written).entryList(QDir::Files))
      QCOMPARE(file_bytes(written + "/" + name), file_bytes(dir.filePath("expected/" + folder + "/" + name)));
  }

  // A deleted exFAT folder inside a deleted folder, written back byte for byte.
  void exfat() {
    QTemporaryDir dir;
    QREQUIRE_FIXTURE(
        run_fixture("bash", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_exfat_images.sh", dir.path()}));
    start_from_home(dir.filePath("exfat.img"), false);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    open_folder("/Old photos/sub");
    shoot("scan_page_exfat.png");
    const QString out = recover_all("exfat");
    QVERIFY(!out.isEmpty());
    QString expected;
    const QJsonArray files =
        QJsonDocument::fromJson(file_bytes(dir.filePath("expected.json")))["files"].toArray();
    for (const QJsonValue& f : files)
      if (f["path"].toString() == "/Old photos/sub/inner.dat")
        expected = dir.filePath("files/" + f["file"].toString());
    QCOMPARE(contents(out + "/Old photos/sub"), QSet<QByteArray>({file_bytes(expected)}));
  }

  // A search over a 3 000-file scan finds the one file with its folder; Recover folder, from the
  // tree's context menu, writes that folder's tree.
  void search_and_recover_folder_on_a_big_scan() {
    QTemporaryDir dir;
    QREQUIRE_FIXTURE(
        run_fixture("bash", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_many_files_fat.sh", dir.path()}));
    start_from_home(dir.filePath("many.img"), false);
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 120000);
    QVERIFY(page()->engine()->get_found_count() >= 3000);
    QLineEdit* search = page()->filters()->search();
    click(search, {10, 10});
    QTest::keyClicks(search, "*unset.p?g");  // a deleted name lost its first letter
    QCOMPARE(page()->rows().size(), 1);
    const recovery_item_s found = page()->rows()[0];
    QVERIFY2(found.name == "#UNSET.PNG" && found.folder == "/#HOTOS/#LBUM17/#RIP",
             qPrintable(found.folder + " " + found.name));
    QVERIFY(!page()->list()->isColumnHidden(6));
    QTest::qWait(300);
    shoot("scan_page_filter.png");
    // The tree holds just the folders down to the match.
    QModelIndex at = tree()->model()->index(0, 0);
    QStringList chain;
    while (tree()->model()->rowCount(at) == 1)
      chain << (at = tree()->model()->index(0, 0, at)).data().toString();
    QCOMPARE(chain, QStringList({"#HOTOS", "#LBUM17", "#RIP"}));
    search->clear();  // the whole tree again; the album node by its name
    QModelIndex node;
    std::function<void(const QModelIndex&)> find = [&](const QModelIndex& at) {
      for (int r = 0; r < tree()->model()->rowCount(at); ++r) {
        const QModelIndex child = tree()->model()->index(r, 0, at);
        if (child.data().toString() == "#LBUM17") node = child;
        find(child);
      }
    };
    find(tree()->model()->index(0, 0));
    QVERIFY(node.isValid());
    tree()->scrollTo(node);
    const QString out = cwd->path() + "/album";
    QDir().mkpath(out);
    QSignalSpy done(page(), &recovery_window_c::write_finished);
    message_answerer report;
    file_dialog_answerer folder(out);
    QTimer menu_answer;  // the context menu, answered with its one entry
    QObject::connect(&menu_answer, &QTimer::timeout, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      menu_answer.stop();
      menu->setActiveAction(menu->actions().first());
      QTest::keyClick(menu, Qt::Key_Return);
    });
    menu_answer.start(50);
    const QPoint spot = tree()->visualRect(node).center();
    QContextMenuEvent right_click(QContextMenuEvent::Mouse, spot, tree()->viewport()->mapToGlobal(spot));
    QApplication::sendEvent(tree()->viewport(), &right_click);
    QVERIFY(done.wait(60000));
    QSet<QByteArray> originals, written;
    QDirIterator o(dir.filePath("files/PHOTOS/ALBUM17"), QDir::Files, QDirIterator::Subdirectories);
    while (o.hasNext()) originals << file_bytes(o.next());
    QStringList paths;
    QDirIterator w(out, QDir::Files, QDirIterator::Subdirectories);
    while (w.hasNext()) paths << w.next(), written << file_bytes(paths.last());
    QCOMPARE(paths.size(), 101);
    QCOMPARE(written, originals);
    QVERIFY(std::any_of(paths.begin(), paths.end(),
                        [](const QString& p) { return p.contains("/#HOTOS/#LBUM17/#RIP/"); }));
  }

  void deep_scan() {
    QREQUIRE_FIXTURE(images->deep_made);
    start_from_home(images->deep, true);
    // Paused a third of the way, so the picture shows the scan running; the scan of this small
    // image takes a fraction of a second, too little for the event loop's polling.
    QElapsedTimer waited;
    waited.start();
    while (scan_running && page()->engine()->get_progress() < 0.3 && waited.elapsed() < 60000)
      QThread::yieldCurrentThread();
    QVERIFY(scan_running);
    page()->findChild<QPushButton*>("btn_pause")->click();
    QTest::qWait(500);  // a repaint of the paused scan
    shoot("scan_page_deep.png");
    page()->findChild<QPushButton*>("btn_pause")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    open_folder("/png");
    const int last = int(page()->rows().size()) - 1;  // the photo-like picture of the corpus
    click(page()->list()->viewport(),
          page()->list()->visualRect(page()->list()->model()->index(last, 1)).center());
    QTRY_VERIFY(!page()->previewer().content().image.isNull());
    QTest::qWait(500);
    shoot("scan_page_preview.png");
    const QString out = recover_all("deep");
    QVERIFY(!out.isEmpty());
    QSet<QByteArray> originals;
    for (const QFileInfo& f : QDir(images->deep_files).entryInfoList({"*.png"}, QDir::Files))
      originals << file_bytes(f.filePath());
    QCOMPARE(contents(out + "/png"), originals);
  }

  // Carved files under the names and dates their metadata gives (a raw image), and under the
  // names and folders of their deleted FAT32 entries.
  void deep_scan_names() {
    const QString dir = cwd->path() + "/named";
    QProcess script;
    script.start("python3", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_named_images.py", dir});
    QVERIFY(script.waitForFinished(120000));
    if (script.exitCode() == 77) QSKIP("no pnmtojpeg");
    QCOMPARE(script.exitCode(), 0);
    const struct {
      const char* image;
      const char* folder;
      const char* first_name;
      const char* screenshot;
    } scans[] = {{"raw.img", "/jpg", "00000002.jpg", "scan_page_deep_names.png"},
                 {"fat32.img", "/jpg/DCIM/Camera", "#can.jpg", "scan_page_deep_records.png"}};
    for (const auto& s : scans) {
      start_from_home(QString::fromStdString(platform::canonical_path((dir + "/" + s.image).toStdString())),
                      true);
      QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
      open_folder(s.folder);
      QStringList names;
      for (const auto& row : page()->rows()) names << row.name;
      QVERIFY2(names.contains(s.first_name), qPrintable(names.join(", ")));
      QTest::qWait(500);
      shoot(s.screenshot);
    }
  }
};

QTEST_MAIN(scan_page_e2e_test)
#include "scan_page_e2e_test.moc"
