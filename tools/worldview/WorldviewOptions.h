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
