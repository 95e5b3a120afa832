#pragma once
// A plug-in's settings as one table. Each row names a key once with its field, default, limits
// and write format; the same table drives reading (in table order), limiting and writing (in
// table order). The plug-in keeps the table beside its Settings struct:
//
//   std::array<Setting, 3> table(Settings& s) {
//     return {Setting::integer("arms", s.arms, 3),
//             Setting::integer("mode", s.mode, 0, {0, 3, Bound::Clamp}),
//             Setting::real("zoom", s.zoom, 2.0f)};
//   }
//   Settings s;  read(file, "Section", table(s), Reading::Text);
//
// Numbers are read with one rule everywhere: the leading integer of the text (profile.h:
// parseLeadingInt, stopping at the 32-bit limits) or the leading real number, both independent of
// the process locale.
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform::settings {

// What happens to a number outside [min, max].
enum class Bound : uint8_t {
  Clamp,    // to the nearer limit
  Wrap,     // modulo the range, as a dial that goes round
  Default,  // the key's default
};

struct Limits {
  int32_t min = INT32_MIN;
  int32_t max = INT32_MAX;
  Bound bound = Bound::Clamp;

  int32_t apply(int32_t value, int32_t fallback) const;
};

// How the text of a key is asked for.
enum class Reading : uint8_t {
  // The profile-integer reader: a missing key or an empty value gives the default.
  ProfileInteger,
  // The profile-string reader with the default written out as its fallback text, then the
  // leading number of whatever comes back: an empty or non-numeric value reads as 0.
  Text,
  // The profile-string reader with the fallback text "9999": a value of exactly "9999" means the
  // key is absent, so the default is used and the key is marked to be written back.
  Sentinel,
};

struct Setting {
  enum class Kind : uint8_t { Integer, Real, Double, Truth, Text };

  const char* key;
  Kind kind;
  void* field;         // int32_t*, float*, double*, bool* or std::string*, after `kind`
  double fallback;     // numbers and truths (1 or 0)
  const char* fallbackText;  // Text settings
  Limits limits;       // integers only
  // printf format of the written value. Integers get (value, limits.max), so a format may show
  // the range ("%i (0-%i)"); reals and doubles get the value as a double. Truths are written
  // "True" or "False", texts as they are.
  const char* format;

  static Setting integer(const char* key, int32_t& field, int32_t fallback, Limits limits = {},
                         const char* format = "%d");
  static Setting real(const char* key, float& field, float fallback, const char* format = "%g");
  static Setting real(const char* key, double& field, double fallback, const char* format = "%g");
  static Setting truth(const char* key, bool& field, bool fallback);
  static Setting text(const char* key, std::string& field, const char* fallback);
};

// Bit i stands for row i of a table; tables have at most MaxKeys rows.
inline constexpr size_t MaxKeys = 64;
using KeyMarks = std::bitset<MaxKeys>;

// Reads every row of `table`, in order, into its field (limited for integers). Returns the rows
// whose keys were absent under Reading::Sentinel (none for the other readings). The file is read
// once; a missing file or section gives every default.
KeyMarks read(std::string_view file, std::string_view section, std::span<const Setting> table,
              Reading reading);

// Writes the rows of `table` in order, with one replacement of the file: every row, or only the
// rows marked in `only`. False when the file cannot be written.
bool write(std::string_view file, std::string_view section, std::span<const Setting> table);
bool write(std::string_view file, std::string_view section, std::span<const Setting> table,
           const KeyMarks& only);

// The value texts of the table's rules, for plug-ins that read a key by hand.
double leadingReal(std::string_view text);  // "2.5e1x" -> 25, "abc" -> 0, "1e400" -> inf
// False when the text begins with "f"/"F", with "o"/"O" followed by "f"/"F" ("off"), or with "0"
// and reads as the number 0; true otherwise.
bool truthOf(std::string_view text);

}  // namespace platform::settings
