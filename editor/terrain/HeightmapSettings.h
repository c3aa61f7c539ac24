// The heights page's options in the editor's settings: the terrain sheet's
// block of the tool settings holds the Raise/lower, Level, Smooth, custom
// vertex colour and Camera height options beside the brush's.
#pragma once

#include <cstdint>

// The tags in the terrain sheet (block 20, sheet 60).
namespace height_settings {
inline constexpr std::uint32_t kRaiseStep = 140;
inline constexpr std::uint32_t kRaiseInverse = 150;
inline constexpr std::uint32_t kOnceOnly = 155;
inline constexpr std::uint32_t kRaiseHeight = 160;
inline constexpr std::uint32_t kSmoothLevel = 120;
inline constexpr std::uint32_t kLevelStep = 260;
inline constexpr std::uint32_t kAutoSetHeight = 270;
inline constexpr std::uint32_t kSmoothStep = 280;
inline constexpr std::uint32_t kLevelHeight = 290;
inline constexpr std::uint32_t kPaintStep = 300;
inline constexpr std::uint32_t kColorOn = 310;
inline constexpr std::uint32_t kColor = 320;
inline constexpr std::uint32_t kBrightnessOn = 330;
inline constexpr std::uint32_t kMix = 340;
inline constexpr std::uint32_t kBrightness = 350;
inline constexpr std::uint32_t kOpacityOn = 360;
inline constexpr std::uint32_t kOpacity = 370;
inline constexpr std::uint32_t kOpacityMode = 390;
inline constexpr std::uint32_t kPickMode = 400;
inline constexpr std::uint32_t kColorSmoothStep = 410;
inline constexpr std::uint32_t kColorSmoothLevel = 415;
inline constexpr std::uint32_t kCameraStep = 420;
inline constexpr std::uint32_t kEnableDepth = 425;
inline constexpr std::uint32_t kCameraLevel = 430;
}  // namespace height_settings

// The options from the settings, each clamped to its control's range (a
// float that is not a number takes its default), shown in the page's
// controls when the page exists; and the options back into the settings.
void LoadHeightOptionsFromSettings();
void StoreHeightOptionsInSettings();
