/*
 * Builds the Markdown page of the script gallery and its PNG pictures by running the plug-in's own
 * script code without a window or a render. writeGallery fixes the frame clock, draws the test
 * pattern and then goes through the kinds of script in the order of ScriptKinds. For each move
 * script a fresh State computes the map and applies it to the pattern; for each colour script the
 * palette is drawn as a strip. Waveform and particle scripts are listed with their descriptions
 * and get no picture. The random generator is seeded again for each picture, so one script's
 * result does not depend on those before it.
 */
#include "script_tool/gallery.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <vector>

#include "common/image_file.h"
#include "platform/clocks.h"
#include "platform/file_search.h"
#include "platform/runtime_random.h"
#include "script/compiler.h"
#include "script_tool/script_kinds.h"
#include "state.h"

namespace fs = std::filesystem;

namespace script_tool {
namespace {

// The pattern, the map and the written picture all share this size, and writePicture passes Width
// as the row pitch too.
constexpr int Width = 256, Height = 144;
// A map moves the picture by a pixel or two per frame: the pattern is shown after this many.
constexpr int FramesApplied = 16;
// Every script draws the same random constants, so the page comes out the same every time.
constexpr uint32_t Seed = 2024;

struct ScriptFile {
  std::string name;         // file name
  std::string path;
  std::string description;  // its first comment line
};

std::vector<ScriptFile> scriptsOf(const fs::path& root, const ScriptKindInfo& kind) {
  std::vector<ScriptFile> files;
  const std::string folder = (root / kind.folder).string();
  // The rows of the page follow the order in which listDirectory returns the files.
  for (const auto& entry : platform::listDirectory(folder, std::string("*") + kind.extension)) {
    if (entry.isDirectory) continue;
    ScriptFile file{entry.name, folder + "/" + entry.name, ""};
    std::ifstream in(file.path);
    std::string line;
    while (std::getline(in, line)) {
      // Takes the first line that begins with two slashes, wherever it stands in the file; an
      // indented comment does not count. Slashes and spaces in front are dropped, so "//  Slow
      // spin" gives "Slow spin". A line of slashes alone ends the search with an empty
      // description.
      if (line.rfind("//", 0) == 0) {
        const size_t text = line.find_first_not_of("/ ");
        file.description = text == std::string::npos ? "" : line.substr(text);
        break;
      }
    }
    files.push_back(file);
  }
  return files;
}

// A grid, a cross and rings around the centre, value 255 on 0.
void drawTestPattern(tavrix::Canvas canvas) {
  for (int x = 8; x < Width; x += 24) tavrix::DrawLine(canvas, x, 0, x, Height, 160, tavrix::PlotMode::Set);
  for (int y = 0; y < Height; y += 24) tavrix::DrawLine(canvas, 0, y, Width, y, 160, tavrix::PlotMode::Set);
  // Five rings, with radii 12, 30, 48, 66 and 84, each made of 360 short lines of one degree. They
  // are drawn after the grid, so they keep their brighter value where the two cross.
  for (int r = 12; r < 90; r += 18) {
    for (int i = 0; i < 360; ++i) {
      const double a0 = i * M_PI / 180, a1 = (i + 1) * M_PI / 180;
      tavrix::DrawLine(canvas, Width / 2 + static_cast<int>(r * std::cos(a0)),
                       Height / 2 + static_cast<int>(r * std::sin(a0)),
                       Width / 2 + static_cast<int>(r * std::cos(a1)),
                       Height / 2 + static_cast<int>(r * std::sin(a1)), 255, tavrix::PlotMode::Set);
    }
  }
}

// Grey with a blue tint: the pattern's two values and what the resampling makes of them.
uint32_t patternColour(uint8_t v) { return (v * 3 / 4) << 16 | (v * 7 / 8) << 8 | v; }

bool writePicture(const fs::path& file, const uint8_t* picture, std::string& error) {
  std::vector<uint32_t> pixels(Width * Height);
  // A grid value of 160 becomes red 120, green 140 and blue 160; a ring value of 255 becomes 191,
  // 223 and 255.
  for (int i = 0; i < Width * Height; ++i) pixels[i] = patternColour(picture[i]);
  return tools::writePng(file.string(), pixels.data(), Width, Height, Width, error);
}

// The move script's map (its constants drawn from Seed) applied FramesApplied times, without decay.
bool writeMovePicture(const ScriptFile& file, const fs::path& out, std::string& error) {
  auto context = quarbel::CompileScript(file.path.c_str());
  if (!context) {
    error = file.path + " does not compile (kelvara-script check shows why)";
    return false;
  }
  tavrix::State state;
  state.threads = 1;
  // The state takes over the compiled script here, so the reference is good as long as `state`
  // lives.
  tavrix::Script& script = state.scripts.keep(std::move(context));
  // Has to come directly before the set-up, which is where the script draws its random constants.
  platform::srand(Seed);
  tavrix::SetUpMoveScript(script);
  tavrix::MapScheduler& maps = state.maps;
  // Sets up by hand what the computation needs: the size, the script and a map with one entry per
  // pixel. All of it must be in place before ComputeMapRows runs.
  maps.width = Width;
  maps.height = Height;
  maps.computingScript = &script;
  maps.mapB.assign(Width * Height, {0, 0});
  tavrix::ComputeMapRows(state, 1e9);
  // The computed map lies in mapB; copying it to mapA makes it the one that is applied below.
  maps.mapA = maps.mapB;
  state.pictures.allocate(Width, Height);
  // Each value decays to itself, so 160 stays 160 through the passes and the picture shows the
  // movement alone.
  std::iota(state.decay.begin(), state.decay.end(), 0);
  drawTestPattern(state.canvas());
  // Each pass works on the result of the one before, so the shifts add up: a map that moves a spot
  // by 1 pixel moves it by about 16 in all.
  for (int i = 0; i < FramesApplied; ++i) tavrix::ApplyMoveMap(state);
  return writePicture(out, state.pictures.current(), error);
}

// The palette of the colour script at 10 s, 2 pixels per entry, 24 rows.
bool writePaletteStrip(const ScriptFile& file, const fs::path& out, std::string& error) {
  auto context = quarbel::CompileScript(file.path.c_str());
  if (!context) {
    error = file.path + " does not compile (kelvara-script check shows why)";
    return false;
  }
  tavrix::ScriptSets sets;
  tavrix::Script& script = sets.keep(std::move(context));
  platform::srand(Seed);
  tavrix::SetUpColorScript(script);
  tavrix::Palette palette{};
  tavrix::ComputePalette(script, palette, true, 10000);
  constexpr int StripWidth = 512, StripHeight = 24;
  std::vector<uint32_t> pixels(StripWidth * StripHeight);
  // Two neighbouring pixels share an entry: x 0 and 1 show entry 0, x 510 and 511 show entry 255.
  // All rows are alike.
  for (int y = 0; y < StripHeight; ++y)
    for (int x = 0; x < StripWidth; ++x) pixels[y * StripWidth + x] = palette[x / 2];
  return tools::writePng(out.string(), pixels.data(), StripWidth, StripHeight, StripWidth, error);
}

std::string stem(const std::string& name) { return fs::path(name).stem().string(); }

}  // namespace

bool writeGallery(const std::string& scriptRoot, const std::string& outFolder, std::string& error) {
  // The pictures are drawn at a fixed time of the plug-in's clocks, as a render's first frame:
  // the page comes out the same on every machine.
  if (!platform::setFrameTime(0)) {
    error = "this program cannot set the plug-in's clocks (its frame clock is not exported)";
    return false;
  }
  // Gives the clocks back on each way out of the function, the early returns for errors included.
  // It is declared after setFrameTime has succeeded, so a failed call has nothing to undo.
  struct SystemClocksAfter {
    ~SystemClocksAfter() { platform::clearFrameTime(); }
  } systemClocksAfter;
  const fs::path root(scriptRoot), out(outFolder);
  std::error_code failure;
  // Also makes the outer folder when it is missing, which is why the page is opened only
  // afterwards.
  fs::create_directories(out / "pictures", failure);
  if (failure) {
    error = "cannot make " + (out / "pictures").string();
    return false;
  }
  std::ofstream page(out / "README.md");
  page << "# Tavrix scripts\n\n"
          "The scripts that come with Tavrix, as `kelvara-script gallery` draws them. Each move\n"
          "script's map is applied " << FramesApplied << " times, without fading, to the test pattern below;\n"
          "each colour script's palette runs from intensity 0 on the left to 255 on the right, as\n"
          "it is 10 seconds after the script starts. Scripts that draw random constants when they\n"
          "start look different every time they are chosen; these pictures show one draw.\n\n"
          "Made from the top of the repository with `build/kelvara-script gallery --out docs/tavrix-scripts`.\n\n";

  tavrix::State patternState;
  patternState.pictures.allocate(Width, Height);
  drawTestPattern(patternState.canvas());
  if (!writePicture(out / "pictures" / "test-pattern.png", patternState.pictures.current(), error)) return false;
  page << "![The test pattern](pictures/test-pattern.png)\n\n## Move scripts\n\n"
       << "| Script | What it does | The test pattern after " << FramesApplied << " frames |\n|---|---|---|\n";
  for (const ScriptFile& file : scriptsOf(root, ScriptKinds[0])) {
    // The prefix keeps a move script and a colour script with the same stem from writing to the
    // same file.
    const std::string picture = "pictures/move-" + stem(file.name) + ".png";
    // One script that fails ends the whole gallery with its error; the pictures and the part of
    // the page written so far stay on disk.
    if (!writeMovePicture(file, out / picture, error)) return false;
    page << "| `" << file.name << "` | " << file.description << " | ![" << file.name << "](" << picture << ") |\n";
  }
  page << "\n## Colour scripts\n\n| Script | What it does | Palette |\n|---|---|---|\n";
  for (const ScriptFile& file : scriptsOf(root, ScriptKinds[1])) {
    const std::string picture = "pictures/color-" + stem(file.name) + ".png";
    if (!writePaletteStrip(file, out / picture, error)) return false;
    page << "| `" << file.name << "` | " << file.description << " | ![" << file.name << "](" << picture << ") |\n";
  }
  for (const ScriptKindInfo& kind : {ScriptKinds[2], ScriptKinds[3]}) {
    page << "\n## " << (kind.requestType == 18 ? "Waveform" : "Particle")
         << " scripts\n\n| Script | What it draws |\n|---|---|\n";
    for (const ScriptFile& file : scriptsOf(root, kind)) {
      page << "| `" << file.name << "` | " << file.description << " |\n";
    }
  }
  // Closing writes out what is still buffered, so the test after it catches a full disk as well as
  // a page that could not be opened at the start.
  page.close();
  if (!page) {
    error = "cannot write " + (out / "README.md").string();
    return false;
  }
  return true;
}

}  // namespace script_tool
