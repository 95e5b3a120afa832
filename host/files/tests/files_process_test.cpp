/*
 * Checks the folder walk on small real trees: which files reach the callbacks, in what order, with
 * what progress value, and how a run ends. A TempTree owns each tree, so the files vanish when the
 * test leaves its scope. Some tests go through the walk helper, which records one Visit per
 * processed file; others install their own callbacks to abort, throw or reject. The last two need
 * no tree: one maps mount entries to drive kinds, the other runs with an empty path.
 */
#include "files/files_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;
using host::TFilesProcess;
using host::TMediaTypes;

namespace {

// A folder tree in a fresh temporary folder, removed at the end.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (fs::temp_directory_path() / "kelvara-walk-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer and not a string literal.
    root_ = mkdtemp(pattern.data());
  }
  // remove_all deletes symbolic links without following them, so a tree with link loops is removed
  // like any other.
  ~TempTree() { fs::remove_all(root_); }
  void file(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // walk starts.
    std::ofstream(root_ / relative) << "x";
  }
  void folder(const std::string& relative) { fs::create_directories(root_ / relative); }
  void link(const std::string& relative, const std::string& target) {
    // The target is stored as given and is resolved from the link's own folder: ".." in "sub/back"
    // means the root. The folder that holds the link must already exist.
    fs::create_directory_symlink(target, root_ / relative);
  }
  // Ends in a slash so that cutting this many characters off a file name leaves the relative path,
  // "sub/x.svp" and not "/sub/x.svp".
  std::string path() const { return root_.string() + "/"; }

 private:
  fs::path root_;
};

struct Visit {
  std::string file;
  int64_t progress;
  bool operator==(const Visit&) const = default;
};

// Lets a failed comparison print the visits in readable form.
std::ostream& operator<<(std::ostream& out, const Visit& visit) {
  return out << "{" << visit.file << ", " << visit.progress << "}";
}

// Runs the walk and returns the visited files relative to the root, with their progress values.
std::vector<Visit> walk(TFilesProcess& process, const std::string& root) {
  std::vector<Visit> visits;
  // Overwrites Path and the process callback of the object passed in; the mask and the other
  // settings remain the caller's.
  process.Path = root;
  process.FileProcessCallback = [&](TFilesProcess*, const std::string& file, int64_t progress,
                                    bool&) {
    visits.push_back({file.substr(root.size()), progress});
  };
  process.Execute();
  process.FileProcessCallback = nullptr;  // it refers to this call's locals
  return visits;
}

}  // namespace

// Sub-folders come before the folder's own files, depth first; the progress is the count of
// accepted files in the folder being walked, its sub-folders included.
TEST(FilesProcess, WalksSubFoldersFirstDepthFirst) {
  TempTree tree;
  for (const char* name : {"b.svp", "A.svp", "notes.txt", "sub1/x.svp", "sub1/deeper/y.svp",
                           "sub2/z.svp", "sub2/readme.txt"})
    tree.file(name);
  TFilesProcess process;
  process.Criteria = "*.svp";
  // The count starts anew in each folder and is then added to its parent's: sub1 ends at 2 and
  // sub2 at 1, so the root's own files go on from 3 with 4 and 5. The two .txt files do not count.
  const std::vector<Visit> expected = {{"sub1/deeper/y.svp", 1}, {"sub1/x.svp", 2},
                                       {"sub2/z.svp", 1},        {"A.svp", 4},
                                       {"b.svp", 5}};
  EXPECT_EQ(walk(process, tree.path()), expected);
  EXPECT_EQ(process.fProgress, 5);
  // The walk helper has cleared the callback, so this counts without one. The folders were all
  // walked a moment ago; getting 5 again shows that a direct call does not skip them as already
  // visited.
  EXPECT_EQ(process.RecurseProcess(tree.path(), "*.svp", true), 5);
  EXPECT_EQ(process.CountFiles(tree.path(), "*.svp", true), 5);
}

TEST(FilesProcess, MasksAndRecursion) {
  TempTree tree;
  for (const char* name : {"a.svp", "B.SVP", "c.svpx", "d.dll", "e.txt", "sub/f.dll", "sub/g.svp"})
    tree.file(name);
  struct Case {
    const char* mask;
    bool recurse;
    std::vector<std::string> files;
  };
  // The mask has to cover the whole name, so "*.svp" leaves out c.svpx, while "?.*" takes every
  // name with one character before the dot. The expected order puts a.svp before B.SVP, which
  // plain byte order would not.
  const Case cases[] = {
      {"*.svp", false, {"a.svp", "B.SVP"}},
      {"*.svp", true, {"sub/g.svp", "a.svp", "B.SVP"}},
      {"*.dll", true, {"sub/f.dll", "d.dll"}},
      {"?.*", false, {"a.svp", "B.SVP", "c.svpx", "d.dll", "e.txt"}},
      {"*.*", true, {"sub/f.dll", "sub/g.svp", "a.svp", "B.SVP", "c.svpx", "d.dll", "e.txt"}},
      {"*.wav", true, {}},
  };
  for (const Case& c : cases) {
    TFilesProcess process;
    process.Criteria = c.mask;
    process.Recurse = c.recurse;
    std::vector<std::string> files;
    for (const Visit& visit : walk(process, tree.path())) files.push_back(visit.file);
    EXPECT_EQ(files, c.files) << "mask " << c.mask << " recurse " << c.recurse;
    EXPECT_EQ(process.CountFiles(tree.path(), c.mask, c.recurse), int64_t(c.files.size()));
  }
}

TEST(FilesProcess, MissingFolderListsNothingAndFinishes) {
  int finished = 0, processed = 0;
  TFilesProcess process;
  process.Path = "/nonexistent/kelvara/Plugins/Sonique Plugins";
  process.FileProcessCallback = [&](TFilesProcess*, const std::string&, int64_t, bool&) {
    ++processed;
  };
  process.OnProcessingFinished = [&](TFilesProcess*) { ++finished; };
  // A missing root is an empty walk and not an error, so the result is true and the finish event
  // still comes once.
  EXPECT_TRUE(process.Execute());
  EXPECT_EQ(processed, 0);
  EXPECT_EQ(finished, 1);
}

// A link back to an ancestor would otherwise recurse until the path grows too long.
TEST(FilesProcess, SymbolicLinkLoopsAreWalkedOnce) {
  TempTree tree;
  tree.file("top.svp");
  tree.file("sub/inner.svp");
  tree.link("sub/back", "..");
  tree.link("self", ".");
  TFilesProcess process;
  process.Criteria = "*.svp";
  std::vector<std::string> files;
  for (const Visit& visit : walk(process, tree.path())) files.push_back(visit.file);
  // Both links lead back to the root, which is already on record when they are met. Each file
  // therefore appears once, under its direct path and not as "self/top.svp".
  EXPECT_EQ(files, (std::vector<std::string>{"sub/inner.svp", "top.svp"}));
}

TEST(FilesProcess, AbortStopsTheWalkAndStillFinishes) {
  TempTree tree;
  for (const char* name : {"sub/1.svp", "sub/2.svp", "3.svp", "4.svp"}) tree.file(name);
  int finished = 0;
  std::vector<std::string> files;
  TFilesProcess process;
  process.Path = tree.path();
  process.FileProcessCallback = [&](TFilesProcess*, const std::string& file, int64_t,
                                    bool& abort) {
    files.push_back(file.substr(tree.path().size()));
    // Turns true on the second file, which is the last one in sub. That 3.svp and 4.svp stay out
    // shows that the abort also stops the parent folder's walk.
    abort = files.size() == 2;
  };
  process.OnProcessingFinished = [&](TFilesProcess*) { ++finished; };
  EXPECT_FALSE(process.Execute());
  EXPECT_EQ(files, (std::vector<std::string>{"sub/1.svp", "sub/2.svp"}));
  EXPECT_EQ(finished, 1);
  // The next run starts afresh.
  files.clear();
  process.FileProcessCallback = [&](TFilesProcess*, const std::string& file, int64_t, bool&) {
    files.push_back(file);
  };
  // Needs both the cancel flag and the record of walked folders to be reset; with either left
  // over, fewer than 4 files would come.
  EXPECT_TRUE(process.Execute());
  EXPECT_EQ(files.size(), 4u);
}

// A failing file and a rejected file are left out; the walk goes on with the next.
TEST(FilesProcess, FailingAndRejectedFilesAreSkipped) {
  TempTree tree;
  for (const char* name : {"a.svp", "bad.svp", "c.svp", "skip.svp", "e.svp"}) tree.file(name);
  std::vector<Visit> processed;
  TFilesProcess process;
  process.Path = tree.path();
  process.OnFileAcceptCallback = [](TFilesProcess*, const std::string& file, bool&,
                                    bool& accept) {
    accept = file.find("skip") == std::string::npos;
  };
  process.FileProcessCallback = [&](TFilesProcess*, const std::string& file, int64_t progress,
                                    bool&) {
    if (file.find("bad") != std::string::npos) throw std::runtime_error("cannot load");
    processed.push_back({file.substr(tree.path().size()), progress});
  };
  EXPECT_TRUE(process.Execute());
  // A file counts once it is accepted, before it is processed: a.svp is 1, bad.svp takes 2 and
  // then throws, so c.svp gets 3 and e.svp 4. The rejected skip.svp takes no number.
  const std::vector<Visit> expected = {{"a.svp", 1}, {"c.svp", 3}, {"e.svp", 4}};
  EXPECT_EQ(processed, expected);
}

TEST(FilesProcess, CountReportsProgressWithoutProcessing) {
  TempTree tree;
  for (const char* name : {"sub/1.dll", "2.dll", "3.svp"}) tree.file(name);
  std::vector<int64_t> progress;
  bool processed = false;
  TFilesProcess process;
  process.Path = tree.path();
  process.Criteria = "*.dll";
  // Installed only to show that counting leaves it alone.
  process.FileProcessCallback = [&](TFilesProcess*, const std::string&, int64_t, bool&) {
    processed = true;
  };
  process.FileCountProgressCallback = [&](TFilesProcess*, int64_t value, bool&) {
    progress.push_back(value);
  };
  EXPECT_EQ(process.Count(), 2);
  // The file in sub reports 1 and the root's 2.dll reports 2, so the counting progress also
  // carries a sub-folder's total up to its parent.
  EXPECT_EQ(progress, (std::vector<int64_t>{1, 2}));
  EXPECT_FALSE(processed);
}

TEST(FilesProcess, MountsMapToDriveKinds) {
  struct Case {
    const char* device;
    const char* mountPoint;
    const char* fileSystem;
    bool drive;
    TMediaTypes type;
  };
  // The optical disc is mounted under /media like the stick, yet counts as CDROM: the file system
  // type outranks the mount point. In the rows that are no drive the type is a filler and is not
  // compared.
  const Case cases[] = {
      {"/dev/sda1", "/", "ext4", true, TMediaTypes::mtDRIVE_FIXED},
      {"/dev/sdb1", "/media/user/STICK", "vfat", true, TMediaTypes::mtDRIVE_REMOVABLE},
      {"/dev/sdc1", "/run/media/user/disk", "exfat", true, TMediaTypes::mtDRIVE_REMOVABLE},
      {"server:/export", "/mnt/nfs", "nfs4", true, TMediaTypes::mtDRIVE_REMOTE},
      {"//nas/share", "/mnt/share", "cifs", true, TMediaTypes::mtDRIVE_REMOTE},
      {"/dev/sr0", "/media/user/CD", "iso9660", true, TMediaTypes::mtDRIVE_CDROM},
      {"tmpfs", "/tmp", "tmpfs", true, TMediaTypes::mtDRIVE_RAMDISK},
      {"proc", "/proc", "proc", false, TMediaTypes::mtDRIVE_FIXED},
      {"sysfs", "/sys", "sysfs", false, TMediaTypes::mtDRIVE_FIXED},
  };
  for (const Case& c : cases) {
    TMediaTypes type = TMediaTypes::mtDRIVE_FIXED;
    EXPECT_EQ(host::classifyMount(c.device, c.mountPoint, c.fileSystem, type), c.drive)
        << c.mountPoint;
    if (c.drive) {
      EXPECT_EQ(type, c.type) << c.mountPoint;
    }
  }
}

// With no path the roots are the mounted drives of the chosen kinds; with no kind, none.
TEST(FilesProcess, EmptyPathWalksNoDriveWithoutMediaTypes) {
  TFilesProcess process;
  // MediaTypes is left empty too, so the result does not depend on what is mounted on the machine
  // running the test.
  process.Path.clear();
  int processed = 0;
  process.FileProcessCallback = [&](TFilesProcess*, const std::string&, int64_t, bool&) {
    ++processed;
  };
  EXPECT_TRUE(process.Execute());
  EXPECT_EQ(processed, 0);
}
