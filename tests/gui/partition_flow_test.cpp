// A user's partition repair through the whole window, on the real platform (run by
// partition_flow_xcb.sh under Xvfb): Partition Recovery, the image in the drive list, Scan, wait
// for the search, Repair, Yes, and the outcome acknowledged; once for a disk whose MBR was lost
// (TOVADRIN_IMAGE) and once for a GPT disk whose both GPT copies were lost (TOVADRIN_GPT_IMAGE,
// repaired through the GPT option, which the page turns on by itself for a disk that shows a
// protective MBR). The question defaults to No and names the disk; once the table is written the
// image's partitions are on the volume page without a Refresh, and Back leads to the drive page.
// The script then checks the disks with independent tools. TOVADRIN_SCREENSHOT and
// TOVADRIN_GPT_SCREENSHOT, when set, are where pictures of the partition page with its finds are
// saved.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "devices/device_argument.h"
#include "devices/pages/drive_window.h"
#include "devices/pages/volume_model.h"
#include "devices/pages/volume_window.h"
#include "message_answerer.h"
#include "partition/pages/partition_window_c.h"
#include "shell/init.h"
#include "shell/main_window.h"
#include "text/settings.h"

namespace {

bool volume_listed(const main_window_c& window, const QString& name) {
  const volume_model_c* model = window.volumes()->model();
  for (int row = 1; model && row < model->rowCount(); ++row)
    if (model->item(row)->device_name == name) return true;
  return false;
}

}  // namespace

class partition_flow_test : public QObject {
  Q_OBJECT

 private slots:
  void repair_a_lost_table_from_the_window() {
    const QString image = qEnvironmentVariable("TOVADRIN_IMAGE");
    if (image.isEmpty()) QSKIP("TOVADRIN_IMAGE is not set");
    const QList<message_answerer::seen_s> seen =
        repair(image, qEnvironmentVariable("TOVADRIN_SCREENSHOT"), false);
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].text.contains("no valid partition table"));
    QVERIFY(seen[1].text.contains("mbr-backup-"));
  }

  void repair_a_lost_gpt_from_the_window() {
    const QString image = qEnvironmentVariable("TOVADRIN_GPT_IMAGE");
    if (image.isEmpty()) QSKIP("TOVADRIN_GPT_IMAGE is not set");
    const QList<message_answerer::seen_s> seen =
        repair(image, qEnvironmentVariable("TOVADRIN_GPT_SCREENSHOT"), true);
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen[0].text.contains("GUID partition table"));
    QVERIFY(seen[0].text.contains("Entry 1: basic data"));
    QCOMPARE(seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(seen[1].text.contains("gpt-backup-"));
  }

 private:
  // Partition Recovery, the image, Scan, the search to its end, the GPT option as the page set it,
  // Repair, Yes; returns the messages seen (the question, the outcome).
  QList<message_answerer::seen_s> repair(const QString& image, const QString& screenshot, bool gpt) {
    load_settings();
    main_window_c window;
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return {};
    drive_item_s drive;
    QString error;
    if (!drive_from_argument(image, &drive, &error)) {
      qWarning().noquote() << error;
      return {};
    }
    init_done.store(true);
    window.drives()->set_drive_list(
        std::make_shared<const std::vector<drive_item_s>>(std::vector<drive_item_s>{drive_item_s{}, drive}));

    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(160, 60));  // Partition Recovery
    if (window.current() != static_cast<QWidget*>(window.drives())) return {};
    auto* list = window.drives()->findChild<QAbstractItemView*>("lv_drives");
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::mouseClick(window.drives()->findChild<QPushButton*>("btn_scan"), Qt::LeftButton);
    partition_window_c* page = window.partitions();
    if (window.current() != static_cast<QWidget*>(page)) return {};

    [&] { QTRY_VERIFY_WITH_TIMEOUT(!page->is_searching(), 120000); }();
    auto* repair = page->findChild<QPushButton*>("btn_repair");
    [&] { QTRY_VERIFY(repair->isEnabled()); }();
    if (page->findChild<QCheckBox*>("chk_gpt")->isChecked() != gpt) {
      qWarning() << "the GPT option is not" << gpt;
      return {};
    }
    QTest::qWait(900);  // two repaints of the frame, so the bar shows the end
    if (!screenshot.isEmpty()) {
      const QRect frame = window.frameGeometry();
      if (!QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), 800, 600).save(screenshot))
        return {};
    }

    message_answerer answers({QMessageBox::Yes, QMessageBox::Yes});
    QTest::mouseClick(repair, Qt::LeftButton);
    qInfo().noquote() << "question:" << (answers.seen.isEmpty() ? QString() : answers.seen[0].text);
    qInfo().noquote() << "outcome:" << (answers.seen.size() < 2 ? QString() : answers.seen[1].text);
    if (answers.seen.isEmpty() || answers.seen[0].default_button != QMessageBox::No ||
        !answers.seen[0].text.startsWith("Disk: " + drive.path)) {
      qWarning() << "the question does not default to No or does not name the disk";
      return {};
    }
    // The written table's partitions reach the volume page by themselves.
    bool listed = false;
    [&] {
      QTRY_VERIFY_WITH_TIMEOUT(
          listed = !window.volumes()->refreshing() && volume_listed(window, drive.path + "#1"), 30000);
    }();
    if (!listed) return {};
    QTest::mouseClick(page->findChild<QPushButton*>("btn_back"), Qt::LeftButton);
    if (window.current() != static_cast<QWidget*>(window.drives())) {
      qWarning() << "Back did not lead to the drive page";
      return {};
    }
    return answers.seen;
  }
};

QTEST_MAIN(partition_flow_test)
#include "partition_flow_test.moc"
