#include "engines/fat/fat_short_name.h"

#include <gtest/gtest.h>

#include <QString>
#include <cstring>

#include "engines/fat/cp936.h"

namespace {

QString decode(const char* stored11, uint8_t case_flags = 0, bool deleted = false) {
  uint8_t entry[32] = {};
  std::memcpy(entry, stored11, 11);
  entry[12] = case_flags;
  char16_t name[13];
  decode_short_name(entry, deleted, name);
  return QString::fromUtf16(name);
}

}  // namespace

TEST(Cp936, PublishedMapping) {
  EXPECT_EQ(cp936_to_unicode(0x80), u'\u20AC');  // the euro sign marks the Windows table
  EXPECT_EQ(cp936_to_unicode(0xCAFD), u'\u6570');
  EXPECT_EQ(cp936_to_unicode(0xE54F), u'\u9319');
  EXPECT_EQ(cp936_to_unicode(0x8140), u'\u4E02');  // first double-byte code
  EXPECT_EQ(cp936_to_unicode(0x81), 0);            // a lone lead byte
  EXPECT_EQ(cp936_to_unicode(0xFF), 0);
  EXPECT_EQ(cp936_to_unicode(0xFFFF), 0);
  for (size_t i = 1; i < cp936_table_size; ++i) ASSERT_LT(cp936_table[i - 1].code, cp936_table[i].code) << i;
}

TEST(FatShortName, Decoding) {
  const struct {
    const char* stored;
    uint8_t case_flags;
    bool deleted;
    const char16_t* name;
  } cases[] = {
      {"README  TXT", 0, false, u"README.TXT"},
      {"MAKEFILE   ", 0, false, u"MAKEFILE"},
      {"A       B  ", 0, false, u"A.B"},
      {"README  TXT", 0x08, false, u"readme.TXT"},
      {"README  TXT", 0x10, false, u"README.txt"},
      {"README  TXT", 0x18, false, u"readme.txt"},
      {"R_1~2   TX1", 0x18, false, u"r_1~2.tx1"},
      {"\xCA\xFD\xBE\xDD    TXT", 0, false, u"\u6570\u636E.TXT"},  // two double-byte characters
      {"\x80       \x80  ", 0, false, u"\u20AC.\u20AC"},           // single-byte euro
      {"\x05OCUMENTDOC", 0, false, u"\u9319CUMENT.DOC"},           // 0x05 stands for a real 0xE5
      {"\xE5OCUMENTDOC", 0, false, u"\u9319CUMENT.DOC"},           // as stored, not deleted
      {"\xE5OCUMENTDOC", 0, true, u"?OCUMENT.DOC"},                // the deletion mark stands alone
      {"\xE5\xCA\xFD     TXT", 0, true, u"?\u6570.TXT"},
      {"ABCDEFG\xCA\xFD  ", 0, false, u"ABCDEFG?.?"},     // no pair across the dot
      {"\x81\x41      TXT", 0x08, false, u"\u4E04.TXT"},  // a trail 'A' is not lowered
      {"\x81 AB    TXT", 0, false, u"?.TXT"},             // the name ends at a space
      {"\xA2\xA0      TXT", 0, false, u"?.TXT"},          // a code with no character
      {"\xFF       \xFF\xFF\xFF", 0, false, u"?.???"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(std::strlen(c.stored), 11u) << c.stored;
    EXPECT_EQ(decode(c.stored, c.case_flags, c.deleted), QString::fromUtf16(c.name)) << c.stored;
  }
}
