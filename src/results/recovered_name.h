#pragma once
#include <QString>

// Names for recovered files. A name from a scanned volume is hostile input: it may hold '/', NUL,
// control characters, be "." or "..", or be too long for the destination's file system.

// One path component that is safe to create: '/', '\\', control characters and unpaired
// surrogates become '_', "", "." and ".." become "_", and the name is cut to fit 240 UTF-8
// bytes (keeping a short extension), leaving room for a " (n)" suffix.
QString safe_file_name(const QString& name);

// Creates `folder`/`name` as a new empty file, never replacing anything: when the name is taken
// "a.txt" becomes "a (2).txt", then "a (3).txt", ... Returns the path created, or an empty string
// (with *error) when no file could be created.
QString claim_unused_target(const QString& folder, const QString& name, QString* error = nullptr);
