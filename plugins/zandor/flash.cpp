// The central picture: a pulse frame picked by the bass, or a frame of a running flash.
#include <algorithm>

#include "state.h"

namespace zandor {

void maybeStartFlash(Flash& flash) {
  if (flash.active) return;
  if (randInt(0, 3) != 0) return;
  flash.active = true;
  flash.position = -1.0;  // the first advance lands inside F0
  flash.runsWanted = randInt(1, 10);
  flash.speed = randReal(0.2, 0.5);
}

void advanceFlash(Flash& flash) {
  if (!flash.active) return;
  flash.position += flash.speed;
  if (flash.position >= FlashFrames) {
    flash.position = 0;
    flash.runsDone += 1;
  }
  if (flash.runsDone >= flash.runsWanted) {
    flash.active = false;
    flash.runsDone = 0;
    flash.runsWanted = 0;
  }
}

int32_t centralPictureIndex(const Flash& flash, const FrameData& frame) {
  if (flash.active) return PulseFrames + static_cast<int32_t>(flash.position);
  int32_t bass = 0;
  for (int c = 0; c < AudioChannels; ++c)
    for (int bin = 0; bin <= 63; ++bin) bass += frame.spectrum[c][bin];
  const double level = bass * 0.00025201612903225806;  // bass / 3968
  // The loudest bass (L up to 8.2) would reach entry 41: the table ends at F7.
  return std::min(static_cast<int32_t>(5 * level), CentralPictures - 1);
}

}  // namespace zandor
