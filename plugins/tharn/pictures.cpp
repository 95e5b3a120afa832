// The wall pictures: 256 x 256 truecolour picture files found beside the plug-in.
#include "platform/data_file.h"
#include "platform/file_search.h"
#include "state.h"

namespace tharn {
namespace {

constexpr size_t HeaderBytes = 18;  // no image identifier and no colour map are expected

void addMatches(const std::string& folder, std::vector<Picture>& pictures) {
  for (const platform::DirectoryEntry& entry : platform::listDirectory(folder, "tharn_*.tga")) {
    if (pictures.size() >= MaxPictures) return;
    if (entry.isDirectory) continue;
    if (auto picture = loadPicture(folder == "." ? entry.name : folder + "/" + entry.name))
      pictures.push_back(std::move(*picture));
  }
}

}  // namespace

std::optional<Picture> loadPicture(const std::string& fileName) {
  const platform::DataFile file(fileName);
  unsigned char header[HeaderBytes];
  if (!file.isOpen() || !file.readAt(0, header, HeaderBytes)) return std::nullopt;
  const int width = header[12] | header[13] << 8;
  const int height = header[14] | header[15] << 8;
  const int bitsPerPixel = header[16];
  if (width != PictureSize || height != PictureSize || (bitsPerPixel != 24 && bitsPerPixel != 32))
    return std::nullopt;

  const size_t bytesPerPixel = static_cast<size_t>(bitsPerPixel) / 8;
  std::vector<unsigned char> bytes(PictureTexels * bytesPerPixel);
  // A file cut short is skipped like any other unreadable one.
  if (!file.readAt(HeaderBytes, bytes.data(), bytes.size())) return std::nullopt;
  Picture picture(PictureTexels);
  for (size_t i = 0; i < PictureTexels; ++i) {
    // Stored bottom row first: file row r is picture row 255 - r.
    const size_t row = PictureSize - 1 - i / PictureSize, column = i % PictureSize;
    const unsigned char* bgr = &bytes[i * bytesPerPixel];
    picture[row * PictureSize + column] = uint32_t{bgr[0]} | uint32_t{bgr[1]} << 8 | uint32_t{bgr[2]} << 16;
  }
  return picture;
}

std::vector<Picture> loadPictures() {
  std::vector<Picture> pictures;
  addMatches("vis", pictures);
  addMatches(".", pictures);
  return pictures;
}

}  // namespace tharn
