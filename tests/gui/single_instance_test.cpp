#include "platform/single_instance.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "devices/pages/volume_model.h"
#include "devices/pages/volume_window.h"
#include "shell/init.h"
#include "shell/instance_channel.h"
#include "shell/main_window.h"

// While one copy holds the instance lock, a second tovadrin opens no window: it hands the images
// it was started with to the running copy and ends with 0, or with -1 when no copy answers. The
// lock and the socket are per user, found through XDG_RUNTIME_DIR.
class single_instance_test : public QObject {
  Q_OBJECT

  QTemporaryDir runtime;

  int run_second_copy(const QStringList& arguments, const QString& folder = {}) {
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    if (!folder.isEmpty()) second.setWorkingDirectory(folder);
    second.start(TOVADRIN_PROGRAM, arguments);
    // The running copy answers from this process's event loop.
    if (!QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000)) return -2;
    return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -3;
  }

 private slots:
  void initTestCase() {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QVERIFY(platform::acquire_single_instance("Tovadrin"));
  }

  void second_copy_without_an_answer_exits_at_once() { QCOMPARE(run_second_copy({}), 255); }

  // The image named relative to the second copy's folder arrives as an absolute path; the window
  // attaches it, lists its volume and comes to the front.
  void second_copy_hands_its_image_to_the_window() {
    QTemporaryDir images;
    QFile image(images.path() + "/second.img");
    QVERIFY(image.open(QIODevice::WriteOnly) && image.resize(1 << 20));
    image.close();

    main_window_c window;
    window.show();
    init_done.store(true);
    instance_channel_c channel;
    QVERIFY(channel.listen());
    connect(&channel, &instance_channel_c::images_received, &window, &main_window_c::open_images);
    QSignalSpy received(&channel, &instance_channel_c::images_received);
    QCOMPARE(run_second_copy({"second.img"}, images.path()), 0);
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received[0][0].toStringList(), QStringList{image.fileName()});
    QTRY_VERIFY_WITH_TIMEOUT(window.volumes()->model() && window.volumes()->model()->rowCount() > 1, 30000);
    bool listed = false;
    for (int row = 1; row < window.volumes()->model()->rowCount(); ++row)
      listed |= window.volumes()->model()->item(row)->device_name == image.fileName();
    QVERIFY(listed);
    QCOMPARE(window.current(), static_cast<QWidget*>(window.volumes()));  // from home to the image

    QCOMPARE(run_second_copy({}), 0);  // no image: only to the front
    QTRY_COMPARE(received.count(), 2);
    QVERIFY(received[1][0].toStringList().isEmpty());
  }
};

QTEST_MAIN(single_instance_test)
#include "single_instance_test.moc"
