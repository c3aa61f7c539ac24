// What the headless runner's tests share.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

// The lines of an entities file without their slot and unique number, sorted.
inline std::vector<std::string> SimEntityStates(const std::string& text) {
  std::vector<std::string> states;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t at = line.find(' ');
    if (at != std::string::npos) at = line.find(' ', at + 1);
    states.push_back(at != std::string::npos ? line.substr(at + 1) : line);
  }
  std::sort(states.begin(), states.end());
  return states;
}
