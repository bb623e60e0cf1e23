#include "platform/user_locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(UserLocale, MapsLocalesOntoInstallerNumbers) {
  const std::pair<const char*, int> cases[] = {{"en_US.UTF-8", 1},
                                               {"de_AT", 2},
                                               {"es", 3},
                                               {"fr_CA.UTF-8@euro", 4},
                                               {"it_IT", 5},
                                               {"ja_JP.eucJP", 6},
                                               {"zh_CN.UTF-8", 7},
                                               {"zh_SG", 7},
                                               {"zh_TW.Big5", 8},
                                               {"zh_HK", 8},
                                               {"nl_BE", 9},
                                               {"pt_BR", 10},
                                               {"sv_SE", 0},
                                               {"C", 0},
                                               {"", 0},
                                               {"sv:fr:de", 4}};
  for (auto [locale, number] : cases)
    EXPECT_EQ(platform::language_number_of_locale(locale), number) << locale;
}

TEST(UserLocale, EnvironmentOrder) {
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
  EXPECT_EQ(platform::user_language_number(), 0);
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(platform::user_language_number(), 2);
  setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
  EXPECT_EQ(platform::user_language_number(), 4);
  setenv("LANGUAGE", "ja", 1);
  EXPECT_EQ(platform::user_language_number(), 6);
  setenv("LC_ALL", "C", 1);  // LANGUAGE is ignored under the C locale
  EXPECT_EQ(platform::user_language_number(), 0);
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(v);
}
