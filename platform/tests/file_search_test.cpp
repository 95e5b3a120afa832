/*
 * Checks wildcard matching from a table of name and mask pairs, then folder listing against real
 * files in a scratch folder. The process id in the folder's name keeps simultaneous runs apart,
 * and the folder is cleared both before and after use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_search.h"

namespace fs = std::filesystem;

namespace {

TEST(FileSearch, MasksMatchLikeWindows) {
  struct Case {
    const char* name;
    const char* mask;
    bool matches;
  };
  // "*.*" also takes a name without a dot, and "?" needs exactly one character, so "tharn_?*.tga"
  // refuses "tharn_.tga".
  const Case cases[] = {
      {"Grambel.svp", "*.svp", true},  {"GRAMBEL.SVP", "*.svp", true},
      {"Grambel.svp", "*.dll", false}, {"Grambel.svp.bak", "*.svp", false},
      {"noextension", "*.*", true},    {"a.b.c", "*.*", true},
      {"abc", "a?c", true},            {"ac", "a?c", false},
      {"abbbc", "a*c", true},          {"abcbd", "a*b?", true},
      {"x", "*", true},                {"", "*", true},
      {"tharn_1.tga", "tharn_*.tga", true}, {"tharn_.tga", "tharn_?*.tga", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::matchesMask(c.name, c.mask), c.matches) << c.name << " ~ " << c.mask;
  }
}

TEST(FileSearch, ListsMatchingEntriesSortedWithFolderFlag) {
  const fs::path folder = fs::temp_directory_path() / ("kelvara-search-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  // A folder whose name fits the mask: it must be listed too, told apart only by isDirectory.
  fs::create_directories(folder / "sub.svp");
  for (const char* name : {"b.svp", "A.svp", "c.txt"}) std::ofstream(folder / name) << "x";

  const auto entries = platform::listDirectory(folder.string(), "*.svp");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "A.svp");
  EXPECT_FALSE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, "b.svp");
  EXPECT_EQ(entries[2].name, "sub.svp");
  EXPECT_TRUE(entries[2].isDirectory);

  EXPECT_TRUE(platform::listDirectory((folder / "missing").string(), "*.*").empty());
  fs::remove_all(folder);
}

}  // namespace
