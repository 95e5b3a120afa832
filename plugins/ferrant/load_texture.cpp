// The texture picture: a 24-bit bitmap file, resampled with byte-wise interpolation.
#include "platform/data_file.h"
#include "state.h"

namespace ferrant {
namespace {

constexpr int64_t SizeOffset = 18;   // width, then height: 4 bytes each, little-endian
constexpr int64_t PixelOffset = 54;  // first stored row

int32_t littleEndian32(const unsigned char* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                              uint32_t{bytes[3]} << 24);
}

// One byte of the target word from the four neighbours' bytes. The weights use 255, not 256, so
// even an exact copy comes out slightly darker (x 65025 / 65536).
uint32_t blendByte(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t fx, uint32_t fy) {
  return (fx * fy * p11 + (255 - fx) * ((255 - fy) * p00 + fy * p10) + (255 - fy) * fx * p01) >> 16;
}

// One stored row as 0x00RRGGBB words, read when first asked for; the resampling asks for rows in
// rising order, each at most twice in a row.
class SourceRow {
 public:
  SourceRow(const platform::DataFile& file, int32_t width, int64_t stride)
      : file_(file), stride_(stride), bytes_(3 * static_cast<size_t>(width)), words_(static_cast<size_t>(width)) {}

  const uint32_t* load(int64_t row) {
    if (row == loaded_) return words_.data();
    if (!file_.readAt(PixelOffset + row * stride_, bytes_.data(), bytes_.size())) return nullptr;
    for (size_t m = 0; m < words_.size(); ++m) {
      const unsigned char* bgr = &bytes_[3 * m];
      words_[m] = uint32_t{bgr[0]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[2]} << 16;
    }
    loaded_ = row;
    return words_.data();
  }

 private:
  const platform::DataFile& file_;
  int64_t stride_;
  std::vector<unsigned char> bytes_;
  std::vector<uint32_t> words_;
  int64_t loaded_ = -1;
};

}  // namespace

std::vector<uint32_t> LoadTexture(const std::string& fileName, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  const platform::DataFile file(fileName);
  unsigned char size[8];
  if (!file.isOpen() || !file.readAt(SizeOffset, size, sizeof size)) return {};
  const int32_t sourceWidth = littleEndian32(size), sourceHeight = littleEndian32(size + 4);
  // A zero or negative size (top-down rows) has no rows to read and would divide by zero below;
  // past MaxTextureSide a header is taken for damaged rather than read.
  if (sourceWidth <= 0 || sourceHeight <= 0 || sourceWidth > MaxTextureSide ||
      sourceHeight > MaxTextureSide)
    return {};

  // Rows of 3 bytes a pixel, padded to 4 bytes. The padding after the last row may be missing,
  // as a reader that skips it by seeking never notices. Only the stored rows and columns that
  // the resampling touches are read, so the cost follows the target size, not the picture's.
  const int64_t rowBytes = 3 * int64_t{sourceWidth};
  const int64_t stride = rowBytes + (4 - rowBytes % 4) % 4;
  if (file.size() < PixelOffset + (sourceHeight - int64_t{1}) * stride + rowBytes) return {};

  SourceRow upper(file, sourceWidth, stride), lower(file, sourceWidth, stride);
  std::vector<uint32_t> target(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t i = 0; i < height; ++i) {
    const int64_t r = int64_t{i} * sourceHeight / height;
    const auto fy = static_cast<uint32_t>(int64_t{i} * sourceHeight * 256 / height % 256);
    const uint32_t* row = upper.load(r);
    const uint32_t* next = lower.load((r + 1) % sourceHeight);
    if (!row || !next) return {};
    for (int32_t j = 0; j < width; ++j) {
      const int64_t m = int64_t{j} * sourceWidth / width;
      const auto fx = static_cast<uint32_t>(int64_t{j} * sourceWidth * 256 / width % 256);
      const int64_t mNext = (m + 1) % sourceWidth;
      const uint32_t p00 = row[m], p01 = row[mNext], p10 = next[m], p11 = next[mNext];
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
