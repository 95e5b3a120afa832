#pragma once
// What the exported TavrixAPI does (tavrix_api.h describes the types and answers).
#include <cstdint>

#include "tavrix_api.h"

namespace tavrix {

int32_t CallTavrixApi(uint32_t type, const char* data, char* result);

}  // namespace tavrix
