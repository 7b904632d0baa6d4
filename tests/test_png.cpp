// PNG files: what the driver saves it reads back unchanged, compressed, and it reads PNGs of
// other colour types and refuses what is not a PNG.
#include "xdriver.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

using xdriver::Image;

// A 300 x 200 picture as the program shows one: mostly flat background, a few shapes.
Image sampleFrame() {
  Image image;
  image.width = 300;
  image.height = 200;
  image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0x000000);
  for (int y = 50; y < 150; ++y)
    for (int x = 100; x < 200; ++x)
      image.pixels[static_cast<size_t>(y) * image.width + x] = 0x7f0000 + ((x * 7 + y) & 0xff);
  image.pixels[0] = 0xffffff;
  image.pixels.back() = 0x0080ff;
  return image;
}

std::string scratchFile(const std::string &name) {
  return (std::filesystem::temp_directory_path() /
          ("ncubes-png-" + std::to_string(getpid()) + "-" + name))
      .string();
}

}  // namespace

TEST(Png, WhatIsSavedReadsBackPixelForPixel) {
  const Image frame = sampleFrame();
  const std::string path = scratchFile("frame.png");
  ASSERT_TRUE(xdriver::savePng(frame, path));
  Image back;
  std::string error;
  ASSERT_TRUE(xdriver::loadPng(path, &back, &error)) << error;
  EXPECT_EQ(back.width, 300);
  EXPECT_EQ(back.height, 200);
  EXPECT_TRUE(back == frame);
  // Uncompressed, 300 x 200 RGB is 180,000 bytes; flat areas compress to a few thousand.
  EXPECT_LT(std::filesystem::file_size(path), 20000u);
  std::remove(path.c_str());
}

TEST(Png, ReadsGreyPicturesAsRgb) {
  const std::string path = scratchFile("grey.png");
  const png_byte grey[2 * 1] = {77, 200};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = 2;
  png.height = 1;
  png.format = PNG_FORMAT_GRAY;
  ASSERT_TRUE(png_image_write_to_file(&png, path.c_str(), 0, grey, 0, nullptr));
  Image back;
  ASSERT_TRUE(xdriver::loadPng(path, &back));
  ASSERT_EQ(back.width, 2);
  ASSERT_EQ(back.height, 1);
  EXPECT_EQ(back.at(0, 0), 0x4d4d4du);
  EXPECT_EQ(back.at(1, 0), 0xc8c8c8u);
  std::remove(path.c_str());
}

TEST(Png, RefusesMissingFilesAndOtherFormats) {
  Image image;
  std::string error;
  EXPECT_FALSE(xdriver::loadPng(scratchFile("missing.png"), &image, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(image.width, 0);

  const std::string path = scratchFile("text.png");
  std::ofstream(path) << "not a picture\n";
  error.clear();
  EXPECT_FALSE(xdriver::loadPng(path, &image, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(image.pixels.empty());
  std::remove(path.c_str());

  EXPECT_FALSE(xdriver::savePng(Image{}, path));  // nothing to save
}
