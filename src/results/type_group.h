#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// The kinds of file a user filters by, from the file's extension; "other" is every extension the
// table does not name, and none.
enum class type_group_e : uint8_t { pictures, documents, audio, video, archives, other };
constexpr int type_group_count = 6;

// The group of a lower-case extension (scan_row_s::type).
type_group_e type_group_of(const QString& extension);
// "pictures", "documents", "audio", "video", "archives", "other".
QString type_group_name(type_group_e group);
// The group a word names (any case); false when it names none.
bool type_group_from_name(const QString& name, type_group_e* group);
// The language key of the group's name.
QByteArray type_group_key(type_group_e group);
