#pragma once
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engines/scan_row.h"

// Helpers shared by the FAT and NTFS result tables: a QHash from item id to an entry type that
// has `has_files` and `children` and the free functions entry_key, entry_parent, entry_is_file,
// entry_name and entry_name_view.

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

// Sorts each entry's children by name, then key, and returns the keys other than the root that no
// walk down the children from `root_key` reaches, in order. Each entry has one parent, so the
// walk is a tree and meets each entry once; a self-link (kept on the root) is not followed.
template <class Table>
std::vector<typename Table::key_type> order_tree(Table& table, typename Table::key_type root_key) {
  using entry_type = typename Table::mapped_type;
  const auto by_name = [](const entry_type* a, const entry_type* b) {
    const std::u16string_view x = entry_name_view(*a), y = entry_name_view(*b);
    return x != y ? x < y : entry_key(*a) < entry_key(*b);
  };
  for (entry_type& e : table) std::sort(e.children.begin(), e.children.end(), by_name);
  std::vector<typename Table::key_type> reached, unreached;
  reached.reserve(size_t(table.size()));
  if (const auto root = table.constFind(root_key); root != table.constEnd()) {
    std::vector<const entry_type*> stack{&*root};
    while (!stack.empty()) {
      const entry_type* e = stack.back();
      stack.pop_back();
      for (const entry_type* child : e->children) {
        if (child == e) continue;
        reached.push_back(static_cast<typename Table::key_type>(entry_key(*child)));
        stack.push_back(child);
      }
    }
  }
  std::sort(reached.begin(), reached.end());
  for (auto it = table.cbegin(); it != table.cend(); ++it)
    if (it.key() != root_key && !std::binary_search(reached.begin(), reached.end(), it.key()))
      unreached.push_back(it.key());
  std::sort(unreached.begin(), unreached.end());
  return unreached;
}

// Hands `visit` a row for each entry, one at a time, keeping nothing but the folders above the
// current one: first the `unreached` entries (order_tree's), their paths unknown where their
// chain breaks, then each folder below the root before what it holds, in the order of the
// children. Entries for which `listed(key)` is false give no row (a walk still goes through
// them); `fill(entry, row)` adds what the tree does not give (sizes, dates, flags).
template <class Table, class Listed, class Fill, class Visit>
void for_each_tree_row(const Table& table, uint64_t root_key,
                       const std::vector<typename Table::key_type>& unreached, Listed listed, Fill fill,
                       const Visit& visit) {
  using entry_type = typename Table::mapped_type;
  for (const auto key : unreached) {
    if (!listed(uint64_t(key))) continue;
    const entry_type& e = *table.constFind(key);
    scan_row_s row = tree_row(table, key, root_key, !entry_is_file(e));
    fill(e, row);
    visit(row);
  }
  const auto root = table.constFind(static_cast<typename Table::key_type>(root_key));
  if (root == table.constEnd()) return;
  struct level_s {
    const entry_type* entry;
    qsizetype next;
    qsizetype path_length;  // of `path` above this level
  };
  std::vector<level_s> stack{{&*root, 0, 0}};
  QStringList folders;
  QList<uint64_t> folder_ids;
  QString path;  // of the folder being listed
  while (!stack.empty()) {
    level_s& top = stack.back();
    if (top.next == top.entry->children.size()) {
      path.truncate(top.path_length);
      stack.pop_back();
      if (!stack.empty()) {
        folders.removeLast();
        folder_ids.removeLast();
      }
      continue;
    }
    const entry_type& e = *top.entry->children[top.next++];
    if (&e == top.entry) continue;
    const uint64_t key = entry_key(e);
    scan_row_s row;
    row.id = key;
    row.name = entry_name(e);
    row.directory = !entry_is_file(e);
    row.folders = folders;
    row.folder_ids = folder_ids;
    row.path = path + u'/' + row.name;
    if (!row.directory) row.type = extension_of(row.name);
    if (listed(key)) {
      fill(e, row);
      visit(row);
    }
    if (e.children.isEmpty()) continue;
    stack.push_back({&e, 0, path.size()});
    path = row.path;
    folders << row.name;
    folder_ids << key;
  }
}
