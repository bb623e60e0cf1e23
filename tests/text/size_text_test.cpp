#include "text/size_text.h"

#include <gtest/gtest.h>

TEST(SizeText, Thresholds) {
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0B"},
      {1024, "1024B"},
      {1025, "1.00K"},
      {1048576, "1024.00K"},
      {1048577, "1.00M"},
      {1073741824ULL, "1024.00M"},
      {1073741825ULL, "1.00G"},
      {5ULL << 40, "5120.00G"},
      {UINT64_MAX, "17179869184.00G"},
  };
  for (auto [bytes, text] : cases) EXPECT_EQ(format_size(bytes), text) << bytes;
}
