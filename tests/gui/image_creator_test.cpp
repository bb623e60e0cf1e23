/*
 * Drives the disk-imaging flow of the main window against an 8 MiB file that initTestCase attaches
 * as a drive. Each test gets a fresh main window marked as started, starts a copy through
 * image_creator()->create or the menu entry, and waits on the finished signal, whose first
 * argument tells success. A message_answerer catches the one message box each run shows so its
 * text can be checked. Results are checked on the target's bytes, the .map file beside it, and the
 * global list from drive_items().
 */
#include "shell/image_creator.h"

#include <QAction>
#include <QComboBox>
#include <QInputDialog>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "../text/temp_cwd.h"
#include "devices/drive_discovery.h"
#include "devices/pages/drive_window.h"
#include "message_answerer.h"
#include "scan_page_fixture.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/language.h"

// "Create disk image…" in the main window, copying an image file attached as a drive: the whole
// copy attached as a new drive, Cancel, a refused target, and the menu's questions.
class image_creator_test : public QObject {
  Q_OBJECT

  temp_cwd* cwd = nullptr;
  // Kept in canonical form because listed() compares drive paths as exact strings.
  QString source;
  main_window_c* window = nullptr;

  // Linear search of the global drive list by exact path; it returns true on the first match.
  bool listed(const QString& path) {
    for (const drive_item_s& drive : *drive_items())
      if (drive.path == path) return true;
    return false;
  }
  QString canonical(const QString& path) {
    return QString::fromStdString(platform::canonical_path(path.toStdString()));
  }

 private slots:
  void initTestCase() {
    cwd = new temp_cwd;
    load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true);
    // 8 MiB of zeros with "sector N" written at the start of each 512-byte sector, so sectors
    // differ from one another and a shifted copy would not compare equal. For example, offset 1024
    // holds "sector 2".
    QByteArray bytes(8 << 20, '\0');
    for (int i = 0; i < bytes.size(); i += 512) std::snprintf(bytes.data() + i, 16, "sector %d", i / 512);
    cwd->write("source.img", bytes);
    source = canonical(cwd->path() + "/source.img");
    image_volume(source);  // attaches it and lists its volumes
    // The drive list is rebuilt after attaching so that listed() can find the source.
    enumerate_drives();
    QVERIFY(listed(source));
  }
  // Runs before each test: it sets init_done and calls on_init_finished by hand instead of running
  // init_c, so the window accepts its menu and pages at once.
  void init() {
    window = new main_window_c;
    window->show();
    init_done.store(true);
    window->on_init_finished();
  }
  void cleanup() { delete window; }
  void cleanupTestCase() { delete cwd; }

  void a_whole_copy_is_reported_and_attached() {
    const QString image = cwd->path() + "/copy.img";
    QSignalSpy done(window->image_creator(), &image_creator_c::finished);
    message_answerer answers;
    // create returns true once the copy has started, and the progress dialog is up while it runs.
    QVERIFY(window->image_creator()->create(source, image));
    QVERIFY(window->image_creator()->progress_dialog()->isVisible());
    QVERIFY(done.wait(60000));
    QCOMPARE(done.takeFirst().at(0).toBool(), true);
    // The 8.00M in the text matches the 8 << 20 bytes of the source.
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen[0].text.startsWith("The disk image " + image + " has been made: 8.00M copied") &&
                 answers.seen[0].text.contains("It is now listed as a disk"),
             qPrintable(answers.seen[0].text));
    QVERIFY(!window->image_creator()->progress_dialog()->isVisible());
    // The copy must equal the source byte for byte and leave a .map file beside it. The new drive
    // must be both listed and selected on the drive page.
    QCOMPARE(file_bytes(image), file_bytes(source));
    QVERIFY(QFile::exists(image + ".map"));
    QVERIFY(listed(canonical(image)));
    QCOMPARE(window->drives()->selected_drive()->path, canonical(image));
  }

  void cancel_stops_and_nothing_is_attached() {
    const QString image = cwd->path() + "/stopped.img";
    // Counted before the copy, so the check after it shows that a stopped copy added no drive.
    const size_t drives_before = drive_items()->size();
    QSignalSpy done(window->image_creator(), &image_creator_c::finished);
    message_answerer answers;
    QVERIFY(window->image_creator()->create(source, image));
    // The first QPushButton found in the progress dialog is taken as Cancel; pressing it ends the
    // copy with finished(false).
    window->image_creator()->progress_dialog()->findChild<QPushButton*>()->click();  // Cancel
    QVERIFY(done.wait(60000));
    QCOMPARE(done.takeFirst().at(0).toBool(), false);
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen[0].text.startsWith("Imaging was stopped") &&
                 answers.seen[0].text.contains(image + ".map"),
             qPrintable(answers.seen[0].text));
    QCOMPARE(drive_items()->size(), drives_before);
    QVERIFY(!listed(canonical(image)));
  }

  void a_target_holding_data_without_its_map_is_refused() {
    // 4096 bytes of 'x' with no taken.img.map beside them. create refuses at once (returns false,
    // nothing running), shows one error, and leaves the file as it was.
    cwd->write("taken.img", QByteArray(4096, 'x'));
    message_answerer answers;
    QVERIFY(!window->image_creator()->create(source, cwd->path() + "/taken.img"));
    QVERIFY(!window->image_creator()->running());
    QCOMPARE(answers.seen.size(), 1);
    QVERIFY2(answers.seen[0].text.startsWith("The disk image could not be made: "),
             qPrintable(answers.seen[0].text));
    QCOMPARE(file_bytes(cwd->path() + "/taken.img"), QByteArray(4096, 'x'));
  }

  // The menu entry asks for the disk (listed with its size) and the file, then copies.
  void the_menu_entry_asks_for_the_disk_and_the_file() {
    // The fourth action of the main menu must be the imaging entry.
    QAction* entry = window->menu()->actions()[3];
    QCOMPARE(entry->text(), language_text("menu_create_image"));
    const QString image = cwd->path() + "/from_menu.img";
    QStringList offered;
    // Polls every 20 ms for the modal input dialog. While none is visible it returns early; once
    // one is, it records the combo items, picks the entry for the source, and accepts.
    QTimer pick;
    connect(&pick, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) return;
      offered = dialog->comboBoxItems();
      for (const QString& item : offered)
        if (item.startsWith(source + " (")) dialog->setTextValue(item);
      dialog->accept();
    });
    pick.start(20);
    // Supplies image as the chosen file name when the file dialog opens.
    file_dialog_answerer name(image);
    QSignalSpy done(window->image_creator(), &image_creator_c::finished);
    message_answerer answers;
    entry->trigger();
    QVERIFY(done.wait(60000));
    // Each entry is the path with its size in brackets: 8.00M for the 8 MiB source.
    QVERIFY(offered.contains(source + " (8.00M)"));
    QCOMPARE(file_bytes(image), file_bytes(source));
  }
};

QTEST_MAIN(image_creator_test)
#include "image_creator_test.moc"
