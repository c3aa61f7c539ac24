// The per-object state of one draw: applies materials stage by stage and
// sends a render, stage or sampler state, or a texture binding, only when it
// differs from what it sent last or from the device's defaults.
#pragma once

#include <cstdint>

#include "engine/objects/W3Material.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/win32/Win32Types.h"

class CW3Device;

inline constexpr int W3_PASS_STAGES = 8;

class CW3PassState {
 public:
  explicit CW3PassState(CW3Device* pDevice = nullptr) : m_pDevice(pDevice) {}
  void SetDevice(CW3Device* pDevice) { m_pDevice = pDevice; }

  // Starts a draw of one object. Pass kind 3 assumes depth write off.
  void Begin(DWORD dwPassKind, DWORD dwClock1, DWORD dwClock2, const SW3MapProvider* pShadow, const SW3MapProvider* pFog,
             const D3DMATRIX* pWorld);
  void SetFlatColor(D3DCOLOR color);
  // None resets every state to its default and unbinds the stages; another
  // material (or force) is applied and becomes current unless bKeepPrevious.
  void SetMaterial(CW3Material* pMaterial, bool bForce, bool bKeepPrevious);
  void SetDepthWrite(bool bOn);
  // The alpha-test reference (the second pass of alpha-blended parts).
  void SetAlphaRef(DWORD dwValue);
  void End();

  CW3Material* GetMaterial() const { return m_pMaterial; }
  int GetStagesUsed() const { return m_nStagesUsed; }
  // States and bindings sent to the device since construction.
  int GetSentCount() const { return m_nSent; }

  D3DCOLOR m_dwObjectColor = 0xFFFFFFFFu;
  BYTE m_bFirstLayerOnly = 0;
  BYTE m_bApplyRenderStates = 1;

 private:
  enum EKind : DWORD { RENDER = 1, STAGE = 2, SAMPLER = 3 };
  // What was sent (or is known) of one state in the current pass: valid
  // while its generation is the pass's.
  struct SEntry {
    DWORD value = 0;
    DWORD generation = 0;
    bool bChanged = false;
  };
  static DWORD Key(EKind kind, DWORD stage, DWORD state) { return (kind << 24) | (stage << 16) | state; }
  // The device's default of the state an entry follows (not known for the
  // states a pass never restores) and the state itself.
  struct SSlotDefault {
    bool bKnown = false;
    DWORD value = 0;
    EKind kind = RENDER;
    DWORD stage = 0;
    DWORD state = 0;
  };
  // The index of a state the pass follows in m_Entries; -1 for others.
  static int SlotIndex(EKind kind, DWORD stage, DWORD state);
  // The defaults by entry index (kSlots of them).
  static const SSlotDefault* SlotDefaults();
  // The entry of a state the pass follows; null for others (always sent).
  SEntry* Slot(EKind kind, DWORD stage, DWORD state);
  void Send(EKind kind, DWORD stage, DWORD state, DWORD value);
  // Send with the state's entry (Slot's) looked up already: a value the
  // entry holds already in this pass costs no call.
  void SendTo(SEntry* entry, EKind kind, DWORD stage, DWORD state, DWORD value) {
    if (entry != nullptr && entry->generation == m_dwGeneration && entry->value == value) return;
    SendChanged(entry, kind, stage, state, value);
  }
  void SendChanged(SEntry* entry, EKind kind, DWORD stage, DWORD state, DWORD value);
  void Known(EKind kind, DWORD stage, DWORD state, DWORD value);
  void Render(D3DRENDERSTATETYPE state, DWORD value) { Send(RENDER, 0, state, value); }
  void Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) { Send(STAGE, stage, state, value); }
  void Sampler(DWORD stage, D3DSAMPLERSTATETYPE state, DWORD value) { Send(SAMPLER, stage, state, value); }
  void StageOps(DWORD stage, DWORD colorOp, DWORD colorArg1, DWORD colorArg2, DWORD alphaOp, DWORD alphaArg1,
                DWORD alphaArg2);
  void Bind(DWORD stage, IDirect3DBaseTexture9* pTexture);
  void UnbindStagesInUse(int nAtLeast);
  void Apply(CW3Material& material);
  void ResetDefaults();

  CW3Device* m_pDevice;
  CW3Material* m_pMaterial = nullptr;
  DWORD m_dwClock1 = 0;
  DWORD m_dwClock2 = 0;
  DWORD m_dwPassKind = 0;
  const SW3MapProvider* m_pShadow = nullptr;
  const SW3MapProvider* m_pFog = nullptr;
  D3DMATRIX m_World{};
  int m_nStagesUsed = 0;
  bool m_bFlatOverride = false;
  D3DCOLOR m_dwFlatColor = 0;
  bool m_bFlatStagesSet = false;
  // The followed states: eight render states, and per stage the colour
  // and alpha operations and arguments (stage states 1 to 6) and the
  // address and filter sampler states (1 to 6).
  // One array, render states first, then the stage states and the sampler
  // states stage by stage: an entry's index follows the order of its key.
  static constexpr int kRenderSlots = 8;
  static constexpr DWORD kStateSlots = 7;
  static constexpr int kStageSlots = W3_PASS_STAGES * static_cast<int>(kStateSlots);
  static constexpr int kSlots = kRenderSlots + 2 * kStageSlots;
  SEntry m_Entries[kSlots];
  DWORD m_dwGeneration = 1;
  // The entries this pass sent a value other than the device's default
  // (by index; set since the pass began or the defaults were last
  // restored): what restoring the defaults has to look at.
  std::uint64_t m_aqwOffDefault[(kSlots + 63) / 64] = {};
  const SSlotDefault* m_pDefaults = SlotDefaults();
  IDirect3DBaseTexture9* m_apBound[W3_PASS_STAGES] = {};
  bool m_abBoundKnown[W3_PASS_STAGES] = {};
  // Stages a material change unbinds unless the new material binds them.
  DWORD m_dwUnbindPending = 0;
  int m_nSent = 0;
};
