// The army composition: the recipe of one AI army (which unit types in
// which numbers or ratios, the resource worth it should reach, how urgent
// it is, which army the produced units join), its production record, and
// its registration with the player's one composition control, which serves
// the most urgent incomplete composition first.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIP.h"
#include "ai/strategy/AISchedule.h"

class CAIArmyComposition;
class CAIP_Army;

// The composition control's side of a registration: the think node of the
// class "CAITactics_ArmyCompositionControl" answers it.
class IAICompositionControl {
 public:
  virtual ~IAICompositionControl() = default;
  virtual void AddComposition(CAIArmyComposition* composition) = 0;
  virtual bool RemoveComposition(CAIArmyComposition* composition) = 0;
  // The composition the control serves now; none.
  virtual CAIArmyComposition* GetServedComposition() const = 0;
};
inline constexpr const char* kAICompositionControlClass = "CAITactics_ArmyCompositionControl";
// The player's composition control; none.
IAICompositionControl* AIFindCompositionControl(const CAIPlayer* player);
// Of the compositions (in order of registration; a dead handle ends the
// walk), the one with the greatest priority that still misses a unit; the
// first of equal priorities wins; none when all are complete.
CAIArmyComposition* AIChooseNeediestComposition(const std::vector<CXxxObjectHandle>& compositions);

// One wanted unit type of the production record.
struct SAICompositionEntry {
  SAITypeReference type;
  float fRatio = 0.0f;
  DWORD dwFlag = 0;
  float fLimit = 0.0f;
  LONG lNumber = 0;
  LONG lFixed = 0;
};
// What a planned production node is short of.
struct SAIPlannedShortage {
  BYTE bNoResource = 0;
  BYTE bNoCapacity = 0;
  BYTE bNoHeadroom = 0;
};

// The composition's production record: its wanted types, the planned and
// just-produced counts, the shortages of its planned nodes, the option word
// (0x10: only what is affordable; 0x4: only with a free producer), its
// serial number, the resource worth reached, and a copy of the army
// reference.
struct SAICompositionQueue {
  static constexpr DWORD kOptionAfford = 0x10;
  static constexpr DWORD kOptionFreeProducer = 0x4;
  // The limit SetEntry stores when it is given 0.
  static constexpr float kDefaultLimit = 101.0f;
  static constexpr DWORD kMostEntries = 4096;
  static constexpr DWORD kMostNodes = 4096;

  DWORD dwParameter = 0;
  DWORD dwOptions = 0;
  DWORD dwSerial = 0;
  DWORD dwPlanned = 0;
  WORD wJustProduced = 0;
  float fResourceWorth = 0.0f;
  float fResourceTarget = 0.0f;
  CXxxObjectHandle hArmy;
  std::vector<SAICompositionEntry> entries;
  std::vector<SAIPlannedShortage> planned;

  // The entry of the type (by unique id); null.
  SAICompositionEntry* Find(const SEntityType* type);
  // With no entry and ratio, number and fixed all 0: nothing. Otherwise
  // the entry is made when missing (at the end) and, with any of the three
  // not 0, given the values (limit 0 stored as 101.0), else removed.
  void SetEntry(const SEntityType* type, float ratio, DWORD flag, float limit, LONG number, LONG fixed);
  // Check word, parameter, options, serial, planned (u32 each), just
  // produced (u16), resource worth and target (f32), the army reference,
  // the entry count (u32) and the entries (type reference, ratio, flag,
  // limit, number, fixed), the node count (u32) and three bytes a node,
  // check word. A count past the bytes throws 0x80048005, one above its
  // limit 0x80048811.
  void Serialize(CXxxMemStream& stream);
};

// The produced units that wait to be handed to the composition's army (a
// copy holds copies of the entries).
struct SAIWaitingUnits {
  SAIWaitingUnits() = default;
  SAIWaitingUnits(const SAIWaitingUnits& other);
  SAIWaitingUnits& operator=(const SAIWaitingUnits&) = delete;
  // The list of the player's units (made on first use).
  CAIEntityIdHeap& Get(CAIPlayer* player);
  DWORD GetCount() const { return pHeap != nullptr ? pHeap->GetCount() : 0; }
  std::unique_ptr<CAIEntityIdHeap> pHeap;
};

class CAIArmyComposition : public CAIP {
 public:
  // Production option of every order when extraOption is set.
  static constexpr DWORD kExtraOrderOption = 4;

  CAIArmyComposition(CAIPlayer* player, float priority, float resourceTarget, CAIP_Army* army, BYTE extraOption,
                     DWORD queueParameter);
  CAIArmyComposition(const CAIArmyComposition& other) = default;
  // The handle, the production record, then the fields.
  CAIArmyComposition(SAILoad, CXxxMemStream& stream);
  // Unregisters first.
  ~CAIArmyComposition() override;

  AI_DECLARE_CLASS(CAIArmyComposition, "CAIArmyComposition")
  void SerializeState(CXxxMemStream& stream) override { SerializeComposition(stream); }

  // Finds the control (making one when the player has none) and joins it
  // once; without a control to be had it stays unregistered.
  void Register();
  void Unregister();
  bool IsRegistered() const { return m_bRegistered != 0; }

  void SetResourceTarget(float value);
  void SetArmy(CAIP_Army* army);
  CAIP_Army* GetArmy() const;
  // Takes a type that can be produced (or the Daravezaz race record's type
  // in place 16) and that moves: ratio, flag 2 when the production record
  // of the type holds a fourth amount, limit 101.0, the number, and a
  // fixed count of number when the ratio is 0.0.
  void AddUnitType(const SEntityType* type, LONG number, float ratio);
  DWORD GetProductionFlags() const;
  bool IsCompleteAndTogether() const;
  // Some entry wants more units than the army holds of its type.
  bool HasMissingUnit() const;
  // The army's units of the type (with its supply armies); the number
  // wanted.
  DWORD CountArmyUnits(const SEntityType* type) const;
  LONG GetWanted(const SEntityType* type) const;
  // Writing: the handle and the production record; both ways: resource
  // target, priority, registered, extra option, the army reference.
  void SerializeComposition(CXxxMemStream& stream);
  // Appends the status text.
  void PrintStatus(std::string& text) const;

  // A unit produced for the composition waits for the hand-over.
  void AddMember(SAIEntity* record) override;
  // The first wanted type (in entry order) of which the army with its
  // supply armies, the waiting units and the player's production plans
  // for this composition hold fewer than wanted; none when the composition
  // is complete.
  const SEntityType* ChooseNextType() const;
  CAIEntityIdHeap& GetWaiting() { return m_Waiting.Get(m_pAIPlayer); }
  DWORD GetWaitingCount() const { return m_Waiting.GetCount(); }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAICompositionQueue m_Queue;
  CAIHandle<CAIP_Army> m_Army;
  float m_fResourceTarget = 0.0f;
  float m_fPriority = 0.0f;
  BYTE m_bRegistered = 0;
  BYTE m_bExtraOption = 0;
  // The waiting units and the time of the last hand-over (saved after the
  // fields above).
  SAIWaitingUnits m_Waiting;
  DWORD m_dwLastHandOver = 0;

 private:
  void SerializeFields(CXxxMemStream& stream);
};

// True when the composition has nothing pending: none, no army or a stale
// one; false while units are planned or just produced; else true unless the
// army's supply count is not 0.
bool AIHasNothingPending(const CAIArmyComposition* composition);
// An owner's composition inside its own record: a presence byte (1 and the
// composition's record when the reference is valid, else 0). Read, a
// present composition is made from the stream and the reference set to
// it; else the reference is cleared. A presence byte above 1 throws
// 0x80048811.
void AISerializeCompositionInline(CXxxMemStream& stream, CAIHandle<CAIArmyComposition>& reference);
