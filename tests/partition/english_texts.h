#pragma once
#include <gtest/gtest.h>

#include "text/language.h"

// The shipped English texts for the life of a test, so messages built from language keys read as
// the user sees them; the table is emptied again afterwards.
struct english_texts {
  english_texts() {
    EXPECT_EQ(load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", false), 0);
  }
  ~english_texts() { language_table.clear(); }
};
