// One Hallix frame: the two traces, then the circle scopes, still or wandering.
#include "platform/clocks.h"
#include "state.h"

namespace hallix {

// Prepares the state that renderFrame carries from frame to frame. The circle table filled here
// shapes both circle scopes, and the stored tick count is the zero point of the wander path. Each
// frame then draws the traces and scopes from the current settings, moving the colour cycle and
// wander position on as it goes.
void start(State& state) {
  state.circle.fill();
  state.cycle.start();
  state.startTime = platform::tickCount();
}

void renderFrame(State& state, uint32_t* pixels, int32_t width, int32_t height, int32_t pitch,
                 const FrameData& data) {
  const Settings& settings = state.settings;
  const Canvas canvas{pixels, width, height, pitch};
  const int32_t band = height / 3;
  const int8_t* left = data.waveform[0];
  const int8_t* right = data.waveform[1];

  const bool cycling = settings.useCycledColours == 1;
  // next() advances the drift, so it is called once a frame and both scopes share the result.
  const Rgb cycled = cycling ? state.cycle.next() : Rgb{0, 0, 0};

  drawTrace(canvas, left, band, 0,
            {settings.leftLine, settings.leftFill, settings.leftFilledLines == 1});
  drawTrace(canvas, right, band, band,
            {settings.rightLine, settings.rightFill, settings.rightFilledLines == 1});

  if (settings.moveAround == 1) {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
    state.wander = wanderPosition(platform::tickCount() - state.startTime, width, height);
  }
  // Any non-zero value places the scopes at the wander position, even one never computed.
  const bool wandering = settings.moveAround != 0;
  if (settings.leftCircleScope == 1) {
    const Point centre = wandering ? state.wander : Point{width / 4, height / 2};
    drawCircleScope(canvas, state.circle, left, centre, cycling ? cycled : settings.leftCircle);
  }
  if (settings.rightCircleScope == 1) {
    // Mirrored through the picture centre: at width 640, a left scope at x = 400 puts this one at
    // 240.
    const Point centre = wandering ? Point{width - state.wander.x, height - state.wander.y}
                                   : Point{width / 4 * 3, height / 2};
    drawCircleScope(canvas, state.circle, right, centre,
                    cycling ? inverse(cycled) : settings.rightCircle);
  }
}

}  // namespace hallix
