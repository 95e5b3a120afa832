/*
 * Loads the scripts of each kind from their folders and chooses which one runs next. fill compiles
 * matching files into one list per kind; choose serves a pending request by name and otherwise
 * picks from the list. store_ owns the Script objects and the lists hold plain pointers to them,
 * so its elements must keep their addresses as it grows. fill comes first, since it sets the root
 * that request paths are built on.
 */
#include "script_sets.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/file_search.h"
#include "platform/runtime_random.h"
#include "script/compiler.h"

namespace tavrix {
namespace {

// Ignores ASCII case and demands a slash right after the folder, so "moves/a.tms" matches Moves
// but "Moves2/a.tms" does not. The size test keeps the index in range.
bool startsWithFolder(std::string_view name, std::string_view folder) {
  if (name.size() <= folder.size() || name[folder.size()] != '/') return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(name[i]) != lower(folder[i])) return false;
  }
  return true;
}

std::optional<std::string> realPath(const std::string& path) {
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return std::nullopt;
  return std::string(resolved);
}

}  // namespace

const ScriptFolder& FolderOf(ScriptKind kind) {
  // Indexed by the value of ScriptKind, so the rows must follow the order of its enumerators.
  static const ScriptFolder folders[ScriptKindCount] = {
      {"Moves", "*.tms", DefaultMoveScript},
      {"Color", "*.tcs", DefaultColorScript},
      {"WaveForm", "*.tws", DefaultWaveformScript},
      {"Particle", "*.tps", nullptr},
  };
  return folders[static_cast<size_t>(kind)];
}

Script* PickScript(std::vector<Script*>& list) {
  const int64_t n = static_cast<int64_t>(list.size());
  if (n == 0) return nullptr;
  const int64_t r = platform::rand() % (n * n);
  // The square root favours the front of the list. With n = 4, r runs from 0 to 15: 9..15 give
  // index 0, 4..8 give 1, 1..3 give 2, and 0 gives 3. The chosen script then moves to the back,
  // where it is least likely to come up again.
  int64_t k = n - 1 - static_cast<int64_t>(std::sqrt(static_cast<double>(r)));
  k = std::clamp<int64_t>(k, 0, n - 1);
  Script* chosen = list[static_cast<size_t>(k)];
  list.erase(list.begin() + k);
  list.push_back(chosen);
  return chosen;
}

std::optional<std::string> ResolveRequestedScript(const std::string& folder,
                                                  std::string_view requested) {
  std::string name(requested);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  const size_t slash = folder.rfind('/');
  const std::string_view folderName =
      slash == std::string::npos ? std::string_view(folder) : std::string_view(folder).substr(slash + 1);
  if (startsWithFolder(name, folderName)) name.erase(0, folderName.size() + 1);
  if (name.empty() || name[0] == '/') return std::nullopt;
  for (size_t start = 0; start <= name.size();) {
    const size_t end = std::min(name.find('/', start), name.size());
    // Compares whole path parts, so a name such as "a..b.tms" passes.
    if (name.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  const auto base = realPath(folder);
  const auto file = realPath(folder + "/" + name);
  // The slash added to the base keeps a sibling such as "Moves2" from matching "Moves". Both paths
  // have their symbolic links resolved, so a link that leads out of the folder is refused.
  if (!base || !file || file->compare(0, base->size() + 1, *base + "/") != 0) return std::nullopt;
  struct stat info{};
  if (stat(file->c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return file;
}

Script& ScriptSets::keep(std::unique_ptr<quarbel::ScriptContext> context) {
  Script& script = store_.emplace_back();
  script.context = std::move(context);
  return script;
}

std::string ScriptSets::folderPath(ScriptKind kind) const {
  const std::string folder = FolderOf(kind).folder;
  return root_.empty() ? folder : root_ + "/" + folder;
}

void ScriptSets::fill(const std::string& root) {
  root_ = root;
  for (int k = 0; k < ScriptKindCount; ++k) {
    const auto kind = static_cast<ScriptKind>(k);
    const ScriptFolder& info = FolderOf(kind);
    const std::string folder = folderPath(kind);
    std::vector<Script*>& scripts = list(kind);
    for (const platform::DirectoryEntry& entry : platform::listDirectory(folder, info.mask)) {
      if (scripts.size() >= MaxScriptsPerList) break;
      if (entry.isDirectory) continue;
      auto context = quarbel::CompileScript((folder + "/" + entry.name).c_str());
      if (!context) continue;
      context->name = entry.name;
      scripts.push_back(&keep(std::move(context)));
    }
    // The built-in text is used only when no file compiled; a kind without one keeps an empty
    // list, for which PickScript returns null.
    if (scripts.empty() && info.defaultText) {
      quarbel::StageBuiltInScript(info.defaultText);
      if (auto context = quarbel::CompileScript(nullptr)) scripts.push_back(&keep(std::move(context)));
    }
  }
}

Script* ScriptSets::choose(ScriptKind kind) {
  if (const auto requested = requests_.take(kind)) {
    // A refused name falls back to PickScript, as a file that does not compile does.
    if (const auto file = ResolveRequestedScript(folderPath(kind), *requested)) {
      if (auto context = quarbel::CompileScript(file->c_str())) {
        context->name = *requested;
        // A requested script goes into store_ but not into the list, so later picks do not draw it
        // from there.
        return &keep(std::move(context));
      }
    }
  }
  return PickScript(list(kind));
}

}  // namespace tavrix
