// The effect text: the readable source of a sample particle effect, its
// curves as lists of points and its script as it stands. efxtool writes it
// as an effect file (docs/formats.md, "Effect text").
//   # a comment line
//   curve <name> <x> <y> [<x> <y> ...]   points with x rising from 0 to 1
//   script                               the rest of the text is the script
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CCurveList;

// The most curves and points of one curve an effect text may hold.
inline constexpr std::size_t kEffectTextMaxCurves = 64;
inline constexpr std::size_t kEffectTextMaxPoints = 256;

// Reads the text into the script and the curves (ids from 1 in their
// order). 0x00048000, or 0x80048811 with the line and the reason in *pError.
DWORD ReadEffectText(const std::string& text, std::string* pScript, CCurveList* pCurves, std::string* pError);
