// worldview's command line: the data folder, the frame the sample skirmish
// is played to, the camera (a named view or a free one), the viewing
// player, the selection, the window, the backend, the screenshot, the
// frames drawn and whether the game runs on while they are drawn.
#pragma once

#include <string>

inline constexpr int kWorldviewMaxSide = 4096;
inline constexpr long kWorldviewFirstFrame = 3;
inline constexpr long kWorldviewMaxFrame = 10000000;
inline constexpr long kWorldviewMaxFrames = 1000000;
inline constexpr float kWorldviewMaxDistance = 1.0e4f;
inline constexpr float kWorldviewMaxAngle = 360.0f;   // |pitch| and |yaw| in degrees
inline constexpr float kWorldviewMaxCoordinate = 1.0e4f;
// The player slots a game has (0 to 11 play, 12 to 14 are neutral).
inline constexpr long kWorldviewMaxPlayer = 14;
// The overview's pitch: as near straight down as the camera looks.
inline constexpr float kWorldviewStraightDown = 89.9f;

// The named views of the sample skirmish.
enum class EWorldviewView { Base, Battle, Overview, Free };

struct SWorldviewOptions {
  std::string strData;     // empty: the data folder beside the program
  // The server frame the game is played to: the frame counter reads it (3,
  // the first frame orders reach, once the game has started).
  long nFrame = 3;
  EWorldviewView view = EWorldviewView::Base;
  // The free camera (-look with -distance, -pitch, -yaw): the point looked
  // at in map cells and the orbit around it.
  float fLookX = 0.0f;
  float fLookY = 0.0f;
  float fDistance = 40.0f;
  float fPitch = 50.0f;
  float fYaw = 0.0f;
  bool bLook = false;
  bool bOrbit = false;     // -distance, -pitch or -yaw given
  long nPlayer = 0;
  bool bSelectAll = false;
  int iWidth = 1280;
  int iHeight = 1024;
  std::string strBackend;  // empty: chosen by the display
  std::string strScreenshot;
  long nFrames = 1;
  bool bRun = false;
  bool bDraws = false;
};

// Reads the options after the program's name. True, or false with the
// reason in *pWhy. -view and -look exclude each other; -distance, -pitch
// and -yaw belong to -look.
bool WorldviewParseOptions(int argc, const char* const* argv, SWorldviewOptions* pOptions, std::string* pWhy);

// The usage text.
const char* WorldviewUsageText();

// The camera of a named view: the point looked at (map cells), the
// distance and the angles.
struct SWorldviewCamera {
  float fLookX;
  float fLookY;
  float fDistance;
  float fPitch;
  float fYaw;
};
SWorldviewCamera WorldviewCameraOf(const SWorldviewOptions& options);

class CW3Camera;
// Places the orbiting camera on the point looked at (at the ground's height
// there) with the distance and angles, its clip planes around the view.
void WorldviewPlaceCamera(CW3Camera& camera, const SWorldviewCamera& place, float groundHeight);

// The overview shows the whole map, more cells than one frame's visible
// area holds (9,216): it is drawn in tiles of the picture, 2 x 2, each of
// the picture's own shape and each by a camera of its own straight above
// the part of the map the tile shows, all at one height, so that the tiles
// meet on the ground.
// The named view's tiles a side: 2 for the overview, else 1.
int WorldviewTilesOf(const SWorldviewOptions& options);
// The camera of the tile in column and row of a tiles x tiles picture of
// the aspect (width over height) over a map of the cells given, for a
// camera of the vertical field of view (degrees): looking down at the
// middle of its part, from the distance at which the field of view spans
// the tile's share of the map's rows.
SWorldviewCamera WorldviewTileCamera(int column, int row, int tiles, float aspect, float mapWidth, float mapHeight,
                                     float fieldOfView);
// The tile's pixels of a picture of the size: left, top, right, bottom
// (one past the last).
void WorldviewTileRect(int column, int row, int tiles, int width, int height, int rect[4]);
