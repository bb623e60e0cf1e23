#pragma once
#include <QStringList>

// Attaches the image files a listing command names (IMAGE or IMAGE#N: the image either way), so
// they are listed after the real disks. False after printing what is wrong with one.
bool cli_attach_images(const QStringList& arguments);
