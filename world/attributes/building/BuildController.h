// The Build controller: every builder (an entity whose type has a
// BuildShell) carries a build part with its BuildTarget. The part walks the
// builder to a building site or a damaged building, places a planned site,
// turns to it, adds build progress or repairs hit points frame by frame
// (paying the repair cost), finishes the build commands and sends an idle
// builder to gather nearby; it also carries builders through tunnels. The
// controller owns the automatic build and repair controls
// (AutoBehaviour.h) and offers the build orders, the placing of sites, the
// choice of a builder and the build queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/thinkers/Thinker.h"
#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "gamedata/entities/ConstructionShells.h"
#include "world/math/WorldIds.h"

class CMeasure;
class CWorldStream;
class ThinkerControl;
class CEntityRefArray;

// Action states of the build part.
enum EBuildState : BYTE {
  eBuildGoingToBuilding = 0,
  eBuildWaitingForFreeSite = 1,
  eBuildPlaceSite = 2,
  eBuildTurnToBuilding = 3,
  eBuild = 4,
  eBuildFinish = 5,
  eBuildRepair = 6,
  eBuildFinishRepair = 7,
  eBuildGarrisonToBuilding = 8,
  eBuildTunnel = 9,
  eBuildTeleportToTunnel = 10,
};
inline constexpr int kBuildStateCount = 11;

// Target types: build, repair (1 by a player, 2 on its own), tunnel.
inline constexpr BYTE kBuildTargetBuild = 0;
inline constexpr BYTE kBuildTargetRepair = 1;
inline constexpr BYTE kBuildTargetAutoRepair = 2;
inline constexpr BYTE kBuildTargetTunnel = 3;
// Target flag bit: the build commands finish when the order ends.
inline constexpr DWORD kBuildTargetFinishCommands = 0x1;
// The bit every order word carries.
inline constexpr DWORD kBuildOrderBit = 0x2;
// Approaches before a builder gives up.
inline constexpr BYTE kBuildMaxApproaches = 3;
// Another site for a second builder at a full site, and the resources a
// builder looks for after its work (cells).
inline constexpr int kBuildOtherSiteRadius = 15;
inline constexpr int kBuildHarvestRadius = 15;
// Entity messages of the repair: the owner cannot pay, the damage level rose.
inline constexpr BYTE kBuildMsgCannotPay = 40;
inline constexpr BYTE kBuildMsgDamageLevel = 36;
// The builder's flag 0x80 marks a harvest order it gave itself.
inline constexpr DWORD kBuildSelfHarvestFlag = 0x80;
// The saved size of the build part's own fields (the tunnel end is a
// 26-byte map position), before its two 2-byte thinker records.
inline constexpr std::size_t kBuildPartFieldsSize = 4 + 4 + 4 + 1 + 1 + 4 + 26 + 4 + 4 + 8 + 8;

class BuildTarget : public CAttributeTarget {
 public:
  explicit BuildTarget(CAttributePart* ownerPart) : CAttributeTarget("BuildTarget", ownerPart) {}
  // Finishes the build commands (flag bit 0), clears the target and stops
  // the build.
  void Clear() override;

  DWORD m_dwOrder = 0;
};

class CBuildPart : public CAttributePart {
 public:
  CBuildPart(SEntity* entity, AttributeControl* control, const BuildShell* shell);
  ~CBuildPart() override;

  // The part record, the fields (kBuildPartFieldsSize bytes), the thinker
  // record of each builder thinker, then the part's place among the
  // controller's thinkers (4 bytes).
  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;
  // Moves, turns and entries that end re-enter the current state.
  void OnWaitEnd(CThinker* awaitedThinker, DWORD_PTR argument) override;

  void Start(const Complexid& target, BYTE type, DWORD flags, DWORD word);
  void End();
  BuildTarget* GetBuildTarget() const { return static_cast<BuildTarget*>(m_pTarget); }
  const BuildShell* GetShell() const { return static_cast<const BuildShell*>(m_pShell); }
  SEntity* GetBuilding() const { return m_eidBuilding.Resolve(); }
  CEntityThinker* GetRepairThinker() const { return m_pRepairThinker.get(); }
  CEntityThinker* GetBuildThinker() const { return m_pBuildThinker.get(); }

  float m_fWorkTime = 0.0f;
  DWORD m_dwLastWorkFrame = 0;
  DWORD m_dwStateFrame = 0;
  std::vector<SBuildableType> m_BuildableTypes;
  BYTE m_ucShellByte = 0;
  BYTE m_ucSaved = 0;
  EntityId m_eidBuilding;
  MapPos m_TunnelEnd;
  DWORD m_dwTravelTime = 0;
  DWORD m_dwTunnelEntered = 0;
  EntityId m_eidTunnel;
  BYTE m_ucRetries = 0;
  // The builder's flag byte of the build list (its entries are the
  // buildable types above, each keyed by the index of its type).
  BYTE m_ucFlag = 0;
  EntityId m_eidSiteReference;

 private:
  // One state; false when the part waits, sleeps or went idle.
  bool RunState(SEntity* self);
  bool WaitForThinker(CThinker* other);
  void FinishCommands(SEntity* self);
  void PlaceRealSite(SEntity* self, SEntity* site);
  void FindWorkAfterBuild(SEntity* self);

  // The first on the automatic repair control, the second on the automatic
  // build control.
  std::unique_ptr<CEntityThinker> m_pRepairThinker;
  std::unique_ptr<CEntityThinker> m_pBuildThinker;
};

class CABuild : public AttributeControl {
 public:
  explicit CABuild(AttributeContainer* container);
  ~CABuild() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  // The automatic repair, the automatic build, then the awake parts.
  void Think() override;
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides in which
  // order the builders add their work to a site and which of them finishes
  // it).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  CBuildPart* GetBuildPart(const SEntity* entity) const { return static_cast<CBuildPart*>(GetPart(entity)); }
  CMeasure* GetMeasure(int state) const { return state >= 0 && state < kBuildStateCount ? m_apMeasures[state] : nullptr; }
  AutoRepair* GetAutoRepair() const { return m_pAutoRepair.get(); }
  AutoBuild* GetAutoBuild() const { return m_pAutoBuild.get(); }

  bool StartBuild(SEntity* builder, SEntity* building, BYTE type, DWORD flags, DWORD value);
  bool StartBuildAt(SEntity* builder, const Complexid& target);
  void StopBuild(SEntity* entity);
  void SetAutoRepair(SEntity* entity, BYTE on);
  void Touch(SEntity* entity);
  // A new site of the type at the position for the builder's owner (into
  // *site); with testOnly true when it could be placed, without making it.
  // False on refusal.
  bool PlaceBuildingSite(const SEntityType* type, const MapPos& at, SEntity* builder, BYTE testOnly, BYTE siteFlag,
                         SEntity** site);
  SEntity* ChooseBuilder(const CEntityRefArray& list, const MapPos& at) const;
  bool CanBuildType(const SEntity* builder, const SEntityType* type) const;
  bool HasBuildItem(const SEntity* entity, WORD key) const;
  WORD GetBuildItem(const SEntity* entity, int index) const;
  // The build list the entity offers: its type's build shell entries (the
  // entry, or null when the index is out of range).
  int GetBuildItemCount(const SEntity* entity) const;
  const SBuildableType* GetBuildEntry(const SEntity* entity, int index) const;
  // False when the type's availability for the owner is 2 (forbidden).
  static bool IsTypeAllowed(const SEntityType* type, BYTE owner);
  BYTE GetFlag(const SEntity* entity) const;
  DWORD GetLastWorkFrame(const SEntity* entity) const;
  const void* GetBuildVisual(const SEntity* entity) const;
  float GetBuildSpace(const SEntity* entity) const;
  bool CanRepair(const SEntity* entity) const;
  void SetSiteReference(SEntity* builder, const SEntity* entity);
  bool IsSecondThinkerActive(const SEntity* entity) const;
  bool CanPlaceType(SEntity* entity, const SEntityType* type) const;
  bool CanAfford(BYTE owner, const SEntityType* type) const;
  bool IsBuildMenuShown(const SEntityType* type, BYTE owner) const;
  bool IsBuildingOrRepairing(const SEntity* entity) const;
  SEntity* GetTargetEntity(const SEntity* entity) const;
  SEntity* GetCommandBuildTarget(const SEntity* entity) const;
  void SetBuildSpace(SEntityType* type, float value);
  void SetRepairSpace(SEntityType* type, float value);

 private:
  void ChangeSpace(SEntityType* type, float BuildShell::*space, float value, bool activeOnly);

  std::unique_ptr<AutoRepair> m_pAutoRepair;
  std::unique_ptr<AutoBuild> m_pAutoBuild;
  CMeasure* m_apMeasures[kBuildStateCount] = {};
};
extern CABuild* g_pCABuild;
extern CABuild* g_pBuildMeasureGroup;
