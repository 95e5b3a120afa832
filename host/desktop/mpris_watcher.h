#pragma once
// Follows the desktop's media players on the session bus (MPRIS) and keeps a SongTitleQuery told
// which song plays. A thread of its own asks the players about once a second, each question
// limited in time, so a slow or hung player never holds up a frame.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/song_title_query.h"

namespace desktop {

class MprisWatcher {
 public:
  static constexpr int PollIntervalMs = 1000;
  static constexpr int CallTimeoutMs = 500;  // per question to the bus or a player

  // Starts watching at once. No session bus (or none reachable) leaves the query without a
  // song; the watcher keeps trying to connect every interval.
  explicit MprisWatcher(engine::SongTitleQuery& query);
  // Stops the thread promptly (within one question's time limit).
  ~MprisWatcher();
  MprisWatcher(const MprisWatcher&) = delete;
  MprisWatcher& operator=(const MprisWatcher&) = delete;

  // Blocks until the watcher has asked the bus at least `rounds` more times (for tests).
  void waitForRounds(int rounds);

 private:
  void run();

  engine::SongTitleQuery& query_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  long rounds_ = 0;
  std::thread thread_;
};

}  // namespace desktop
