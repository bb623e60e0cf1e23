#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

#include "engines/name_arena_c.h"
#include "engines/scan_row.h"
#include "results/type_group.h"

class recovery_base_c;

// The rows of a finished scan as the scan page keeps them, in little memory: one fixed-size
// record per row with its names in an arena, and its folders as the index of the last one in a
// table of folders that all rows in a folder share. Folder lists and paths are made when asked
// for, and a whole scan_row_s only for the rows shown or written. Ordered as scan_rows orders
// rows (by path, then id), so positions are the same as in that list; never changed once made.
class scan_table_c {
 public:
  static constexpr uint32_t none = UINT32_MAX;

  // One folder above rows: `parent` is a smaller index (the root, index 0, has none). Folders are
  // told apart by their ids where the rows give ids for all their folders, else by their names,
  // as the page's folder tree tells them apart.
  struct folder_s {
    const char16_t* name = u"";
    uint64_t id = 0;
    uint32_t parent = none;
    bool has_id = false;
  };

  struct row_s {
    uint64_t id = 0, size = 0;
    int64_t modified = 0, created = 0, accessed = 0, offset = -1;
    const char16_t* name = u"";
    const char16_t* short_name = u"";
    uint32_t folder = 0;    // the last of its folders (0: none)
    uint32_t extra = none;  // what its folders do not give, in extras_
    uint32_t flags = 0;
    uint32_t type = 0;   // in types_
    uint8_t layout = 0;  // in layouts_
    scan_condition_e condition = scan_condition_e::unknown;
    name_source_e name_source = name_source_e::none;
    type_group_e group = type_group_e::other;
    bool deleted : 1 = false, directory : 1 = false, path_known : 1 = false;
  };

  scan_table_c();
  // The rows of an engine's finished scan, taken one at a time where it can hand them so.
  static std::shared_ptr<const scan_table_c> of(const recovery_base_c& engine);
  // Rows already listed (tests, benchmarks).
  explicit scan_table_c(const QList<scan_row_s>& rows);
  scan_table_c(const scan_table_c&) = delete;
  scan_table_c& operator=(const scan_table_c&) = delete;

  qsizetype size() const { return qsizetype(order_.size()); }
  qsizetype file_count() const { return files_; }
  const row_s& row(qsizetype i) const { return stored_row(order_[size_t(i)]); }
  const folder_s& folder(uint32_t i) const { return folders_[i]; }
  uint32_t folder_count() const { return uint32_t(folders_.size()); }
  const QString& type(const row_s& row) const { return types_[row.type]; }

  // The whole row at position i, as the engine listed it.
  scan_row_s at(qsizetype i) const;
  // The folder path a row was found in ("/" for the root, "?" when its path is unknown), as the
  // file list shows it.
  QString folder_path(qsizetype i) const;
  // Whether the row's path is its folders' and its name: rows of one folder then share one
  // folder_path.
  bool plain_path(qsizetype i) const;
  // Marks every folder of the table that is, or lies below, a folder of that id; for below().
  std::vector<bool> folders_below(uint64_t folder_id) const;
  // Whether a folder of that id is among the row's folders.
  bool below(qsizetype i, uint64_t folder_id, const std::vector<bool>& marked) const;
  // Marks every folder of the table whose names from the top begin with `names`; for under().
  std::vector<bool> folders_under(const QStringList& names) const;
  // Whether the row's folder names begin with `names`.
  bool under(qsizetype i, const QStringList& names, const std::vector<bool>& marked) const;
  // The position of the row with that id; -1 when none has it.
  qsizetype find(uint64_t id) const;

 private:
  struct extra_s {
    QString path, layout;
    QStringList folders;
    QList<uint64_t> folder_ids;
    bool has_names = false, has_path = false, has_ids = false, has_layout = false;
  };

  void add(const scan_row_s& row);
  void finish();  // orders the rows
  // The folder that ends the row's folders, added as needed; *renamed when one of them is known
  // by its id under another name.
  uint32_t folder_of(const scan_row_s& row, bool by_id, bool* renamed);
  uint32_t intern_type(const QString& type);
  QStringList folder_names(uint32_t folder) const;
  QList<uint64_t> folder_ids(uint32_t folder) const;
  bool derived_path(const scan_row_s& row, uint32_t folder) const;

  // The rows as they came, in blocks that never move (no copy of them all as they grow), and
  // their order.
  static constexpr size_t block_rows = 4096;
  const row_s& stored_row(uint32_t k) const { return blocks_[k / block_rows][k % block_rows]; }
  std::vector<std::unique_ptr<row_s[]>> blocks_;
  size_t stored_ = 0;
  std::vector<uint32_t> order_;
  std::vector<folder_s> folders_;
  std::vector<extra_s> extras_;
  QList<QString> types_, layouts_;
  name_arena_c names_;
  qsizetype files_ = 0;
  // Only while the rows are added.
  QHash<std::pair<uint32_t, uint64_t>, uint32_t> folder_by_id_;
  QHash<std::pair<uint32_t, QString>, uint32_t> folder_by_name_;
  QHash<QString, uint32_t> type_index_;
};

// Some rows of a table in the order given: a list to save or write.
struct scan_selection_s {
  std::shared_ptr<const scan_table_c> table;
  QList<qsizetype> rows;
};
