// Checks of the built-in label font: exact bytes of a few reference glyphs, the range of codes
// that have glyphs, and that every glyph keeps to the rows its kind of character belongs in.

#include "label_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct ExactGlyph {
  int code;
  unsigned char rows[kGlyphHeight];  // bottom row first
};

TEST(LabelFont, ReferenceGlyphsMatchByteForByte) {
  const ExactGlyph cases[] = {
      {'x', {0x00, 0x00, 0xc3, 0x66, 0x3c, 0x18, 0x3c, 0x66, 0xc3, 0x00, 0x00, 0x00, 0x00}},
      {'y', {0xc0, 0x60, 0x60, 0x30, 0x18, 0x3c, 0x66, 0x66, 0xc3, 0x00, 0x00, 0x00, 0x00}},
      {'z', {0x00, 0x00, 0xff, 0x60, 0x30, 0x18, 0x0c, 0x06, 0xff, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const ExactGlyph &expected : cases) {
    const unsigned char *glyph = labelGlyph(expected.code);
    ASSERT_NE(glyph, nullptr) << "code " << expected.code;
    for (int row = 0; row < kGlyphHeight; ++row) {
      EXPECT_EQ(glyph[row], expected.rows[row]) << "code " << expected.code << ", row " << row;
    }
  }
}

TEST(LabelFont, SpaceIsBlank) {
  const unsigned char *space = labelGlyph(' ');
  ASSERT_NE(space, nullptr);
  const unsigned char blank[kGlyphHeight] = {};
  EXPECT_EQ(std::memcmp(space, blank, kGlyphHeight), 0);
}

TEST(LabelFont, CodesOutsideTheFontHaveNoGlyph) {
  for (int code : {-1, 0, 31, 126, 127, 255, 256}) {
    EXPECT_EQ(labelGlyph(code), nullptr) << "code " << code;
  }
}

// Lowest and highest row that holds a set pixel; lowest > highest for a blank glyph.
struct InkedRows {
  int lowest = kGlyphHeight;
  int highest = -1;
};

InkedRows inkedRows(const unsigned char *glyph) {
  InkedRows rows;
  for (int row = 0; row < kGlyphHeight; ++row) {
    if (glyph[row] == 0) continue;
    rows.lowest = std::min(rows.lowest, row);
    rows.highest = row;
  }
  return rows;
}

TEST(LabelFont, EveryGlyphBesidesSpaceHasInk) {
  for (int code = kFontFirstCode + 1; code <= kFontLastCode; ++code) {
    const unsigned char *glyph = labelGlyph(code);
    ASSERT_NE(glyph, nullptr) << "code " << code;
    EXPECT_LE(inkedRows(glyph).lowest, inkedRows(glyph).highest)
        << "glyph '" << static_cast<char>(code) << "' is blank";
  }
}

// Where the ink of each kind of character may start and end (inclusive row ranges, row 0 at
// the bottom, the baseline on row 2). A range of a single row means the glyph must reach
// exactly that row.
struct GlyphClass {
  const char *name;
  const char *members;
  int lowestMin, lowestMax;
  int highestMin, highestMax;
  int blankRow;  // a row that must stay empty, or -1
};

TEST(LabelFont, GlyphsKeepToTheMetricsOfTheirClass) {
  const GlyphClass classes[] = {
      {"capital or digit", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 2, 2, 12, 12, -1},
      {"x-height letter", "acemnorsuvwxz", 2, 2, 8, 8, -1},
      {"letter with ascender", "bdfhklt", 2, 2, 11, 12, -1},
      {"letter with descender", "gpqy", 0, 1, 8, 8, -1},
      // The dot sits above the x-height with a clear row between dot and stem.
      {"dotted letter", "i", 2, 2, 10, 12, 9},
      {"dotted letter with descender", "j", 0, 1, 10, 12, 9},
      {"descending punctuation", ",;", 0, 1, 2, 8, -1},
      {"baseline punctuation", ".!?:", 2, 2, 2, 12, -1},
      {"underscore", "_", 0, 1, 0, 1, -1},
      {"high mark", "'\"`^", 8, 12, 12, 12, -1},
  };
  for (const GlyphClass &glyphClass : classes) {
    for (const char *member = glyphClass.members; *member != '\0'; ++member) {
      const unsigned char *glyph = labelGlyph(*member);
      ASSERT_NE(glyph, nullptr) << "'" << *member << "'";
      const InkedRows ink = inkedRows(glyph);
      SCOPED_TRACE(std::string(glyphClass.name) + " '" + *member + "'");
      EXPECT_GE(ink.lowest, glyphClass.lowestMin);
      EXPECT_LE(ink.lowest, glyphClass.lowestMax);
      EXPECT_GE(ink.highest, glyphClass.highestMin);
      EXPECT_LE(ink.highest, glyphClass.highestMax);
      if (glyphClass.blankRow >= 0) {
        EXPECT_EQ(glyph[glyphClass.blankRow], 0) << "row " << glyphClass.blankRow;
      }
    }
  }
}

}  // namespace
