#pragma once
// The processes whose parent is a given one, read from /proc, for tests that check that nothing
// is left behind.
#include <sys/types.h>

#include <vector>

namespace host_testing {

// Zombies included. A process that ends between the listing and the read of its entry (the read
// then fails with ESRCH) is left out.
std::vector<pid_t> childProcesses(pid_t parent);

}  // namespace host_testing
