// PNG files through libpng's simplified interface: compressed 8-bit RGB out, any PNG in.
#include "xdriver.h"

#include <png.h>

#include <cstddef>
#include <vector>

namespace xdriver {

namespace {

constexpr int kChannels = 3;  // bytes per pixel in libpng's RGB format

}  // namespace

// Each pixel becomes three bytes, red then green then blue, in the pixel vector's order; an image
// without width or height writes nothing and returns false.
bool savePng(const Image &image, const std::string &path) {
  if (image.width <= 0 || image.height <= 0) return false;
  std::vector<png_byte> rgb;
  rgb.reserve(image.pixels.size() * kChannels);
  for (const uint32_t p : image.pixels) {
    rgb.push_back(static_cast<png_byte>(red(p)));
    rgb.push_back(static_cast<png_byte>(green(p)));
    rgb.push_back(static_cast<png_byte>(blue(p)));
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 lets libpng take rows of width times three bytes, packed one after another.
  const bool written = png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return written;
}

// Cleared first, so a failed read leaves an empty image.
bool loadPng(const std::string &path, Image *image, std::string *error) {
  *image = Image{};
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  std::vector<png_byte> rgb;
  bool read = png_image_begin_read_from_file(&png, path.c_str()) != 0;
  if (read) {
    // Asking for RGB has libpng convert whatever the file holds (grey, palette, alpha) to three
    // bytes per pixel.
    png.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(png));
    // Transparent pixels are composited onto this black background.
    const png_color black{0, 0, 0};
    read = png_image_finish_read(&png, &black, rgb.data(), 0, nullptr) != 0;
  }
  if (!read) {
    // png.message holds libpng's reason for the failure.
    if (error) *error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  image->width = static_cast<int>(png.width);
  image->height = static_cast<int>(png.height);
  image->pixels.resize(static_cast<size_t>(image->width) * image->height);
  for (size_t i = 0; i < image->pixels.size(); ++i) {
    const png_byte *p = &rgb[i * kChannels];
    // Packs the bytes as 0xRRGGBB: red 0x12, green 0x34 and blue 0x56 give 0x123456.
    image->pixels[i] = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return true;
}

}  // namespace xdriver
