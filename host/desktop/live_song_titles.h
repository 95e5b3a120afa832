#pragma once
// Song titles for a live picture: while an object of this class exists, every plug-in the engine
// starts gets a player object (HostQuery) that answers from the desktop's playing MPRIS player.
// The watcher asks the bus on its own thread; a plug-in's question never waits for the bus.
// Create it before the first plug-in starts and destroy it after the last one is freed.
#include "engine/bass_sfx.h"
#include "engine/song_title_query.h"
#include "mpris_watcher.h"

namespace desktop {

class LiveSongTitles {
 public:
  LiveSongTitles() : watcher_(query_) { engine::setHostQuery(&query_); }
  ~LiveSongTitles() { engine::setHostQuery(nullptr); }
  LiveSongTitles(const LiveSongTitles&) = delete;
  LiveSongTitles& operator=(const LiveSongTitles&) = delete;

  // The player object, for a host that shows the song itself.
  engine::SongTitleQuery& query() { return query_; }

 private:
  engine::SongTitleQuery query_;
  MprisWatcher watcher_;  // after the query it reports to: stopped first
};

}  // namespace desktop
