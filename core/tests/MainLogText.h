// The text the log's main output holds so far, for tests that check a line
// the code logs.
#pragma once

#include <cstddef>
#include <string>

#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"

inline std::string MainLogText() {
  const CXxxLog& log = XxxStaticSystem().log;
  if (log.firstOutput == nullptr) return {};
  const CXxxDArrayBase& buffer = log.firstOutput->buffer;
  return std::string(reinterpret_cast<const char*>(buffer.items), static_cast<std::size_t>(buffer.count));
}
