#pragma once
#include <QList>
#include <QString>

#include "partition/gpt_layout.h"
#include "partition/rewrite_result.h"

struct drive_item_s;
struct partition_item_s;

// What a GPT repair of `drive` would do, read without writing: the disk's sector 0 and both GPT
// copies, and the plan made of them (and of `finds` when neither copy is sound). `error` is set
// when the drive cannot be read.
struct gpt_preview_s {
  gpt_disk_state_s disk;
  gpt_plan_s plan;
  QString error;

  // Neither copy is sound: the repair needs the partition search's finds.
  bool needs_finds() const { return !disk.primary.valid && !disk.backup.valid; }
};
gpt_preview_s preview_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds);

// Repairs the GPT of `drive` as plan_gpt_repair says. Refuses, without writing, what the plan
// refuses, a drive whose sectors are not 512 bytes, and one a part of which is in use. Saves the
// old contents of every sector it will write first (the runs in ascending order, one after the
// other), to `backup_path` when given (never over an existing file) or to a new file in the
// settings folder, and reads the backup back; then writes, reads every written sector back past the
// page cache, and asks the kernel to re-read the table.
rewrite_result_s write_gpt_repair(const drive_item_s& drive, const QList<partition_item_s>& finds,
                                  const QString& backup_path = {});

// The question's text for a preview: what the disk holds now and the table to be written, in the
// language table's words (finds left out are listed by the caller, who knows how it shows finds).
QString describe_gpt_plan(const gpt_preview_s& preview);

// The language key of the message for a GPT repair's outcome.
QByteArray gpt_status_key(rewrite_status_e status);
