#pragma once
#include <QString>
#include <QStringView>
#include <vector>

// What a user types to find a file by name: '*' stands for any run of characters, '?' for one
// character; letters match in any case (Unicode case folding). A pattern with a wildcard must
// match the whole name; one without matches anywhere in it ("report" finds "old_report.txt").
// Made once per search text, then matched against many names.
class name_pattern_c {
 public:
  name_pattern_c() = default;  // matches every name
  explicit name_pattern_c(const QString& text);

  bool matches(QStringView name) const;
  bool matches_all() const { return units_.empty(); }

 private:
  std::vector<char32_t> units_;  // folded characters, wildcards as star and any_one below
};
