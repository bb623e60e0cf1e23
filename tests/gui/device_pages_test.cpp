#include <QAbstractItemView>
#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "devices/drive_discovery.h"
#include "devices/pages/drive_model.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_model.h"
#include "devices/pages/volume_window.h"
#include "devices/volume_discovery.h"
#include "message_answerer.h"
#include "page_images.h"
#include "shell/home_window.h"
#include "shell/image_opener.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/settings.h"

namespace {

// Written as language.ini in initTestCase. The quoted values are what the tests compare against,
// such as "nothing selected" for a volume scan with no row, and "cannot be opened: %1", whose %1
// receives the file name and reason.
const char* const language_file =
    "[English]\n"
    "startup_warning=\"still starting\"\n"
    "main_warning1=\"pick a drive\"\n"
    "main_warning2=\"pick a volume\"\n"
    "scan_nosel_warning=\"nothing selected\"\n"
    "menu_open_image=\"Open disk image\"\n"
    "menu_help=\"Help\"\n"
    "menu_exit=\"Exit\"\n"
    "volume_select=\"Pick one\"\n"
    "volume_logical_drives=\"Volumes\"\n"
    "drive_physical_drives=\"Disks\"\n"
    "local_disk=\"Local Disk\"\n"
    "recovery_free=\" free of \"\n"
    "drive_size=\"Size\"\n"
    "partition_fs=\"File system\"\n"
    "btn_back=\"Back\"\n"
    "btn_refresh=\"Refresh\"\n"
    "btn_scan=\"Scan\"\n"
    "open_image_warning=\"cannot be opened: %1\"\n"
    "open_image_filter=\"Disk images\"\n"
    "open_image_all_files=\"All files\"\n";

// Expected pixel colours: white for odd rows, even for even rows, selected for the current row,
// header for row 0, and column_line for the header's column divider.
const QColor white(255, 255, 255), even(241, 250, 255), selected(81, 149, 206), header(232, 246, 255),
    column_line(211, 231, 255);

// Stands in for the main window's page flow: records which of its slots the pages reach.
class page_flow : public QWidget {
  Q_OBJECT

 public:
  // Labels in call order. Tests compare the whole list, so a slot reached twice, or not at all,
  // shows up as a mismatch.
  QStringList calls;

 public slots:
  // Each slot only appends a fixed label; none of them acts on the pages.
  void on_click_volume_back() { calls << "volume back"; }
  void on_click_volume_refresh() { calls << "volume refresh"; }
  void on_click_volume_scan() { calls << "volume scan"; }
  void on_click_drive_back() { calls << "drive back"; }
  void on_click_drive_refresh() { calls << "drive refresh"; }
  void on_click_drive_scan() { calls << "drive scan"; }
};

// Builds a FAT32 row whose device name also serves as its GUID path. Total and free feed the
// free-space bar: 100 and 10, for example, mean nine tenths used.
volume_item_s volume(const QString& device, const QString& shown, uint64_t total, uint64_t free) {
  volume_item_s v;
  v.device_name = v.volume_guid_path = device;
  v.display_path = shown;
  v.file_system = "FAT32";
  v.total_bytes = total;
  v.free_bytes = free;
  return v;
}

// Device names of a published list, in its order, for comparing with what a page's model shows.
QStringList device_names(const volume_list& list) {
  QStringList names;
  for (const volume_item_s& v : *list) names << v.device_name;
  return names;
}

// Includes row 0, the header item, whose device name is empty.
QStringList model_device_names(volume_window_c* page) {
  QStringList names;
  for (int row = 0; row < page->model()->rowCount(); ++row) names << page->model()->item(row)->device_name;
  return names;
}

// Pages are searched by child type and object name, so the button names btn_back, btn_refresh and
// btn_scan must stay as they are.
QListView* list_of(QWidget* page) { return page->findChild<QListView*>(); }
QPushButton* button(QWidget* page, const char* name) { return page->findChild<QPushButton*>(name); }

// Accepts the next file dialog with `path` chosen.
void choose_file_when_asked(const QString& path) {
  // The file dialog is modal, so this callback is queued before the menu action is triggered and
  // runs inside the dialog's event loop. Until a visible file dialog with its name field exists,
  // it re-arms itself every 50 ms, with no limit.
  QTimer::singleShot(50, [path] {
    QFileDialog* dialog = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) dialog = d;
    if (!dialog) return choose_file_when_asked(path);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");  // typed, as a user would
    if (!name) return choose_file_when_asked(path);
    name->setText(path);
    QMetaObject::invokeMethod(dialog, "accept");
  });
}

}  // namespace

// cwd and images live for the whole case; flow is replaced for each test.
class device_pages_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  page_images* images = nullptr;
  page_flow* flow = nullptr;

  // Creates the page as a child of flow at the geometry the layout checks expect, then shows flow.
  // The page is freed with flow in cleanup.
  template <class Page>
  Page* page_on_flow() {
    auto* page = new Page(flow);
    page->setGeometry(3, 100, 794, 496);
    flow->show();
    return page;
  }

 private slots:
  void initTestCase() {
    // Clearing these keeps the runner's environment from choosing the language, so the strings
    // come from language.ini.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    cwd = new temp_cwd;
    cwd->write("language.ini", language_file);
    cwd->write("Tovadrin.ini", "");
    load_settings();
    images = new page_images;
    // Skips the whole case when tools for making the images are missing, and fails with their
    // output when they ran and failed.
    QREQUIRE_FIXTURE(images->made());
    QVERIFY(images->attach());
    // Discovery runs after attaching, so the image disk and its volumes are in the lists
    // volume_items and drive_items publish.
    enumerate_volumes();
    enumerate_drives();
  }
  void init() {
    flow = new page_flow;
    flow->resize(800, 600);
  }
  void cleanup() {
    delete flow;
    // Main-window tests set init_done; resetting it keeps the next test from starting as if
    // initialisation had finished.
    init_done.store(false);
  }
  void cleanupTestCase() {
    delete images;
    delete cwd;
  }

  void volume_rows_follow_the_snapshot_they_were_made_over() {
    auto* page = page_on_flow<volume_window_c>();
    const volume_list shown = volume_items();
    page->set_volume_list(shown);
    QCOMPARE(page->geometry(), QRect(3, 100, 794, 496));
    QCOMPARE(list_of(page)->geometry(), QRect(25, 45, 744, 356));
    QCOMPARE(button(page, "btn_back")->geometry(), QRect(175, 442, 100, 30));
    QCOMPARE(button(page, "btn_refresh")->geometry(), QRect(347, 442, 100, 30));
    QCOMPARE(button(page, "btn_scan")->geometry(), QRect(519, 442, 100, 30));
    QCOMPARE(button(page, "btn_refresh")->text(), QString("Refresh"));

    const QStringList names = model_device_names(page);
    QCOMPARE(names.first(), QString());  // the header row
    // The test disk's three partitions appear as its path with #1 to #3, then the separate FAT32
    // image. Other host volumes are filtered out before the order is compared.
    const QStringList ours = {images->disk() + "#1", images->disk() + "#2", images->disk() + "#3",
                              images->fat32()};
    QStringList listed;
    for (const QString& name : names)
      if (ours.contains(name)) listed << name;
    QCOMPARE(listed, ours);  // discovery's order: by mount path, here the image paths
    QCOMPARE(page->model()->index(1, 0).data().value<volume_item_s>().device_name, names[1]);
    // Rows carry the whole volume_item_s in the display role and return nothing for editing.
    QVERIFY(!page->model()->index(1, 0).data(Qt::EditRole).isValid());
    QCOMPARE(list_of(page)->visualRect(page->model()->index(1, 0)).height(), 30);
    QVERIFY(!list_of(page)->currentIndex().isValid());

    enumerate_volumes();  // a later run publishes a new list; the model keeps its own
    QVERIFY(volume_items() != shown);
    QCOMPARE(page->model()->snapshot(), shown);
  }

  void volume_rows_are_painted_in_their_colours() {
    auto* page = page_on_flow<volume_window_c>();
    const QString image = images->fat32();
    // Row 0 is an empty header item. Rows 1 and 2 have 10 and 30 of 100 bytes free. Rows 3 and 4
    // have none free and show their own path; row 4 is the one checked as unmounted.
    page->set_volume_list(std::make_shared<const std::vector<volume_item_s>>(
        std::vector<volume_item_s>{volume_item_s{}, volume("/dev/sdz1", "/media/red", 100, 10),
                                   volume("/dev/sdz2", "/media/green", 100, 30), volume(image, image, 100, 0),
                                   volume(image + "#1", image + "#1", 100, 0)}));
    QListView* view = list_of(page);
    view->setCurrentIndex(page->model()->index(3, 0));
    const QImage shot = view->viewport()->grab().toImage();
    const int w = view->viewport()->width();
    // Bar width and left edge are derived from the viewport width w. With w = 742, bar = 393.26 -
    // 170 = 223.26 and bar_x = int(237.44 + 11) = 248.
    const double bar = w * 0.53 - 170;
    const int bar_x = int(w * 0.32 + 11);
    auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };

    // Samples lie 30 pixels apart from y = 3, one per row, matching the 30-pixel row height
    // checked earlier.
    QCOMPARE(at(5, 3), header);
    QCOMPARE(at(int(w * 0.32), 3), column_line);
    QCOMPARE(at(5, 33), white);     // row 1, odd
    QCOMPARE(at(5, 63), even);      // row 2
    QCOMPARE(at(5, 93), selected);  // row 3, current
    QCOMPARE(at(5, 123), even);     // row 4

    // Red when at most a fifth is free, filled to the used share less two pixels; green above.
    const QImage red(":/images/partition_search/red.png"), green(":/images/partition_search/green.png");
    // Row 1 is 90% used and row 2 is 70%. With bar = 223.26, red_end = 248 + int(200.93 - 2) =
    // 446.
    const int red_end = bar_x + int(0.9 * bar - 2), green_end = bar_x + int(0.7 * bar - 2);
    // The bar images tile across the row and start 36 and 66 pixels down for rows 1 and 2, so the
    // expected pixel is read at x modulo the image width and at y less that offset.
    QCOMPARE(at(bar_x + 3, 45), QColor(red.pixel((bar_x + 3) % red.width(), 45 - 36)));
    QCOMPARE(at(red_end - 1, 45), QColor(red.pixel((red_end - 1) % red.width(), 45 - 36)));
    QCOMPARE(at(red_end + 1, 45), white);
    QCOMPARE(at(bar_x + 3, 75), QColor(green.pixel((bar_x + 3) % green.width(), 75 - 66)));
    QCOMPARE(at(green_end + 1, 75), even);
    // An unmounted volume's free space is unknown: its bar stays empty, inside its frame.
    QCOMPARE(at(bar_x + 3, 135), even);
    QCOMPARE(at(bar_x - 1, 135), QColor(139, 184, 241));
  }

  void drive_rows_current_row_and_refresh() {
    auto* page = page_on_flow<drive_window_c>();
    page->set_drive_list(drive_items());
    QListView* view = list_of(page);
    QCOMPARE(view->geometry(), QRect(25, 45, 744, 356));
    QCOMPARE(view->currentIndex().row(), 1);  // the first drive
    QCOMPARE(page->selected_drive(), page->model()->item(1));
    QStringList paths;
    for (int row = 0; row < page->model()->rowCount(); ++row) paths << page->model()->item(row)->path;
    QCOMPARE(paths.first(), QString());
    QVERIFY(paths.indexOf(images->disk()) > 0);
    // The FAT32 image is listed as a drive right after the disk image.
    QCOMPARE(paths.indexOf(images->fat32()), paths.indexOf(images->disk()) + 1);

    const QImage shot = view->viewport()->grab().toImage();
    QCOMPARE(QColor(shot.pixel(5, 3)), header);
    QCOMPARE(QColor(shot.pixel(int(view->viewport()->width() * 0.5), 3)), column_line);
    QCOMPARE(QColor(shot.pixel(5, 33)), selected);
    if (paths.size() > 2) QCOMPARE(QColor(shot.pixel(5, 63)), even);

    // The Refresh button only reports to the flow, so refresh_drives is called directly to run the
    // refresh itself.
    QSignalSpy refreshed(page, &device_page_c::refresh_finished);
    QTest::mouseClick(button(page, "btn_refresh"), Qt::LeftButton);
    QCOMPARE(flow->calls, QStringList{"drive refresh"});  // the page flow decides
    drive_model_c* before = page->model();
    page->refresh_drives();
    QVERIFY(page->refreshing());
    QVERIFY(!button(page, "btn_refresh")->isEnabled());
    QVERIFY(refreshed.wait(30000));
    QVERIFY(button(page, "btn_refresh")->isEnabled());
    // Completion installs a new model built from the fresh list, with as many rows as before.
    QVERIFY(page->model() != before);
    QCOMPARE(page->model()->rowCount(), int(paths.size()));
    QCOMPARE(page->selected_drive(), nullptr);  // no row current after a refresh
  }

  void volume_refresh_runs_off_the_gui_thread() {
    auto* page = page_on_flow<volume_window_c>();
    page->set_volume_list(volume_items());
    list_of(page)->setCurrentIndex(page->model()->index(1, 0));
    volume_model_c* before = page->model();
    QSignalSpy refreshed(page, &device_page_c::refresh_finished);
    page->refresh_volumes();
    page->refresh_volumes();  // a second one while the first runs is not started
    QVERIFY(!button(page, "btn_refresh")->isEnabled());
    QCOMPARE(page->model(), before);  // the shown list stays until the new one arrives
    QVERIFY(refreshed.wait(30000));
    // A single refresh_finished for two calls shows that the second call was dropped, not queued.
    QCOMPARE(refreshed.count(), 1);
    QVERIFY(button(page, "btn_refresh")->isEnabled());
    QVERIFY(page->model() != before);
    QCOMPARE(model_device_names(page), device_names(volume_items()));
    QVERIFY(model_device_names(page).contains(images->fat32()));
    QVERIFY(!list_of(page)->currentIndex().isValid());
  }

  void scan_and_double_click_reach_the_page_flow() {
    auto* volumes = page_on_flow<volume_window_c>();
    volumes->set_volume_list(volume_items());
    QListView* view = list_of(volumes);
    const QRect row = view->visualRect(volumes->model()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      row.center());  // the press a double click follows
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
    QTest::mouseClick(button(volumes, "btn_scan"), Qt::LeftButton);
    QTest::mouseClick(button(volumes, "btn_back"), Qt::LeftButton);
    // A double click on a volume row scans it like the Scan button does, so the flow sees two
    // scans before back.
    QCOMPARE(flow->calls.join(", "), QString("volume scan, volume scan, volume back"));
    QCOMPARE(view->currentIndex().row(), 1);

    flow->calls.clear();
    auto* drives = page_on_flow<drive_window_c>();
    drives->set_drive_list(drive_items());
    QListView* drive_view = list_of(drives);
    const QPoint drive_row = drive_view->visualRect(drives->model()->index(1, 0)).center();
    QTest::mouseClick(drive_view->viewport(), Qt::LeftButton, Qt::NoModifier, drive_row);
    QTest::mouseDClick(drive_view->viewport(), Qt::LeftButton, Qt::NoModifier, drive_row);
    QVERIFY(flow->calls.isEmpty());  // a double click on a drive does nothing
    QTest::mouseClick(button(drives, "btn_scan"), Qt::LeftButton);
    QCOMPARE(flow->calls, QStringList{"drive scan"});
  }

  // F5 refreshes each page's list; Enter in the list scans the row, as Scan does.
  void keys_refresh_and_scan() {
    const struct {
      bool volumes;
      QStringList calls;
    } cases[] = {{true, {"volume refresh", "volume scan"}}, {false, {"drive refresh", "drive scan"}}};
    for (const auto& c : cases) {
      flow->calls.clear();
      device_page_c* page = nullptr;
      if (c.volumes) {
        auto* volumes = page_on_flow<volume_window_c>();
        volumes->set_volume_list(volume_items());
        page = volumes;
      } else {
        auto* drives = page_on_flow<drive_window_c>();
        drives->set_drive_list(drive_items());
        page = drives;
      }
      page->show();  // as the page flow shows the page it moves to
      flow->activateWindow();
      // The window is made active before focus is set and keys are sent to the view.
      QVERIFY(QTest::qWaitForWindowActive(flow));
      QListView* view = list_of(page);
      view->setFocus();
      view->setCurrentIndex(view->model()->index(1, 0));
      QTest::keyClick(view, Qt::Key_F5);
      QTest::keyClick(view, Qt::Key_Return);
      QCOMPARE(flow->calls, c.calls);
      // Deleting the page leaves flow holding only the next case's page.
      delete page;
    }
  }

  void scan_without_a_row_warns() {
    main_window_c window;
    window.show();
    // init_done is set before on_init_finished, so the window treats start-up as complete.
    init_done.store(true);
    window.on_init_finished();
    window.show_page(1);
    message_answerer answers;
    QTest::mouseClick(button(window.volumes(), "btn_scan"), Qt::LeftButton);
    window.show_page(2);
    QSignalSpy refreshed(window.drives(), &device_page_c::refresh_finished);
    // After a refresh no drive row is current, so the drive page's Scan has no selection. Its
    // warning differs from the volume page's.
    QTest::mouseClick(button(window.drives(), "btn_refresh"), Qt::LeftButton);
    QVERIFY(refreshed.wait(30000));
    QTest::mouseClick(button(window.drives(), "btn_scan"), Qt::LeftButton);
    // One record per message box shown while answers lives: the volume warning first, then the
    // drive warning.
    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(answers.seen[0].text, QString("nothing selected"));
    QCOMPARE(answers.seen[0].title, QString("Tovadrin"));
    QVERIFY(answers.seen[0].has_icon_picture);
    QCOMPARE(answers.seen[1].text, QString("pick a drive"));
    QCOMPARE(window.current(), static_cast<QWidget*>(window.drives()));
  }

  void open_disk_image_adds_and_selects_its_volume() {
    const QString copy = images->path("extra.img");
    QVERIFY(QFile::copy(images->fat32(), copy));
    // The path is canonicalised because the selected volume and drive are compared against this
    // form.
    const QString extra = QString::fromStdString(platform::canonical_path(copy.toStdString()));
    main_window_c window;
    window.show();
    init_done.store(true);
    window.on_init_finished();
    // The third menu action must be the open-image entry; the text check confirms the index.
    QAction* entry = window.menu()->actions()[2];
    QCOMPARE(entry->text(), QString("Open disk image"));
    QSignalSpy opened(window.image_opener(), &image_opener_c::opened);
    choose_file_when_asked(extra);
    entry->trigger();
    QVERIFY(opened.wait(30000));
    // The first argument of opened is the success flag.
    QCOMPARE(opened.takeFirst().at(0).toBool(), true);
    QCOMPARE(window.current(), static_cast<QWidget*>(window.volumes()));  // from home to the new volume
    std::optional<volume_item_s> chosen = window.volumes()->selected_volume();
    QVERIFY(chosen);
    QCOMPARE(chosen->device_name, extra);
    QCOMPARE(chosen->file_system, QString("FAT32"));
    QVERIFY(window.drives()->selected_drive());
    QCOMPARE(window.drives()->selected_drive()->path, extra);
  }

  void a_file_that_cannot_be_opened_says_why_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "gone.img"
                             << "no such file";
    QTest::newRow("a folder") << "folder"
                              << "not an image file";
    QTest::newRow("empty") << "empty.img"
                           << "the file is empty";
  }
  void a_file_that_cannot_be_opened_says_why() {
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // The folder and the empty file are made for every row; the file for the "missing" row is
    // never created.
    QDir(images->path("")).mkpath("folder");
    QFile(images->path("empty.img")).open(QIODevice::WriteOnly);
    main_window_c window;
    window.show();
    init_done.store(true);
    // A failed open must not add a drive, so the count is taken before opening and compared after.
    const size_t drives_before = platform::drives().size();
    QSignalSpy opened(window.image_opener(), &image_opener_c::opened);
    message_answerer answers;
    // open returns true even for a file that then fails; the outcome arrives later through opened.
    QVERIFY(window.image_opener()->open(images->path(name)));
    QVERIFY(opened.wait(30000));
    QCOMPARE(opened.takeFirst().at(0).toBool(), false);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen[0].text.startsWith("cannot be opened: ") && answers.seen[0].text.contains(name) &&
                 answers.seen[0].text.contains(reason),
             qPrintable(answers.seen[0].text));
    QCOMPARE(platform::drives().size(), drives_before);
    // After a failure the window stays on the home page.
    QCOMPARE(window.current(), static_cast<QWidget*>(window.home()));
  }
};

QTEST_MAIN(device_pages_test)
#include "device_pages_test.moc"
