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

// The comment line that records the source disk: "# Source: size=... model=... serial=...
// first_mib_sha256=... last_mib_sha256=...", values percent-encoded, a hash "unreadable" when the
// area could not be read.
constexpr char source_tag[] = "# Source:";
constexpr char unreadable_hash[] = "unreadable";

QByteArray hash_text(const QByteArray& hash) { return hash.isEmpty() ? QByteArray(unreadable_hash) : hash; }

bool hash_value(const QByteArray& text, QByteArray* hash) {
  hash->clear();
  if (text == unreadable_hash) return true;
  if (text.size() != 64) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  *hash = text;
  return true;
}

bool parse_source(const QByteArray& line, rescue_map_c::source_s* source) {
  bool sized = false;
  for (const QByteArray& field : line.mid(sizeof source_tag - 1).simplified().split(' ')) {
    const qsizetype eq = field.indexOf('=');
    if (eq <= 0) return false;
    const QByteArray key = field.left(eq), value = QByteArray::fromPercentEncoding(field.mid(eq + 1));
    if (key == "size") {
      if (!number(value, &source->size)) return false;
      sized = true;
    } else if (key == "model") {
      source->model = QString::fromUtf8(value);
    } else if (key == "serial") {
      source->serial = QString::fromUtf8(value);
    } else if (key == "first_mib_sha256") {
      if (!hash_value(value, &source->first_mib_hash)) return false;
    } else if (key == "last_mib_sha256") {
      if (!hash_value(value, &source->last_mib_hash)) return false;
    }  // other keys: a later version's, skipped
  }
  return sized;
}

}  // namespace

size_t rescue_map_c::index(state_e state) {
  switch (state) {
    case non_tried:
      return 0;
    case non_trimmed:
      return 1;
    case non_scraped:
      return 2;
    case bad_sector:
      return 3;
    case finished:
      return 4;
  }
  return 0;
}

void rescue_map_c::reset(uint64_t size) {
  size_ = size;
  blocks_.clear();
  bytes_ = {};
  if (size) blocks_[0] = {0, size, non_tried}, bytes_[index(non_tried)] = size;
}

void rescue_map_c::split_at(uint64_t pos) {
  auto it = blocks_.upper_bound(pos);
  if (it == blocks_.begin()) return;
  block_s& b = std::prev(it)->second;
  if (b.pos == pos || b.pos + b.size <= pos) return;
  blocks_[pos] = {pos, b.pos + b.size - pos, b.state};
  b.size = pos - b.pos;
}

void rescue_map_c::join_around(std::map<uint64_t, block_s>::iterator it) {
  if (auto after = std::next(it); after != blocks_.end() && after->second.state == it->second.state) {
    it->second.size += after->second.size;
    blocks_.erase(after);
  }
  if (it != blocks_.begin()) {
    auto before = std::prev(it);
    if (before->second.state == it->second.state) {
      before->second.size += it->second.size;
      blocks_.erase(it);
    }
  }
}

void rescue_map_c::set(uint64_t pos, uint64_t size, state_e state) {
  if (pos >= size_ || size == 0) return;
  size = std::min(size, size_ - pos);
  const uint64_t end = pos + size;
  split_at(pos);
  split_at(end);
  auto it = blocks_.lower_bound(pos);
  while (it != blocks_.end() && it->first < end) {
    bytes_[index(it->second.state)] -= it->second.size;
    it = blocks_.erase(it);
  }
  bytes_[index(state)] += size;
  join_around(blocks_.emplace(pos, block_s{pos, size, state}).first);
}

std::vector<rescue_map_c::block_s> rescue_map_c::blocks() const {
  std::vector<block_s> out;
  out.reserve(blocks_.size());
  for (const auto& [pos, b] : blocks_) out.push_back(b);
  return out;
}

bool rescue_map_c::next(state_e state, uint64_t from, block_s* block) const {
  auto it = blocks_.upper_bound(from);
  if (it != blocks_.begin()) --it;
  for (; it != blocks_.end(); ++it) {
    const block_s& b = it->second;
    if (b.state != state || b.pos + b.size <= from) continue;
    const uint64_t start = std::max(b.pos, from);
    *block = {start, b.pos + b.size - start, state};
    return true;
  }
  return false;
}

QByteArray rescue_map_c::text(const QString& comment) const {
  QByteArray out = "# Mapfile. " + comment.toUtf8() + "\n";
  if (source_) {
    out += QByteArray(source_tag) + " size=" + QByteArray::number(qulonglong(source_->size));
    if (!source_->model.isEmpty()) out += " model=" + source_->model.toUtf8().toPercentEncoding();
    if (!source_->serial.isEmpty()) out += " serial=" + source_->serial.toUtf8().toPercentEncoding();
    out += " first_mib_sha256=" + hash_text(source_->first_mib_hash) +
           " last_mib_sha256=" + hash_text(source_->last_mib_hash) + "\n";
  }
  out += "# current_pos  current_status  current_pass\n";
  out += QByteArray("0x") + QByteArray::number(qulonglong(current_pos_), 16).toUpper() + "     " + phase_ +
         "               1\n";
  out += "#      pos        size  status\n";
  for (const auto& [pos, b] : blocks_) {
    out += "0x" + QByteArray::number(qulonglong(b.pos), 16).toUpper().rightJustified(8, '0') + "  0x" +
           QByteArray::number(qulonglong(b.size), 16).toUpper().rightJustified(8, '0') + "  " +
           char(b.state) + "\n";
  }
  return out;
}

bool rescue_map_c::parse(const QByteArray& text, uint64_t size, QString* error) {
  std::vector<block_s> blocks;
  std::optional<source_s> source;
  bool status_line = true;  // the first data line is the current position and phase
  int line_number = 0;
  for (const QByteArray& raw : text.split('\n')) {
    ++line_number;
    const QByteArray line = raw.simplified();
    if (line.startsWith(source_tag)) {
      source_s record;
      if (source || !parse_source(line, &record)) {
        *error = QString("line %1: not a record of the source disk, or a second one").arg(line_number);
        return false;
      }
      source = record;
      continue;
    }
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
  reset(size);
  for (const block_s& b : blocks) set(b.pos, b.size, b.state);
  source_ = source;
  return true;
}
