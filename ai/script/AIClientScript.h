// The script interface of a computer player that follows a built-in script
// instead of a race strategy: the script server (`CAIClientScript`) with its
// 29 operations and the three wrappers a script reaches through it (a
// composition, a unit and a base), with 3, 4 and 9 operations. A script is
// ordinary code of the program that calls these operations as virtual
// calls; the order of each table below is fixed and pinned by the
// operation tables at the end of this header.
//
// Every type argument is an entity type's unique id, turned into the
// player's own record of that type (the global record for slot 255). Every
// operation checks what it reads: an unknown type, a missing part, a gone
// unit or base gives the operation's neutral answer (false, 0, none, 0.0).
// A wrapper operation called while its wrapper holds nothing answers its
// neutral value and logs once per operation.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <tuple>

#include "core/objects/XxxObjectIdTable.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIMassObject;
class CAIP_Base;
class CAIPlayer;
class CAIThink;
class CAIClientScript;
class CAIScriptBase;
struct SAIEntity;
struct SEntityType;

// The resources a script names.
inline constexpr BYTE kAIScriptGold = 0;
inline constexpr BYTE kAIScriptWood = 1;
inline constexpr BYTE kAIScriptGem = 3;
// The check flags of a script's building plan (all three checks on) and the
// production choice flags of a script's composition.
inline constexpr DWORD kAIScriptBuildChecks = 7;
inline constexpr DWORD kAIScriptCompositionChoice = 11;
// GetNumMaxHeadroom's answer.
inline constexpr LONG kAIScriptMaxHeadroom = 200;
// GoToBase: the circle searched for an army on its way, how near that
// army's destination must lie to the base, and the arrival radius.
inline constexpr float kAIScriptJoinCircle = 12.0f;
inline constexpr float kAIScriptJoinDestination = 10.0f;
inline constexpr float kAIScriptArrivalRadius = 12.0f;
// CountUnits of every type.
inline constexpr LONG kAIScriptAllTypes = -1;

// A cursor over the player's own bases (BaseQuery_Ini, BaseQuery_GetNext)
// or over its worker planner list (FirstUnit, NextUnit): the place of the
// next entry, or none. It holds no pointer, so a list that changed between
// calls is walked on from the same place without reading a gone node.
struct SAIScriptCursor {
  DWORD dwNext = 0;
  BYTE bSet = 0;
};

// The player's own type record of the unique id; null when the game data
// has no such type or the player's table has no entry at its index.
const SEntityType* AIScriptEntityType(const CAIPlayer* player, DWORD uniqueId);

// The wrapper of one composition of the script, owned by the wrapper (null
// until Create).
class CAIScriptComposition {
 public:
  explicit CAIScriptComposition(CAIClientScript* script) : m_pScript(script) {}
  CAIScriptComposition(const CAIScriptComposition&) = delete;
  CAIScriptComposition& operator=(const CAIScriptComposition&) = delete;

  // ---- The table, in its fixed order.
  // The composition's queue item of the type (weight, item flag 2 with
  // lowResource, no share limit, minimum and maximum; all three 0 remove
  // it).
  virtual void SetType(DWORD type, float weight, bool lowResource, LONG minimum, LONG maximum);
  // Release (through the table, word 0), then a new composition of the
  // player with no army and the script's choice flags, registered with the
  // player's composition control.
  virtual void Create();
  // Deletes the held composition (nothing when none is held).
  virtual void Release(DWORD word);

  virtual ~CAIScriptComposition();
  // The held composition; null.
  class CAIArmyComposition* Get() const;

 private:
  CAIClientScript* m_pScript;
  CXxxObjectHandle m_hComposition;
};

// The wrapper of one unit record, set by the script between calls.
class CAIScriptUnit {
 public:
  explicit CAIScriptUnit(CAIClientScript* script) : m_pScript(script) {}
  CAIScriptUnit(const CAIScriptUnit&) = delete;
  CAIScriptUnit& operator=(const CAIScriptUnit&) = delete;

  // ---- The table, in its fixed order.
  // No references, no busy army, no job, not busy in the world.
  virtual bool IsFree();
  // A harvest order on the target's resource (flag 0 for wood, else 1);
  // false without a target with resource left.
  virtual bool Harvest(SAIEntity* target);
  // The unit joins an army on its way to the base (one near it that goes
  // there, else a new one); its remembered resource is forgotten.
  virtual void GoToBase(CAIScriptBase* base);
  // The base's distance to the unit was reached.
  virtual bool CanReachBase(CAIScriptBase* base);

  virtual ~CAIScriptUnit() = default;
  // The unit the wrapper stands for (null: none); a record that no longer
  // holds the entity it held when it was set reads as none.
  void Set(SAIEntity* record);
  SAIEntity* Get() const;

 private:
  CAIClientScript* m_pScript;
  SAIEntity* m_pRecord = nullptr;
  EntityId m_eid;
};

// The wrapper of one base of the player, set by the script between calls.
class CAIScriptBase {
 public:
  explicit CAIScriptBase(CAIClientScript* script) : m_pScript(script) {}
  CAIScriptBase(const CAIScriptBase&) = delete;
  CAIScriptBase& operator=(const CAIScriptBase&) = delete;

  // ---- The table, in its fixed order.
  // A producer near the base trains one of the type (affordable now unless
  // the flag is set); false without a producer.
  virtual bool ProduceAt(DWORD type, bool anyCost);
  // The player's workers nearest this base that harvest the resource
  // (without the free ones when asked).
  virtual LONG CountWorkers(BYTE resource, bool busyOnly);
  // The record of the base's harvest site of the resource; none.
  virtual SAIEntity* GetHarvestSite(BYTE resource, BYTE withRoom);
  // A cursor at the first element of the worker planner list.
  virtual SAIScriptCursor FirstUnit();
  // The next own worker of the list whose nearest base is this base; none
  // at the end.
  virtual SAIEntity* NextUnit(SAIScriptCursor* cursor);
  // The distance from the base to the unit (less the base's radius, not
  // below 0, when asked and reached); 0.0 without base or unit.
  virtual float GetDistanceToUnit(SAIEntity* unit, bool lessRadius);
  // The same to an AI object, less the object's radius, not below 0.
  virtual float GetDistanceToObject(CAIMassObject* object, bool lessRadius);
  // Members of the type (with its other stages) and pending plans of it;
  // kAIScriptAllTypes: all of them.
  virtual LONG CountUnits(LONG type);
  // The resource left at the base's harvest sites of the resource.
  virtual float GetResourceLeft(BYTE resource);

  virtual ~CAIScriptBase() = default;
  void Set(CAIP_Base* base);
  // The base, while it is still one of the player's; null.
  CAIP_Base* Get() const;

 private:
  CAIClientScript* m_pScript;
  CXxxObjectHandle m_hBase;
};

// The script server: the 29 operations a script calls, bound to one
// computer player, and the three wrappers it owns.
class CAIClientScript {
 public:
  explicit CAIClientScript(CAIPlayer* player);
  CAIClientScript(const CAIClientScript&) = delete;
  CAIClientScript& operator=(const CAIClientScript&) = delete;

  // ---- The table, in its fixed order.
  // The pass stamp is past minutes:seconds (each truncated) stretched by
  // the settings' time factor.
  virtual bool TimePast(float minutes, float seconds);
  virtual bool BuildEntity(DWORD type);
  // Option bit 0 when canWait is false (affordable now), bit 1 with
  // wideSearch.
  virtual bool ProduceEntity(DWORD type, bool canWait, bool wideSearch);
  // A new resource tactic with the two limits; none (and nothing written)
  // when it cannot be made.
  virtual CAIThink* SetResourceHarvestRatio(DWORD unused, float gemGoldLimit, float woodShareLimit);
  virtual CAIThink* SetMilitary1Tactics();
  virtual CAIThink* SetExp1Tactics();
  virtual WORD GetNumEntity(DWORD type);
  virtual WORD GetNumEntityCompleted(DWORD type);
  virtual WORD GetNumEntityComeToBorn(DWORD type);
  virtual bool IsResearched(DWORD type);
  virtual bool IsUnderResearch(DWORD type);
  virtual bool CanProduceByTechTree(DWORD type);
  virtual bool HasProducer(DWORD type);
  virtual bool HasFreeProducer(DWORD type);
  virtual bool HasEnoughtResourceToProduce(DWORD type);
  virtual bool HasEnoughtResourceToBuild(DWORD type);
  virtual LONG GetNumFreeHeadroom();
  virtual LONG GetSupportedHeadroom();
  virtual LONG GetNumUsedHeadroom();
  virtual LONG GetNumMaxHeadroom();
  virtual DWORD GetFrameNum();
  virtual LONG GetPlayerId();
  virtual LONG GetNationId();
  // The strongest enemy slot of 0 to 14 (the first of a tie); 0 without.
  virtual LONG GetEnemyNationId();
  virtual float GetRandom(float low, float high);
  virtual float GetResourceAmount(BYTE resource);
  virtual void AIDebugMessage(DWORD word);
  virtual SAIScriptCursor BaseQuery_Ini();
  virtual CAIP_Base* BaseQuery_GetNext(SAIScriptCursor* cursor);

  virtual ~CAIClientScript();

  CAIPlayer* GetAIPlayer() const { return m_pPlayer; }
  CAIScriptComposition* GetComposition() { return &m_Composition; }
  CAIScriptUnit* GetUnit() { return &m_Unit; }
  CAIScriptBase* GetBase() { return &m_Base; }

 protected:
  CAIScriptComposition m_Composition;
  CAIScriptUnit m_Unit;
  CAIScriptBase m_Base;
  CAIPlayer* m_pPlayer;
};

// The operation tables in their fixed order (a test calls every entry and
// checks that their virtual slots follow one another).
inline constexpr auto kAIClientScriptOperations = std::make_tuple(
    &CAIClientScript::TimePast, &CAIClientScript::BuildEntity, &CAIClientScript::ProduceEntity,
    &CAIClientScript::SetResourceHarvestRatio, &CAIClientScript::SetMilitary1Tactics,
    &CAIClientScript::SetExp1Tactics, &CAIClientScript::GetNumEntity, &CAIClientScript::GetNumEntityCompleted,
    &CAIClientScript::GetNumEntityComeToBorn, &CAIClientScript::IsResearched, &CAIClientScript::IsUnderResearch,
    &CAIClientScript::CanProduceByTechTree, &CAIClientScript::HasProducer, &CAIClientScript::HasFreeProducer,
    &CAIClientScript::HasEnoughtResourceToProduce, &CAIClientScript::HasEnoughtResourceToBuild,
    &CAIClientScript::GetNumFreeHeadroom, &CAIClientScript::GetSupportedHeadroom,
    &CAIClientScript::GetNumUsedHeadroom, &CAIClientScript::GetNumMaxHeadroom, &CAIClientScript::GetFrameNum,
    &CAIClientScript::GetPlayerId, &CAIClientScript::GetNationId, &CAIClientScript::GetEnemyNationId,
    &CAIClientScript::GetRandom, &CAIClientScript::GetResourceAmount, &CAIClientScript::AIDebugMessage,
    &CAIClientScript::BaseQuery_Ini, &CAIClientScript::BaseQuery_GetNext);
inline constexpr auto kAIScriptCompositionOperations =
    std::make_tuple(&CAIScriptComposition::SetType, &CAIScriptComposition::Create, &CAIScriptComposition::Release);
inline constexpr auto kAIScriptUnitOperations = std::make_tuple(
    &CAIScriptUnit::IsFree, &CAIScriptUnit::Harvest, &CAIScriptUnit::GoToBase, &CAIScriptUnit::CanReachBase);
inline constexpr auto kAIScriptBaseOperations = std::make_tuple(
    &CAIScriptBase::ProduceAt, &CAIScriptBase::CountWorkers, &CAIScriptBase::GetHarvestSite,
    &CAIScriptBase::FirstUnit, &CAIScriptBase::NextUnit, &CAIScriptBase::GetDistanceToUnit,
    &CAIScriptBase::GetDistanceToObject, &CAIScriptBase::CountUnits, &CAIScriptBase::GetResourceLeft);
inline constexpr std::size_t kAIClientScriptOperationCount = 29;
inline constexpr std::size_t kAIScriptCompositionOperationCount = 3;
inline constexpr std::size_t kAIScriptUnitOperationCount = 4;
inline constexpr std::size_t kAIScriptBaseOperationCount = 9;
static_assert(std::tuple_size_v<decltype(kAIClientScriptOperations)> == kAIClientScriptOperationCount);
// The server's operations by name, in table order (the source writer's
// define lines).
inline constexpr const char* kAIClientScriptOperationNames[] = {
    "TimePast", "BuildEntity", "ProduceEntity", "SetResourceHarvestRatio", "SetMilitary1Tactics",
    "SetExp1Tactics", "GetNumEntity", "GetNumEntityCompleted", "GetNumEntityComeToBorn", "IsResearched",
    "IsUnderResearch", "CanProduceByTechTree", "HasProducer", "HasFreeProducer", "HasEnoughtResourceToProduce",
    "HasEnoughtResourceToBuild", "GetNumFreeHeadroom", "GetSupportedHeadroom", "GetNumUsedHeadroom",
    "GetNumMaxHeadroom", "GetFrameNum", "GetPlayerId", "GetNationId", "GetEnemyNationId", "GetRandom",
    "GetResourceAmount", "AIDebugMessage", "BaseQuery_Ini", "BaseQuery_GetNext"};
static_assert(std::size(kAIClientScriptOperationNames) == kAIClientScriptOperationCount);
static_assert(std::tuple_size_v<decltype(kAIScriptCompositionOperations)> == kAIScriptCompositionOperationCount);
static_assert(std::tuple_size_v<decltype(kAIScriptUnitOperations)> == kAIScriptUnitOperationCount);
static_assert(std::tuple_size_v<decltype(kAIScriptBaseOperations)> == kAIScriptBaseOperationCount);

// The wrapper operations answered on an empty wrapper since the last reset
// (each logs once).
DWORD AIScriptEmptyWrapperCalls();
void AIResetScriptEmptyWrapperCalls();

// The text view of the include step of the source writer.
class CAIScriptText {
 public:
  explicit CAIScriptText(const char* text) : m_pszText(text) {}
  // The pattern occurs somewhere in the text (an empty pattern always; a
  // null text holds only the empty pattern).
  bool Contains(const char* pattern) const;

 private:
  const char* m_pszText;
};

// The folder of an included file: "<data>Ai\<name>" for a name holding
// ".ailib" or ".aiscript", else "<data>Ai\Temp\<name>". A name with a path
// separator, a drive colon or "..", empty or longer than 63 characters is
// refused with 0x80048811 (out untouched).
DWORD AIScriptIncludePath(const char* dataFolder, const char* name, std::string* out);
