#include "platform/user_locale.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

int number_of_one(const std::string& locale) {
  // Strip ".codeset" and "@modifier"; compare language and territory.
  std::string base = locale.substr(0, locale.find_first_of(".@"));
  std::string lang = base.substr(0, base.find('_'));
  std::string territory = base.size() > lang.size() ? base.substr(lang.size() + 1) : "";
  struct entry {
    const char* lang;
    int number;
  };
  static const entry table[] = {{"en", 1}, {"de", 2}, {"es", 3}, {"fr", 4},
                                {"it", 5}, {"ja", 6}, {"nl", 9}, {"pt", 10}};
  if (lang == "zh") {
    return (territory == "TW" || territory == "HK" || territory == "MO") ? 8 : 7;
  }
  for (const entry& e : table) {
    if (lang == e.lang) return e.number;
  }
  return 0;
}

}  // namespace

int language_number_of_locale(const char* locale) {
  if (!locale || !*locale) return 0;
  // LANGUAGE may hold a priority list "fr:de"; the first known entry wins.
  std::string list(locale);
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (int n = number_of_one(list.substr(start, end - start))) return n;
    start = end + 1;
  }
  return 0;
}

int user_language_number() {
  // glibc's order: LANGUAGE (only when a real locale is set), LC_ALL, LC_MESSAGES, LANG.
  const char* all = std::getenv("LC_ALL");
  const char* messages = std::getenv("LC_MESSAGES");
  const char* lang = std::getenv("LANG");
  const char* effective = (all && *all) ? all : (messages && *messages) ? messages : lang;
  bool c_locale =
      !effective || !*effective || std::strcmp(effective, "C") == 0 || std::strcmp(effective, "POSIX") == 0;
  if (!c_locale) {
    if (int n = language_number_of_locale(std::getenv("LANGUAGE"))) return n;
  }
  return language_number_of_locale(effective);
}

}  // namespace platform
