// The picture file: a 256-entry palette and 256 x 256 indices.
#include <memory>

#include "platform/data_file.h"
#include "state.h"

namespace gobbet {

namespace {
constexpr int64_t PaletteOffset = 54;  // after the two bitmap headers, of which no field is read
}

bool readPicture(const char* path, PictureFile& file) {
  const platform::DataFile stream(path);
  if (!stream.isOpen()) return false;
  int64_t offset = PaletteOffset;
  uint8_t entry[4];  // blue, green, red, reserved: a little-endian word
  for (uint32_t& word : file.palette) {
    if (!stream.readAt(offset, entry, 4)) return false;
    offset += 4;
    word = entry[0] | (uint32_t{entry[1]} << 8) | (uint32_t{entry[2]} << 16) | (uint32_t{entry[3]} << 24);
  }
  // Stored bottom row first: the first row read is the picture's last.
  for (int row = PictureSize - 1; row >= 0; --row) {
    uint8_t* out = file.indices.data() + static_cast<size_t>(row) * PictureSize;
    if (!stream.readAt(offset, out, PictureSize)) return false;
    offset += PictureSize;
  }
  return true;
}

void initialiseState(State& state, const char* pictureFile) {
  buildColourWheel(state.wheel);
  auto file = std::make_unique<PictureFile>();
  state.failed = !readPicture(pictureFile, *file);
  if (state.failed) return;
  state.picture = file->indices;
  for (int e = 0; e < PaletteSize; ++e) state.colours[static_cast<size_t>(e)] = toHueColour(state.wheel, file->palette[static_cast<size_t>(e)]);
}

}  // namespace gobbet
