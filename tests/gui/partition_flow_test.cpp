// A user's partition repair through the whole window, on the real platform (run by
// partition_flow_xcb.sh under Xvfb): Partition Recovery, the image in the drive list, Scan, wait
// for the search, Repair, Yes, and the outcome acknowledged. The script then checks the disk with
// independent tools. TOVADRIN_IMAGE names the image; TOVADRIN_SCREENSHOT, when set, is where a
// picture of the partition page with its finds is saved.
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "devices/device_argument.h"
#include "devices/pages/drive_window.h"
#include "message_answerer.h"
#include "partition/pages/partition_window_c.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/settings.h"

class partition_flow_test : public QObject {
  Q_OBJECT

 private slots:
  void repair_a_lost_table_from_the_window() {
    const QString image = qEnvironmentVariable("TOVADRIN_IMAGE");
    QVERIFY(!image.isEmpty());
    load_settings();
    main_window_c window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    drive_item_s drive;
    QString error;
    QVERIFY2(drive_from_argument(image, &drive, &error), qPrintable(error));
    init_done.store(true);
    window.drives()->set_drive_list(
        std::make_shared<const std::vector<drive_item_s>>(std::vector<drive_item_s>{drive_item_s{}, drive}));

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 60));  // Partition Recovery
    QCOMPARE(window.current(), static_cast<QWidget*>(window.drives()));
    auto* list = window.drives()->findChild<QAbstractItemView*>("lv_drives");
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::mouseClick(window.drives()->findChild<QPushButton*>("btn_scan"), Qt::LeftButton);
    QCOMPARE(window.current(), static_cast<QWidget*>(window.partitions()));

    partition_window_c* page = window.partitions();
    QTRY_VERIFY_WITH_TIMEOUT(!page->is_searching(), 120000);
    auto* repair = page->findChild<QPushButton*>("btn_repair");
    QTRY_VERIFY(repair->isEnabled());
    QTest::qWait(900);  // two repaints of the frame, so the bar shows the end
    const QString screenshot = qEnvironmentVariable("TOVADRIN_SCREENSHOT");
    if (!screenshot.isEmpty()) {
      const QRect frame = window.frameGeometry();
      QVERIFY(
          QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), 800, 600).save(screenshot));
    }

    message_answerer answers({QMessageBox::Yes, QMessageBox::Yes});
    QTest::mouseClick(repair, Qt::LeftButton);
    QCOMPARE(answers.seen.size(), 2);
    qInfo().noquote() << "question:" << answers.seen[0].text;
    qInfo().noquote() << "outcome:" << answers.seen[1].text;
    QVERIFY(answers.seen[1].text.contains("mbr-backup-"));
  }
};

QTEST_MAIN(partition_flow_test)
#include "partition_flow_test.moc"
