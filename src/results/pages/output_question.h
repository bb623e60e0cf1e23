#pragma once
#include <QString>
#include <optional>

#include "devices/volume_item.h"

class QWidget;

// The output check for a file or folder the scan page writes: never what is being read, and on
// the volume being recovered only when the user says so (the question defaults to No). False,
// after telling the user why, when nothing may be written there.
bool output_allowed(QWidget* parent, const QString& path, const std::optional<volume_item_s>& volume);
