/*
 * Turns worldview's command line into an SWorldviewOptions and works out the cameras and picture
 * tiles those options call for. WorldviewParseOptions must come first, because it settles the view
 * that WorldviewCameraOf and WorldviewTilesOf go by. A single view takes its camera from
 * WorldviewCameraOf. The overview is cut into tiles, where WorldviewTileCamera and
 * WorldviewTileRect must get the same column, row and tile count so that ground and pixels match.
 * WorldviewPlaceCamera applies either kind of place to a real camera. Nothing here keeps state
 * between calls.
 */
#include "tools/worldview/WorldviewOptions.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "tools/objview/ViewerCommon.h"

namespace {

// "<x>,<y>": a point of the map in cells.
bool WorldviewPoint(const char* pszText, float* pX, float* pY) {
  const char* comma = std::strchr(pszText, ',');
  // The text is split at its first comma, and y is not read at all once x is refused.
  if (comma == nullptr) return false;
  const std::string x(pszText, comma);
  return ViewerParseFloat(x.c_str(), kWorldviewMaxCoordinate, pX) &&
         ViewerParseFloat(comma + 1, kWorldviewMaxCoordinate, pY);
}

}  // namespace

// Fields are written as their options are read, so after a false return *pOptions may be partly
// changed and should not be used.
bool WorldviewParseOptions(int argc, const char* const* argv, SWorldviewOptions* pOptions, std::string* pWhy) {
  // Needed because the view defaults to Base: the field alone cannot tell "-view base" from no
  // -view at all.
  bool named = false;
  auto handle = [pOptions, &named](const std::string& option, const char* value) {
    bool good = true;
    if (option == "-data") {
      pOptions->strData = value;
      good = !pOptions->strData.empty();
    } else if (option == "-frame") {
      good = ViewerParseWhole(value, kWorldviewFirstFrame, kWorldviewMaxFrame, &pOptions->nFrame);
    } else if (option == "-view") {
      const std::string name = value;
      named = true;
      if (name == "base") {
        pOptions->view = EWorldviewView::Base;
      } else if (name == "battle") {
        pOptions->view = EWorldviewView::Battle;
      } else if (name == "overview") {
        pOptions->view = EWorldviewView::Overview;
      } else {
        good = false;
      }
    } else if (option == "-look") {
      good = WorldviewPoint(value, &pOptions->fLookX, &pOptions->fLookY);
      pOptions->bLook = true;
    } else if (option == "-distance") {
      // Zero and negative distances are refused here, on top of the limit the shared reader
      // applies.
      good = ViewerParseFloat(value, kWorldviewMaxDistance, &pOptions->fDistance) && pOptions->fDistance > 0.0f;
      pOptions->bOrbit = true;
    } else if (option == "-pitch") {
      good = ViewerParseFloat(value, kWorldviewMaxAngle, &pOptions->fPitch);
      pOptions->bOrbit = true;
    } else if (option == "-yaw") {
      good = ViewerParseFloat(value, kWorldviewMaxAngle, &pOptions->fYaw);
      pOptions->bOrbit = true;
    } else if (option == "-player") {
      good = ViewerParseWhole(value, 0, kWorldviewMaxPlayer, &pOptions->nPlayer);
    } else if (option == "-select") {
      const std::string which = value;
      good = which == "all" || which == "none";
      pOptions->bSelectAll = which == "all";
    } else if (option == "-size") {
      good = ViewerParseSize(value, kWorldviewMaxSide, &pOptions->iWidth, &pOptions->iHeight);
    } else if (option == "-backend") {
      // Any name is accepted at this point; the session's Start refuses one that is not built in.
      pOptions->strBackend = value;
    } else if (option == "-screenshot") {
      pOptions->strScreenshot = value;
      good = !pOptions->strScreenshot.empty();
    } else if (option == "-frames") {
      good = ViewerParseWhole(value, 1, kWorldviewMaxFrames, &pOptions->nFrames);
    } else {
      return EViewerOption::Unknown;
    }
    return good ? EViewerOption::Good : EViewerOption::Bad;
  };
  // "-run" stands alone; the shared reader takes every other option.
  std::vector<const char*> rest;
  // Entry 0 is the program's name and is copied across untouched, which is why the tests below ask
  // for i > 0.
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "-run") == 0) {
      pOptions->bRun = true;
      continue;
    }
    // An option and its value are copied as a pair. "-data -run" therefore keeps "-run" as the
    // folder, while in "-draws -run" the second word still counts as the switch, since -draws
    // takes no value.
    rest.push_back(argv[i]);
    // A value that reads "-run" stays the value of its option.
    if (i > 0 && argv[i][0] == '-' && std::strcmp(argv[i], "-draws") != 0 && i + 1 < argc) rest.push_back(argv[++i]);
  }
  if (!ViewerParseOptions(static_cast<int>(rest.size()), rest.data(), &pOptions->bDraws, handle, pWhy)) return false;
  // These checks wait until everything is read, so the order of the options on the command line
  // does not matter.
  if (named && pOptions->bLook) {
    *pWhy = "-view and -look exclude each other";
    return false;
  }
  if (pOptions->bOrbit && !pOptions->bLook) {
    *pWhy = "-distance, -pitch and -yaw need -look";
    return false;
  }
  // The only way to the Free view; -view has no name for it.
  if (pOptions->bLook) pOptions->view = EWorldviewView::Free;
  return true;
}

const char* WorldviewUsageText() {
  return "usage: worldview [-data <folder>] [-frame <n>] [-run] [-player <n>] [-select all|none]\n"
         "                 [-view base|battle|overview | -look <x>,<y> [-distance <d>] [-pitch <degrees>]\n"
         "                  [-yaw <degrees>]] [-size <width>x<height>] [-backend null|opengl]\n"
         "                 [-screenshot <file.tga>] [-frames <n>] [-draws]\n";
}

SWorldviewCamera WorldviewCameraOf(const SWorldviewOptions& options) {
  switch (options.view) {
    case EWorldviewView::Base:
      // Player 0's town hall, tower, mine, wood and the pond.
      return SWorldviewCamera{16.0f, 17.0f, 70.0f, 60.0f, 0.0f};
    case EWorldviewView::Battle:
      // The hill in the middle, where the armies meet.
      return SWorldviewCamera{62.0f, 62.0f, 40.0f, 48.0f, 45.0f};
    case EWorldviewView::Overview:
      // High above the map's centre (the bands' cameras are placed by
      // WorldviewBandCamera).
      return SWorldviewCamera{64.0f, 64.0f, 200.0f, kWorldviewStraightDown, 0.0f};
    case EWorldviewView::Free:
      break;
  }
  return SWorldviewCamera{options.fLookX, options.fLookY, options.fDistance, options.fPitch, options.fYaw};
}

// The map's second coordinate becomes the camera's third, with the ground height between them. The
// far clip plane grows with the distance: 40 gives 4 * 40 + 200 = 360, and 200 gives 1000.
void WorldviewPlaceCamera(CW3Camera& camera, const SWorldviewCamera& place, float groundHeight) {
  camera.m_bLimitsEnabled = FALSE;
  camera.SetPosition(place.fLookX, groundHeight, place.fLookY);
  camera.SetAngles(place.fPitch, place.fYaw);
  camera.SetDistance(place.fDistance);
  camera.SetClipPlanes(1.0f, place.fDistance * 4.0f + 200.0f);
}

int WorldviewTilesOf(const SWorldviewOptions& options) { return options.view == EWorldviewView::Overview ? 2 : 1; }

SWorldviewCamera WorldviewTileCamera(int column, int row, int tiles, float aspect, float mapWidth, float mapHeight,
                                     float fieldOfView) {
  // Worked example: a 128 x 128 map, 2 tiles and aspect 1.25 give 64 rows and 80 columns a tile.
  // The middles lie at x = 64 - 40 = 24 and 64 + 40 = 104, and at y = 32 and 96. The tiles span
  // 160 columns together, so the picture reaches past the map's sides.
  const float rows = mapHeight / static_cast<float>(tiles);
  const float columns = rows * aspect;
  const float halfAngle = fieldOfView * 0.5f * 3.14159265f / 180.0f;
  // Half the tile's rows over the tangent of half the field of view: 32 / tan(30 degrees), about
  // 55.4, for 64 rows at 60 degrees.
  const float distance = rows * 0.5f / std::tan(halfAngle);
  const float middle = static_cast<float>(tiles - 1) * 0.5f;
  return SWorldviewCamera{mapWidth * 0.5f + (static_cast<float>(column) - middle) * columns,
                          rows * (static_cast<float>(row) + 0.5f), distance, kWorldviewStraightDown, 0.0f};
}

void WorldviewTileRect(int column, int row, int tiles, int width, int height, int rect[4]) {
  // Multiplying before dividing makes one tile's right edge the next one's left, whatever the
  // rounding. A width of 1281 in 2 tiles gives 0 to 640 and 640 to 1281, with no gap and no lost
  // column.
  rect[0] = width * column / tiles;
  rect[1] = height * row / tiles;
  rect[2] = width * (column + 1) / tiles;
  rect[3] = height * (row + 1) / tiles;
}
