// One formation of an army: up to fifteen of its members that are alike in
// range class and walk as one group. The army hands it a target; the
// formation decides which of its members get an order and gives them, as
// one group order, to its computer player, with the hold-fire state and
// the threat the army sees. It also knows whether it is ready to engage
// and keeps its centre and geometry for the army.
#pragma once

#include <vector>

#include "ai/army/AIMassCenter.h"
#include "ai/army/AIString.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE_Army;
class CAIP_Army;
class CAIPlayer;
class CXxxMemStream;
struct SAIEntity;

inline constexpr DWORD kAIFormationMaxMembers = 15;
// A member this far (cells) from the target makes the order urgent.
inline constexpr float kAIFormationUrgentDistance = 10.0f;
// The aggression of the near and of the far members of a spaced army.
inline constexpr BYTE kAISpacingNearAggression = 4;
inline constexpr BYTE kAISpacingFarAggression = 1;
// The slot whose armies order every member every time.
inline constexpr BYTE kAIOrderAllSlot = 12;
// Bit 9 of the army's second flag word: engaged members are ordered too.
inline constexpr DWORD kAIArmy2OrderEngaged = 0x200;

// The last order given.
struct SAIFormationOrder {
  Complexid Target;
  // 0: no order yet.
  DWORD dwChangeCount = 0;
  DWORD dwFrame = 0;
  DWORD dwMemberCount = 0;
  DWORD dwListed = 0;
  BYTE bHoldFire = 0;
};

class CAIP_Formation : public CAIP {
 public:
  CAIP_Formation(CAIPlayer* player, CAIP_Army* army);
  // The load constructor: the handle, then the saved record (the member
  // indexes are resolved by the army that reads it).
  CAIP_Formation(SAILoad, CXxxMemStream& stream, CAIP_Army* army);
  CAIP_Formation(const CAIP_Formation&) = delete;
  CAIP_Formation& operator=(const CAIP_Formation&) = delete;
  // Every member is let go (its link cleared).
  ~CAIP_Formation() override;

  static const char* AIClassName() { return "CAIP_Formation()"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Formation)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // ---- Geometry from the members.
  MapPos* GetMapPos(MapPos* out) const override { return m_Geometry.GetMapPos(out); }
  CellPos* xmGetPos(CellPos* out) const override { return m_Geometry.xmGetPos(out); }
  float xmGetRadius() const override { return m_Geometry.xmGetRadius(); }
  // The first member's entity position (all zero without members).
  MapPos* GetLeadMapPos(MapPos* out) const override;

  // ---- Members.
  // The element leaves its present formation first.
  using CAIP::AddMember;
  void AddMember(CAIE_Army* element);
  // Only an element of this formation; emptied is set when none is left
  // (the caller's army then drops the formation).
  void RemoveMember(CAIE_Army* element, bool* emptied);
  DWORD GetMemberCount() const { return m_wMemberCount; }
  CAIE_Army* GetFirstMember() const;
  static DWORD GetMaxMembers() { return kAIFormationMaxMembers; }
  bool CanAccept(const CAIE_Army* element) const;
  // The first member's range class as 1 or 0; 0 when empty.
  DWORD GetUnitClass() const;
  float GetSpreadRadius() const;
  // The average member cell, refreshed when its timer is due.
  CellPos GetCentre();
  float GetDistanceFromFirst(const CAIE_Army* element) const;
  static CAIE_Army* MemberOf(const _VElement* node);

  // ---- Orders.
  bool HoldsFire() const;
  // The first engaged member in member order (none: false).
  bool IsReadyToEngage(SAIEntity** first) const;
  DWORD CountArrived(DWORD flags, float lagLimit) const;
  // The number of units ordered.
  DWORD IssueOrders();
  void SplitBySpacing(std::vector<CAIE_Army*>& nearList, std::vector<CAIE_Army*>& farList) const;
  void SetAggression(const std::vector<CAIE_Army*>& list, BYTE value) const;
  void InvalidateOrderCache() { m_OrderCache.dwChangeCount = 0; }
  void SetTarget(const Complexid& target) { m_Target = target; }
  void SetTargetPos(const MapPos& pos) { m_Target.AssignMapPos(pos); }
  const Complexid& GetTarget() const { return m_Target; }
  CAIP_Army* GetArmy() const { return m_pArmy; }
  const char* GetName() const { return m_Name.GetText(); }
  void SetName(const char* name) { m_Name.Set(name); }

  // The record after the handle: the name, the fields, the order cache
  // and the geometry; the members are the army's to save.
  void SaveLoad(CXxxMemStream& stream);

  // ---- Fields, in order.
  _VElementChain m_Members;
  WORD m_wMemberCount = 0;
  _VElementChain m_Second;
  BYTE m_bHoldFire = 0;
  CAITimer m_CentreTimer;
  WORD m_wCentreX = 0;
  WORD m_wCentreY = 0;
  CAIP_Army* m_pArmy;
  Complexid m_Target;
  BYTE m_bLastHoldFire = 1;
  DWORD m_dwChangeCount = 0;
  mutable CAIMassCenter m_Geometry;
  SAIFormationOrder m_OrderCache;
  CAIString m_Name;

 private:
  void Construct();
};

// The remaining move distance of the unit (cells to its move target while
// it moves; 0 otherwise).
float AIRemainingMoveDistance(const SEntity* entity);
// A Complexid field by field: kind, the entity id, the map position.
void AISerializeComplexid(CXxxMemStream& stream, Complexid& id);
