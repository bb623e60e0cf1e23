#pragma once
#include <QList>
#include <QString>

#include "partition/gpt_layout.h"
#include "partition/rewrite_result.h"

struct drive_item_s;
struct partition_item_s;

// What a GPT repair of `drive` would do, read without writing: the disk's sector 0, both GPT
// copies and the arrays found, and the plan made of them (and of `finds` when no copy is sound and
// no array intact). `error` is set when the drive cannot be read.
struct gpt_preview_s {
  gpt_disk_state_s disk;
  gpt_plan_s plan;
  QString error;

  // No copy is sound and no array intact: the repair needs the partition search's finds.
  bool needs_finds() const { return plan.kind == gpt_repair_e::from_finds; }
};
gpt_preview_s preview_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                 bool drop_entries = false);

// Repairs the GPT of `drive` as plan_gpt_repair says (entries of old arrays left out only with
// `drop_entries`). Refuses, without writing, what the plan refuses, a drive whose sectors are not
// 512 to 4096 bytes, and one a part of which is in use. Saves the old contents of every sector it
// will write first (the runs in ascending order, one after the other), to `backup_path` when given
// (never over an existing file) or to a new file in the settings folder, and reads the backup
// back; then writes, reads every written sector back past the page cache, and asks the kernel to
// re-read the table.
rewrite_result_s write_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                  const QString& backup_path = {}, bool drop_entries = false);

// The question's text for a preview: what the disk holds now, what the repair keeps (the array,
// the header the disk GUID comes from), the table to be written and the old entries it leaves out,
// in the language table's words (finds left out are listed by the caller, who knows how it shows
// finds).
QString describe_gpt_plan(const gpt_preview_s& preview);

// The language key of the message for a GPT repair's outcome.
QByteArray gpt_status_key(rewrite_status_e status);
