// "happy2000.bmp": the grey picture of the picture show.
#include <vector>

#include "platform/data_file.h"
#include "state.h"

namespace castavel {

namespace {
constexpr int64_t PixelDataOffset = 54;  // the two bitmap headers; no field of them is read
constexpr size_t PixelBytes = static_cast<size_t>(TableSize) * TableSize * 3;
}  // namespace

// The file is taken as a 256 x 256 bitmap of 24 bits per pixel, stored bottom row first. A file
// too short to hold that (truncated, or a smaller picture) is refused as a whole rather than read
// in part, so that the show never mixes picture and leftovers; extra bytes are not read.
bool loadPicture(const char* path, Table& table) {
  const platform::DataFile file(path);
  if (!file.isOpen()) return false;
  std::vector<uint8_t> bytes(PixelBytes);
  if (!file.readAt(PixelDataOffset, bytes.data(), bytes.size())) return false;
  const uint8_t* pixel = bytes.data();
  for (int storedRow = 0; storedRow < TableSize; ++storedRow) {
    uint32_t* row = table.data() + static_cast<size_t>(TableSize - 1 - storedRow) * TableSize;
    for (int column = 0; column < TableSize; ++column, pixel += 3)
      row[column] = (static_cast<uint32_t>(pixel[0]) + pixel[1] + pixel[2]) / 3;
  }
  return true;
}

}  // namespace castavel
