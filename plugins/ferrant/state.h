#pragma once
// Ferrant: a textured landscape of soft blobs. A 16 x 16 x 16 scalar field (a floor and eight balls
// lifted by the spectrum) is cut into triangles by marching cubes every frame; the triangles are
// projected in perspective and filled back to front with a 256 x 256 texture laid over the scene
// from above. Every frame starts from black.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pixel_view.h"
#include "visual_plugin.h"

namespace ferrant {

inline constexpr int GridSize = 16;  // points per axis; cells are 15 per axis
inline constexpr int GridPoints = GridSize * GridSize * GridSize;
inline constexpr int BandCount = 9;  // band 0 is kept but moves no ball
inline constexpr int BallCount = 8;  // balls 1..8 follow bands 1..8
inline constexpr int TextureSize = 256;
// One vertex per crossed edge, and the grid has 3 x 15 x 16 x 16 edges: the list can never
// overflow (a list of 10 000 could, in theory).
inline constexpr int MaxVertices = 3 * (GridSize - 1) * GridSize * GridSize;
// Rows kept in the span table at first; it grows to the height of a taller picture.
inline constexpr int SpanRows = 2000;

// F(x, y, z) at index z * 256 + y * 16 + x; x to the right, y down the screen, z away.
inline constexpr int gridIndex(int x, int y, int z) { return (z * GridSize + y) * GridSize + x; }

// ---- texture (load_texture.cpp) ----

// A 24-bit uncompressed bitmap file resampled to width x height words (0x00RRGGBB), row 0 being
// the first row stored in the file. Only the size fields at bytes 18 and 22 are read; pixels start
// at byte 54. Empty when the file cannot be opened or read, or is not a regular file, or its size
// is not positive or exceeds MaxTextureSide on a side. Memory and time follow the target size:
// only the stored rows that the resampling touches are read.
inline constexpr int32_t MaxTextureSide = 16384;
std::vector<uint32_t> LoadTexture(const std::string& fileName, int32_t width, int32_t height);

// ---- triangle table (triangle_table.cpp) ----

struct CubeCase {
  uint8_t count = 0;                               // triangles, 0..4
  std::array<std::array<uint8_t, 3>, 4> edges{};  // edge numbers 0..11, in drawing order
};
// Case = sum of 2^n over the cube points n (n = dx + 2 dy + 4 dz) whose field value is 0 or more.
const std::array<CubeCase, 256>& triangleTable();

// ---- field and surface (field.cpp, marching_cubes.cpp) ----

struct Point3 {
  double x, y, z;  // grid units
};

// Running averages (one part in 21) of nine 18-byte spectrum means, bins 9b .. 9b + 8.
void updateBands(std::array<double, BandCount>& bands, const FrameData& frame);
// Centres of balls 1..8 at `ticks` ms: slow sine paths across, lifted from y = 20 by their band.
std::array<Point3, BallCount> ballCentres(const std::array<double, BandCount>& bands, uint32_t ticks);
// The floor term plus the eight balls; negative inside, zero on the surface.
void fillField(std::array<double, GridPoints>& field, const std::array<Point3, BallCount>& balls);

// Vertices where the field changes sign along an edge, numbered from 0, and for each grid point
// the numbers of its +x, +y and +z edge vertices (kept from earlier frames where not crossed).
struct Surface {
  std::vector<Point3> vertices;
  std::vector<std::array<int32_t, 3>> edgeIds = std::vector<std::array<int32_t, 3>>(GridPoints);
};
void findEdgeCrossings(const std::array<double, GridPoints>& field, Surface& surface);
// The case number of the cell whose lowest point is (x, y, z).
int cellCase(const std::array<double, GridPoints>& field, int x, int y, int z);
// The vertex number that `edge` (0..11) of that cell uses.
int32_t edgeVertex(const Surface& surface, int edge, int x, int y, int z);

// ---- projection and filling (triangle_fill.cpp) ----

using platform::PixelView;

// Screen position and texture position (16.16 fixed point) of a vertex.
struct ScreenVertex {
  int32_t x, y, u, v;
};
ScreenVertex project(const Point3& vertex, int32_t width, int32_t height);

// One screen row of a triangle: edge x and texture position at both ends.
struct Span {
  int32_t leftX, rightX, leftU, leftV, rightU, rightV;
};

// Fills a triangle whose vertices run clockwise on the screen (others draw nothing) with the
// 256 x 256 texture, affinely, without depth test. `spans` needs one row per picture row.
void fillTriangle(const PixelView& canvas, std::vector<Span>& spans, const uint32_t* texture,
                  const std::array<ScreenVertex, 3>& corners);

// ---- frame (frame.cpp) ----

// Everything Ferrant keeps between calls.
struct State {
  std::vector<uint32_t> texture;  // 256 x 256, or empty: then the one-colour fallback is used
  std::array<double, BandCount> bands{};
  std::array<double, GridPoints> field{};
  Surface surface;
  std::vector<ScreenVertex> projected;  // the frame's vertices on the screen
  std::vector<Span> spans = std::vector<Span>(SpanRows);
  PixelView canvas{};  // the picture being drawn, during render only
};

// The texture used when "tex.bmp" cannot be read: one colour everywhere.
inline constexpr uint32_t FallbackColour = 0x00708C5Au;

// Loads "tex.bmp" from the current folder (or leaves the texture empty).
void start(State& state);
// Clears the picture, moves the balls with the spectrum and the tick count, and draws the surface.
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);
// The surface of `field`, back to front, into the cleared picture (frame steps 5 and 6).
void drawSurface(State& state, const std::vector<uint32_t>& texture);

}  // namespace ferrant
