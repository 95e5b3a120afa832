#include "request_block.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavrix {
namespace {

enum class Opened { Ours, Missing, Foreign };

// Opens an existing block; Foreign when it belongs to another user (or refuses us).
Opened openExisting(const std::string& name, int& descriptor) {
  descriptor = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (descriptor < 0) return errno == ENOENT ? Opened::Missing : Opened::Foreign;
  struct stat info{};
  if (fstat(descriptor, &info) != 0 || info.st_uid != geteuid()) {
    ::close(descriptor);
    descriptor = -1;
    return Opened::Foreign;
  }
  return Opened::Ours;
}

// Creates the block, or opens it when another process of ours created it first.
Opened createOrOpen(const std::string& name, int& descriptor) {
  descriptor = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (descriptor >= 0) return Opened::Ours;  // new blocks read 0
  if (errno != EEXIST) return Opened::Foreign;
  return openExisting(name, descriptor);
}

int openBlockDescriptor() {
  const std::string shared = RequestBlockName();
  if (shared.empty()) return -1;
  const std::string personal = shared + "-" + std::to_string(geteuid());
  int descriptor = -1;
  if (openExisting(personal, descriptor) == Opened::Ours) return descriptor;
  if (createOrOpen(shared, descriptor) == Opened::Ours) return descriptor;
  if (createOrOpen(personal, descriptor) == Opened::Ours) return descriptor;
  return -1;
}

std::atomic_ref<int8_t> countOf(uint8_t* slot) {
  return std::atomic_ref<int8_t>(*reinterpret_cast<int8_t*>(slot));
}

}  // namespace

std::string RequestBlockName() {
  const char* configured = std::getenv(RequestBlockVariable);
  if (configured && std::strcmp(configured, "off") == 0) return "";
  if (configured && configured[0] == '/' && std::strlen(configured) <= 200 &&
      std::strchr(configured + 1, '/') == nullptr && configured[1] != '\0') {
    return configured;
  }
  return DefaultRequestBlockName;
}

bool RequestBlock::open() {
  if (memory_) return true;
  const int descriptor = openBlockDescriptor();
  if (descriptor < 0) return false;
  // A block just created by another process may not have its size yet; growing it is harmless
  // (new bytes read 0), and shrinking never happens.
  struct stat info{};
  bool usable = fstat(descriptor, &info) == 0 &&
                (info.st_size >= static_cast<off_t>(RequestBlockSize) ||
                 ftruncate(descriptor, RequestBlockSize) == 0);
  if (usable) {
    void* mapped = mmap(nullptr, RequestBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped != MAP_FAILED) memory_ = static_cast<uint8_t*>(mapped);
  }
  ::close(descriptor);
  return memory_ != nullptr;
}

void RequestBlock::close() {
  if (memory_) munmap(memory_, RequestBlockSize);
  memory_ = nullptr;
}

bool RequestBlock::pending(ScriptKind kind) const {
  return memory_ && countOf(slot(kind)).load(std::memory_order_acquire) > 0;
}

std::optional<std::string> RequestBlock::take(ScriptKind kind) {
  if (!memory_) return std::nullopt;
  uint8_t* const s = slot(kind);
  auto count = countOf(s);
  int8_t pendingCount = count.load(std::memory_order_acquire);
  if (pendingCount <= 0) return std::nullopt;
  char name[RequestNameSize];
  std::memcpy(name, s + 1, RequestNameSize);
  while (pendingCount > 0 &&
         !count.compare_exchange_weak(pendingCount, static_cast<int8_t>(pendingCount - 1))) {
  }
  return std::string(name, strnlen(name, RequestNameSize));
}

bool RequestBlock::queue(ScriptKind kind, std::string_view name) {
  if (!memory_ || name.size() >= RequestNameSize) return false;
  uint8_t* const s = slot(kind);
  // The name goes in before the count is raised, so a reader that sees the new count finds the
  // new name (two writers at once can still mix names; there is no lock between processes).
  std::memcpy(s + 1, name.data(), name.size());
  s[1 + name.size()] = 0;
  auto count = countOf(s);
  int8_t pendingCount = count.load(std::memory_order_relaxed);
  int8_t raised;
  do {
    // A count below 0 means nothing pending; it restarts at 1 rather than losing the request.
    raised = static_cast<int8_t>(pendingCount < 0 ? 1 : std::min<int>(pendingCount + 1, MaxPendingCount));
  } while (!count.compare_exchange_weak(pendingCount, raised, std::memory_order_release));
  return true;
}

}  // namespace tavrix
