// The headroom of a computer player whose population limit comes from
// units of a headroom type: when more headroom is needed one such unit is
// ordered through an army composition; new ones gather in the "Headroom"
// army and go over to the "Headroom static" army, whose units are kept on
// accepted ground, where they produce the follow-up type.
#pragma once

#include "ai/objects/AIThink.h"

class CAIArmyComposition;
class CAIP_Army;
class CAIE_Army;
struct MapPos;
struct SEntity;
struct SEntityType;

// What the ground keeping asks of the world: does the footprint of the
// type at the position touch accepted ground of the owner, and the place
// search around a unit (a wave of kind 3 with the parameters 2, 30.0, 1.0,
// at most 5000 results). The game's answers unless a test installs its
// own; null installs the game's.
struct SAIGroundFacts {
  bool (*pfnTouchesAccepted)(const SEntityType* type, const MapPos& pos, BYTE owner) = nullptr;
  void* (*pfnSearchOpen)(SEntity* unit) = nullptr;
  bool (*pfnSearchNext)(void* search, MapPos* out) = nullptr;
  void (*pfnSearchRelease)(void* search) = nullptr;
  // The unit is under way (its move target's flag bit 1).
  bool (*pfnIsMoving)(const SEntity* unit) = nullptr;
};
void AISetGroundFacts(const SAIGroundFacts* facts);
const SAIGroundFacts& AIGetGroundFacts();
// The game's test of a moving unit.
bool AIIsUnitMoving(const SEntity* unit);

class CAITactics_Daravezaz_HeadRoom : public CAITactics {
 public:
  static constexpr DWORD kInterval = 1000;
  // The composition's kind.
  static constexpr DWORD kCompositionKind = 11;
  // The race-2 table's entries: the headroom unit, the type whose
  // headroom byte gives the headroom of one unit, and the follow-up type.
  static constexpr int kHeadroomUnitEntry = 17;
  static constexpr int kProviderEntry = 17;
  static constexpr int kFollowUpEntry = 18;
  // The most positions one place search hands out.
  static constexpr DWORD kMostPlaces = 5000;
  static constexpr float kMargin = 1.075f;
  static constexpr float kLeastFree = 4.0f;
  static constexpr const char* kHeadroomArmyName = "Headroom";
  static constexpr const char* kStaticArmyName = "Headroom static";

  explicit CAITactics_Daravezaz_HeadRoom(CAIPlayer* player);
  CAITactics_Daravezaz_HeadRoom(const CAITactics_Daravezaz_HeadRoom&) = delete;
  // The tactic part, the composition's record, the three handles.
  CAITactics_Daravezaz_HeadRoom(SAILoad, CXxxMemStream& stream);
  ~CAITactics_Daravezaz_HeadRoom() override;

  static const char* AIClassName() { return "CAITactics_Daravezaz_HeadRoom"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Daravezaz_HeadRoom)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  void SerializeState(CXxxMemStream& stream) override { SaveLoad(stream); }

  void Think() override;
  // "Sup,%d Comp,%d Army,%d Stat,%d".
  int GetDebugText(char* buffer, int size) const override;

  void SetUp();
  LONG Supply() const;
  bool NeedMore() const;
  void GatherNew();
  void KeepOnGround();
  void PromoteUnits();
  // Saving: the think fields and the composition; both ways: the three
  // handles.
  void SaveLoad(CXxxMemStream& stream);

  // The composition's wanted count of the headroom type.
  LONG WantedCount() const;
  // The three types of the race-2 table.
  virtual const SEntityType* HeadroomType() const;
  virtual const SEntityType* ProviderType() const;
  virtual const SEntityType* FollowUpType() const;
  CAIP_Army* GetHeadroomArmy() const;
  CAIP_Army* GetStaticArmy() const;
  CAIArmyComposition* GetComposition() const { return m_pComposition; }

  static _VirtualStruct* Create(CXxxMemStream& stream);
  // A new tactic for the player (the race strategies' factory).
  static CAIThink* New(CAIPlayer* player);

  CAIArmyComposition* m_pComposition = nullptr;
  CXxxObjectHandle m_hHeadroomArmy;
  CXxxObjectHandle m_hStaticArmy;
  CXxxObjectHandle m_hMainBase;
  // The pass stamp of the last place search that found no accepted ground
  // (0: none); the schedules that build more ground read it.
  DWORD m_dwGroundShortStamp = 0;

 private:
  // The unit stands where the footprint touches accepted ground.
  bool OnAcceptedGround(const CAIE_Army* member) const;
  void SetWanted(LONG count);
};
