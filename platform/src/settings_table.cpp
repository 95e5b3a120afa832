/*
 * Moves settings between a profile section and the program's variables, driven by a table of rows
 * that each bind a key to a field, a kind and a default. read fetches the section once, decides
 * for each row whether its text or its default counts, and lets store convert it into the field.
 * write turns the marked fields back into text and saves them in one file replacement. Rows hold
 * plain pointers to their fields, so the fields must outlive the table.
 */
#include "platform/settings_table.h"

#include <locale.h>
#include <stdlib.h>

#include <cassert>
#include <cstdio>
#include <vector>

#include "platform/profile.h"

namespace platform::settings {
namespace {

constexpr std::string_view SentinelText = "9999";

// strtod in the "C" locale: a settings file reads the same whatever locale the host runs in.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", nullptr);
  return locale;
}

// snprintf in the "C" locale, for the same reason: "0.5", never "0,5".
std::string formatted(const char* format, auto... values) {
  char text[128];
  // uselocale switches the calling thread only, so other threads keep their number format; the
  // previous locale must be put back before returning to the host.
  const locale_t previous = uselocale(cLocale());
  std::snprintf(text, sizeof text, format, values...);
  uselocale(previous);
  return text;
}

std::string defaultText(const Setting& row) {
  switch (row.kind) {
    case Setting::Kind::Integer: return std::to_string(static_cast<int32_t>(row.fallback));
    case Setting::Kind::Real:
    // 17 significant digits bring a double back unchanged when the text is parsed again.
    case Setting::Kind::Double: return formatted("%.17g", row.fallback);
    case Setting::Kind::Truth: return row.fallback != 0 ? "True" : "False";
    case Setting::Kind::Text: return row.fallbackText;
  }
  return {};
}

// Stores the value of `text` in the row's field; nullopt text stores the default.
void store(const Setting& row, const std::optional<std::string>& text) {
  switch (row.kind) {
    // The casts below rely on the kind matching the field's real type, which the Setting factories
    // ensure. Limits apply to the default as well as to a stored number.
    case Setting::Kind::Integer:
      *static_cast<int32_t*>(row.field) = row.limits.apply(
          text ? profile::parseLeadingInt(*text) : static_cast<int32_t>(row.fallback),
          static_cast<int32_t>(row.fallback));
      break;
    case Setting::Kind::Real:
      *static_cast<float*>(row.field) =
          static_cast<float>(text ? leadingReal(*text) : row.fallback);
      break;
    case Setting::Kind::Double:
      *static_cast<double*>(row.field) = text ? leadingReal(*text) : row.fallback;
      break;
    case Setting::Kind::Truth:
      *static_cast<bool*>(row.field) = text ? truthOf(*text) : row.fallback != 0;
      break;
    case Setting::Kind::Text:
      *static_cast<std::string*>(row.field) = text ? *text : row.fallbackText;
      break;
  }
}

std::string valueText(const Setting& row) {
  switch (row.kind) {
    case Setting::Kind::Integer:
      // The upper limit is an extra argument for formats that print it; snprintf ignores it when
      // the format has no conversion for it.
      return formatted(row.format, *static_cast<const int32_t*>(row.field), row.limits.max);
    case Setting::Kind::Real:
      return formatted(row.format, static_cast<double>(*static_cast<const float*>(row.field)));
    case Setting::Kind::Double:
      return formatted(row.format, *static_cast<const double*>(row.field));
    case Setting::Kind::Truth: return *static_cast<const bool*>(row.field) ? "True" : "False";
    case Setting::Kind::Text: return *static_cast<const std::string*>(row.field);
  }
  return {};
}

Setting makeRow(const char* key, Setting::Kind kind, void* field, double fallback,
                const char* format) {
  return Setting{key, kind, field, fallback, "", Limits{}, format};
}

}  // namespace

int32_t Limits::apply(int32_t value, int32_t fallback) const {
  // A minimum above the maximum means no limits at all.
  if (min > max || (value >= min && value <= max)) return value;
  if (bound == Bound::Clamp) return value < min ? min : max;
  if (bound == Bound::Default) return fallback;
  // Wraps the value around the range. With limits 0 to 9 the span is 10, so 12 becomes 2 and -3
  // becomes 7. The arithmetic is 64-bit because the distance between two int32 values can exceed
  // int32.
  const int64_t span = int64_t{max} - min + 1;
  int64_t offset = (int64_t{value} - min) % span;
  // The remainder takes the sign of the dividend, so values below the minimum come out negative:
  // -3 % 10 is -3, and adding 10 gives 7.
  if (offset < 0) offset += span;
  return static_cast<int32_t>(min + offset);
}

Setting Setting::integer(const char* key, int32_t& field, int32_t fallback, Limits limits,
                         const char* format) {
  Setting row = makeRow(key, Kind::Integer, &field, fallback, format);
  row.limits = limits;
  return row;
}

Setting Setting::real(const char* key, float& field, float fallback, const char* format) {
  return makeRow(key, Kind::Real, &field, fallback, format);
}

Setting Setting::real(const char* key, double& field, double fallback, const char* format) {
  return makeRow(key, Kind::Double, &field, fallback, format);
}

Setting Setting::truth(const char* key, bool& field, bool fallback) {
  return makeRow(key, Kind::Truth, &field, fallback ? 1 : 0, "");
}

Setting Setting::text(const char* key, std::string& field, const char* fallback) {
  Setting row = makeRow(key, Kind::Text, &field, 0, "");
  row.fallbackText = fallback;
  return row;
}

KeyMarks read(std::string_view file, std::string_view section, std::span<const Setting> table,
              Reading reading) {
  assert(table.size() <= MaxKeys);
  const profile::SectionValues values = profile::readSection(file, section);
  // Marks are by row index, so they fit only the table they were read with. Only the Sentinel
  // reading sets them.
  KeyMarks absent;
  for (size_t i = 0; i < table.size() && i < MaxKeys; ++i) {
    const Setting& row = table[i];
    std::optional<std::string> text = values.find(row.key);
    // An empty text makes store use the row's default. The readings differ in which stored values
    // count as absent.
    switch (reading) {
      case Reading::ProfileInteger:
        // A key with nothing after its equals sign gets the default, while other text is still
        // parsed, as 0 if it has no number.
        if (text && text->empty()) text.reset();
        break;
      case Reading::Text:
        // The default goes through the same parsing as stored text. A present but empty value is
        // kept, so it reads as 0 for a number and as true for a truth value.
        if (!text) text = defaultText(row);
        break;
      case Reading::Sentinel:
        if (!text || *text == SentinelText) {
          text.reset();
          absent.set(i);
        }
        break;
    }
    store(row, text);
  }
  return absent;
}

bool write(std::string_view file, std::string_view section, std::span<const Setting> table,
           const KeyMarks& only) {
  std::vector<profile::KeyValue> entries;
  for (size_t i = 0; i < table.size() && i < MaxKeys; ++i)
    if (only.test(i)) entries.emplace_back(table[i].key, valueText(table[i]));
  // Without this, an empty selection would still rewrite the file.
  if (entries.empty()) return true;
  return profile::writeStrings(file, section, entries);
}

bool write(std::string_view file, std::string_view section, std::span<const Setting> table) {
  return write(file, section, table, KeyMarks().set());
}

double leadingReal(std::string_view text) {
  // strtod needs a terminated text; a number longer than this is not a setting.
  char buffer[256];
  // Leaves room for the terminator, so at most 255 characters are parsed.
  const size_t length = std::min(text.size(), sizeof buffer - 1);
  text.copy(buffer, length);
  buffer[length] = '\0';
  // Trailing text is ignored, and text without a leading number gives 0.
  return strtod_l(buffer, nullptr, cLocale());
}

// False is anything starting with f or of in either case, or a number whose integer part is zero
// written with a leading 0. Everything else is true, including the empty text and the word no.
bool truthOf(std::string_view text) {
  if (text.empty()) return true;
  const char first = text[0];
  if (first == 'f' || first == 'F') return false;
  if ((first == 'o' || first == 'O') && text.size() > 1 && (text[1] == 'f' || text[1] == 'F'))
    return false;
  // The integer parse separates 0 and 0.5, which are false, from 01 and 0x1, which are true.
  if (first == '0' && profile::parseLeadingInt(text) == 0) return false;
  return true;
}

}  // namespace platform::settings
