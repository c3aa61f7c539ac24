// A material of a 3D object: up to eight texture layers, each applied to one
// texture stage with its texture, its way of producing texture coordinates,
// five animated coordinate transforms and its colour and alpha operations,
// and for the whole material culling, depth writing, blending and a
// texture-factor colour.
#pragma once

#include <memory>

#include "core/containers/XxxString.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CResourceSource;
class CW3Device;
class CW3Texture;
struct SW3MaterialStateEntry;

inline constexpr int W3_MAX_MATERIAL_LAYERS = 8;

// Material flags.
inline constexpr DWORD W3_MATERIAL_TWO_SIDED = 0x01;
inline constexpr DWORD W3_MATERIAL_ALPHA_BLENDED = 0x02;
inline constexpr DWORD W3_MATERIAL_DEPTH_WRITE = 0x04;
inline constexpr DWORD W3_MATERIAL_SPECULAR_STAGE = 0x08;

// One animated texture-coordinate value: kind 0 none, 1 constant, 2 linear,
// 3 sine; clock 0 the pass's first clock, any other value its second.
struct SW3AnimatedValue {
  DWORD dwKind = 0;
  float fSpeed = 0.0f;
  float fPhase = 0.0f;
  float fAmplitude = 0.0f;
  float fBase = 0.0f;
  DWORD dwClock = 0;
};
static_assert(sizeof(SW3AnimatedValue) == 24);

// The five animated values of a layer, in their order in the layer.
enum EW3LayerAnimation { W3_ANIM_U_OFFSET, W3_ANIM_V_OFFSET, W3_ANIM_U_SCALE, W3_ANIM_V_SCALE, W3_ANIM_ROTATION };

struct SW3MaterialLayer {
  CXxxString strTexture;
  DWORD dwFramesPerSecond = 0;
  BYTE bLoop = 0;
  BYTE bBackAndForth = 0;
  DWORD dwClock = 0;
  CW3Texture* pTexture = nullptr;
  DWORD dwMapping = 0;
  DWORD dwAddress = 0;
  float afProjectionDirection[3] = {0.0f, 0.0f, 0.0f};
  float afProjectionCentre[3] = {0.0f, 0.0f, 0.0f};
  float fProjectionU = 0.0f;
  float fProjectionV = 0.0f;
  BYTE bAnimated = 0;
  SW3AnimatedValue aAnimated[5];
  DWORD dwColorOp = 0;
  DWORD dwColorArg1 = 0;
  DWORD dwColorArg2 = 0;
  DWORD dwColorArg4 = 0;
  DWORD dwAlphaOp = 0;
  DWORD dwAlphaArg1 = 0;
  DWORD dwAlphaArg2 = 0;
  DWORD dwAlphaArg4 = 0;
  D3DXMATRIX TextureMatrix;
};

// A texture the renderer supplies for the shadow-map or fog-map layer, with
// the matrix that projects world positions onto it; the fog provider also
// gives the stage's colour and alpha operation and arguments.
struct SW3MapProvider {
  D3DXMATRIX Matrix;
  IDirect3DTexture9* pTexture = nullptr;
  DWORD adwStageStates[6] = {};
};

// The value of an animated texture-coordinate value at the pass's clocks (in
// milliseconds).
float W3AnimatedValueAt(const SW3AnimatedValue& value, DWORD dwClock1, DWORD dwClock2);
// The frame (0 the texture itself, 1 to n its extra frames) that a layer
// with n extra frames shows at the pass's clocks. Frames per second outside
// 1 to 1000 show frame 0.
INT W3LayerFrame(const SW3MaterialLayer& layer, INT nExtraFrames, DWORD dwClock1, DWORD dwClock2);
// Direct3D values of the layer codes: the texture operation (codes 1 to 25,
// else disable) and a stage argument with its modifier bits.
DWORD W3TextureOpFromCode(DWORD dwCode);
DWORD W3TextureArgFromCode(DWORD dwCode);
// Whether the texture loads with a format that holds alpha (DXT1 does not).
bool W3HasAlphaFormat(CW3Texture* pTexture);

class CW3Material {
 public:
  CW3Material() = default;
  // A full copy: layers, fallback material and shader entry alike.
  CW3Material(const CW3Material& other);
  CW3Material& operator=(const CW3Material& other);
  CW3Material(CW3Material&&) noexcept = default;
  CW3Material& operator=(CW3Material&&) noexcept = default;
  ~CW3Material();

  // One-time preparation when the object is realised: the reduced
  // texture-stage mode, the specular stage in front of the fog map, the
  // reserved layers, texture loading, player colour and the flat-pass
  // material. 0x00048000 or the code of the last texture that failed to load.
  DWORD Prepare(CW3Device* pDevice, CResourceSource* pProvider, INT nGroup, INT nLevels, bool bDeferred);
  // Recomputes the layers' animated bytes and the alpha-blended flag, for
  // this material and its flat-pass material.
  void UpdateLayerFlags();
  void ComputeTextureMatrices(DWORD dwClock1, DWORD dwClock2, const SW3MapProvider* pShadow,
                              const SW3MapProvider* pFog, const D3DMATRIX* pWorld);
  // Copies flags, layers (with their texture references), texture factor,
  // blend codes and the object-shading flag.
  void CopyFrom(const CW3Material& other);

  DWORD m_dwFlags = W3_MATERIAL_DEPTH_WRITE;
  LONG m_iLayerCount = 0;
  SW3MaterialLayer m_Layers[W3_MAX_MATERIAL_LAYERS];
  DWORD m_dwTextureFactorMode = 0;
  DWORD m_dwTextureFactor = 0;
  DWORD m_dwSourceBlend = 4;
  DWORD m_dwDestBlend = 5;
  DWORD m_dwBlendOp = 0;
  BYTE m_bObjectShading = 0;
  // The simpler material drawn while the device's reduced texture-stage mode
  // is on; none when the file gives none.
  std::unique_ptr<CW3Material> m_pFallback;
  // Drawn instead of this material in the flat-colour draws; made by Prepare.
  std::unique_ptr<CW3Material> m_pFlatPass;
  LONG m_iShadowMapLayer = -1;
  LONG m_iFogMapLayer = -1;
  // The material's vertex shaders in the device's material state cache
  // (held from the object's realize to its unload).
  SW3MaterialStateEntry* m_pShaderEntry = nullptr;
  BYTE m_bHardAlpha = 0;
};
