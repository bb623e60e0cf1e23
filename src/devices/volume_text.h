#pragma once
#include <QString>

struct volume_item_s;

// What the volume list shows of a volume beyond its raw fields.

// False for a volume that is not mounted: its free space is unknown (discovery reports 0), so
// its usage cannot be drawn or written.
bool volume_free_space_known(const volume_item_s& volume);

// The file system as a user is told of it: "NTFS", or "NTFS, from its backup boot sector" for a
// volume whose own boot sector is broken.
QString volume_file_system_text(const volume_item_s& volume);

// The name a user recognises: the label (or `unlabelled`, the "local disk" text) and, in
// brackets, the mount point, or for an unmounted volume its device node, or the file name of an
// image ("disk.img#2", "fat32.img") rather than its whole path.
QString volume_display_name(const volume_item_s& volume, const QString& unlabelled);
