#pragma once
#include <QString>
#include <cstdint>

#include "engines/raw/content/content_meta.h"

// A carved file's name from its metadata, without the extension: "Artist - Title", a title or
// subject, else "2019-12-24 23-48-46 Xiaomi Mi A3" from when it was taken; empty when the file
// names nothing. Short (at most max_name_length characters) and safe on any file system:
// separators, characters Windows refuses, control characters and leading dots are replaced.
QString content_name(const content_meta_s& meta);
constexpr int max_name_length = 80;

// The date the file is best known by: when it was taken, else last saved, else first saved;
// 0 when unknown.
int64_t content_date(const content_meta_s& meta);

// `name` with `suffix` put before its extension: ("a.jpg", " (2)") gives "a (2).jpg".
QString name_with_suffix(const QString& name, const QString& suffix);
