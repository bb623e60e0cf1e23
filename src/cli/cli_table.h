#pragma once
#include <QList>
#include <QStringList>

// Prints rows as columns padded to their widest cell (the first row is the heading), on stdout.
void cli_print_table(const QList<QStringList>& rows);
