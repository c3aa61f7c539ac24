#include "tools/objview/ObjviewOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

bool ObjviewFloat(const char* pszText, float fLimit, float* pValue) {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(pszText, &end);
  if (end == pszText || *end != '\0' || errno != 0 || !std::isfinite(value) || std::fabs(value) > fLimit) return false;
  *pValue = value;
  return true;
}

bool ObjviewWhole(const char* pszText, long lowest, long highest, long* pValue) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(pszText, &end, 10);
  if (end == pszText || *end != '\0' || errno != 0 || value < lowest || value > highest) return false;
  *pValue = value;
  return true;
}

bool ObjviewSize(const char* pszText, int* pWidth, int* pHeight) {
  const char* x = std::strchr(pszText, 'x');
  if (x == nullptr) return false;
  const std::string width(pszText, x);
  long w = 0;
  long h = 0;
  if (!ObjviewWhole(width.c_str(), 1, kObjviewMaxSide, &w) || !ObjviewWhole(x + 1, 1, kObjviewMaxSide, &h)) return false;
  *pWidth = static_cast<int>(w);
  *pHeight = static_cast<int>(h);
  return true;
}

// "<start>,<end>": two distances, the start before the end.
bool ObjviewFog(const char* pszText, float* pStart, float* pEnd) {
  const char* comma = std::strchr(pszText, ',');
  if (comma == nullptr) return false;
  const std::string start(pszText, comma);
  return ObjviewFloat(start.c_str(), kObjviewMaxDistance, pStart) && ObjviewFloat(comma + 1, kObjviewMaxDistance, pEnd) &&
         *pStart >= 0.0f && *pStart < *pEnd;
}

}  // namespace

bool ObjviewParseOptions(int argc, const char* const* argv, SObjviewOptions* pOptions, std::string* pWhy) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-draws") {
      pOptions->bDraws = true;
      continue;
    }
    if (i + 1 >= argc) {
      *pWhy = option + " needs a value";
      return false;
    }
    const char* value = argv[++i];
    bool good = true;
    if (option == "-object") {
      pOptions->strObject = value;
      good = !pOptions->strObject.empty();
    } else if (option == "-data") {
      pOptions->strData = value;
    } else if (option == "-size") {
      good = ObjviewSize(value, &pOptions->iWidth, &pOptions->iHeight);
    } else if (option == "-distance") {
      good = ObjviewFloat(value, kObjviewMaxDistance, &pOptions->fDistance) && pOptions->fDistance > 0.0f;
    } else if (option == "-pitch") {
      good = ObjviewFloat(value, kObjviewMaxAngle, &pOptions->fPitch);
    } else if (option == "-yaw") {
      good = ObjviewFloat(value, kObjviewMaxAngle, &pOptions->fYaw);
    } else if (option == "-fog") {
      good = ObjviewFog(value, &pOptions->fFogStart, &pOptions->fFogEnd);
      pOptions->bFog = good;
    } else if (option == "-backend") {
      pOptions->strBackend = value;
    } else if (option == "-screenshot") {
      pOptions->strScreenshot = value;
    } else if (option == "-frames") {
      good = ObjviewWhole(value, 1, kObjviewMaxFrames, &pOptions->nFrames);
    } else {
      *pWhy = "unknown option " + option;
      return false;
    }
    if (!good) {
      *pWhy = "bad value for " + option + ": \"" + value + "\"";
      return false;
    }
  }
  return true;
}

const char* ObjviewUsageText() {
  return "usage: objview [-object <name>] [-data <folder>] [-size <width>x<height>]\n"
         "               [-distance <d>] [-pitch <degrees>] [-yaw <degrees>] [-fog <start>,<end>]\n"
         "               [-backend null|opengl] [-screenshot <file.tga>] [-frames <n>] [-draws]\n";
}
