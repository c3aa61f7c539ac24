// The parts of the computer player's threat-aware paths that read its power
// grid: the path-finder parameters it hands on, the safety checks over the
// nodes of a path (which node to rejoin an earlier path at, whether the path
// ahead is safe), the smoother's step test and the cell class of a coarse
// cell.
#pragma once

#include "gameserver/pathfinder/PathFinderParam.h"
#include "world/math/WorldIds.h"

class CAIE_World;
class CAIP_Power;

// A path-finder parameter of a kind carrying a pointer.
class CPFParam_pointer : public CPFParam {
 public:
  CPFParam_pointer(DWORD kind, void* pointer) : CPFParam(kind), m_pPointer(pointer) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CPFParam_pointer, "CPFParam_pointer")
  const char* GetClassName() const override { return "CPFParam_pointer"; }

  void* m_pPointer;
};

// A path-finder parameter of a kind carrying a pointer to a float (none is
// allowed).
class CPFParam_float : public CPFParam {
 public:
  CPFParam_float(DWORD kind, float* value) : CPFParam(kind), m_pValue(value) {}
  XXX_DECLARE_VIRTUAL_STRUCT(CPFParam_float, "CPFParam_float")
  const char* GetClassName() const override { return "CPFParam_float"; }

  float* m_pValue;
};

// Query flags of a threat-aware path.
inline constexpr DWORD kAIPathAvoidSecondary = 0x01;
inline constexpr DWORD kAIPathCostPower = 0x02;
inline constexpr DWORD kAIPathPlain = 0x04;
inline constexpr DWORD kAIPathShortcutFirst = 0x10;
inline constexpr DWORD kAIPathShortcutEvery10 = 0x20;
inline constexpr DWORD kAIPathEscape = 0x40;

// The power a node may carry and still count as safe.
inline constexpr float kAISafeNodePower = 0.1f;

// The first node from first through last (both included) whose power of the
// layer (and secondary power with avoidSecondary) is at most 0.1; -1 when
// none is.
LONG FindSafeNodeOnPath(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG last, BYTE layer,
                        bool avoidSecondary);
// Every node from first through min(first + ahead, count - 1) passes that
// test.
bool IsPathSafeAhead(const CAIP_Power& power, const MapPos* nodes, LONG count, LONG first, LONG ahead, BYTE layer,
                     bool avoidSecondary);
// The cell class of a coarse cell: 3 when its block counter is 0, else 2.
int PathCellClass(const CAIE_World& world, LONG blockX, LONG blockY);
// May the smoother step onto the cell: with kAIPathCostPower not while any
// reach power lies there; with kAIPathPlain always; else not while the
// layer's reach power (or, with avoidSecondary, its secondary power) does.
// A layer other than 0 and 1 is always safe.
bool PathStepSafe(const CAIE_World* world, const CellPos& cell, DWORD flags, BYTE layer, bool avoidSecondary);
