// objview's command line: the object, the data folder, the window, the
// camera, the fog, the backend, the screenshot and the number of frames.
#pragma once

#include <string>

inline constexpr int kObjviewMaxSide = 4096;
inline constexpr long kObjviewMaxFrames = 1000000;
inline constexpr float kObjviewMaxDistance = 1.0e6f;
inline constexpr float kObjviewMaxAngle = 360.0f;  // |pitch| and |yaw| in degrees

struct SObjviewOptions {
  std::string strObject = "Models\\Crate.gobj";
  std::string strData;     // empty: the data folder beside the program
  std::string strBackend;  // empty: chosen by the display
  int iWidth = 640;
  int iHeight = 480;
  float fDistance = 10.0f;
  float fPitch = 30.0f;
  float fYaw = 30.0f;
  // Linear fog from fFogStart to fFogEnd (distances from the eye) towards
  // the background colour; off unless -fog is given.
  bool bFog = false;
  float fFogStart = 0.0f;
  float fFogEnd = 0.0f;
  std::string strScreenshot;
  long nFrames = 1;
  bool bDraws = false;
};

// Reads the options after the program's name. True, or false with the
// reason in *pWhy.
bool ObjviewParseOptions(int argc, const char* const* argv, SObjviewOptions* pOptions, std::string* pWhy);

// The usage text, one line per form.
const char* ObjviewUsageText();
