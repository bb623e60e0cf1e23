/*
 * Checks that every picture the pages, the frame and the buttons load decodes from the compiled-in
 * resource tree. Where a size is given, the picture must have exactly that size.
 * picture_is_there_data builds one row per path through add. A default QSize, being invalid, means
 * only presence is checked. It also checks that the scan animation really changes between frames,
 * and how the language-dependent picture paths and the button style string are built.
 */
#include <QImageReader>
#include <QMovie>
#include <QtTest>

#include "skin/button_style.h"
#include "skin/picture_paths.h"
#include "text/language.h"

// Every picture a page, the frame or a button loads, present in the compiled-in tree at the size
// its place on screen expects.
class pictures_test : public QObject {
  Q_OBJECT

  static void add(const QString& path, QSize size) { QTest::newRow(qPrintable(path)) << path << size; }

 private slots:
  void picture_is_there_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const QString root = ":/images/";
    add(root + "system/so.png", {800, 100});
    add(root + "system/sl.png", {3, 539});
    add(root + "system/sr.png", {3, 539});
    add(root + "system/su.png", {10, 4});
    add(root + "top/logo.png", {107, 77});
    add(root + "background/bai.png", {5, 50});
    add(root + "home/wenzi.png", {692, 188});
    add(root + "partition_search/check1.png", {14, 14});
    add(root + "partition_search/check2.png", {14, 14});
    add(root + "partition_search/green.png", {6, 18});
    add(root + "partition_search/red.png", {6, 18});
    for (const char* name : {"partition_search/drives.png", "partition_search/icon_found1.png",
                             "partition_search/loding_on.png", "recovery/folder.png", "top.ico"}) {
      // Empty size: only that these decode.
      add(root + name, {});
    }
    // Each state from 1 to 3 has its own file. Each of the ten language folders adds five pictures
    // per state, so 10 * 5 * 3 = 150 rows come from multilang alone.
    for (int state = 1; state <= 3; ++state) {
      for (const char* name : {"quiButton", "maxButton", "minButton", "settingButton", "resumeButton"}) {
        add(root + QString("system/%1%2.png").arg(name).arg(state), {30, 21});
      }
      add(root + QString("home/buttonscan%1.png").arg(state), {111, 41});
      add(root + QString("home/buttonrecovery%1.png").arg(state), {121, 41});
      for (const char* name : {"btn_wai", "btn_start"}) {
        add(root + QString("partition_search/%1_%2.png").arg(name).arg(state), {});
      }
      for (const char* code : {"cn", "de", "en", "es", "fr", "hk", "it", "jp", "nl", "pt"}) {
        const QString folder = root + "multilang/" + code + "/";
        for (int button = 1; button <= 3; ++button) {
          add(folder + QString("btn_top%1%2.png").arg(button).arg(state), {95, 70});
        }
        add(folder + QString("btn_start_scan%1.png").arg(state), {330, 106});
        add(folder + QString("btn_resume_recovery%1.png").arg(state), {323, 106});
      }
    }
  }
  void picture_is_there() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    // A default QSize is (-1, -1), which is invalid, so the size check is skipped.
    if (size.isValid()) QCOMPARE(image.size(), size);
  }

  void scan_animation_moves() {
    QMovie movie(":/images/recovery/ani.gif");
    QVERIFY(movie.isValid());
    QVERIFY(movie.frameCount() > 1);
    QVERIFY(movie.jumpToFrame(0));
    const QImage first = movie.currentImage();
    QVERIFY(movie.jumpToNextFrame());
    // Fails for a single frame or for frames that are alike.
    QVERIFY(movie.currentImage() != first);
  }

  // Button pictures follow the current language's folder.
  void localised_paths_and_style() {
    // Sets the language globals directly, with no language file loaded. Index 1 selects Deutsch,
    // whose folder the expected paths show as de.
    language_names = {"English", "Deutsch"};
    language_index = 1;
    QCOMPARE(top_button_image(2, 3), QString(":/images/multilang/de/btn_top23.png"));
    // These two helpers return paths without the leading colon, unlike top_button_image.
    QCOMPARE(start_scan_image(1), QString("/images/multilang/de/btn_start_scan1.png"));
    QCOMPARE(resume_recovery_image(2), QString("/images/multilang/de/btn_resume_recovery2.png"));
    language_index = 0;
    // button_style puts ":" before each path in url(), so "/a1.png" becomes ":/a1.png".
    QCOMPARE(button_style("/a1.png", "/a2.png", "/a3.png"),
             QString("QPushButton{ border-image: url(:/a1.png); }QPushButton:hover{ border-image: "
                     "url(:/a2.png);}QPushButton:pressed{  border-image: url(:/a3.png);}"
                     "QPushButton:focus{ text-decoration: underline; }"));
  }
};

QTEST_MAIN(pictures_test)
#include "pictures_test.moc"
