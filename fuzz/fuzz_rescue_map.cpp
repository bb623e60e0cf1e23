// Feeds arbitrary bytes to the imaging map reader as a mapfile for sources of a few sizes; a map it
// takes must cover the source exactly, and setting an area on it must keep it so; the text it
// writes must read back as the same map, with the same record of the source disk.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>

#include "imaging/rescue_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  for (uint64_t source : {uint64_t{0x400}, uint64_t{0x100000}, UINT64_MAX}) {
    rescue_map_c map;
    QString error;
    if (!map.parse(text, source, &error)) continue;
    map.set(source / 3, source / 5 + 1, rescue_map_c::bad_sector);
    uint64_t at = 0;
    for (const rescue_map_c::block_s& b : map.blocks()) {
      if (b.pos != at || b.size == 0) std::abort();
      at += b.size;
    }
    if (at != source) std::abort();
    rescue_map_c again;
    if (!again.parse(map.text("again"), source, &error) || again.source() != map.source()) std::abort();
    const std::vector<rescue_map_c::block_s> blocks = map.blocks(), reread = again.blocks();
    if (blocks.size() != reread.size()) std::abort();
    for (size_t i = 0; i < blocks.size(); ++i)
      if (blocks[i].pos != reread[i].pos || blocks[i].size != reread[i].size ||
          blocks[i].state != reread[i].state)
        std::abort();
  }
  return 0;
}
