/*
 * Gathers the generated picture files and every frame of the embedded sets into one list, then
 * places them in a grid four cells wide and writes the page as a PNG. Labels are collected in a
 * distance field while the pictures are copied, and blended over the finished page in a last pass.
 */
#include "sheet.h"

#include "common/image_file.h"
#include "lettering.h"
#include "picture_sets.h"
#include "raster.h"

namespace pictures {

namespace {

struct SheetEntry {
  std::string label;
  int width, height;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB with `transparent` set, else 0x00RRGGBB
  bool transparent;
};

const int Cell = 256, Gap = 12, LabelHeight = 22, Columns = 4;

}  // namespace

bool writeSheet(const std::string& path, std::string& error) {
  std::vector<SheetEntry> entries;
  for (PictureFile& file : allPictureFiles())
    entries.push_back({file.name, file.width, file.height, std::move(file.preview), false});
  for (const std::string& set : embeddedSetNames())
    for (const EmbeddedGroup& group : embeddedSet(set))
      for (int k = 0; k < group.count; ++k) {
        const size_t size = size_t(group.width) * group.height;
        // Frames lie back to back in the group's words, so frame k starts at k * size.
        std::vector<uint32_t> words(group.words.begin() + k * size, group.words.begin() + (k + 1) * size);
        std::string label = set;
        label.append(" ").append(group.name);
        if (group.count > 1) label.append(" ").append(std::to_string(k));
        entries.push_back({label, group.width, group.height, std::move(words), true});
      }

  // Rounds up so that a part-filled last row still gets its space: 5 entries give (5 + 3) / 4 = 2
  // rows.
  const int rows = (int(entries.size()) + Columns - 1) / Columns;
  const int width = Columns * (Cell + Gap) + Gap, height = rows * (Cell + LabelHeight + Gap) + Gap;
  std::vector<uint32_t> sheet(size_t(width) * height, 0x202024);
  // A reach of 2 is enough, because ink fades to nothing 1.2 pixels from a stroke; untouched
  // pixels keep 2 and stay unlabelled.
  DistanceField labels(width, height, 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    const SheetEntry& entry = entries[i];
    const int left = Gap + int(i % Columns) * (Cell + Gap);
    const int top = Gap + int(i / Columns) * (Cell + LabelHeight + Gap);
    // Small pictures are enlarged by a whole factor so that their pixels stay sharp.
    const int scale = std::max(1, Cell / std::max(entry.width, entry.height));
    // Centres the enlarged picture in its cell: 8 x 8 is scaled by 32 and fills it, while 190 x
    // 100 stays at scale 1 and starts 33 pixels in and 78 down.
    const int x0 = left + (Cell - entry.width * scale) / 2, y0 = top + (Cell - entry.height * scale) / 2;
    for (int y = 0; y < entry.height * scale; ++y)
      for (int x = 0; x < entry.width * scale; ++x) {
        uint32_t word = entry.pixels[size_t(y / scale) * entry.width + x / scale];
        if (entry.transparent && !(word >> 24))
          word = ((x / 8 + y / 8) % 2) ? 0x505058 : 0x3A3A40;  // a checkerboard shows through
        // The mask drops the alpha byte of embedded words, leaving the 0x00RRGGBB layout of the
        // rest of the page.
        sheet[size_t(y0 + y) * width + x0 + x] = word & 0xFFFFFF;
      }
    labels.add(layoutText(entry.label, float(left), float(top + Cell + 6), 10, 1.6f));
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Full ink up to 0.2 pixels from the stroke's centre line, half at 0.7, none from 1.2.
      const float ink = coverage(labels.at(x, y) - 0.7f);
      if (ink > 0) {
        uint32_t& word = sheet[size_t(y) * width + x];
        word = toWord(mix(rgb(word), rgb(0xE0E0E8), ink));
      }
    }
  return tools::writePng(path, sheet.data(), width, height, width, error);
}

}  // namespace pictures
