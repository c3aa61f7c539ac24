// The passive rebuild of a campaign computer player: a list of building
// sites (a building type at a position). Whenever a site is free and no
// enemy stands near it, the building is ordered there again. The other
// campaign tactics find the one tactic of the player by its class name.
#pragma once

#include <string>
#include <vector>

#include "ai/production/AIBuildTactic.h"
#include "world/math/WorldIds.h"

struct SEntity;

class CAITactics_PassiveRebuild : public CAITactics_Build {
 public:
  static constexpr DWORD kInterval = 5000;
  // No enemy strength within this distance of a site, or it waits.
  static constexpr float kEnemyReach = 8.0f;
  // The most sites a saved tactic may hold.
  static constexpr DWORD kMostSites = 4096;

  struct SSite {
    // The building the site was taken from (zero: added by position).
    EntityId idBuilding;
    MapPos mpPos;
    // The player's own record of the type.
    const SEntityType* pType = nullptr;
  };

  // Interval 5000 ms, no sites; enters the think list.
  explicit CAITactics_PassiveRebuild(CAIPlayer* player);
  CAITactics_PassiveRebuild(const CAITactics_PassiveRebuild&) = delete;
  CAITactics_PassiveRebuild& operator=(const CAITactics_PassiveRebuild&) = delete;
  // The tactic part (with its timer), then the sites as they were saved.
  CAITactics_PassiveRebuild(SAILoad, CXxxMemStream& stream);

  static const char* AIClassName() { return "CAITactics_PassiveRebuild"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_PassiveRebuild)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;

  // The player's one passive rebuild, made when it has none.
  static CAITactics_PassiveRebuild* FindOrCreate(CAIPlayer* player);

  // A site of the type (null: nothing) at the position, no building; the
  // next think comes at once.
  void AddSite(const MapPos& pos, const SEntityType* type);
  // A site of the building where it stands. The entity record keeps no
  // trigger-set mark against rebuilding, so no building is left out.
  void AddBuilding(const SEntity* building);
  // No site's type can be placed at its position for this player.
  bool HasNothingToRebuild() const;
  // Every free site without enemy strength within 8.0 is ordered (the
  // worker part's order with flags 22, no base) in one think; nothing
  // while the player has building work pending.
  void Think() override;
  // "Num,%d Target, (%d %d)%s Enemy, %s" or "Num,%d NoTarget".
  void PrintGoal(std::string& text) const;
  int GetDebugText(char* buffer, int size) const override;
  // Saving: the tactic part; both ways: the count (at most 4096), then per
  // site its building id (8 bytes), its position and its type.
  void SerializeState(CXxxMemStream& stream) override;

  const std::vector<SSite>& GetSites() const { return m_Sites; }
  // The site chosen in the last think (-1: none) and whether an enemy
  // stood near it.
  LONG m_lTarget = -1;
  BYTE m_bEnemyNear = 0;

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  bool CanPlace(const SSite& site) const;
  void SerializeSites(CXxxMemStream& stream);
  std::vector<SSite> m_Sites;
};
