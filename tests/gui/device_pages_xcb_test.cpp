// The volume and drive pages in the real program window on the X11 platform (run under Xvfb):
// started with two disk images as `tovadrin disk.img fat32.img` is, driven by mouse clicks, and
// compared with what tovadrin-cli lists; from the drive page on to the partition search of the
// disk. With TOVADRIN_SCREENSHOTS set to a folder it also takes home_page.png, volume_page.png,
// scan_page.png, drive_page.png and partition_page.png there, in the language LANGUAGE names
// (English without it).
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "devices/pages/drive_model.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_model.h"
#include "devices/pages/volume_window.h"
#include "message_answerer.h"
#include "page_images.h"
#include "partition/pages/partition_window_c.h"
#include "results/pages/recovery_window.h"
#include "shell/home_window.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/settings.h"

namespace {

// One field of each JSON line `tovadrin-cli --json COMMAND disk.img fat32.img` prints.
QStringList cli_list(const QString& command, const char* field, const page_images& images) {
  QProcess cli;
  cli.start(TOVADRIN_CLI, {"--json", command, images.disk(), images.fat32()});
  if (!cli.waitForFinished(60000)) return {};
  QStringList values;
  for (const QByteArray& line : cli.readAllStandardOutput().split('\n'))
    if (!line.isEmpty()) values << QJsonDocument::fromJson(line).object().value(field).toString();
  return values;
}

void screenshot(main_window_c* window, const char* name) {
  const QString folder = qEnvironmentVariable("TOVADRIN_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QTest::qWait(600);  // the frame repaints every 400 ms
  const QPoint at = window->geometry().topLeft();
  window->screen()->grabWindow(0, at.x(), at.y(), 800, 600).save(folder + "/" + name);
}

}  // namespace

class device_pages_xcb_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  page_images* images = nullptr;
  main_window_c* window = nullptr;
  init_c* init = nullptr;

  // Clicks the middle of a row of a page's list, as a user does.
  void click_row(QListView* view, int row) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(row, 0)).center());
  }

 private slots:
  void initTestCase() {
    // Run through run_under_xvfb.sh, which skips where Xvfb is missing; elsewhere it would test
    // nothing, which is no pass.
    if (QGuiApplication::platformName() != "xcb") QFAIL("needs the X11 platform (run it under Xvfb)");
    for (const char* v : {"LC_ALL", "LC_MESSAGES"}) unsetenv(v);
    setenv("LANG", "C.UTF-8", 1);  // English, unless LANGUAGE names the language of the screenshots
    cwd = new temp_cwd;
    QVERIFY(QFile::copy(TOVADRIN_SOURCE_DIR "/lang/language.ini", cwd->path() + "/language.ini"));
    load_settings();
    images = new page_images;
    QREQUIRE_FIXTURE(images->made());
    QVERIFY(images->attach());  // as main() does with its arguments
    window = new main_window_c;
    init = new init_c;
    connect(init, &init_c::init_finished, window, &main_window_c::on_init_finished);
    QSignalSpy finished(init, &init_c::init_finished);
    init->start();
    window->move(0, 0);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    // The window takes the lists over in its own thread's turn, after the signal was counted.
    QTRY_VERIFY_WITH_TIMEOUT(window->volumes()->model() && window->drives()->model(), 60000);
  }
  void cleanupTestCase() {
    if (init) init->wait();
    delete window;
    delete init;
    delete images;
    delete cwd;
  }

  void start_scan_lists_the_volumes_and_scan_leads_on() {
    QCOMPARE(window->size(), QSize(800, 600));
    screenshot(window, "home_page.png");
    QTest::mouseClick(window->home()->findChild<QPushButton*>("btn_start"), Qt::LeftButton);
    volume_window_c* page = window->volumes();
    QCOMPARE(window->current(), static_cast<QWidget*>(page));
    QCOMPARE(page->geometry(), QRect(3, 100, 794, 496));
    auto* view = page->findChild<QListView*>("lv_volumes");
    QCOMPARE(view->geometry().topLeft(), QPoint(25, 45));

    QStringList rows;
    for (int row = 0; row < page->model()->rowCount(); ++row) {
      QCOMPARE(view->visualRect(page->model()->index(row, 0)).height(), 30);
      rows << page->model()->item(row)->device_name;
    }
    QCOMPARE(rows.takeFirst(), QString());  // the header row
    QCOMPARE(rows, cli_list("volumes", "device_name", *images));
    QVERIFY(rows.contains(images->disk() + "#3") && rows.contains(images->fat32()));

    const int fat = rows.indexOf(images->disk() + "#1") + 1;
    click_row(view, fat);
    QCOMPARE(view->currentIndex().row(), fat);
    screenshot(window, "volume_page.png");
    // The scan runs on the scan page; its end may ask about a deep scan, answered No.
    message_answerer answers({QMessageBox::No});
    QTest::mouseClick(page->findChild<QPushButton*>("btn_scan"), Qt::LeftButton);
    QCOMPARE(window->current(), static_cast<QWidget*>(window->recovery()));
    QTRY_VERIFY_WITH_TIMEOUT(!scan_running, 60000);
    QTest::qWait(300);
    screenshot(window, "scan_page.png");
  }

  void partition_recovery_lists_the_drives_and_scan_leads_on() {
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 60));  // Partition Recovery
    drive_window_c* page = window->drives();
    QCOMPARE(window->current(), static_cast<QWidget*>(page));
    QCOMPARE(page->geometry(), QRect(3, 100, 794, 496));
    auto* view = page->findChild<QListView*>("lv_drives");
    QCOMPARE(view->geometry().topLeft(), QPoint(25, 45));

    QStringList rows;
    for (int row = 0; row < page->model()->rowCount(); ++row) {
      QCOMPARE(view->visualRect(page->model()->index(row, 0)).height(), 30);
      rows << page->model()->item(row)->path;
    }
    QCOMPARE(rows.takeFirst(), QString());
    QCOMPARE(rows, cli_list("drives", "path", *images));

    click_row(view, rows.indexOf(images->disk()) + 1);
    screenshot(window, "drive_page.png");
    QTest::mouseClick(page->findChild<QPushButton*>("btn_scan"), Qt::LeftButton);
    QCOMPARE(window->current(), static_cast<QWidget*>(window->partitions()));
    // The FAT32 and NTFS partitions (the search looks for those two kinds); the search may not
    // have begun when the page shows, so wait for its finds rather than for "not searching".
    QTRY_COMPARE_WITH_TIMEOUT(window->partitions()->findChild<QListView*>("lv_volumes")->model()->rowCount(),
                              2, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!window->partitions()->is_searching(), 60000);
    screenshot(window, "partition_page.png");
  }
};

QTEST_MAIN(device_pages_xcb_test)
#include "device_pages_xcb_test.moc"
