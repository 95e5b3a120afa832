// The texture picture: a 24-bit bitmap file, resampled with byte-wise interpolation.
#include <cstdio>
#include <memory>

#include "state.h"

namespace ferrant {
namespace {

constexpr long SizeOffset = 18;   // width, then height: 4 bytes each, little-endian
constexpr long PixelOffset = 54;  // first stored row

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

bool readInt32(std::FILE* file, int32_t& value) {
  unsigned char bytes[4];
  if (std::fread(bytes, 1, 4, file) != 4) return false;
  value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                               static_cast<uint32_t>(bytes[2]) << 16 |
                               static_cast<uint32_t>(bytes[3]) << 24);
  return true;
}

long fileLength(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  return std::ftell(file);
}

// One byte of the target word from the four neighbours' bytes. The weights use 255, not 256, so
// even an exact copy comes out slightly darker (x 65025 / 65536).
uint32_t blendByte(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
  return (fx * fy * p11 + (255 - fx) * ((255 - fy) * p00 + fy * p10) + (255 - fy) * fx * p01) >> 16;
}

}  // namespace

std::vector<uint32_t> LoadTexture(const std::string& fileName, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  File file(std::fopen(fileName.c_str(), "rb"), std::fclose);
  if (!file) return {};
  int32_t sourceWidth = 0, sourceHeight = 0;
  if (std::fseek(file.get(), SizeOffset, SEEK_SET) != 0 || !readInt32(file.get(), sourceWidth) ||
      !readInt32(file.get(), sourceHeight))
    return {};
  // A zero or negative size (top-down rows) has no rows to read and would divide by zero below.
  if (sourceWidth <= 0 || sourceHeight <= 0) return {};

  // Rows of 3 bytes a pixel, padded to 4 bytes. Padding is skipped by seeking, which succeeds past
  // the end of the file, so only the last row's pixels need to be there. Checking the length first
  // gives the same answer as reading until a read fails, without first asking for a block as large
  // as a damaged header claims.
  const int64_t rowBytes = 3 * int64_t{sourceWidth};
  const int64_t padding = (4 - rowBytes % 4) % 4;
  const int64_t needed = PixelOffset + (int64_t{sourceHeight} - 1) * (rowBytes + padding) + rowBytes;
  if (fileLength(file.get()) < needed) return {};

  std::vector<uint32_t> source(static_cast<size_t>(sourceWidth) * static_cast<size_t>(sourceHeight));
  std::vector<unsigned char> row(static_cast<size_t>(rowBytes));
  if (std::fseek(file.get(), PixelOffset, SEEK_SET) != 0) return {};
  for (int32_t r = 0; r < sourceHeight; ++r) {
    if (std::fread(row.data(), 1, row.size(), file.get()) != row.size()) return {};
    uint32_t* out = &source[static_cast<size_t>(r) * static_cast<size_t>(sourceWidth)];
    for (int32_t m = 0; m < sourceWidth; ++m) {
      const unsigned char* bgr = &row[3 * static_cast<size_t>(m)];
      out[m] = uint32_t{bgr[0]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[2]} << 16;
    }
    if (r + 1 < sourceHeight && std::fseek(file.get(), static_cast<long>(padding), SEEK_CUR) != 0)
      return {};
  }
  file.reset();

  std::vector<uint32_t> target(static_cast<size_t>(width) * static_cast<size_t>(height));
  const auto at = [&](int64_t r, int64_t m) { return source[static_cast<size_t>(r * sourceWidth + m)]; };
  for (int32_t i = 0; i < height; ++i) {
    const int64_t r = int64_t{i} * sourceHeight / height;
    const auto fy = static_cast<uint32_t>(int64_t{i} * sourceHeight * 256 / height % 256);
    const int64_t rNext = (r + 1) % sourceHeight;
    for (int32_t j = 0; j < width; ++j) {
      const int64_t m = int64_t{j} * sourceWidth / width;
      const auto fx = static_cast<uint32_t>(int64_t{j} * sourceWidth * 256 / width % 256);
      const int64_t mNext = (m + 1) % sourceWidth;
      const uint32_t p00 = at(r, m), p01 = at(r, mNext), p10 = at(rNext, m), p11 = at(rNext, mNext);
      uint32_t word = 0;
      for (int shift = 0; shift < 32; shift += 8) {
        word |= blendByte(p00 >> shift & 0xFF, p01 >> shift & 0xFF, p10 >> shift & 0xFF,
                          p11 >> shift & 0xFF, fx, fy)
                << shift;
      }
      target[static_cast<size_t>(i) * static_cast<size_t>(width) + static_cast<size_t>(j)] = word;
    }
  }
  return target;
}

}  // namespace ferrant
