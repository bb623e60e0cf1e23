#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

#include "engines/scan_row.h"

// Helpers shared by the FAT and NTFS result tables: a QHash from item id to an entry type that
// has `has_files` and `children` and the free functions entry_parent, entry_is_file, entry_name.

// Appends each entry to its parent's children when the parent is in the table. An entry that
// names itself as parent is left out unless keep_self_links (a self-link would loop a tree walk).
template <class Table>
void link_children(Table& table, bool keep_self_links) {
  using key_type = typename Table::key_type;
  for (auto it = table.begin(); it != table.end(); ++it) {
    const auto parent_key = static_cast<key_type>(entry_parent(it.value()));
    if (parent_key == it.key() && !keep_self_links) continue;
    auto parent = table.find(parent_key);
    if (parent != table.end()) parent->children.append(&it.value());
  }
}

// Sets has_files on every directory above a file entry. Each step marks one more entry, so the
// walk ends even when the parent links form a cycle.
template <class Table>
void mark_has_files(Table& table) {
  using key_type = typename Table::key_type;
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (!entry_is_file(it.value())) continue;
    auto parent = table.find(static_cast<key_type>(entry_parent(it.value())));
    while (parent != table.end() && !parent->has_files) {
      parent->has_files = 1;
      parent = table.find(static_cast<key_type>(entry_parent(*parent)));
    }
  }
}

// The names from the top-level directory down to the item (none for the root). False when the
// item or an ancestor is missing, or when the parent links loop.
// With `ids`, their keys alongside.
template <class Table>
bool collect_entry_names(const Table& table, uint64_t id, uint64_t root_key, QStringList& names,
                         QList<uint64_t>* ids = nullptr) {
  using key_type = typename Table::key_type;
  names.clear();
  if (ids) ids->clear();
  for (auto key = static_cast<key_type>(id); key != static_cast<key_type>(root_key);) {
    const auto it = table.constFind(key);
    if (it == table.constEnd() || names.size() >= table.size()) return false;
    names.prepend(entry_name(*it));
    if (ids) ids->prepend(key);
    key = static_cast<key_type>(entry_parent(*it));
  }
  return true;
}

// The row of a file-system entry with its id, name, folders, path and type; the engine fills in
// sizes, dates and flags.
template <class Table>
scan_row_s tree_row(const Table& table, uint64_t id, uint64_t root_key, bool directory) {
  scan_row_s row;
  row.id = id;
  row.name = entry_name(table.value(static_cast<typename Table::key_type>(id)));
  row.directory = directory;
  // A broken chain keeps the folders it could name, and the path stays unknown.
  if (collect_entry_names(table, id, root_key, row.folders, &row.folder_ids))
    row.path = u'/' + row.folders.join(u'/');
  if (!row.folders.isEmpty()) {
    row.folders.removeLast();
    row.folder_ids.removeLast();
  }
  if (!directory) row.type = extension_of(row.name);
  return row;
}

// Appends display_path (less one trailing separator), then "/name" for each entry from the
// top-level directory down to the item: 0, or -1 when collect_entry_names fails.
template <class Table>
int32_t append_entry_path(const Table& table, uint64_t id, uint64_t root_key, const QString& display_path,
                          QString& path) {
  QString base = display_path;
  if (base.endsWith(u'/') || base.endsWith(u'\\')) base.chop(1);
  path += base;
  QStringList names;
  if (!collect_entry_names(table, id, root_key, names)) return -1;
  for (const QString& name : names) path += u'/' + name;
  return 0;
}
