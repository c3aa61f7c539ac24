/*
 * Reads fxview's command line into an SFxviewOptions. ViewerParseOptions walks the arguments and
 * calls the handler here for an option and its value; the handler stores the value and answers
 * whether it was good, bad or unknown.
 */
#include "tools/fxview/FxviewOptions.h"

#include "tools/objview/ViewerCommon.h"

namespace {

// "<t>,<t>,...": whole milliseconds, one or more, at most kFxviewMaxTimes.
bool FxviewTimes(const std::string& text, std::vector<long>* pTimes) {
  // Collected apart from the result, so a refused list leaves the earlier times in place. "0,500"
  // gives two entries, in the order written and with repeats kept.
  std::vector<long> times;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    long value = 0;
    if (!ViewerParseWhole(item.c_str(), 0, kFxviewMaxTime, &value)) return false;
    times.push_back(value);
    if (times.size() > kFxviewMaxTimes) return false;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *pTimes = times;
  return true;
}

}  // namespace

bool FxviewParseOptions(int argc, const char* const* argv, SFxviewOptions* pOptions, std::string* pWhy) {
  // Writes straight into the caller's options, so after a failure some may already be changed. The
  // data folder and backend name are taken unchecked here.
  auto handle = [pOptions](const std::string& option, const char* value) {
    bool good = true;
    if (option == "-effect") {
      pOptions->strEffect = value;
      good = !pOptions->strEffect.empty();
    } else if (option == "-data") {
      pOptions->strData = value;
    } else if (option == "-size") {
      good = ViewerParseSize(value, kFxviewMaxSide, &pOptions->iWidth, &pOptions->iHeight);
    } else if (option == "-times") {
      good = FxviewTimes(value, &pOptions->Times);
    } else if (option == "-backend") {
      pOptions->strBackend = value;
    } else if (option == "-screenshot") {
      pOptions->strScreenshotStem = value;
      good = !pOptions->strScreenshotStem.empty();
    } else {
      return EViewerOption::Unknown;
    }
    return good ? EViewerOption::Good : EViewerOption::Bad;
  };
  // -draws bypasses the handler: its flag is handed over directly.
  return ViewerParseOptions(argc, argv, &pOptions->bDraws, handle, pWhy);
}

const char* FxviewUsageText() {
  return "usage: fxview [-effect <name>] [-data <folder>] [-size <width>x<height>]\n"
         "              [-times <ms>,<ms>,...] [-backend null|opengl] [-screenshot <stem>] [-draws]\n";
}
