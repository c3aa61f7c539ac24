// A military unit block: a group of nearby units of one owner and one kind
// that the military part of a computer player keeps for its allies and its
// enemies. The block keeps its members (their mover elements), their group
// centre, a cached battle-estimate record of their strength and its
// registration on the powers-in-range grid of its world, so that the
// blocks that reach a place are one look-up away.
#pragma once

#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/analysis/AIWorldElement.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIString.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE;
class CAIE_Mover;
class CAIEntityIdHeap;
class CXxxMemStream;
struct SAIEntity;

// Kind bits of a unit element.
inline constexpr DWORD kAIBlockHiddenUndetected = 0x04;
inline constexpr DWORD kAIBlockHiddenDetected = 0x08;
inline constexpr DWORD kAIBlockGround = 0x10;
inline constexpr DWORD kAIBlockFlying = 0x20;
inline constexpr DWORD kAIBlockMoving = 0x02;
inline constexpr DWORD kAIBlockStatic = 0x01;
// The strength filter flag under which workers count 0.4.
inline constexpr DWORD kAIBlockWorkersPartly = 0x100;
inline constexpr float kAIBlockWorkerShare = 0.4f;
// Timers, the member reach and the merge distance.
inline constexpr DWORD kAIBlockStrengthInterval = 500;
inline constexpr DWORD kAIBlockCentreInterval = 500;
inline constexpr DWORD kAIBlockRangeInterval = 5000;
inline constexpr float kAIBlockMemberReach = 9.0f;
inline constexpr float kAIBlockMergeDistance = 9.0f;
// The grid shape whose cells a block is listed at, around its coarse cell.
inline constexpr int kAIBlockGridShape = 5;
// World cells per coarse cell.
inline constexpr SHORT kAIBlockCoarseCells = 8;
// The smallest half move speed of a block without members.
inline constexpr float kAIBlockNoSpeed = 99999.0f;

class CAIP_MilitaryEB : public CAIP {
 public:
  // The node of the block at one cell of the powers-in-range grid: it
  // answers the block's power against the player's reference type.
  class CGridNode : public CAIE_World::CPowersInRange::CNode {
   public:
    explicit CGridNode(CAIP_MilitaryEB* block) : CNode(block) {}
    float GetForcePower() const override;
    // The grid cell the node is listed at (while it is in use).
    LONG m_lX = 0;
    LONG m_lY = 0;
  };

  // A block of the player in the list (appended by the caller), named and
  // of the kind given; timers 500 ms (strength), 500 ms (centre) and 5,000
  // ms (range).
  CAIP_MilitaryEB(CAIPlayer* player, _VElementChain* list, const char* name, DWORD kindBits);
  CAIP_MilitaryEB(const CAIP_MilitaryEB&) = delete;
  CAIP_MilitaryEB& operator=(const CAIP_MilitaryEB&) = delete;
  // Unregisters its nodes, lets its members go and frees its nodes.
  ~CAIP_MilitaryEB() override;

  // Saved by its military part as part of that record, never alone; a
  // block is never copied.
  static const char* AIClassName() { return "CAIP_MilitaryEB()"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_MilitaryEB)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // 4 when the first hidden test holds, else 8 when the second does; 32
  // for a flying entity, else 16; 2 when it can move, else 1.
  static DWORD GetKindBits(const CAIE* element);

  // ---- Members.
  // The owner of the first member (when there is one) and the kind bits.
  bool Accepts(const CAIE* unit) const;
  // A unit in another block leaves it first; nothing when it is here.
  void AddMember(CAIE_Mover* unit);
  // The same for the mover element of the record (nothing without one).
  void AddMember(SAIEntity* record) override;
  // True when the block became empty (it then left its list); false for
  // a unit of another block.
  bool RemoveMember(CAIE_Mover* unit);
  void RemoveAll();
  // Members of another owner or kind leave, and those farther than 9.0
  // from the centre; an empty block leaves its list.
  void Prune();
  // Merges with the nearest block of the list of the same kind (d below
  // 9.0): the one with fewer units hands its members over, on equal counts
  // the other one. The block that was emptied has left the list (its owner
  // deletes it); the answer is that block, or null when nothing merged.
  CAIP_MilitaryEB* MergeWithNearest(_VElementChain& list);
  void MoveMembersTo(CAIP_MilitaryEB* other);
  // The list element and the block of a list element.
  _VElement* GetListElement() { return &m_ListElement; }
  static CAIP_MilitaryEB* OfListElement(_VElement* element);
  bool IsInList() const { return m_pList != nullptr; }
  // Leaves the list (nothing when it is in none).
  void LeaveList();

  // ---- Strength.
  const CAIMilitaryPower& GetStrength(DWORD filterFlags, bool force);
  LONG GetStrengthCount(DWORD filterFlags, bool force) { return GetStrength(filterFlags, force).m_iCount; }
  float GetStrengthValue(DWORD filterFlags, bool force) { return GetStrength(filterFlags, force).m_fValue; }
  CAIMilitaryPower BuildStrengthRecord(DWORD filterFlags) const;
  // The same record written over the one given.
  void BuildStrengthRecordInto(CAIMilitaryPower& power, DWORD filterFlags) const;
  void AddMembersToHeap(CAIEntityIdHeap& heap, DWORD filterFlags) const;
  // The members AddMembersToHeap would add whose record is still living and
  // whose type moves on the terrain index, without building the heap.
  LONG CountMembersOnTerrain(DWORD filterFlags, int terrainIndex) const;

  // ---- Place.
  // Registers the block again when its world or coarse cell changed. On
  // the same world the nodes at the cells both places cover stay where they
  // are listed; those of the cells left go and the new cells take nodes.
  // Nothing reads the order of a cell's nodes (a loaded game lists them in
  // the blocks' loading order): what a cell holds is the set of blocks that
  // reach it, the same as a full registration gives.
  void UpdateGridPosition();
  // Asks for the memory UpdateGridPosition reads first (the centre's timer
  // and answers, the grid's world and cell), ahead of the call.
  void PrefetchPlace() const;
  void UnregisterGrid();
  MapPos* GetMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override;
  // The largest half range of the members (at most 13), taken again every
  // 5 s.
  float GetLargestHalfRange();
  float GetDistanceTo(const CAIE* unit) const;
  bool AllFlying() const;
  float GetMinimumHalfSpeed() const;
  SAIEntity* GetAttackedUnit() const;
  bool IsAttacking() const { return GetAttackedUnit() != nullptr; }

  // ---- First member.
  CAIE_Mover* GetFirstMember() const;
  BYTE GetFirstOwner() const;
  DWORD GetFirstLand() const;

  // ---- Saving: the kind bits, the name, the members as entity ids in
  // chain order, both timers, the last filter flags, the strength record,
  // the centre, the kept half range, then the world's map id and the
  // coarse cell. Reading adds the members whose records still hold a mover
  // element and registers the grid nodes again at the saved cell. Bad bytes
  // throw XXX_E_BADFORMAT, too few the stream's code.
  void SaveLoad(CXxxMemStream& stream);

  DWORD GetKind() const { return m_dwKindBits; }
  const char* GetName() const { return m_Name.GetText(); }
  DWORD GetMemberCount() const { return static_cast<DWORD>(m_Members.count); }
  const CAILinkChain& GetMembers() const { return m_Members; }
  DWORD GetLastFilterFlags() const { return m_dwLastFlags; }
  DWORD GetNodesInUse() const { return static_cast<DWORD>(m_NodesInUse.size()); }
  DWORD GetFreeNodes() const { return static_cast<DWORD>(m_FreeNodes.size()); }
  const CellPos& GetCoarseCell() const { return m_CoarseCell; }
  CAIE_World* GetGridWorld() const { return m_pWorld; }

  // The fields the military part's pass reads of every block at every
  // think (the list element, the centre, the grid place) come first, next
  // to each other; the strength record (2.9 kB) comes last.
  // The list element (its owner the block) in the owning list.
  _InternalVCE m_ListElement;
  _VElementChain* m_pList;
  CAIP_MilitaryEB* m_pSelf;
  mutable CAIMassCenter m_Center;
  CAIE_World* m_pWorld = nullptr;
  EntityId m_eidWorld{};
  CellPos m_CoarseCell;
  CAILinkChain m_Members;
  DWORD m_dwMemberCount = 0;
  DWORD m_dwLastFlags = 0;
  DWORD m_dwKindBits;
  CAIString m_Name;
  std::vector<CGridNode*> m_NodesInUse;
  // The cell of each node in use, in the same order (read without the
  // nodes' own memory).
  struct SNodeCell {
    LONG x;
    LONG y;
  };
  std::vector<SNodeCell> m_NodeCells;
  std::vector<CGridNode*> m_FreeNodes;
  CAITimer m_RangeTimer;
  float m_fHalfRange = 0;
  CAITimer m_StrengthTimer;
  CAIMilitaryPower m_Strength;

 private:
  void Register(CAIE_World* world, const EntityId& map, const CellPos& cell);
  // The move to another coarse cell of the world the block is listed on.
  void MoveOnGrid(const CellPos& cell);
  // The world element the block was listed on, while the player still has
  // it.
  bool WorldStillThere() const;
  CGridNode* TakeNode();
};
