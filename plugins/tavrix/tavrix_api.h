#pragma once
// The second export of Tavrix.svp, for programs that check scripts or ask a running Tavrix for
// the next script of a kind (kelvara-script uses it).
//
//   int32_t TavrixAPI(uint32_t type, const char* data, char* result);
//
// type 0:      compile the script file named by data; result gets "File Passed" (status 0), or
//              "Error: <line>: <message>\n" or "Invalid File (could not open)" (status -1).
// type 16..19: queue the script named by data for the move, colour, waveform or particle layer of
//              the Tavrix that renders (status 0, "Next Move Script Set" and so on). data is a
//              file name inside that kind's script folder beside the plug-in.
// other types: "Unknown API function" (status -1).
//
// result may be null; otherwise it must have room for TavrixApiResultSize bytes. The answer is
// always NUL-terminated and cut at TavrixApiResultSize - 1 characters.
#include <cstdint>

namespace tavrix {

inline constexpr const char* TavrixApiSymbol = "TavrixAPI";
inline constexpr int TavrixApiResultSize = 256;

enum TavrixApiType : uint32_t {
  CheckScript = 0,
  NextMoveScript = 16,
  NextColorScript = 17,
  NextWaveformScript = 18,
  NextParticleScript = 19,
};

using TavrixApiFunction = int32_t (*)(uint32_t type, const char* data, char* result);

}  // namespace tavrix
