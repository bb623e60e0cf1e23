#include "imaging/rescue_map.h"

#include <QList>
#include <algorithm>

namespace {

bool known_state(char c) { return c == '?' || c == '*' || c == '/' || c == '-' || c == '+'; }

bool number(const QByteArray& text, uint64_t* value) {
  bool ok = false;
  *value = text.toULongLong(&ok, 0);  // 0x.. hexadecimal, else decimal
  return ok;
}

}  // namespace

void rescue_map_c::reset(uint64_t size) {
  size_ = size;
  blocks_.clear();
  if (size) blocks_.push_back({0, size, non_tried});
}

void rescue_map_c::set(uint64_t pos, uint64_t size, state_e state) {
  if (pos >= size_ || size == 0) return;
  size = std::min(size, size_ - pos);
  const uint64_t end = pos + size;
  std::vector<block_s> out;
  out.reserve(blocks_.size() + 2);
  auto push = [&](block_s b) {
    if (b.size == 0) return;
    if (!out.empty() && out.back().state == b.state)
      out.back().size += b.size;
    else
      out.push_back(b);
  };
  bool placed = false;
  for (const block_s& b : blocks_) {
    const uint64_t b_end = b.pos + b.size;
    if (b_end <= pos || b.pos >= end) {
      if (b.pos >= end && !placed) push({pos, size, state}), placed = true;
      push(b);
      continue;
    }
    if (b.pos < pos) push({b.pos, pos - b.pos, b.state});
    if (!placed) push({pos, size, state}), placed = true;
    if (b_end > end) push({end, b_end - end, b.state});
  }
  if (!placed) push({pos, size, state});
  blocks_ = std::move(out);
}

uint64_t rescue_map_c::bytes_in(state_e state) const {
  uint64_t sum = 0;
  for (const block_s& b : blocks_)
    if (b.state == state) sum += b.size;
  return sum;
}

bool rescue_map_c::next(state_e state, uint64_t from, block_s* block) const {
  for (const block_s& b : blocks_) {
    if (b.state != state || b.pos + b.size <= from) continue;
    const uint64_t start = std::max(b.pos, from);
    *block = {start, b.pos + b.size - start, state};
    return true;
  }
  return false;
}

QByteArray rescue_map_c::text(const QString& comment) const {
  QByteArray out = "# Mapfile. " + comment.toUtf8() + "\n";
  out += "# current_pos  current_status  current_pass\n";
  out += QByteArray("0x") + QByteArray::number(qulonglong(current_pos_), 16).toUpper() + "     " + phase_ +
         "               1\n";
  out += "#      pos        size  status\n";
  for (const block_s& b : blocks_) {
    out += "0x" + QByteArray::number(qulonglong(b.pos), 16).toUpper().rightJustified(8, '0') + "  0x" +
           QByteArray::number(qulonglong(b.size), 16).toUpper().rightJustified(8, '0') + "  " +
           char(b.state) + "\n";
  }
  return out;
}

bool rescue_map_c::parse(const QByteArray& text, uint64_t size, QString* error) {
  std::vector<block_s> blocks;
  bool status_line = true;  // the first data line is the current position and phase
  int line_number = 0;
  for (const QByteArray& raw : text.split('\n')) {
    ++line_number;
    const QByteArray line = raw.simplified();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> fields = line.split(' ');
    if (status_line) {
      uint64_t pos = 0;
      if (fields.size() < 2 || !number(fields[0], &pos) || fields[1].size() != 1) {
        *error = QString("line %1: not a current position and status").arg(line_number);
        return false;
      }
      current_pos_ = pos;
      phase_ = fields[1][0];
      status_line = false;
      continue;
    }
    block_s b;
    if (fields.size() < 3 || !number(fields[0], &b.pos) || !number(fields[1], &b.size) ||
        fields[2].size() != 1 || !known_state(fields[2][0])) {
      *error = QString("line %1: not a block (position, size, status)").arg(line_number);
      return false;
    }
    b.state = static_cast<state_e>(fields[2][0]);
    const uint64_t expected = blocks.empty() ? 0 : blocks.back().pos + blocks.back().size;
    if (b.pos != expected || b.size == 0 || b.size > size || b.pos > size - b.size) {
      *error = QString("line %1: block at %2 leaves a gap, overlaps or lies past the end of the source")
                   .arg(line_number)
                   .arg(b.pos);
      return false;
    }
    blocks.push_back(b);
  }
  const uint64_t covered = blocks.empty() ? 0 : blocks.back().pos + blocks.back().size;
  if (covered != size) {
    *error = QString("the map covers %1 bytes, the source has %2").arg(covered).arg(size);
    return false;
  }
  size_ = size;
  blocks_.clear();
  for (const block_s& b : blocks) {
    if (!blocks_.empty() && blocks_.back().state == b.state)
      blocks_.back().size += b.size;
    else
      blocks_.push_back(b);
  }
  return true;
}
