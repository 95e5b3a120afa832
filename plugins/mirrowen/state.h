#pragma once
// Mirrowen: coloured dots painted into a fading 256 x 256 texture at a rate set by the bass, the
// texture scrolled and shown through one of five mappings (a wobbling tube rebuilt every frame, a
// bowl, a turning sphere, a fixed wobbling tube, a perspective tube), each held for 500 frames,
// and scaled to fill the screen.
#include <array>
#include <cstdint>
#include <memory>

#include "mersenne_twister.h"
#include "settings.h"
#include "visual_plugin.h"

namespace mirrowen {

inline constexpr int TextureSide = 256;
inline constexpr int TextureCells = TextureSide * TextureSide;  // index = row x 256 + column
inline constexpr int FramesPerEffect = 500;
inline constexpr int EffectCount = 5;

using Texture = std::array<uint32_t, TextureCells>;       // 0x00RRGGBB
using MappingTable = std::array<uint16_t, TextureCells>;  // texel index for each output cell

// floor(sin(i x 2 pi / 1024) x 1024).
using SineTable = std::array<int32_t, 1024>;
// Truncated square roots of 0..65024.
using RootTable = std::array<uint8_t, 65025>;

struct Tables {
  SineTable sine{};
  RootTable root{};
  MappingTable tube{}, bowl{}, sphere{}, wobble{};
  MappingTable liveWobble{};  // rebuilt every frame of effect 0
};

struct Textures {
  Texture dots{}, scrolled{}, mapped{}, shown{};
};

struct State {
  Settings settings;
  std::unique_ptr<Tables> tables;      // built by initialise
  std::unique_ptr<Textures> textures;  // allocated and cleared by initialise
  MersenneTwister random;
  uint32_t frameCounter = 0;
  int32_t energy = 5000;      // bass collected toward the next dot
  int32_t scrollX = 0;        // texels; only the low 8 bits matter
  int32_t scrollY = 0;
  double angle = 0.02;        // radians
  double travel = 0.0;        // texels along the bowl or tube, 0..1024
  double spin = 0.0;          // radians
};

// --- tables.cpp
// isqrt(n): 0 for n < 0, the root table up to 65024, the truncated square root beyond.
int32_t isqrt(const RootTable& root, int64_t n);
void buildSineTable(SineTable& sine);
void buildRootTable(RootTable& root);
void buildTubeTable(MappingTable& table);
void buildBowlTable(MappingTable& table);
void buildSphereTable(MappingTable& table);
// A tube whose circles swing sideways with depth: amplitude in texels (about -120..120),
// phase in 1024ths of a turn.
void buildWobbleTable(MappingTable& table, const Tables& tables, int32_t amplitude, int32_t phase);

// --- dots.cpp
// Every colour byte lowered by 3, not below 0; the top byte is left alone.
void fadeDots(Texture& dots);
// A cone of `colour` of radius r about (x, y), added with saturation; the texture wraps.
void addDot(Texture& dots, const RootTable& root, int32_t x, int32_t y, int32_t r, uint32_t colour);
// Collects the bass into the energy and spends it on dots, DotDiv per dot.
void paintDots(State& state, const FrameData& frame);

// --- mapping.cpp
void scroll(const Texture& from, Texture& to, int32_t scrollX, int32_t scrollY);
void lookup(const Texture& from, const MappingTable& table, Texture& to);
// Turns `from` by theta about its centre and magnifies it by zoom, wrapping at the edges.
void rotozoom(const Texture& from, Texture& to, double theta, double zoom);

// --- effects.cpp
// Steps the frame counter; the effect of the new frame, 0..4.
int32_t advanceFrame(uint32_t& frameCounter);
// The effect's own movement and mappings: scrolled -> shown.
void applyEffect(State& state, int32_t effect);

// --- scale.cpp
// The shown texture filling the longer side of the picture, cut equally on the shorter one.
void scaleToScreen(const Texture& shown, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch);

// --- frame.cpp
void start(State& state);
void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& frame);

}  // namespace mirrowen
