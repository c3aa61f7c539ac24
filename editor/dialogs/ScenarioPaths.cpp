/*
 * Tests a path's ending byte by byte in lower case and cuts the scenario extension off when it
 * matches.
 */
#include "editor/dialogs/ScenarioPaths.h"

#include <cctype>
#include <cstring>

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  // Keeps text.size() - n below from wrapping round past zero.
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) !=
        std::tolower(static_cast<unsigned char>(suffix[i])))
      return false;
  return true;
}

std::string StripScenarioExtension(const std::string& path) {
  if (!EndsWithNoCase(path, kScenarioExtension)) return path;
  return path.substr(0, path.size() - std::strlen(kScenarioExtension));
}
