#pragma once
#include <QString>

#include "devices/drive_item.h"
#include "devices/volume_item.h"

// Turns a VOLUME or DRIVE argument of the command line into its description. An argument naming
// an image file (IMAGE, IMAGE#N) attaches the image first. Listed names match exactly, so
// "/dev/sdb1" never picks "/dev/sdb10". False with *error naming the argument and the fault.

// VOLUME: a device name, volume path or mount path that volume discovery lists, a partition node,
// IMAGE#N, or an unpartitioned IMAGE.
bool volume_from_argument(const QString& argument, volume_item_s* volume, QString* error);

// DRIVE: a drive path that drive discovery lists (or any node of it), or an image file.
bool drive_from_argument(const QString& argument, drive_item_s* drive, QString* error);

// The drive number an argument names (attaching an image), or -1 with *error set.
int drive_number_from_argument(const QString& argument, QString* error);
