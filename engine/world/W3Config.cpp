/*
 * Registers the graphics console variables from one table and keeps their console indices as slot
 * handles, through which settings are read and written. Init needs an existing console; before it
 * has run, the handles are 0 and reads give 0 or an empty text. The values stay in the console, so
 * a change there shows at the next read. Changes of gamma and compatibility reach the device
 * through callbacks, and the texture detail is applied when the game data receives its device.
 */
#include "engine/world/W3Config.h"

#include <cmath>
#include <cstdlib>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatRounding.h"
#include "engine/device/W3Device.h"
#include "files/Console.h"
#include "files/ConsoleEntries.h"
#include "files/IConsole.h"
#include "gamedata/tables/GameDataDevice.h"
#include "gui/Gui.h"

W3Config g_W3Config;

namespace {

constexpr DWORD kT = CONSOLE_FLAG_TESTER;
constexpr DWORD kD = CONSOLE_FLAG_DEVELOPER;
constexpr DWORD kNa = CONSOLE_FLAG_NOARCHIVE;
constexpr DWORD kH = CONSOLE_FLAG_HIDDEN;

// While set, this takes precedence over the GUI's device. It is a plain pointer without a
// reference, so it must be cleared before that device goes away.
CW3Device* s_pDefaultDevice = nullptr;

}  // namespace

// The row order is independent of the slot order: gfx_ShadowLevel is registered first but has slot
// 9. A new setting needs a row here, a slot in the enum, its name at the same position in the
// slot-name table and a higher kW3ConfigVariableCount. A count above the number of rows would
// leave a zeroed row with a null name and slot 0.
const SW3ConfigVariable g_aW3ConfigVariables[kW3ConfigVariableCount] = {
    {"gfx_ShadowLevel", "3", 0, kW3cShadowLevel},
    {"gfx_FogShaderDetail", "0", 0, kW3cFogShaderDetail},
    {"gfx_DrawBoundingSpheres", "0", kT | kNa, kW3cDrawBoundingSpheres},
    {"gfx_DrawTrackNodes", "0", kT | kNa, kW3cDrawTrackNodes},
    {"gfx_DrawFootStepDebug", "0", kT | kNa, kW3cDrawFootStepDebug},
    {"gfx_MipBias", "-0.6", kT | kNa, kW3cMipBias},
    {"gfx_MipBiasForUnitPortrait", "-0.15", kT | kNa, kW3cMipBiasForUnitPortrait},
    {"gfx_DontDraw", "0", kD | kNa, kW3cDontDraw},
    {"gfx_DontDrawTerrain", "0", kD | kNa, kW3cDontDrawTerrain},
    {"gfx_DontDrawEntities", "0", kD | kNa, kW3cDontDrawEntities},
    {"gfx_DrawTerrainGrid", "0", kD | kNa, kW3cDrawTerrainGrid},
    {"gfx_DrawTerrainVNormals", "0", kD | kNa, kW3cDrawTerrainVNormals},
    {"gfx_DrawTerrainPNormals", "0", kD | kNa, kW3cDrawTerrainPNormals},
    {"gfx_UsePixelShader", "1", 0, kW3cUsePixelShader},
    {"gfx_SetHeightAlphaStart", "0", kH | kNa, kW3cSetHeightAlphaStart},
    {"gfx_SetHeightAlphaLength", "0", kH | kNa, kW3cSetHeightAlphaLength},
    {"gfx_MipLevelForOther", "6", kT | kNa, kW3cMipLevelForOther},
    {"gfx_MipLevelForTerrain", "6", kT | kNa, kW3cMipLevelForTerrain},
    {"gfx_MipLevelForUnit", "6", kT | kNa, kW3cMipLevelForUnit},
    {"gfx_Capture", "0", kT | kNa, kW3cCapture},
    {"gfx_CaptureRate", "30", kT | kNa, kW3cCaptureRate},
    {"gfx_Multisample", "0", 0, kW3cMultisample},
    {"gfx_Depth", "16", 0, kW3cDepth},
    {"gfx_UseVSync", "1", 0, kW3cUseVSync},
    {"gfx_TextureDetail", "2", 0, kW3cTextureDetail},
    {"gfx_AllowCapture", "0", kT | kNa, kW3cAllowCapture},
    {"gfx_ShadowCameraHeight", "30", kD | kNa, kW3cShadowCameraHeight},
    {"gfx_DrawHiddenEntities", "0", 0, kW3cDrawHiddenEntities},
    {"gfx_DrawAirEntityGroundPos", "0", 0, kW3cDrawAirEntityGroundPos},
    {"gfx_DrawPremarkedHighlights", "0", 0, kW3cDrawPremarkedHighlights},
    {"gfx_CompressTextures", "1", 0, kW3cCompressTextures},
    {"gfx_TouchObjects", "1", kH | kNa, kW3cTouchObjects},
    {"gfx_DrawAllHPLines", "0", 0, kW3cDrawAllHPLines},
    {"gfx_DrawAllHPLinesAlly", "1", 0, kW3cDrawAllHPLinesAlly},
    {"gfx_DrawAllHPLinesEnemy", "1", 0, kW3cDrawAllHPLinesEnemy},
    {"gfx_DrawEntityRanks", "1", kNa, kW3cDrawEntityRanks},
    {"gfx_DisableDistanceFog", "0", 0, kW3cDisableDistanceFog},
    {"gfx_AnimationQuality", "2", 0, kW3cAnimationQuality},
    {"gfx_DisableDieFade", "0", kT | kNa, kW3cDisableDieFade},
    {"gfx_DisableSelectionMark", "0", kT, kW3cDisableSelectionMark},
    {"gfx_Gamma", "1.0", 0, kW3cGamma},
    {"gfx_Gf2Compatible", "0", 0, -1},
};

// The position is the slot number, counted left to right: gfx_UsePixelShader is the ninth entry
// and so slot 8. Names in the wrong order still compile but would belong to the wrong slots. The
// null entry keeps the names after it aligned with the enum.
const char* const g_apszW3ConfigSlotNames[kW3cSlotCount] = {
    "gfx_Multisample",          "gfx_Depth",
    "gfx_CompressTextures",     "gfx_AllowCapture",
    "gfx_UseVSync",             "gfx_TextureDetail",
    "gfx_AnimationQuality",     "gfx_FogShaderDetail",
    "gfx_UsePixelShader",       "gfx_ShadowLevel",
    "gfx_Gamma",                "gfx_DrawHiddenEntities",
    "gfx_DrawAirEntityGroundPos", "gfx_DrawPremarkedHighlights",
    "gfx_DrawAllHPLines",       "gfx_DrawAllHPLinesAlly",
    "gfx_DrawAllHPLinesEnemy",  "gfx_DrawEntityRanks",
    "gfx_MipLevelForOther",     "gfx_MipLevelForUnit",
    "gfx_MipLevelForTerrain",   "gfx_ShadowCameraHeight",
    "gfx_TouchObjects",         "gfx_DisableDistanceFog",
    "gfx_MipBiasForUnitPortrait", "gfx_MipBias",
    "gfx_SetHeightAlphaStart",  "gfx_SetHeightAlphaLength",
    nullptr,                    "gfx_DisableDieFade",
    "gfx_DisableSelectionMark", "gfx_DrawBoundingSpheres",
    "gfx_DrawTrackNodes",       "gfx_Capture",
    "gfx_CaptureRate",          "gfx_DrawTerrainGrid",
    "gfx_DontDraw",             "gfx_DontDrawTerrain",
    "gfx_DrawFootStepDebug",    "gfx_DrawTerrainVNormals",
    "gfx_DrawTerrainPNormals",  "gfx_DontDrawEntities",
};

void W3ConfigSetDefaultDevice(CW3Device* device) { s_pDefaultDevice = device; }

// The GUI is asked anew at each call, so the answer can change as the GUI comes and goes. It is
// null when neither source has a device, which callers must test.
CW3Device* W3ConfigDefaultDevice() {
  if (s_pDefaultDevice != nullptr) return s_pDefaultDevice;
  return g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
}

namespace {

// The game data received the 3-D device: its largest texture size follows
// the texture detail.
void W3ConfigOnGameDataDevice(CW3Device* device) {
  // Null must stop here, because ApplyTextureDetail would take it as a request for the default
  // device.
  if (device != nullptr) g_W3Config.ApplyTextureDetail(device);
}

}  // namespace

DWORD W3Config::Init() {
  const DWORD result = RegisterVariables();
  if (XxxFailed(result)) return result;
  // The hook reads the texture detail through its handle, so it is set only after registration has
  // succeeded.
  SetGameDataDeviceHook(&W3ConfigOnGameDataDevice);
  return XXX_OK;
}

DWORD W3Config::RegisterVariables() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return CONSOLE_E_EXISTS;
  // Clearing first means that a registration stopping halfway leaves the remaining handles at 0
  // rather than at indices of an earlier console.
  Reset();
  for (const SW3ConfigVariable& variable : g_aW3ConfigVariables) {
    PFNCONSOLECOMMAND callback = nullptr;
    if (variable.slot == kW3cGamma) callback = &W3Config::OnGammaChanged;
    // A negative slot selects the compatibility callback, so a second row with slot -1 would get
    // this callback too.
    if (variable.slot < 0) callback = &W3Config::OnGf2CompatibleChanged;
    int index = 0;
    // A variable another module registered first keeps its value: the
    // table only takes its place, flags and callback.
    const int existing = console->FindVariable(variable.name);
    DWORD result = 0;
    // Index 0 means not found, just as handle 0 means not registered in the readers below; usable
    // indices start at 1.
    if (existing > 0) {
      index = existing;
      console->SetVariableFlags(index, variable.flags);
      if (callback != nullptr) console->SetVariableCallback(index, callback, nullptr);
    } else {
      result = console->RegisterVariable(variable.name, variable.defaultText, variable.flags, callback, nullptr, &index);
    }
    if (XxxFailed(result)) return result;
    // A slot of -1 would write in front of the array, so that variable has to be found by name
    // later.
    if (variable.slot >= 0) m_aHandles[variable.slot] = index;
  }
  return XXX_OK;
}

void W3Config::Reset() {
  for (int& handle : m_aHandles) handle = 0;
}

float W3Config::Value(int slot) const {
  IGameConsole* console = GetGameConsole();
  const int index = Handle(slot);
  return console != nullptr && index > 0 ? console->GetVariableFloat(index) : 0.0f;
}

const char* W3Config::Text(int slot) const {
  IGameConsole* console = GetGameConsole();
  const int index = Handle(slot);
  const char* text = console != nullptr && index > 0 ? console->GetVariableString(index) : nullptr;
  // A null string from the console also becomes the empty text, so callers need no null test.
  return text != nullptr ? text : "";
}

void W3Config::SetText(int slot, const char* text) const {
  IGameConsole* console = GetGameConsole();
  const int index = Handle(slot);
  // The text is passed as an argument and not as the format, so a percent sign in it is written
  // unchanged.
  if (console != nullptr && index > 0) console->SetVariable(index, "%s", text);
}

bool W3Config::UsePixelShaders(CW3Device* device) const {
  return Value(kW3cUsePixelShader) != 0.0f && device != nullptr && device->HasPixelShaders();
}

WORD W3Config::PixelShaderVersion(CW3Device* device) {
  // Direct3D puts a shader type mark in the upper 16 bits, which the mask removes: 0xFFFF0104
  // becomes 0x0104, version 1.4.
  return device != nullptr ? static_cast<WORD>(device->GetCaps().PixelShaderVersion & 0xFFFFu) : 0;
}

DWORD W3Config::ApplyDeviceCaps(CW3Device* device) {
  if (device == nullptr) device = W3ConfigDefaultDevice();
  const bool shaders = device != nullptr && device->HasPixelShaders();
  // The device decides alone here: whatever value the setting held before is replaced.
  SetText(kW3cUsePixelShader, shaders ? "1" : "0");
  // The setting is read back from the console, so the fog switch below follows what the console
  // really holds. Without a console this reads 0 and counts as no shaders.
  const bool noShaders = Value(kW3cUsePixelShader) < 1.0f;
  IGameConsole* console = GetGameConsole();
  const int gf2 = console != nullptr ? console->FindVariable("gfx_Gf2Compatible") : 0;
  // This variable has no handle, hence the look-up by name. A device without shaders gives "1"
  // here and for the distance fog switch; one with shaders gives "0" for both once the write above
  // has taken effect.
  if (gf2 > 0) console->SetVariable(gf2, "%s", noShaders && !shaders ? "1" : "0");
  SetText(kW3cDisableDistanceFog, noShaders ? "1" : "0");
  return XXX_OK;
}

void W3Config::ApplyTextureDetail(CW3Device* device) {
  if (device == nullptr) device = W3ConfigDefaultDevice();
  const float value = Value(kW3cTextureDetail);
  LONG detail = 0;
  // The second test is true only for NaN, which fails both range comparisons and would otherwise
  // reach the integer cast.
  if (value < 0.0f || value != value) {
    SetText(kW3cTextureDetail, "0");
  } else if (value > 2.0f) {
    detail = 2;
    SetText(kW3cTextureDetail, "2");
  } else {
    // The cast drops the fraction: 1.9 gives detail 1 and so a size of 512, while the variable
    // keeps its 1.9.
    detail = static_cast<LONG>(value);
  }
  // Each branch leaves detail in 0..2, the bounds of the size table. Without a console the value
  // reads 0 and the size becomes 256.
  if (device != nullptr) device->m_dwMaxTextureSize = kW3TextureSizeForDetail[detail];
}

LONG W3Config::FogShaderDetailLevel() const { return XxxFloatToInt(Value(kW3cFogShaderDetail)); }

DWORD W3Config::OnGammaChanged(int argc, const char** argv, void*) {
  CW3Device* device = W3ConfigDefaultDevice();
  // The new value is the third argument. With fewer arguments or no device the ramp is not
  // touched, yet the return value is the same.
  if (argc > 2 && argv[2] != nullptr && device != nullptr) {
    // A value that is no finite number leaves the ramp as it is.
    const float gamma = static_cast<float>(std::strtod(argv[2], nullptr));
    if (std::isfinite(gamma)) device->SetGamma(gamma);
  }
  return 1;
}

DWORD W3Config::OnGf2CompatibleChanged(int argc, const char** argv, void*) {
  CW3Device* device = W3ConfigDefaultDevice();
  if (argc > 2 && argv[2] != nullptr && device != nullptr) {
    // Text without a leading number parses as 0 and so clears the flag, as do negative values.
    device->m_bCompatible = std::strtod(argv[2], nullptr) > 0.0 ? 1 : 0;
  }
  return 1;
}
