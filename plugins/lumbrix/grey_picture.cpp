// Grey pictures from 24-bit bitmaps. Only the width and height at byte 18 are read from the
// header; the rows start at byte 54, bottom row first, each padded to a multiple of 4 bytes.
#include <new>

#include "platform/data_file.h"
#include "platform/file_search.h"
#include "state.h"

namespace lumbrix {
namespace {

constexpr int64_t SizeOffset = 18;
constexpr int64_t PixelOffset = 54;

int32_t littleEndian32(const uint8_t* bytes) {
  return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                              uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
}

}  // namespace

std::optional<GreyPicture> loadGreyPicture(const std::string& file) {
  const platform::DataFile in(file);
  uint8_t size[8];
  if (!in.isOpen() || !in.readAt(SizeOffset, size, sizeof size)) return std::nullopt;
  const int32_t width = littleEndian32(size), height = littleEndian32(size + 4);
  // A negative height would be a top-down picture, which this reader does not know. Every stamp
  // costs width x height additions, many times a frame: past MaxPictureSide a picture would
  // only wrap over the 256 x 256 field again and again, at seconds a frame.
  if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide)
    return std::nullopt;

  const int64_t rowBytes = int64_t{3} * width;
  const int64_t stride = rowBytes + (4 - rowBytes % 4) % 4;
  // The padding after the last row is skipped, not read, so it may be missing. Checking the
  // length first keeps a header that claims more than the file holds from costing memory.
  const int64_t pixelBytes = (height - int64_t{1}) * stride + rowBytes;
  if (in.size() - PixelOffset < pixelBytes) return std::nullopt;

  GreyPicture picture;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(static_cast<size_t>(pixelBytes));
    picture.grey.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  if (!in.readAt(PixelOffset, bytes.data(), bytes.size())) return std::nullopt;

  picture.width = width;
  picture.height = height;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* pixel = bytes.data() + y * stride;
    uint16_t* out = picture.grey.data() + static_cast<size_t>(height - 1 - y) * width;
    for (int32_t x = 0; x < width; ++x, pixel += 3)
      out[x] = static_cast<uint16_t>((pixel[0] + pixel[1] + pixel[2]) * 256 / 3);  // 0..65280
  }
  return picture;
}

std::vector<GreyPicture> loadGreyPictures(const std::string& folder, const char* mask,
                                          size_t limit) {
  std::vector<GreyPicture> pictures;
  for (const platform::DirectoryEntry& entry : platform::listDirectory(folder, mask)) {
    if (pictures.size() >= limit) break;
    if (entry.isDirectory) continue;
    if (auto picture = loadGreyPicture(folder + "/" + entry.name))
      pictures.push_back(std::move(*picture));
  }
  return pictures;
}

}  // namespace lumbrix
