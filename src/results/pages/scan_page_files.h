#pragma once
#include <QString>
#include <optional>

#include "devices/volume_item.h"

class QWidget;
class recovery_base_c;
class scan_session_c;
struct scan_selection_s;

// The scan page's files other than recovered ones, each from its dialog to the message saying
// where it went or why not. Nothing is written where the output check refuses.

// Saves the deep scan's results as a scan file (".sav" added when no suffix was typed).
void save_scan_file(QWidget* page, recovery_base_c& engine, const std::optional<volume_item_s>& volume);
// Saves `rows` as a CSV list (".csv" added when no suffix was typed).
void save_row_list(QWidget* page, const scan_selection_s& rows, const std::optional<volume_item_s>& volume);
// Asks for a scan file (the dialog starts in the autosave folder) and loads it into `session`,
// its volume taken from the volume list. The path loaded, or empty after a message saying why
// (or when the user chose none).
QString open_scan_file(QWidget* page, scan_session_c& session);
