#pragma once
// The pictures our plug-ins use, one function per plug-in, and the catalog over them.
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// A picture file, complete, as the plug-in reads it from its folder.
struct PictureFile {
  std::string name;  // relative to the plug-in folder
  std::vector<uint8_t> bytes;
  int width, height;
  std::vector<uint32_t> preview;  // what it shows, 0x00RRGGBB, row 0 at the top
};

// Same-sized pictures compiled into a plug-in: `count` pictures of width × height 0xAARRGGBB
// words, one after the other, row 0 at the top.
struct EmbeddedGroup {
  std::string name;     // the array's name in the generated source
  std::string comment;  // what the pictures are
  int width, height, count;
  std::vector<uint32_t> words;
};

std::vector<PictureFile> ferrantPictures();
std::vector<PictureFile> lumbrixPictures();
std::vector<PictureFile> castavelPictures();
std::vector<PictureFile> gobbetPictures();
std::vector<PictureFile> tharnPictures();
std::vector<EmbeddedGroup> zandorPictures();

// Every picture file, in a fixed order.
std::vector<PictureFile> allPictureFiles();

// Sets compiled into plug-ins, by name ("zandor"); empty for an unknown name.
std::vector<EmbeddedGroup> embeddedSet(const std::string& name);
std::vector<std::string> embeddedSetNames();

// C++ header and source that hold a set as constant arrays in namespace <name>_pictures; the
// source includes the header as "<name>_pictures.h".
std::string embeddedHeader(const std::string& name, const std::vector<EmbeddedGroup>& groups);
std::string embeddedSource(const std::string& name, const std::vector<EmbeddedGroup>& groups);

}  // namespace pictures
