// kelvara-script: a small tool for people who write Tavrix scripts. It checks scripts with the
// plug-in's own compiler, asks a running Tavrix for a script, and renders a preview of one script.
#include <dlfcn.h>
#include <spawn.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "common/plugin_catalog.h"
#include "platform/app_folders.h"
#include "script_tool/gallery.h"
#include "script_tool/script_kinds.h"
#include "tavrix_api.h"

namespace fs = std::filesystem;
using script_tool::ScriptKindInfo;

// Handed to posix_spawn in run, which is how the variables set in preview reach kelvara-render.
extern char** environ;

namespace script_tool {

// Takes the kind as typed after "next", in upper or lower case. An unknown word gives nullopt, and
// the caller words the message.
std::optional<ScriptKindInfo> kindNamed(const std::string& word) {
  for (const ScriptKindInfo& kind : ScriptKinds) {
    if (strcasecmp(word.c_str(), kind.word) == 0) return kind;
  }
  // The second spelling is not in the table. Index 1 has to remain the colour kind; the gallery
  // counts on the same order of ScriptKinds.
  if (strcasecmp(word.c_str(), "colour") == 0) return ScriptKinds[1];
  return std::nullopt;
}

// The extension is compared with its dot and without regard to case, so "SPIN.TMS" is a move
// script. A name without an extension matches no kind.
std::optional<ScriptKindInfo> kindOfFile(const std::string& path) {
  const std::string extension = fs::path(path).extension().string();
  for (const ScriptKindInfo& kind : ScriptKinds) {
    if (strcasecmp(extension.c_str(), kind.extension) == 0) return kind;
  }
  return std::nullopt;
}

}  // namespace script_tool

namespace {

const char* const Program = "kelvara-script";

void printHelp() {
  std::printf(
      "usage: kelvara-script [--plugin FILE] COMMAND ...\n"
      "\n"
      "Tools for writing Tavrix scripts (Quarbel files: .tms move, .tcs colour, .tws waveform,\n"
      ".tps particle).\n"
      "\n"
      "  check FILE...\n"
      "      Compiles each file with Tavrix's own compiler and prints its answer: \"File Passed\",\n"
      "      or \"Error: LINE: MESSAGE\". Exit status 1 when any file has an error.\n"
      "  next move|color|waveform|particle FILE\n"
      "      Asks the running saver to show FILE next, through Tavrix's request block. FILE must be\n"
      "      in the kind's folder beside Tavrix.svp (Moves, Color, WaveForm or Particle); the saver\n"
      "      takes scripts from nowhere else. A file name alone is looked for in that folder.\n"
      "  preview FILE --out PATH [--size WxH] [--length S] [--start S] [--audio FILE] [--fps N]\n"
      "      Renders Tavrix with FILE as its only script of that kind (the other kinds from the\n"
      "      shipped library) to a video (.mp4, .mkv, .mov) or a folder of PNG frames, from the\n"
      "      demo music or an audio file, 10 seconds at 1280x720 unless told otherwise. The script\n"
      "      shows from the first frame; your own settings and a running saver are not touched.\n"
      "  gallery --out FOLDER [SCRIPT-FOLDER]\n"
      "      Writes FOLDER/README.md with every move script's map applied to a test pattern and\n"
      "      every colour script's palette as a strip, for the scripts under SCRIPT-FOLDER (its\n"
      "      Moves, Color, WaveForm and Particle folders; default: beside Tavrix.svp).\n"
      "\n"
      "  --plugin FILE   the Tavrix.svp to use (default: the one under Plugins/ beside this program)\n");
}

std::string defaultTavrix() {
  return tools::defaultPluginRoot() + "/Sonique Plugins/Tavrix.svp";
}

// Tavrix.svp loaded for its TavrixAPI.
class Tavrix {
 public:
  explicit Tavrix(const std::string& path) {
    // RTLD_NOW makes a missing symbol fail here, where it can be reported, and not in the middle
    // of a call. RTLD_LOCAL keeps the plug-in's symbols out of later lookups by other libraries.
    library_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) platform::failUsage(Program, std::string("cannot load Tavrix: ") + dlerror());
    // The pointer leads into the loaded library, so it is good only as long as this object lives.
    api_ = reinterpret_cast<tavrix::TavrixApiFunction>(dlsym(library_, tavrix::TavrixApiSymbol));
    if (!api_) platform::failUsage(Program, path + " has no TavrixAPI");
  }
  ~Tavrix() { dlclose(library_); }
  // A copy would close the same handle a second time and could leave the other object with a
  // function that is no longer loaded.
  Tavrix(const Tavrix&) = delete;
  Tavrix& operator=(const Tavrix&) = delete;

  // Passes one request to the plug-in and brings back its text. A status of 0 means success to the
  // callers here; the text is handed over in both cases, since it holds the reason for a failure.
  int32_t call(uint32_t type, const std::string& data, std::string& answer) const {
    // The function is told no length, so TavrixApiResultSize is the agreed room for an answer with
    // its closing zero. Clearing it first turns an answer that was not written into an empty text.
    char result[tavrix::TavrixApiResultSize] = {};
    const int32_t status = api_(type, data.c_str(), result);
    answer = result;
    return status;
  }

 private:
  void* library_ = nullptr;
  tavrix::TavrixApiFunction api_ = nullptr;
};

// One loaded Tavrix serves all the files, and a bad file does not stop the others from being
// checked. The count of failures only decides the exit status: 1 for one bad file as for ten.
int check(const std::string& plugin, const std::vector<std::string>& files) {
  if (files.empty()) platform::failUsage(Program, "check needs at least one file (see --help)");
  const Tavrix tavrix(plugin);
  int failures = 0;
  for (const std::string& file : files) {
    std::string answer;
    const int32_t status = tavrix.call(tavrix::CheckScript, file, answer);
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    // Line ends at the end of the answer have been taken off above, so the one printed here is
    // enough.
    std::printf("%s: %s\n", file.c_str(), answer.c_str());
    if (status != 0) ++failures;
  }
  return failures ? 1 : 0;
}

// The name under which the saver finds `file`: its path inside the kind's folder.
std::string nameInFolder(const fs::path& folder, const std::string& file) {
  std::error_code error;
  fs::path candidate = file;
  // The path is first tried as typed, from the current folder, and then inside the kind's folder.
  // Joining an absolute path to a folder gives that absolute path again, so the second try changes
  // nothing for it.
  if (!fs::exists(candidate, error)) candidate = folder / file;
  if (!fs::is_regular_file(candidate, error)) {
    platform::failUsage(Program, "no script \"" + file + "\" here or in " + folder.string());
  }
  // Both paths are resolved before they are compared, so links and ".." do not count as being
  // inside: Moves/../Color/a.tcs resolves to Color/a.tcs and is refused for Moves.
  const fs::path real = fs::canonical(candidate, error);
  const fs::path base = fs::canonical(folder, error);
  // The closing slash matters. Without it a script in /p/Moves2 would pass as one inside /p/Moves.
  const std::string inside = base.string() + "/";
  if (error || real.string().compare(0, inside.size(), inside) != 0) {
    platform::failUsage(Program, file + " is not in " + folder.string() +
                                  ": the saver takes scripts only from that folder, copy it there first");
  }
  // Subfolders stay in the name: /p/Moves/sub/a.tms gives "sub/a.tms".
  return real.string().substr(inside.size());
}

// Settles the kind and the file before the plug-in is loaded, so typing errors are reported
// without it. The kind then supplies both the folder to search and the request number to send.
int next(const std::string& plugin, const std::vector<std::string>& words) {
  if (words.size() != 2) platform::failUsage(Program, "usage: next move|color|waveform|particle FILE");
  const auto kind = script_tool::kindNamed(words[0]);
  if (!kind) platform::failUsage(Program, "unknown kind \"" + words[0] + "\": move, color, waveform or particle");
  const fs::path folder = fs::path(plugin).parent_path() / kind->folder;
  const std::string name = nameInFolder(folder, words[1]);
  const Tavrix tavrix(plugin);
  std::string answer;
  const int32_t status = tavrix.call(kind->requestType, name, answer);
  std::printf("%s: %s\n", name.c_str(), answer.c_str());
  return status == 0 ? 0 : 1;
}

// Runs a program with these arguments and waits; its exit status (127 when it did not start).
int run(const std::string& program, const std::vector<std::string>& arguments) {
  // The array holds pointers into `program` and `arguments`, which must stay unchanged until the
  // program has started. The casts only satisfy the parameter type; posix_spawn does not write to
  // the texts.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // The closing null pointer is how posix_spawn finds the end of the list.
  argv.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn does not search PATH, so the caller gives the full path. Some failures show up
  // only in the child, which then exits with 127, so both ways of not starting look the same to
  // preview.
  if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status of its own and counts as 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// A plug-in folder of its own for the preview: Tavrix.svp linked in, the script as the only one
// of its kind, the shipped scripts of the other kinds, and a settings folder with the title
// screen off (and particles spawning at every chance when a particle script is shown).
class PreviewFolder {
 public:
  PreviewFolder(const std::string& plugin, const std::string& script, const ScriptKindInfo& kind) {
    char pattern[] = "/tmp/kelvara-script-XXXXXX";
    if (!mkdtemp(pattern)) platform::failUsage(Program, "cannot make a temporary folder");
    // mkdtemp writes the final name over the X characters in `pattern`, so the root can be taken
    // from it only after the call.
    root_ = pattern;
    const fs::path pluginFolder = root_ / "plugin";
    fs::create_directories(pluginFolder / kind.folder);
    // The target is made absolute because a relative link would be looked up from the temporary
    // folder, not from where the user stands.
    fs::create_symlink(fs::canonical(plugin), pluginFolder / "Tavrix.svp");
    fs::copy_file(script, pluginFolder / kind.folder / fs::path(script).filename());
    for (const ScriptKindInfo& other : script_tool::ScriptKinds) {
      // Kinds without a shipped folder are left out. The shown kind is not linked, because its
      // folder already exists and must hold just the one script.
      const fs::path shipped = fs::path(plugin).parent_path() / other.folder;
      if (other.folder != kind.folder && fs::is_directory(shipped)) {
        fs::create_directory_symlink(fs::canonical(shipped), pluginFolder / other.folder);
      }
    }
    const fs::path settings = root_ / "config" / "Vantrel" / "Kelvara";
    fs::create_directories(settings);
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before preview loads the plug-in.
    std::ofstream(settings / "Plugins.ini")
        << "[Tavrix]\n"
        << "Disable Tavrix Title Screen (True-False)=True\n"
        << "Particle Chance per Frame (0-100)=" << (kind.requestType == 19 ? 100 : 10) << "\n";
  }
  ~PreviewFolder() {
    std::error_code ignored;
    // remove_all deletes links and not what they point to, so the real plug-in and the shipped
    // scripts stay. The error code keeps the destructor from throwing.
    fs::remove_all(root_, ignored);
  }
  std::string plugin() const { return (root_ / "plugin" / "Tavrix.svp").string(); }
  std::string config() const { return (root_ / "config").string(); }

 private:
  fs::path root_;
};

// Checks the script with the user's own Tavrix, builds a PreviewFolder, queues the script there
// and leaves the drawing to kelvara-render. The order matters: the environment has to be set
// before the linked Tavrix is loaded and before the renderer starts.
int preview(const std::string& plugin, const std::vector<std::string>& words) {
  if (words.empty()) platform::failUsage(Program, "preview needs a script file (see --help)");
  const std::string script = words[0];
  const auto kind = script_tool::kindOfFile(script);
  if (!kind) platform::failUsage(Program, script + ": a script ends in .tms, .tcs, .tws or .tps");
  // The user's options are appended after these, and kelvara-render keeps the last of a repeated
  // option: with "--length 3" it receives both 10 and 3 and renders 3 seconds.
  std::vector<std::string> renderOptions = {"--size", "1280x720", "--length", "10"};
  bool hasOut = false;
  for (size_t i = 1; i < words.size(); i += 2) {
    const std::string& option = words[i];
    if (i + 1 >= words.size()) platform::failUsage(Program, option + " needs a value (see --help)");
    if (option != "--out" && option != "--size" && option != "--length" && option != "--start" &&
        option != "--audio" && option != "--fps") {
      platform::failUsage(Program, "unknown preview option " + option);
    }
    std::string value = words[i + 1];
    if (option == "--out" || option == "--audio") value = fs::absolute(value).string();
    hasOut = hasOut || option == "--out";
    renderOptions.push_back(option);
    renderOptions.push_back(value);
  }
  if (!hasOut) platform::failUsage(Program, "preview needs --out video.mp4 or --out FOLDER");
  {
    // The block lets go of this Tavrix before the environment changes and the linked one is
    // loaded. A script that does not compile ends here, before any folder is made.
    const Tavrix tavrix(plugin);
    std::string answer;
    if (tavrix.call(tavrix::CheckScript, script, answer) != 0) {
      std::fprintf(stderr, "%s: %s", script.c_str(), answer.c_str());
      return 1;
    }
  }
  const PreviewFolder folder(plugin, script, *kind);
  // The preview's Tavrix reads settings of its own and a request block of its own, in which the
  // script is queued so that it is shown from the first frame.
  const std::string block = "/kelvaraScriptPreview-" + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", folder.config().c_str(), 1);
  setenv("TAVRIX_REQUEST_BLOCK", block.c_str(), 1);
  {
    // Closed again before the renderer starts. The request outlasts it because it lies in shared
    // memory, which stays until it is unlinked.
    const Tavrix tavrix(folder.plugin());
    std::string answer;
    // The bare file name is enough, because PreviewFolder copied the script directly into the
    // kind's folder.
    tavrix.call(kind->requestType, fs::path(script).filename().string(), answer);
  }
  std::vector<std::string> arguments = {"--plugin", folder.plugin()};
  arguments.insert(arguments.end(), renderOptions.begin(), renderOptions.end());
  const int status = run(platform::programFolder() + "kelvara-render", arguments);
  // Shared memory outlives the processes that used it, so both names it may have, plain and with
  // the user number, are removed once the renderer has ended. A name that does not exist merely
  // makes the call fail, which is ignored.
  shm_unlink(block.c_str());
  shm_unlink((block + "-" + std::to_string(geteuid())).c_str());
  if (status == 127) platform::failUsage(Program, "cannot start kelvara-render beside this program");
  return status;
}

int gallery(const std::string& plugin, const std::vector<std::string>& words) {
  std::string out, root = fs::path(plugin).parent_path().string();
  // --out has to be the first word. Otherwise `out` stays empty and the usage message below
  // appears.
  if (words.size() >= 2 && words[0] == "--out") {
    out = words[1];
    if (words.size() == 3) root = words[2];
  }
  if (out.empty() || words.size() > 3) platform::failUsage(Program, "usage: gallery --out FOLDER [SCRIPT-FOLDER]");
  std::string error;
  if (!script_tool::writeGallery(root, out, error)) platform::failUsage(Program, error);
  std::printf("%s: %s/README.md\n", Program, out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string plugin = defaultTavrix();
  // --plugin is recognised only before the command. It is then removed, so that the command is the
  // first word in both cases.
  if (words.size() >= 2 && words[0] == "--plugin") {
    plugin = words[1];
    words.erase(words.begin(), words.begin() + 2);
  }
  if (words.empty() || words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
    printHelp();
    // Help that was asked for is a success; a call without a command prints the same text but
    // exits with 2.
    return words.empty() ? 2 : 0;
  }
  const std::string command = words[0];
  words.erase(words.begin());
  if (command == "check") return check(plugin, words);
  if (command == "next") return next(plugin, words);
  if (command == "preview") return preview(plugin, words);
  if (command == "gallery") return gallery(plugin, words);
  platform::failUsage(Program, "unknown command \"" + command + "\" (see --help)");
}
