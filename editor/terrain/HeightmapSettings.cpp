/*
 * Moves the height and vertex colour options between the live option structs and one sheet of the
 * editor's settings. Loading reads each tag through a helper that supplies a default and limits
 * the value, fills both structs, and only then refreshes the controls and tools that display them.
 * Storing runs the other way through two setters and touches no controls. Both directions use the
 * same tags, so an option added to one needs its counterpart in the other.
 */
#include "editor/terrain/HeightmapSettings.h"

#include <algorithm>
#include <cstring>

#include "core/controlkit/BoundControls.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/BrushPreview.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr std::uint32_t kToolSettingsBlock = 20;
constexpr std::uint32_t kTerrainSheetTag = 60;

// The fallback is used only when the entry is absent; a stored 0 is returned as 0.
std::uint32_t Number(std::uint32_t tag, std::uint32_t fallback) {
  const SSettingValue* value = EditorSetting(kToolSettingsBlock, kTerrainSheetTag, tag);
  return value != nullptr ? value->number : fallback;
}

// Any nonzero number becomes 1, so a stored 7 loads as 1.
BYTE Flag(std::uint32_t tag, BYTE fallback) { return Number(tag, fallback) != 0 ? 1 : 0; }

// The comparison is unsigned, so a stored 0xFFFFFFFF (-1 as an int) ends at the high limit, not
// the low one: with 0 to 5 it gives 5. Both limits must therefore be non-negative.
int Ranged(std::uint32_t tag, int fallback, int low, int high) {
  const std::uint32_t stored = Number(tag, static_cast<std::uint32_t>(fallback));
  return static_cast<int>(std::clamp<std::uint32_t>(stored, static_cast<std::uint32_t>(low),
                                                    static_cast<std::uint32_t>(high)));
}

float Float(std::uint32_t tag, float fallback, float low, float high) {
  const SSettingValue* value = EditorSetting(kToolSettingsBlock, kTerrainSheetTag, tag);
  if (value == nullptr) return fallback;
  const float stored = EditorSettingFloat(value);
  // Only NaN differs from itself. It has to be caught here because std::clamp would pass it
  // through; an infinity is simply clamped to a limit.
  if (!(stored == stored)) return fallback;
  return std::clamp(stored, low, high);
}

void SetNumber(std::uint32_t tag, std::uint32_t number) {
  // Writes only into an entry that already exists; without one the value is dropped.
  if (SSettingValue* value = EditorSetting(kToolSettingsBlock, kTerrainSheetTag, tag)) value->number = number;
}

// Stores the float's bit pattern, not a rounded integer: 1.0f goes in as 0x3F800000.
void SetFloat(std::uint32_t tag, float number) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &number, sizeof(bits));
  SetNumber(tag, bits);
}

}  // namespace

void LoadHeightOptionsFromSettings() {
  using namespace height_settings;
  SHeightOptions& h = HeightOptions();
  // Fallbacks come from a freshly built struct, so a missing entry resets its option to the
  // default instead of keeping the current value.
  const SHeightOptions hd{};
  h.raiseStep = Flag(kRaiseStep, hd.raiseStep);
  h.raiseInverse = Flag(kRaiseInverse, hd.raiseInverse);
  h.onceOnly = Flag(kOnceOnly, hd.onceOnly);
  h.raiseHeight = Float(kRaiseHeight, hd.raiseHeight, kHeightMinimum, kHeightMaximum);
  h.levelStep = Flag(kLevelStep, hd.levelStep);
  h.autoSetHeight = Flag(kAutoSetHeight, hd.autoSetHeight);
  h.levelHeight = Float(kLevelHeight, hd.levelHeight, kHeightMinimum, kHeightMaximum);
  h.smoothStep = Flag(kSmoothStep, hd.smoothStep);
  h.smoothLevel = Ranged(kSmoothLevel, hd.smoothLevel, 0, 5);
  h.cameraStep = Flag(kCameraStep, hd.cameraStep);
  h.enableDepth = Flag(kEnableDepth, hd.enableDepth);
  h.cameraLevel = Ranged(kCameraLevel, hd.cameraLevel, 1, 100);

  SVertexColorOptions& c = VertexColorOptions();
  const SVertexColorOptions cd{};
  c.paintStep = Flag(kPaintStep, cd.paintStep);
  c.colorOn = Flag(kColorOn, cd.colorOn);
  // Keeps the low 24 bits: 0xFF102030 loads as 0x00102030.
  c.color = Number(kColor, cd.color) & 0x00FFFFFFu;
  c.brightnessOn = Flag(kBrightnessOn, cd.brightnessOn);
  c.mix = Flag(kMix, cd.mix);
  c.brightness = Float(kBrightness, cd.brightness, 1.0f, 2.0f);
  c.opacityOn = Flag(kOpacityOn, cd.opacityOn);
  c.opacity = Ranged(kOpacity, cd.opacity, 0, 100);
  // Clamped before the cast to BYTE; a stored 256 would otherwise wrap to 0.
  c.opacityMode = static_cast<BYTE>(Ranged(kOpacityMode, cd.opacityMode, kOpacityOverwrite, kOpacityLarger));
  c.pickMode = static_cast<BYTE>(Ranged(kPickMode, cd.pickMode, kPickCustom, kPickBoth));
  c.smoothStep = Flag(kColorSmoothStep, cd.smoothStep);
  c.smoothLevel = Ranged(kColorSmoothLevel, cd.smoothLevel, 0, 4);

  // The page, when it is there, shows what was read.
  CPaletteWnd& palette = EditorPalette();
  // The sheet handle is read only once the palette window exists; a null sheet skips the page
  // refresh, while the tool updates below still run.
  if (HWND sheet = palette.m_hWnd != nullptr ? palette.m_ahSheets[0] : nullptr) {
    WXShowBoundValues(sheet);
    ShowTerrainBrushPage(sheet);
  }
  VertexColorTool().ShowSettings();
  VertexColorTool().UpdateControls();
  for (CEditTool* tool : {static_cast<CEditTool*>(&TerrainRaiseTool()), static_cast<CEditTool*>(&TerrainLevelTool()),
                          static_cast<CEditTool*>(&TerrainSmoothTool()), static_cast<CEditTool*>(&VertexColorTool()), static_cast<CEditTool*>(&VertexColorSmoothTool())})
    tool->UpdatePalette();
}

// Values are written without range checks, since the limits are applied on the next load.
void StoreHeightOptionsInSettings() {
  using namespace height_settings;
  const SHeightOptions& h = HeightOptions();
  SetNumber(kRaiseStep, h.raiseStep);
  SetNumber(kRaiseInverse, h.raiseInverse);
  SetNumber(kOnceOnly, h.onceOnly);
  SetFloat(kRaiseHeight, h.raiseHeight);
  SetNumber(kLevelStep, h.levelStep);
  SetNumber(kAutoSetHeight, h.autoSetHeight);
  SetFloat(kLevelHeight, h.levelHeight);
  SetNumber(kSmoothStep, h.smoothStep);
  SetNumber(kSmoothLevel, static_cast<std::uint32_t>(h.smoothLevel));
  SetNumber(kCameraStep, h.cameraStep);
  SetNumber(kEnableDepth, h.enableDepth);
  SetNumber(kCameraLevel, static_cast<std::uint32_t>(h.cameraLevel));
  const SVertexColorOptions& c = VertexColorOptions();
  SetNumber(kPaintStep, c.paintStep);
  SetNumber(kColorOn, c.colorOn);
  SetNumber(kColor, c.color & 0x00FFFFFFu);
  SetNumber(kBrightnessOn, c.brightnessOn);
  SetNumber(kMix, c.mix);
  SetFloat(kBrightness, c.brightness);
  SetNumber(kOpacityOn, c.opacityOn);
  SetNumber(kOpacity, static_cast<std::uint32_t>(c.opacity));
  SetNumber(kOpacityMode, c.opacityMode);
  SetNumber(kPickMode, c.pickMode);
  SetNumber(kColorSmoothStep, c.smoothStep);
  SetNumber(kColorSmoothLevel, static_cast<std::uint32_t>(c.smoothLevel));
}
