#pragma once
#include <QByteArray>
#include <QString>

// Why a scan, a search or a write did not run to its end: the reason for the command line and the
// log, and the language key of the message the window shows. Empty when it ran to its end (a
// stop the user asked for is not a failure).
struct failure_s {
  QString reason;
  QByteArray key;

  bool failed() const { return !reason.isEmpty(); }
};
