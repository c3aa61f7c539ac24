// fxview's command line: the effect, the data folder, the window, the times
// to draw, the backend, the stem of the screenshots and the draws.
#pragma once

#include <string>
#include <vector>

inline constexpr int kFxviewMaxSide = 4096;
inline constexpr long kFxviewMaxTime = 100000000;  // ms
inline constexpr std::size_t kFxviewMaxTimes = 64;

struct SFxviewOptions {
  std::string strEffect = "Effects\\Sparks.efx";
  std::string strData;     // empty: the data folder beside the program
  std::string strBackend;  // empty: chosen by the display
  int iWidth = 640;
  int iHeight = 480;
  std::vector<long> Times = {0, 250, 500, 1000};
  std::string strScreenshotStem;  // each time writes <stem>.<time>.tga
  bool bDraws = false;
};

// Reads the options after the program's name. True, or false with the
// reason in *pWhy.
bool FxviewParseOptions(int argc, const char* const* argv, SFxviewOptions* pOptions, std::string* pWhy);

// The usage text, one line per form.
const char* FxviewUsageText();
