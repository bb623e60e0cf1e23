#pragma once
#include <QString>

#include "platform/output_dir.h"

// Names for recovered files. A name from a scanned volume is hostile input: it may hold '/', NUL,
// control characters, be "." or "..", or be too long for the destination's file system.

// One path component that is safe to create: '/', '\\', control characters and unpaired
// surrogates become '_', "", "." and ".." become "_", and the name is cut to fit 255 UTF-8
// bytes (keeping a short extension).
QString safe_file_name(const QString& name);

// "a.txt" with n = 2 gives "a (2).txt"; n = 1 gives the name itself. A leading dot or a long tail
// is no extension (".profile (2)"); the stem is cut so the name still fits 255 UTF-8 bytes.
QString numbered_name(const QString& name, int n);

// Creates `name` in `dir` as a new file open for writing, never replacing anything: when the name
// is taken (by anything, dangling links included) "a.txt" becomes "a (2).txt", then "a (3).txt",
// ... Returns the descriptor and *chosen, or -1 with the errno in *error.
int claim_unused_file(const platform::output_dir& dir, const QString& name, QString* chosen, int* error);
