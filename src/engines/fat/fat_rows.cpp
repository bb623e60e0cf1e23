// The rows of a finished FAT scan, made one at a time from the table in tree order, so listing
// them keeps nothing but the folders above the current one.
#include <algorithm>
#include <string_view>

#include "engines/fat/fat_recovery_c.h"
#include "engines/result_table.h"

namespace {

bool by_name(const fat_entry_s* a, const fat_entry_s* b) {
  const std::u16string_view x(a->name), y(b->name);
  return x != y ? x < y : a->start_cluster < b->start_cluster;
}

// Sizes, dates, flags and condition: what the tree does not give.
void fill_row(const fat_entry_s& e, scan_row_s& row) {
  row.size = e.size;
  row.modified = e.modified;
  row.created = e.created;
  row.accessed = e.accessed;
  row.short_name = QString::fromUtf16(e.short_name);
  row.flags = e.attributes;
  row.deleted = e.attributes & fat_deleted;
  row.condition = e.condition;
}

}  // namespace

// Sorts each folder's entries by name and notes the entries that no walk from the root reaches.
// Each entry has one parent, so the walk down the children is a tree and meets each entry once.
void fat_recovery_c::order_rows() {
  for (fat_entry_s& e : entries) std::sort(e.children.begin(), e.children.end(), by_name);
  std::vector<uint32_t> reached;
  reached.reserve(size_t(entries.size()));
  std::vector<const fat_entry_s*> stack{&entries[0]};
  while (!stack.empty()) {
    const fat_entry_s* e = stack.back();
    stack.pop_back();
    for (const fat_entry_s* child : e->children) {
      reached.push_back(child->start_cluster);
      stack.push_back(child);
    }
  }
  std::sort(reached.begin(), reached.end());
  unreached_.clear();
  for (auto it = entries.cbegin(); it != entries.cend(); ++it)
    if (it.key() != 0 && !std::binary_search(reached.begin(), reached.end(), it.key()))
      unreached_.push_back(it.key());
  std::sort(unreached_.begin(), unreached_.end());
}

bool fat_recovery_c::for_each_row(const row_visitor& visit) const {
  const auto root = entries.constFind(0);
  if (root == entries.constEnd()) return true;
  for (const uint32_t key : unreached_) {
    const fat_entry_s& e = *entries.constFind(key);
    scan_row_s row = tree_row(entries, key, 0, e.attributes & fat_directory);
    fill_row(e, row);
    visit(row);
  }
  struct level_s {
    const fat_entry_s* entry;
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
    const fat_entry_s& e = *top.entry->children[top.next++];
    scan_row_s row;
    row.id = e.start_cluster;
    row.name = QString::fromUtf16(e.name);
    row.directory = e.attributes & fat_directory;
    row.folders = folders;
    row.folder_ids = folder_ids;
    row.path = path + u'/' + row.name;
    if (!row.directory) row.type = extension_of(row.name);
    fill_row(e, row);
    visit(row);
    if (e.children.isEmpty()) continue;
    stack.push_back({&e, 0, path.size()});
    path = row.path;
    folders << row.name;
    folder_ids << e.start_cluster;
  }
  return true;
}

void fat_recovery_c::list_rows(QList<scan_row_s>& rows) const {
  for_each_row([&rows](const scan_row_s& row) { rows << row; });
}
