/*
 * Reads and edits INI-style files as lists of lines. Each operation loads the whole file through
 * readLines and locates a section and its keys by index; edits change the list and hand it to
 * replaceFile, so comments, blank lines and unrelated sections survive. Nothing is cached between
 * calls, so reading many values is cheapest through one readSection, and writing many through one
 * writeStrings. Section and key names compare without regard to case, and the first match wins.
 */
#include "platform/profile.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "platform/text_file.h"

namespace platform::profile {
namespace {

std::string_view trim(std::string_view text) {
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// "[name] anything" -> name; nullopt for other lines.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  const size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trim(line.substr(1, close - 1));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
  // Only the first equals sign splits, so a=b=c has the key a and the value b=c. Comment lines get
  // no special treatment: ;x=1 has the key ;x, which a search for x does not match.
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return KeyLine{trim(line.substr(0, equals)), trim(line.substr(equals + 1))};
}

std::string_view unquote(std::string_view value) {
  // The length check keeps a lone quote from counting as both the opening and the closing one.
  // Only one pair is removed.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// A file as edited in memory. The lines carry no terminators; replaceFile appends the newline to
// each, the last one included.
struct Lines {
  std::vector<std::string> lines;
  std::string newline = "\n";
  bool byteOrderMark = false;  // kept on the first line when the file is written back
};

// The file's lines; a missing file gives none. A file that cannot be read (not a regular file,
// too large, no permission) gives `problem` instead, and must not be replaced.
std::optional<Lines> readLines(const std::string& path, std::string* problem = nullptr) {
  TextFileRead file = readTextFile(path);
  if (file.state == TextFileRead::State::Refused) {
    if (problem) *problem = file.problem;
    return std::nullopt;
  }
  Lines result;
  std::string_view text = file.bytes;
  if (text.starts_with(ByteOrderMark)) {
    result.byteOrderMark = true;
    text.remove_prefix(ByteOrderMark.size());
  }
  while (!text.empty()) {
    // A last line without a terminator ends at the end of the text; the second min below then
    // keeps the removal within bounds.
    const size_t end = std::min(text.find('\n'), text.size());
    std::string line(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
      // One CRLF line is enough to make the whole file be written back with CRLF.
      result.newline = "\r\n";
    }
    result.lines.push_back(std::move(line));
  }
  return result;
}

// Where a section's lines are: the header index, and one past its last non-blank line.
struct SectionSpan {
  size_t header;
  size_t end;
};

std::optional<SectionSpan> findSection(const std::vector<std::string>& lines,
                                       std::string_view section) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const auto name = sectionName(lines[i]);
    if (!name || !equalsIgnoringCase(*name, section)) continue;
    // Trailing blank lines stay outside the span, so an added key lands above them. For the lines
    // [a], x=1, a blank and [b], the span of a is header 0, end 2, and a new key goes in at index
    // 2, before the blank.
    SectionSpan span{i, i + 1};
    for (size_t j = i + 1; j < lines.size() && !sectionName(lines[j]); ++j) {
      if (!trim(lines[j]).empty()) span.end = j + 1;
    }
    return span;
  }
  return std::nullopt;
}

std::optional<size_t> findKey(const std::vector<std::string>& lines, SectionSpan span,
                              std::string_view key) {
  // Starts below the header, which could itself contain an equals sign after its bracket.
  for (size_t i = span.header + 1; i < span.end; ++i) {
    const auto entry = keyLine(lines[i]);
    if (entry && equalsIgnoringCase(entry->key, key)) return i;
  }
  return std::nullopt;
}

std::string replaceFile(const std::string& path, const Lines& content) {
  std::string text(content.byteOrderMark ? ByteOrderMark : "");
  for (const auto& line : content.lines) text.append(line).append(content.newline);
  return replaceTextFile(path, text);
}

}  // namespace

std::string nativePath(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string readString(std::string_view file, std::string_view section, std::string_view key,
                       std::string_view fallback) {
  // The fallback covers a missing file, section or key and an unreadable file alike. A key that is
  // present with an empty value gives the empty string.
  return readSection(file, section).find(key).value_or(std::string(fallback));
}

// Takes the number a text starts with and ignores the rest: -12px gives -12, 0x1F gives 31, and a
// text without leading digits gives 0.
int32_t parseLeadingInt(std::string_view text) {
  text = trim(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint32_t base = 10;
  // The prefix counts only when a hex digit follows; otherwise 0x is read as decimal 0 and stops
  // at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2]))) {
    base = 16;
    text.remove_prefix(2);
  }
  // Magnitudes past 2^31 are all the same to the result: stop accumulating there.
  constexpr int64_t Ceiling = int64_t{1} << 31;
  int64_t magnitude = 0;
  for (char c : text) {
    int64_t digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
      digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    else break;
    magnitude = std::min(Ceiling, magnitude * base + digit);
  }
  const int64_t value = negative ? -magnitude : magnitude;
  // The negative end reaches one further than the positive: -2147483648 is kept, while 2147483648
  // becomes 2147483647.
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t readInt(std::string_view file, std::string_view section, std::string_view key,
                int32_t fallback) {
  const std::string text = readString(file, section, key, "");
  // Only a missing or empty value gives the fallback; a text that is not a number gives 0.
  if (text.empty()) return fallback;
  return parseLeadingInt(text);
}

// Applies all entries to one copy in memory and replaces the file once, so a failure leaves none
// of them written.
bool writeStrings(std::string_view file, std::string_view section,
                  std::span<const KeyValue> entries, std::string* problem) {
  const std::string path = nativePath(file);
  std::string unreadable;
  std::optional<Lines> content = readLines(path, &unreadable);
  if (!content) {
    // Writing would replace settings that were never read.
    if (problem) *problem = unreadable;
    return false;
  }
  auto& lines = content->lines;
  for (const auto& [key, value] : entries) {
    std::string entry(trim(key));
    entry.append("=").append(value);
    // Looked up anew for each entry, because an earlier one may have inserted a line or created
    // this section.
    if (const auto span = findSection(lines, section)) {
      if (const auto index = findKey(lines, *span, key)) {
        // The whole line is replaced, so the key takes the caller's spelling and anything after
        // the old value goes.
        lines[*index] = entry;
      } else {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(span->end), entry);
      }
    } else {
      // Sets a new section off with a blank line, unless the file is empty or already ends with
      // one.
      if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
      std::string header(1, '[');
      header.append(trim(section)).append(1, ']');
      lines.push_back(std::move(header));
      lines.push_back(entry);
    }
  }
  const std::string failure = replaceFile(path, *content);
  // Also assigned on success, which clears any older text in the caller's string.
  if (problem) *problem = failure;
  return failure.empty();
}

bool writeString(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view value) {
  const KeyValue entry{std::string(key), std::string(value)};
  return writeStrings(file, section, std::span<const KeyValue>(&entry, 1));
}

std::optional<std::string> SectionValues::find(std::string_view key) const {
  for (const auto& [name, value] : entries_)
    if (equalsIgnoringCase(name, key)) return value;
  return std::nullopt;
}

SectionValues readSection(std::string_view file, std::string_view section) {
  SectionValues values;
  const auto content = readLines(nativePath(file));
  // An unreadable file looks the same as an empty section here; the reason is not passed on.
  if (!content) return values;
  const auto span = findSection(content->lines, section);
  if (!span) return values;
  for (size_t i = span->header + 1; i < span->end; ++i) {
    // Quotes come off on reading only; writeStrings stores a value exactly as given.
    if (const auto entry = keyLine(content->lines[i]))
      values.entries_.emplace_back(entry->key, unquote(entry->value));
  }
  return values;
}

bool deleteKey(std::string_view file, std::string_view section, std::string_view key) {
  const std::string path = nativePath(file);
  std::string unreadable;
  auto content = readLines(path, &unreadable);
  // A refused file comes with a reason, so this returns false. A missing file arrives as an empty
  // list instead and succeeds below.
  if (!content) return unreadable.empty();
  const auto span = findSection(content->lines, section);
  // A key that is already absent counts as deleted, and the file is not rewritten.
  if (!span) return true;
  const auto index = findKey(content->lines, *span, key);
  if (!index) return true;
  content->lines.erase(content->lines.begin() + static_cast<std::ptrdiff_t>(*index));
  return replaceFile(path, *content).empty();
}

}  // namespace platform::profile
