/*
 * Turns the command line into an SObjviewOptions. ObjviewParseOptions gives ViewerParseOptions a
 * callback that stores one option's value and answers whether it was good, bad or unknown, while
 * the draws flag is passed separately by pointer. Values are stored as they are met, so a refused
 * command line can leave the options partly changed.
 */
#include "tools/objview/ObjviewOptions.h"

#include "tools/objview/ViewerCommon.h"

#include <cstring>

namespace {

// "<start>,<end>": two distances, the start before the end.
bool ObjviewFog(const char* pszText, float* pStart, float* pEnd) {
  const char* comma = std::strchr(pszText, ',');
  if (comma == nullptr) return false;
  const std::string start(pszText, comma);
  // "10,50" passes, while "50,50" and "-1,50" are refused. The outputs may already be written when
  // the answer is false.
  return ViewerParseFloat(start.c_str(), kObjviewMaxDistance, pStart) &&
         ViewerParseFloat(comma + 1, kObjviewMaxDistance, pEnd) && *pStart >= 0.0f && *pStart < *pEnd;
}

}  // namespace

bool ObjviewParseOptions(int argc, const char* const* argv, SObjviewOptions* pOptions, std::string* pWhy) {
  auto handle = [pOptions](const std::string& option, const char* value) {
    bool good = true;
    if (option == "-object") {
      pOptions->strObject = value;
      // An empty object name is refused; the data folder, backend and screenshot values are stored
      // here unchecked.
      good = !pOptions->strObject.empty();
    } else if (option == "-data") {
      pOptions->strData = value;
    } else if (option == "-size") {
      good = ViewerParseSize(value, kObjviewMaxSide, &pOptions->iWidth, &pOptions->iHeight);
    } else if (option == "-distance") {
      // The parser's limit alone does not exclude zero, so a distance above zero is required
      // separately.
      good = ViewerParseFloat(value, kObjviewMaxDistance, &pOptions->fDistance) && pOptions->fDistance > 0.0f;
    } else if (option == "-pitch") {
      good = ViewerParseFloat(value, kObjviewMaxAngle, &pOptions->fPitch);
    } else if (option == "-yaw") {
      good = ViewerParseFloat(value, kObjviewMaxAngle, &pOptions->fYaw);
    } else if (option == "-fog") {
      good = ObjviewFog(value, &pOptions->fFogStart, &pOptions->fFogEnd);
      // Fog is switched on only by a valid range, and a later bad one clears it again.
      pOptions->bFog = good;
    } else if (option == "-backend") {
      pOptions->strBackend = value;
    } else if (option == "-screenshot") {
      pOptions->strScreenshot = value;
    } else if (option == "-frames") {
      good = ViewerParseWhole(value, 1, kObjviewMaxFrames, &pOptions->nFrames);
    } else {
      // Kept apart from Bad, which means a known option with an unusable value.
      return EViewerOption::Unknown;
    }
    return good ? EViewerOption::Good : EViewerOption::Bad;
  };
  return ViewerParseOptions(argc, argv, &pOptions->bDraws, handle, pWhy);
}

const char* ObjviewUsageText() {
  return "usage: objview [-object <name>] [-data <folder>] [-size <width>x<height>]\n"
         "               [-distance <d>] [-pitch <degrees>] [-yaw <degrees>] [-fog <start>,<end>]\n"
         "               [-backend null|opengl] [-screenshot <file.tga>] [-frames <n>] [-draws]\n";
}
