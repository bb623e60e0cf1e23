#include "jpeg_entropy.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace sigscan {
namespace {
constexpr uint64_t kept_span = 24 << 10;  // how far back kept states reach
constexpr uint32_t zero_run = 1024;       // zero bytes in a row that real picture data never has
}  // namespace

bool jpeg_huffman::build(const uint8_t* counts, const uint8_t* values, size_t n) {
  fast.fill(0);
  max_code.fill(-1);
  int32_t code = 0;
  size_t k = 0;
  for (int length = 1; length <= 16; ++length) {
    offset[length] = static_cast<int32_t>(k) - code;
    for (int i = 0; i < counts[length - 1]; ++i, ++k, ++code) {
      if (k >= n || k >= symbols.size()) return false;
      symbols[k] = values[k];
      if (length <= 9) {
        const int shift = 9 - length;
        for (int32_t e = code << shift; e < (code + 1) << shift; ++e)
          fast[e] = static_cast<uint16_t>(length << 8 | values[k]);
      }
    }
    if (counts[length - 1]) max_code[length] = code - 1;
    if (code > (1 << length)) return false;
    code <<= 1;
  }
  present = k == n;
  return present;
}

bool jpeg_entropy::fill(byte_source& s) {
  while (st_.count <= 56 && !st_.at_marker && !bad_) {
    size_t got = 0;
    const uint8_t* p = s.view(st_.next, 256, &got);
    if (!p) return ran_out_ = true, false;
    size_t i = 0;
    bool split_pair = false;
    while (i < got && st_.count <= 56) {
      const uint8_t b = p[i];
      if (b == 0xFF) {
        if (i + 1 >= got) {
          split_pair = true;
          break;
        }
        if (p[i + 1] != 0) {
          st_.at_marker = true;
          break;
        }
        ++i;  // a stuffed zero
      }
      st_.zeros = b == 0 ? st_.zeros + 1 : 0;
      if (st_.zeros >= zero_run) {
        bad_ = true;
        st_.next += i + 1 - zero_run;
        return false;
      }
      st_.bits |= uint64_t{b} << (56 - st_.count);
      st_.count += 8;
      ++i;
    }
    st_.next += i;
    if (split_pair) {
      const uint8_t* q = s.get(st_.next, 2);
      if (!q) return ran_out_ = true, false;
      if (q[1] != 0) {
        st_.at_marker = true;
      } else {
        st_.bits |= uint64_t{0xFF} << (56 - st_.count);
        st_.count += 8;
        st_.next += 2;
        st_.zeros = 0;
      }
    }
  }
  return true;
}

// True when `n` bits are held; otherwise the data ran out or a marker came first (bad_).
bool jpeg_entropy::need(int n) {
  if (st_.count >= n) return true;
  if (!ran_out_) bad_ = true;
  return false;
}

int jpeg_entropy::symbol(const jpeg_huffman& h) {
  const uint32_t peek = static_cast<uint32_t>(st_.bits >> 48);
  int length = 0, value = -1;
  if (const uint16_t e = h.fast[peek >> 7]) {
    length = e >> 8;
    value = e & 0xFF;
  } else {
    for (int l = 10; l <= 16; ++l) {
      const int32_t code = static_cast<int32_t>(peek >> (16 - l));
      if (code <= h.max_code[l]) {
        length = l;
        value = h.symbols[static_cast<size_t>(h.offset[l] + code) & 0xFF];
        break;
      }
    }
    if (length == 0) return bad_ = true, -1;
  }
  if (!need(length)) return -1;
  st_.bits <<= length;
  st_.count -= length;
  return value;
}

bool jpeg_entropy::block(int component, int* dc_diff) {
  const jpeg_scan_setup::component& c = setup_.components[component];
  const auto take = [this](int n) {
    if (!need(n)) return false;
    st_.bits <<= n;
    st_.count -= n;
    return true;
  };
  const auto refill = [&] { return st_.count >= 32 || fill(*source_) || st_.count > 0 || st_.at_marker; };
  if (!refill()) return false;
  const int dc = symbol(*c.dc);
  if (dc < 0) return false;
  if (dc > setup_.max_category) return bad_ = true, false;
  if (!need(dc)) return false;
  // The DC value goes by differences; coded data from elsewhere soon leaves the range the
  // quantizer allows.
  const int v = dc ? static_cast<int>(st_.bits >> (64 - dc)) : 0;
  *dc_diff = dc && v < 1 << (dc - 1) ? v - (1 << dc) + 1 : v;
  st_.dc[component] += *dc_diff;
  if (st_.dc[component] > c.dc_limit || st_.dc[component] < -c.dc_limit) return bad_ = true, false;
  if (!take(dc)) return false;
  for (int k = 1; k < 64;) {
    if (!refill()) return false;
    const int rs = symbol(*c.ac);
    if (rs < 0) return false;
    const int run = rs >> 4, size = rs & 15;
    if (size == 0) {
      if (run != 15) break;  // end of block
      k += 16;
      if (k > 64) return bad_ = true, false;
      continue;
    }
    k += run;
    if (k > 63 || size >= setup_.max_category) return bad_ = true, false;
    if (!take(size)) return false;
    ++k;
  }
  return true;
}

void jpeg_entropy::align() {
  const int drop = st_.count % 8;
  st_.bits <<= drop;
  st_.count -= drop;
}

// The end of a restart interval: the rest of the byte is padding, then RSTn must follow.
bool jpeg_entropy::restart_marker(byte_source& s) {
  align();
  if (st_.count == 0 && !st_.at_marker && !fill(s)) return false;
  if (st_.count != 0 || !st_.at_marker) return bad_ = true, false;
  for (;;) {
    const uint8_t* q = s.get(st_.next, 2);
    if (!q) return ran_out_ = true, false;
    if (q[1] == 0xFF) {
      ++st_.next;
      continue;
    }
    if (q[1] != 0xD0 + (st_.restart & 7)) return bad_ = true, false;
    break;
  }
  st_ = state{st_.next + 2, 0, 0, false, st_.mcu, st_.restart + 1, 0};
  dc_ = 0;
  return true;
}

jpeg_entropy::outcome jpeg_entropy::decode(byte_source& s, const state& from, uint64_t* end,
                                           bool keep_states) {
  st_ = from;
  source_ = &s;
  ran_out_ = bad_ = false;
  states_.clear();
  const auto stopped = [&] {
    *end = st_.next > static_cast<uint64_t>(st_.count / 8) ? st_.next - st_.count / 8 : st_.next;
    return ran_out_ ? outcome::ran_out : outcome::broken;
  };
  uint64_t seam_mcu = 0;  // 1 + the first MCU at or after the probe's cut
  while (st_.mcu < setup_.mcus) {
    if (keep_states) {
      states_.push_back(st_);
      while (states_.front().next + kept_span < st_.next) states_.pop_front();
    }
    if (probe_ && !seam_mcu && st_.next - st_.count / 8 >= probe_->cut) seam_mcu = st_.mcu + 1;
    for (int i = 0; i < setup_.count; ++i) {
      for (int b = 0; b < setup_.components[i].blocks_per_mcu; ++b) {
        int diff = 0;
        if (!block(i, &diff)) return stopped();
        if (probe_ && i == 0) note_dc(b, diff, seam_mcu);
      }
    }
    ++st_.mcu;
    if (setup_.restart_interval && st_.mcu % setup_.restart_interval == 0 && st_.mcu < setup_.mcus &&
        !restart_marker(s))
      return stopped();
  }
  // The last byte's padding; then the marker that ends the scan, after at most a little slack.
  align();
  if (st_.count == 0 && !st_.at_marker) fill(s);
  if (st_.count == 0 && st_.at_marker) return *end = st_.next, outcome::done;
  // Data left over after the last block: the scan did not end where its size says.
  if (!ran_out_) bad_ = true;
  return stopped();
}

// Keeps the first component's DC value of block `b` of the current MCU and, in the two MCU rows
// from the seam on, adds its difference to the block above.
void jpeg_entropy::note_dc(int b, int diff, uint64_t seam_mcu) {
  dc_ += diff;
  const uint64_t column = st_.mcu % setup_.mcus_per_row * setup_.first_h + b % setup_.first_h;
  if (column >= above_.size()) return;
  const bool counted =
      seam_mcu && st_.mcu + 1 >= seam_mcu && st_.mcu + 1 < seam_mcu + 2 * setup_.mcus_per_row;
  if (above_[column] != INT32_MIN) {
    const double step = std::abs(dc_ - above_[column]);
    if (counted) {
      probe_->score += step;
      ++probe_->blocks;
    } else if (!seam_mcu) {
      probe_->before += step;
      ++probe_->before_blocks;
    }
  }
  above_[column] = dc_;
}

jpeg_entropy::outcome jpeg_entropy::measure(byte_source& s, uint64_t scan_start, seam* probe) {
  probe_ = probe;
  dc_ = 0;
  above_.assign(static_cast<size_t>(std::min<uint64_t>(setup_.mcus_per_row * setup_.first_h, 1 << 16)),
                INT32_MIN);
  uint64_t end = 0;
  const outcome got = decode(s, start_at(scan_start), &end, false);
  if (probe->blocks) probe->score /= static_cast<double>(probe->blocks);
  if (probe->before_blocks) probe->before /= static_cast<double>(probe->before_blocks);
  probe_ = nullptr;
  return got;
}

}  // namespace sigscan
