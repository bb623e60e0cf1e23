#include "results/name_pattern.h"

#include <QVarLengthArray>

namespace {

// Values above the last code point stand for the wildcards.
constexpr char32_t star = 0x110000, any_one = 0x110001;

// Calls `f` with each character of `text`, a surrogate pair as one.
template <class F>
void for_each_character(QStringView text, F f) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      f(QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
      ++i;
    } else {
      f(char32_t(unit));
    }
  }
}

// Whole-name match with one remembered star: on a mismatch the last star takes one more character.
bool wildcard_match(const char32_t* p, size_t pn, const char32_t* s, size_t sn) {
  size_t pi = 0, si = 0, star_at = size_t(-1), resume = 0;
  while (si < sn) {
    if (pi < pn && (p[pi] == any_one || p[pi] == s[si])) {
      ++pi, ++si;
    } else if (pi < pn && p[pi] == star) {
      star_at = pi++;
      resume = si;
    } else if (star_at != size_t(-1)) {
      pi = star_at + 1;
      si = ++resume;
    } else {
      return false;
    }
  }
  while (pi < pn && p[pi] == star) ++pi;
  return pi == pn;
}

}  // namespace

name_pattern_c::name_pattern_c(const QString& text) {
  bool wildcard = false;
  for_each_character(text, [&](char32_t c) {
    const bool is_wildcard = c == U'*' || c == U'?';
    wildcard = wildcard || is_wildcard;
    units_.push_back(is_wildcard ? (c == U'*' ? star : any_one) : QChar::toCaseFolded(c));
  });
  if (units_.empty() || wildcard) return;
  units_.insert(units_.begin(), star);
  units_.push_back(star);
}

bool name_pattern_c::matches(QStringView name) const {
  if (units_.empty()) return true;
  QVarLengthArray<char32_t, 272> folded;
  for_each_character(name, [&](char32_t c) { folded.push_back(QChar::toCaseFolded(c)); });
  return wildcard_match(units_.data(), units_.size(), folded.data(), size_t(folded.size()));
}
