/*
 * Makes damaged files one at a time, lets a forked child read each, and turns the way the child
 * ends into a short answer. expectDamagedFilesRefused picks the table for the layout, adds the
 * paths that are not ordinary files, and calls answerWithinLimits for each entry. The child limits
 * its own memory in runReader and reports through an exit status from Outcome. The parent keeps
 * the time, kills a child that is late, and compares the peak memory with its own size before the
 * fork.
 */
#include "damaged_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocation hooks (its header does not come with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                          void (*)(const volatile void*));
#endif

namespace testing_support {
namespace {

// A reader needs at most a few MiB for any file of the table; these limits leave room for the
// sanitizers' own memory and for a machine with every core busy.
constexpr int TimeLimitMs = 30'000;
constexpr int64_t MemoryLimitBytes = int64_t{512} << 20;
// The answer text for HugeAllocation spells out 256 MiB, so the two have to change together.
constexpr size_t LargestAllocation = size_t{256} << 20;

// The first factor is 64-bit so that the whole product is: 4,800,000,000 does not fit in 32 bits.
constexpr int64_t Sparse40000 = int64_t{40000} * 40000 * 3;  // 4.8 GB of 24-bit pixels

// Exit statuses of the child, apart from those the sanitizers and the runtime end a process with.
enum Outcome : int { Refused = 40, Accepted = 41, Threw = 42, HugeAllocation = 43 };

using Bytes = std::vector<unsigned char>;

// Writes the lowest `count` bytes of the value, low byte first, over bytes that must already
// exist. For example -256, as 0xFFFFFF00, becomes 00 FF FF FF with a count of 4 and 00 FF with a
// count of 2.
void put(Bytes& bytes, size_t at, uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// The fields left at zero include the file size at byte 2 and the compression at byte 30, which
// means uncompressed pixels.
Bytes bitmapHeader(int32_t width, int32_t height, int depth) {
  Bytes bytes(54, 0);
  bytes[0] = 'B', bytes[1] = 'M';
  put(bytes, 10, 54, 4);
  put(bytes, 14, 40, 4);
  put(bytes, 18, static_cast<uint32_t>(width), 4);
  put(bytes, 22, static_cast<uint32_t>(height), 4);
  put(bytes, 26, 1, 2);
  put(bytes, 28, static_cast<uint32_t>(depth), 2);
  return bytes;
}

// Width and height keep only their low 16 bits: 40000 fits, while -256 turns into 65280. The
// "negative" Targa is thus a huge picture with only 1000 bytes of pixels.
Bytes targaHeader(int width, int height, int depth) {
  Bytes bytes(18, 0);
  bytes[2] = 2;  // uncompressed truecolour
  put(bytes, 12, static_cast<uint32_t>(width), 2);
  put(bytes, 14, static_cast<uint32_t>(height), 2);
  bytes[16] = static_cast<unsigned char>(depth);
  return bytes;
}

// `head` (cut to `length` when longer), then zero bytes up to `length`: a sparse file where the
// file system allows it, so a claimed 4.8 GB costs no disk space.
void writeFile(const std::string& path, Bytes head, int64_t length) {
  if (static_cast<int64_t>(head.size()) > length) head.resize(static_cast<size_t>(length));
  {
    // The block closes the stream, so the header is written out before the length is set. Opening
    // also creates the file that resize_file needs, even when `head` is empty.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  std::filesystem::resize_file(path, static_cast<uintmax_t>(length));
}

struct DamagedFile {
  const char* what;
  bool mustBeRefused;  // false: accepting is fine, as long as it stays within the limits
  std::function<void(const std::string& path)> make;
};

std::vector<DamagedFile> picturesOf(FileLayout layout) {
  const bool bitmap = layout == FileLayout::Bitmap;
  // Captured by value, because the table's entries run after this function has returned; they in
  // turn hold copies of `header` and `start`.
  const auto header = [bitmap](int32_t width, int32_t height, int depth) {
    return bitmap ? bitmapHeader(width, height, depth) : targaHeader(width, height, depth);
  };
  // Pixels begin right after the header. A 256 x 256 picture at 24 bits needs 196608 bytes from
  // here, so the 65536 of the short file are a third.
  const int64_t start = bitmap ? 54 : 18;
  return {
      {"an empty file", true, [=](const std::string& p) { writeFile(p, {}, 0); }},
      {"a header cut short", true, [=](const std::string& p) { writeFile(p, header(256, 256, 24), 10); }},
      {"pixels cut short", true,
       [=](const std::string& p) { writeFile(p, header(256, 256, 24), start + 65536); }},
      {"sizes past 32 bits of bytes in a 118-byte file", true,
       [=](const std::string& p) {
         // The bitmap's height times 3 is 2^32 + 5, and times the width that passes 2^63, so even
         // a signed 64-bit size overflows. The Targa asks for 65535 x 65535 x 4, about 17 GB.
         writeFile(p, bitmap ? bitmapHeader(2147483647, 1431655767, 24) : targaHeader(65535, 65535, 32), 118);
       }},
      {"negative sizes", true, [=](const std::string& p) { writeFile(p, header(-256, -256, 24), start + 1000); }},
      {"zero sizes", true, [=](const std::string& p) { writeFile(p, header(0, 0, 24), start + 1000); }},
      {"1 bit per pixel", true, [=](const std::string& p) { writeFile(p, header(256, 256, 1), start + 8192); }},
      {"a header claiming 40000 x 40000 on a sparse file of that length", false,
       [=](const std::string& p) { writeFile(p, header(40000, 40000, 24), start + Sparse40000); }},
  };
}

std::vector<DamagedFile> textsOf() {
  return {
      {"binary bytes", false,
       [](const std::string& p) {
         Bytes bytes(4096);
         // A fixed formula (0, 221, 187, ...) gives the same bytes in every run, so a failure can
         // be repeated.
         for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7919 >> 3);
         writeFile(p, bytes, static_cast<int64_t>(bytes.size()));
       }},
      {"a sparse file of 4.8 GB", true, [](const std::string& p) { writeFile(p, {}, Sparse40000); }},
  };
}

// Added to the table of every layout. Opening a FIFO for reading normally blocks until a writer
// comes, and /dev/zero never ends, so a reader has to look at the kind of file before it reads.
std::vector<DamagedFile> notFilesToRead() {
  return {
      {"a FIFO", true, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0) << p; }},
      {"a folder", true, [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"a link to /dev/zero", true, [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"a link loop", true,
       [](const std::string& p) {
         // A link may be made before its target exists, which lets the two point at each other.
         std::filesystem::create_symlink(p + ".other", p);
         std::filesystem::create_symlink(p, p + ".other");
       }},
  };
}

// The counts are in pages, hence the factor. When nothing can be read they stay 0.
int64_t currentBytes(int field) {  // /proc/self/statm: 0 = address space, 1 = resident
  std::ifstream statm("/proc/self/statm");
  int64_t pages[2] = {0, 0};
  statm >> pages[0] >> pages[1];
  return pages[field] * sysconf(_SC_PAGESIZE);
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer reserves a vast address space and cannot run under a limit on it: a request past
// LargestAllocation ends the child as soon as the block is handed out, before the reader fills it.
void refuseHugeAllocation(const volatile void*, size_t size) {
  if (size <= LargestAllocation) return;
  // This runs inside the allocator, so it uses only write and _exit: anything that allocates could
  // enter the hook again.
  static const char message[] = "damaged-file reader asked for a huge block\n";
  (void)!write(STDERR_FILENO, message, sizeof message - 1);
  _exit(HugeAllocation);
}
void ignoreFree(const volatile void*) {}
#endif

[[noreturn]] void runReader(const FileReader& reader, const std::string& path) {
#if defined(__SANITIZE_ADDRESS__)
  __sanitizer_install_malloc_and_free_hooks(refuseHugeAllocation, ignoreFree);
#else
  // The limit counts what the process has already mapped, so it is set 1 GiB above that. It is
  // twice MemoryLimitBytes because address space may be reserved without being used; the parent
  // checks the memory really used.
  const rlimit space{static_cast<rlim_t>(currentBytes(0) + 2 * MemoryLimitBytes),
                     static_cast<rlim_t>(currentBytes(0) + 2 * MemoryLimitBytes)};
  setrlimit(RLIMIT_AS, &space);
#endif
  // Stays Threw unless the reader returns, which is why the handler can be empty. A failed
  // allocation that throws ends here too.
  int outcome = Threw;
  try {
    outcome = reader(path) ? Accepted : Refused;
  } catch (...) {
  }
  // Unlike exit, _exit runs no static destructors or exit handlers, which belong to the parent's
  // test run.
  _exit(outcome);
}

}  // namespace

std::string answerWithinLimits(const FileReader& reader, const std::string& path) {
  // Taken before the fork: the child starts with the parent's pages, and they count towards its
  // peak.
  const int64_t residentBefore = currentBytes(1);
  // Output still in the buffers would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return std::string("cannot fork: ") + std::strerror(errno);
  if (pid == 0) runReader(reader, path);

  // This handle becomes readable when the child ends, so poll can wait for it with a time limit,
  // which wait4 does not offer.
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{handle, POLLIN, 0};
  int ready = -1;
  if (handle >= 0) {
    // A wait interrupted by a signal starts again with the full time limit.
    do ready = poll(&ended, 1, TimeLimitMs);
    while (ready < 0 && errno == EINTR);
  }
  // A timeout gives 0, and without a handle `ready` stays -1; both count as no answer.
  const bool answered = ready == 1;
  if (handle >= 0) close(handle);
  // Has to come before wait4, which would otherwise block for as long as the reader hangs. The
  // child is not yet reaped, so its number cannot belong to another process.
  if (!answered) kill(pid, SIGKILL);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // Tested before the signal, or the parent's own SIGKILL would be reported as a crash of the
  // reader.
  if (!answered) return "no answer within " + std::to_string(TimeLimitMs) + " ms";
  if (WIFSIGNALED(status)) return std::string("ended by signal ") + strsignal(WTERMSIG(status));
  // Linux gives ru_maxrss in KiB.
  const int64_t peak = int64_t{usage.ru_maxrss} * 1024;
  // Tested before the exit status, so a reader that refuses the file after using too much memory
  // still fails.
  if (peak > residentBefore + MemoryLimitBytes)
    return "used " + std::to_string(peak >> 20) + " MiB of memory";
  switch (WEXITSTATUS(status)) {
    case Refused: return "refused";
    case Accepted: return "accepted";
    case Threw: return "threw an exception";
    case HugeAllocation: return "asked for a block of more than 256 MiB";
    default: return "ended with status " + std::to_string(WEXITSTATUS(status));
  }
}

void expectDamagedFilesRefused(FileLayout layout, const std::string& fileName, const FileReader& reader) {
  std::vector<DamagedFile> table = layout == FileLayout::Text ? textsOf() : picturesOf(layout);
  for (DamagedFile& odd : notFilesToRead()) table.push_back(std::move(odd));

  // The process number keeps test programs that run at the same time out of each other's folders.
  const std::filesystem::path root = ::testing::TempDir() + "damaged-files-" + std::to_string(getpid());
  for (size_t i = 0; i < table.size(); ++i) {
    const std::filesystem::path folder = root / std::to_string(i);
    std::filesystem::create_directories(folder);
    const std::string path = (folder / fileName).string();
    table[i].make(path);
    const std::string answer = answerWithinLimits(reader, path);
    if (table[i].mustBeRefused) EXPECT_EQ(answer, "refused") << fileName << ": " << table[i].what;
    else EXPECT_TRUE(answer == "refused" || answer == "accepted") << fileName << ": " << table[i].what << ": " << answer;
    // Removes links themselves and not what they point to, so /dev/zero is left alone.
    std::filesystem::remove_all(folder);
  }
  std::filesystem::remove_all(root);
}

}  // namespace testing_support
