/*
 * Draws falling snow and rain as oriented sprites around the camera and manages the textures of
 * the weather emitters. Init loads the textures and hands them to the control's emitters, and the
 * destructor takes them back before releasing them. Draw stores the camera, light colour and
 * player for the frame, then runs the snow and rain emitters through DrawEmitter. There each
 * particle is repeated over a grid of tiles and dropped if its cell is outside the visible area
 * or, with the fog test on, not seen by the player.
 */
#include "engine/world/WeatherRenderer.h"

#include <algorithm>
#include <cmath>

#include "core/errors/ResultCodes.h"
#include "core/system/FloatBits.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/VisibleViewRegion.h"
#include "files/ConVarRef.h"
#include "files/IConsole.h"
#include "gamedata/tables/WeatherEmitter.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/WeatherControl.h"
#include "world/map/Map.h"
#include "world/map/VisibleArea.h"
#include "world/shapes/RangeVector.h"

// Draw shows weather only while this equals kGameRecordStateWeather.
LONG g_lGameRecordState = 0;

namespace {

constexpr int kWeatherTextureGroup = 2;
constexpr INT kWeatherTextureLevels = 8;
// How far the fog test looks for a seen cell.
constexpr LONG kWeatherSeenRadius = 4;

bool IsSeen(const CPlayerVisibilityLayer* layer, LONG x, LONG z) {
  // Negative coordinates must be refused before the casts, which would turn them into huge
  // unsigned indices.
  if (layer == nullptr || x < 0 || z < 0) return false;
  const SVisibilityCell* cell = layer->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(z));
  return cell != nullptr && cell->ucLitCount != 0;
}

}  // namespace

CWeatherRenderer::~CWeatherRenderer() {
  // Only emitters the current control still has are looked at: those of a
  // control that is gone are gone with it.
  const CWeatherControl* control = g_pWeatherControl;
  for (int i = 0; i < 4; ++i) {
    if (m_apTextures[i] == nullptr) continue;
    CWeatherEmitter* holder = m_apHolders[i];
    // The stored holder may point to an emitter that no longer exists, so it is only compared
    // until it matches one of the current control's emitters.
    const bool current = control != nullptr && holder != nullptr &&
                         (holder == control->m_pSnow || holder == control->m_pRain ||
                          holder == control->m_pGroundRain || holder == control->m_pRainFlow);
    // An emitter that has been given another texture since Init keeps it; otherwise its pointer is
    // cleared before the release.
    if (current && holder->m_pTexture == m_apTextures[i]) holder->SetTexture(nullptr);
    m_apTextures[i]->Release();
    m_apTextures[i] = nullptr;
  }
}

DWORD CWeatherRenderer::Init(CW3Device* device, CW3SpriteBatch* sprites, CResourceSource* source,
                             CWeatherControl* control) {
  m_pDevice = device;
  m_pSprites = sprites;
  m_pControl = control != nullptr ? control : g_pWeatherControl;
  if (device == nullptr) return XXX_OK;
  static const char* const kNames[4] = {kWeatherSnowTexture, kWeatherRainTexture, kWeatherGroundRainTexture,
                                        kWeatherGroundRainTexture};
  CWeatherEmitter* const holders[4] = {
      m_pControl != nullptr ? m_pControl->m_pSnow : nullptr, m_pControl != nullptr ? m_pControl->m_pRain : nullptr,
      m_pControl != nullptr ? m_pControl->m_pGroundRain : nullptr,
      m_pControl != nullptr ? m_pControl->m_pRainFlow : nullptr};
  for (int i = 0; i < 4; ++i) {
    // A texture that is already loaded is kept, so a repeated Init only hands it to the emitters
    // again. After a failed load the earlier slots stay filled, and the destructor releases them.
    if (m_apTextures[i] == nullptr) {
      const DWORD result = device->LoadTexture(&m_apTextures[i], source, kNames[i], kWeatherTextureGroup,
                                               kWeatherTextureLevels, true);
      if (XxxFailed(result)) return result;
    }
    m_apHolders[i] = holders[i];
    if (holders[i] != nullptr) holders[i]->SetTexture(m_apTextures[i]);
  }
  if (m_pControl != nullptr) m_pControl->SetDropTexture(nullptr);
  return XXX_OK;
}

void CWeatherRenderer::AddPreloadTextures(std::vector<std::string>& list) {
  list.emplace_back(kWeatherSnowTexture);
  list.emplace_back(kWeatherRainTexture);
  list.emplace_back(kWeatherGroundRainTexture);
}

// The table is indexed by the upper 16 bits of the quotient's float pattern: sign, exponent and
// seven mantissa bits. Horizontal 1 and vertical -2 give 0.5, pattern 0x3F000000 and index 0x3F00;
// quotients up to just below 0.50390625 share that entry. The small addend avoids a division by
// zero when the vertical speed is 0.
float CWeatherRenderer::RainTilt(float horizontal, float vertical) {
  const float quotient = -(horizontal / (vertical + 1e-8f));
  return g_AtanTable[FloatBits(quotient) >> 16];
}

// Each channel is clamped separately, so none carries into its neighbour: 64 added to 0x80F010
// gives 0xC0FF50. The alpha byte comes out as 0, which lets the caller OR in its own.
D3DCOLOR CWeatherRenderer::AddBrightness(int amount, D3DCOLOR colour) {
  D3DCOLOR out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int v = std::clamp(static_cast<int>((colour >> shift) & 0xFFu) + amount, 0, 255);
    out |= static_cast<D3DCOLOR>(v) << shift;
  }
  return out;
}

// Besides the cell itself only four cells are tested, each exactly radius away along a row or
// column. With radius 4 a lit cell two columns away does not count.
bool CWeatherRenderer::IsCellSeenNear(LONG x, LONG z, const CPlayerVisibilityLayer* layer, LONG radius) {
  if (IsSeen(layer, x, z)) return true;
  if (radius <= 0 || layer == nullptr) return false;
  // Outside the grid a neighbour is not looked at.
  return IsSeen(layer, x - radius, z) || IsSeen(layer, x + radius, z) || IsSeen(layer, x, z - radius) ||
         IsSeen(layer, x, z + radius);
}

void CWeatherRenderer::Draw(float, const D3DVECTOR& camera, CMap* map, D3DCOLOR lightColour, const void*,
                            LONG player) {
  // The camera is stored even when no weather is drawn.
  m_Camera = camera;
  if (g_lGameRecordState != kGameRecordStateWeather || m_pControl == nullptr || m_pDevice == nullptr) return;
  m_LightColour = lightColour;
  m_lPlayer = player;
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, FALSE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, FALSE);
  DrawEmitter(map, m_pControl->m_pSnow);
  DrawEmitter(map, m_pControl->m_pRain);
  // Both states are set to TRUE, not to the values they had before the call.
  m_pDevice->SetRenderStateCached(D3DRS_ZWRITEENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_LIGHTING, TRUE);
}

bool CWeatherRenderer::IsCellShown(CMap* map, LONG x, LONG z, bool fogTest) const {
  // Without an area no cell is shown. The span test comes first, as it is cheaper than the
  // visibility look-ups.
  if (m_pArea == nullptr || !IsCellInVisibleArea(*m_pArea, x, z)) return false;
  if (!fogTest) return true;
  const CPlayerVisibilityLayer* layer =
      map != nullptr && map->m_pMapGrid != nullptr ? map->m_pMapGrid->GetPlayerView(m_lPlayer) : nullptr;
  return IsCellSeenNear(x, z, layer, kWeatherSeenRadius);
}

void CWeatherRenderer::DrawEmitter(CMap* map, CWeatherEmitter* emitter) {
  if (emitter == nullptr || emitter->m_pSystem == nullptr || m_pSprites == nullptr || m_pDevice == nullptr) return;
  const int count = std::min(emitter->GetParticleCount(), IWeatherParticleSystem::kMaxParticles);
  // Both limits keep the particle and pair indices within the emitter's maximums, and the test
  // below also prevents a modulo by zero.
  const int frames = std::min<int>(emitter->m_ucPairCount, CWeatherEmitter::kMaxPairs);
  if (count <= 0 || frames <= 0) return;
  m_pSprites->SetColor(AddBrightness(64, m_LightColour) | (static_cast<D3DCOLOR>(emitter->m_ucAlpha) << 24));
  m_pSprites->BeginOriented(emitter->m_aucAxisLock[0] != 0, emitter->m_aucAxisLock[1] != 0,
                            emitter->m_aucAxisLock[2] != 0);
  m_pDevice->SetTexture(0, emitter->m_pTexture, 0);
  m_pSprites->SetRoll(RainTilt(emitter->m_afVelocity[0], emitter->m_afVelocity[1]));
  if (emitter->m_iPlacement != CWeatherEmitter::kPlacementNone)
    emitter->m_pSystem->SetSpawnVector(m_Camera.x, m_Camera.y, m_Camera.z);
  ConVarRef fogShader;
  fogShader.Bind("gfx_Fogshader");
  IGameConsole* console = GetGameConsole();
  const bool fogTest =
      console != nullptr && fogShader.GetIndex() > 0 && console->GetVariableFloat(fogShader.GetIndex()) != 0.0f;
  // A negative tile count becomes 0, and a 0 on any axis draws nothing.
  const int tiles[3] = {std::max<int>(emitter->m_asTriple[0], 0), std::max<int>(emitter->m_asTriple[1], 0),
                        std::max<int>(emitter->m_asTriple[2], 0)};
  for (int i = 0; i < tiles[0]; ++i) {
    for (int k = 0; k < tiles[2]; ++k) {
      for (int j = 0; j < tiles[1]; ++j) {
        float origin[3];
        emitter->GetTileOffset(m_Camera.x, m_Camera.z, i, j, k, origin);
        INT granted = 0, used = 0;
        bool locked = false;
        for (int p = 0; p < count; ++p) {
          // Particles take the size pairs in turn: with three pairs, particle 4 uses pair 1.
          const float* frame = emitter->m_afPairs[p % frames];
          float x = 0.0f, y = 0.0f, z = 0.0f;
          emitter->GetParticle(p, &x, &y, &z);
          if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) continue;
          const float column = x + origin[0];
          const float row = z - origin[1];
          // Very large values must go before the casts to LONG, whose result is undefined for a
          // float out of range.
          if (std::fabs(column) > 1e6f || std::fabs(row) > 1e6f) continue;
          if (!IsCellShown(map, static_cast<LONG>(column), static_cast<LONG>(row), fogTest)) continue;
          // The batch is locked only once a particle is to be shown, and again when the granted
          // room is used up. If 500 particles are asked for and 200 granted, the 201st shown one
          // flushes the batch and locks room for those left.
          if (!locked || used >= granted) {
            if (locked) m_pSprites->Flush();
            locked = false;
            // Returning here leaves no batch locked, since a full one was flushed just before.
            if (XxxFailed(m_pSprites->Lock(count - p, &granted, false)) || granted <= 0) return;
            locked = true;
            used = 0;
          }
          m_pSprites->SetHalfSize(frame[0], frame[1]);
          // Rows grow against world z: row 12.5 is tested as cell row 12 and drawn at z -12.5.
          m_pSprites->AddSprite(D3DVECTOR{column, y, -row});
          ++used;
        }
        if (locked) m_pSprites->Flush();
      }
    }
  }
}
