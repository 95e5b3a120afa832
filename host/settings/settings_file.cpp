/*
 * Reads and writes the program's settings in one section of an INI file. Each read goes to the
 * file and falls back to the caller's value when a number does not parse. Writes are only queued
 * in pending_ until commit() hands them over together, so a read before that still shows the old
 * value.
 */
#include "settings/settings_file.h"

#include <charconv>

#include "platform/app_folders.h"
#include "platform/profile.h"
#include "platform/text_file.h"

namespace host {

std::string settingsFilePath() { return platform::settingsFolder() + "ssKelvara.ini"; }

std::optional<int32_t> parseSettingsInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // "$1F" is 31, as is "0x1F". A bare "0x" is too short for the prefix, stays decimal and fails at
  // the "x".
  if (text.size() > 1 && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  int64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // from_chars takes a minus sign itself, so "--5" arrives here as -5; the check on magnitude
  // refuses the second sign.
  if (error != std::errc() || end != text.data() + text.size() || magnitude < 0) return std::nullopt;
  const int64_t value = negative ? -magnitude : magnitude;
  if (base == 10 && (value < INT32_MIN || value > INT32_MAX)) return std::nullopt;
  // Hexadecimal texts name the 32 bits themselves: "0xFFFFFFFF" is -1.
  if (base == 16 && magnitude > UINT32_MAX) return std::nullopt;
  // The detour through uint32_t keeps the low 32 bits: "$80000000" becomes -2147483648.
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

std::string SettingsFile::readString(const char* key, std::string_view fallback) const {
  return platform::profile::readString(path_, settings_keys::Section, key, fallback);
}

int32_t SettingsFile::readInteger(const char* key, int32_t fallback) const {
  return parseSettingsInteger(readString(key, "")).value_or(fallback);
}

bool SettingsFile::readBool(const char* key, bool fallback) const {
  // Any number but 0 is true; a word such as "yes" does not parse and gives the fallback.
  return readInteger(key, fallback ? 1 : 0) != 0;
}

void SettingsFile::writeString(const char* key, std::string_view value) {
  pending_.emplace_back(key, std::string(value));
}

void SettingsFile::writeInteger(const char* key, int32_t value) {
  writeString(key, std::to_string(value));
}

void SettingsFile::writeBool(const char* key, bool value) { writeString(key, value ? "1" : "0"); }

bool SettingsFile::commit() {
  std::string why;
  const bool written = platform::profile::writeStrings(path_, settings_keys::Section, pending_, &why);
  // Emptied after a failure too, so a new attempt must queue the values again.
  pending_.clear();
  error_ = written ? std::string() : why;
  return written;
}

std::string SettingsFile::readProblem() const { return platform::textFileProblem(path_); }

}  // namespace host
