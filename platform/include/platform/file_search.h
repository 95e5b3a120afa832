#pragma once
// Folder listing with Windows-style masks: '*' matches any run of characters, '?' exactly one,
// letters match ignoring case, and "*.*" matches every name. Entries come sorted by name
// ignoring case (the order an NTFS folder lists them in), "." and ".." left out.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct DirectoryEntry {
  std::string name;
  bool isDirectory = false;  // following symbolic links
};

bool matchesMask(std::string_view name, std::string_view mask);

// Entries of folder whose names match mask. A folder that cannot be read gives an empty list.
std::vector<DirectoryEntry> listDirectory(const std::string& folder, std::string_view mask);

}  // namespace platform
