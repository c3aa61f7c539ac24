// The layout of one layer (ground or air) of a formation: it groups the
// layer's members by their formation priority, lays a grid of slots around
// the destination that faces the formation's angle, tests the slots against
// the map, matches the members to the free slots so that their relative
// places stay the same and keeps each member's goal in a member record. When
// the Move controller starts a member, the chain plans the paths of the whole
// group once and starts the member towards its record's position.
#pragma once

#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "platform/win32/Win32Types.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/entities/EntityList.h"
#include "world/math/WorldIds.h"

class CWorldStream;
class FormationGroup;
class FormationTarget;
struct SEntity;

inline constexpr int kFormationRecordCount = 150;
inline constexpr int kFormationRowCount = 30;
inline constexpr int kFormationSlotsPerRow = 10;
inline constexpr int kFormationLaneLimit = 155;
// The facing angle of a formation that faces nowhere.
inline constexpr float kFormationNoFacing = -999.0f;
// Bits of the chain's order flags.
inline constexpr DWORD kFormationOrderFlagTarget = 0x2;
inline constexpr DWORD kFormationOrderFlagStarted = 0x10;

struct SFormationMemberRecord {
  EntityId member;
  MapPos target;
  CAttackPath path;
};

// A group node: the members of one formation priority.
class CFormationGroupNode : public CXxxLinkItem {
 public:
  BYTE key = 0;
  SEntity* representative = nullptr;
  LONG count = 0;
};

struct SFormationSlot {
  MapPos pos;
  BYTE valid = 0;
};

struct SFormationRow {
  MapPos anchor;
  SFormationSlot slots[kFormationSlotsPerRow];
};

// One point of a matching block: a slot or a member, with its keys.
struct SFormationPoint {
  float x = 0.0f;
  float y = 0.0f;
  float lateral = 0.0f;
  float depth = 0.0f;
  int index = 0;  // the position's or the member's index in its block
};

// The points of one side of a matching block, with their centroid and
// spread (the largest distance of a point from the centroid).
class FormationPointSet {
 public:
  void Add(float x, float y);
  void ComputeCentre();
  int GetCount() const { return m_iCount; }
  SFormationPoint& At(int i) { return m_Points[i]; }

  float cx = 0.0f;
  float cy = 0.0f;
  float radius = 0.0f;

 private:
  SFormationPoint m_Points[kFormationRecordCount];
  int m_iCount = 0;
};

// What a chain keeps over a save: the order it carries out and the
// members' records (the layout's work areas and the paths are not kept:
// the paths go out with the first frame's starts).
struct SFormationChainState {
  DWORD dwStartFrame = 0;
  DWORD dwOrderFlags = 0;
  BYTE ucMoveKind = 0;
  float fFacing = 0.0f;
  BYTE ucLayoutFlag = 0;
  std::vector<EntityId> units;
  std::vector<EntityId> recordMembers;
  std::vector<MapPos> recordTargets;
};
// At most this many entities in a chain's member list of a saved group.
inline constexpr DWORD kFormationSavedUnitLimit = 300;

class EntFormChain {
 public:
  EntFormChain(FormationGroup* owner, LONG layer);
  ~EntFormChain();
  EntFormChain(const EntFormChain&) = delete;
  EntFormChain& operator=(const EntFormChain&) = delete;

  // Only entities of the chain's layer join or leave.
  void AddMember(SEntity* entity);
  void RemoveMember(SEntity* entity);
  // Lays the layer out for the target and fills the member records; true
  // when it filled any.
  bool Build(FormationTarget* target);
  // The first record of the entity (slot and unique number), or -1.
  int FindMemberRecord(const SEntity* entity) const;
  // Starts the member towards its record's position; false when the entity
  // is not of this layer, has no record or its move did not start.
  bool StartMemberMove(SEntity* entity);
  // Builds the paths of the records and runs one group path query.
  void PlanGroupPaths();
  // The chain's saved state (FormationSave.cpp): written from the chain,
  // read whole into a state, and a read state put into the chain.
  void WriteState(CWorldStream& stream) const;
  static void ReadState(CWorldStream& stream, SFormationChainState* state);
  void TakeState(const SFormationChainState& state);

  // Steps of the layout, public for the tests.
  void BuildGroups();
  void SortBySameUnit();
  LONG ComputeColumns() const;
  static LONG ColumnsFor(LONG memberCount);
  void OffsetAlongFacing(MapPos* pos, int k) const;
  void BuildRowSlots(int row);
  void OrderRows(LONG rows);
  // The storage index of row 0's centre slot: the mean of the lateral
  // numbers of its valid slots.
  int PickCentreSlot() const;
  // The formation priority of the entity's move shell (0 without one).
  static BYTE PriorityOf(const SEntity* entity);
  // The bucket of a priority key: key x 0.1 rounded down.
  static LONG Bucket(BYTE key);
  // The lateral and depth offset of step k: 0, -1, +1, -2, +2, ...
  static int StepOffset(int k) { return (k & 1) != 0 ? -(k + 1) / 2 : k / 2; }
  // Pairs the positions with the members block by block; the members and
  // positions in assigned order, their count answered.
  int AssignMembers(const MapPos* positions, int count, EntityId* members, MapPos* assigned);
  // Pairs one block's members with its positions so that their places
  // relative to each other stay; the pairs' count answered.
  int MatchBlock(SEntity* const* members, const MapPos* positions, int count, EntityId* outMembers,
                 MapPos* outPositions);

  LONG GetLayer() const { return m_iLayer; }
  LONG GetMemberCount() const { return m_iMemberCount; }
  const SFormationMemberRecord& GetRecord(int i) const { return m_Records[i]; }
  CEntityList& GetUnits() { return m_Units; }
  const CXxxLinkChain& GetGroups() const { return m_Groups; }
  const SFormationRow& GetRow(int r) const { return m_Grid[r]; }
  SFormationRow& Row(int r) { return m_Grid[r]; }
  FormationGroup* GetOwner() const { return m_pOwner; }

  DWORD m_dwStartFrame = 0;
  DWORD m_dwOrderFlags = 0;
  BYTE m_ucMoveKind = 0;
  float m_fFacing = 0.0f;
  BYTE m_ucLayoutFlag = 0;
  MapPos m_Results[kFormationRecordCount];
  MapPos m_Destination;
  LONG m_iRows = 0;
  LONG m_iColumns = 8;
  float m_fGridFacing = 0.0f;
  float m_fSpacing = 0.0f;
  BYTE m_ucOk = 1;
  BYTE m_ucFailed = 0;

 private:
  friend class FormationSlotSolver;

  // The positions of the layout (count written), none when the solve failed.
  int Layout(const MapPos& destination, LONG n, MapPos* out);
  void PlaceGrid(const MapPos& destination, SEntity* nearest, LONG n);
  void BuildGridAndSolve(const MapPos& anchor, LONG n);
  int CollectSlots(LONG n);
  void FillRecord(int index, const EntityId& member, const MapPos& target);
  void ClearGroups();
  // The lateral change of a step d along the row.
  void LateralOffset(float d, float* dx, float* dy) const;

  FormationGroup* m_pOwner;
  SFormationMemberRecord m_Records[kFormationRecordCount];
  LONG m_iLayer;
  LONG m_iMemberCount = 0;
  CEntityList m_Units;
  CXxxLinkChain m_Groups;
  SFormationRow m_Grid[kFormationRowCount];
};

// The slot test of the layout: sweeps the grid and marks the slots the
// members take.
class FormationSlotSolver {
 public:
  explicit FormationSlotSolver(EntFormChain& chain) : m_Chain(chain) {}
  void Solve(LONG n);
  // Whether the representative walks straight from the previous slot to
  // this one; a passed link moves the slot onto the world map.
  bool CheckLink(SEntity* representative, const MapPos& previous, MapPos* position);

 private:
  // Tests one slot for the representative (not when forced off) and links
  // it to the previous taken slot; a taken slot becomes the previous one.
  bool TakeSlot(SFormationSlot& slot, SEntity* representative, bool forcedOff, bool first, MapPos* previous);
  bool FirstPass(LONG n);
  bool SecondPass(LONG n);
  void SolveWithLeader(SEntity* leader, LONG n);
  void Succeed();
  void Fail();

  EntFormChain& m_Chain;
};
