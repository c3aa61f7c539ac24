// The attachments of a visual entity: effects and sub-objects placed
// relative to their owner (damage smoke, construction scaffolds, production
// glows, trigger markers, decorations at model nodes, effects bound to an
// animation), each with its own object, start time, matrix, lifetime and
// one state per view of the owner.
#pragma once

#include <vector>

#include "core/containers/VElementChain.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"
#include "world/visual/W3ObjectUses.h"

class CXxxMemStream;
class W3StringTable;
struct CW3ObjectInstance;
struct SEntityType;

// Attachment flags.
inline constexpr DWORD kW3AttTrigger = 0x1;
inline constexpr DWORD kW3AttFinished = 0x2;  // in a view state only
inline constexpr DWORD kW3AttStopping = 0x4;
inline constexpr DWORD kW3AttLoop = 0x10;
inline constexpr DWORD kW3AttStage = 0x20;
inline constexpr DWORD kW3AttStarted = 0x40;  // in a view state only
inline constexpr DWORD kW3AttAdded = 0x80;
inline constexpr DWORD kW3AttTimed = 0x100;
inline constexpr DWORD kW3AttBuild = 0x200;
inline constexpr DWORD kW3AttDecoration = 0x400;
inline constexpr DWORD kW3AttHidden = 0x800;
inline constexpr DWORD kW3AttUpgrade = 0x1000;
inline constexpr DWORD kW3AttProduce = 0x2000;
inline constexpr DWORD kW3AttBuildCurrent = 0x4000;
inline constexpr DWORD kW3AttIdle = 0x8000;
inline constexpr DWORD kW3AttAnimBound = 0x10000;
inline constexpr DWORD kW3AttGarrison = 0x20000;
inline constexpr DWORD kW3AttUpgradeCurrent = 0x40000;

// A stop with this fade ends at the next update; a fade of 0 lasts this
// long.
inline constexpr DWORD kW3FadeAtOnce = 1;
inline constexpr DWORD kW3DefaultFadeMs = 5000;
// Bytes of a saved attachment record without its view states, and of one
// view state.
inline constexpr DWORD kW3AttRecordBytes = 113;
inline constexpr DWORD kW3AttStateBytes = 16;

// The length of an object's animation in ms: (frame count + 1) x 33.333
// rounded; 0 without an object; -1 when the frame count is not valid.
LONG W3AnimLengthMs(const CW3ObjectInstance* anim);

// The type of an attachment: its flags (4: fades in over its delay and is
// not held to the first of the added attachments; 8: turned by the wind's
// direction; 0x40 shown, 0x800 hidden among the marked attachments) and its
// delay in ms. No saved record carries it; an attachment without one is
// drawn as shown, unturned and without a fade-in.
inline constexpr DWORD kW3AttTypeFadesIn = 0x4;
inline constexpr DWORD kW3AttTypeWindTurned = 0x8;
inline constexpr DWORD kW3AttTypeShown = 0x40;
inline constexpr DWORD kW3AttTypeHidden = 0x800;
struct SW3AttachmentType {
  DWORD dwFlags = 0;
  DWORD dwDelay = 0;
};

// What one view shows of an attachment.
struct SW3AttachmentState {
  DWORD Flags = 0;
  DWORD Elapsed = 0;
  float fPos = 0.0f;
  DWORD StopElapsed = 0;
};

class CW3EntityDummy final : public _VElement {
 public:
  CW3EntityDummy() = default;
  // With one state per view of the owner (at least one).
  CW3EntityDummy(int viewCount, CW3ObjectInstance* object, DWORD startTime, const D3DXMATRIX* local, DWORD flags);
  CW3EntityDummy(const CW3EntityDummy&) = delete;
  CW3EntityDummy& operator=(const CW3EntityDummy&) = delete;

  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CW3EntityDummy)); }
  const char* GetClassName() const override { return "CW3EntityDummy"; }

  // Markers.
  void MarkStage(BYTE stage) { Flags |= kW3AttStage; Stage = stage; }
  void MarkBuild(BYTE phase, bool current) { Flags |= kW3AttBuild | (current ? kW3AttBuildCurrent : 0); Stage = phase; }
  void MarkDecoration(BYTE group) { Flags |= kW3AttDecoration; Stage = group; }
  void SetHidden(bool hidden) { Flags = hidden ? (Flags | kW3AttHidden) : (Flags & ~kW3AttHidden); }
  void MarkUpgrade(BYTE phase, bool current) { Flags |= kW3AttUpgrade | (current ? kW3AttUpgradeCurrent : 0); Stage = phase; }
  void MarkProduction() { Flags |= kW3AttProduce; }
  void MarkGarrison() { Flags |= kW3AttGarrison; }
  void MarkIdle() { Flags |= kW3AttIdle; }
  void MarkAnimationBound(float speed) { Flags |= kW3AttAnimBound; fSpeed = speed; }
  void MarkTrigger(DWORD uid, DWORD elementFlags, const SEntityType* definition, float value, const EntityId& target);

  // Asks the attachment to stop: fade 0 lasts 5,000 ms, 1 ends at the
  // next update. A second stop changes nothing.
  void Stop(DWORD fade);
  // Stops by itself after the lifetime (0: the object's animation length,
  // 5,000 ms when that is not valid).
  void SetTimed(DWORD lifetime);
  void SelectView(int index, BYTE player);
  // The selected state at the present game time.
  void UpdateState();
  bool IsFinished() const;
  // State 0 stays the model of n states; every state but the last copies it.
  void SetViewCount(int n);
  void CopyState(int a, int b);
  void CopyFrom(const CW3EntityDummy& other);
  // The element's own record stays reachable beside the string-table form.
  using _VElement::Serialize;
  // The saved record; reading throws 0x80048005 on a cut record.
  void Serialize(CXxxMemStream& stream, W3StringTable& strings);

  DWORD Flags = 0;
  CW3ObjectInstance* pObject = nullptr;
  DWORD StartTime = 0;
  D3DXMATRIX Local;
  DWORD StopTime = 0;
  DWORD Fade = 0;
  DWORD TriggerUid = 0;
  DWORD TriggerFlags = 0;
  const SEntityType* pTriggerDef = nullptr;
  // The attachment's type (null: none; not saved).
  const SW3AttachmentType* pType = nullptr;
  float fTriggerValue = 0.0f;
  EntityId TargetId;
  BYTE Stage = 0;
  std::vector<SW3AttachmentState> States;
  SW3AttachmentState* pState = nullptr;
  float fSpeed = 1.0f;
  WORD ViewMask = 0;
  BYTE ViewPlayer = 0;
  // The object loaded for the attachment when it was read from a saved
  // game; given back when the attachment goes.
  W3ObjectUses Uses;
};

// The fade of a stop over the attachment's own animation length, at most
// cap ms (0: no limit).
DWORD W3AttachmentFade(const CW3EntityDummy& attachment, DWORD cap);
