#include "partition/find_evidence.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// A 1024-byte $Volume record: update sequence at 0x30 (value 0x0001, saved tails 'a','b'), the
// name attribute at 0x38 holding "Data".
std::vector<uint8_t> volume_record() {
  std::vector<uint8_t> r(1024);
  std::memcpy(r.data(), "FILE", 4);
  r[4] = 0x30, r[6] = 3;  // update sequence offset, count (1 + 2 sectors)
  r[0x30] = 1, r[0x32] = 'a', r[0x34] = 'b';
  r[510] = 1, r[1022] = 1;  // each sector's tail carries the sequence value
  r[0x14] = 0x38;           // first attribute
  uint8_t* a = r.data() + 0x38;
  a[0] = 0x60, a[4] = 0x20;     // $VOLUME_NAME, 32 bytes, resident
  a[0x10] = 8, a[0x14] = 0x18;  // 8 bytes of content at 0x18
  std::memcpy(a + 0x18, "D\0a\0t\0a\0", 8);
  std::memset(r.data() + 0x58, 0xFF, 4);  // end marker
  return r;
}

}  // namespace

// The label of an NTFS volume comes from a record a damaged or hostile disk may hold anything in.
TEST(FindEvidence, VolumeNameOfHostileRecords) {
  const struct {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* label;
  } cases[] = {
      {"sound", [](std::vector<uint8_t>&) {}, "Data"},
      {"torn write", [](std::vector<uint8_t>& r) { r[1022] = 2; }, ""},
      {"no signature", [](std::vector<uint8_t>& r) { r[0] = 'B'; }, ""},
      {"update sequence past the end", [](std::vector<uint8_t>& r) { r[4] = 0xFE, r[5] = 0x03; }, ""},
      {"attribute longer than the record", [](std::vector<uint8_t>& r) { r[0x38 + 5] = 0x10; }, ""},
      {"content past its attribute", [](std::vector<uint8_t>& r) { r[0x38 + 0x10] = 0xF0; }, ""},
      {"no name attribute", [](std::vector<uint8_t>& r) { r[0x38] = 0x50; }, ""},
      {"a control character", [](std::vector<uint8_t>& r) { r[0x38 + 0x18] = 0x07; }, "?ata"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> record = volume_record();
    c.change(record);
    EXPECT_EQ(ntfs_record_volume_name(record.data(), record.size()), QString(c.label));
  }
}
