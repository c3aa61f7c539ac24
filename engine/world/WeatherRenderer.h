// The weather's drawer: the falling snow and rain of the weather control's
// emitters as textured sprites in tiles around the camera, hidden over the
// cells the local player cannot see. The particles themselves (their
// number, positions and motion) belong to the weather control; this drawer
// hands the emitters their textures at start-up.
#pragma once

#include <string>
#include <vector>

#include "platform/d3d9/D3D9Types.h"
#include "platform/win32/Win32Types.h"

class CMap;
class CPlayerVisibilityLayer;
class CResourceSource;
class CVisibleArea;
class CW3Device;
class CW3SpriteBatch;
class CW3Texture;
class CWeatherControl;
class CWeatherEmitter;

inline constexpr const char* kWeatherSnowTexture = "particle\\snow.tga";
inline constexpr const char* kWeatherRainTexture = "particle\\rain.tga";
inline constexpr const char* kWeatherGroundRainTexture = "particle\\groundrain.tga";

// The state value of the game control's current game record, which the
// game control keeps up to date: the weather is drawn in state 2 only.
extern LONG g_lGameRecordState;
inline constexpr LONG kGameRecordStateWeather = 2;

class CWeatherRenderer {
 public:
  CWeatherRenderer() = default;
  CWeatherRenderer(const CWeatherRenderer&) = delete;
  CWeatherRenderer& operator=(const CWeatherRenderer&) = delete;
  // Releases the textures it loaded (and takes them from the emitters that
  // still hold them).
  ~CWeatherRenderer();

  // Keeps the device and the batch and loads the snow, rain and ground-rain
  // textures (8 levels) for the weather control's emitters: snow to the
  // first, rain to the second, ground rain to the fourth and the third; the
  // control's shared texture is cleared. The first failing load's code,
  // else 0x48000.
  DWORD Init(CW3Device* device, CW3SpriteBatch* sprites, CResourceSource* source,
             CWeatherControl* control = nullptr);
  static void AddPreloadTextures(std::vector<std::string>& list);

  // The visible area of the frame, which the particles must fall in.
  void SetView(const CVisibleArea* area) { m_pArea = area; }
  // Stores the camera; in the weather state draws the snow, then the rain
  // emitter of the weather control.
  void Draw(float time, const D3DVECTOR& camera, CMap* map, D3DCOLOR lightColour, const void* ignored,
            LONG player);
  // One emitter's particles in every tile around the camera.
  void DrawEmitter(CMap* map, CWeatherEmitter* emitter);

  // The rain's tilt in degrees: the arc tangent of -(horizontal /
  // (vertical + 1e-8)) from the table.
  static float RainTilt(float horizontal, float vertical);
  // Red, green and blue plus the amount, each held to 0..255; alpha 0.
  static D3DCOLOR AddBrightness(int amount, D3DCOLOR colour);
  // The player's cell (x, z) is seen, or with a radius above 0 one of the
  // cells that far to the left, right, up or down (each inside the grid).
  static bool IsCellSeenNear(LONG x, LONG z, const CPlayerVisibilityLayer* layer, LONG radius);

  const D3DVECTOR& GetCamera() const { return m_Camera; }
  CW3Texture* GetTexture(int i) const { return i >= 0 && i < 4 ? m_apTextures[i] : nullptr; }

 private:
  // Whether the particle at the cell may be drawn.
  bool IsCellShown(CMap* map, LONG x, LONG z, bool fogTest) const;

  CW3Device* m_pDevice = nullptr;
  CW3SpriteBatch* m_pSprites = nullptr;
  CWeatherControl* m_pControl = nullptr;
  D3DVECTOR m_Camera = {0.0f, 0.0f, 0.0f};
  D3DCOLOR m_LightColour = 0;
  const CVisibleArea* m_pArea = nullptr;
  LONG m_lPlayer = 0;
  // Snow, rain, ground rain (fourth emitter), ground rain (third).
  CW3Texture* m_apTextures[4] = {};
  CWeatherEmitter* m_apHolders[4] = {};
};
