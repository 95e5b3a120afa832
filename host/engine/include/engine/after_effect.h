#pragma once
// Copying a rendered picture to its destination, and the engine's after-effect for plug-ins
// that allow it: every byte of every pixel, the top byte included, loses 1/16 of its value per
// frame, rounded up so that it reaches 0 (255 -> 239, 16 -> 15, 1 -> 0). At 30 frames per second
// a picture falls to half brightness in about a third of a second.
#include <cstdint>

namespace engine {

inline uint32_t fadePixel(uint32_t pixel) {
  const uint32_t sixteenth = (pixel >> 4) & 0x0F0F0F0Fu;
  const uint32_t remainder = pixel & 0x0F0F0F0Fu;
  const uint32_t roundUp = ((remainder + 0x0F0F0F0Fu) >> 4) & 0x01010101u;
  return pixel - sixteenth - roundUp;
}

// Copies width x height pixels from source (pitch in words) to destination; when `fade` is set,
// also fades the source in place after copying it (one pass over the memory).
void presentPicture(uint32_t* source, int sourcePitch, uint32_t* destination,
                    int destinationPitch, int width, int height, bool fade);

// Fades a picture in place (one that is shown from where it is kept, or not shown at all).
void fadePicture(uint32_t* pixels, int pitch, int width, int height);

}  // namespace engine
