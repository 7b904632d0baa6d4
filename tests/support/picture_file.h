#pragma once
// Pictures kept between runs of the end-to-end suite, as binary PPM files (P6): exact, and read
// without a library.
#include "xdriver.h"

#include <string>

// Writes the picture; false when the file cannot be written.
bool savePpm(const xdriver::Image &image, const std::string &path);

// The picture in the file, or an empty one when there is none or it is not a PPM of 8-bit RGB.
xdriver::Image loadPpm(const std::string &path);
