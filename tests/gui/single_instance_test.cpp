#include "platform/single_instance.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// While one copy holds the instance lock, a second tovadrin ends at once with -1 and opens no
// window; the lock is per user, found through XDG_RUNTIME_DIR.
class single_instance_test : public QObject {
  Q_OBJECT

 private slots:
  void second_copy_exits_at_once() {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QVERIFY(platform::acquire_single_instance("Tovadrin"));
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(TOVADRIN_PROGRAM, {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 255);
  }
};

QTEST_MAIN(single_instance_test)
#include "single_instance_test.moc"
