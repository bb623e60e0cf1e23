#pragma once

namespace platform {

// The user's language as the installer's language number: 1 English, 2 German, 3 Spanish,
// 4 French, 5 Italian, 6 Japanese, 7 Simplified Chinese, 8 Traditional Chinese, 9 Dutch,
// 10 Portuguese; 0 when the locale names none of these (or is "C"/"POSIX"/unset).
int user_language_number();

// The same mapping for one locale text such as "de_DE.UTF-8" or a LANGUAGE list "fr:en".
int language_number_of_locale(const char* locale);

}  // namespace platform
