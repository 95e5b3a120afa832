#pragma once
// Encoders for the picture files our plug-ins read, and an all-or-nothing file write.
//
// Pixels are 0x00RRGGBB words, row 0 at the top, `width` words per row (the layout of the
// plug-ins' pixel buffers). Every encoder returns the complete file as bytes; an empty result
// means the size was outside 1 … 32767 (TGA: 1 … 65535) in either direction.
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// Windows bitmap, 24 bits per pixel, uncompressed: the 14-byte file header and the 40-byte
// information header (pixel data at byte 54), then the rows bottom row first, each pixel blue,
// green, red, each row padded with zero bytes to a multiple of 4 bytes.
std::vector<uint8_t> encodeBmp24(const uint32_t* pixels, int width, int height);

// Windows bitmap, 8 bits per pixel: the same two headers, a 256-entry palette at byte 54 (each
// entry blue, green, red, 0 taken from the 0x00RRGGBB word), pixel indices at byte 1078, bottom
// row first, rows padded to a multiple of 4 bytes.
std::vector<uint8_t> encodeBmp8(const uint8_t* indices, int width, int height,
                                const uint32_t (&palette)[256]);

// Truevision TGA, image type 2 (uncompressed true colour), 24 bits per pixel: an 18-byte header
// with no image identifier and no colour map, so the pixels start at byte 18. Rows are written
// bottom row first (descriptor byte 0: origin at the lower left), each pixel blue, green, red,
// with no row padding.
std::vector<uint8_t> encodeTga24(const uint32_t* pixels, int width, int height);

// Writes the bytes to `path`; the file appears under its name only when complete (written to a
// temporary name beside it, then renamed). False with a reason in `error` on failure.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

}  // namespace pictures
