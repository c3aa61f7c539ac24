// What the tests of the computer players in a headless game share: the
// checksum of a holder's record and the lines of a run's output.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ai/AIPlayerHolder.h"
#include "ai/objects/AISave.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/Crc32.h"
#include "core/objects/XxxMemStream.h"

// The CRC-32 of the holder's record as the "AI" entry holds it, its check
// words counted from 0.
inline DWORD SimAiRecordCrc(const CAIPlayerHolder& holder) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    AIResetCheckWords(stream);
    WriteAIPlayerRecord(stream, holder);
  }
  return XxxCrc32(array.GetItems(), array.GetCount(), nullptr);
}

// The state lines and the gathering lines of a run's output (the trigger
// and statistics lines left out).
inline void SimAiSplitOutput(const std::string& out, std::vector<std::string>& gatherings,
                             std::vector<std::string>& states) {
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("state ", 0) == 0)
      states.push_back(line);
    else if (line.rfind("triggers ", 0) != 0 && line.rfind("stats", 0) != 0)
      gatherings.push_back(line);
  }
}
