// Decodes the Huffman-coded data of a sequential JPEG scan far enough to check it: every code must
// be one the scan's tables hold, every block must stay within its 64 coefficients, the restart
// markers must come in turn, and the scan must end after exactly its number of blocks. Picture
// data that another file's sectors interrupt breaks one of these rules within a few bytes, which
// is where the gap search of a split picture starts. Coefficients are not computed.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "byte_source.h"

namespace sigscan {

struct jpeg_huffman {
  bool present = false;
  std::array<uint16_t, 512> fast{};  // 9-bit prefix -> length << 8 | symbol, 0 for a longer code
  std::array<int32_t, 18> max_code{};
  std::array<int32_t, 17> offset{};  // symbol index minus the first code of each length
  std::array<uint8_t, 256> symbols{};
  // From a DHT table's 16 counts and its symbols; false for counts no prefix code can have.
  bool build(const uint8_t* counts, const uint8_t* values, size_t n);
};

struct jpeg_scan_setup {
  struct component {
    int blocks_per_mcu = 1;
    int32_t dc_limit = 1 << 15;  // the largest DC value its quantizer leaves possible
    const jpeg_huffman* dc = nullptr;
    const jpeg_huffman* ac = nullptr;
  };
  component components[4];
  int count = 0;
  uint64_t mcus = 0;
  uint64_t mcus_per_row = 1;
  int first_h = 1, first_v = 1;  // the first component's blocks across and down an MCU
  uint32_t restart_interval = 0;
  int max_category = 11;  // 15 for 12-bit pictures
};

class jpeg_entropy {
 public:
  enum class outcome { done, broken, ran_out };
  // Where a decode can be taken up again: before one MCU, with every bit it holds read from bytes
  // before `next`.
  struct state {
    uint64_t next = 0;  // the next byte not yet taken into `bits`
    uint64_t bits = 0;
    int count = 0;           // bits held, from the top of `bits`
    bool at_marker = false;  // `next` is a marker: no more bytes come before it
    uint64_t mcu = 0;
    uint32_t restart = 0;  // the number of the next restart marker
    uint32_t zeros = 0;    // zero bytes read in a row
    int32_t dc[4] = {};    // each scan component's DC value so far
  };

  explicit jpeg_entropy(const jpeg_scan_setup& setup) : setup_(setup) {}

  // How well the picture joins at byte `cut`: the mean difference between the DC value of each
  // block of the first component and the block above it, over the two rows of MCUs from the
  // first one that starts at or after the cut. A wrong joining continues another picture's data
  // from this one's DC values, which shows as a step there.
  struct seam {
    uint64_t cut = 0;
    double score = 0;  // mean step over the two MCU rows from the seam
    uint64_t blocks = 0;
    double before = 0;  // mean step over the picture before the seam
    uint64_t before_blocks = 0;
  };
  // Decodes like decode, from the scan's first byte, measuring *probe.
  outcome measure(byte_source& s, uint64_t scan_start, seam* probe);

  // Decodes from `from` (a scan's first data byte, or a state kept by an earlier decode) to the end
  // of the scan. done: every MCU decoded, *end is the marker after the data. broken: *end is where
  // the data stopped making sense. ran_out: the source ended first.
  outcome decode(byte_source& s, const state& from, uint64_t* end, bool keep_states);
  static state start_at(uint64_t pos) { return state{pos}; }
  // States kept by a decode with keep_states, the latest last: those of the last few KiB before
  // where it ended.
  const std::deque<state>& states() const { return states_; }

 private:
  bool fill(byte_source& s);
  bool need(int n);
  int symbol(const jpeg_huffman& h);
  bool block(int component, int* dc_diff);
  bool restart_marker(byte_source& s);
  void align();

  const jpeg_scan_setup& setup_;
  byte_source* source_ = nullptr;
  state st_;
  bool ran_out_ = false, bad_ = false;
  std::deque<state> states_;
  seam* probe_ = nullptr;
  int32_t dc_ = 0;              // the first component's DC value, while measuring
  std::vector<int32_t> above_;  // per block column: the DC value of the block above
  void note_dc(int b, int diff, uint64_t seam_mcu);
};

}  // namespace sigscan
