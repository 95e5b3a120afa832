/*
 * Loads a plug-in's shared library and keeps a checked copy of its descriptor. The first failed
 * step returns null with the reason in `error`, and the destructor closes whatever was already
 * opened.
 */
#include "plugin_library.h"

#include <dlfcn.h>

#include <cstring>

namespace engine {

std::unique_ptr<PluginLibrary> PluginLibrary::open(const std::string& file, std::string& error) {
  std::unique_ptr<PluginLibrary> library(new PluginLibrary);
  // RTLD_NOW makes an unresolved function fail here, with a message, instead of during a render.
  library->handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library->handle_) {
    const char* reason = dlerror();
    error = "cannot load \"" + file + "\": " + (reason ? reason : "unknown error");
    return nullptr;
  }
  auto query = reinterpret_cast<QueryModuleFunction>(dlsym(library->handle_, "QueryModule"));
  if (!query) {
    error = "\"" + file + "\" has no QueryModule entry point";
    return nullptr;
  }
  const PluginDescriptor* found = query();
  if (!found) {
    error = "QueryModule of \"" + file + "\" returned no descriptor";
    return nullptr;
  }
  if (found->version > 3) {
    error = "\"" + file + "\" has unknown descriptor version " + std::to_string(found->version);
    return nullptr;
  }
  PluginDescriptor& copy = library->descriptor_;
  // A version 0 descriptor is taken to end before deinitialise, so only that part is read; the
  // full struct is copied from version 1 on.
  std::memcpy(&copy, found, offsetof(PluginDescriptor, deinitialise));
  if (found->version >= 1) copy = *found;
  if (!copy.name) {
    error = "\"" + file + "\" has no name";
    return nullptr;
  }
  if (!copy.render) {
    error = "\"" + file + "\" has no render entry point";
    return nullptr;
  }
  library->name_ = copy.name;
  return library;
}

PluginLibrary::~PluginLibrary() {
  if (handle_) dlclose(handle_);
}

}  // namespace engine
