#include "platform/mount_table.h"

#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text.find_first_not_of("01234567", i + 1) >= i + 4) {
      out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<mount_s> parse_mountinfo(const std::string& text) {
  std::vector<mount_s> mounts;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // id parent major:minor root mount-point options [optional fields] - fs-type source super-options
    std::istringstream fields(line);
    std::string id, parent, numbers, root, point, field;
    if (!(fields >> id >> parent >> numbers >> root >> point)) continue;
    mount_s m;
    char colon = 0;
    std::istringstream pair(numbers);
    if (!(pair >> m.major >> colon >> m.minor) || colon != ':' || root != "/") continue;
    while (fields >> field && field != "-") {
    }
    if (field != "-" || !(fields >> m.fs_type)) continue;
    fields >> m.source;
    m.source = unescape(m.source);
    m.mount_point = unescape(point);
    mounts.push_back(std::move(m));
  }
  return mounts;
}

std::vector<mount_s> read_mountinfo(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return parse_mountinfo(text.str());
}

}  // namespace platform
