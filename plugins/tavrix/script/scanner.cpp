#include "scanner.h"

namespace quarbel {

int LineSource::nextCharacter() {
  if (file) return std::getc(file);
  if (position >= text.size()) return EOF;
  return static_cast<unsigned char>(text[position++]);
}

bool LineSource::readLine(std::string& line) {
  line.clear();
  int c = nextCharacter();
  if (c == EOF) return false;
  bool afterNul = false;
  while (c != EOF && c != '\n') {
    if (c == '\0') afterNul = true;
    if (!afterNul) line.push_back(static_cast<char>(c));
    if (line.size() == MaxLineLength && !afterNul) {
      // A line break right after the limit still belongs to this line.
      const int following = nextCharacter();
      if (following != '\n' && following != EOF) {
        if (file) std::ungetc(following, file); else --position;
      }
      return true;
    }
    c = nextCharacter();
  }
  return true;
}

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isBracket(char c) { return c == '(' || c == ')' || c == '[' || c == ']'; }

}  // namespace

bool ScriptScanner::nextToken(std::string& token) {
  token.clear();
  while (!atEnd) {
    while (column < line.size() && isSeparator(line[column])) ++column;
    if (column >= line.size() || line.compare(column, 2, "//") == 0) {
      if (!source.readLine(line)) {
        atEnd = true;
        line.clear();
        break;
      }
      ++lineCount;
      column = 0;
      continue;
    }
    if (isBracket(line[column])) {
      token.assign(1, line[column++]);
      return true;
    }
    // A run ends at a separator, a bracket, a comment, the end of the line, or its 63rd
    // character (the rest is the next token).
    while (column < line.size() && token.size() < MaxTokenLength && !isSeparator(line[column]) &&
           !isBracket(line[column]) && line.compare(column, 2, "//") != 0) {
      token.push_back(line[column++]);
    }
    return true;
  }
  return false;
}

}  // namespace quarbel
