#pragma once
// One loaded plug-in library and its descriptor, checked for the things the engine relies on.
#include <memory>
#include <string>

#include "visual_plugin.h"

namespace engine {

class PluginLibrary {
 public:
  // Loads `file`; on failure returns null and puts the reason into `error`.
  static std::unique_ptr<PluginLibrary> open(const std::string& file, std::string& error);
  ~PluginLibrary();

  // A copy of the descriptor: words 0-6 always, the rest only for version 1 and later (the
  // words after a version 0 record belong to someone else and stay null here).
  const PluginDescriptor& descriptor() const { return descriptor_; }
  const std::string& name() const { return name_; }

 private:
  PluginLibrary() = default;
  void* handle_ = nullptr;
  PluginDescriptor descriptor_{};
  std::string name_;
};

}  // namespace engine
