/*
 * Packs a finished scan's rows into a compact table and answers the scan page's queries from it.
 * Rows are added one at a time into fixed blocks; each one interns its names in an arena, its
 * folder chain in a shared folder tree, and its type and layout in index tables. Anything its
 * folders cannot reproduce goes into a separate extra record. finish then frees the lookups used
 * while building, sorts an index by path and id without building full paths, and fills in each
 * row's type group. Queries by position rebuild a scan_row_s or test folder membership against
 * per-folder marks computed once.
 */
#include "results/scan_table.h"

#include <algorithm>
#include <string_view>

#include "engines/recovery_base_c.h"

namespace {

std::u16string_view view(const char16_t* text) { return text; }
std::u16string_view view(const QString& text) {
  // The view borrows the QString's buffer, so it is valid only while that string lives unchanged.
  return {reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())};
}

const char16_t* stored(name_arena_c& arena, const QString& text) {
  // Empty text maps to one literal instead of an arena entry; otherwise the row points at what the
  // arena returns.
  return text.isEmpty() ? u""
                        : arena.add(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// Compares a1 + a2 with b1 + b2 by UTF-16 code units, as QString orders strings.
int compare_joined(std::u16string_view a1, std::u16string_view a2, std::u16string_view b1,
                   std::u16string_view b2) {
  if (a1.data() == b1.data() && a1.size() == b1.size()) return a2.compare(b2);  // one folder
  // Each side is walked as two segments, comparing the longest common run at a time: '/a/' + 'bc'
  // against '/a/b' + 'c' compares '/a/' with '/a/', then 'b' with 'b', then 'c' with 'c', and ends
  // equal.
  std::u16string_view a[2] = {a1, a2}, b[2] = {b1, b2};
  int i = 0, j = 0;
  for (;;) {
    while (i < 2 && a[i].empty()) ++i;
    while (j < 2 && b[j].empty()) ++j;
    if (i == 2 || j == 2) return (i == 2 ? 0 : 1) - (j == 2 ? 0 : 1);  // the shorter first
    const size_t n = std::min(a[i].size(), b[j].size());
    if (const int c = a[i].substr(0, n).compare(b[j].substr(0, n)); c != 0) return c;
    a[i].remove_prefix(n);
    b[j].remove_prefix(n);
  }
}

}  // namespace

scan_table_c::scan_table_c() {
  // Index 0 is the root folder, and type and layout index 0 are the empty string, so a default
  // row_s refers to valid entries.
  folders_.push_back({});  // the root
  types_ << QString();
  layouts_ << QString();
  type_index_.insert(QString(), 0);
}

scan_table_c::scan_table_c(const QList<scan_row_s>& rows) : scan_table_c() {
  for (const scan_row_s& row : rows) add(row);
  finish();
}

std::shared_ptr<const scan_table_c> scan_table_c::of(const recovery_base_c& engine) {
  auto table = std::make_shared<scan_table_c>();
  // for_each_row returns false when the engine cannot stream rows; they are then listed all at
  // once first.
  if (!engine.for_each_row([&](const scan_row_s& row) { table->add(row); })) {
    QList<scan_row_s> rows;
    engine.list_rows(rows);
    for (const scan_row_s& row : rows) table->add(row);
  }
  table->finish();
  return table;
}

uint32_t scan_table_c::folder_of(const scan_row_s& row, bool by_id, bool* renamed) {
  uint32_t folder = 0;
  // Walks the row's folders from the top, looking each level up under the folder found one level
  // above, so equal names in different folders stay distinct.
  for (qsizetype level = 0; level < row.folders.size(); ++level) {
    const QString& name = row.folders[level];
    uint32_t* found = nullptr;
    // by_id holds only when the row gives one id per folder, so folder_ids[level] exists here.
    if (by_id)
      found = &folder_by_id_[{folder, row.folder_ids[level]}];
    else
      found = &folder_by_name_[{folder, name}];
    if (*found == 0) {  // the root is no one's child
      *found = uint32_t(folders_.size());
      folders_.push_back({stored(names_, name), by_id ? row.folder_ids[level] : 0, folder, by_id});
    } else if (by_id && view(folders_[*found].name) != view(name)) {
      *renamed = true;  // the folder already came under another name
    }
    folder = *found;
  }
  return folder;
}

uint32_t scan_table_c::intern_type(const QString& type) {
  const auto found = type_index_.constFind(type);
  if (found != type_index_.constEnd()) return *found;
  const uint32_t index = uint32_t(types_.size());
  types_ << type;
  type_index_.insert(type, index);
  return index;
}

// Whether the row's path is "/" + its folders and its name joined by '/'.
bool scan_table_c::derived_path(const scan_row_s& row, uint32_t folder) const {
  std::u16string_view path = view(row.path);
  const std::u16string_view name = view(row.name);
  // Matches from the end: the name, then '/' and each folder's name up the tree, leaving exactly
  // '/'. Path '/docs/a.txt' with folder docs and name a.txt passes.
  if (path.size() < name.size() + 1 || !path.ends_with(name)) return false;
  path.remove_suffix(name.size());
  for (; folder != 0; folder = folders_[folder].parent) {
    if (!path.ends_with(u'/')) return false;
    path.remove_suffix(1);
    const std::u16string_view folder_name = view(folders_[folder].name);
    if (!path.ends_with(folder_name)) return false;
    path.remove_suffix(folder_name.size());
  }
  return path == u"/";
}

void scan_table_c::add(const scan_row_s& row) {
  // Also true for a row with no folders at all, since both sizes are zero.
  const bool by_id = row.folder_ids.size() == row.folders.size();
  row_s r;
  r.id = row.id;
  r.size = row.size;
  r.modified = row.modified;
  r.created = row.created;
  r.accessed = row.accessed;
  r.offset = row.offset;
  r.name = stored(names_, row.name);
  r.short_name = stored(names_, row.short_name);
  bool renamed = false;
  r.folder = folder_of(row, by_id, &renamed);
  r.flags = row.flags;
  r.type = intern_type(row.type);
  r.condition = row.condition;
  r.name_source = row.name_source;
  r.deleted = row.deleted;
  r.directory = row.directory;
  // An empty path marks the path unknown; such rows sort first and folder_path shows '?' for them.
  r.path_known = !row.path.isEmpty();
  // What the fixed fields cannot hold goes to a record of its own (rows of other shapes than
  // the engines list today).
  extra_s extra;
  // Set when a folder known by id came under another name, so the shared folder's name is wrong
  // for this row.
  extra.has_names = renamed;
  // The path is kept only when it is not '/' + folders + name, or when the shared folder names are
  // not this row's.
  extra.has_path = r.path_known && (renamed || !derived_path(row, r.folder));
  extra.has_ids = !by_id && !row.folder_ids.isEmpty();
  // Up to 256 layouts are interned to fit the uint8_t index; any later new layout goes to the
  // extra record.
  if (const qsizetype layout = layouts_.indexOf(row.layout); layout >= 0)
    r.layout = uint8_t(layout);
  else if (layouts_.size() < 256)
    r.layout = uint8_t(layouts_.size()), layouts_ << row.layout;
  else
    extra.has_layout = true;
  // An extra record is made only when one of these holds; otherwise r.extra stays none.
  if (extra.has_names || extra.has_path || extra.has_ids || extra.has_layout) {
    if (extra.has_names) extra.folders = row.folders;
    if (extra.has_path) extra.path = row.path;
    if (extra.has_ids) extra.folder_ids = row.folder_ids;
    if (extra.has_layout) extra.layout = row.layout;
    r.extra = uint32_t(extras_.size());
    extras_.push_back(std::move(extra));
  }
  if (!r.directory) ++files_;
  // A new block is allocated at each multiple of 4096: the 4097th row opens block 1, and written
  // rows never move.
  if (stored_ % block_rows == 0) blocks_.push_back(std::make_unique<row_s[]>(block_rows));
  blocks_.back()[stored_ % block_rows] = r;
  ++stored_;
}

// Orders by path, then id, without making the paths: a row's path is its folder's path and '/'
// (made once per folder here) followed by its name.
void scan_table_c::finish() {
  // add is not used after this: the lookups it needs are freed, and order_ would not cover new
  // rows.
  folder_by_id_ = {};
  folder_by_name_ = {};
  type_index_ = {};
  // prefix[f] is '/' plus the folder names down to f, each followed by '/', so docs gives
  // '/docs/'. Parents have smaller indices, so each parent's prefix is already built.
  std::vector<QString> prefix(folders_.size());
  prefix[0] = QStringLiteral("/");
  for (size_t f = 1; f < folders_.size(); ++f)
    prefix[f] = prefix[folders_[f].parent] + QString::fromUtf16(folders_[f].name) + u'/';
  const auto parts = [&](const row_s& r) -> std::pair<std::u16string_view, std::u16string_view> {
    if (!r.path_known) return {};
    // A stored path is compared whole; otherwise the folder prefix and the name join to the same
    // text as the path.
    if (r.extra != none && extras_[r.extra].has_path) return {view(extras_[r.extra].path), {}};
    return {view(prefix[r.folder]), view(r.name)};
  };
  order_.resize(stored_);
  for (size_t k = 0; k < stored_; ++k) order_[k] = uint32_t(k);
  std::sort(order_.begin(), order_.end(), [&](uint32_t x, uint32_t y) {
    const row_s &a = stored_row(x), &b = stored_row(y);
    const auto [a1, a2] = parts(a);
    const auto [b1, b2] = parts(b);
    const int c = compare_joined(a1, a2, b1, b2);
    // Equal paths fall back to the id, as scan_rows orders them.
    return c != 0 ? c < 0 : a.id < b.id;
  });
  std::vector<type_group_e> groups;
  // The type group is worked out once per distinct type, not once per row.
  for (const QString& type : types_) groups.push_back(type_group_of(type));
  for (size_t k = 0; k < stored_; ++k) {
    row_s& r = blocks_[k / block_rows][k % block_rows];
    r.group = groups[r.type];
  }
}

QStringList scan_table_c::folder_names(uint32_t folder) const {
  QStringList names;
  for (; folder != 0; folder = folders_[folder].parent)
    names.prepend(QString::fromUtf16(folders_[folder].name));
  return names;
}

QList<uint64_t> scan_table_c::folder_ids(uint32_t folder) const {
  QList<uint64_t> ids;
  // folder_of builds each chain all by id or all by name, so this gives every id of the chain or
  // none.
  for (; folder != 0 && folders_[folder].has_id; folder = folders_[folder].parent)
    ids.prepend(folders_[folder].id);
  return ids;
}

scan_row_s scan_table_c::at(qsizetype i) const {
  const row_s& r = row(i);
  const extra_s* extra = r.extra == none ? nullptr : &extras_[r.extra];
  scan_row_s row;
  row.id = r.id;
  row.name = QString::fromUtf16(r.name);
  // Names and ids come from the extra record when the shared folders cannot give this row's own.
  row.folders = extra && extra->has_names ? extra->folders : folder_names(r.folder);
  row.folder_ids = extra && extra->has_ids ? extra->folder_ids : folder_ids(r.folder);
  if (extra && extra->has_path)
    row.path = extra->path;
  else if (r.path_known)
    row.path = u'/' + (row.folders.isEmpty() ? row.name : row.folders.join(u'/') + u'/' + row.name);
  row.size = r.size;
  row.modified = r.modified;
  row.created = r.created;
  row.accessed = r.accessed;
  row.short_name = QString::fromUtf16(r.short_name);
  row.flags = r.flags;
  row.deleted = r.deleted;
  row.directory = r.directory;
  row.type = types_[r.type];
  row.offset = r.offset;
  row.condition = r.condition;
  row.name_source = r.name_source;
  row.layout = extra && extra->has_layout ? extra->layout : layouts_[r.layout];
  return row;
}

bool scan_table_c::plain_path(qsizetype i) const {
  const row_s& r = row(i);
  // A name holding '/' would read as another folder level in the path, so such rows take the
  // slower way in folder_path.
  return r.path_known && r.extra == none && view(r.name).find(u'/') == std::u16string_view::npos;
}

QString scan_table_c::folder_path(qsizetype i) const {
  const row_s& r = row(i);
  if (plain_path(i)) return r.folder == 0 ? QStringLiteral("/") : u'/' + folder_names(r.folder).join(u'/');
  const QString path = at(i).path;
  const qsizetype slash = path.lastIndexOf(u'/');
  // Slash 0 means the root; no slash at all shows as '?'.
  return slash > 0 ? path.left(slash) : slash == 0 ? QStringLiteral("/") : QStringLiteral("?");
}

std::vector<bool> scan_table_c::folders_below(uint64_t folder_id) const {
  std::vector<bool> marked(folders_.size());
  // Parents come before children, so one forward pass marks each folder with that id and
  // everything below it.
  for (size_t f = 1; f < folders_.size(); ++f)
    marked[f] = marked[folders_[f].parent] || (folders_[f].has_id && folders_[f].id == folder_id);
  return marked;
}

bool scan_table_c::below(qsizetype i, uint64_t folder_id, const std::vector<bool>& marked) const {
  const row_s& r = row(i);
  // Rows whose ids are in the extra record are checked against their own list, not the shared
  // folders.
  if (r.extra != none && extras_[r.extra].has_ids) return extras_[r.extra].folder_ids.contains(folder_id);
  return marked[r.folder];
}

std::vector<bool> scan_table_c::folders_under(const QStringList& names) const {
  const qsizetype n = names.size();
  std::vector<qsizetype> depth(folders_.size());
  std::vector<bool> prefix(folders_.size()), marked(folders_.size());
  prefix[0] = true;
  marked[0] = n == 0;
  for (size_t f = 1; f < folders_.size(); ++f) {
    const uint32_t up = folders_[f].parent;
    depth[f] = depth[up] + 1;
    // A folder is on the prefix when it is no deeper than `names` and matches at every level; it
    // is marked when it ends the prefix exactly or lies below one that does. Names {docs} marks
    // /docs and /docs/old but not /doc2, and empty names marks every folder.
    prefix[f] = depth[f] <= n && prefix[up] && view(folders_[f].name) == view(names[depth[f] - 1]);
    marked[f] = depth[f] == n ? bool(prefix[f]) : depth[f] > n && marked[up];
  }
  return marked;
}

bool scan_table_c::under(qsizetype i, const QStringList& names, const std::vector<bool>& marked) const {
  const row_s& r = row(i);
  if (r.extra != none && extras_[r.extra].has_names)
    return extras_[r.extra].folders.mid(0, names.size()) == names;
  return marked[r.folder];
}

qsizetype scan_table_c::find(uint64_t id) const {
  // A linear scan over positions, since ids are not indexed.
  for (qsizetype i = 0; i < size(); ++i)
    if (row(i).id == id) return i;
  return -1;
}
