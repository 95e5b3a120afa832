// One frame of Zandor, and its set-up.
#include "state.h"
#include "zandor_pictures.h"

namespace zandor {

void initialiseState(State& state) {
  namespace pictures = zandor_pictures;
  // The loops below index the picture tables by these constants, so differing counts must stop the
  // build.
  static_assert(pictures::PulseCount == PulseFrames && pictures::FlashCount == FlashFrames);
  state.pictures.title = {pictures::TitleWidth, pictures::TitleHeight, pictures::Title};
  for (int i = 0; i < PulseFrames; ++i)
    state.pictures.central[static_cast<size_t>(i)] = {pictures::PulseWidth, pictures::PulseHeight, pictures::Pulse[i]};
  // Flash frames take entries 5..12, the order centralPictureIndex counts on.
  for (int i = 0; i < FlashFrames; ++i)
    state.pictures.central[static_cast<size_t>(PulseFrames + i)] = {pictures::FlashWidth, pictures::FlashHeight, pictures::Flash[i]};
  state.pictures.orbiter = {pictures::OrbiterWidth, pictures::OrbiterHeight, pictures::Orbiter};
  state.scene = SceneParameters{};
  const double phases[4] = {0, 0.7853981625, 1.570796325, 2.3561944875000003};
  for (int k = 0; k < 4; ++k) state.orbiters[static_cast<size_t>(k)] = {k, phases[k], 0, 0, 0, 0};
  state.flash = Flash{};
  // 0 means not started: the next renderFrame takes its own clock as the start and shows the
  // title.
  state.startSeconds = 0;
  state.rateMarker = false;
}

void renderFrame(State& state, const PixelView& frame, const FrameData& data, int64_t nowSeconds) {
  if (frame.width <= 0 || frame.height <= 0) return;
  // A system clock set back starts the scene over rather than holding the title until it
  // catches up.
  if (state.startSeconds == 0 || nowSeconds < state.startSeconds) state.startSeconds = nowSeconds;
  const int64_t elapsed = nowSeconds - state.startSeconds;
  if (elapsed < TitleSeconds) {
    blitMasked(frame, state.pictures.title, 0, 0);
    return;
  }

  // A multiple of 7 lasts a whole second, so many frames see it; the marker lets only the first
  // draw new rates.
  if (elapsed % RateSeconds != 0) {
    state.rateMarker = false;
  } else if (!state.rateMarker) {
    newRates(state.scene);
    maybeStartFlash(state.flash);
    state.rateMarker = true;
  }

  // Advance before picking the picture: a new flash at -1 moves to between -0.8 and -0.5, which
  // truncates to F0. Unadvanced, it would index entry 4, a pulse picture.
  advanceFlash(state.flash);
  blitMasked(frame, state.pictures.central[static_cast<size_t>(centralPictureIndex(state.flash, data))], 0, 0);

  // Bounce before drawing, since d starts at 0 and drawOrbitCurve divides by it.
  bounce(state.scene);
  // Turned once here, so curve and orbiters share one angle.
  state.scene.turn += state.scene.w.value;
  drawOrbitCurve(frame, state.scene, data);
  moveAndDrawOrbiters(state, frame);
}

}  // namespace zandor
