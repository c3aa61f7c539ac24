// The controller doubles of the command families (build, production,
// combat, harvest, garrison and rally) and a listener that records the
// game-server messages the commands post.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/commands/tests/CommandTestSupport.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"

// Lets real commands run without the game's controllers: queries are answered from sets and maps
// that a test fills beforehand, and orders are counted or appended to lists that the test reads
// afterwards. The recording lists are not cleared here, so a test that compares two runs empties
// them itself. CFamilyTestWorld builds the basic command world first, then puts these doubles in
// place of the basic ones and makes sure that workers, buildings and trees have a select shell.
// CPostedMessages subscribes to the same world's message hub and hands over what was posted since
// the last Take.
class CFamilyFakeServices : public CFakeCommandServices {
 public:
  struct SAttack {
    SEntity* entity;
    Complexid target;
    DWORD weaponId;
    BYTE param;
  };
  struct SHarvest {
    SEntity* entity;
    SEntity* resource;
    BYTE kind;
    BYTE mode;
    BYTE queue;
  };
  struct SKill {
    SEntity* entity;
    SEntity* killer;
    BYTE player;
    BYTE kind;
  };
  struct SCoop {
    SEntity* caster;
    int groupSize;
    SCoopCast cast;
    bool leader;
  };
  struct SGive {
    SEntity* worker;
    SEntity* site;
    BYTE mode;
    BYTE arg;
  };
  struct SEnter {
    SEntity* entity;
    SEntity* host;
    BYTE queue;
  };

  // Weapons by (entity, id); id 0 finds the entity's first weapon.
  bool FindWeapon(SEntity* e, DWORD id, SCmdWeapon* out) override {
    // The map is ordered by entity and then by id, so for id 0 the first hit is the entity's
    // weapon with the lowest id, whatever order the test added them in: with ids 7 and 3 it is 3.
    for (const auto& [key, weapon] : weapons)
      if (key.first == e && (id == 0 || key.second == id)) {
        *out = weapon;
        return true;
      }
    return false;
  }
  bool CanInfluenceTarget(SEntity* e, DWORD id, const Complexid&) override {
    // The set holds the exceptions: an entity and weapon pair that the test never names can
    // influence any target.
    return cannotInfluence.count({e, id}) == 0;
  }
  // The count check comes first because operator[] on a missing key would insert a zero entry; the
  // other lookups with a default follow the same pattern.
  DWORD GetPresentWeaponId(SEntity* e) override { return presentWeapon.count(e) != 0 ? presentWeapon[e] : 0; }
  bool StartAttack(SEntity* e, const Complexid& target, DWORD id, BYTE param, BYTE, BYTE, DWORD, void*) override {
    // The attempt is recorded before the answer is worked out, so a refused attack is listed too.
    // Attacks are refused unless the entity is in attackStarts.
    attacks.push_back({e, target, id, param});
    return attackStarts.count(e) != 0;
  }
  bool IsInstantSelfAbility(SEntity* e, DWORD) override { return selfAbility.count(e) != 0; }
  void ActivateWeapon(SEntity* e, DWORD, DWORD) override { ++activated[e]; }
  void AttackSelf(SEntity* e, DWORD) override { ++selfAttacks[e]; }
  bool ChooseWeaponTarget(SEntity* e, DWORD, bool, float, Complexid* target) override {
    // With no target chosen the caller's Complexid stays untouched, so it must look at the answer
    // before using it.
    if (chosenTarget == nullptr) return false;
    target->AssignEntity(chosenTarget);
    return true;
  }
  bool GetTypeWeaponAt(const SEntityType* type, int index, SCmdWeapon* out) override {
    // The key is the type's unique id rather than its address, together with the weapon index.
    auto it = typeWeapons.find({type->etiIndex.dwUniqueId, index});
    if (it == typeWeapons.end()) return false;
    *out = it->second;
    return true;
  }
  bool IsWeaponIndexReady(SEntity* e, int) override { return notReady.count(e) == 0; }
  DWORD GetWeaponTypeId(SEntity* e, int index) override {
    return weaponTypeIds.count({e, index}) ? weaponTypeIds[{e, index}] : 0;
  }
  void AddCooperativeCast(SEntity* caster, const CEntityRefArray& group, const SCoopCast& cast, bool leader) override {
    // Only the size of the group is kept, because the array belongs to the caller.
    coops.push_back({caster, group.GetCount(), cast, leader});
  }
  bool IsVisibleTo(BYTE, SEntity* target) override { return hidden.count(target) == 0; }
  // One list records both directions: switching 88 on stores 88, switching it off stores the
  // complement 0xFFFFFFA7.
  void SetAutoCast(SEntity* e, DWORD id, bool on) override { autoCast.push_back({e, on ? id : ~id}); }
  void SetAutoRepair(SEntity* e, bool on) override { autoRepair[e] = on; }
  void SetAggression(SEntity* e, BYTE level) override { aggression[e] = level; }
  bool SetTargetingMode(SEntity* e, BYTE id, BYTE mode, BYTE param) override {
    // Mode and parameter share one byte, so mode 2 with parameter 6 is stored as 38. The two can
    // be told apart only while both stay below 16, and a later call for the same entity replaces
    // the earlier one.
    targeting[e] = {id, static_cast<BYTE>(mode * 16 + param)};
    return true;
  }
  void Kill(SEntity* e, SEntity* killer, BYTE player, BYTE kind) override {
    kills.push_back({e, killer, player, kind});
  }
  bool OccupantCanShoot(SEntity*, SEntity* occupant) override { return shooters.count(occupant) != 0; }
  float DistanceTo(SEntity* e, const Complexid&) override { return distances.count(e) != 0 ? distances[e] : 0.0f; }
  void PlanGroupPaths(CmdBase*) override { ++groupPlans; }

  // Build.
  SEntity* GetBuildTarget(SEntity* e) override { return buildTarget.count(e) != 0 ? buildTarget[e] : nullptr; }
  bool CanBuildType(SEntity* e, const SEntityType*) override { return builders.count(e) != 0; }
  SEntity* ChooseBuilder(const CEntityRefArray& list, const MapPos&) override {
    // Takes the first reference that still resolves to an entity; neither the position nor the
    // builders set plays a part. A list of stale references gives null.
    for (int i = 0; i < list.GetCount(); ++i)
      if (SEntity* e = NEntityRefs::ToId(list[i]).Resolve()) return e;
    return nullptr;
  }
  bool CanPlaceSite(const SEntityType*, SEntity*, const MapPos&) override { return canPlace; }
  float GetWorkBudget(const SEntityType*) override { return budget; }
  float GetWorkRate(SEntity* e) override { return rates.count(e) != 0 ? rates[e] : 1.0f; }
  SEntity* CreateSite(const SEntityType*, const MapPos& at, SEntity* worker) override {
    // An empty pool stands for a failed creation, so a test must spawn its sites and put them in
    // sitePool before the build command runs.
    if (sitePool.empty()) return nullptr;
    SEntity* site = sitePool.front();
    sitePool.erase(sitePool.begin());
    createdSites.push_back(site);
    // This set belongs to the base double, whose IsUnfinishedBuilding reads it, so a new site
    // counts as unfinished until the test takes it out.
    unfinished.insert(site);
    return site;
  }
  bool TypeAllowsVariants(const SEntityType*) override { return variants; }
  void SetSiteVariant(SEntity* site, LONG v) override { siteVariant[site] = v; }
  void RegisterSite(SEntity* site, BYTE) override { registered.push_back(site); }
  void LinkSites(SEntity* site, SEntity* previous) override { links.push_back({site, previous}); }
  bool WorkOnSite(SEntity* worker, SEntity* site) override {
    joined.push_back({worker, site});
    return true;
  }
  bool SetFinishedTarget(SEntity* worker, SEntity* site, BYTE mode) override {
    // SGive is reused here with a zero arg, and the entry is made even when finishedAnswer is
    // false.
    finishedTargets.push_back({worker, site, mode, 0});
    return finishedAnswer;
  }
  void ResumeBuild(SEntity* worker) override { ++resumed[worker]; }
  bool GiveSite(SEntity* worker, SEntity* site, BYTE mode, BYTE arg) override {
    given.push_back({worker, site, mode, arg});
    return true;
  }
  void OnBuildCommandEnded(SEntity* site) override { ++buildEnded[site]; }
  bool IsSiteStarted(SEntity* site) override { return started.count(site) != 0; }
  int GetSiteWorkerCount(SEntity* site) override { return siteWorkers.count(site) != 0 ? siteWorkers[site] : 0; }
  bool IsSiteDone(SEntity* site) override { return doneSites.count(site) != 0; }
  void AddWaitingWorker(SEntity* site, SEntity* worker) override { waiting.push_back({site, worker}); }
  int GetWallPieceCount(const MapPos& start, float length, float dir, float ydiff) override {
    // The qualified call runs the base class's own count; an unqualified one would come back to
    // this override without end. Since only negative values fall through, a test can force a count
    // of 0.
    return wallPieces >= 0 ? wallPieces : ICommandServices::GetWallPieceCount(start, length, dir, ydiff);
  }
  SEntity* CreateWall(const SEntityType*, const MapPos&, float, float, float, BYTE) override { return wallEntity; }
  // Walls and ordinary sites share this list, so it also shows the order in which they were
  // registered.
  void RegisterWallSite(SEntity* wall, BYTE) override { registered.push_back(wall); }

  // Produce.
  bool CanProduce(SEntity* e, const SEntityType*) override { return producers.count(e) != 0; }
  bool IsProducing(SEntity* e) override { return producing.count(e) != 0; }
  void QueueProduction(SEntity* e, const SEntityType*) override { ++productionQueued[e]; }
  bool StartProduction(SEntity* e, const SEntityType*) override {
    // Counts attempts, not successes: the number rises even when startAnswer makes the start fail.
    ++productionStarts[e];
    return startAnswer;
  }
  void CancelProduction(SEntity* e, BYTE index) override { cancels.push_back({e, index}); }

  // Harvest: stopping forgets the resource.
  void StopHarvest(SEntity* e) override { remembered.erase(e); }
  bool HasHarvestData(SEntity* e) override { return harvesters.count(e) != 0; }
  bool HasGatherData(SEntity* r) override { return gatherable.count(r) != 0; }
  SEntity* GetHarvestResource(SEntity* e) override { return remembered.count(e) != 0 ? remembered[e] : nullptr; }
  BYTE GetResourceKind(SEntity* r) override { return resourceKind.count(r) != 0 ? resourceKind[r] : 0; }
  bool StartHarvest(SEntity* e, SEntity* r, BYTE kind, BYTE mode, BYTE queue) override {
    harvests.push_back({e, r, kind, mode, queue});
    return true;
  }
  float GetHarvestLoad(SEntity*, BYTE) override { return load; }
  float GetFreeCapacity(SEntity* r) override { return capacity.count(r) != 0 ? capacity[r] : 0.0f; }
  void FindAround(SEntity*, int radius, std::vector<SEntity*>& found) override {
    // The radius has no effect on the result, so this list is the only trace of how far a command
    // searched. The caller's vector is replaced, not appended to.
    searches.push_back(radius);
    found = around;
  }

  // Garrison.
  bool CanEnter(SEntity* host, SEntity* e) override { return mayEnter.count(e) != 0; }
  LONG GetOccupiedRoom(SEntity* e) override { return room.count(e) != 0 ? room[e] : 0; }
  bool CanTakeIn(SEntity* e, SEntity* target) override { return takesIn.count(e) != 0; }
  bool TakeIn(SEntity* e, const Complexid& target) override {
    // The target is resolved to an entity at the time of the call, so the record does not follow
    // later changes to the Complexid.
    takenIn.push_back({e, target.GetEntity()});
    return true;
  }
  LONG GetRelation(BYTE player, BYTE other) override {
    // 0 means the same player or an ally, 1 anyone else. The pairs are directed: with only {1, 2}
    // in allies, player 1 gets 0 for player 2, but player 2 gets 1 for player 1.
    return player == other || allies.count({player, other}) != 0 ? 0 : 1;
  }
  bool CanAccept(SEntity* host, SEntity* e) override { return accepts.count(e) != 0; }
  bool EnterHost(SEntity* e, SEntity* host, BYTE queue, void*) override {
    entries.push_back({e, host, queue});
    return enterAnswer;
  }
  BYTE GetGarrisonClass(SEntity* e) override { return garrisonClass.count(e) != 0 ? garrisonClass[e] : 0; }
  bool ReleaseOccupants(SEntity* host, const Complexid&) override {
    ++released[host];
    return true;
  }
  bool LeaveHost(SEntity* e) override {
    // The call is counted although the answer is a fixed false, so a test checks this count rather
    // than the result.
    ++left[e];
    return false;
  }
  // The point itself is dropped; only the entity and whether the point was to be added are kept.
  void SetRallyPoint(SEntity* e, const Complexid& point, bool add) override { rally.push_back({e, add}); }

  std::map<std::pair<SEntity*, DWORD>, SCmdWeapon> weapons;
  std::set<std::pair<SEntity*, DWORD>> cannotInfluence;
  std::map<SEntity*, DWORD> presentWeapon;
  // notReady and hidden list exceptions to a positive default, while attackStarts, selfAbility and
  // shooters must name an entity before it gets a yes.
  std::set<SEntity*> attackStarts, selfAbility, notReady, hidden, shooters;
  std::vector<SAttack> attacks;
  std::map<SEntity*, int> activated, selfAttacks;
  SEntity* chosenTarget = nullptr;
  std::map<std::pair<DWORD, int>, SCmdWeapon> typeWeapons;
  std::map<std::pair<SEntity*, int>, DWORD> weaponTypeIds;
  std::vector<SCoop> coops;
  std::vector<std::pair<SEntity*, DWORD>> autoCast;
  std::map<SEntity*, bool> autoRepair;
  std::map<SEntity*, BYTE> aggression;
  std::map<SEntity*, std::pair<BYTE, BYTE>> targeting;
  std::vector<SKill> kills;
  std::map<SEntity*, float> distances;
  int groupPlans = 0;

  std::map<SEntity*, SEntity*> buildTarget;
  std::set<SEntity*> builders, started, doneSites;
  bool canPlace = true;
  float budget = 10.0f;
  std::map<SEntity*, float> rates;
  std::vector<SEntity*> sitePool, createdSites, registered;
  bool variants = false;
  std::map<SEntity*, LONG> siteVariant;
  std::vector<std::pair<SEntity*, SEntity*>> links, joined, waiting, takenIn;
  bool finishedAnswer = true;
  std::vector<SGive> finishedTargets, given;
  std::map<SEntity*, int> resumed, buildEnded, siteWorkers;
  // Below 0: the segments of the services' own count.
  int wallPieces = -1;
  SEntity* wallEntity = nullptr;

  std::set<SEntity*> producers, producing;
  std::map<SEntity*, int> productionQueued, productionStarts;
  bool startAnswer = true;
  std::vector<std::pair<SEntity*, BYTE>> cancels;

  std::set<SEntity*> harvesters, gatherable;
  std::map<SEntity*, SEntity*> remembered;
  std::map<SEntity*, BYTE> resourceKind;
  std::vector<SHarvest> harvests;
  float load = 10.0f;
  std::map<SEntity*, float> capacity;
  std::vector<SEntity*> around;
  std::vector<int> searches;

  std::set<SEntity*> mayEnter, takesIn, accepts;
  std::map<SEntity*, LONG> room;
  std::set<std::pair<BYTE, BYTE>> allies;
  bool enterAnswer = true;
  std::vector<SEnter> entries;
  std::map<SEntity*, BYTE> garrisonClass;
  std::map<SEntity*, int> released, left;
  std::vector<std::pair<SEntity*, bool>> rally;
};

// The messages the game server posted, as read by a listener.
class CPostedMessages {
 public:
  // One shape for both message classes: a message with one entity leaves second empty and value2
  // at 0.
  struct SPosted {
    BYTE kind;
    EntityId first;
    EntityId second;
    LONG value1;
    LONG value2;
  };
  // The hub pointer is borrowed from the server, so the server has to outlive this object.
  CPostedMessages(GameServer* server, std::initializer_list<BYTE> kinds) : m_pHub(server->m_pMessageControl) {
    for (BYTE kind : kinds) m_Listener.Subscribe(m_pHub, kind);
  }
  std::vector<SPosted> Take() {
    std::vector<SPosted> posted;
    // Reads until the listener has nothing left, so a second call returns only newer messages. The
    // fields are copied out and no message pointer is kept; a message of neither class is passed
    // over.
    while (CMessage* message = m_Listener.GetNextMessage(m_pHub)) {
      if (const CSvMsg* two = dynamic_cast<const CSvMsg*>(message))
        posted.push_back({two->type, two->m_eidFirst, two->m_eidSecond, two->m_lValue1, two->m_lValue2});
      else if (const CSvMsg_1Entity1Param* one = dynamic_cast<const CSvMsg_1Entity1Param*>(message))
        posted.push_back({one->type, one->m_eidEntity, EntityId(), one->m_lValue, 0});
    }
    return posted;
  }

 private:
  GSMessageControl* m_pHub;
  CMessageControl m_Listener{"CommandTestListener"};
};

// The command test world with the family doubles installed.
class CFamilyTestWorld {
 public:
  // Workers and buildings take orders here too: they get a command queue.
  CFamilyTestWorld() {
    SetCommandServices(&f);
    // A shell that a type already has is left alone.
    for (WORD type : {TT_WORKER, TT_BUILDING, TT_TREE})
      if (t.w.World().Type(type).SelectShell == nullptr)
        t.w.World().Type(type).SelectShell = std::make_unique<SelectShell>();
  }
  // The basic doubles go back in because f is destroyed before t, and t's destructor ends the game
  // while commands may still be alive. Their calls would otherwise reach a destroyed object.
  ~CFamilyTestWorld() { SetCommandServices(&t.fake); }
  CFamilyTestWorld(const CFamilyTestWorld&) = delete;
  CFamilyTestWorld& operator=(const CFamilyTestWorld&) = delete;

  // The member order matters: posted needs the server inside t when it is built, and on the way
  // out posted and f go first, while t still stands.
  CCommandTestWorld t;
  CFamilyFakeServices f;
  // Only messages of these kinds reach Take, so a test that expects another kind has to add it
  // here.
  CPostedMessages posted{t.w.Server(), {24, 29, 30, 38, 42}};
  // The living commands of a type, oldest first.
  std::vector<CmdBase*> Living(BYTE type) {
    std::vector<CmdBase*> found;
    // Inserting at the front reverses the order of the control's list. The cast passes over
    // thinkers that are not commands.
    for (CThinker* at = t.Control()->GetFirstThinker(); at != nullptr; at = at->GetNextInControl())
      if (CmdBase* command = dynamic_cast<CmdBase*>(at); command != nullptr && command->GetType() == type)
        found.insert(found.begin(), command);
    return found;
  }
};
