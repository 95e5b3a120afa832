/*
 * Lists the entries of one folder whose names match a wildcard mask, sorted without regard to
 * case. Matching and sorting share one byte-wise case folding, so they agree on which letters are
 * equal.
 */
#include "platform/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace platform {
namespace {
char folded(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

bool matchesMask(std::string_view name, std::string_view mask) {
  // The usual "all files" mask must also match names without a dot.
  if (mask == "*.*") mask = "*";
  // Greedy matching with one backtrack point for the last '*'.
  size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || folded(mask[m]) == folded(name[n]))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string_view::npos) {
      // Lets the last star take one more character and retries behind it: for *ab on aab, b fails
      // on the second a, so the star takes the first a and ab then matches.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::vector<DirectoryEntry> listDirectory(const std::string& folder, std::string_view mask) {
  std::vector<DirectoryEntry> entries;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return entries;
  std::string prefix = folder;
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == ".." || !matchesMask(name, mask)) continue;
    struct stat info{};
    // stat follows links: a link to a folder counts as a folder, a dangling one does not.
    const bool isDirectory =
        stat((prefix + entry->d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    entries.push_back({std::string(name), isDirectory});
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(),
                                        b.name.end(),
                                        [](char x, char y) { return folded(x) < folded(y); });
  });
  return entries;
}

}  // namespace platform
