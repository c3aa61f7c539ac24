// Writes effect files: the 'EFX ' chunk around the script ('ESCR') and the
// curve list ('CRLS': 'CRLD', then one 'CRVE' per curve with its 'CRVN',
// 'CRVD' and 'CRVP'), every size following from what it holds. Used by the
// tests, the sample data and the effect viewer.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CCurve;
class CCurveList;

// The script goes in as it stands, without a terminating zero.
std::vector<BYTE> WriteEffectFile(const std::string& script, const CCurveList& curves);
// The payload of a 'CRLS' chunk.
std::vector<BYTE> WriteCurveList(const CCurveList& curves);
// The payload of a 'CRVE' chunk; an unnamed curve has an empty 'CRVN'.
std::vector<BYTE> WriteCurve(const CCurve& curve);
