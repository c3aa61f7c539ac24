// The host side of garrisons: the OnGarrison controller and the host part of
// every entity that others can enter (its type has an OnGarrisonShell:
// buildings, transports, tunnels, mines). The part keeps the occupants and
// the entities on their way in, admits and lets out occupants at the rates
// its shell allows, finds the cell where a leaving occupant is put, links a
// tunnel to its partner, spends the host's mana on its occupants and runs the
// host's own load and unload orders. The controller answers the admission
// rules that commands, the entering entities, weapons and the AI ask.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/control/AutoBehaviour.h"
#include "world/entities/EntityList.h"
#include "world/worldgrid/WorldItems.h"

class CDebugNode;
class CMeasure;
class CWorldStream;
struct OnGarrisonShell;

// Action states of the host part.
enum EHostState : BYTE { eHostGeneral = 0, eHostGoingToTarget = 1, eHostLoading = 2, eHostUnLoading = 3 };
inline constexpr int kHostStateCount = 4;

// The host's own orders (the OnGarrison target's type).
inline constexpr BYTE kHostOrderLoad = 0;
inline constexpr BYTE kHostOrderUnload = 1;

// cEnterTypeFlags of the OnGarrison shell.
inline constexpr BYTE kHostEnterSize0 = 0x01;
inline constexpr BYTE kHostEnterSize1 = 0x02;
inline constexpr BYTE kHostEnterSize2 = 0x04;
inline constexpr BYTE kHostEnterEjectWhenDamaged = 0x10;
inline constexpr BYTE kHostEnterAir = 0x20;
inline constexpr BYTE kHostEnterHarvestersOnly = 0x40;
inline constexpr BYTE kHostEnterAirOnly = 0x80;
// dwFlags of the OnGarrison shell.
inline constexpr DWORD kHostFlagNoShooting = 0x01;
inline constexpr DWORD kHostFlagNoRally = 0x02;
// The host changes owner with its occupants: it passes to the owner of
// each unit it admits and back to the world when emptied. The bit means
// nothing else: no partner is linked by it.
inline constexpr DWORD kHostFlagChangesOwner = 0x10;
inline constexpr DWORD kHostFlagMustBeBuilt = 0x40;
inline constexpr DWORD kHostFlagDieData = 0x80;

// Server messages: the first occupant came in, the last one went out.
inline constexpr BYTE kHostMsgFirstIn = 43;
inline constexpr BYTE kHostMsgLastOut = 44;

// The owner slot of the world's neutral entities.
inline constexpr BYTE kHostWorldOwner = 12;
// The tunnel delay of a host not linked yet.
inline constexpr DWORD kHostUnlinkedDelay = 99999;
// Sectors of the entry points around a host.
inline constexpr int kHostSectorCount = 6;
// Linking a tunnel of this race marks the open ground around it with this
// map-grid cell kind, unless the host was made with the creation kind below.
inline constexpr DWORD kHostTunnelGroundRace = 2;
inline constexpr BYTE kHostTunnelGroundKind = 3;
inline constexpr BYTE kHostTunnelGroundSkipCreateKind = 7;
inline constexpr int kHostTunnelGroundRange = 8;

// The saved size of the host part's own fields after the part record and
// before the lists: 4+1+4+4+4+4+4+4+1+4+4+1.
inline constexpr std::size_t kHostPartFixedSize = 39;

class OnGarrisonTarget : public CAttributeTarget {
 public:
  explicit OnGarrisonTarget(CAttributePart* ownerPart) : CAttributeTarget("OnGarrisonTarget", ownerPart) {}
  // The host's order ends, then the target is cleared.
  void Clear() override;
};

class GarrisonHostPart : public CAttributePart {
 public:
  GarrisonHostPart(SEntity* entity, AttributeControl* control, const OnGarrisonShell* shell);
  ~GarrisonHostPart() override;

  void SerializePart(CWorldStream& stream) override;
  void Step() override;
  void Dump(std::string& text) const override;
  void OnWaitEnd(CThinker* awaitedThinker, DWORD_PTR argument) override;

  void SetHostOrder(const Complexid& target, BYTE type, DWORD flags);
  // Ends the host's own order (reported when asked), state 0 and idle.
  void EndHostOrder();
  void AddComing(SEntity* entity);
  void RemoveComing(SEntity* entity);
  bool Admit(SEntity* entity, BYTE kind);
  bool ExitOccupant(SEntity* entity, const Complexid* wished, BYTE kind);
  void EjectOccupants(bool all);
  void EjectEveryone();
  void LinkPartner(const EntityId& partner, DWORD delay);
  void ComputeEntryPoints();
  bool FindExitCell(SEntity* entity, const MapPos* wished, MapPos* cell) const;
  bool DefaultExitPos(SEntity* entity, MapPos* out) const;

  const OnGarrisonShell* GetShell() const { return static_cast<const OnGarrisonShell*>(m_pShell); }
  OnGarrisonTarget* GetHostTarget() const { return static_cast<OnGarrisonTarget*>(m_pTarget); }
  // The first n occupants that are alive, in order, up to the first dead
  // or stale entry.
  std::vector<SEntity*> LiveOccupants() const;
  CThinker* GetWaitingThinker() const { return m_pWaiting; }

  CThinker* m_pWaiting = nullptr;
  DWORD m_dwAllowedKinds = 0;
  BYTE m_ucCapacity = 0;
  CEntityList m_Garrisoner{"Garrisoner"};
  CEntityList m_Coming{"Coming"};
  EntityId m_eidPartner;
  EntityId m_eidPendingPartner;
  DWORD m_dwTunnelDelay = kHostUnlinkedDelay;
  std::vector<Complexid> m_Rally;
  BYTE m_bRallyFlag = 0;
  Complexid m_RallyTarget;
  DWORD m_dwLastAdmitFrame = 0;
  DWORD m_dwLastExitFrame = 0;
  DWORD m_dwSpare = 0;
  DWORD m_dwLockCount = 0;
  float m_fOccupiedSpace = 0.0f;
  BYTE m_bCare = 0;
  DWORD m_dwFirstAdmitFrame = 0;
  BYTE m_ucShellByte = 0;
  DWORD m_dwCaptureMask = 0;
  std::array<std::vector<MapPos>, kHostSectorCount> m_aEntryPoints;
  // A linked tunnel's entry items: per sector, one for each of the
  // partner's entry points of that sector, standing in the item grid of
  // its world. Made again at every link, freed with the part.
  std::array<std::vector<std::unique_ptr<EntryPointItem>>, kHostSectorCount> m_aEntryItems;
  // The rally walk of the OnGarrison controller.
  std::size_t m_uRallyCursor = 0;

 private:
  void Care();
  void WakeWaiting();
  bool StepState();
};

class CAOnGarrison : public AttributeControl {
 public:
  // The three state measures under the controller's node; with the debug
  // centre, the host page "OnGarrison".
  explicit CAOnGarrison(AttributeContainer* container);
  ~CAOnGarrison() override;
  // The pick-up control's round, then every awake host part.
  void Think() override;
  // The control of the hosts' waiting thinkers (automatic pick-up).
  AutoPickUp* GetAutoPickUp() const { return m_pAutoPickUp.get(); }
  CDebugNode* GetHostPage() const { return m_pHostPage; }
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE actionState) const override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;
  // The block with the parts' places among the controller's thinkers: a
  // loaded game steps its parts in the saved order (which decides which
  // host lets its occupants out onto the free cells first).
  void SerializeBlock(CWorldStream& stream, bool allEntities) override {
    SerializeBlockInSavedOrder(stream, allEntities);
  }
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  // Once the host stands: its entry points.
  void OnEntityEvent(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  GarrisonHostPart* GetHostPart(const SEntity* entity) const { return static_cast<GarrisonHostPart*>(GetPart(entity)); }
  CMeasure* GetMeasure(int state) const { return state >= 1 && state < kHostStateCount ? m_apMeasures[state - 1] : nullptr; }
  // "\n OnGarrison" and the part's dump.
  virtual void DumpHost(const SEntity* entity, std::string& text) const;

  // Admission (see the source).
  bool CanAccept(const SEntity* host, const SEntity* entity) const;
  bool AcceptTest(const SEntity* host, const SEntity* entity) const;
  bool CanEnterNow(const SEntity* host, const SEntity* entity, BYTE mode) const;
  bool TryEnter(SEntity* host, SEntity* entity, BYTE mode);
  bool OccupantCanShoot(const SEntity* host, const SEntity* occupant) const;
  bool IsHostReady(const SEntity* host) const;
  bool ExitOccupant(SEntity* host, SEntity* occupant, const Complexid* wished, BYTE kind);
  void EjectAll(SEntity* host);
  void EjectEveryone(SEntity* host);
  void AddComing(SEntity* host, SEntity* entity);
  void RemoveComing(SEntity* host, SEntity* entity);
  bool SetHostOrder(SEntity* host, const Complexid& target, BYTE type, DWORD flags);
  void EndHostOrder(SEntity* host);
  void LinkPartner(SEntity* host, const EntityId& partner, DWORD delay);
  void TransferLinks(SEntity* newHost, SEntity* oldHost);
  void KillPartner(SEntity* host, DWORD flags, BYTE kind, SEntity* killer);
  // Rally targets.
  void SetRally(SEntity* host, const Complexid& target, BYTE append);
  Complexid BeginTargetList(SEntity* host);
  Complexid NextTarget(SEntity* host);
  Complexid GetRallyTarget(const SEntity* host) const;
  bool RallyIsSelf(const SEntity* host) const;
  // Occupants: index walks up to the first dead entry.
  SEntity* GetOccupant(const SEntity* host, int index) const;
  LONG GetOccupantCount(const SEntity* host) const;
  LONG GetOccupiedSpace(const SEntity* host) const;
  LONG GetComingSpace(const SEntity* host) const;
  LONG GetFreeSpace(const SEntity* host) const;
  float GetFreeSpaceFloat(const SEntity* host) const;
  BYTE GetCapacity(const SEntity* host) const;
  void SetCapacity(SEntity* host, BYTE capacity);
  void ResetCapacity(SEntity* host);
  static BYTE GetShellCapacity(const SEntityType* type);
  float GetMaxOccupantRange(const SEntity* host) const;
  SEntity* GetReferencedEntity(const SEntity* host) const;
  // Capacity minus occupied room (0 without garrison data); capacity minus
  // the sizes of the occupant and coming lists (never below 0).
  float GetFreeRoom(const SEntity* host) const;
  LONG GetFreePlaces(const SEntity* host) const;
  // The host field is set: the entity has host data that takes occupants
  // (a capacity above 0).
  bool HasHostField(const SEntity* host) const;
  // Any of the bits in the host flags of its shell; false without host data.
  bool HasFlag(const SEntity* host, DWORD bits) const;
  DWORD GetTunnelDelay(const SEntity* host) const;
  bool IsAllowedKind(const SEntity* host, DWORD kindBits) const;
  bool HasHadOccupants(const SEntity* host) const;
  DWORD GetFramesSinceFirstAdmission(const SEntity* host) const;
  bool IsUnlocked(const SEntity* host) const;
  bool EjectsWhenDamaged(const SEntity* host) const;
  bool ShellFlag7(const SEntity* host) const;
  bool HasShellRadii(const SEntity* host) const;
  SEntity* FindNearestDropSite(const SEntity* entity, LONG kind);

 private:
  std::unique_ptr<AutoPickUp> m_pAutoPickUp;
  CMeasure* m_apMeasures[kHostStateCount - 1] = {};
  CDebugNode* m_pHostPage = nullptr;
};
extern CAOnGarrison* g_pCAOnGarrison;
// The current OnGarrison controller's measures.
extern CAOnGarrison* g_pHostMeasureGroup;

// The item types (unique ids; 0: none) whose entity trigger a host takes
// while one of its live occupants carries it: settings of the game server.
inline constexpr int kOccupantTriggerItemCount = 3;
extern DWORD g_adwOccupantTriggerItems[kOccupantTriggerItemCount];
// The host's garrison changed: for each set item id, the host holds the
// item's trigger while an occupant carries one and loses it otherwise; the
// capture-the-flag rule, while it is on, refreshes its host trigger.
void UpdateOccupantTrigger(SEntity* host);

// The garrison size of an entity: its part's first kept shell value.
DWORD GarrisonSizeOf(const SEntity* entity);
