// The trigger actions that change only what one machine shows: the camera,
// the local selection and the countdown line. Every machine runs them as it
// runs every action (random points are drawn alike everywhere), and each
// body then asks whether the action addresses this machine's player before
// it touches the view. The selection of a remote player is sent to that
// player's machine instead.
//
// The camera and the selection belong to the interface, which installs the
// hooks below; without them the bodies change nothing.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"
#include "triggers/TriggerUnitActions.h"
#include "triggers/elements/TriggerElement.h"
#include "world/entities/EntityRefs.h"

struct SScenarioCamera;

// The most entities a selection or a camera follow takes.
inline constexpr int kTriggerViewEntityLimit = kEntityIdGroupSize;
inline constexpr int kTriggerCameraNameSize = 256;
// UI texts of the countdown line.
inline constexpr int kTriggerUiTextMinutes = 266;
inline constexpr int kTriggerUiTextSeconds = 267;
inline constexpr DWORD kTriggerCountdownShowMs = 2000;

// What the interface provides for the camera of this machine. Times are in
// ms; 0 acts at once.
struct STriggerCameraHooks {
  void (*pfnMoveTo)(const MapPos& pos, DWORD timeMs) = nullptr;
  void (*pfnSetLock)(bool locked) = nullptr;
  void (*pfnZoom)(float zoom, DWORD timeMs, bool breakable) = nullptr;
  void (*pfnFieldOfView)(float fieldOfView, DWORD timeMs, bool breakable) = nullptr;
  void (*pfnSetIdle)(bool on) = nullptr;
  void (*pfnReset)() = nullptr;
  // The scenario camera's map becomes the shown one; its angles, position
  // and distances are blended in over the duration.
  void (*pfnSetToCamera)(const SScenarioCamera& camera, DWORD durationMs) = nullptr;
  void (*pfnFollow)(const SEntityIdGroup& group, DWORD timeMs) = nullptr;
  void (*pfnStopFollow)() = nullptr;
  void (*pfnFocus)(const EntityId& entity) = nullptr;
};
extern STriggerCameraHooks g_TriggerCameraHooks;

// What the interface provides for selections: the local selection becomes
// the group; a remote player's machine is sent the group (game message
// kind 9 through the game peer).
struct STriggerViewSelectionHooks {
  void (*pfnSelectLocal)(const SEntityIdGroup& group) = nullptr;
  void (*pfnSendSelection)(BYTE player, const SEntityIdGroup& group) = nullptr;
};
extern STriggerViewSelectionHooks g_TriggerViewSelectionHooks;

// Resolves the code (ResolveTriggerOwner); 0xFE and 0xFB always pass, any
// other result passes when it is the id the local player impersonates.
bool IsTriggerPlayerLocal(BYTE code);

// The countdown line for x seconds: "<m> minutes " when there are whole
// minutes, then the seconds (two digits behind minutes) and " seconds";
// the words are UI texts 266 and 267. Empty for x <= 0.
std::string MakeTriggerCountdownText(float seconds, std::string (*uiText)(int number));
// Shows the line on the notice slot of the countdown for 2000 ms; x <= 0
// clears the slot and shows an empty text on it.
void ShowTriggerCountdownLine(float seconds);

// ---- Camera bodies; each returns at once unless the player is local.
void TriggerMoveCamera(BYTE player, const TriggerLocation& location, LONG timeMs, bool breakable);
void TriggerZoomCamera(BYTE player, float zoom, LONG timeMs, bool breakable);
void TriggerSetCameraFov(BYTE player, float fieldOfView, LONG timeMs, bool breakable);
void TriggerSetCameraIdle(BYTE player, bool idle);
void TriggerResetCamera(BYTE player);
// The camera of that name (compared without regard to case) among the
// trigger scenario's cameras; false, and nothing moves, when none has it.
bool TriggerSetCamera(BYTE player, const char* name, LONG durationMs);
void TriggerLockCamera(bool locked);
// The local camera follows the unit; a unit that no longer exists does
// nothing. Locked against input unless breakable.
void TriggerCameraFollowsUnit(const EntityId& unit, LONG timeMs, bool breakable);
void TriggerDisableFollowCamera();
// Up to 15 distinct entities of the owner (any for 0xFE, 0xFB) and type in
// the location: followed for the time, or with time 0 the view goes to the
// first. Answers how many were collected.
LONG TriggerCameraFollowEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG timeMs,
                                 bool breakable);
// Up to 15 distinct entities of the owner and type in the location (kinds
// 0 and 4 left out) become the owner's selection: locally when the owner is
// this machine's player, else sent to the owner's machine. 0xFE and 0xFB
// select nothing. Answers how many were collected.
LONG TriggerSelectUnits(BYTE owner, LONG typeIndex, const TriggerLocation& location);

// ---- The action elements.
template <LONG Id, DWORD OwnSize>
class TriggerViewAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + OwnSize; }
};

inline constexpr DWORD kTriggerLocationRecordSize = 44;

// 51: "for" "Player" p "Type:" id "at" 'place'.
class TrigActionSelectUnit : public TriggerViewAction<51, 12 + kTriggerLocationRecordSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SelectUnit"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  TriggerLocation m_Location;
};

// 183: 'place' "Time:" t "ms": the local camera, locked while it moves.
class TrigActionMoveCameraToPosition : public TriggerViewAction<183, kTriggerLocationRecordSize + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MoveCameraToPosition"; }
  void SerializeFields(CXxxMemStream& stream) override;
  TriggerLocation m_Location;
  LONG m_iTime = 0;
};

// 184: "for" "Player" p "To" 'place' "Time:" t "ms" "Breakable:" b.
class TrigActionMoveCamera : public TriggerViewAction<184, 12 + kTriggerLocationRecordSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "MoveCamera"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  TriggerLocation m_Location;
  LONG m_iTime = 0;
  LONG m_iBreakable = 0;
};

// 185: "for" "Player" p "To" zoom "Time:" t "ms" "Breakable:" b; 187 the
// same with "Fov:" for the field of view.
template <LONG Id>
class TrigActionCameraBlend : public TriggerViewAction<Id, 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return Id == 185 ? "ZoomCamera" : "SetCameraFov"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  float m_fValue = 0.0f;
  LONG m_iTime = 0;
  LONG m_iBreakable = 0;
};
using TrigActionZoomCamera = TrigActionCameraBlend<185>;
using TrigActionSetCameraFov = TrigActionCameraBlend<187>;

// 186: "for" "Player" p "To" "name" "Duration:" d.
class TrigActionSetCamera : public TriggerViewAction<186, kTriggerCameraNameSize + 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetCamera"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szCamera[kTriggerCameraNameSize] = {};
  LONG m_iPlayer = 0;
  LONG m_iDuration = 0;
};

// 188 "for" "Player" p "Idle:" i; 189 lock; 190 "for" "Player" p "to"
// "Default"; 193 nothing. Two numbers each.
template <LONG Id>
class TrigActionCameraSwitch : public TriggerViewAction<Id, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override;
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iValue = 0;
};
using TrigActionSetCameraIdle = TrigActionCameraSwitch<188>;
using TrigActionCameraLock = TrigActionCameraSwitch<189>;
using TrigActionResetCamera = TrigActionCameraSwitch<190>;
using TrigActionDisableFollowCamera = TrigActionCameraSwitch<193>;

// 191: <unit> "Time:" t "ms" "Breakable:" b.
class TrigActionCameraFollowsUnit : public TriggerViewAction<191, kTriggerUnitRefSize + 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "CameraFollowsUnit"; }
  void SerializeFields(CXxxMemStream& stream) override;
  TriggerUnitRef m_Unit;
  LONG m_iTime = 0;
  LONG m_iBreakable = 0;
};

// 192: "Owner:" o "Type:" id "in" 'place' "Time:" t "ms" "Breakable:" b.
class TrigActionCameraFollowsEntity : public TriggerViewAction<192, 20 + kTriggerLocationRecordSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "CameraFollowsEntity"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iOwner = 0;
  LONG m_iTypeId = 0;
  LONG m_iTypeIndex = 0;
  LONG m_iTime = 0;
  LONG m_iBreakable = 0;
  TriggerLocation m_Location;
};
