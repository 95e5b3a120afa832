#pragma once
// The compiled scripts of the four kinds, how one is chosen, and the scripts asked for through
// the request block.
#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/color_map.h"
#include "layers/move_map.h"
#include "layers/particles.h"
#include "layers/waveform.h"
#include "request_block.h"
#include "script/script_context.h"

namespace tavrix {

// One compiled script and what each layer binds in it (a script is used by the layer of its
// kind only).
struct Script {
  std::unique_ptr<quarbel::ScriptContext> context;
  MoveBinding move;
  ColorBinding color;
  WaveformBinding waveform;
  ParticleBinding particle;

  const std::string& name() const { return context->name; }
};

inline constexpr size_t MaxScriptsPerList = 1024;

struct ScriptFolder {
  const char* folder;       // beside the plug-in (the current directory)
  const char* mask;
  const char* defaultText;  // compiled as "Internal" when the folder gives nothing; may be null
};
const ScriptFolder& FolderOf(ScriptKind kind);

// Position k = n - 1 - trunc(sqrt(rand() % (n * n))), drawn with probability
// (2 (n - 1 - k) + 1) / n^2; the chosen script moves to the end of the list. Null for an empty list.
Script* PickScript(std::vector<Script*>& list);

// The real path of a requested script when it names a regular file inside `folder` (given
// relative to the folder, or relative to the folder's parent with the folder's name in front);
// absolute names, ".." and symbolic links that lead out of the folder are refused.
std::optional<std::string> ResolveRequestedScript(const std::string& folder,
                                                  std::string_view requested);

class ScriptSets {
 public:
  // Compiles every script of the four folders under root ("" = the current directory), in the
  // listing's order, at most MaxScriptsPerList per kind, and adds the built-in defaults where a
  // folder gave nothing.
  void fill(const std::string& root = "");
  // Serves a pending request of that kind (the requested file compiled), else PickScript on the
  // kind's list. Null when nothing can be chosen.
  Script* choose(ScriptKind kind);
  bool requestPending(ScriptKind kind) const { return requests_.pending(kind); }

  RequestBlock& requests() { return requests_; }
  std::vector<Script*>& list(ScriptKind kind) { return lists_[static_cast<size_t>(kind)]; }
  // Keeps a compiled script for the life of the plug-in.
  Script& keep(std::unique_ptr<quarbel::ScriptContext> context);

 private:
  std::string folderPath(ScriptKind kind) const;

  std::string root_;
  std::deque<Script> store_;
  std::array<std::vector<Script*>, ScriptKindCount> lists_;
  RequestBlock requests_;
};

}  // namespace tavrix
