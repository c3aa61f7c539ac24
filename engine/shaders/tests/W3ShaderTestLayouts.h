// The stage layouts the shader tests build every variant with: stage codes
// 0, 1, 3 and 5 alone and mixed, every stage used, and none.
#pragma once

#include <array>

#include "engine/shaders/W3ShaderLibrary.h"

using W3TestStageCodes = std::array<signed char, W3_VS_STAGES>;

inline constexpr W3TestStageCodes kW3TestStageLayouts[] = {
    {0, -1, -1, -1, -1, -1, -1, -1},
    {1, 3, -1, -1, -1, -1, -1, -1},
    {5, -1, 0, 3, -1, -1, -1, -1},
    {1, 3, 5, 0, 1, 3, 5, 0},
    {-1, -1, -1, -1, -1, -1, -1, -1},
};
