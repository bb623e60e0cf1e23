#pragma once
#include <cstdint>
#include <string>

// Small edits of an NTFS image for hostile-input tests. Each returns false when the image does not
// look as expected (the test then fails rather than testing nothing).

// Byte offset of the master file table's first record, and the record size.
bool mft_location(const std::string& image, uint64_t* offset, uint32_t* record_size);

// Overwrites `length` bytes at the start of the master file table with zeros.
bool zero_mft(const std::string& image, uint64_t length);

// Points the first file name of record `number` at `parent` (the sequence number is kept).
bool set_name_parent(const std::string& image, uint64_t number, uint64_t parent);
