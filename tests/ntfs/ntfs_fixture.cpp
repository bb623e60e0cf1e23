/*
 * Shared helpers for the NTFS tests read the fixture manifest written next to the image and scan
 * an image into a map keyed by record number. They also turn a record's UTF-16 name into UTF-8 and
 * rebuild a record's path by walking parent numbers up to the root record 5. read_file and
 * temp_folder_c give the tests whole-file contents and a self-removing scratch folder.
 */
#include "ntfs_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

bool load_ntfs_fixture(ntfs_fixture_s& fixture, std::string& reason) {
  fixture.dir = TOVADRIN_BINARY_DIR "/fixtures/ntfs";
  fixture.image = fixture.dir + "/ntfs.img";
  std::ifstream manifest(fixture.dir + "/manifest.tsv");
  // Both the manifest and the image must exist; either one alone is treated as no fixture.
  if (!manifest || !std::filesystem::exists(fixture.image)) {
    reason =
        "no NTFS fixture image (its set-up needs root, FUSE, mkntfs and ntfs-3g; see the ntfs_fixture test)";
    return false;
  }
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream in(line);
    std::string state, kind;
    ntfs_fixture_entry_s e;
    in >> state >> kind >> e.size >> e.modified >> e.created;
    in.get();
    std::getline(in, e.path);
    e.deleted = state == "deleted";
    e.directory = kind == "dir";
    fixture.entries.push_back(e);
  }
  // A manifest with no lines counts as no fixture.
  return !fixture.entries.empty();
}

std::string utf8_name(const ntfs_record_s& record) {
  std::string out;
  // The name is read as at most 260 UTF-16 units and stops at the first zero unit.
  for (size_t i = 0; i < 260 && record.name[i]; ++i) {
    uint32_t c = record.name[i];
    // A high surrogate followed by a low one is joined into one code point, e.g. 0xD83D, 0xDE00
    // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate falls through and is
    // encoded on its own.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < 260 && record.name[i + 1] >= 0xDC00 &&
        record.name[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (record.name[++i] - 0xDC00);
    }
    // One to four UTF-8 bytes are chosen by range: below 0x80, 0x800, 0x10000, and above.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string ntfs_record_path(const std::map<uint64_t, ntfs_record_s>& records, uint64_t number) {
  std::string path;
  std::set<uint64_t> seen;
  // Record 5 is the root and ends the walk. `seen` turns a parent loop into an empty result
  // instead of an endless walk.
  while (number != 5) {
    auto it = records.find(number);
    if (it == records.end() || !seen.insert(number).second) return {};
    // Each step prepends "/name", so 68 under 67 "old" under 5 builds "/old/b", and substr(1)
    // leaves "old/b". Starting at 5 gives an empty path.
    path.insert(0, utf8_name(it->second)).insert(0, 1, '/');
    number = it->second.parent;
  }
  return path.empty() ? path : path.substr(1);
}

bool scan_all(const std::string& name, std::map<uint64_t, ntfs_record_s>& records, int* startup) {
  ntfs_scan_context_s context{};
  int rc = ntfs_scan_startup(name.c_str(), &context);
  // The start-up code is reported even when it is a failure, so callers can check the exact error.
  if (startup) *startup = rc;
  if (rc < 0) return false;
  ntfs_record_s record;
  while (ntfs_scan_next(&context, &record)) records[record.number] = record;
  ntfs_scan_release(&context);
  return true;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file yields an empty string, not an error.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

temp_folder_c::temp_folder_c() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovadrin-ntfs-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty.
  path_ = mkdtemp(pattern.data()) ? pattern : std::string();
}

temp_folder_c::~temp_folder_c() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing, and an empty path means nothing
  // was created.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}
