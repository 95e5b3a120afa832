/*
 * Checks how scripts are found on disk, picked at random and requested by name. The tests build
 * small folder trees, let ScriptSets compile them into one list per kind, and look at which script
 * comes out by its name or its position. A request goes through the shared block first and falls
 * back to the ordinary pick when its name is refused, so the block is emptied before a request is
 * queued.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/runtime_random.h"
#include "script/error_sink.h"
#include "script_sets.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::compiled;
using testing_support::TemporaryFolder;

TEST(TavrixScriptSets, PickScriptFavoursTheScriptsChosenLongestAgo) {
  ScriptSets sets;
  Script* scripts[3] = {&compiled(sets, ""), &compiled(sets, ""), &compiled(sets, "")};
  // A fixed seed makes the draws the same in each run, so the statistical check below cannot fail
  // by chance from one run to the next.
  platform::srand(12345);
  constexpr int Draws = 30000;
  std::array<int, 3> drawnAt{};
  for (int i = 0; i < Draws; ++i) {
    // The same order every time, so that position k is what is drawn.
    std::vector<Script*> list(std::begin(scripts), std::end(scripts));
    Script* chosen = PickScript(list);
    // Searched in the untouched array, because PickScript has already reordered list and the old
    // position can no longer be read from it.
    const int position = static_cast<int>(std::find(std::begin(scripts), std::end(scripts), chosen) - scripts);
    ++drawnAt[position];
    ASSERT_EQ(list.back(), chosen) << "the choice moves to the end";
    std::vector<Script*> rest(std::begin(scripts), std::end(scripts));
    rest.erase(rest.begin() + position);
    ASSERT_TRUE(std::equal(rest.begin(), rest.end(), list.begin())) << "the others move up in order";
  }
  // The shares are differences of squares, 9 - 4, 4 - 1 and 1 - 0, over 9. Of 30000 draws that is
  // about 16667, 10000 and 3333; the tolerance of 0.012 allows 360 draws either way, more than
  // four standard deviations.
  const double expected[3] = {5.0 / 9, 3.0 / 9, 1.0 / 9};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(drawnAt[k] / static_cast<double>(Draws), expected[k], 0.012) << "position " << k;
  }
  std::vector<Script*> empty;
  EXPECT_EQ(PickScript(empty), nullptr);
}

TEST(TavrixScriptSets, RequestedNamesMustStayInsideTheFolder) {
  TemporaryFolder root;
  const std::string folder = (root.path() / "Moves").string();
  const std::string inside = root.file("Moves/ripple.tms");
  root.file("Moves/sub/deep.tms");
  const std::string outside = root.file("secret.tms");
  std::filesystem::create_symlink(outside, root.path() / "Moves" / "escape.tms");
  std::filesystem::create_symlink(inside, root.path() / "Moves" / "alias.tms");
  std::filesystem::create_directories(root.path() / "Moves" / "folder.tms");
  // Expected paths are made canonical because the temporary folder may itself be reached through a
  // link. It also means that the alias must resolve to the file it points at, not to its own name.
  const auto real = [](const std::string& path) { return std::filesystem::canonical(path).string(); };

  // A ".." is refused even where the path would end inside the folder, as in "sub/../ripple.tms".
  // Links are judged by where they lead, so two names that look equally harmless, alias.tms and
  // escape.tms, get different answers.
  const struct {
    const char* requested;
    std::optional<std::string> expected;
  } cases[] = {
      {"ripple.tms", real(inside)},
      {"Moves/ripple.tms", real(inside)},        // relative to the plug-in's folder
      {"moves\\ripple.tms", real(inside)},       // written the Windows way
      {"sub/deep.tms", real((root.path() / "Moves/sub/deep.tms").string())},
      {"alias.tms", real(inside)},               // a link that stays inside
      {"escape.tms", std::nullopt},              // a link that leads out
      {"../secret.tms", std::nullopt},
      {"sub/../ripple.tms", std::nullopt},
      {"Moves/../secret.tms", std::nullopt},
      {outside.c_str(), std::nullopt},           // absolute
      {"folder.tms", std::nullopt},              // not a regular file
      {"missing.tms", std::nullopt},
      {"", std::nullopt},
      {"Moves", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveRequestedScript(folder, c.requested), c.expected) << c.requested;
  }
}

TEST(TavrixScriptSets, FillCompilesEachFolderAndFallsBackToTheDefaults) {
  TemporaryFolder root;
  root.file("Moves/b.tms", "(declare move (set $srcx 0))");
  root.file("Moves/a.TMS", "(declare move)");
  root.file("Moves/broken.tms", "(declare move (foo))");
  root.file("Moves/notes.txt", "(declare move)");
  std::filesystem::create_directories(root.path() / "Moves" / "dir.tms");
  root.file("Particle/dots.tps", "(declare particle)");
  // Remembered to show that fill reads the folders without leaving the process in another current
  // directory, which would change the meaning of every relative path.
  const std::string before = std::filesystem::current_path();
  ScriptSets sets;
  sets.fill(root.path().string());
  EXPECT_EQ(std::filesystem::current_path(), before);

  const auto names = [&](ScriptKind kind) {
    std::vector<std::string> result;
    for (Script* script : sets.list(kind)) result.push_back(script->name());
    return result;
  };
  // b.tms was written first, so the list follows the names and not the order of creation, and the
  // extension matches in either case. Left out are the script that does not compile, the text file
  // and the directory named like a script.
  EXPECT_EQ(names(ScriptKind::Move), (std::vector<std::string>{"a.TMS", "b.tms"}));
  EXPECT_EQ(names(ScriptKind::Color), (std::vector<std::string>{"Internal"}));
  EXPECT_EQ(names(ScriptKind::Waveform), (std::vector<std::string>{"Internal"}));
  EXPECT_EQ(names(ScriptKind::Particle), (std::vector<std::string>{"dots.tps"}));

  ScriptSets none;
  none.fill((root.path() / "missing").string());
  EXPECT_EQ(none.list(ScriptKind::Move).size(), 1u);
  EXPECT_TRUE(none.list(ScriptKind::Particle).empty()) << "particles have no default";
}

TEST(TavrixScriptSets, ChooseServesARequestAndFallsBackWhenItIsRefused) {
  TemporaryFolder root;
  root.file("Color/listed.tcs", "(declare color)");
  root.file("Color/asked.for", "(declare color (set $r 1))");
  root.file("Color/broken.tcs", "(declare color (foo))");
  root.file("outside.tcs", "(declare color)");
  ScriptSets sets;
  sets.fill(root.path().string());
  testing_support::OpenEmptyRequestBlock(sets.requests());

  ASSERT_TRUE(sets.requests().queue(ScriptKind::Color, "asked.for"));
  // "asked.for" lacks the .tcs extension, so fill did not list it and only the request can produce
  // it. Choosing also uses up the request, which the pending check below confirms.
  Script* asked = sets.choose(ScriptKind::Color);
  ASSERT_NE(asked, nullptr);
  EXPECT_EQ(asked->name(), "asked.for");
  EXPECT_EQ(sets.list(ScriptKind::Color).size(), 1u) << "a requested script joins no list";
  EXPECT_FALSE(sets.requestPending(ScriptKind::Color));

  // Three ways to fail: a path that leaves the folder, a file that does not compile and a file
  // that is not there. listed.tcs is the only script in the list, so the fallback has one possible
  // result despite the random pick.
  for (const char* refused : {"../outside.tcs", "broken.tcs", "missing.tcs"}) {
    ASSERT_TRUE(sets.requests().queue(ScriptKind::Color, refused));
    Script* chosen = sets.choose(ScriptKind::Color);
    ASSERT_NE(chosen, nullptr) << refused;
    EXPECT_EQ(chosen->name(), "listed.tcs") << refused;
  }
  EXPECT_EQ(sets.choose(ScriptKind::Particle), nullptr) << "nothing to choose";
}

}  // namespace
}  // namespace tavrix
