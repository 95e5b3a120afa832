/*
 * A background thread polls the session bus in rounds and hands the current song, or nullopt, to
 * the query object given at construction. Each round lists the bus names, reads the status of the
 * players among them, and fetches the metadata of the one it picks. Failed calls come back as null
 * and turn into empty results, so a broken bus ends in nullopt rather than an error. The mutex
 * guards the stop flag and the round counter, and one condition variable serves both the pause
 * between rounds and callers waiting for rounds to finish.
 */
#include "mpris_watcher.h"

#include <gio/gio.h>

#include <chrono>
#include <string>
#include <vector>

namespace desktop {

namespace {

// A private connection to the session bus, so that closing it leaves nothing of GLib's shared
// bus behind.
struct BusConnection {
  GDBusConnection* connection = nullptr;

  // On failure the connection stays null, which usable() reports, so call() needs a usable() check
  // first.
  BusConnection() {
    GError* error = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!address) {
      g_clear_error(&error);
      return;
    }
    connection = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    g_clear_error(&error);
    g_free(address);
  }
  ~BusConnection() {
    if (!connection) return;
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
  }
  bool usable() const { return connection && !g_dbus_connection_is_closed(connection); }

  // The reply of a method call, or null on any error or after the time limit.
  GVariant* call(const char* destination, const char* path, const char* interface,
                 const char* method, GVariant* arguments, const char* replyType) {
    // The call takes over a floating arguments variant, so callers don't unref it; a returned
    // reply is theirs to unref. Without auto-start, asking a player that has just quit fails
    // instead of launching it again.
    return g_dbus_connection_call_sync(connection, destination, path, interface, method,
                                       arguments, G_VARIANT_TYPE(replyType),
                                       G_DBUS_CALL_FLAGS_NO_AUTO_START,
                                       MprisWatcher::CallTimeoutMs, nullptr, nullptr);
  }
};

constexpr const char* PlayerPrefix = "org.mpris.MediaPlayer2.";

std::vector<std::string> playerNames(BusConnection& bus) {
  std::vector<std::string> names;
  GVariant* reply = bus.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "ListNames", nullptr, "(as)");
  if (!reply) return names;
  GVariantIter* iter = nullptr;
  const gchar* name = nullptr;
  g_variant_get(reply, "(as)", &iter);
  // "&s" lends a pointer into the reply, so each name is copied into the vector before the reply
  // is released.
  while (g_variant_iter_loop(iter, "&s", &name))
    if (g_str_has_prefix(name, PlayerPrefix)) names.emplace_back(name);
  g_variant_iter_free(iter);
  g_variant_unref(reply);
  return names;
}

// A property of the player interface, or null.
GVariant* playerProperty(BusConnection& bus, const std::string& player, const char* property) {
  GVariant* reply = bus.call(player.c_str(), "/org/mpris/MediaPlayer2",
                             "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.mpris.MediaPlayer2.Player", property),
                             "(v)");
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::string playbackStatus(BusConnection& bus, const std::string& player) {
  GVariant* value = playerProperty(bus, player, "PlaybackStatus");
  std::string status;
  if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
    status = g_variant_get_string(value, nullptr);
  if (value) g_variant_unref(value);
  return status;
}

// Title and artists ("A, B") from the player's metadata; nullopt without a title.
std::optional<engine::SongTitle> songOf(BusConnection& bus, const std::string& player) {
  GVariant* metadata = playerProperty(bus, player, "Metadata");
  if (!metadata) return std::nullopt;
  std::optional<engine::SongTitle> song;
  if (g_variant_is_of_type(metadata, G_VARIANT_TYPE_VARDICT)) {
    engine::SongTitle found;
    const gchar* title = nullptr;
    // The title pointer belongs to the metadata, so it is copied before the unref below.
    if (g_variant_lookup(metadata, "xesam:title", "&s", &title)) found.title = title;
    GVariantIter* artists = nullptr;
    if (g_variant_lookup(metadata, "xesam:artist", "as", &artists)) {
      const gchar* artist = nullptr;
      while (g_variant_iter_loop(artists, "&s", &artist)) {
        if (!found.author.empty()) found.author += ", ";
        found.author += artist;
      }
      g_variant_iter_free(artists);
    }
    if (!found.title.empty()) song = std::move(found);
  }
  g_variant_unref(metadata);
  return song;
}

}  // namespace

// The song of the player that plays, else of one that is paused, else none.
static std::optional<engine::SongTitle> askPlayers(BusConnection& bus) {
  std::optional<engine::SongTitle> paused;
  for (const std::string& player : playerNames(bus)) {
    const std::string status = playbackStatus(bus, player);
    // The first playing player ends the search, even when it has no title and an earlier paused
    // one had.
    if (status == "Playing") return songOf(bus, player);
    if (status == "Paused" && !paused) paused = songOf(bus, player);
  }
  return paused;
}

MprisWatcher::MprisWatcher(engine::SongTitleQuery& query)
    : query_(query), thread_([this] { run(); }) {}

MprisWatcher::~MprisWatcher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

// Counts from the rounds finished so far: with 4 done, waiting for 2 returns at 6. A round already
// under way counts as the first. Stopping ends the wait early.
void MprisWatcher::waitForRounds(int rounds) {
  std::unique_lock lock(mutex_);
  const long target = rounds_ + rounds;
  wake_.wait(lock, [&] { return rounds_ >= target || stopping_; });
}

void MprisWatcher::run() {
  std::unique_ptr<BusConnection> bus;
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The bus calls run unlocked, so a slow player blocks neither waitForRounds nor the
    // destructor's setting of the flag. The join still waits for the current round to end.
    lock.unlock();
    if (!bus || !bus->usable()) bus = std::make_unique<BusConnection>();
    query_.update(bus->usable() ? askPlayers(*bus) : std::nullopt);
    lock.lock();
    ++rounds_;
    wake_.notify_all();
    // The predicate is checked before sleeping, so a stop requested during the round isn't missed.
    wake_.wait_for(lock, std::chrono::milliseconds(PollIntervalMs), [&] { return stopping_; });
  }
}

}  // namespace desktop
