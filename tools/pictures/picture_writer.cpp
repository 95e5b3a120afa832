#include "picture_writer.h"

#include <unistd.h>

#include <cstdio>

namespace pictures {

namespace {

const int BmpHeaderBytes = 54;
const int PaletteEntries = 256;

void put16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  bytes[at] = static_cast<uint8_t>(value);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

// Row length in the file: whole 4-byte words.
size_t paddedRow(size_t rowBytes) { return (rowBytes + 3) / 4 * 4; }

// Both headers of a bitmap whose pixel data (`dataBytes` long) starts at `dataOffset`.
std::vector<uint8_t> bmpHeaders(int width, int height, int bitsPerPixel, uint32_t dataOffset,
                                size_t dataBytes, uint32_t coloursUsed) {
  std::vector<uint8_t> bytes(dataOffset + dataBytes, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put32(bytes, 2, static_cast<uint32_t>(bytes.size()));  // file size; 6 … 9 reserved, 0
  put32(bytes, 10, dataOffset);
  put32(bytes, 14, 40);  // information header size
  put32(bytes, 18, static_cast<uint32_t>(width));
  put32(bytes, 22, static_cast<uint32_t>(height));  // positive: bottom row first
  put16(bytes, 26, 1);                               // planes
  put16(bytes, 28, static_cast<uint32_t>(bitsPerPixel));
  put32(bytes, 30, 0);  // no compression
  put32(bytes, 34, static_cast<uint32_t>(dataBytes));
  put32(bytes, 38, 2835);  // 72 dots per inch, in dots per metre
  put32(bytes, 42, 2835);
  put32(bytes, 46, coloursUsed);
  put32(bytes, 50, 0);  // all colours important
  return bytes;
}

bool bmpSizeOk(int width, int height) {
  return width >= 1 && height >= 1 && width <= 32767 && height <= 32767;
}

void putBgr(uint8_t* at, uint32_t pixel) {
  at[0] = static_cast<uint8_t>(pixel);
  at[1] = static_cast<uint8_t>(pixel >> 8);
  at[2] = static_cast<uint8_t>(pixel >> 16);
}

}  // namespace

std::vector<uint8_t> encodeBmp24(const uint32_t* pixels, int width, int height) {
  if (!bmpSizeOk(width, height)) return {};
  const size_t row = paddedRow(3 * static_cast<size_t>(width));
  std::vector<uint8_t> bytes = bmpHeaders(width, height, 24, BmpHeaderBytes, row * height, 0);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = bytes.data() + BmpHeaderBytes + row * (height - 1 - y);
    for (int x = 0; x < width; ++x) putBgr(out + 3 * x, pixels[static_cast<size_t>(y) * width + x]);
  }
  return bytes;
}

std::vector<uint8_t> encodeBmp8(const uint8_t* indices, int width, int height,
                                const uint32_t (&palette)[256]) {
  if (!bmpSizeOk(width, height)) return {};
  const size_t row = paddedRow(static_cast<size_t>(width));
  const uint32_t dataOffset = BmpHeaderBytes + 4 * PaletteEntries;
  std::vector<uint8_t> bytes = bmpHeaders(width, height, 8, dataOffset, row * height, PaletteEntries);
  for (int i = 0; i < PaletteEntries; ++i) putBgr(bytes.data() + BmpHeaderBytes + 4 * i, palette[i]);
  for (int y = 0; y < height; ++y) {
    uint8_t* out = bytes.data() + dataOffset + row * (height - 1 - y);
    for (int x = 0; x < width; ++x) out[x] = indices[static_cast<size_t>(y) * width + x];
  }
  return bytes;
}

std::vector<uint8_t> encodeTga24(const uint32_t* pixels, int width, int height) {
  if (width < 1 || height < 1 || width > 65535 || height > 65535) return {};
  const int headerBytes = 18;
  std::vector<uint8_t> bytes(headerBytes + 3 * static_cast<size_t>(width) * height, 0);
  bytes[2] = 2;  // uncompressed true colour; identifier length, colour map and origin stay 0
  put16(bytes, 12, static_cast<uint32_t>(width));
  put16(bytes, 14, static_cast<uint32_t>(height));
  bytes[16] = 24;
  bytes[17] = 0;  // no alpha bits; origin lower left, so the first stored row is the bottom one
  for (int y = 0; y < height; ++y) {
    uint8_t* out = bytes.data() + headerBytes + 3 * static_cast<size_t>(width) * (height - 1 - y);
    for (int x = 0; x < width; ++x) putBgr(out + 3 * x, pixels[static_cast<size_t>(y) * width + x]);
  }
  return bytes;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string temporary = path + ".partial";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    error = "cannot write \"" + path + "\"";
    return false;
  }
  // An empty file is a fixture of its own; fwrite must not see the empty vector's null data.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  unlink(temporary.c_str());
  error = "cannot write \"" + path + "\"";
  return false;
}

}  // namespace pictures
