#pragma once
// The player object handed to plug-ins (HostQuery): it answers "currentsongtitle" and
// "currentsongauthor" from the song that another thread last reported, without waiting for it.
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "visual_plugin.h"

namespace engine {

struct SongTitle {
  std::string title;
  std::string author;
};

class SongTitleQuery final : public HostQuery {
 public:
  // Longest text handed out, in bytes (cut at a character boundary): a title is a line, and
  // plug-ins copy it into fixed buffers of their own.
  static constexpr size_t MaxTextBytes = 1024;

  // Any thread. nullopt: no song (getText answers null). Texts are cleaned: invalid UTF-8 becomes
  // U+FFFD, control characters become spaces, and each is cut to MaxTextBytes.
  void update(const std::optional<SongTitle>& song);

  // The plug-in's thread. A copy the caller owns until releaseText; null for an unknown key, no
  // song, or an empty text.
  const char* getText(const char* key) override;
  // Frees a text from getText; anything else is ignored (a second release included).
  void releaseText(const char* text) override;

  ~SongTitleQuery();

  static std::string clean(std::string_view text);

 private:
  std::mutex mutex_;
  std::optional<SongTitle> song_;
  std::set<const char*> handedOut_;
};

}  // namespace engine
