// kelvara-pictures: makes the pictures our plug-ins read (and the ones compiled into them), the
// same bytes on every run. The build runs it; see tools/pictures/CMakeLists.txt.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/command_line.h"
#include "picture_sets.h"
#include "picture_writer.h"
#include "sheet.h"

namespace fs = std::filesystem;
using platform::failUsage;

namespace {

// Options are first gathered into strings and a flag, and only then do the jobs run, in a fixed
// order: list and picture files, embedded set, sheet. The order of options therefore doesn't
// matter, and one run can do several jobs. Files are written as each job goes, so a failure in a
// later job leaves the earlier output on disk. The code after every failUsage call relies on it
// not returning.
const char* const Program = "kelvara-pictures";

void printUsage() {
  std::printf(
      "usage: kelvara-pictures --out FOLDER       write every picture file into FOLDER\n"
      "       kelvara-pictures --list             print the names of those files\n"
      "       kelvara-pictures --embed SET --header FILE --source FILE\n"
      "                                           C++ arrays of a set compiled into a plug-in\n"
      "       kelvara-pictures --sheet FILE.png   a page showing every picture\n");
}

void write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ignored;
  // A failure here needs no report of its own: without the folder, writeFile can't open its
  // temporary file and gives the reason.
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ignored);
  std::string error;
  if (!pictures::writeFile(path.string(), bytes, error)) failUsage(Program, error);
}

std::vector<uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

}  // namespace

int main(int argc, char** argv) {
  std::string out, embed, header, source, sheet;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      printUsage();
      return 0;
    }
    if (option == "--list") {
      list = true;
      continue;
    }
    // Options from here on take the next argument whatever it looks like: "--out --list" names a
    // folder "--list". A repeated option keeps its last value.
    if (i + 1 >= argc) failUsage(Program, "option " + option + " needs a value (see --help)");
    const std::string value = argv[++i];
    if (option == "--out") out = value;
    else if (option == "--embed") embed = value;
    else if (option == "--header") header = value;
    else if (option == "--source") source = value;
    else if (option == "--sheet") sheet = value;
    else failUsage(Program, "unknown option " + option + " (see --help)");
  }
  // --header or --source alone asks for no job, and an empty value counts as not given.
  if (out.empty() && !list && embed.empty() && sheet.empty())
    failUsage(Program, "nothing to do (see --help)");

  if (list || !out.empty())
    for (const pictures::PictureFile& file : pictures::allPictureFiles()) {
      if (list) std::printf("%s\n", file.name.c_str());
      if (!out.empty()) write(fs::path(out) / file.name, file.bytes);
    }
  if (!embed.empty()) {
    const std::vector<pictures::EmbeddedGroup> groups = pictures::embeddedSet(embed);
    // Both checks come before the first write, so a bad request leaves neither generated file
    // behind.
    if (groups.empty()) failUsage(Program, "no picture set \"" + embed + "\" to embed");
    if (header.empty() || source.empty()) failUsage(Program, "--embed needs --header and --source");
    write(header, bytesOf(pictures::embeddedHeader(embed, groups)));
    write(source, bytesOf(pictures::embeddedSource(embed, groups)));
  }
  if (!sheet.empty()) {
    std::string error;
    if (!pictures::writeSheet(sheet, error)) failUsage(Program, error);
  }
  return 0;
}
