/*
 * Encodes a picture as 8-bit RGB through libpng, converting one row at a time, and reports every
 * failure with the same message.
 */
#include "image_file.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace tools {

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height, int pitch,
              std::string& error) {
  const std::string temporary = path + ".partial";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = "cannot write \"" + path + "\"";
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Built before setjmp, so that a jump back does not skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  volatile bool ok = png && info;
  // libpng reports errors by jumping back here, which makes setjmp return nonzero; ok is volatile
  // to keep its value across the jump.
  if (ok && setjmp(png_jmpbuf(png))) ok = false;
  else if (ok) {
    png_init_io(png, file);
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint32_t* source = pixels + static_cast<size_t>(y) * pitch;
      for (int x = 0; x < width; ++x) {
        // The top byte is dropped: 0x00112233 becomes 11 22 33.
        row[3 * x] = static_cast<png_byte>(source[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(source[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(source[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even after an error; it can also reveal a failed
  // late write.
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  error = "cannot write \"" + path + "\"";
  return false;
}

}  // namespace tools
