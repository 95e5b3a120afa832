#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "request_block.h"
#include "tavrix_test_support.h"

namespace tavrix {
namespace {

using testing_support::PrivateRequestBlockName;

// The raw bytes of the test program's block, as another program would see them.
struct RawBlock {
  RawBlock() {
    const int descriptor = shm_open(PrivateRequestBlockName().c_str(), O_RDWR, 0);
    EXPECT_GE(descriptor, 0);
    bytes = static_cast<uint8_t*>(mmap(nullptr, RequestBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0));
    struct stat info{};
    fstat(descriptor, &info);
    mode = info.st_mode & 0777;
    close(descriptor);
  }
  ~RawBlock() { munmap(bytes, RequestBlockSize); }
  int8_t& count(ScriptKind kind) { return reinterpret_cast<int8_t&>(bytes[static_cast<size_t>(kind) * RequestSlotSize]); }
  char* name(ScriptKind kind) { return reinterpret_cast<char*>(bytes + static_cast<size_t>(kind) * RequestSlotSize + 1); }
  uint8_t* bytes;
  mode_t mode;
};

TEST(TavrixRequestBlock, OnlyTheSameUserMayUseTheBlock) {
  RequestBlock block;
  ASSERT_TRUE(block.open());
  RawBlock raw;
  EXPECT_EQ(raw.mode, 0600u);
}

TEST(TavrixRequestBlock, QueueAndTakeFollowThePendingCount) {
  RequestBlock writer, reader;
  ASSERT_TRUE(writer.open());
  ASSERT_TRUE(reader.open());
  RawBlock raw;
  std::memset(raw.bytes, 0, RequestBlockSize);

  EXPECT_TRUE(writer.queue(ScriptKind::Waveform, "first.tws"));
  EXPECT_TRUE(writer.queue(ScriptKind::Waveform, "second.tws"));
  EXPECT_EQ(raw.count(ScriptKind::Waveform), 2);
  EXPECT_FALSE(reader.pending(ScriptKind::Move));
  // Several requests before they are served: the last name, once per pending count.
  EXPECT_EQ(reader.take(ScriptKind::Waveform), "second.tws");
  EXPECT_EQ(reader.take(ScriptKind::Waveform), "second.tws");
  EXPECT_EQ(reader.take(ScriptKind::Waveform), std::nullopt);

  // A name that does not fit is refused; 254 characters fit.
  EXPECT_FALSE(writer.queue(ScriptKind::Move, std::string(255, 'x')));
  EXPECT_EQ(raw.count(ScriptKind::Move), 0);
  EXPECT_TRUE(writer.queue(ScriptKind::Move, std::string(254, 'y')));
  EXPECT_EQ(reader.take(ScriptKind::Move), std::string(254, 'y'));
}

TEST(TavrixRequestBlock, ReadsWhateverAnotherProgramLeftSafely) {
  RequestBlock block;
  ASSERT_TRUE(block.open());
  RawBlock raw;
  std::memset(raw.bytes, 0, RequestBlockSize);

  // A count at or below 0 means nothing is pending, whatever the name holds.
  for (int8_t count : {int8_t{0}, int8_t{-1}, int8_t{-128}}) {
    raw.count(ScriptKind::Color) = count;
    std::strcpy(raw.name(ScriptKind::Color), "stale.tcs");
    EXPECT_FALSE(block.pending(ScriptKind::Color)) << int{count};
    EXPECT_EQ(block.take(ScriptKind::Color), std::nullopt) << int{count};
  }
  // Raising a negative count starts at 1 instead of losing the request.
  EXPECT_TRUE(block.queue(ScriptKind::Color, "fresh.tcs"));
  EXPECT_EQ(raw.count(ScriptKind::Color), 1);

  // The count stops at 127: a signed byte must not wrap to -128 and lose every request.
  for (int i = 0; i < 300; ++i) block.queue(ScriptKind::Particle, "p.tps");
  EXPECT_EQ(raw.count(ScriptKind::Particle), MaxPendingCount);

  // A name field without a terminator is read within its 255 bytes and no further.
  std::memset(raw.name(ScriptKind::Move), 'z', RequestNameSize + 1);  // runs into the next slot
  raw.count(ScriptKind::Move) = 1;
  EXPECT_EQ(block.take(ScriptKind::Move), std::string(RequestNameSize, 'z'));
}

TEST(TavrixRequestBlock, ABlockOfAnotherUserIsNeverOpened) {
  if (geteuid() != 0) GTEST_SKIP() << "needs to hand a block to another user";
  const std::string shared = PrivateRequestBlockName() + "-shared";
  const std::string personal = shared + "-" + std::to_string(geteuid());
  setenv(RequestBlockVariable, shared.c_str(), 1);
  // A block left behind by a crashed process of another user.
  const int foreign = shm_open(shared.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(foreign, 0);
  ASSERT_EQ(ftruncate(foreign, RequestBlockSize), 0);
  ASSERT_EQ(fchown(foreign, 4242, 4242), 0);
  close(foreign);

  {
    RequestBlock renderer, requester;
    ASSERT_TRUE(renderer.open());
    ASSERT_TRUE(requester.open());
    EXPECT_TRUE(requester.queue(ScriptKind::Move, "ours.tms"));
    EXPECT_EQ(renderer.take(ScriptKind::Move), "ours.tms") << "both meet in the per-user block";
  }
  struct stat info{};
  const int ours = shm_open(personal.c_str(), O_RDONLY, 0);
  ASSERT_GE(ours, 0);
  fstat(ours, &info);
  close(ours);
  EXPECT_EQ(info.st_uid, geteuid());
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  shm_unlink(shared.c_str());
  shm_unlink(personal.c_str());
  setenv(RequestBlockVariable, PrivateRequestBlockName().c_str(), 1);
}

TEST(TavrixRequestBlock, NamesFromTheEnvironment) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {{"/tavrixPrivate", "/tavrixPrivate"}, {"off", ""},
               {"no-slash", DefaultRequestBlockName}, {"/two/slashes", DefaultRequestBlockName},
               {"/", DefaultRequestBlockName}};
  for (const auto& c : cases) {
    setenv(RequestBlockVariable, c.value, 1);
    EXPECT_EQ(RequestBlockName(), c.expected) << c.value;
  }
  setenv(RequestBlockVariable, "off", 1);
  RequestBlock none;
  EXPECT_FALSE(none.open());
  EXPECT_FALSE(none.queue(ScriptKind::Move, "x.tms"));
  setenv(RequestBlockVariable, PrivateRequestBlockName().c_str(), 1);
}

}  // namespace
}  // namespace tavrix
