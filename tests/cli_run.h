// Running tovadrin-cli from a test as a script would, and the small file reads and writes around it.
#pragma once
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace cli_test {

struct run_s {
  int code = -1;  // -1 when it did not end on its own
  QString out, err;
};

// The command line, run through the shell so a case can limit the size of the files it writes
// (`ulimit -f`, in KiB): writes past the limit then fail with EFBIG, as on a full disk. `program`:
// the shipped command line, or "tovadrin-cli-faults" for one whose devices fail as the environment
// says (tests/faults).
inline run_s cli(const QStringList& arguments, int file_limit_kib = -1,
                 const char* program = "tovadrin-cli") {
  QProcess p;
  QString command = "exec \"$0\" \"$@\"";
  if (file_limit_kib >= 0) command = QString("ulimit -f %1; %2").arg(file_limit_kib).arg(command);
  p.start("bash", QStringList{"-c", command, TOVADRIN_BINARY_DIR "/bin/" + QString(program)} + arguments);
  run_s r;
  if (!p.waitForFinished(300000)) return r;
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

inline QByteArray read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace cli_test
