#pragma once
// Noise for the generated pictures: integer hashing only, so the same seed gives the same
// picture on every machine. Every function here repeats over a square picture of `size` pixels
// (coordinates in pixels), so pictures built from it tile without seams.
#include <cstdint>

namespace pictures {

// Well-mixed 32 bits of three numbers.
uint32_t hash(uint32_t a, uint32_t b, uint32_t seed);
// 0 … 1 (below 1) from a hash of two numbers.
float hashUnit(int a, int b, uint32_t seed);

// Gradient noise with `cells` lattice cells across the picture; roughly −1 … 1, 0 on the
// lattice points.
float gradientNoise(float x, float y, int size, int cells, uint32_t seed);

// Sum of `octaves` layers of gradient noise, starting with `cells` lattice cells across and
// doubling the cells each layer while the amplitude is multiplied by `gain`; divided by the sum
// of amplitudes, so roughly −1 … 1.
float fractalNoise(float x, float y, int size, int cells, int octaves, float gain, uint32_t seed);

// Cellular noise: one feature point at a hashed place in each of cells × cells squares.
struct CellDistances {
  float nearest;   // distance in pixels to the nearest feature point
  float second;    // to the second nearest
  uint32_t cell;   // hash of the nearest point's square, for colouring cells apart
};
CellDistances cellularNoise(float x, float y, int size, int cells, uint32_t seed);

}  // namespace pictures
