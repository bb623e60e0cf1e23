// The imaging map: its blocks, and the mapfile text in and out.
#include "imaging/rescue_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using st = rescue_map_c::state_e;

// Writes each block as position+size followed by its state's character, space-separated. In the
// steps below, '+' is finished, '?' non_tried, '*' non_trimmed and '-' bad_sector.
QString blocks_text(const rescue_map_c& map) {
  QString out;
  for (const auto& b : map.blocks())
    out += QString("%1+%2%3 ").arg(b.pos).arg(b.size).arg(QChar(char(b.state)));
  return out.trimmed();
}

}  // namespace

// Each step sets one area and then checks the whole block list, so a failure names the step that
// broke it.
TEST(RescueMap, SettingAreasSplitsAndJoinsBlocks) {
  struct step_s {
    uint64_t pos, size;
    st state;
    const char* blocks;
  };
  const step_s steps[] = {
      {0, 100, st::finished, "0+100+ 100+900?"},
      {100, 100, st::finished, "0+200+ 200+800?"},  // joins its neighbour
      {500, 10, st::non_trimmed, "0+200+ 200+300? 500+10* 510+490?"},
      {505, 1, st::bad_sector, "0+200+ 200+300? 500+5* 505+1- 506+4* 510+490?"},
      {200, 800, st::finished, "0+1000+"},          // swallows every block under it
      {990, 50, st::bad_sector, "0+990+ 990+10-"},  // clipped at the end
  };
  rescue_map_c map;
  // As the first step shows, the bytes not yet set read as one '?' block covering the rest of the
  // 1000.
  map.reset(1000);
  for (const step_s& s : steps) {
    map.set(s.pos, s.size, s.state);
    EXPECT_EQ(blocks_text(map), s.blocks) << "after " << s.pos << "+" << s.size;
  }
  // Only 990–999 are still bad. The earlier 505+1 was overwritten when 200+800 was set finished.
  EXPECT_EQ(map.bytes_in(st::bad_sector), 10u);
}

TEST(RescueMap, TextReadsBackAsTheSameMap) {
  rescue_map_c map;
  map.reset(0x100000);
  map.set(0x1000, 0x200, st::bad_sector);
  map.set(0x8000, 0x10000, st::non_tried);
  map.set(0, 0x1000, st::finished);
  // The position and its character go on the status line, which the check below finds as "0x1200"
  // followed by "/".
  map.set_position(0x1200, '/');
  const QByteArray text = map.text("test");
  // Each block line holds its position and size in eight-digit hex, then two spaces, then the
  // state character.
  EXPECT_TRUE(text.contains("\n0x00001000  0x00000200  -\n")) << text.constData();
  EXPECT_TRUE(text.contains("\n0x1200     /")) << text.constData();
  rescue_map_c back;
  QString error;
  // parse is given the size the map must cover, here the 0x100000 passed to reset.
  ASSERT_TRUE(back.parse(text, 0x100000, &error)) << error.toStdString();
  EXPECT_EQ(blocks_text(back), blocks_text(map));
}

// The record of the source disk rides on a comment line, so other tools still read the map.
TEST(RescueMap, TheRecordOfTheSourceDiskReadsBack) {
  // The first case shows that spaces, '=' and '%' in a field are written as %20, %3D and %25. The
  // second shows that an empty first hash is written as "unreadable".
  const QByteArray hash(64, 'a');
  const struct {
    rescue_map_c::source_s source;
    const char* line;  // what the map says
  } cases[] = {
      {{0x400, "WDC WD10 EZEX", "WD-WCC6Y7 =%", hash, {}},
       "# Source: size=1024 model=WDC%20WD10%20EZEX serial=WD-WCC6Y7%20%3D%25 first_mib_sha256=aaaa"},
      {{0x400, {}, {}, {}, hash}, "# Source: size=1024 first_mib_sha256=unreadable last_mib_sha256=aaaa"},
  };
  for (const auto& c : cases) {
    rescue_map_c map;
    map.reset(0x400);
    map.set_source(c.source);
    const QByteArray text = map.text("test");
    EXPECT_TRUE(text.contains(c.line)) << text.constData();
    rescue_map_c back;
    QString error;
    ASSERT_TRUE(back.parse(text, 0x400, &error)) << error.toStdString();
    ASSERT_TRUE(back.source().has_value());
    // The escaped text and "unreadable" read back as the original fields, not as their written
    // form.
    EXPECT_TRUE(*back.source() == c.source) << text.constData();
  }
  rescue_map_c old;
  QString error;
  // A map with no "# Source:" line still parses, and source() is then empty.
  ASSERT_TRUE(old.parse("# Mapfile\n0x0 + 1\n0x0 0x400 +\n", 0x400, &error)) << error.toStdString();
  EXPECT_FALSE(old.source().has_value()) << "a map without the record";
}

// Every case is preceded by the status line, and the source is 0x400 bytes. So 0x200 alone falls
// short, 0x800 runs past the end, and the last pair overflows 64 bits.
TEST(RescueMap, MapsThatDoNotDescribeTheSourceAreRefused) {
  const char* head = "# Mapfile\n0x0 + 1\n";
  const struct {
    const char* blocks;
    const char* why;
  } cases[] = {
      {"0x0 0x200 +\n0x400 0x200 +\n", "gap"},
      {"0x0 0x400 +\n0x200 0x400 -\n", "overlap"},
      {"0x0 0x200 +\n", "short of the source"},
      {"0x0 0x800 +\n", "past the end"},
      {"0x0 0x400 x\n", "unknown status"},
      {"0x0 0x0 +\n0x0 0x400 +\n", "empty block"},
      {"zero four hundred +\n", "not numbers"},
      {"0x0 0xFFFFFFFFFFFFFFFF +\n0xFFFFFFFFFFFFFFFF 0x401 +\n", "wraps around"},
      {"# Source: model=x first_mib_sha256=unreadable\n0x0 0x400 +\n", "a record without a size"},
      {"# Source: size=1024 first_mib_sha256=12ab\n0x0 0x400 +\n", "a record with a short hash"},
      {"# Source: size=1024\n# Source: size=1024\n0x0 0x400 +\n", "two records"},
  };
  for (const auto& c : cases) {
    rescue_map_c map;
    QString error;
    EXPECT_FALSE(map.parse(QByteArray(head) + c.blocks, 0x400, &error)) << c.why;
    // A refused map always comes with a reason in error.
    EXPECT_FALSE(error.isEmpty()) << c.why;
  }
  rescue_map_c map;
  QString error;
  // Without the "0x0 + 1" status line, even a block list covering the whole source is refused.
  EXPECT_FALSE(map.parse("0x0 0x400 +\n", 0x400, &error)) << "the status line is missing";
}

// Many small blocks, as a badly damaged disk leaves: random areas set against a byte-by-byte
// model, with the blocks, the byte counts and the search for the next block checked throughout.
TEST(RescueMap, ManySmallBlocksAgreeWithAByteModel) {
  constexpr uint64_t size = 4096;
  const st states[] = {st::non_tried, st::non_trimmed, st::non_scraped, st::bad_sector, st::finished};
  std::string model(size, '?');
  rescue_map_c map;
  map.reset(size);
  uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so every run sets the same 3000 areas. The
  // modulo keeps each pick below `below`.
  const auto random = [&seed](uint32_t below) { return (seed = seed * 1103515245 + 12345) % below; };
  for (int step = 0; step < 3000; ++step) {
    // One step in ten sets up to 300 bytes and the others 1–6. A position near the end can reach
    // past size, and the model clips there as set does.
    const uint64_t pos = random(size), length = 1 + random(step % 10 == 0 ? 300 : 6);
    const st state = states[random(5)];
    map.set(pos, length, state);
    for (uint64_t i = pos; i < std::min(size, pos + length); ++i) model[i] = char(state);
  }
  std::string rebuilt;
  // No state character is 0, so the first block always passes the neighbour check.
  char previous = 0;
  // Rebuilding the bytes from the blocks proves they cover the map in order with no gap or
  // overlap.
  for (const auto& b : map.blocks()) {
    EXPECT_NE(char(b.state), previous) << "neighbours of one state are joined";
    previous = char(b.state);
    rebuilt += std::string(b.size, char(b.state));
  }
  EXPECT_EQ(rebuilt, model);
  for (const st s : states)
    EXPECT_EQ(map.bytes_in(s), uint64_t(std::count(model.begin(), model.end(), char(s))));
  rescue_map_c::block_s next;
  // When `from` falls inside a '*' run, next must start at `from` itself and report only the rest
  // of that run.
  for (uint64_t from = 0; from < size; from += 97) {
    const size_t at = model.find('*', from);
    ASSERT_EQ(map.next(st::non_trimmed, from, &next), at != std::string::npos);
    if (at == std::string::npos) continue;
    EXPECT_EQ(next.pos, at);
    EXPECT_EQ(next.size, model.find_first_not_of('*', at) == std::string::npos
                             ? size - at
                             : model.find_first_not_of('*', at) - at);
  }
}
