// The animated head of the unit the player looks at: a 3-D object view
// that plays the head's idle animation, switches to its talk animation
// while the unit speaks (blending in over 200 ms and back over 500 ms), can
// be held on a speaker by scenario triggers, lights buildings, and draws
// the head's attachments. The HUD has one ("UnitPortrait"); triggers make
// talking-portrait windows ("IngameUnitPortrait" and a digit) that may
// close themselves at a game time.
#pragma once

#include "gui/controls/GuiWoView.h"
#include "platform/win32/Win32Types.h"

class CMap;
class CW3Object;
class CW3Texture;
class CGuiObject;
struct CW3ObjectInstance;
struct SEntity;
struct SEntityType;

inline constexpr char UNITPORTRAIT_NAME[] = "UnitPortrait";
inline constexpr SRect UNITPORTRAIT_RECT{17, 827, 200, 1010};
// SetModel's answer while a hold or a talk refuses the change.
inline constexpr INT UNITPORTRAIT_E_REFUSED = 0x48000;
inline constexpr DWORD UNITPORTRAIT_BLEND_IN_MS = 200;
inline constexpr DWORD UNITPORTRAIT_BLEND_OUT_MS = 500;
// A right press follows the unit this long.
inline constexpr DWORD UNITPORTRAIT_FOLLOW_MS = 86400000;
// The race whose buildings are lit with the fixed presets.
inline constexpr DWORD UNITPORTRAIT_LIT_RACE = 0x0CB88AD3;
inline constexpr LONG UNITPORTRAIT_LIT_PRESET = 6;
inline constexpr LONG UNITPORTRAIT_FIRST_FRAME = 4;
inline constexpr int UNITPORTRAIT_ANIM_IDLE = 0;
inline constexpr int UNITPORTRAIT_ANIM_TALK = 1;

// The draw state a drawable instance keeps: sixteen words (the tenth and
// the last are pointers), filled by default construction as the renderer
// starts from, and the renderer's per-instance word beside them.
struct SObjectDrawState {
  LONG lWord0 = 0;
  LONG lWord1 = 0;
  float fWord2 = 1.0f;
  float fWord3 = 1.0f;
  LONG lWord4 = 0;
  LONG lWord5 = -1;
  LONG lWord6 = -1;
  LONG lWord7 = 0;
  LONG lWord8 = 0;
  void* pWord9 = nullptr;
  LONG lWord10 = -1;
  LONG lWord11 = 0;
  LONG lWord12 = -1;
  LONG lWord13 = 0;
  LONG lWord14 = 0;
  void* pWord15 = nullptr;
  DWORD dwRendererWord = 0;
};

// A light record of the map environment for a building.
struct SPortraitLight {
  bool bEnabled = false;
  LONG iPresetB = 0;
  LONG iPresetC = 0;
  float fWeight = 0.0f;
};

// The light record of a map's environment at a game time: the map made the
// environment's current one and its object light set blended; false
// without an environment or without the record.
bool UnitPortraitEnvironmentLight(CMap* map, DWORD gameTime, SPortraitLight* light);

// What the portrait asks of the game; the default reaches the game server,
// the selection, the renderer and the map view; tests install their own.
class IUnitPortraitCalls {
 public:
  virtual ~IUnitPortraitCalls() = default;
  // The game time in ms (0 without a game server).
  virtual DWORD GameTime();
  // The game server's frame counter (0 without one).
  virtual LONG ServerFrame();
  // The selection's current entry as a live entity, or null.
  virtual SEntity* CurrentEntity();
  // Whether a speaker is the current entity's very entity.
  virtual bool IsCurrentEntity(const SEntity* speaker);
  virtual void FocusSelection();
  virtual void FollowCurrent(DWORD duration);
  // The light record of the building's map environment now (false: the
  // renderer, its light or the record is missing).
  virtual bool GetBuildingLight(SEntity* building, SPortraitLight* light);
  // The renderer's light on (with the presets and weight) or off.
  virtual void SetLight(CW3Object* model, bool on, LONG presetB, LONG presetC, float weight);
  virtual CW3Texture* GetHeadPicture(const SEntityType* type);
  virtual DWORD GetEntityColour(const SEntity* entity);
  // The draw-state record of an instance (null: it has none) and the
  // renderer's per-instance word.
  virtual SObjectDrawState* GetDrawState(CW3ObjectInstance* instance);
  virtual DWORD GetRendererWord();
  // A number from 0 to 32767, from the portraits' own generator.
  virtual int Random();
};
IUnitPortraitCalls& UnitPortraitCalls();
// Null brings the default back.
void SetUnitPortraitCalls(IUnitPortraitCalls* calls);

class CUnitPortrait : public CGuiWoView {
 public:
  // The HUD's portrait.
  CUnitPortrait();
  // A talking-portrait window: its layout "Gui\Gameui\<name>.xml", then
  // Open(model, seconds).
  CUnitPortrait(const char* name, const SRect& rect, CW3Object* model, DWORD seconds);
  ~CUnitPortrait() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;
  // Refused (UNITPORTRAIT_E_REFUSED) during a hold, or for the same model
  // while it talks or blends.
  INT SetWorldObject(CW3Object* object, INT animation) override;
  INT SetModel(CW3Object* object, INT animation) { return SetWorldObject(object, animation); }
  // The head's parts and a building's living visual, after the model.
  void DrawOverObject() override;

  void Open(CW3Object* model, DWORD seconds);
  void SetCloseTime(DWORD ms);
  void Hold(DWORD ms, const SEntityType* type);
  void Talk(DWORD duration, bool ignoreHold);
  void OnUnitSpeaks(const SEntity* speaker, DWORD duration);
  bool IsTalking() const;
  void SetPaused(bool pause);
  void SetMipBias(float bias) { m_fMipBias = bias; }
  // The instance's draw state reset to the portrait's values.
  static void ResetDrawState(CW3ObjectInstance* instance);

  DWORD GetCloseTime() const { return m_dwCloseTime; }
  DWORD GetTalkStart() const { return m_dwTalkStart; }
  DWORD GetTalkDuration() const { return m_dwTalkDuration; }
  DWORD GetBlendStart() const { return m_dwBlendStart; }
  INT GetBlendFromFrame() const { return m_nBlendFromFrame; }
  INT GetBlendFromAnimation() const { return m_nBlendFromAnimation; }
  bool GetSkipNextBlend() const { return m_bSkipNextBlend; }
  DWORD GetPauseTick() const { return m_dwPauseTick; }
  DWORD GetHoldUntil() const { return m_dwHoldUntil; }
  const SEntityType* GetHoldType() const { return m_pHoldType; }
  INT GetFrameOffset() const { return m_nFrameOffset; }
  float GetMipBias() const { return m_fMipBias; }
  // What the last Draw did (for the tests): 0 nothing, 1 the view without
  // its model, 2 the head picture, 3 the view, 4 the view lit, 5 the view
  // blending; the blend weight of the last blending draw.
  int GetLastDraw() const { return m_iLastDraw; }
  float GetLastBlendWeight() const { return m_fLastBlendWeight; }

 private:
  void StartTalk(DWORD now, DWORD duration);
  void DrawView();
  bool IsHeld(DWORD gameTime) const { return gameTime < m_dwHoldUntil; }

  DWORD m_dwCloseTime = 0;
  DWORD m_dwTalkStart = 0;
  DWORD m_dwTalkDuration = 0;
  DWORD m_dwBlendStart = 0;
  INT m_nBlendFromFrame = 0;
  INT m_nBlendFromAnimation = 0;
  bool m_bSkipNextBlend = false;
  DWORD m_dwPauseTick = 0;
  DWORD m_dwHoldUntil = 0;
  const SEntityType* m_pHoldType = nullptr;
  int m_iLastDraw = 0;
  float m_fLastBlendWeight = 0.0f;
};

// Makes the HUD's portrait on the parent (the HUD's desktop) with the mip
// bias of gfx_MipBiasForUnitPortrait; the interface keeps the pointer.
CUnitPortrait* CreateUnitPortrait(CGuiObject* parent);
// The model and animation of an entity type's head: the first visual of
// its vsHead (null: none).
CW3Object* UnitPortraitHeadModel(const SEntityType* type);
