// The one opening rule for files that plug-ins read, and the text reader built on it.
#include "platform/data_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "damaged_files.h"
#include "platform/text_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Checks DataFile against real files in a scratch folder, covering reads at an offset and the
// status given to paths that are not regular files. The fixture builds the folder afresh for each
// of its tests and removes it afterwards, so no test sees another's files. The last test needs no
// fixture: it hands readTextFile, wrapped as a yes-or-no answer, to a shared checker.
class DataFileTest : public ::testing::Test {
 protected:
  DataFileTest() : folder_(fs::path(::testing::TempDir()) / ("data-file-" + std::to_string(getpid()))) {
    // A leftover folder from a process with the same id would make mkfifo and the symlink calls
    // fail on existing names.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~DataFileTest() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  fs::path folder_;
};

TEST_F(DataFileTest, ReadsByOffsetWholeOrNothing) {
  const std::string file = path("ten.bin");
  // The temporary stream closes at the end of this statement, so the bytes are on file before
  // DataFile opens it.
  std::ofstream(file, std::ios::binary) << "0123456789";
  const DataFile data(file);
  ASSERT_TRUE(data.isOpen());
  EXPECT_EQ(data.size(), 10);
  char bytes[8] = {};
  ASSERT_TRUE(data.readAt(6, bytes, 4));
  EXPECT_EQ(std::string(bytes, 4), "6789");
  // 7 + 4 = 11 exceeds the size of 10, whereas 6 + 4 above ends exactly on it.
  EXPECT_FALSE(data.readAt(7, bytes, 4)) << "past the end";
  EXPECT_EQ(data.readUpTo(7, bytes, 8), size_t{3});
  // Starting exactly at the end is a valid empty read, distinct from the nullopt of an impossible
  // offset.
  EXPECT_EQ(data.readUpTo(10, bytes, 8), size_t{0});
  EXPECT_EQ(data.readUpTo(-1, bytes, 1), std::nullopt);
  EXPECT_EQ(data.readUpTo(INT64_MAX, bytes, 2), std::nullopt) << "an offset whose end overflows";
}

TEST_F(DataFileTest, OnlyRegularFilesAreKeptOpenAndNothingWaits) {
  // A blocking read-only open of a pipe without a writer would hang the test here.
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0600), 0);
  fs::create_directory(path("folder"));
  fs::create_symlink("/dev/zero", path("zero"));
  // Resolving either link never ends, so the open fails for a reason other than absence: Failed,
  // not Missing.
  fs::create_symlink(path("loop2"), path("loop1"));
  fs::create_symlink(path("loop1"), path("loop2"));
  struct Case {
    const char* name;
    DataFile::Status status;
  };
  for (const Case& c : {Case{"missing", DataFile::Status::Missing}, Case{"pipe", DataFile::Status::NotRegular},
                        Case{"folder", DataFile::Status::NotRegular}, Case{"zero", DataFile::Status::NotRegular},
                        Case{"loop1", DataFile::Status::Failed}}) {
    const DataFile data(path(c.name));
    EXPECT_EQ(data.status(), c.status) << c.name;
    EXPECT_FALSE(data.isOpen()) << c.name;
    // Compares two truths: a missing file has no problem text, and the other statuses here must
    // have some.
    EXPECT_EQ(data.problem().empty(), c.status == DataFile::Status::Missing) << c.name << ": " << data.problem();
    char byte = 0;
    EXPECT_FALSE(data.readAt(0, &byte, 1)) << c.name;
  }
}

TEST(TextFiles, DamagedAndOddFilesAreRefusedWithinLimits) {
  testing_support::expectDamagedFilesRefused(testing_support::FileLayout::Text, "Plugins.ini",
                                             [](const std::string& path) {
                                               return readTextFile(path).state == TextFileRead::State::Read;
                                             });
}

}  // namespace
}  // namespace platform
