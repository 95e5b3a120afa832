// The picture file: a 256-entry palette and 256 x 256 indices.
#include <cstdio>
#include <memory>

#include "state.h"

namespace gobbet {

namespace {
constexpr long PaletteOffset = 54;  // after the two bitmap headers, of which no field is read
}

bool readPicture(const char* path, PictureFile& file) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(path, "rb"), std::fclose);
  if (!stream) return false;
  if (std::fseek(stream.get(), PaletteOffset, SEEK_SET) != 0) return false;
  uint8_t entry[4];  // blue, green, red, reserved: a little-endian word
  for (uint32_t& word : file.palette) {
    if (std::fread(entry, 1, 4, stream.get()) != 4) return false;
    word = entry[0] | (uint32_t{entry[1]} << 8) | (uint32_t{entry[2]} << 16) | (uint32_t{entry[3]} << 24);
  }
  // Stored bottom row first: the first row read is the picture's last.
  for (int row = PictureSize - 1; row >= 0; --row) {
    uint8_t* out = file.indices.data() + static_cast<size_t>(row) * PictureSize;
    if (std::fread(out, 1, PictureSize, stream.get()) != PictureSize) return false;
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
