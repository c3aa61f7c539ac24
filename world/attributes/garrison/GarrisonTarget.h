// The entering side of garrisons: the garrison part of every entity that can
// enter hosts (buildings, transports, tunnels, mines), with its garrison
// target. The part walks the entity to its host, waits at the entry point
// until the host admits it, takes it inside, carries it through a tunnel,
// takes it out again and sends it on to the host's rally targets.
#pragma once

#include <string>

#include "world/attributes/control/AttributeTarget.h"

class CAttackPath;
class CWorldStream;
struct GarrisonShell;

// Action states of the garrison part.
enum EGarrisonState : BYTE {
  eGarrisonGoingTo = 0,
  eGarrisonAtPoint = 1,
  eGarrisonInGarrisoning = 2,
  eGarrisonGarrisoned = 3,
  eGarrisonTeleporting = 4,
  eGarrisonWantToUnGarrison = 5,
  eGarrisonUnGarrisoning = 6,
  eGarrisonUnGarrisoned = 7,
  eGarrisonGoingToRally = 8,
};
inline constexpr int kGarrisonStateCount = 9;

// Garrison kinds of an order (the target's type).
inline constexpr BYTE kGarrisonKindOrdinary = 0;
inline constexpr BYTE kGarrisonKindTunnel = 1;
inline constexpr BYTE kGarrisonKindPassThrough = 2;
inline constexpr BYTE kGarrisonKindResource = 4;

// Flags of a garrison order.
inline constexpr DWORD kGarrisonFlagReport = 0x1;
inline constexpr DWORD kGarrisonFlagStopAfter = 0x2;
inline constexpr DWORD kGarrisonFlagAtOnce = 0x4;

// Waiter codes the part releases.
inline constexpr DWORD kGarrisonWaitEntered = 5;
inline constexpr DWORD kGarrisonWaitLeft = 6;
inline constexpr DWORD kGarrisonWaitOrderEnded = 7;

// Server messages: entered (entity, host), left (entity, host), no room.
inline constexpr BYTE kGarrisonMsgEntered = 11;
inline constexpr BYTE kGarrisonMsgLeft = 12;
inline constexpr BYTE kGarrisonMsgNoRoom = 30;

// The frames a waiting entity sleeps between tries, and after a refused exit.
inline constexpr DWORD kGarrisonRetryFrames = 10;
inline constexpr DWORD kGarrisonExitRetryFrames = 30;

// Saved sizes: the target's fields after its base record (approach flags 4,
// rally 37), and the part's own fields after the part record (its place
// among the controller's thinkers, 4, the last of them).
inline constexpr std::size_t kGarrisonTargetExtraSize = 41;
inline constexpr std::size_t kGarrisonPartFieldsSize = 26;

class GarrisonTarget : public CAttributeTarget {
 public:
  explicit GarrisonTarget(CAttributePart* ownerPart) : CAttributeTarget("GarrisonTarget", ownerPart) {}
  // The base record, the approach flags (4 bytes), the rally target.
  void Serialize(CWorldStream& stream) override;
  // The host goes away: an occupant inside is ejected (and hurt by a host
  // that could move); an entity on its way gives up the order.
  void Clear() override;

  void SetHost(SEntity* host, BYTE kind);
  void SetFlags(DWORD newFlags) { flags = newFlags; }
  // The rally target when it is valid, else none.
  Complexid GetRallyPos() const;

  Complexid m_Rally;
  DWORD m_dwApproachFlags = 0;
};

class GarrisonPart : public CAttributePart {
 public:
  GarrisonPart(SEntity* entity, AttributeControl* control, const GarrisonShell* shell);
  ~GarrisonPart() override;

  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;
  void OnWaitEnd(CThinker* awaitedThinker, DWORD_PTR argument) override;

  // A new order into the host (see the source).
  void StartGarrison(SEntity* host, BYTE kind, DWORD flags, DWORD approachFlags, const Complexid* rally,
                     const CAttackPath* wayIn, const CAttackPath* wayOut);
  void StartUngarrison(DWORD flags);
  void Eject();
  // Ends the order; an entity inside stays inside.
  void LeaveGarrison();

  GarrisonTarget* GetGarrisonTarget() const { return static_cast<GarrisonTarget*>(m_pTarget); }
  const GarrisonShell* GetShell() const { return static_cast<const GarrisonShell*>(m_pShell); }
  SEntity* GetHost() const { return m_pTarget->GetTargetEntity(); }

  BYTE m_bGarrisoned = 0;
  BYTE m_bEntryFlag = 0;
  // The frame of the last going in or coming out, and the start of the
  // tunnel wait.
  DWORD m_dwSwitchFrame = 0;
  DWORD m_dwTunnelWaitFrame = 0;
  CAttackPath* m_pWayIn = nullptr;
  CAttackPath* m_pWayOut = nullptr;
  // The garrison size (from the shell) and the two values of the last order.
  DWORD m_adwShellValues[3] = {0, 0, 0};
  // A walk to an entrance was started in the present state (not saved: a
  // loaded part walks again).
  BYTE m_bEntranceWalk = 0;

 private:
  // One state's step; false when the part waits, sleeps or went idle.
  bool RunState(SEntity* self);
  bool GoingToGarrison(SEntity* self, SEntity* host);
  bool WalkToEntrance(SEntity* self, SEntity* host, int entrance);
  void EnterHost(SEntity* self, SEntity* host);
  bool Teleporting(SEntity* self, SEntity* host);
  bool CameOut(SEntity* self, SEntity* host);
  void GoToRally(SEntity* self, SEntity* host);
  void Stamp();
  void ChangeState(BYTE state);
};
