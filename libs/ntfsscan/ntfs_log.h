#pragma once
#include <string>

// Appends "<ctime>  [file:line] message" to Ostrel.log in the user's state folder (skipped when
// it cannot be opened) and, unless echoing is off, "ERROR: [file:line] message" to standard error.
void ntfs_log_line(const char* source_file, int line, const std::string& message);
// Whether ntfs_log_line also writes to standard error (on by default; the command line turns it
// off unless asked for trace lines, so its output is the user's messages alone).
void ntfs_log_echo(bool on);
// Appends "<ctime>  message" to Ostrel.log alone.
void ntfs_log_to_file(const std::string& message);

// Where ntfs_log_line writes.
std::string ntfs_log_path();
