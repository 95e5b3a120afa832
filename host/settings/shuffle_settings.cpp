/*
 * Reads and writes the shuffle's four settings and converts the list of ticked plug-ins to and
 * from the single line that stores it. Encoding escapes each byte that could be mistaken for
 * syntax and then joins the names with the separator; decoding splits at the separator while it
 * undoes the escapes. Writing only queues values in the settings file, so the caller still has to
 * commit them.
 */
#include "settings/shuffle_settings.h"

#include <algorithm>
#include <cstdint>

namespace host {

namespace {

constexpr char Separator = '|';
constexpr const char* HexDigits = "0123456789ABCDEF";

// The byte is unsigned so that the bytes of UTF-8 letters, 0x80 and up, count as greater than a
// space and stay readable in the file.
bool storedAsItIs(unsigned char byte) {
  return byte > ' ' && byte != 0x7F && byte != '%' && byte != Separator && byte != '"' &&
         byte != '\'';
}

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

std::string encodePluginList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (name.empty()) continue;
    if (!text.empty()) text += Separator;
    for (const char c : name) {
      const auto byte = static_cast<unsigned char>(c);
      if (storedAsItIs(byte)) {
        text += c;
      } else {
        text += '%';
        // High half first: a space, 0x20, becomes "%20".
        text += HexDigits[byte >> 4];
        text += HexDigits[byte & 0xF];
      }
    }
  }
  return text;
}

std::vector<std::string> decodePluginList(std::string_view text) {
  std::vector<std::string> names;
  std::string name;
  // Empty names are dropped, so "a||b" gives two names. The clear is needed because a moved-from
  // string has no guaranteed content.
  const auto finish = [&] {
    if (!name.empty()) names.push_back(std::move(name));
    name.clear();
  };
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == Separator) {
      finish();
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      // An escaped separator arrives here as "%7C" and is added to the name without splitting it.
      name += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      name += text[i];  // a '%' without two digits (edited by hand) stands for itself
    }
  }
  finish();
  return names;
}

std::string relativeToRoot(const std::string& root, const std::string& file) {
  // The root itself also gives an empty result, as nothing would remain after it.
  if (root.empty() || file.size() <= root.size() || file.compare(0, root.size(), root) != 0)
    return {};
  return file.substr(root.size());
}

ShuffleSettings readShuffleSettings(const SettingsFile& file) {
  namespace keys = settings_keys;
  ShuffleSettings settings;
  settings.changePlugin = file.readBool(keys::ChangePlugin, false);
  // Text that is no number has already become the default 5 here; a number outside the range, such
  // as 99, becomes 60.
  settings.everyMinutes = std::clamp<int32_t>(
      file.readInteger(keys::ChangeEveryMinutes, ShuffleSettings::DefaultMinutes),
      ShuffleSettings::MinMinutes, ShuffleSettings::MaxMinutes);
  settings.amongTicked = file.readBool(keys::ChangeAmongTicked, false);
  settings.ticked = decodePluginList(file.readString(keys::TickedPlugins, ""));
  return settings;
}

void writeShuffleSettings(SettingsFile& file, const ShuffleSettings& settings) {
  namespace keys = settings_keys;
  file.writeBool(keys::ChangePlugin, settings.changePlugin);
  file.writeInteger(keys::ChangeEveryMinutes,
                    std::clamp(settings.everyMinutes, ShuffleSettings::MinMinutes,
                               ShuffleSettings::MaxMinutes));
  file.writeBool(keys::ChangeAmongTicked, settings.amongTicked);
  file.writeString(keys::TickedPlugins, encodePluginList(settings.ticked));
}

}  // namespace host
