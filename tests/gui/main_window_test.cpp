/*
 * Tests the main window's page switching, its checks before a scan or partition search, closing,
 * and the language menu, all without real disks. A small language file gives short known texts,
 * and the volume and drive lists are fed in by hand. Each test gets a fresh window. arrange() sets
 * the globals init_done and scan_running and puts a volume on the scan page, so the tests rely on
 * cleanup() resetting those globals. Pages are numbered 0 home, 1 volumes, 2 drives, 3 partitions
 * and 4 scan page, as show_page takes them. Message boxes and file dialogs are answered by
 * answerer objects, which also record what was shown.
 */
#include "shell/main_window.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_window.h"
#include "message_answerer.h"
#include "partition/pages/partition_window_c.h"
#include "results/pages/recovery_window.h"
#include "scan_page_fixture.h"
#include "shell/home_window.h"
#include "shell/init.h"
#include "text/language.h"
#include "text/settings.h"

namespace {

// English has every text the tests compare; Deutsch has only menu_help, which gives the language
// menu a second entry to switch to. In the two query texts, %1 and %2 are filled by the window
// with the device and then either the file system or the error.
const char* const language_file =
    "[English]\n"
    "startup_warning=\"still starting\"\n"
    "back_warning=\"stop the scan?\"\n"
    "quit_warning=\"quit while scanning?\"\n"
    "language_warning=\"used from the next start\"\n"
    "main_warning1=\"pick a drive\"\n"
    "main_warning2=\"pick a volume\"\n"
    "scan_nosel_warning=\"nothing selected\"\n"
    "menu_help=\"Help\"\n"
    "menu_exit=\"Exit\"\n"
    "language_restart_query=\"restart now?\"\n"
    "volume_no_engine_query=\"no engine for %1 (%2): deep scan?\"\n"
    "volume_unreadable_warning=\"%1 unreadable: %2\"\n"
    "[Deutsch]\n"
    "menu_help=\"Hilfe\"\n";

// Centres of the three top buttons in window coordinates, indexed by button number minus one. They
// lie in the 100-pixel top margin above the page.
const QPoint top_button_centre[3] = {{57, 60}, {160, 60}, {263, 60}};

// A volume entry whose device name, GUID path and display path are all device; every other field
// except the file system keeps its default.
volume_item_s volume(const QString& device, const QString& file_system) {
  volume_item_s item;
  item.device_name = item.volume_guid_path = device;
  item.display_path = device;
  item.file_system = file_system;
  return item;
}

// A drive entry of 1 MiB (1 << 20 bytes) at path.
drive_item_s drive(const QString& path) {
  drive_item_s item;
  item.path = path;
  item.size = 1 << 20;
  return item;
}

// Sets the current row without a mouse click, or clears it for a negative row. QVERIFY here
// returns only from this helper, so a missing view records a failure while the caller keeps
// running.
void select_row(QWidget* page, const char* view_name, int row) {
  auto* view = page->findChild<QAbstractItemView*>(view_name);
  QVERIFY(view);
  view->setCurrentIndex(row < 0 ? QModelIndex() : view->model()->index(row, 0));
}

// number runs from 1 to 3: 1 is Undelete Files, 2 Partition Recovery and 3 Raw Recovery.
void click_top_button(main_window_c& window, int number) {
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, top_button_centre[number - 1]);
}

}  // namespace

class main_window_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  // Made fresh in init() and deleted in cleanup(), so page and selection state never carry over
  // between tests.
  main_window_c* window = nullptr;

  // A window on `page` with start-up finished, no scan running and the scan page holding a scan.
  void arrange(int page, bool deep = false) {
    // With init_done true, navigation goes through. The FAT32 volume on the scan page lets a test
    // see whether leaving that page cleared it.
    init_done.store(true);
    scan_running = false;
    window->show_page(page);
    window->recovery()->volume = volume("/dev/sdz1", "FAT32");
    window->deep_scan_selected = deep;
  }

 private slots:
  void initTestCase() {
    // No locale variable is left to choose a language, and the empty settings file holds no saved
    // one, so the window starts in English, the file's first section.
    for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
    cwd = new temp_cwd;
    cwd->write("language.ini", language_file);
    cwd->write("Tovadrin.ini", "");
    load_settings();
  }
  void init() {
    window = new main_window_c;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
  }
  void cleanup() {
    delete window;
    // Reset so the next test starts with start-up unfinished and no scan running.
    init_done.store(false);
    scan_running = false;
  }
  void cleanupTestCase() { delete cwd; }

  void a_page_fills_the_frame() {
    // 800 by 600 minus margins of 3 + 3 and 100 + 4 leaves the 794 by 496 page at (3, 100).
    QCOMPARE(window->size(), QSize(800, 600));
    QCOMPARE(window->contentsMargins(), QMargins(3, 100, 3, 4));
    QCOMPARE(window->current(), static_cast<QWidget*>(window->home()));
    QCOMPARE(window->home()->geometry(), QRect(3, 100, 794, 496));
    window->show_page(4);
    QCOMPARE(window->recovery()->geometry(), QRect(3, 100, 794, 496));
    QVERIFY(window->home()->isHidden());
  }

  void navigation_waits_for_startup_data() {
    QTest::addColumn<int>("action");  // 0 home start, 1 home resume, 2-4 top buttons 1-3
    for (int action = 0; action < 5; ++action) QTest::newRow(qPrintable(QString::number(action))) << action;
  }
  void navigation_waits_for_startup() {
    QFETCH(int, action);
    // With start-up unfinished, each of the five routes must show one OK-only warning and leave
    // home as the current page.
    init_done.store(false);
    message_answerer answers;
    if (action == 0) QTest::mouseClick(window->home()->findChild<QPushButton*>("btn_start"), Qt::LeftButton);
    if (action == 1) QTest::mouseClick(window->home()->findChild<QPushButton*>("btn_resume"), Qt::LeftButton);
    if (action >= 2) click_top_button(*window, action - 1);
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].title, QString("Tovadrin"));
    QCOMPARE(answers.seen[0].text, QString("still starting"));
    QCOMPARE(answers.seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(answers.seen[0].has_icon_picture);
    QCOMPARE(window->current(), static_cast<QWidget*>(window->home()));
  }

  void top_buttons_lead_to_their_pages_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("deep_before");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("deep_after");
    // Button 3 lands on the same volume page as button 1 and differs only in setting
    // deep_scan_selected.
    QTest::newRow("undelete clears deep") << 1 << true << 1 << false;
    QTest::newRow("partition keeps deep") << 2 << true << 2 << true;
    QTest::newRow("raw sets deep") << 3 << false << 1 << true;
  }
  void top_buttons_lead_to_their_pages() {
    QFETCH(int, button);
    QFETCH(bool, deep_before);
    QFETCH(int, page);
    QFETCH(bool, deep_after);
    // Starting on the scan page lets the last check show that each top button leaves it and drops
    // its volume.
    arrange(4, deep_before);
    message_answerer answers;
    click_top_button(*window, button);
    QVERIFY(answers.seen.isEmpty());
    QWidget* const pages[] = {window->home(), window->volumes(), window->drives()};
    QCOMPARE(window->current(), pages[page]);
    QVERIFY(window->current()->isVisible());
    QCOMPARE(window->deep_scan_selected, deep_after);
    QVERIFY(!window->recovery()->volume);  // the scan page was left
  }

  void the_home_start_keeps_the_scan_mode() {
    // The home start button leads to the volume page without touching deep_scan_selected, unlike
    // top buttons 1 and 3.
    arrange(0, true);
    QTest::mouseClick(window->home()->findChild<QPushButton*>("btn_start"), Qt::LeftButton);
    QCOMPARE(window->current(), static_cast<QWidget*>(window->volumes()));
    QVERIFY(window->deep_scan_selected);
  }

  void a_running_scan_is_ended_only_on_yes_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
  }
  void a_running_scan_is_ended_only_on_yes() {
    QFETCH(int, answer);
    QFETCH(bool, leaves);
    for (int route = 0; route < 2; ++route) {  // top button 2, then the scan page's back button
      arrange(4);
      scan_running = true;
      // Each route asks one Yes/No question. On No, the scan page stays with its volume; on Yes,
      // the route's target page shows and the volume is cleared. Top button 2 leads to the drives
      // page, the back button to the volume page.
      message_answerer answers({QMessageBox::StandardButton(answer)});
      if (route == 0) click_top_button(*window, 2);
      if (route == 1)
        QTest::mouseClick(window->recovery()->findChild<QPushButton*>("btn_back"), Qt::LeftButton);
      QCOMPARE(answers.seen.size(), 1);
      QCOMPARE(answers.seen[0].text, QString("stop the scan?"));
      QCOMPARE(answers.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
      QWidget* target = route == 0 ? static_cast<QWidget*>(window->drives()) : window->volumes();
      QCOMPARE(window->current(), leaves ? target : static_cast<QWidget*>(window->recovery()));
      QCOMPARE(bool(window->recovery()->volume), !leaves);
    }
  }

  void back_buttons_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("volume page to home") << 1 << 0;
    QTest::newRow("drive page to home") << 2 << 0;
    QTest::newRow("partition page to the drive page") << 3 << 2;
    QTest::newRow("scan page to the volume page") << 4 << 1;
  }
  void back_buttons() {
    QFETCH(int, from);
    QFETCH(int, to);
    arrange(from);
    // A search long enough to be running when Back is pressed: a large sparse image.
    QTemporaryDir images;
    drive_item_s big = drive(images.path() + "/big.img");
    // 64ull keeps the shift in 64 bits, since 64 << 30 would overflow an int. resize only sets the
    // length, so the file stays sparse.
    big.size = 64ull << 30;
    QFile file(big.path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(big.size)));
    file.close();
    window->partitions()->start_search(big);
    QVERIFY(window->partitions()->is_searching());
    QWidget* const pages[] = {window->home(), window->volumes(), window->drives(), window->partitions(),
                              window->recovery()};
    QTest::mouseClick(pages[from]->findChild<QPushButton*>("btn_back"), Qt::LeftButton);
    QCOMPARE(window->current(), pages[to]);
    // Only Back on the partition page (from 3) ends the search. From the other pages it keeps
    // running, so stop_search is called afterwards to let the next row start idle.
    QCOMPARE(window->partitions()->is_searching(), from != 3);
    window->partitions()->stop_search();
  }

  void volume_scan_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("deep");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("answer");
    // Row -1 clears the selection, and row 0 is the header entry, which gets its own text and
    // title. Page 1 means the window stays on the volume page and 4 that the scan page opens;
    // answer 0 means no message box is expected.
    QTest::newRow("no row") << -1 << false << "nothing selected"
                            << "Tovadrin" << 1 << 0;
    QTest::newRow("header row") << 0 << false << "pick a volume"
                                << "Quillmere" << 1 << 0;
    QTest::newRow("FAT volume") << 1 << false << ""
                                << "" << 4 << 0;
    QTest::newRow("exFAT scanned by its engine") << 2 << false << ""
                                                 << "" << 4 << 0;
    QTest::newRow("exFAT in deep mode") << 2 << true << ""
                                        << "" << 4 << 0;
    // No engine reads ext4: the deep scan is offered instead, and runs only when taken.
    QTest::newRow("ext4, deep scan taken") << 3 << false << "no engine for /dev/sdz3 (ext4): deep scan?"
                                           << "Tovadrin" << 4 << int(QMessageBox::Yes);
    QTest::newRow("ext4, deep scan refused") << 3 << false << "no engine for /dev/sdz3 (ext4): deep scan?"
                                             << "Tovadrin" << 1 << int(QMessageBox::No);
    QTest::newRow("ext4 in deep mode") << 3 << true << ""
                                       << "" << 4 << 0;
    // A volume the user may not read says why, once, with the device named once.
    QTest::newRow("unreadable") << 4 << false << "/dev/sdz4 unreadable: Permission denied"
                                << "Tovadrin" << 1 << 0;
  }
  void volume_scan() {
    QFETCH(int, row);
    QFETCH(bool, deep);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(int, page);
    QFETCH(int, answer);
    arrange(1, deep);
    // Clears the volume arrange() put on the scan page, so the check after Scan sees only what
    // this click set.
    window->recovery()->leave_page();
    volume_item_s unreadable = volume("/dev/sdz4", "FAT32");
    unreadable.readable = false;
    unreadable.read_error = "Permission denied";
    // The list order fixes the rows: 0 header, 1 FAT16, 2 exFAT, 3 ext4, 4 the unreadable FAT32.
    // Row N is therefore /dev/sdzN, as the device check below assumes.
    window->volumes()->set_volume_list(std::make_shared<const std::vector<volume_item_s>>(
        std::vector<volume_item_s>{volume_item_s{}, volume("/dev/sdz1", "FAT16"),
                                   volume("/dev/sdz2", "exFAT"), volume("/dev/sdz3", "ext4"), unreadable}));
    select_row(window->volumes(), "lv_volumes", row);
    message_answerer answers({QMessageBox::StandardButton(answer)});
    QTest::mouseClick(window->volumes()->findChild<QPushButton*>("btn_scan"), Qt::LeftButton);
    QCOMPARE(answers.seen.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
      QCOMPARE(answers.seen[0].text, message);
      QCOMPARE(answers.seen[0].title, title);
    }
    QCOMPARE(window->current(), page == 4 ? static_cast<QWidget*>(window->recovery()) : window->volumes());
    if (page == 4) {
      QCOMPARE(window->recovery()->volume->device_name, QString("/dev/sdz%1").arg(row));
      // ext4 reaches the scan page only through the deep-scan offer, so it always runs deep; for
      // example, row 3 with deep false still gives deep_mode true.
      QCOMPARE(window->recovery()->deep_mode, deep || row == 3);
      QCOMPARE(window->deep_scan_selected, deep);  // a deep scan taken once does not change the mode
      // Ends the scan that was started, so the next row does not begin with one running.
      window->recovery()->abort_scan();
    }
  }

  // The volume page says which scan its Scan button runs, as the top buttons chose.
  void volume_page_shows_the_scan_mode() {
    arrange(0);
    click_top_button(*window, 3);  // Raw Recovery
    QCOMPARE(window->current(), static_cast<QWidget*>(window->volumes()));
    // The volume page's mode follows whichever of buttons 1 and 3 was pressed last, even while
    // that page is already current.
    QVERIFY(window->volumes()->deep_mode());
    click_top_button(*window, 1);  // Undelete Files
    QVERIFY(!window->volumes()->deep_mode());
  }

  void drive_scan_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("searches");
    QTest::newRow("no row") << -1 << false;
    QTest::newRow("header row") << 0 << false;
    QTest::newRow("a drive") << 1 << true;
    QTest::newRow("a drive the user may not read") << 2 << false;
  }
  void drive_scan() {
    QFETCH(int, row);
    QFETCH(bool, searches);
    arrange(2);
    const auto& searched = window->partitions()->searched_drive();
    // Holds the path of any earlier search, so a refused Scan can be shown to leave it as it was.
    const QString before = searched ? searched->path : QString();
    drive_item_s locked = drive("/dev/sdy");
    locked.read_error = "Permission denied";
    // Row 0 is the header, row 1 the readable /dev/sdz, and row 2 /dev/sdy with a read error. The
    // locked drive is refused with its own error text; the header row and an empty selection get
    // the pick-a-drive warning.
    window->drives()->set_drive_list(std::make_shared<const std::vector<drive_item_s>>(
        std::vector<drive_item_s>{drive_item_s{}, drive("/dev/sdz"), locked}));
    select_row(window->drives(), "lv_drives", row);
    message_answerer answers;
    QTest::mouseClick(window->drives()->findChild<QPushButton*>("btn_scan"), Qt::LeftButton);
    QCOMPARE(answers.seen.size(), searches ? 0 : 1);
    if (!searches)
      QCOMPARE(answers.seen[0].text,
               row == 2 ? QString("/dev/sdy unreadable: Permission denied") : "pick a drive");
    QCOMPARE(window->current(), searches ? static_cast<QWidget*>(window->partitions()) : window->drives());
    QCOMPARE(searched ? searched->path : QString(), searches ? QString("/dev/sdz") : before);
    window->partitions()->stop_search();
  }

  void resume_with_nothing_loaded_stays_home() {
    arrange(0);
    // An empty answer cancels the file dialog, and answered proves the dialog was opened.
    file_dialog_answerer cancel({});
    QTest::mouseClick(window->home()->findChild<QPushButton*>("btn_resume"), Qt::LeftButton);
    QVERIFY(cancel.answered);
    QCOMPARE(window->current(), static_cast<QWidget*>(window->home()));
  }

  void close_asks_only_while_scanning_data() {
    QTest::addColumn<bool>("scanning");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("by_manager");  // closed by the window manager, not the window's button
    QTest::newRow("idle") << false << 0 << true << false;
    QTest::newRow("scanning, no") << true << int(QMessageBox::No) << false << false;
    QTest::newRow("scanning, yes") << true << int(QMessageBox::Yes) << true << false;
    QTest::newRow("window manager, scanning, no") << true << int(QMessageBox::No) << false << true;
    QTest::newRow("window manager, scanning, yes") << true << int(QMessageBox::Yes) << true << true;
  }
  void close_asks_only_while_scanning() {
    QFETCH(bool, scanning);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, by_manager);
    arrange(0);
    scan_running = scanning;
    message_answerer answers({QMessageBox::StandardButton(answer)});
    // close() goes through the same close event a window manager close would.
    if (by_manager)
      window->close();
    else
      QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, QPoint(784, 10));  // the close button
    // A question comes only while scanning; the window closes when idle or on Yes.
    QCOMPARE(answers.seen.size(), scanning ? 1 : 0);
    if (scanning) QCOMPARE(answers.seen[0].text, QString("quit while scanning?"));
    QCOMPARE(window->isVisible(), !closes);
  }

  // The languages in file order with the current one ticked; another one is written at once and
  // a restart is offered: No keeps the window as it is, Yes closes it for main to start again.
  void language_menu_writes_only_a_change_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("restart later") << int(QMessageBox::No);
    QTest::newRow("restart now") << int(QMessageBox::Yes);
  }
  void language_menu_writes_only_a_change() {
    QFETCH(int, answer);
    // The first main-menu entry holds the language submenu, with one action per section of the
    // language file, in file order.
    QMenu* languages = window->menu()->actions()[0]->menu();
    QVERIFY(languages);
    const QList<QAction*> entries = languages->actions();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0]->text(), QString("English"));
    QCOMPARE(entries[1]->text(), QString("Deutsch"));
    QVERIFY(entries[0]->isChecked() && !entries[1]->isChecked());
    const QString ini = cwd->path() + "/Tovadrin.ini";
    // The settings file is removed so the check after picking the current language proves nothing
    // was written.
    QFile::remove(ini);

    message_answerer answers({QMessageBox::StandardButton(answer)});
    entries[0]->trigger();  // the current language
    QVERIFY(answers.seen.isEmpty());
    QVERIFY(!QSettings(ini, QSettings::IniFormat).contains("language"));

    entries[1]->trigger();
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen[0].text, QString("restart now?"));
    QCOMPARE(answers.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value("language").toString(), QString("Deutsch"));
    QCOMPARE(language_index, 1);
    QVERIFY(entries[1]->isChecked() && !entries[0]->isChecked());
    // The fifth menu entry keeps the English "Help" even though Deutsch has "Hilfe".
    QCOMPARE(window->menu()->actions()[4]->text(), QString("Help"));  // texts stay until restart
    const bool now = answer == QMessageBox::Yes;
    QCOMPARE(window->restart_wanted(), now);
    QCOMPARE(window->isVisible(), !now);
    current_language = "English";  // back for the other tests
    language_index = 0;
  }

  void startup_thread_hands_over_the_lists() {
    // Cleared so the check after the thread shows that init_c set it.
    init_done.store(false);
    init_c init;
    connect(&init, &init_c::init_finished, window, &main_window_c::on_init_finished);
    QSignalSpy finished(&init, &init_c::init_finished);
    init.start();
    QVERIFY(finished.wait(10000));
    QVERIFY(init.wait(10000));
    QVERIFY(init_done.load());
    // The window takes the lists over in its own event turn, so queued events are processed before
    // the view's model is read.
    QCoreApplication::processEvents();
    auto* view = window->volumes()->findChild<QAbstractItemView*>("lv_volumes");
    QVERIFY(view && view->model());
    QVERIFY(view->model()->rowCount() >= 1);  // at least the header row
  }
};

QTEST_MAIN(main_window_test)
#include "main_window_test.moc"
