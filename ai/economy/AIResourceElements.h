// The three elements through which a computer player's economy sees
// resources: the source element of every entity that holds a resource,
// the depot element of every finished building that takes deliveries, and
// the gatherer element of every unit that can harvest, with the measures
// the resource tactic and the bases read (how full a source is, how many
// sources and places lie around a depot, what a worker harvests).
#pragma once

#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AIE.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
struct SAIEntity;
struct SEntity;

// A source's slot of one gathering group (from its player's memory).
struct SAISourceSlot {
  int iGroup;
  SAIEntity* pView;
};

class CAIE_Source : public CAIE {
 public:
  // Joins the resource manager's third list and takes its slots.
  CAIE_Source(CAIPlayer* player, SAIEntity* record, SEntity* entity);
  ~CAIE_Source() override;
  static const char* AIClassName() { return "CAIE_Source"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Source)); }
  const char* GetClassName() const override { return AIClassName(); }

  // A missing slot is made for each group the kind belongs to while amount
  // is left; a present slot goes when the amount has fallen to 0.
  void UpdateSlots();
  // Group 0 tests slot 0, 1 slot 1, 2 both, 3 either; a slot matches kind
  // 99 or the source's own kind.
  bool HasSlot(int group, LONG kind) const;
  bool HasAnySlot() const { return m_apSlots[0] != nullptr || m_apSlots[1] != nullptr; }
  const SAISourceSlot* GetSlot(int group) const { return group == 0 || group == 1 ? m_apSlots[group] : nullptr; }
  // 0 without a depot; else the harvest estimate for that gatherer between
  // this source and the depot with the player's factors of the kind.
  float GetExpectedHarvestValue(const SEntity* gatherer, LONG kind, const SEntity* depot) const;
  float GetAmountOfKind(LONG kind) const;
  LONG GetKind() const;
  // Gathering places plus the harvest orders that target the source; the
  // most gatherers it takes.
  LONG GetPlaces() const;
  float GetMaxGatherers() const;
  // Percent: the base harvest value plus each ordered gatherer's expected
  // value, over the most gatherers, times 100 (the plain sum without
  // gathering data, or when it takes no gatherer at all).
  float GetFill() const;
  // See the measures: false without a matching slot; a wood source not
  // being worked answers true with 99.9; gold below 100 (a gold host below
  // 88), mana below 88.
  bool IsNotSaturated(int group, float* fill) const;
  // The harvest orders of the player's event list that target the source
  // and have not run yet.
  DWORD CountHarvestOrders() const;

 private:
  CAIPlayer* m_pPlayer;
  SAISourceSlot* m_apSlots[kAIGatherGroups] = {nullptr, nullptr};
};

// One resource kind of a depot's statistics, in the block's order.
struct SAIDepotKindStats {
  WORD wCount0 = 0;
  WORD wPlaces0 = 0;
  float fMean0 = 0.0f;
  WORD wCount1 = 0;
  WORD wPlaces1 = 0;
  float fMean1 = 0.0f;
  // The best sources as entity ids: an id outlives its entity harmlessly.
  EntityId eidBest0;
  float fBest0 = 0.0f;
  EntityId eidBest1;
  float fBest1 = 0.0f;

  WORD& Count(int group) { return group == 0 ? wCount0 : wCount1; }
  WORD& Places(int group) { return group == 0 ? wPlaces0 : wPlaces1; }
  float& Mean(int group) { return group == 0 ? fMean0 : fMean1; }
  EntityId& Best(int group) { return group == 0 ? eidBest0 : eidBest1; }
  float& BestValue(int group) { return group == 0 ? fBest0 : fBest1; }
};
struct SAIDepotStats {
  SAIDepotKindStats aKinds[kAIResourceKinds];
};

// The radius of a depot's count and the reach of its gold sources.
inline constexpr LONG kAIDepotRadius = 20;
inline constexpr float kAIDepotGoldReach = 12.0f;

class CAIE_Depot : public CAIE {
 public:
  CAIE_Depot(CAIPlayer* player, SAIEntity* record, SEntity* entity);
  ~CAIE_Depot() override;
  static const char* AIClassName() { return "CAIE_Depot"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Depot)); }
  const char* GetClassName() const override { return AIClassName(); }

  // Counts the sources around the depot again (see the source).
  void RefreshStats();
  const SAIDepotStats& GetStats() const { return m_Stats; }
  // The statistics as a count elsewhere gave them (until the next refresh).
  void SetStats(const SAIDepotStats& stats) { m_Stats = stats; }
  // The gathering places counted around the depot, over every kind and
  // group (the producer search's reference depot).
  DWORD CountPlaces() const;

 private:
  void CountSource(SEntity* entity);
  static void VisitNear(SEntity* entity, void* context);

  CAIPlayer* m_pPlayer;
  SAIDepotStats m_Stats;
};

class CAIE_Gatherer : public CAIE {
 public:
  // An own gatherer brings the player's resource tactic's next think to 90
  // ms from now.
  CAIE_Gatherer(CAIPlayer* player, SAIEntity* record, SEntity* entity);
  ~CAIE_Gatherer() override;
  static const char* AIClassName() { return "CAIE_Gatherer"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Gatherer)); }
  const char* GetClassName() const override { return AIClassName(); }

  bool CanGather(int group) const;
  bool IsGathering(int group, LONG* kind, int* outGroup) const;
  bool AssignedKindMatches(LONG kind) const;
  bool IsIdle(bool any) const;
  bool HasHarvestOrder(LONG kind) const;
  bool IsInsideBuilding() const;
  bool IsBusy() const;
  // The harvest job (kind and phase) the harvester list counts; false
  // when the unit harvests nothing.
  bool GetHarvestJob(LONG* kind, int* phase) const;

  void SetAssignedKind(LONG kind) { m_lAssignedKind = kind; }
  LONG GetAssignedKind() const { return m_lAssignedKind; }
  void SetReserved(bool on) { m_bReserved = on ? 1 : 0; }
  bool IsReserved() const { return m_bReserved != 0; }

  // The tactic whose think a new own gatherer brings forward, and by how
  // much.
  static constexpr const char* kResourceTactic = "CAITactics_Resource1";
  static constexpr DWORD kResourceTacticDelay = 90;

 private:
  bool IsFlagged() const;
  // A harvest order of the player's event list for this unit whose source
  // is of the group (or of the kind when kind is not -1).
  bool HasPendingHarvestOrder(int group, LONG kind, LONG* orderedKind) const;

  CAIPlayer* m_pPlayer;
  LONG m_lAssignedKind = -1;
  BYTE m_bReserved = 0;
};

// A bound record's job as a gatherer in the "AI" entry: u8 1 when the
// record has a gatherer element and its unit lives (a loaded game's set-up
// gives a dead unit none), then i32 the assigned resource kind (-1 none,
// else 0 to 3) and u8 reserved (0/1); u8 0 otherwise. A record whose set-up
// made no gatherer this time reads the fields and drops them; anything else
// is refused with 0x80048811.
void AISerializeGathererState(CXxxMemStream& stream, SAIEntity& record);

// The factories of the element set-up.
CAIE* AICreateSourceElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
CAIE* AICreateDepotElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
CAIE* AICreateGathererElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
// The expected harvest value of the measures: capacity x c / (c + (d / 2 +
// 2) x 195 x 2 x 1.15 + 3333.3333) with c the product of the factors.
float AIExpectedHarvest(float capacity, float first, float second, float distance);
