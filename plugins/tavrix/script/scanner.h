#pragma once
// Splits Quarbel text into tokens: lines of at most 8191 characters, "//" comments, separators,
// brackets as tokens by themselves, other runs of at most 63 characters.
#include <cstdio>
#include <string>
#include <string_view>

namespace quarbel {

// Reads a file or a text line by line.
class LineSource {
 public:
  static constexpr size_t MaxLineLength = 8191;

  explicit LineSource(std::FILE* file) : file(file) {}
  explicit LineSource(std::string_view text) : text(text) {}

  // The next line without its line break, or false at the end. A longer line is cut after
  // MaxLineLength characters and the rest comes as the next line. Text after a NUL character
  // in a line is not read (the line is a C string).
  bool readLine(std::string& line);

 private:
  int nextCharacter();

  std::FILE* file = nullptr;
  std::string_view text;
  size_t position = 0;
};

class ScriptScanner {
 public:
  static constexpr size_t MaxTokenLength = 63;

  explicit ScriptScanner(LineSource& source) : source(source) {}

  // The next token, or false at the end of the text (token then empty).
  bool nextToken(std::string& token);
  // Lines read so far: the number of the line being read.
  int lineNumber() const { return lineCount; }

 private:
  LineSource& source;
  std::string line;
  size_t column = 0;
  int lineCount = 0;
  bool atEnd = false;
};

}  // namespace quarbel
