#pragma once
#include <QStringList>

// Attaches the image files a listing command names (IMAGE or IMAGE#N: the image either way), so
// they are listed after the real disks. cli_ok, or after printing what is wrong with one the exit
// code: cli_usage for an option or a name that is no file, cli_failed for a file that does not open.
int cli_attach_images(const QStringList& arguments);
