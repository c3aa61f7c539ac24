// The campaign guard armies: they stay at home and strike only at enemies
// that come close. The defending army fights enemies inside its areas and
// goes home; the protecting army keeps near a group of units (a caravan,
// an escort) and fights what threatens the group or what the group fights.
// Both show the states 1 "Peace", 2 "Fight" and 3 "BackHome".
#pragma once

#include <string>
#include <vector>

#include "ai/army/AITacticsArmy.h"
#include "ai/campaign/AILocation.h"
#include "ai/objects/AIChainElement.h"

class CAIDebugGfx;
class CAIE;
class CAIE_Mover;

// What the guard armies share: the enemies the player knows (its mover
// elements of live enemy units, in list order) and the army's tests.
namespace AICampaignGuard {
inline constexpr DWORD kStatePeace = 1;
inline constexpr DWORD kStateFight = 2;
inline constexpr DWORD kStateBackHome = 3;
// The fight distance from which the army walks held back (flag 0x4).
inline constexpr float kHeldBackDistance = 15.0f;
std::vector<CAIE_Mover*> KnownEnemies(const CAIPlayer* player);
bool IsLiveEnemy(const CAIPlayer* player, const CAIE_Mover* enemy);
// Some member of the army hits the enemy's kind (air or ground).
bool ArmyCanAttack(const CAIP_Army& army, const CAIE* enemy);
// Some member of the army is fighting (its unit engaged).
bool ArmyEngaged(const CAIP_Army& army);
// The army has orders towards the position; held back (0x4) or not.
void OrderArmy(CAIP_Army& army, const MapPos& pos, bool heldBack);
const char* StateName(DWORD state);
}  // namespace AICampaignGuard

class CAITactics_Campaign_ArmyDefend : public CAITactics_Campaign_Army {
 public:
  // Bits of the flag word.
  static constexpr DWORD kFlagArmyNotOwned = 0x2;
  static constexpr DWORD kFlagStationary = 0x4;
  static constexpr DWORD kFlagTakeAreas = 0x10;
  static constexpr float kHomeDistance = 5.0f;
  static constexpr float kFightMargin = 10.0f;
  static constexpr float kInAreaDistance = 1.0f;
  static constexpr float kNoEnemy = 99999.0f;

  // The creation order ("DefendArmy").
  struct SOrder {
    const CAILocation* pLocation = nullptr;
    CAIArmyComposition* pComposition = nullptr;
    DWORD dwFlags = 0;
    // The areas (none allowed): taken over with flag 0x10, else copied.
    CAIChain* pAreas = nullptr;
  };

  CAITactics_Campaign_ArmyDefend() = default;
  CAITactics_Campaign_ArmyDefend(CAIPlayer* player, const SOrder& order);
  CAITactics_Campaign_ArmyDefend(const CAITactics_Campaign_ArmyDefend&) = delete;
  CAITactics_Campaign_ArmyDefend& operator=(const CAITactics_Campaign_ArmyDefend&) = delete;
  CAITactics_Campaign_ArmyDefend(SAILoad, CXxxMemStream& stream);
  // Unless the army is not owned (0x2) the army goes; then the areas.
  ~CAITactics_Campaign_ArmyDefend() override;

  static const char* AIClassName() { return "CAITactics_Campaign_ArmyDefend"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_ArmyDefend)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  void Think() override;
  void GoHome();
  void Fight();
  bool IsInArea(const CAIE_Mover& enemy) const;
  bool IsStationary() const { return (m_dwFlags & kFlagStationary) != 0; }
  int GetDebugText(char* buffer, int size) const override;
  void PrintGoal(std::string& text, int detail) const;
  // Saving: the campaign army; both ways: fight distance (4 bytes), state
  // (4; outside 1-3 refused with 0x80048811) and the chain of areas.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  float m_fFightDistance = 0.0f;
  DWORD m_dwState = AICampaignGuard::kStatePeace;
  CAIChain m_Areas;
};

// The protected units: their ids in the order they were added, and the
// centre, radius and world of the live ones, renewed by Update.
struct SAIProtectedGroup {
  void Add(const SEntity* entity);
  // Drops the members that died or left, and renews the centre (the mean
  // cell of the members), the radius (the farthest member's distance from
  // it) and the world (the first member's).
  void Update();
  DWORD GetCount() const { return static_cast<DWORD>(m_Members.size()); }
  // The count (at most 4096), the ids, the centre (28 bytes) and the
  // radius.
  void Serialize(CXxxMemStream& stream);

  std::vector<EntityId> m_Members;
  MapPos m_Centre;
  float m_fRadius = 0.0f;
};

class CAITactics_Campaign_ArmyProtectGroup : public CAITactics_Campaign_Army {
 public:
  static constexpr float kDefaultProtectRadius = 10.0f;
  static constexpr float kLeastProtectRadius = 5.0f;
  static constexpr float kBackSlack = 2.0f;
  static constexpr float kEngagedSlack = 10.0f;
  static constexpr DWORD kMostMembers = 4096;

  // The creation order ("ProtectArmy").
  struct SOrder {
    const CAILocation* pLocation = nullptr;
    CAIArmyComposition* pComposition = nullptr;
    DWORD dwFlags = 0;
    float fRadius = 0.0f;
    // Where the protected units stand.
    const CAILocation* pProtectLocation = nullptr;
  };

  CAITactics_Campaign_ArmyProtectGroup() = default;
  CAITactics_Campaign_ArmyProtectGroup(CAIPlayer* player, const SOrder& order);
  CAITactics_Campaign_ArmyProtectGroup(const CAITactics_Campaign_ArmyProtectGroup&) = delete;
  CAITactics_Campaign_ArmyProtectGroup& operator=(const CAITactics_Campaign_ArmyProtectGroup&) = delete;
  CAITactics_Campaign_ArmyProtectGroup(SAILoad, CXxxMemStream& stream);
  // The army goes.
  ~CAITactics_Campaign_ArmyProtectGroup() override;

  static const char* AIClassName() { return "CAITactics_Campaign_ArmyProtectGroup"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Campaign_ArmyProtectGroup)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // Every unit (kind 1) of the place that the player knows joins the
  // protected group; the creation radius becomes the place's.
  void SetProtectedArea(CAILocation& location);
  // The player's free mobile units standing in the place join the army.
  void SetProtectorArea(CAILocation& location);
  void Think() override;
  void GoBack();
  void Fight();
  int GetDebugText(char* buffer, int size) const override;
  void PrintGoal(std::string& text, int detail) const;
  void DebugDraw(CAIDebugGfx* view) override;
  // Saving: the campaign army; both ways: the group, protect radius (4
  // bytes), state (4; outside 1-3 refused with 0x80048811); then the
  // creation radius (4).
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);

  SAIProtectedGroup m_Group;
  float m_fProtectRadius = kDefaultProtectRadius;
  DWORD m_dwState = AICampaignGuard::kStatePeace;
  float m_fCreationRadius = 0.0f;
};
