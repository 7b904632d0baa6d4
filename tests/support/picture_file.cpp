/*
 * Packs each pixel as 0xRRGGBB in memory and as three bytes R, G, B on disk, so a non-empty
 * picture saved here loads back with the same size and pixels.
 */
#include "picture_file.h"

#include <cstdio>
#include <vector>

bool savePpm(const xdriver::Image &image, const std::string &path) {
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  std::vector<unsigned char> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (uint32_t p : image.pixels)
    rgb.insert(rgb.end(), {static_cast<unsigned char>(xdriver::red(p)),
                           static_cast<unsigned char>(xdriver::green(p)),
                           static_cast<unsigned char>(xdriver::blue(p))});
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  // fclose runs even when the write fell short, and a failing close also counts as failure, since
  // it may flush buffered bytes.
  return std::fclose(file) == 0 && written;
}

xdriver::Image loadPpm(const std::string &path) {
  xdriver::Image image;
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) return image;
  int width = 0, height = 0, levels = 0;
  // One whitespace character ends the header; the pixels follow.
  if (std::fscanf(file, "P6 %d %d %d", &width, &height, &levels) == 3 && levels == 255 &&
      width > 0 && height > 0 && std::fgetc(file) != EOF) {
    // A 2 x 1 picture reads 6 bytes; a shorter file leaves the image empty rather than half
    // filled.
    std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), file) == rgb.size()) {
      image.width = width;
      image.height = height;
      for (size_t i = 0; i < rgb.size(); i += 3)
        image.pixels.push_back(static_cast<uint32_t>(rgb[i]) << 16 |
                               static_cast<uint32_t>(rgb[i + 1]) << 8 | rgb[i + 2]);
    }
  }
  std::fclose(file);
  return image;
}
