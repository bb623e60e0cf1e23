/*
 * Builds the entries of the table to write, compares them slot by slot with the current table, and
 * words the differences. proposed_entries keeps a current entry's slot, boot flag and related type
 * for a find that starts where it starts, and puts the other finds in the lowest free slots.
 * table_changes then lists each slot whose whole entry differs, and describe_changes turns that
 * list into one line per slot through the language table.
 */
#include "partition/table_change.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>

#include "partition/partition_item.h"
#include "text/language.h"

namespace {

constexpr int table_entries = 4;

// MBR type bytes that name one file system (CHS or LBA addressing, hidden or not).
bool same_file_system(uint8_t a, uint8_t b) {
  // A type in a family matches only the members of that family. For example, 0x0B and 0x1C match,
  // but 0x07 and 0x0C do not. A type outside every family matches only itself.
  const std::initializer_list<std::initializer_list<uint8_t>> families = {
      {0x01, 0x11}, {0x04, 0x06, 0x0E, 0x14, 0x16, 0x1E}, {0x07, 0x17}, {0x0B, 0x0C, 0x1B, 0x1C}};
  for (const auto& family : families) {
    const bool has_a = std::find(family.begin(), family.end(), a) != family.end();
    const bool has_b = std::find(family.begin(), family.end(), b) != family.end();
    if (has_a || has_b) return has_a && has_b;
  }
  return a == b;
}

const mbr_entry_s* in_slot(const QList<mbr_entry_s>& entries, int number) {
  for (const mbr_entry_s& e : entries)
    if (e.number == number) return &e;
  return nullptr;
}

// A language text with its arguments put in; the key itself when the table lacks it.
QString text(const char* key, const QStringList& arguments) {
  QString t = language_text(key);
  if (t.isEmpty()) t = QString::fromLatin1(key);
  // Each QString::arg call fills the lowest-numbered remaining placeholder, so the arguments go in
  // their order: %1, then %2.
  for (const QString& a : arguments) t = t.arg(a);
  return t;
}

QString entry_text(const mbr_entry_s& e) {
  // The type is shown as two upper-case hex digits. The end is computed in 64 bits so it cannot
  // wrap: start 2048 with 129024 sectors gives 2048-131071.
  QString t = text("partition_entry_text",
                   {QString("%1").arg(e.type, 2, 16, QChar('0')).toUpper(), QString::number(e.start),
                    QString::number(uint64_t(e.start) + e.sectors - 1)});
  if (e.bootable) t += ", " + text("partition_entry_active", {});
  return t;
}

}  // namespace

QList<mbr_entry_s> proposed_entries(const sector_bytes_t& old_sector, const QList<mbr_entry_s>& current,
                                    const QList<partition_item_s>& written) {
  // Without a valid current table there is nothing to keep, so all entries come from the finds
  // alone.
  if (current.isEmpty()) return entries_for_finds(old_sector, written);
  QList<mbr_entry_s> proposed;
  QList<const partition_item_s*> unplaced;
  for (const partition_item_s& find : written) {
    // The plan already left out finds that do not fit 32-bit fields, so this cast keeps the whole
    // size.
    const auto sectors = static_cast<uint32_t>(find.end_sector - find.start_sector + 1);
    const auto type = static_cast<uint8_t>(find.partition_type);
    // An entry is matched by its start sector only; the size always comes from the find.
    const auto match = std::find_if(current.begin(), current.end(),
                                    [&](const mbr_entry_s& e) { return e.start == find.start_sector; });
    if (match == current.end()) {
      unplaced.append(&find);
      continue;
    }
    // A related type stays as it is. For example, current 0x0B and found 0x0C keep 0x0B, while
    // current 0x07 and found 0x0C take 0x0C.
    proposed.append({match->number, same_file_system(match->type, type) ? match->type : type, match->start,
                     sectors, match->bootable});
  }
  for (const partition_item_s* find : unplaced) {
    int slot = 1;
    while (slot <= table_entries && in_slot(proposed, slot)) ++slot;
    if (slot > table_entries) break;  // the plan keeps at most four finds
    proposed.append({slot, static_cast<uint8_t>(find->partition_type),
                     static_cast<uint32_t>(find->start_sector),
                     static_cast<uint32_t>(find->end_sector - find->start_sector + 1), false});
  }
  // Slot order lets the sector builder and table_changes see the entries as they lie on disk.
  std::sort(proposed.begin(), proposed.end(),
            [](const mbr_entry_s& a, const mbr_entry_s& b) { return a.number < b.number; });
  return proposed;
}

QList<entry_change_s> table_changes(const QList<mbr_entry_s>& current, const QList<mbr_entry_s>& proposed) {
  QList<entry_change_s> changes;
  for (int slot = 1; slot <= table_entries; ++slot) {
    const mbr_entry_s* before = in_slot(current, slot);
    const mbr_entry_s* after = in_slot(proposed, slot);
    if (!before && !after) continue;
    // Equality uses mbr_entry_s's own operator==; an identical slot is left out of the list.
    if (before && after && *before == *after) continue;
    entry_change_s change{slot, {}, {}};
    if (before) change.before = *before;
    if (after) change.after = *after;
    changes.append(change);
  }
  return changes;
}

QString describe_changes(const QList<entry_change_s>& changes) {
  QStringList lines;
  for (const entry_change_s& c : changes) {
    const QString slot = QString::number(c.number);
    if (c.before && c.after)
      lines << text("partition_entry_changed", {slot, entry_text(*c.before), entry_text(*c.after)});
    else if (c.after)
      lines << text("partition_entry_added", {slot, entry_text(*c.after)});
    else
      lines << text("partition_entry_removed", {slot, entry_text(*c.before)});
  }
  // An empty change list gives an empty string.
  return lines.join('\n');
}
