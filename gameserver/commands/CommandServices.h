// What the commands ask of the entity controllers. The commands reach the
// controllers only through this table, so that a controller whose
// operation is not there yet answers the neutral value here in one place.
#pragma once

#include <vector>

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;
class CmdBase;
class CWorldStream;

// What the commands know of one weapon.
struct SCmdWeapon {
  DWORD dwId = 0;
  DWORD dwFlags = 0;
  bool bCanFire = false;
  bool bReady = false;
  float fRange = 0.0f;
  float fPower = 0.0f;
  // The range and two more values of the weapon's spell.
  float afSpell[3] = {0.0f, 0.0f, 0.0f};
};

// Weapon flags the commands test.
inline constexpr DWORD kWeaponFlagMapPosition = 0x40;
inline constexpr DWORD kWeaponFlagLinkSecond = 0x400000;
inline constexpr DWORD kWeaponFlagLinkFirst = 0x800000;
inline constexpr DWORD kWeaponFlagSingleCaster = 0x2000000;

// One cooperative cast as a caster's trigger action gets it.
struct SCoopCast {
  BYTE ucMode = 0;
  float fPower = 0.0f;
  float fNumber = 0.0f;
  float afSpell[3] = {0.0f, 0.0f, 0.0f};
  DWORD dwTriggerTypeUniqueId = 0;
  // Leader mark 1 with value 100; followers 0 and 0.
  BYTE ucLeader = 0;
  LONG lValue = 0;
};

class ICommandServices {
 public:
  virtual ~ICommandServices() = default;

  // OnBuild: an entity that is a building and not finished.
  virtual bool IsUnfinishedBuilding(SEntity* entity);
  // Garrison (CommandServicesGarrison.cpp).
  virtual bool GetGarrisonedFlag(SEntity* entity);
  virtual bool IsGarrisonedIn(SEntity* entity);
  // An order into a host ends (an entity inside stays there).
  virtual void CancelGarrisonEntry(SEntity* entity);
  // OnGarrison: a host has OnGarrison data; its occupants one by one.
  virtual bool IsGarrisonHost(SEntity* entity);
  virtual int GetOccupantCount(SEntity* host);
  virtual SEntity* GetOccupant(SEntity* host, int index);
  // The host's own load or unload order ends without a report.
  virtual void CancelHostGarrison(SEntity* entity);
  // Attack.
  // Attack (CommandServicesAttack.cpp).
  virtual bool HasAttackTarget(SEntity* entity);
  virtual void ClearAttackTarget(SEntity* entity);
  // Move.
  // Move: the Move controller's own operations (nothing without it).
  virtual bool HasMoveData(SEntity* entity);
  virtual void StopCurrentMove(SEntity* entity);
  virtual void Stop(SEntity* entity);
  virtual bool IsAnchored(SEntity* entity);
  virtual void SetAnchored(SEntity* entity, bool anchored);
  virtual bool MoveTo(SEntity* entity, const Complexid& target, BYTE kind, DWORD flags, float minRange,
                      float maxRange);
  virtual void StartPassiveMove(SEntity* entity);
  // Formations: the Move controller's (nothing without it). A formation
  // for the entities at the target (null when none was built); the step of
  // one member towards its slot; releasing the formation; clearing an
  // entity's link to a formation that is gone.
  virtual void* BuildFormation(const CEntityRefArray& entities, const Complexid& target, BYTE kind, bool keepOrder,
                               bool hasFacing, float facing);
  virtual void ReleaseFormation(void* formation);
  virtual void ClearFormationSlot(SEntity* entity);
  virtual bool GotoFormationTarget(SEntity* entity, void* formation);
  // The formation's part of its command's record: a byte (1 when a
  // formation follows, else 0; above 1 refused with 0x80048811), then the
  // formation's record. Reading in mode 3 makes the formation and answers
  // it in *formation; other modes read the bytes and leave it alone.
  virtual void SerializeFormation(CWorldStream& stream, void** formation);
  // Harvest, Build, OnTrigger.
  virtual void StopHarvest(SEntity* entity);
  virtual void StopBuild(SEntity* entity);
  virtual void CancelItemTrigger(SEntity* entity) {}
  virtual void OnTriggerStop(SEntity* entity) {}
  virtual void PickupItem(SEntity* entity, SEntity* item) {}
  // The half-outline distance between two entities.
  virtual float OutlineDistance(SEntity* entity, SEntity* other);
  // The AI object of the player learns that its order ran; nothing for a
  // player without one.
  virtual void NotifyExecuted(BYTE player, DWORD playerUid) {}
  // The same with the command itself (a build order reads its placed
  // site); by default the two numbers above.
  virtual void NotifyCommandExecuted(const CmdBase* command);

  // --- the chess board ---------------------------------------------------
  // An order given while a chess game runs becomes a chess move.
  // (By default the chess component's move of the entity to the square.)
  virtual void ChessHandleMove(SEntity* entity, const MapPos& to);

  // --- Attack: weapons by id (0: the entity's weapon for any target) -------
  virtual bool FindWeapon(SEntity* entity, DWORD weaponId, SCmdWeapon* weapon);
  virtual bool CanInfluenceTarget(SEntity* entity, DWORD weaponId, const Complexid& target);
  // The weapon the entity attacks with at present; 0 for none.
  virtual DWORD GetPresentWeaponId(SEntity* entity);
  // The attack of the command's parameter byte (its mode) with the flags in
  // mode; the player and the order's uid are the attack's two value words,
  // the entity's planned path its attack path.
  virtual bool StartAttack(SEntity* entity, const Complexid& target, DWORD weaponId, BYTE param, BYTE mode, BYTE player,
                           DWORD playerUid, void* entityData);
  // A weapon that acts on its own bearer at once.
  virtual bool IsInstantSelfAbility(SEntity* entity, DWORD weaponId) { return false; }
  virtual void ActivateWeapon(SEntity* entity, DWORD weaponId, DWORD flags) {}
  virtual void AttackSelf(SEntity* entity, DWORD weaponId) {}
  // A target for the weapon: the enemy nearest the centre of the enemies
  // within range, or by the special caster's own rule the enemy whose hit
  // reaches the most entities; false when there is none.
  virtual bool ChooseWeaponTarget(SEntity* entity, DWORD weaponId, bool ownRule, float range, Complexid* target);
  // The weapon at an index of the type's weapon list, and whether the
  // entity's weapon at that index is ready.
  virtual bool GetTypeWeaponAt(const SEntityType* type, int index, SCmdWeapon* weapon);
  virtual bool IsWeaponIndexReady(SEntity* entity, int index);
  // The weapon-shell id of the entity's weapon at an index; 0 for none.
  virtual DWORD GetWeaponTypeId(SEntity* entity, int index);
  // One caster of a cooperative cast joins it (trigger, action and the
  // count of cooperative casts).
  virtual void AddCooperativeCast(SEntity* caster, const CEntityRefArray& group, const SCoopCast& cast, bool leader);
  // The entity-record visibility of the target for the player.
  virtual bool IsVisibleTo(BYTE player, SEntity* target);
  // Switches the entity's weapon of that id on or off (nothing without one).
  virtual void SetAutoCast(SEntity* entity, DWORD weaponId, bool on);
  virtual void SetAutoRepair(SEntity* entity, bool on);
  // The aggression level is the attack part's fire setting, which the
  // automatic targeting searches with.
  virtual void SetAggression(SEntity* entity, BYTE level);
  // The weapon at that index takes the mode as its fire setting; false
  // when the entity has no weapon there.
  virtual bool SetTargetingMode(SEntity* entity, BYTE weaponId, BYTE mode, BYTE modeParam);
  // The Die controller: the entity dies, killed by the killer for player.
  virtual void Kill(SEntity* entity, SEntity* killer, BYTE player, BYTE deathKind);
  // Garrison hosts' occupants that can shoot from inside.
  virtual bool OccupantCanShoot(SEntity* host, SEntity* occupant);
  // Weapons that reach another map level (flag 0x800000 or 0x400000): the
  // target moves to the same cell of the map grid's linked map; false
  // drops the order (no link to go to).
  virtual bool MoveTargetToLinkedMap(Complexid* target, DWORD weaponFlags) { return false; }
  // A unit path from the entity that ends within the cells of the target.
  virtual bool HasPathNear(SEntity* entity, const Complexid& target, int cells) { return false; }
  // The entity that occupies the cell of a map position (walker layer);
  // null for none.
  virtual SEntity* GetCellOccupant(const MapPos& at) { return nullptr; }
  // The per-entity move paths of a group (planned once per command).
  virtual void PlanGroupPaths(CmdBase* command);
  // The move path planned for the entity with its group (the command's
  // own), or null.
  virtual void* FindEntityData(CmdBase* command, SEntity* entity);
  // The outline distance between an entity and a target.
  virtual float DistanceTo(SEntity* entity, const Complexid& target);

  // --- Build and OnBuild (CommandServicesBuild.cpp) ----------------------------
  virtual SEntity* GetBuildTarget(SEntity* entity);
  virtual bool CanBuildType(SEntity* entity, const SEntityType* type);
  // The entity of the list that the Build controller would send to the
  // position; null for none.
  virtual SEntity* ChooseBuilder(const CEntityRefArray& candidates, const MapPos& at);
  virtual bool CanPlaceSite(const SEntityType* type, SEntity* worker, const MapPos& at);
  virtual float GetWorkBudget(const SEntityType* type);
  virtual float GetWorkRate(SEntity* worker);
  // The site is made and its owner pays for it.
  virtual SEntity* CreateSite(const SEntityType* type, const MapPos& at, SEntity* worker);
  virtual bool TypeAllowsVariants(const SEntityType* type) { return false; }
  virtual DWORD GetMapFlags(const MapPos& at) { return 0; }
  virtual void SetSiteVariant(SEntity* site, LONG variant) {}
  // The OnBuild, Build and OnTrigger controllers and the owner's site list
  // learn of a new site.
  virtual void RegisterSite(SEntity* site, BYTE owner);
  virtual void LinkSites(SEntity* site, SEntity* previous);
  // The OnBuild controller's site placed last by a chained order.
  virtual EntityId GetLastPlacedSite() { return m_eidLastPlacedSite; }
  virtual void SetLastPlacedSite(const EntityId& site) { m_eidLastPlacedSite = site; }
  // The worker joins an existing site at once.
  virtual bool WorkOnSite(SEntity* worker, SEntity* site);
  // A finished building: the worker repairs it (mode 1 by order, 2 on its
  // own).
  virtual bool SetFinishedTarget(SEntity* worker, SEntity* site, BYTE mode);
  virtual void ResumeBuild(SEntity* worker);
  virtual bool GiveSite(SEntity* worker, SEntity* site, BYTE mode, BYTE moveArg);
  virtual void OnBuildCommandEnded(SEntity* site) {}
  virtual bool IsSiteStarted(SEntity* site);
  virtual int GetSiteWorkerCount(SEntity* site);
  // Work has begun on the site (or it is gone): nothing to wait for.
  virtual bool IsSiteDone(SEntity* site);
  virtual void AddWaitingWorker(SEntity* site, SEntity* worker);
  // Walls: the segments paid for (WallSegmentCount of the length), and the
  // wall entity (creation kind 3).
  virtual int GetWallPieceCount(const MapPos& start, float length, float dir, float ydiff);
  // The wall's area record (a wall above length 0, else a post; centred on
  // start, the wall value as its slope) and the site of the piece type the
  // record names, on start's map; null (and no record left) when no site
  // could be made.
  virtual SEntity* CreateWall(const SEntityType* type, const MapPos& start, float length, float dir, float ydiff,
                              BYTE owner);
  // The new site leaves the areas and joins the owner's list of sites.
  virtual void RegisterWallSite(SEntity* wall, BYTE owner);

  // --- Produce (CommandServicesProduce.cpp) ---------------------------------
  // The producer could queue the type (a free running slot is not needed).
  virtual bool CanProduce(SEntity* producer, const SEntityType* type);
  // Reorders the producers for the type: the shortest queue first.
  virtual void OrderProducers(CEntityRefArray& producers, const SEntityType* type);
  // Something runs in the producer's queue.
  virtual bool IsProducing(SEntity* producer);
  virtual void QueueProduction(SEntity* producer, const SEntityType* type);
  virtual bool StartProduction(SEntity* producer, const SEntityType* type);
  // Index 255: every entry.
  virtual void CancelProduction(SEntity* producer, BYTE index);

  // --- Harvest and OnGather (CommandServicesHarvest.cpp) ---------------------
  virtual bool HasHarvestData(SEntity* entity);
  virtual bool HasGatherData(SEntity* resource);
  // The resource the entity's harvest order named, while it lives.
  virtual SEntity* GetHarvestResource(SEntity* entity);
  // The resource's kind; 0 without gather data.
  virtual BYTE GetResourceKind(SEntity* resource);
  virtual bool StartHarvest(SEntity* entity, SEntity* resource, BYTE kind, BYTE mode, BYTE queue);
  // The work space the entity takes on a resource of the kind.
  virtual float GetHarvestLoad(SEntity* entity, BYTE kind);
  // The worker places of the resource less its workload.
  virtual float GetFreeCapacity(SEntity* resource);
  // The entities of an area search around the centre, in search order.
  virtual void FindAround(SEntity* centre, int radius, std::vector<SEntity*>& found);

  // --- Garrison and OnGarrison (CommandServicesGarrison.cpp) ----------------
  virtual bool CanEnter(SEntity* host, SEntity* entity);
  virtual LONG GetOccupiedRoom(SEntity* entity);
  virtual LONG GetIncomingRoom(SEntity* entity);
  // The shelter test (mode 0) and the entry of the target into the entity.
  virtual bool CanTakeIn(SEntity* entity, SEntity* target) { return false; }
  virtual bool TakeIn(SEntity* entity, const Complexid& target) { return false; }
  // 0: allied.
  virtual LONG GetRelation(BYTE player, BYTE other) { return player == other ? 0 : 1; }
  virtual bool CanAccept(SEntity* host, SEntity* entity);
  // The entity walks into the host with the move argument; the command
  // finishes when it is inside.
  virtual bool EnterHost(SEntity* entity, SEntity* host, BYTE queue, void* entry);
  // The entity's garrison class (its state byte).
  virtual BYTE GetGarrisonClass(SEntity* entity) { return 0; }
  // The host unloads its occupants towards the target (at its own place
  // without one); the command finishes when the host is empty.
  virtual bool ReleaseOccupants(SEntity* host, const Complexid& toward);
  // The command finishes when the entity is out.
  virtual bool LeaveHost(SEntity* entity);
  virtual void SetRallyPoint(SEntity* entity, const Complexid& point, bool add);

 private:
  EntityId m_eidLastPlacedSite;
};

// The installed services (never null: a neutral table stands in).
ICommandServices* GetCommandServices();
// Installs a table (null puts the neutral one back); answers the old one.
ICommandServices* SetCommandServices(ICommandServices* services);
