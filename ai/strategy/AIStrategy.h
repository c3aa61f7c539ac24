// The build strategy of a skirmish computer player: the order of its first
// units, its timed build and research lists, its unit mix, its expansion
// and late-game timings, its base layout, and the siege part that plans
// siege units and their building once the enemy has grown. A strategy is
// data filled by the strategy centre's recipes plus two small behaviours:
// Activate and Think.
#pragma once

#include <string>

#include "ai/objects/AIP.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/strategy/AISchedule.h"

class CAIStrategy;

// ---- Schedule classes by name: each schedule class of the build list
// registers its maker; a step whose class has none is skipped.
struct SAIScheduleArgs {
  DWORD dwTime = 0;
  const SEntityType* pType = nullptr;
  LONG lCount = 0;
  BYTE bFlag = 0;
  DWORD dwFlags = 0;
};
using PFN_AINEWSCHEDULE = CAISchedule* (*)(CAIPlayer* player, const SAIScheduleArgs& args);
class CAIScheduleMaker {
 public:
  CAIScheduleMaker(const char* className, PFN_AINEWSCHEDULE make);
  CAIScheduleMaker(const CAIScheduleMaker&) = delete;
  CAIScheduleMaker& operator=(const CAIScheduleMaker&) = delete;
  ~CAIScheduleMaker();

  const char* m_pszClassName;
  PFN_AINEWSCHEDULE m_pfnMake;
  CAIScheduleMaker* m_pNext = nullptr;
};
// A new schedule of the class; null when no maker makes it.
CAISchedule* AIMakeSchedule(const char* className, CAIPlayer* player, const SAIScheduleArgs& args);

// The think hook of a strategy. The only one is the Daravezaz early-game
// hook, saved as the value 1; it runs its own steps unless a test installs
// a body of its own (null: the hook's steps again).
using PFN_AISTRATEGYHOOK = void (*)(CAIStrategy& strategy);
void AIDaravezazEarlyHook(CAIStrategy& strategy);
void AISetDaravezazEarlyHookBody(PFN_AISTRATEGYHOOK body);

// The order of the first units: (unit class, condition) pairs.
struct SAIProductionSequence {
  static constexpr LONG kMostEntries = 30;
  LONG lExtra = 0;
  LONG lCount = 0;
  BYTE aucClass[kMostEntries] = {};
  BYTE aucCondition[kMostEntries] = {};

  // count entries; none past the 30th.
  void Append(BYTE unitClass, LONG count, BYTE condition);
  // Entries among the first min(n, limit) of the class.
  LONG CountClass(BYTE unitClass, LONG limit) const;
  // The 68 bytes: extra count, count, classes, conditions. Read, a count
  // above 30 or below 0, or an extra count other than 0 and 1, throws
  // 0x80048811.
  void Serialize(CXxxMemStream& stream);
};

// The strategy's texts are at most this long when read.
inline constexpr std::size_t kAIStrategyTextLimit = 1024;

class CAIStrategy : public CAIP {
 public:
  // The siege part: a composition of siege units and the siege building
  // put into the owner's build list while the enemy's bases grow.
  class CSiege : public CAIMassObject {
   public:
    CSiege(CAIPlayer* player, CAIStrategy* owner);
    // The composition's record, then start time, ordered and enabled.
    CSiege(SAILoad, CXxxMemStream& stream, CAIStrategy* owner);
    CSiege(const CSiege&) = delete;
    ~CSiege() override;
    // Made and saved by its strategy only: no copy.
    static const char* AIClassName() { return "CAIStrategy::CSiege"; }
    DWORD CopyTo(void*) const override { return 0; }
    DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CSiege)); }
    const char* GetClassName() const override { return AIClassName(); }
    _VirtualStruct* Clone() const override { return nullptr; }
    void Save(CXxxMemStream& stream);
    void Think();

    CAIArmyComposition* m_pComposition = nullptr;
    LONG m_lStartTime = 0;
    BYTE m_bOrdered = 0;
    CAIStrategy* m_pOwner = nullptr;
    BYTE m_bEnabled = 0;
    // The build schedule the siege part put into the list (not saved; after
    // a load the first siege building schedule due at 0 stands for it).
    CXxxObjectHandle m_hOrdered;

   private:
    void SerializeTail(CXxxMemStream& stream);
    CAISchedule* FindSiegeBuild(const SEntityType* building) const;
  };

  CAIStrategy(CAIPlayer* player, const char* name);
  CAIStrategy(SAILoad, CXxxMemStream& stream);
  CAIStrategy(const CAIStrategy&) = delete;
  ~CAIStrategy() override;

  // A strategy is never copied: its centre hands out the one object.
  static const char* AIClassName() { return "CAIStrategy"; }
  DWORD CopyTo(void*) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIStrategy)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override;

  virtual void Activate();
  virtual void Think();

  void SetUnitMixParameter(DWORD value);
  void SetUnitMixEntry(const SEntityType* type, float ratio, DWORD flag, float limit);
  void AddResearch(const SEntityType* type, DWORD time);
  // Inserts a schedule into the build list by due time.
  void AddBuildSchedule(CAISchedule* schedule);
  void SetSiege(BYTE enabled, LONG startTime);
  LONG CountClassInSequence(BYTE unitClass, LONG limit) const { return m_Sequence.CountClass(unitClass, limit); }
  // The siege level from the enemy bases: 0, 2, 3 or 4.
  LONG GetSiegeLevel() const;

  const std::string& GetName() const { return m_Name; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAIProductionSequence m_Sequence;
  CAIChain m_BuildList;
  CAIChain m_ResearchList;
  SAICompositionQueue* m_pUnitMix = nullptr;
  std::string m_Name;
  BYTE m_bExpansionAllowed = 1;
  LONG m_lEarliestExpansion = 0;
  BYTE m_bOption = 1;
  BYTE m_bHighDifficulty = 0;
  BYTE m_bExpansionSite = 1;
  BYTE m_bKeepToPlan = 0;
  BYTE m_bMayGiveWay = 1;
  LONG m_lTacticStart = 0;
  LONG m_lLateGame = 0;
  PFN_AISTRATEGYHOOK m_pfnHook = nullptr;
  float m_afThresholds[3] = {100.0f, 30.0f, 100.0f};
  CSiege* m_pSiege = nullptr;
  std::string m_LayoutName = "standard";
  std::string m_DisplayName;

 private:
  void SerializeBody(CXxxMemStream& stream);
  void Release() override;
};
