#pragma once
#include <QString>
#include <string>

// The file-system name the pages show and the engines are picked by, from blkid's TYPE and
// VERSION: vfat → "FAT12"/"FAT16"/"FAT32", ntfs → "NTFS", exfat → "exFAT", others as blkid names them.
QString file_system_name(const std::string& type, const std::string& version);
