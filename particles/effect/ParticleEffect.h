// One particle effect as the 3D engine holds it: the script text read from
// an effect file, the node table and layers its script compiles into, the
// track, the owner's transform and clock, the per-draw settings and the
// five fog words.
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "engine/W3FogParams.h"
#include "particles/effect/EffectChunks.h"
#include "particles/effect/EffectCurve.h"
#include "particles/effect/LayerParameter.h"
#include "particles/effect/PmsNode.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CGroundDecalRenderer;
class CParticleLayer;
class CResourceSource;
class CW3Device;
class CW3LineStrip;
class CW3Object;
class CW3SpriteBatch;

// What the caller of a drawing hands the effect (the defaults are those of
// a new record and those put back after every drawing). Sixteen words in
// this order; words 9 and 15 are pointers. Callers copy it whole.
struct SParticleDrawSettings {
  DWORD dwPassFlags = 0;  // bit 0 filter by pass, bit 1 the ground pass
  DWORD dwPassMode = 0;
  float fEffectScale = 1.0f;
  float fFade = 1.0f;
  DWORD dwReserved = 0;
  INT iStopTime = -1;  // ms of the layer clock; -1 while not stopping
  D3DCOLOR dwInstanceColour = 0xFFFFFFFFu;
  float fWindDirection = 0.0f;
  float fWindStrength = 0.0f;
  CW3Object* pModel = nullptr;  // whose named nodes the dummy name is matched against
  INT iAnimation = -1;
  INT iFrame = 0;
  INT iBlendAnimation = -1;
  INT iBlendFrame = 0;
  float fBlendWeight = 0.0f;
  IParticleValueSource* pValueSource = nullptr;
};

// Pass flags of the per-draw settings.
inline constexpr DWORD kParticlePassFilter = 0x1;
inline constexpr DWORD kParticlePassGround = 0x2;
// The pass mode that draws an all-ground effect in the normal pass.
inline constexpr DWORD kParticlePassModeNormal = 3;
// How many effects may draw (or update) one inside the other, through
// object layers whose objects are effects.
inline constexpr int kParticleEffectNesting = 4;
// The seed a new effect draws with (its random-table offset is seed AND 1023).
inline constexpr DWORD kParticleEffectSeed = 0x3F7FAC43u;

class CParticleEffect {
 public:
  CParticleEffect();
  CParticleEffect(const CParticleEffect&) = delete;
  CParticleEffect& operator=(const CParticleEffect&) = delete;
  virtual ~CParticleEffect();

  // The device, the sprite batch the layers draw with, and the two
  // providers and the group that the owning object hands on.
  void Bind(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pFallback, CResourceSource* pMain,
            INT_PTR group);
  // The name of the owner's node the effect is attached at (not copied; the
  // owner keeps it alive); null for none.
  void SetDummyName(const char* pszName) { m_pszDummyName = pszName; }
  const char* GetDummyName() const { return m_pszDummyName; }
  // The selected dummy becomes the index of the per-draw model's named node
  // of that name when the per-draw animation exists and the node lies below
  // its node count; -1 otherwise.
  void SelectDummy();
  // Reads an effect file from memory and keeps the name. 0 on success;
  // E_FAIL (0x80004005) when the data does not begin with a whole 'EFX '
  // header, and the effect is then left cleared. The top-level chunks are
  // walked until the 'EFX ' size or the data ends: 'ESCR' with a non-zero
  // size becomes the script (a later one replaces it), 'CRLS' becomes the
  // curve list (a later one replaces it), every other chunk is passed over
  // by its size; a chunk that runs past the end of either ends the walk.
  // The script is then compiled (g_PmsCompiler); a script with errors
  // leaves the effect without layers and the load still answers 0.
  DWORD Load(const void* pData, UINT uSize, const char* pszName);
  // Empties the name, the script, the clock, the layers, the curves and the
  // node table, and the flags the script set.
  void Clear();

  // The curves the file holds, and the compiled expression trees.
  CCurveList& GetCurves() { return m_Curves; }
  const CCurveList& GetCurves() const { return m_Curves; }
  CPmsNodeTable& GetNodes() { return m_Nodes; }
  // What "get" asks; none by default.
  void SetValueSource(IParticleValueSource* pSource) { m_pValueSource = pSource; }
  IParticleValueSource* GetValueSource() const { return m_pValueSource; }

  // Sets the clock: an unlimited effect (length 0) runs on milliseconds, a
  // finite one on frames (30 a second). Answers the clock in milliseconds.
  INT SetTime(INT nFrame, INT nMilliseconds);
  // Draws the layers with the transform: skipped by the pass filter of the
  // per-draw settings, from inside the effect's own drawing or update (an
  // object layer whose object is this effect again) and below
  // kParticleEffectNesting effects drawing one inside the other; otherwise the device's 3-D blend preset, the stencil
  // switched off, the dummy selected and the layers drawn. The stencil
  // switch and the per-draw settings (back to their defaults) are restored
  // even when a device call throws.
  void Render(const D3DMATRIX* pWorld, D3DCOLOR colour, float fB, float fC);
  // Whether the pass filter of the per-draw settings lets the effect draw.
  bool PassesFilter() const;
  // The layers' drawing: fill mode, alpha reference 0, the table offset of
  // the seed, the draw colour, instance colour and scale as variables, and
  // each enabled layer with the random numbers reset before it. The alpha
  // reference is restored even when a device call throws.
  void RenderLayers(D3DCOLOR colour, float fB, float fC);
  // Takes the transform and updates every layer; the last layer's result
  // (0 without layers). Skipped, answering 0, where Render is.
  DWORD Update(const D3DMATRIX* pWorld, DWORD dwValue);
  // The owner's transform: kept, and split into the effect matrix (the
  // per-axis scales on the diagonal and the translation, no rotation); each
  // layer is placed by the caller's matrix when it uses the world rotation,
  // by the effect matrix otherwise.
  void SetTransform(const D3DMATRIX* pWorld);
  void SetTargetObject(CW3LineStrip* pStrip);
  // The longest of the layers' own lengths in milliseconds, 0 without
  // layers; evaluated the same whatever was drawn before.
  DWORD GetLength() const;
  // The clock's length ("GlobalLengthInMS"): 0 runs the clock on
  // milliseconds, any other on frames.
  DWORD GetClockLength() const { return m_dwClockLength; }
  void SetClockLength(DWORD dwMilliseconds) { m_dwClockLength = dwMilliseconds; }
  // Sets a constant of the node table, or the constant operand of a "="
  // node; false for a missing name or another node.
  bool SetVariable(const char* pszName, float value);
  // The seed that picks the random-table offset of this instance.
  void SetSeed(DWORD seed) { m_dwSeed = seed; }
  DWORD GetSeed() const { return m_dwSeed; }
  // Draws every layer as white wireframe.
  void SetWireframe(bool on) { m_bWireframe = on; }
  bool GetWireframe() const { return m_bWireframe; }
  // World rendering's decal renderer, through which the ground layers draw.
  void SetGroundDecalRenderer(CGroundDecalRenderer* pRenderer) { m_pGroundDecals = pRenderer; }
  CGroundDecalRenderer* GetGroundDecalRenderer() const { return m_pGroundDecals; }
  // The five fog words; null switches the fog off and keeps the rest.
  void SetFog(const SW3FogParams* pFog);
  const SW3FogParams& GetFog() const { return m_Fog; }

  // The layers in script order, and the 3-D object a layer draws.
  int GetLayerCount() const { return static_cast<int>(m_Layers.size()); }
  CParticleLayer* GetLayer(int iLayer) const;
  CW3Object* GetLayerObject(int iLayer) const;
  // Attaches the layer to what the effect was bound with and appends it
  // (owned); a second-pass layer is counted.
  void AddLayer(CParticleLayer* pLayer);
  // Releases and deletes every layer.
  void ClearLayers();
  // Every layer and track parameter bound to old is bound to new.
  void RebindParameters(CPmsNode* pOld, CPmsNode* pNew);

  CParticleTrack& GetTrack() { return m_Track; }
  bool GetUseTrack() const { return m_bUseTrack; }
  void SetUseTrack(bool on) { m_bUseTrack = on; }
  bool GetUseWind() const { return m_bUseWind; }
  // Stores the flag in the effect and in every layer.
  void SetWindParam(bool on);
  // The wind of the per-draw settings: the direction is a fraction of a
  // full turn, the strength the vector's length.
  D3DXVECTOR3 GetWindVector() const;
  bool GetDrawAfterObject() const { return m_bDrawAfterObject; }
  void SetDrawAfterObject(bool on) { m_bDrawAfterObject = on; }
  // The script's "DummyName".
  const std::string& GetCompiledDummyName() const { return m_strCompiledDummyName; }
  void SetCompiledDummyName(const std::string& name) { m_strCompiledDummyName = name; }
  int GetGroundLayerCount() const { return m_nGroundLayers; }
  // The node of the per-draw model the effect is attached at; -1 for none.
  int GetSelectedDummy() const { return m_iSelectedDummy; }
  void SetSelectedDummy(int node) { m_iSelectedDummy = node; }
  SParticleDrawSettings& GetDrawSettings() { return m_DrawSettings; }
  const SParticleDrawSettings& GetDrawSettings() const { return m_DrawSettings; }

  const CXxxString& GetName() const { return m_strName; }
  INT_PTR GetGroup() const { return m_Group; }
  // The script text; empty when the file holds none.
  const char* GetScript() const { return m_Script.empty() ? "" : m_Script.data(); }
  INT GetTime() const { return m_nTime; }
  INT GetFrame() const { return m_nFrame; }
  CW3Device* GetDevice() const { return m_pDevice; }
  CW3SpriteBatch* GetSpriteBatch() const { return m_pSpriteBatch; }
  CResourceSource* GetMainProvider() const { return m_pMain; }
  CResourceSource* GetFallbackProvider() const { return m_pFallback; }
  CW3LineStrip* GetTargetObject() const { return m_pTargetStrip; }
  const D3DXMATRIX& GetEffectMatrix() const { return m_EffectMatrix; }
  const D3DMATRIX* GetCallerMatrix() const { return m_pCallerMatrix; }
  INT GetWallTime() const { return m_nWallTime; }
  INT GetWallFrames() const { return m_nWallFrames; }

 private:
  CXxxString m_strName;
  INT m_nTime = 0;
  INT m_nFrame = 0;
  INT m_nWallTime = 0;
  INT m_nWallFrames = 0;
  CW3Device* m_pDevice = nullptr;
  CW3SpriteBatch* m_pSpriteBatch = nullptr;
  CResourceSource* m_pFallback = nullptr;
  CResourceSource* m_pMain = nullptr;
  INT_PTR m_Group = 0;
  std::vector<char> m_Script;  // with its terminating zero
  const D3DMATRIX* m_pCallerMatrix = nullptr;
  D3DXMATRIX m_EffectMatrix;
  CW3LineStrip* m_pTargetStrip = nullptr;
  DWORD m_dwClockLength = 0;
  DWORD m_dwSeed = kParticleEffectSeed;
  bool m_bWireframe = false;
  bool m_bBusy = false;  // drawing or updating its layers
  const char* m_pszDummyName = nullptr;
  CGroundDecalRenderer* m_pGroundDecals = nullptr;
  SW3FogParams m_Fog;
  CCurveList m_Curves;
  CPmsNodeTable m_Nodes;
  IParticleValueSource* m_pValueSource = nullptr;
  std::vector<CParticleLayer*> m_Layers;
  CParticleTrack m_Track{this};
  bool m_bUseTrack = false;
  bool m_bUseWind = false;
  bool m_bDrawAfterObject = true;
  std::string m_strCompiledDummyName;
  int m_nGroundLayers = 0;
  int m_iSelectedDummy = -1;
  SParticleDrawSettings m_DrawSettings;
};
