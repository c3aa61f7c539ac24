// The computer player's record of one army: a named group of its units
// (and of allied units it has taken in) that moves and fights as one. It
// keeps the members (their army elements), their centre and radius, the
// formation kind and pacing, the home and target references, the
// aggression it imposes on its members, its battle power, its supply
// armies and its approach points. The military manager makes, owns and
// steps the armies.
#pragma once

#include <string>
#include <vector>

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIString.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "core/containers/VElementChain.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE_Army;
class CAIP_Military;
class CAIPlayer;
class CXxxMemStream;
struct SAIEntity;

// Formation kinds.
inline constexpr BYTE kAIFormationDisabled = 0;
inline constexpr BYTE kAIFormationLoose = 1;
inline constexpr BYTE kAIFormationTight = 2;
inline constexpr BYTE kAIFormationSafeLoose = 3;
inline constexpr BYTE kAIFormationSafeTight = 4;
inline constexpr BYTE kAIFormationKinds = 5;
// One row of the formation kinds: name (nine characters), the safe bit,
// the movement interval, spacing with more than three members and
// otherwise, and the gather limit.
struct SAIFormationKind {
  const char* pszName;
  bool bSafe;
  DWORD dwInterval;
  float fSpacingMany;
  float fSpacingFew;
  DWORD dwGatherLimit;
};
extern const SAIFormationKind kAIFormationTable[kAIFormationKinds];

// Reference kinds of the home and the target.
inline constexpr BYTE kAIRefPosition = 1;
inline constexpr BYTE kAIRefEntity = 2;
inline constexpr BYTE kAIRefEntityAlt = 3;
inline constexpr BYTE kAIRefObject = 4;
inline constexpr BYTE kAIRefLead = 5;
inline constexpr BYTE kAIRefObject6 = 6;
// Bits of m_dwArmyFlags, m_dwMoveFlags and m_dwArmyFlags2.
inline constexpr DWORD kAIArmyHeldBack = 0x04;
inline constexpr DWORD kAIMoveSafe = 0x02;
inline constexpr DWORD kAIMoveQuickReplan = 0x04;
inline constexpr DWORD kAIArmy2RemoveEmpty = 0x01;
inline constexpr DWORD kAIArmy2RecallAggression = 0x04;
inline constexpr DWORD kAIArmy2AggressionLocked = 0x40;
// Roles.
inline constexpr BYTE kAIArmyRoleSupply = 4;
// The aggression of a new army and of recall-class members.
inline constexpr BYTE kAIArmyDefaultAggression = 4;
// A supply army of a unit within this distance is reused.
inline constexpr float kAISupplyReuseDistance = 6.0f;
// The approach candidates.
inline constexpr int kAIApproachCandidates = 5;
// "No candidate" distances.
inline constexpr float kAIArmyFar = 99999.0f;

// A followed reference: the object's handle, a position and the kind.
struct SAIArmyRef {
  CXxxObjectHandle hObject;
  MapPos mpPos;
  BYTE ucKind = 0;
};

// The spacing block: the centre and the radius (0: none).
struct SAIArmySpacing {
  MapPos mpCentre;
  float fRadius = 0;
};

// The last target given to the movement: an owner byte, the map entity id,
// the cell and the float position (seven words saved).
struct SAIApproachTarget {
  BYTE ucOwner = 0;
  EntityId eidMap;
  CellPos spCell;
  float fX = 0, fY = 0, fZ = 0;
  float fFacing = 0;
};
struct SAIApproachCandidate {
  float fAngle = 0;
  float fScore = 0;
  MapPos mpPos;
};

class CAIP_Army : public CAIP {
 public:
  // A new army of the player named name (null: none); read from the
  // player's stream when one is loading.
  CAIP_Army(CAIPlayer* player, const char* name);
  // The load constructor: the handle, then the saved record.
  CAIP_Army(SAILoad, CXxxMemStream& stream);
  CAIP_Army(const CAIP_Army&) = delete;
  CAIP_Army& operator=(const CAIP_Army&) = delete;
  // Leaves the manager's chain, lets every member go (each gets its own
  // aggression back), leaves the parent's supply list.
  ~CAIP_Army() override;

  static const char* AIClassName() { return "CAIP_Army"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Army)); }
  const char* GetClassName() const override { return AIClassName(); }
  // Never copied: an army or manager is made new or read.
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override;

  // ---- Geometry from the centre.
  MapPos* GetLeadMapPos(MapPos* out) const override;
  MapPos* GetMapPos(MapPos* out) const override;
  CellPos* xmGetPos(CellPos* out) const override;
  float xmGetRadius() const override;

  // ---- Identity and settings.
  const char* GetName() const { return m_Name.GetText(); }
  void SetName(const char* name) { m_Name.Set(name); }
  void SetFormation(BYTE kind);
  static float Spacing(BYTE kind, DWORD members);
  static DWORD GatherLimit(BYTE kind);
  static const char* FormationName(BYTE kind);
  void SetAggression(BYTE value);
  void SetTarget(const MapPos& pos);
  MapPos GetTargetMapPos() const { return m_Target.mpPos; }
  void SetOrder(CAIP* order);
  void ClearOrder() { SetOrder(nullptr); }
  CAIP* GetOrder() const { return AIObjectOf(m_hOrder); }
  void SetDebugColour(DWORD colour) {
    m_dwDebugColour = colour;
    m_dwDebugFlags |= 0x02;
  }
  static void FollowObject(SAIArmyRef& ref, const CAIMassObject* object, BYTE kind);
  bool IsHeldBack() const { return (m_dwArmyFlags & kAIArmyHeldBack) != 0; }
  void SetHeldBack(bool on);
  void SetRecallAggression(bool on);
  bool MayEngage() const;
  CAIP* GetFollowedParent() const;

  // ---- Members.
  void AddMember(SAIEntity* record) override;
  void AddUnit(SAIEntity* record) { AddMember(record); }
  // Moves the members that pass the tests to other (null: counts them).
  DWORD TransferUnits(CAIP_Army* other, float maxDistance, DWORD classFilter, bool skipReserved);
  DWORD TransferNearUnits(CAIP_Army* other, DWORD classFilter) { return TransferUnits(other, 4.0f, classFilter, false); }
  CAIE_Army* GetLeader() const;
  CAIE_Army* GetRepresentative() const;
  CAIE_Army* FirstMember() const;
  DWORD GetMemberCount() const { return static_cast<DWORD>(m_Elements.count); }
  DWORD CountClass(DWORD filter) const;
  bool AllFlying() const;
  // 0 without members.
  float AverageSize() const;
  // Members (of the type, or all), with the supply armies.
  DWORD CountUnits(const SEntityType* type) const;
  DWORD TypeShare(const SEntityType* type) const;
  // Called by a leaving member's element (the formations are told).
  void OnMemberLeft(CAIE_Army* member) {}
  // The element of a node of the member chain.
  static CAIE_Army* MemberOf(const _VElement* node);

  // ---- Power.
  float GetPower(DWORD filter, bool force);
  const CAIMilitaryPower& GetPowerRecord(DWORD filter, bool force);

  // ---- Supply armies.
  CAIP_Army* CreateSupplyArmy();
  CAIP_Army* FindOrCreateSupplyArmy(SAIEntity* record);
  const _VElementChain& GetSupplyArmies() const { return m_SupplyArmyList; }

  // ---- Approach points.
  void SetApproach(const SAIApproachTarget& target);
  MapPos GetApproachPoint(DWORD i) const;
  DWORD GetApproachCount() const { return m_dwApproachValid; }
  // The number of formation objects (the formations are not built yet:
  // the field stands for their count).
  DWORD m_dwFormationCount = 0;

  // ---- The step and the debug line.
  // The movement think: the centre is refreshed.
  void Think();
  // Appends the army's line to text when enabled (C locale, bounded).
  void GetDebugText(std::string& text, bool enabled) const;

  // The manager that owns the army (null when none holds it).
  CAIP_Military* GetManager() const;

  // ---- Fields, in the order of the record.
  BYTE m_nFormation = 0;
  float m_afProgress[5] = {};
  SAIArmySpacing m_Spacing;
  CXxxObjectHandle m_hOrder;
  CXxxObjectHandle m_hAux;
  DWORD m_dwDebugFlags = 0;
  DWORD m_dwDebugColour = 0;
  DWORD m_dwFormationInterval = 0;
  SAIArmyRef m_Home;
  SAIArmyRef m_Target;
  DWORD m_dwArmyFlags = 0;
  DWORD m_dwClearedWord = 0;
  BYTE m_abHalt[2] = {};
  BYTE m_bRole = 0;
  DWORD m_dwOrderedChanges = 0;
  DWORD m_dwOrderedWord = 0;
  DWORD m_dwMoveFlags = 0;
  CAITimer m_Timer20000;
  CAITimer m_Timer10000;
  CAITimer m_Timer8000;
  CAITimer m_Timer1000;
  CAITimer m_TimerMode;
  CAITimer m_ArmyTimer;
  CAIEntityIdHeap m_Tracked;
  SAIApproachTarget m_ApproachTarget;
  SAIApproachCandidate m_aApproach[kAIApproachCandidates];
  DWORD m_dwApproachValid = 0;
  mutable CAIMassCenter m_Center;
  DWORD m_dwArmyFlags2 = 0;
  DWORD m_dwSupplyCount = 0;
  DWORD m_dwPowerFilter = 0;
  CAITimer m_PowerTimer;
  CAIMilitaryPower m_Power;
  _InternalVCE m_RegElement2;
  _VElementChain* m_pArmyChain = nullptr;
  CAIString m_Name;
  DWORD m_adwCleared[10] = {};
  BYTE m_bAggression = kAIArmyDefaultAggression;
  BYTE m_bOrdering = 0;
  BYTE m_bArrived = 0;
  CXxxObjectHandle m_hParent;
  _VElementChain m_SupplyArmyList;
  BYTE m_bCreated = 1;
  BYTE m_bMoveSaved = 0;
  DWORD m_dwMemberChanges = 0;

 private:
  void Construct(const char* name);
  // Every member leaves without an order (a refused load).
  void ReleaseMembers();
  void SaveLoad(CXxxMemStream& stream);
  void SaveLoadTail(CXxxMemStream& stream);
  // While loading: the own aggression of each saved member in order, null
  // for a member not restored.
  std::vector<CAIE_Army*>* m_pLoadedMembers = nullptr;
};

// Saves a reference record: its position, kind and handle between two
// check words.
void AISerializeArmyRef(CXxxMemStream& stream, SAIArmyRef& ref);
