#pragma once
#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

// The table of every user-visible text, by key, loaded from "language.ini": English first, then the
// chosen language over it, so keys the chosen language lacks show their English text.
extern std::map<QByteArray, QString> language_table;
extern std::vector<QString> language_names;  // section names of language.ini, in file order
extern int language_index;                   // position of the current language in language_names

// Merges the section `section` of language.ini into the table. Returns 0 when the file was read,
// -1 when it cannot be opened (table and names stay as they were).
int load_language(const QString& section, bool set_index);

// Same, from an explicit file (tests, and the lookup of load_language).
int load_language_file(const QString& path, const QString& section, bool set_index);

// The text of a key; a key the table lacks is added with an empty text.
QString& language_text(const QByteArray& key);

// Two-letter code of the current language, which selects the localised picture folder.
QString language_code();
