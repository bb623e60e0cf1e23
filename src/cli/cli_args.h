#pragma once
#include <QString>
#include <QStringList>

// What the command line said, after the global options are taken out.
struct cli_args_s {
  bool json = false;
  bool verbose = false;
  int progress = -1;  // scan progress on stderr: 1 --progress, 0 --quiet, -1 when it is a terminal
  QString command;
  QStringList args;  // the command's own arguments and options, in order
};

// Exit codes of every command.
enum cli_exit_e { cli_ok = 0, cli_failed = 1, cli_usage = 2 };
