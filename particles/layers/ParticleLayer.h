// The base of the particle layers: one emitter of an effect with its name,
// its parameters (each bound to an expression of the effect's node table),
// its blend mode, length and play mode, and the flags that tie it to the
// owner's model (the effect's dummy node, a named control node, the
// owner's world rotation). The kinds add their parameter lists and their
// drawing.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/W3FogParams.h"
#include "engine/device/W3DeviceResource.h"
#include "particles/effect/LayerParameter.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"

class CParticleEffect;
class CPmsNode;
class CResourceSource;
class CW3AnimSet;
class CW3Device;
class CW3LineStrip;
class CW3Object;
class CW3SpriteBatch;
struct SParticleDrawSettings;

enum EParticlePlayMode : LONG {
  PARTICLE_PLAY_ONCE = 0,
  PARTICLE_PLAY_ONCE_WITH_LAST_FRAME = 1,
  PARTICLE_PLAY_LOOP = 2,
  PARTICLE_PLAY_PING_PONG = 3,
  PARTICLE_PLAY_UNLIMITED = 4,
  PARTICLE_PLAY_REVERSE_ONCE = 5,
  PARTICLE_PLAY_REVERSE_LOOP = 6,
};

// What the play modes answer once a layer has ended.
inline constexpr float kParticleLayerEnded = -11.0f;

// The animations of the per-draw model that node matrices are read from.
struct SParticleAnimSource {
  CW3AnimSet* pAnimSet = nullptr;
  LONG nAnimations = 0;
  LONG nFrames = 0;  // of the per-draw animation
};

// Which parts of a node's matrix apply, and the parts of its last
// decomposition.
struct SParticleNodeParts {
  BYTE bUseScale = 1;
  BYTE bUseRotation = 1;
  BYTE bUseTranslation = 1;
  D3DXVECTOR3 vScale{1.0f, 1.0f, 1.0f};
  D3DXVECTOR3 vTranslation{0.0f, 0.0f, 0.0f};
  D3DXMATRIX Rotation;
  SParticleNodeParts() { D3DXMatrixIdentity(&Rotation); }
};

class CParticleLayer : public CW3DeviceResource {
 public:
  // Copies the name, builds the kind's parameters from its table and
  // registers them: full names "<layer>.<short name>", each default node
  // added to the effect's node table. A null name is empty.
  CParticleLayer(CParticleEffect* pEffect, const char* pszName, std::span<const SLayerParameterInfo> params,
                 DWORD dwTypeTag);
  CParticleLayer(const CParticleLayer&) = delete;
  CParticleLayer& operator=(const CParticleLayer&) = delete;
  // Leaves the device's list, frees the name and the parameters.
  virtual ~CParticleLayer();

  // The device's hooks around a reset.
  DWORD ReleaseDeviceData() override {
    OnDeviceLost();
    return XXX_OK;
  }
  DWORD RestoreDeviceData() override { return OnDeviceReset(); }

  virtual void OnDeviceLost() {}
  virtual DWORD OnDeviceReset() { return XXX_OK; }
  // The kind's parameters from its table, each with a default node made for
  // it (a constant, or a text node without text), named by the short name.
  virtual void BuildParameters();
  // The play-mode function with the layer's length and play mode.
  virtual float GetTimeValue(DWORD dwMilliseconds) const;
  // Frees the name and the parameter table.
  virtual void ReleaseResources();
  // Stores the four values and joins the device's resource list.
  virtual void Attach(CW3Device* pDevice, CW3SpriteBatch* pSpriteBatch, CResourceSource* pLoader,
                      CResourceSource* pModel);
  virtual void Detach();
  virtual DWORD GetLength() const { return 0; }
  // The common names set their fields from the value at (0, 0): flags are
  // the value != 0, "Length" truncated (negative: 0), "PlayMode" truncated
  // (above 6 as an unsigned number: 0). Other names change nothing.
  virtual bool OnParameterBound(int index);
  virtual void Render(INT /*time*/, bool /*useTrack*/, D3DCOLOR /*colour*/, float /*brightness*/,
                      float /*opacity*/) {}
  virtual void DrawPath(bool /*useTrack*/, float /*value*/) {}
  virtual bool IsSecondPassLayer() const { return false; }
  virtual INT QueryCount(INT /*time*/) { return 0; }
  virtual void OnCompiled() {}
  virtual CW3Object* GetObject() const { return nullptr; }
  virtual DWORD Update(INT /*time*/, DWORD /*value*/, bool /*useTrack*/) { return 0; }
  virtual DWORD GetTypeTag() const { return m_dwTypeTag; }

  // Binds every parameter to the node of its name; false at the first name
  // the effect's table lacks.
  bool BindParameters();
  // Binds the parameter to the node (its name with it).
  void BindParameter(int index, CPmsNode* pNode);
  // Parameters bound to old are bound to new (its name with it).
  void RebindNode(CPmsNode* pOld, CPmsNode* pNew);
  float GetParam(int index, float x, LONG t) const;
  // The text of the parameter when its node is a text node, else null.
  const char* GetTextParam(int index) const;
  // The index of the parameter of that short name, or -1.
  int FindParam(const char* pszShortName) const;
  int GetParamCount() const { return static_cast<int>(m_Params.size()); }
  const CLayerParameter& GetParameter(int index) const { return m_Params[static_cast<std::size_t>(index)]; }

  // The stop time of the per-draw settings is set and lies before birth.
  bool IsPastStopTime(INT birthTime) const;
  // The control node of that name in the per-draw animation, -1 for none;
  // kept as the layer's control node.
  int FindControl(const char* pszName);
  bool GetDummyMatrix(INT ageMs, D3DXMATRIX* pOut);
  bool GetControlMatrix(INT ageMs, D3DXMATRIX* pOut);

  // Around drawing: the blend mode's states, and for an additive layer the
  // effect's fog taken off the sprite batch and given back.
  void BeginBlend();
  void EndBlend();

  // Inspection tools.
  void CollapseAssignments();
  static void PrintExpression(const CPmsNode* pNode, std::string* pText);
  void PrintParameters(std::string* pText) const;
  void DumpParameterCode(std::string* pText) const;

  // The node of that name in the animation's node list (same length and
  // characters), -1 for none or an animation outside the set.
  static int FindNodeIn(const SParticleAnimSource& source, LONG animation, const char* pszName);
  // A node's matrix in the per-draw pose aged by ageMs: the whole matrix
  // when all three parts are used, else the parts used (kept in parts).
  static bool NodeMatrix(const SParticleAnimSource& source, const SParticleDrawSettings& settings, INT ageMs,
                         int node, SParticleNodeParts* parts, D3DXMATRIX* pOut);
  // PlayModeTime(length, t, mode).
  static float PlayModeTime(DWORD length, DWORD t, LONG mode);

  const std::string& GetName() const { return m_strName; }
  CParticleEffect* GetEffect() const { return m_pEffect; }
  DWORD GetBlendMode() const { return m_dwBlendMode; }
  void SetBlendMode(DWORD mode) { m_dwBlendMode = mode; }
  INT GetLayerLength() const { return m_nLength; }
  void SetLayerLength(INT length) { m_nLength = length; }
  LONG GetPlayMode() const { return m_lPlayMode; }
  bool IsEnabled() const { return m_bEnabled != 0; }
  void SetEnabled(bool on) { m_bEnabled = on ? 1 : 0; }
  void SetUseWind(bool on) { m_bUseWind = on ? 1 : 0; }
  bool GetUseWind() const { return m_bUseWind != 0; }
  bool GetUseWorldRotation() const { return m_bUseWorldRotation != 0; }
  bool GetDeathWithFade() const { return m_bDeathWithFade != 0; }
  bool GetDeathWithLast() const { return m_bDeathWithLast != 0; }
  bool GetFollowDummy() const { return m_bFollowDummy != 0; }
  bool GetFollowControl() const { return m_bFollowControl != 0; }
  const SParticleNodeParts& GetDummyParts() const { return m_Dummy; }
  const SParticleNodeParts& GetControlParts() const { return m_Control; }
  int GetControlNode() const { return m_iControlNode; }
  void SetPlacementMatrix(const D3DXMATRIX* pMatrix) { m_pPlacement = pMatrix; }
  const D3DXMATRIX* GetPlacementMatrix() const { return m_pPlacement; }
  void SetTargetObject(CW3LineStrip* pStrip) { m_pTargetObject = pStrip; }
  CW3LineStrip* GetTargetObject() const { return m_pTargetObject; }
  const SW3FogParams& GetSavedFog() const { return m_SavedFog; }
  CW3Device* GetDevice() const { return m_pDevice; }
  CW3SpriteBatch* GetSpriteBatch() const { return m_pSpriteBatch; }

 protected:
  // The per-draw model's animations (none without a model).
  SParticleAnimSource GetAnimSource() const;

  CParticleEffect* m_pEffect;
  std::span<const SLayerParameterInfo> m_ParamInfo;
  DWORD m_dwTypeTag;
  std::string m_strName;
  std::vector<CLayerParameter> m_Params;
  DWORD m_dwBlendMode = 0;
  SW3FogParams m_SavedFog;
  INT m_nLength = 1000;
  BYTE m_bEnabled = 1;
  BYTE m_bUseWorldRotation = 1;
  BYTE m_bDeathWithFade = 0;
  BYTE m_bDeathWithLast = 1;
  BYTE m_bFollowDummy = 0;
  SParticleNodeParts m_Dummy;
  int m_iControlNode = -1;
  BYTE m_bFollowControl = 0;
  SParticleNodeParts m_Control;
  BYTE m_bUseWind = 0;
  const D3DXMATRIX* m_pPlacement = nullptr;
  CW3LineStrip* m_pTargetObject = nullptr;
  CW3Device* m_pDevice = nullptr;
  CW3SpriteBatch* m_pSpriteBatch = nullptr;
  CResourceSource* m_pLoader = nullptr;
  CResourceSource* m_pModel = nullptr;
  LONG m_lPlayMode = 0;
};
