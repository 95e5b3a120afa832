/*
 * Loads a tab-separated text file of probe outcomes into one map, answers lookups from it, and
 * gathers what this run confirmed or learned in a second map. The constructor fills read_; a hit
 * in find is copied to used_, and store puts fresh outcomes there. Saving adds the entries of
 * read_ that the run did not touch, then replaces the file and makes the merged map the new read_.
 * Nothing reaches the disk until save is called, and the maps have no lock, so calls on one object
 * must not overlap.
 */
#include "catalog/scan_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/app_folders.h"

namespace host {
namespace {

using Outcome = isolation::PluginProbe::Outcome;

// Version 1 kept a single time-out as a verdict; its files are read as damaged and written anew,
// so every file is opened once more.
constexpr const char* Header = "Kelvara plug-in scan 2";

// Used in both directions: the constructor turns a word into an outcome, save an outcome into its
// word. Changing a word makes files that hold the old one read as damaged.
const std::pair<Outcome, const char*> OutcomeNames[] = {
    {Outcome::Usable, "usable"},
    {Outcome::Refused, "refused"},
    {Outcome::Crashed, "crashed"},
    {Outcome::TimedOut, "timed-out"},
};

// Fields are separated by tabs; a tab, a line break or a backslash inside a field is escaped.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Reverses escape. A lone backslash at the end or an unknown letter after one gives false, and out
// may then hold part of the text.
bool unescape(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return false;
    if (text[i] == '\\') out += '\\';
    else if (text[i] == 't') out += '\t';
    else if (text[i] == 'n') out += '\n';
    else return false;
  }
  return true;
}

// The whole field has to be a number: "12x" stops at the x and fails. An empty field is refused
// first, as strtoll would turn it into 0 without an error; errno is cleared because strtoll sets
// it only on overflow.
bool parseInteger(const std::string& text, int64_t& value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && *end == 0;
}

// Empty fields count too: seven tabs always give eight fields, even when the last one is empty.
// Splitting comes before unescaping, so a tab that belongs to a path is still a backslash and a t
// here.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

std::string PluginScanCache::defaultFile() {
  std::string base;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && home[0] == '/' ? home : "/tmp") + "/.cache";
  }
  return base + "/Vantrel/Kelvara/plugin-scan.cache";
}

PluginScanCache::PluginScanCache(std::string file) : file_(std::move(file)) {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  changed_ = true;  // until it has been read as a whole: a damaged file is written anew
  std::string line;
  if (!std::getline(in, line) || line != Header) return;
  // Collected apart from read_, so that each early return below leaves the cache empty instead of
  // half filled.
  std::map<std::string, Entry> entries;
  while (std::getline(in, line)) {
    const std::vector<std::string> fields = splitTabs(line);
    // path, size, modification time, outcome, time-outs in a row, kind, requiredData, name or
    // problem
    Entry entry;
    std::string path, text;
    int64_t timeOuts = 0, kind = 0, required = 0;
    if (fields.size() != 8 || !unescape(fields[0], path) || path.empty() ||
        !parseInteger(fields[1], entry.stamp.size) ||
        !parseInteger(fields[2], entry.stamp.modifiedNs) || !parseInteger(fields[4], timeOuts) ||
        timeOuts < 0 || timeOuts > TimeOutsToLeaveOut || !parseInteger(fields[5], kind) ||
        !parseInteger(fields[6], required) || !unescape(fields[7], text))
      return;  // damaged: ignored as a whole, rewritten after the scan
    bool known = false;
    for (const auto& [outcome, name] : OutcomeNames)
      if (fields[3] == name) {
        entry.probe.outcome = outcome;
        known = true;
      }
    // A time-out must carry a count of at least 1 and every other outcome a count of 0:
    // "timed-out" with 0 or "usable" with 2 rejects the file.
    if (!known || (entry.probe.outcome == Outcome::TimedOut) != (timeOuts > 0)) return;
    entry.timeOuts = static_cast<int>(timeOuts);
    entry.probe.kind = static_cast<int32_t>(kind);
    entry.probe.requiredData = static_cast<uint32_t>(required);
    (entry.probe.outcome == Outcome::Usable ? entry.probe.name : entry.probe.problem) = text;
    entries[path] = std::move(entry);
  }
  // The loop also ends on a read error; only a real end of file lets the entries count.
  if (!in.eof()) return;
  read_ = std::move(entries);
  changed_ = false;
}

std::optional<isolation::PluginProbe> PluginScanCache::find(const std::string& path,
                                                            const FileStamp& stamp) {
  // Looks only at what was loaded or last saved: an outcome stored since then is not found until
  // save has run.
  const auto found = read_.find(path);
  if (found == read_.end() || !(found->second.stamp == stamp)) return std::nullopt;
  const Entry& entry = found->second;
  if (entry.probe.outcome == Outcome::TimedOut && entry.timeOuts < TimeOutsToLeaveOut)
    return std::nullopt;  // perhaps only slow at a busy time: tried again
  // Marks the entry as current for save. changed_ stays as it is, because the file already holds
  // this entry.
  used_[path] = entry;
  return entry.probe;
}

int PluginScanCache::store(const std::string& path, const FileStamp& stamp,
                           const isolation::PluginProbe& probe) {
  if (probe.outcome == Outcome::NotProbed) return 0;
  int timeOuts = 0;
  if (probe.outcome == Outcome::TimedOut) {
    // The count goes on only from a time-out with the same stamp: 1 becomes 2, 2 becomes 3, and 3
    // stays 3, the highest count the constructor accepts. A changed file starts again at 1. Since
    // read_ is not touched here, storing twice before a save counts once.
    const auto before = read_.find(path);
    const bool timedOutBefore = before != read_.end() && before->second.stamp == stamp &&
                                before->second.probe.outcome == Outcome::TimedOut;
    timeOuts = std::min(timedOutBefore ? before->second.timeOuts + 1 : 1, TimeOutsToLeaveOut);
  }
  used_[path] = {stamp, probe, timeOuts};
  changed_ = true;
  return timeOuts;
}

bool PluginScanCache::save() {
  // A scan that stopped early (the saver looking for one name) keeps what it did not reach, as
  // long as the file is still there.
  for (const auto& [path, entry] : read_) {
    struct stat status {};
    // What this run found out wins over the older entry.
    if (used_.count(path)) continue;
    if (stat(path.c_str(), &status) == 0) used_[path] = entry;
    else changed_ = true;
  }
  if (!changed_) return true;
  const std::string folder = file_.substr(0, file_.rfind('/') + 1);
  if (!platform::createFolders(folder)) return false;
  // Created beside the target, so that the rename stays within one file system and readers see
  // either the old file or the complete new one.
  std::string temporary = file_ + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) return false;
  std::ostringstream out;
  out << Header << '\n';
  for (const auto& [path, entry] : used_) {
    const char* outcome = "refused";
    for (const auto& [value, name] : OutcomeNames)
      if (value == entry.probe.outcome) outcome = name;
    const bool usable = entry.probe.outcome == Outcome::Usable;
    out << escape(path) << '\t' << entry.stamp.size << '\t' << entry.stamp.modifiedNs << '\t'
        << outcome << '\t' << entry.timeOuts << '\t' << entry.probe.kind << '\t'
        << entry.probe.requiredData << '\t'
        << escape(usable ? entry.probe.name : entry.probe.problem) << '\n';
  }
  const std::string text = out.str();
  bool written = true;
  // write may take fewer bytes than asked, so each round goes on from done. An interrupted call is
  // repeated; any other error, or no progress, ends the loop as a failure.
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    written = wrote > 0;
    if (written) done += static_cast<size_t>(wrote);
  }
  // close stands first so that the descriptor is closed even after a failed write.
  written = close(fd) == 0 && written;
  if (!written || std::rename(temporary.c_str(), file_.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  read_ = used_;
  changed_ = false;
  return true;
}

}  // namespace host
