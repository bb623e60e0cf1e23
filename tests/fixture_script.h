// Running the fixture scripts of tests/fixtures/ (and the tools tests call directly). A script
// exits 77 when a tool it needs is not installed, and a tool that is not installed cannot run:
// the tests then skip. A script or tool that ran and failed fails the tests, with its output.
#pragma once
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct fixture_run_s {
  enum state_e { made, skipped, failed };
  state_e state = failed;
  QString log;  // why it skipped or failed
  bool ok() const { return state == made; }
};

// Runs `program` (looked up in PATH, /sbin and /usr/sbin) with `arguments`; scripts get that PATH.
inline fixture_run_s run_fixture(const QString& program, const QStringList& arguments) {
  fixture_run_s run;
  const QString path = qEnvironmentVariable("PATH") + ":/sbin:/usr/sbin";
  const QString found = QStandardPaths::findExecutable(program, path.split(':', Qt::SkipEmptyParts));
  if (found.isEmpty()) {
    run.state = fixture_run_s::skipped;
    run.log = program + " is not installed";
    return run;
  }
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("PATH", path);
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(found, arguments);
  const bool ended = process.waitForFinished(600000);
  if (!ended) process.kill(), process.waitForFinished();
  const QString output = QString::fromLocal8Bit(process.readAll());
  const QString command = (QStringList{program} + arguments).join(' ');
  if (!ended || process.exitStatus() != QProcess::NormalExit) {
    run.log = command + (ended ? " crashed:\n" : " did not end within 10 minutes:\n") + output;
  } else if (process.exitCode() == 77) {
    run.state = fixture_run_s::skipped;
    run.log = output.trimmed();
  } else if (process.exitCode() != 0) {
    run.log = QString("%1 failed (exit code %2):\n%3").arg(command).arg(process.exitCode()).arg(output);
  } else {
    run.state = fixture_run_s::made;
  }
  return run;
}

// The first of `tools` that is not installed; empty when all are.
inline QString missing_tool(const QStringList& tools) {
  const QStringList path = (qEnvironmentVariable("PATH") + ":/sbin:/usr/sbin").split(':', Qt::SkipEmptyParts);
  for (const QString& tool : tools)
    if (QStandardPaths::findExecutable(tool, path).isEmpty()) return tool;
  return {};
}

// In a GoogleTest test or SetUp: skips, or fails with the output, unless the fixture was made.
#define REQUIRE_FIXTURE(run)                                                                          \
  do {                                                                                                \
    const fixture_run_s& fixture_run_ = (run);                                                        \
    if (fixture_run_.state == fixture_run_s::skipped) GTEST_SKIP() << fixture_run_.log.toStdString(); \
    ASSERT_EQ(fixture_run_.state, fixture_run_s::made) << fixture_run_.log.toStdString();             \
  } while (0)

// The same in a QtTest function.
#define QREQUIRE_FIXTURE(run)                                                              \
  do {                                                                                     \
    const fixture_run_s& fixture_run_ = (run);                                             \
    if (fixture_run_.state == fixture_run_s::skipped) QSKIP(qPrintable(fixture_run_.log)); \
    if (fixture_run_.state != fixture_run_s::made) QFAIL(qPrintable(fixture_run_.log));    \
  } while (0)
