/*
 * Checks the INI reader and writer behind platform/profile.h by putting exact bytes on disk,
 * calling the profile functions and comparing values, whole file contents and file modes. The
 * fixture gives each of its tests a fresh folder with a settings path in it but no file yet, so a
 * test that skips writeFile starts from a missing file. The last test does without the fixture: it
 * runs a table of cases, each planting something odd at the settings path, then reads, then
 * writes, then inspects what is left. The read comes first because a successful write would change
 * the very value it expects.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/profile.h"

namespace fs = std::filesystem;
namespace profile = platform::profile;

namespace {

class ProfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests running at the same time in separate folders.
    // Process ids are reused, so a folder left by a run that died is removed before the new one is
    // made.
    folder = fs::temp_directory_path() /
             ("kelvara-profile-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    file = (folder / "settings.ini").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next profile call. Binary mode here and in readFile keeps line endings exact, which the CRLF
  // test depends on.
  void writeFile(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
  std::string readFile() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path folder;
  std::string file;
};

TEST_F(ProfileTest, ReadsWithWindowsRules) {
  writeFile(
      "; comment\n"
      "[Settings]\n"
      "Name = Grambel Plugin  \n"
      "Quoted=\"  padded \"\n"
      "Empty=\n"
      "Number=42abc\n"
      "Negative=-7\n"
      "Hex=0x1F\n"
      "Text=abc\n"
      "Sentinel=9999\n"
      "[Other]\n"
      "Name=other\n");
  struct Case {
    const char* section;
    const char* key;
    const char* fallback;
    const char* expected;
  };
  // Section and key match in any letter case, spaces around a value go, and spaces inside quotes
  // stay while the quotes themselves go. A key present with nothing after the equals sign reads as
  // empty text, not as the fallback.
  const Case cases[] = {
      {"Settings", "Name", "-", "Grambel Plugin"},
      {"settings", "NAME", "-", "Grambel Plugin"},
      {"Settings", "Quoted", "-", "  padded "},
      {"Settings", "Empty", "-", ""},
      {"Settings", "Missing", "fallback", "fallback"},
      {"Missing", "Name", "fallback", "fallback"},
      {"Other", "name", "-", "other"},
      {"Settings", "Sentinel", "9999", "9999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profile::readString(file, c.section, c.key, c.fallback), c.expected)
        << c.section << "/" << c.key;
  }
  struct IntCase {
    const char* key;
    int fallback;
    int expected;
  };
  // Leading digits count and the rest is dropped, so 42abc gives 42, and 0x1F is read as
  // hexadecimal, 31. Text without a number gives 0, yet an empty value gives the fallback, 5, just
  // as a missing key does.
  const IntCase ints[] = {{"Number", 5, 42}, {"Negative", 5, -7}, {"Hex", 5, 31},
                          {"Text", 5, 0},    {"Empty", 5, 5},     {"Missing", 5, 5}};
  for (const auto& c : ints) {
    EXPECT_EQ(profile::readInt(file, "Settings", c.key, c.fallback), c.expected) << c.key;
  }
}

TEST_F(ProfileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(profile::readString(file, "S", "K", "dflt"), "dflt");
  EXPECT_EQ(profile::readInt(file, "S", "K", -3), -3);
}

TEST_F(ProfileTest, WriteKeepsOtherLinesAndReplacesInPlace) {
  writeFile(
      "# kept comment\n"
      "[First]\n"
      "Alpha=1\n"
      "beta = old value\n"
      "\n"
      "[Second]\n"
      "Gamma=3\n");
  // A replaced line takes the caller's spelling of the key and loses the spaces around the equals
  // sign, so "beta = old value" becomes "BETA=new value with spaces". Delta goes after the
  // section's last key but before the blank line that ends it, and a new section is appended after
  // a blank line.
  ASSERT_TRUE(profile::writeString(file, "first", "BETA", "new value with spaces"));
  ASSERT_TRUE(profile::writeString(file, "First", "Delta", "4"));
  ASSERT_TRUE(profile::writeString(file, "Third", "Epsilon", "5"));
  EXPECT_EQ(readFile(),
            "# kept comment\n"
            "[First]\n"
            "Alpha=1\n"
            "BETA=new value with spaces\n"
            "Delta=4\n"
            "\n"
            "[Second]\n"
            "Gamma=3\n"
            "\n"
            "[Third]\n"
            "Epsilon=5\n");
  EXPECT_EQ(profile::readString(file, "FIRST", "beta", ""), "new value with spaces");

  ASSERT_TRUE(profile::deleteKey(file, "First", "alpha"));
  EXPECT_EQ(profile::readString(file, "First", "Alpha", "gone"), "gone");
  EXPECT_EQ(profile::readInt(file, "Second", "Gamma", 0), 3);
}

TEST_F(ProfileTest, WriteCreatesFileAcceptsBackslashesAndLeavesNoTemporaryFiles) {
  std::string windowsStyle = file;
  std::replace(windowsStyle.begin(), windowsStyle.end(), '/', '\\');
  ASSERT_TRUE(profile::writeString(windowsStyle, "Settings", "Key", "value"));
  EXPECT_EQ(readFile(), "[Settings]\nKey=value\n");
  EXPECT_EQ(profile::readString(windowsStyle, "settings", "key", ""), "value");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 1) << "only the settings file itself";
}

TEST_F(ProfileTest, CrlfFilesStayCrlfAndUnwritableFolderFails) {
  // The added line must end in CRLF like the existing one.
  writeFile("[S]\r\nA=1\r\n");
  ASSERT_TRUE(profile::writeString(file, "S", "B", "2"));
  EXPECT_EQ(readFile(), "[S]\r\nA=1\r\nB=2\r\n");
  EXPECT_EQ(profile::readInt(file, "S", "A", 0), 1);
  // The parent folder does not exist; writing must report failure rather than create it.
  EXPECT_FALSE(profile::writeString((folder / "no-such-folder" / "x.ini").string(), "S", "K", "v"));
}

}  // namespace

// What a user may have put where the settings file should be, read and written through the
// profile functions (the host's ssKelvara.ini and the plug-ins' Plugins.ini alike).
TEST(ProfileFiles, OddFilesAreReadAndWrittenSafely) {
  const fs::path root = fs::temp_directory_path() / ("kelvara-profile-files-" + std::to_string(getpid()));
  // stat follows links, so for a link this gives the mode of its target. The mask drops the file
  // type bits, leaving values comparable with octal constants such as 0640; a failed stat gives 0.
  const auto modeOf = [](const fs::path& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  const auto contentOf = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  // The mode is set explicitly after writing, because a stream creates its file with 0666 less the
  // umask.
  const auto place = [](const fs::path& path, const std::string& text, mode_t mode) {
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, static_cast<fs::perms>(mode));
  };
  struct Case {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> setUp;
    const char* read;           // K of section S as read ("-": the default)
    bool written;               // writing K=new succeeds
    // Cases that succeed leave this empty; an empty string is found in any text, so their message
    // is not checked.
    const char* problemPart;    // part of the failure's text
    std::function<void(const fs::path& file, const fs::path& elsewhere)> after;
  };
  const Case cases[] = {
      {"relative link to a 0640 file", [&](const fs::path& file, const fs::path& elsewhere) {
         place(elsewhere / "real.ini", "[S]\nK=old\n", 0640);
         // A relative target is resolved from the folder holding the link, not from the working
         // directory, hence the step up out of settings.
         fs::create_symlink("../elsewhere/real.ini", file);
       }, "old", true, "",
       [&](const fs::path& file, const fs::path& elsewhere) {
         EXPECT_TRUE(fs::is_symlink(file));
         EXPECT_EQ(contentOf(elsewhere / "real.ini"), "[S]\nK=new\n");
         EXPECT_EQ(modeOf(elsewhere / "real.ini"), 0640u);
       }},
      {"chain of links to a missing file", [&](const fs::path& file, const fs::path& elsewhere) {
         // Both links are made while new.ini does not exist. Reading must give the default, and
         // writing must create the file at the end of the chain without replacing either link.
         fs::create_symlink(elsewhere / "middle.ini", file);
         fs::create_symlink(elsewhere / "new.ini", elsewhere / "middle.ini");
       }, "-", true, "",
       [&](const fs::path& file, const fs::path& elsewhere) {
         EXPECT_TRUE(fs::is_symlink(file));
         EXPECT_TRUE(fs::is_symlink(elsewhere / "middle.ini"));
         EXPECT_EQ(contentOf(elsewhere / "new.ini"), "[S]\nK=new\n");
       }},
      {"link to /dev/zero", [](const fs::path& file, const fs::path&) {
         fs::create_symlink("/dev/zero", file);
       }, "-", false, "leads to /dev/zero, which is not a regular file",
       [](const fs::path& file, const fs::path&) {
         EXPECT_EQ(fs::read_symlink(file), "/dev/zero");
       }},
      {"FIFO", [](const fs::path& file, const fs::path&) {
         // A failed ASSERT returns from this lambda only; the loop still goes on with the case.
         ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
       }, "-", false, "is not a regular file",
       [](const fs::path& file, const fs::path&) { EXPECT_TRUE(fs::is_fifo(file)); }},
      {"folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); },
       "-", false, "is not a regular file",
       [](const fs::path& file, const fs::path&) { EXPECT_TRUE(fs::is_directory(file)); }},
      {"byte-order mark", [&](const fs::path& file, const fs::path&) {
         place(file, "\xEF\xBB\xBF[S]\r\nK=old\r\n", 0644);
       }, "old", true, "",
       [&](const fs::path& file, const fs::path&) {
         EXPECT_EQ(contentOf(file), "\xEF\xBB\xBF[S]\r\nK=new\r\n");
       }},
      {"read-only file", [&](const fs::path& file, const fs::path&) {
         // Replacing a file by renaming another over it needs write permission on the folder
         // alone, so the file's own mode has to be respected for this write to be refused.
         place(file, "[S]\nK=old\n", 0444);
       }, "old", false, "is read-only",
       [&](const fs::path& file, const fs::path&) {
         EXPECT_EQ(contentOf(file), "[S]\nK=old\n");
         EXPECT_EQ(modeOf(file), 0444u);
       }},
      {"1 MiB and one byte", [&](const fs::path& file, const fs::path&) {
         // The two lines before the filler take 10 bytes, so 10 + 1048576 - 9 is one byte over the
         // limit.
         place(file, "[S]\nK=old\n" + std::string((1 << 20) - 9, ';'), 0644);
       }, "-", false, "is larger than 1 MiB",
       [&](const fs::path& file, const fs::path&) {
         EXPECT_EQ(fs::file_size(file), (1u << 20) + 1);
       }},
      {"exactly 1 MiB, which a new key would make larger", [&](const fs::path& file, const fs::path&) {
         // Here 10 + 1048576 - 10 is exactly the limit. The key is J, so K reads as the default
         // and writing it must add a line, which no longer fits.
         place(file, "[S]\nJ=old\n" + std::string((1 << 20) - 10, ';'), 0644);
       }, "-", false, "would grow larger than 1 MiB",
       [&](const fs::path& file, const fs::path&) {
         EXPECT_EQ(fs::file_size(file), 1u << 20) << "left as it was";
         EXPECT_EQ(profile::readString(file.string(), "S", "J", "-"), "old") << "and still read";
       }},
      {"50 MB file", [&](const fs::path& file, const fs::path&) {
         std::ofstream out(file, std::ios::binary);
         out << "[S]\nK=old\n";
         const std::string block(1 << 20, 'x');
         for (int i = 0; i < 50; ++i) out << block;
       }, "-", false, "is larger than 1 MiB",
       [&](const fs::path& file, const fs::path&) {
         EXPECT_EQ(fs::file_size(file), 50u * (1 << 20) + 10) << "left as it was";
       }},
      {"new file, umask 027", [](const fs::path&, const fs::path&) { umask(027); }, "-", true, "",
       [&](const fs::path& file, const fs::path&) {
         EXPECT_EQ(contentOf(file), "[S]\nK=new\n");
         // 0666 less the umask 027 is 0640: a new file follows the user's umask, not a fixed mode.
         EXPECT_EQ(modeOf(file), 0640u);
       }},
  };
  // The umask belongs to the whole process, so it is fixed at 022 for predictable modes and put
  // back at the end for later tests.
  const mode_t savedMask = umask(022);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a tree deletes links themselves and not what they point to, so /dev/zero is
    // untouched.
    fs::remove_all(root);
    fs::create_directories(root / "settings");
    fs::create_directories(root / "elsewhere");
    const fs::path file = root / "settings" / "settings.ini";
    c.setUp(file, root / "elsewhere");
    // Whatever lies there, an answer comes at once: no waiting for a FIFO's writer, no reading
    // an endless device or a huge file to its end.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(profile::readString(file.string(), "S", "K", "-"), c.read);
    const std::vector<profile::KeyValue> entries{{"K", "new"}};
    std::string problem;
    EXPECT_EQ(profile::writeStrings(file.string(), "S", entries, &problem), c.written) << problem;
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 1.0);
    EXPECT_NE(problem.find(c.problemPart), std::string::npos) << problem;
    c.after(file, root / "elsewhere");
    // Undoes the umask case, but only after its checks have run.
    umask(022);
    // Both folders are searched, since a write through a link may put its temporary file beside
    // the target.
    for (const auto& folder : {root / "settings", root / "elsewhere"})
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().string().find(".new-"), std::string::npos) << "left behind";
  }
  umask(savedMask);
  fs::remove_all(root);
}
