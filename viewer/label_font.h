#pragma once
// Built-in bitmap font of the text labels: 8 x 13 pixel glyphs for the character codes
// 32 (space) to 125 ('}'). Rows are stored bottom row first, one byte per row, the most
// significant bit being the leftmost pixel. The glyph origin lies on row 2 (rows 0 and 1 hold
// descenders); capitals and digits fill rows 2 to 12, lower-case letters without ascenders
// rows 2 to 8.
constexpr int kFontFirstCode = 32;
constexpr int kFontLastCode = 125;
constexpr int kFontGlyphCount = kFontLastCode - kFontFirstCode + 1;  // 94
constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 13;
constexpr int kGlyphOriginRow = 2;
constexpr int kGlyphAdvance = 10;
constexpr int kGlyphXHeightTopRow = 8;  // top row of lower-case letters without ascenders
constexpr int kGlyphCapTopRow = 12;     // top row of capitals and digits
// The 13 rows of the glyph for `code`, bottom row first; nullptr when the font has no glyph.
const unsigned char *labelGlyph(int code);
