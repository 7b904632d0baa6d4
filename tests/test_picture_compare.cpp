// Comparing pictures with their references: any difference counts, its extent is reported, the
// difference image shows where, and the check leaves both pictures behind and names them.
#include "picture_compare.h"
#include "xdriver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using xdriver::Image;

Image filled(int width, int height, uint32_t colour) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * height, colour);
  return image;
}

void set(Image &image, int x, int y, uint32_t colour) {
  image.pixels[static_cast<size_t>(y) * image.width + x] = colour;
}

std::string scratchFile(const std::string &name) {
  return (std::filesystem::temp_directory_path() /
          ("ncubes-compare-" + std::to_string(getpid()) + "-" + name))
      .string();
}

}  // namespace

TEST(PictureCompare, OneLevelOfOneChannelIsADifference) {
  const Image reference = filled(40, 30, 0x804020);
  EXPECT_FALSE(xdriver::comparePictures(reference, reference).any());

  Image seen = reference;
  set(seen, 5, 7, 0x804021);    // blue one level up
  set(seen, 30, 20, 0x004020);  // red gone
  const xdriver::PictureDifference difference = xdriver::comparePictures(seen, reference);
  EXPECT_TRUE(difference.any());
  EXPECT_FALSE(difference.sizesDiffer);
  EXPECT_EQ(difference.pixels, 2);
  EXPECT_EQ(difference.largest, 0x80);
  EXPECT_EQ(difference.left, 5);
  EXPECT_EQ(difference.top, 7);
  EXPECT_EQ(difference.right, 30);
  EXPECT_EQ(difference.bottom, 20);
  EXPECT_EQ(xdriver::describe(difference, seen, reference),
            "2 of 1200 pixels differ, by up to 128 levels, in x 5..30, y 7..20 (from the top)");

  // The difference image: magenta where they differ, the reference dimmed to a quarter elsewhere.
  const Image image = xdriver::differenceImage(seen, reference);
  EXPECT_EQ(image.at(5, 7), 0xff00ffu);
  EXPECT_EQ(image.at(30, 20), 0xff00ffu);
  EXPECT_EQ(image.at(0, 0), 0x201008u);
}

// A browser's WebGL draws a line a pixel over and a lit face a few levels off: near, both
// match; a line missing, or one the reference lacks, does not, nor a pixel off by more.
TEST(PictureCompare, NearPixelsMatchALineAPixelOverButNotALineMissing) {
  Image reference = filled(20, 10, 0x000000);
  for (int x = 2; x < 18; ++x) set(reference, x, 4, 0xff0000);  // a red line on row 4
  Image over = filled(20, 10, 0x000000);
  for (int x = 2; x < 18; ++x) set(over, x, 5, 0xfa0000);  // on row 5, 5 levels darker
  const xdriver::Nearness near{1, 8};
  EXPECT_EQ(xdriver::comparePictures(over, reference).pixels, 32);
  EXPECT_FALSE(xdriver::comparePictures(over, reference, 0, near).any());
  EXPECT_EQ(xdriver::comparePictures(over, reference, 0, {1, 4}).pixels, 32);  // 5 levels off
  EXPECT_EQ(xdriver::comparePictures(over, reference, 0, {0, 8}).pixels, 32);  // not a pixel over

  const Image none = filled(20, 10, 0x000000);
  EXPECT_EQ(xdriver::comparePictures(none, reference, 0, near).pixels, 16);  // missing
  const Image &withTheLine = reference;  // seen with a line that the empty reference lacks
  EXPECT_EQ(xdriver::comparePictures(withTheLine, none, 0, near).pixels, 16);  // added

  xdriver::Nearness parsed;
  EXPECT_TRUE(xdriver::parseNearness("1:8", &parsed));
  EXPECT_EQ(parsed.radius, 1);
  EXPECT_EQ(parsed.levels, 8);
  for (const char *bad : {"", "1", "1:", ":8", "1:8:2", "-1:8", "1:256", "a:b"})
    EXPECT_FALSE(xdriver::parseNearness(bad, &parsed)) << bad;
}

TEST(PictureCompare, PicturesOfOtherSizesDifferEverywhereTheyDoNotOverlap) {
  const Image reference = filled(40, 30, 0);
  const Image seen = filled(50, 30, 0);
  const xdriver::PictureDifference difference = xdriver::comparePictures(seen, reference);
  EXPECT_TRUE(difference.sizesDiffer);
  EXPECT_EQ(difference.pixels, 10 * 30);
  EXPECT_EQ(xdriver::describe(difference, seen, reference),
            "the picture is 50 x 30, its reference 40 x 30");
  const Image image = xdriver::differenceImage(seen, reference);
  EXPECT_EQ(image.width, 50);
  EXPECT_EQ(image.at(45, 3), 0xff00ffu);
  EXPECT_EQ(image.at(3, 3), 0u);
}

TEST(PictureCompare, CheckLeavesTheNewPictureAndTheDifferenceAndNamesThem) {
  const std::string referencePath = scratchFile("reference.png");
  const std::string newPath = scratchFile("new.png");
  const std::string differencePath = scratchFile("difference.png");
  const Image reference = filled(20, 10, 0x808080);
  ASSERT_TRUE(xdriver::savePng(reference, referencePath));

  EXPECT_EQ(xdriver::checkAgainstReference(reference, referencePath, newPath, differencePath), "");
  EXPECT_FALSE(std::filesystem::exists(newPath));
  EXPECT_FALSE(std::filesystem::exists(differencePath));

  Image seen = reference;
  set(seen, 3, 4, 0x818080);
  const std::string message =
      xdriver::checkAgainstReference(seen, referencePath, newPath, differencePath);
  EXPECT_NE(message.find("1 of 200 pixels differ"), std::string::npos) << message;
  for (const std::string &path : {newPath, differencePath, referencePath})
    EXPECT_NE(message.find(path), std::string::npos) << path << " in: " << message;
  Image written;
  ASSERT_TRUE(xdriver::loadPng(newPath, &written));
  EXPECT_TRUE(written == seen);
  ASSERT_TRUE(xdriver::loadPng(differencePath, &written));
  EXPECT_EQ(written.at(3, 4), 0xff00ffu);

  // Without a reference the check fails too, and still leaves the new picture.
  std::remove(newPath.c_str());
  const std::string missing = xdriver::checkAgainstReference(
      seen, scratchFile("no-such-reference.png"), newPath, differencePath);
  EXPECT_NE(missing.find("no reference picture"), std::string::npos) << missing;
  EXPECT_TRUE(std::filesystem::exists(newPath));
  for (const std::string &path : {newPath, differencePath, referencePath})
    std::remove(path.c_str());
}

TEST(PictureCompare, TheMesaVersionIsTheNumberAfterMesa) {
  const struct {
    const char *glVersion;
    const char *mesa;
  } cases[] = {
      {"4.5 (Compatibility Profile) Mesa 22.3.6", "22.3.6"},  // Debian 12's
      {"4.5 (Compatibility Profile) Mesa 22.3.6-1+deb12u1", "22.3.6"},
      {"4.5 (Compatibility Profile) Mesa 25.0.7-2", "25.0.7"},  // Debian 13's
      {"4.5 (Compatibility Profile) Mesa 22.3.60", "22.3.60"},
      {"4.6 (Compatibility Profile) Mesa 24.3.0-devel (git-1a2b3c4d)", "24.3.0"},
      {"4.6.0 NVIDIA 535.183.01", ""},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(xdriver::mesaVersion(c.glVersion), c.mesa) << c.glVersion;
  EXPECT_TRUE(xdriver::drawsReferencePictures("4.5 (Compatibility Profile) Mesa 22.3.6-1"));
  EXPECT_FALSE(xdriver::drawsReferencePictures("4.5 (Compatibility Profile) Mesa 22.3.60"));
}

// Allowances as tests/pictures/allowances gives them: two pictures and one animation frame,
// measured on one Mesa.
constexpr const char *kAllowances = R"(# MESA  PICTURE  PIXELS:LEVELS
25.0.7  grid             4:128
25.0.7  pan              1:22

25.0.7  turning.gif:017  2:5
)";

// kAllowances read as picture_diff reads the file.
std::vector<xdriver::MesaAllowance> fixtureAllowances() {
  std::vector<xdriver::MesaAllowance> allowances;
  std::string error;
  EXPECT_TRUE(xdriver::parseMesaAllowances(kAllowances, &allowances, &error)) << error;
  return allowances;
}

TEST(PictureCompare, EachPictureIsHeldToWhatItsMesaWasMeasuredToDraw) {
  const std::vector<xdriver::MesaAllowance> allowances = fixtureAllowances();
  ASSERT_EQ(allowances.size(), 3u);
  const Image reference = filled(30, 20, 0x102030);
  const struct {
    const char *mesa;
    const char *picture;
    int pixels;  // pixels changed in the picture
    int levels;  // by how many levels of blue each
    bool accepted;
  } cases[] = {
      {"22.3.6", "grid", 0, 0, true},  // the Mesa that made the references: exact
      {"22.3.6", "grid", 1, 1, false},
      {"25.0.7-2", "grid", 4, 128, true},  // a measured Mesa: the picture's row
      {"25.0.7-2", "grid", 5, 128, false},
      {"25.0.7-2", "grid", 4, 129, false},
      {"25.0.7-2", "pan", 1, 22, true},
      {"25.0.7-2", "pan", 2, 22, false},
      {"25.0.7-2", "first-frame", 0, 0, true},  // and exact for a picture without one
      {"25.0.7-2", "first-frame", 1, 1, false},
      {"25.0.7-2", "turning.gif:017", 2, 5, true},  // a frame has its own row
      {"25.0.7-2", "turning.gif:018", 1, 1, false},
      {"25.0.7-2", "turning.gif", 1, 1, false},
      {"24.2.8", "first-frame", 4, 128, true},  // a Mesa nobody measured: the widest, anywhere
      {"24.2.8", "first-frame", 5, 1, false},
      {"24.2.8", "pan", 1, 129, false},
      {"22.3.60", "grid", 4, 128, true},
      {"", "grid", 4, 128, true},  // no Mesa at all
      {"", "grid", 5, 1, false},
  };
  for (const auto &c : cases) {
    const std::string glVersion = *c.mesa
                                      ? std::string("4.5 (Compatibility Profile) Mesa ") + c.mesa
                                      : "4.6.0 NVIDIA 535.183.01";
    SCOPED_TRACE(glVersion + ", " + c.picture + ", " + std::to_string(c.pixels) + " pixels by " +
                 std::to_string(c.levels));
    Image seen = reference;
    for (int x = 0; x < c.pixels; ++x) set(seen, x, 3, 0x102030 + c.levels);
    const xdriver::PictureRule rule =
        xdriver::referencePictureRule(glVersion, c.picture, allowances);
    EXPECT_EQ(xdriver::accepts(rule, xdriver::comparePictures(seen, reference)), c.accepted)
        << rule.says;
  }

  // Without allowances another Mesa is held to the references pixel for pixel too.
  Image seen = reference;
  set(seen, 0, 0, 0x102031);
  EXPECT_FALSE(xdriver::accepts(xdriver::referencePictureRule("Mesa 25.0.7", "grid", {}),
                                xdriver::comparePictures(seen, reference)));
}

TEST(PictureCompare, TheRulesSayWhichMesaMadeTheReferencesAndWhichWasMeasured) {
  const std::vector<xdriver::MesaAllowance> allowances = fixtureAllowances();
  ASSERT_EQ(allowances.size(), 3u);
  const struct {
    const char *glVersion;
    const char *says;
  } cases[] = {
      {"Mesa 22.3.6", "exact: Mesa 22.3.6 made the reference pictures"},
      {"Mesa 25.0.7-2",
       "exact but for what was measured on Mesa 25.0.7 (picture pixels:levels): grid 4:128, pan "
       "1:22, turning.gif:017 2:5"},
      {"Mesa 24.2.8",
       "up to 4 differing pixels, by up to 128 levels each, the widest allowance measured: Mesa "
       "24.2.8 was not measured (the allowances have no rows for it)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(xdriver::describeReferenceRules(c.glVersion, allowances), c.says);
}

TEST(PictureCompare, AllowancesAreRowsOfAMesaVersionAPictureAndARule) {
  std::vector<xdriver::MesaAllowance> allowances = fixtureAllowances();
  std::string error;
  ASSERT_EQ(allowances.size(), 3u);
  EXPECT_EQ(allowances[2].mesa, "25.0.7");
  EXPECT_EQ(allowances[2].picture, "turning.gif:017");
  EXPECT_EQ(allowances[2].rule.pixels, 2);
  EXPECT_EQ(allowances[2].rule.levels, 5);
  const struct {
    const char *text;
    const char *error;
  } wrong[] = {
      {"25.0.7 grid\n", "line 1 is not MESA PICTURE PIXELS:LEVELS: 25.0.7 grid"},
      {"# x\n25.0.7 grid 4:128 more\n",
       "line 2 is not MESA PICTURE PIXELS:LEVELS: 25.0.7 grid 4:128 more"},
      {"Mesa-25.0.7 grid 4:128\n",
       "line 1 is not MESA PICTURE PIXELS:LEVELS: Mesa-25.0.7 grid 4:128"},
      {"25.0.7 grid 4:256\n", "line 1 is not MESA PICTURE PIXELS:LEVELS: 25.0.7 grid 4:256"},
      {"25.0.7 grid 4:128\n25.0.7 grid 1:1\n", "line 2 gives grid on Mesa 25.0.7 a second row"},
  };
  for (const auto &c : wrong) {
    allowances.clear();
    error.clear();
    EXPECT_FALSE(xdriver::parseMesaAllowances(c.text, &allowances, &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(PictureCompare, ARowsAllowanceCountsItsPixelsAndTheLevelsOfEach) {
  const Image reference = filled(30, 20, 0x102030);
  const struct {
    const char *allowance;
    int pixels;      // pixels changed in the picture
    uint32_t shown;  // what they show instead of 0x102030
    bool accepted;
  } cases[] = {
      {"10:1", 10, 0x102031, true},   // the arm64 teapot's: ten pixels a level off
      {"10:1", 11, 0x102031, false},  // one pixel more
      {"10:1", 1, 0x102032, false},   // two levels
      {"10:1", 0, 0x102030, true},    // the same picture
      {"0:0", 1, 0x102031, false},    // exact
      {"5", 5, 0xffffff, true},       // any level
      {"5", 6, 0xffffff, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.allowance) + ", " + std::to_string(c.pixels) + " pixels");
    xdriver::PictureRule rule;
    ASSERT_TRUE(xdriver::parsePictureRule(c.allowance, &rule));
    Image seen = reference;
    for (int x = 0; x < c.pixels; ++x) set(seen, x, 5, c.shown);
    EXPECT_EQ(xdriver::accepts(rule, xdriver::comparePictures(seen, reference)), c.accepted);
  }
  // A picture of another size is rejected by any rule.
  xdriver::PictureRule rule;
  ASSERT_TRUE(xdriver::parsePictureRule("5", &rule));
  EXPECT_FALSE(
      xdriver::accepts(rule, xdriver::comparePictures(filled(31, 20, 0x102030), reference)));
  for (const char *wrong : {"", "ten", "10:", "10:1x", "-1:1", "10:256", ":1"})
    EXPECT_FALSE(xdriver::parsePictureRule(wrong, &rule)) << wrong;
}

TEST(PictureCompare, ARuleSaysWhatItAllowsInWords) {
  const struct {
    const char *allowance;
    const char *says;
  } cases[] = {
      {"10:1", "up to 10 differing pixels, by up to 1 level each"},
      {"1:22", "up to 1 differing pixel, by up to 22 levels each"},
      {"5", "up to 5 differing pixels"},
      {"5:255", "up to 5 differing pixels"},
      {"0:0", "up to 0 differing pixels, by up to 0 levels each"},
  };
  for (const auto &c : cases) {
    xdriver::PictureRule rule;
    ASSERT_TRUE(xdriver::parsePictureRule(c.allowance, &rule)) << c.allowance;
    EXPECT_EQ(rule.says, c.says) << c.allowance;
  }
}
