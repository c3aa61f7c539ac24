// The computer player's power part, which keeps the power grids of its
// worlds at most two seconds old: the world elements register with it, the
// world-unit elements whose power is refreshed sit in its tracked list and
// the units around which the grids are rescanned in its watch list; a
// 2-second timer runs the rescans and refreshes. It answers the power
// questions of a map position through the world element of the position's
// world. Beside it the world-unit register, which holds every world-unit
// element while it lives.
#pragma once

#include <vector>

#include "ai/analysis/AIWorldElement.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "files/DebugGfxElement.h"

class CAIE_WorldUnit;
class CXxxMemStream;
struct SAIEntity;
struct SEntity;

// The refresh interval of the power grids (ms of the AI clock).
inline constexpr DWORD kAIPowerInterval = 2000;
// A saved applied copy: half cell x and y (2 each), world id (8), shape (1),
// inner and outer range (4 each), ground and air counts (8 each).
inline constexpr DWORD kAIUnitPowerBytes = 37;

class CAIP_Power : public CAIP {
 public:
  // A part of the player (it takes no id): empty lists and the timer.
  explicit CAIP_Power(CAIPlayer* player);
  CAIP_Power(const CAIP_Power&) = delete;
  CAIP_Power& operator=(const CAIP_Power&) = delete;
  // Both lists are emptied; the elements stay.
  ~CAIP_Power() override;

  static const char* AIClassName() { return "CAIP_Power"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Power)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // Appends the element to the tracked list unless it is there.
  void TrackPower(CAIE_WorldUnit* unit);
  // Takes a tracked element out; its registered power leaves the grid of
  // the world it was applied on first.
  void UntrackPower(CAIE_WorldUnit* unit);
  // Appends the element to the watch list unless it is there; only while
  // the player runs.
  void Watch(CAIE_WorldUnit* unit);
  void Unwatch(CAIE_WorldUnit* unit);
  // Every unit whose entity died or left the game, or which the records'
  // set-up would no longer give its element, leaves both lists (its power
  // leaves the grids): such a unit is not saved either, so that a loaded
  // game and the uninterrupted one have the same lists and grids from the
  // next think on. Each think runs it before the power is read.
  void DropLeftUnits();
  // A tracked unit with its entity and record (an element's entity and
  // record are fixed from its making on).
  struct STrackedUnit {
    CAIE_WorldUnit* pUnit;
    SEntity* pEntity;
    SAIEntity* pRecord;
  };
  // The tracked units as the array of DropLeftUnits holds them (the same
  // units as the tracked list, in the order of their comings and goings).
  const std::vector<STrackedUnit>& GetTrackedIndex() const { return m_TrackedIndex; }
  // When the timer is due: the blocks around every watched unit are marked
  // dirty, every world rescans its dirty blocks, and every tracked unit's
  // power is refreshed.
  void ProcessUpdates();

  // The power questions of a position: the world element of its world is
  // asked at the position's cell. Without one the answer is true.
  bool IsCellBelowPower(const MapPos& pos, BYTE kind, bool alsoZone, float limit) const;
  // No cell of the circle of the radius (in cells, rounded to the nearest
  // integer) carries power of the kind.
  bool IsAreaFreeOfPower(const MapPos& pos, BYTE kind, float radius, bool alsoZone) const;
  CAIE_World::CPowersInRange::SEntry* NodesAt(const MapPos& pos) const;

  const CAILinkChain& GetTrackedUnits() const { return m_TrackedUnits; }
  const CAILinkChain& GetWatchList() const { return m_WatchList; }
  const CAITimer& GetTimer() const { return m_Timer; }
  // The drawing element of the power blocks ("EMPBlock_DebugShow").
  CDebugGfxElement& GetDebugElement() { return m_DebugElement; }

  // The saved state: the timer, the tracked list in its order (each as its
  // entity's id, its registered flag and its applied copy) and the watch
  // list (entity ids); a unit whose entity is no longer in the game, or
  // which the records' set-up of a loaded game would not give its element
  // again, is left out (the next think drops it, see DropLeftUnits).
  // Loading replaces both lists with the saved ones and
  // rebuilds every grid by adding the applied copies in tracked order. An
  // id whose slot holds no world-unit element throws XXX_E_BADFORMAT, a
  // count past the bytes left 0x80048005.
  void SerializeState(CXxxMemStream& stream) override;
  // The CRC-32 of every world's grids, in the order of the world elements.
  DWORD GetGridsChecksum() const;

 private:
  void MarkAroundWatched(CAIE_WorldUnit* unit);

  CAILinkChain m_TrackedUnits;
  // The tracked units again, in an array: each unit knows its place in it
  // (m_dwTrackIndex), so that it leaves it in one step. Whether a unit left
  // is asked over the array, whose entities' and records' memory can be
  // asked for ahead, where a walk of the list waits on each unit for the
  // next.
  std::vector<STrackedUnit> m_TrackedIndex;
  // The units a DropLeftUnits found gone (room kept from think to think).
  std::vector<CAIE_WorldUnit*> m_LeftUnits;
  CAILinkChain m_WatchList;
  CAITimer m_Timer;
  CDebugGfxElement m_DebugElement{"EMPBlock_DebugShow", nullptr, true};
};

class CAIP_WorldUnits : public CAIP {
 public:
  explicit CAIP_WorldUnits(CAIPlayer* player) { m_pAIPlayer = player; }
  CAIP_WorldUnits(const CAIP_WorldUnits&) = delete;
  CAIP_WorldUnits& operator=(const CAIP_WorldUnits&) = delete;

  static const char* AIClassName() { return "CAIP_WorldUnits"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_WorldUnits)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
};

// The player's parts; null until it has them.
CAIP_Power* AIGetPowerPart(const CAIPlayer* player);
CAIP_WorldUnits* AIGetWorldUnitsPart(const CAIPlayer* player);
