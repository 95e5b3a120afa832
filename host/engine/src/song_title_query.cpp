/*
 * Keeps the current song's title and author as cleaned UTF-8 and hands them out as C strings.
 * update() stores or clears the song, getText() gives out a heap copy and remembers its pointer,
 * and releaseText() frees only pointers it finds remembered. One mutex guards both the song and
 * the set of copies, so a copy already handed out stays valid when the song changes.
 */
#include "engine/song_title_query.h"

#include <cstdlib>
#include <cstring>

namespace engine {
namespace {

// Length of the UTF-8 sequence starting at text[0], or 0 when it is not a valid one.
size_t sequenceLength(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t length;
  uint32_t code;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
  else return 0;
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    code = code << 6 | (byte(i) & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not characters.
  const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string SongTitleQuery::clean(std::string_view text) {
  std::string result;
  while (!text.empty()) {
    const size_t length = sequenceLength(text);
    std::string_view piece = length ? text.substr(0, length) : std::string_view("\xEF\xBF\xBD");
    const unsigned char first = static_cast<unsigned char>(piece[0]);
    const bool control = first < 0x20 || first == 0x7F ||
                         (piece.size() == 2 && first == 0xC2 && static_cast<unsigned char>(piece[1]) < 0xA0);
    if (control) piece = " ";
    // Stops before a whole character would pass the limit, so the result never ends in half a
    // sequence.
    if (result.size() + piece.size() > MaxTextBytes) break;
    result.append(piece);
    // An invalid byte is skipped alone, so decoding tries again at the very next byte.
    text.remove_prefix(length ? length : 1);
  }
  return result;
}

void SongTitleQuery::update(const std::optional<SongTitle>& song) {
  std::optional<SongTitle> cleaned;
  // Cleaning happens before the lock is taken, so getText() waits only for the move.
  if (song) cleaned = SongTitle{clean(song->title), clean(song->author)};
  std::lock_guard lock(mutex_);
  song_ = std::move(cleaned);
}

const char* SongTitleQuery::getText(const char* key) {
  if (!key) return nullptr;
  std::lock_guard lock(mutex_);
  if (!song_) return nullptr;
  const std::string* text = nullptr;
  if (std::strcmp(key, "currentsongtitle") == 0) text = &song_->title;
  else if (std::strcmp(key, "currentsongauthor") == 0) text = &song_->author;
  if (!text || text->empty()) return nullptr;
  // clean() has turned NUL bytes into spaces, so c_str() carries the whole text.
  char* copy = strdup(text->c_str());
  if (copy) handedOut_.insert(copy);
  return copy;
}

void SongTitleQuery::releaseText(const char* text) {
  std::lock_guard lock(mutex_);
  // A null, unknown or already released pointer is not in the set and is ignored.
  if (handedOut_.erase(text)) std::free(const_cast<char*>(text));
}

SongTitleQuery::~SongTitleQuery() {
  for (const char* text : handedOut_) std::free(const_cast<char*>(text));
}

}  // namespace engine
