#pragma once
#include <string>

// Appends "<ctime>  [file:line] message" to Ostrel.log in the user's state folder (skipped when
// it cannot be opened) and "ERROR: [file:line] message" to standard error.
void ntfs_log_line(const char* source_file, int line, const std::string& message);
// Appends "<ctime>  message" to Ostrel.log alone.
void ntfs_log_to_file(const std::string& message);

// Where ntfs_log_line writes.
std::string ntfs_log_path();
