#pragma once
#include <QStringList>

#include "platform/output_target.h"
#include "text/failure.h"

struct volume_item_s;

// What a command reads, for the check every output path of the command line and the window passes.
struct output_source_s {
  QString name;  // as the user knows it: "disk.img#2", "/dev/sdb"
  platform::output_rule_s rule;
};

// A volume being recovered from (its image file, its device node, its mount point).
output_source_s output_source_of_volume(const volume_item_s& volume);
// A drive or volume read whole, as imaging does: a file anywhere on its disk is on it.
output_source_s output_source_of_drive(const QString& name);

// Why `path` may not be written; empty when it may. Refused: what is being read (also through a
// link, a hard link or a loop device's backing file), and the same file as one of `others`, the
// command's other outputs (key "output_is_source" / "output_is_other_output", %1 the path, %2 the
// source or the other output). A place on the volume being recovered (or in a file system mounted
// from its image) is refused unless `allow_on_volume`, with the key "recovery_same_volume_warning"
// that the window asks about and the command line lets --force pass.
failure_s output_refusal(const QString& path, const output_source_s& source, const QStringList& others = {},
                         bool allow_on_volume = false);
