// One Ferrant frame: clear, bands and balls, the field, and its surface filled back to front.
#include <cstring>

#include "platform/clocks.h"
#include "state.h"

namespace ferrant {
namespace {

const std::vector<uint32_t>& fallbackTexture() {
  static const std::vector<uint32_t> texture(TextureSize * TextureSize, FallbackColour);
  return texture;
}

}  // namespace

void start(State& state) { state.texture = LoadTexture("tex.bmp", TextureSize, TextureSize); }

void drawSurface(State& state, const std::vector<uint32_t>& texture) {
  Surface& surface = state.surface;
  findEdgeCrossings(state.field, surface);
  state.projected.resize(surface.vertices.size());
  for (size_t i = 0; i < surface.vertices.size(); ++i)
    state.projected[i] = project(surface.vertices[i], state.canvas.width, state.canvas.height);

  const auto& table = triangleTable();
  // Back to front: the far cells first, so nearer triangles paint over them.
  for (int z = GridSize - 2; z >= 0; --z) {
    for (int y = 0; y < GridSize - 1; ++y) {
      for (int x = 0; x < GridSize - 1; ++x) {
        const CubeCase& cell = table[cellCase(state.field, x, y, z)];
        for (int t = 0; t < cell.count; ++t) {
          std::array<ScreenVertex, 3> corners;
          for (int k = 0; k < 3; ++k)
            corners[k] = state.projected[static_cast<size_t>(edgeVertex(surface, cell.edges[t][k], x, y, z))];
          fillTriangle(state.canvas, state.spans, texture.data(), corners);
        }
      }
    }
  }
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame) {
  state.canvas = {pixels, width, height, pitch};
  for (int32_t y = 0; y < height; ++y)
    std::memset(pixels + static_cast<ptrdiff_t>(y) * pitch, 0, sizeof(uint32_t) * static_cast<size_t>(width));
  // The span table has a row for every picture row: it grows for pictures taller than its first
  // 2000 rows (a 3840 x 2160 monitor has 2160).
  if (state.spans.size() < static_cast<size_t>(height)) state.spans.resize(static_cast<size_t>(height));

  updateBands(state.bands, frame);
  fillField(state.field, ballCentres(state.bands, platform::tickCount()));
  if (width > 0 && height > 0)
    drawSurface(state, state.texture.empty() ? fallbackTexture() : state.texture);
  state.canvas = {};
}

}  // namespace ferrant
