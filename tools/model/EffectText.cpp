/*
 * Turns a line-based text into a list of curves and one script. Each line before the script is
 * split into words and checked in full before its curve joins the list, and the first bad line
 * ends the reading with its number. On failure the script is empty, but the curves read before the
 * bad line stay in the list, so a caller must look at the result first.
 */
#include "tools/model/EffectText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "core/errors/ResultCodes.h"
#include "particles/effect/EffectCurve.h"

namespace {

// Takes the word only if strtof used it up: "0.5x" leaves end at the x and is refused. The finite
// test is needed because strtof also reads "inf" and "nan".
bool EffectTextFloat(const std::string& word, float* pValue) {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(word.c_str(), &end);
  if (word.empty() || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
  *pValue = value;
  return true;
}

DWORD EffectTextFailed(int line, const std::string& why, std::string* pError) {
  *pError = "line " + std::to_string(line) + ": " + why;
  return XXX_E_BADFORMAT;
}

}  // namespace

DWORD ReadEffectText(const std::string& text, std::string* pScript, CCurveList* pCurves, std::string* pError) {
  pScript->clear();
  pCurves->Clear();
  std::size_t at = 0;
  int line = 0;
  bool haveScript = false;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string current = text.substr(at, end - at);
    // For a last line without a line end this is one past the text's size, which the loop
    // condition and the script branch both test before using it.
    at = end + 1;
    ++line;
    if (!current.empty() && current.back() == '\r') current.pop_back();
    std::istringstream words(current);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '#') continue;
    if (keyword == "script") {
      std::string rest;
      if (words >> rest) return EffectTextFailed(line, "\"script\" stands alone", pError);
      *pScript = at < text.size() ? text.substr(at) : std::string();
      haveScript = true;
      break;
    }
    if (keyword != "curve") return EffectTextFailed(line, "unknown statement \"" + keyword + "\"", pError);
    std::string name;
    if (!(words >> name)) return EffectTextFailed(line, "a curve needs a name", pError);
    if (pCurves->Find(name.c_str()) != nullptr) return EffectTextFailed(line, "curve \"" + name + "\" again", pError);
    if (static_cast<std::size_t>(pCurves->GetCount()) == kEffectTextMaxCurves) {
      return EffectTextFailed(line, "more than 64 curves", pError);
    }
    std::vector<SCurvePoint> points;
    std::string xWord;
    std::string yWord;
    while (words >> xWord) {
      SCurvePoint point;
      if (!(words >> yWord)) return EffectTextFailed(line, "a point needs x and y", pError);
      if (!EffectTextFloat(xWord, &point.x) || !EffectTextFloat(yWord, &point.y)) {
        return EffectTextFailed(line, "a point is two numbers", pError);
      }
      // Equal x values pass, so 0, 0.5, 0.5, 1 is accepted while 0, 0.5, 0.4 is refused.
      if (point.x < 0.0f || point.x > 1.0f || (!points.empty() && point.x < points.back().x)) {
        return EffectTextFailed(line, "x rises from 0 to 1", pError);
      }
      if (points.size() == kEffectTextMaxPoints) return EffectTextFailed(line, "more than 256 points", pError);
      points.push_back(point);
    }
    if (points.empty()) return EffectTextFailed(line, "a curve needs a point", pError);
    auto curve = std::make_unique<CCurve>();
    curve->SetName(name);
    // The count is taken before Add, so the first curve gets id 1; after three curves the next id
    // is set to 4.
    curve->SetId(static_cast<DWORD>(pCurves->GetCount() + 1));
    curve->SetPoints(std::move(points));
    pCurves->Add(std::move(curve));
  }
  if (!haveScript) return EffectTextFailed(line, "no \"script\"", pError);
  pCurves->SetNextId(pCurves->GetCount() + 1);
  return XXX_OK;
}
