#pragma once
// Small 24-bit bitmap files for the tests, written byte by byte so that a test can also cut or
// bend them.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumbrix::fixture {

// The bytes of a 24-bit bottom-up bitmap: a 54-byte header (only the sizes at byte 18 filled in
// besides the magic and the offsets) and rows of width x 3 bytes padded to 4. `rows` holds the
// pixel bytes row by row in file order (bottom row first), without padding.
inline std::vector<uint8_t> bitmapBytes(int32_t width, int32_t height,
                                        const std::vector<uint8_t>& rows) {
  std::vector<uint8_t> bytes(54, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  const auto put32 = [&bytes](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(width));
  put32(22, static_cast<uint32_t>(height));
  bytes[26] = 1;
  bytes[28] = 24;
  const size_t rowBytes = width > 0 ? static_cast<size_t>(width) * 3 : 0;
  const size_t padding = (4 - rowBytes % 4) % 4;
  for (size_t start = 0; rowBytes > 0 && start + rowBytes <= rows.size(); start += rowBytes) {
    bytes.insert(bytes.end(), rows.begin() + static_cast<ptrdiff_t>(start),
                 rows.begin() + static_cast<ptrdiff_t>(start + rowBytes));
    bytes.insert(bytes.end(), padding, 0);
  }
  put32(2, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

inline void writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A width x height picture of one grey level (every byte `level`).
inline std::vector<uint8_t> flatBitmap(int32_t width, int32_t height, uint8_t level) {
  return bitmapBytes(width, height,
                     std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, level));
}

// A fresh folder under the test temp folder, removed with the object.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& name)
      : path_(std::filesystem::temp_directory_path() /
              (name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lumbrix::fixture
