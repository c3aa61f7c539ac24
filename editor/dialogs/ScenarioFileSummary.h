// The summary of a scenario file that is not open: its name, description,
// suggested players and author, and its maps with their sizes and, when
// asked for, their minimap pictures fitted into 192 x 192 pixels: the
// pictures the file stores, and, for a map whose stored picture is missing
// or lacks its ground (drawn by a writer without the terrain textures),
// one drawn from the map read whole where the minimap can draw its ground.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SScenarioInfoMap {
  std::string name;
  LONG width = 0;   // in cells
  LONG height = 0;
  // The picture: imageWidth x imageHeight pixels 0xAARRGGBB at the top
  // left of a 192 x 192 buffer (rows of 192 pixels); empty without one.
  LONG imageWidth = 0;
  LONG imageHeight = 0;
  std::vector<DWORD> pixels;
};

// Whether a map's stored picture shows its ground (at least half of its
// pixels with some red or green); false without a picture.
bool StoredPictureShowsGround(const SScenarioInfoMap& map);

class CScenarioInfo {
 public:
  // Empty and failed; images: the next load draws the maps' pictures.
  void Reset(bool images);
  // Reads the scenario file (program path); true, with the failed flag
  // cleared, when it loaded. A file that is no readable scenario leaves the
  // summary empty and failed.
  bool Load(const char* path);

  bool failed = true;
  std::string name;
  std::string description;
  std::string suggestedPlayers;
  std::string author;
  std::vector<SScenarioInfoMap> maps;

 private:
  bool m_bImages = false;
};
