// Path texts of the editor's file dialogs: the scenario extension, matched
// without regard to case.
#pragma once

#include <string>

inline constexpr char kScenarioExtension[] = ".scn";

// Whether text ends with suffix, compared without regard to case.
bool EndsWithNoCase(const std::string& text, const char* suffix);
// The path without a final ".scn" in any mix of cases (unchanged otherwise).
std::string StripScenarioExtension(const std::string& path);
