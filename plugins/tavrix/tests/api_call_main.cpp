// Calls TavrixAPI of a Tavrix library from a process of its own, as another program would:
//   tavrix_api_call PLUGIN-FILE TYPE DATA
// Prints the answer; exits with 0 for status 0, 1 otherwise, 2 when the library does not load.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "tavrix_api.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) return 2;
  auto api = reinterpret_cast<tavrix::TavrixApiFunction>(dlsym(library, tavrix::TavrixApiSymbol));
  if (!api) return 2;
  char result[tavrix::TavrixApiResultSize];
  const int32_t status = api(static_cast<uint32_t>(std::atoi(argv[2])), argv[3], result);
  std::printf("%s", result);
  dlclose(library);
  return status == 0 ? 0 : 1;
}
