#pragma once
// A PNG page with every generated picture, labelled, for looking them over.
#include <string>

namespace pictures {

bool writeSheet(const std::string& path, std::string& error);

}  // namespace pictures
