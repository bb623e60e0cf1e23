#pragma once
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// What an imaging run knows about every byte of the source, kept in the mapfile format of GNU
// ddrescue (so either tool can continue the other's copy): blocks that cover the source without
// gaps, each with a state, plus where the run is and in which phase.
class rescue_map_c {
 public:
  enum state_e : char {
    non_tried = '?',
    non_trimmed = '*',  // a read failed somewhere in it; not yet read sector by sector
    non_scraped = '/',
    bad_sector = '-',  // a sector read alone failed
    finished = '+',
  };
  struct block_s {
    uint64_t pos = 0;
    uint64_t size = 0;
    state_e state = non_tried;
  };
  // Which disk the map belongs to, kept on a comment line of the map (other tools skip it and
  // drop it when they rewrite the map).
  struct source_s {
    uint64_t size = 0;
    QString model, serial;                     // empty where the drive gives none
    QByteArray first_mib_hash, last_mib_hash;  // SHA-256 as hex; empty: unreadable when recorded
    bool operator==(const source_s&) const = default;
  };

  // Everything non-tried.
  void reset(uint64_t size);
  // Sets [pos, pos + size) to `state`, joining neighbours of the same state. Takes time in the
  // logarithm of the number of blocks (plus the blocks it replaces), so maps of a badly damaged
  // disk with many thousands of blocks stay fast.
  void set(uint64_t pos, uint64_t size, state_e state);
  // The blocks in order (a copy).
  std::vector<block_s> blocks() const;
  uint64_t size() const { return size_; }
  uint64_t bytes_in(state_e state) const { return bytes_[index(state)]; }
  // The first block at or after `from` in `state`, clipped to start at `from`; false when none.
  bool next(state_e state, uint64_t from, block_s* block) const;

  void set_position(uint64_t pos, char phase) { current_pos_ = pos, phase_ = phase; }
  void set_source(const source_s& source) { source_ = source; }
  // The disk the map records it belongs to; none in a map without the record (an older one, or
  // one another tool wrote).
  const std::optional<source_s>& source() const { return source_; }
  // The file's text; `comment` goes on a comment line at the top.
  QByteArray text(const QString& comment) const;
  // Reads a mapfile made for a source of `size` bytes. False with *error saying what is wrong:
  // unreadable lines, blocks that overlap, leave gaps or do not cover the source, a damaged record
  // of the source disk.
  bool parse(const QByteArray& text, uint64_t size, QString* error);

 private:
  static size_t index(state_e state);
  // Splits the block holding `pos` so that a block starts there (unless `pos` is the end).
  void split_at(uint64_t pos);
  void join_around(std::map<uint64_t, block_s>::iterator it);

  std::map<uint64_t, block_s> blocks_;  // by position; they cover [0, size_) without gaps
  std::array<uint64_t, 5> bytes_{};     // bytes in each state
  uint64_t size_ = 0;
  uint64_t current_pos_ = 0;
  char phase_ = '?';
  std::optional<source_s> source_;
};
