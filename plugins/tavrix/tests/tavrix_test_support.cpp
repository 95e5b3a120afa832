#include "tavrix_test_support.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "request_block.h"

#if defined(__SANITIZE_ADDRESS__)
// These tests load and unload Tavrix.svp, whose thread-local state lives in dynamic TLS blocks.
// The leak checker of GCC 12's sanitizer runtime takes some such blocks, by where malloc happens
// to place them, for an old glibc layout, reads a bogus range and crashes at exit after every test
// has passed (google/sanitizers#1322). Not tracking those blocks avoids it; leaks are still found.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

namespace tavrix::testing_support {
namespace {

// Every test program uses a request block of its own, so parallel tests and a running saver never
// see each other's requests; it is removed when the program ends.
class PrivateRequestBlock : public ::testing::Environment {
 public:
  PrivateRequestBlock() { setenv(RequestBlockVariable, PrivateRequestBlockName().c_str(), 1); }
  void TearDown() override {
    const std::string name = PrivateRequestBlockName();
    shm_unlink(name.c_str());
    shm_unlink((name + "-" + std::to_string(geteuid())).c_str());
  }
};

const auto* const privateBlock = ::testing::AddGlobalTestEnvironment(new PrivateRequestBlock);

}  // namespace

std::string PrivateRequestBlockName() { return "/tavrixTest-" + std::to_string(getpid()); }

void OpenEmptyRequestBlock(RequestBlock& block) {
  ASSERT_TRUE(block.open());
  for (int k = 0; k < ScriptKindCount; ++k) {
    while (block.take(static_cast<ScriptKind>(k))) {
    }
  }
}

TemporaryFolder::TemporaryFolder() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  path_ = std::filesystem::temp_directory_path() /
          ("tavrix-" + std::to_string(getpid()) + "-" + (test ? test->name() : "test"));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() { std::filesystem::remove_all(path_); }

std::string TemporaryFolder::file(const std::string& name, const std::string& text) const {
  const std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file) << text;
  return file.string();
}

}  // namespace tavrix::testing_support
