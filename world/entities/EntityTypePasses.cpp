/*
 * Changes the global entity types in place for the game being started: one pass applies the server
 * rules, one reshapes sizes, radii, move times and classes, and one finishes centre offsets, item
 * spells and garrison speeds. The adjustment pass also fills a file-wide list of experience pool
 * feeders, indexed by the pool type's table index, which GetExperiencePoolFeeders reads later.
 * Several steps multiply what they find, so a second run over the same table would scale it again.
 * Item spells are kept as a kind value and looked up in the action chain when asked for.
 */
#include "world/entities/EntityTypePasses.h"

#include <cstring>

#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/ServerRules.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/GridShape.h"

namespace {

// The weapon shell flag that a weapon's condition chain is to be run.
constexpr DWORD kWeaponConditionFlag = 0x10;
constexpr float kFreeProductionTime = 1.0f;

// Clearing the index together with the chain leaves no reference by which the released condition
// could still be named.
void DestroyCondition(SActionTreeRef& condition) {
  condition.ReleaseChain();
  condition.iIndex = 0;
}

}  // namespace

void ApplyServerRulesToEntityTypes() {
  const ServerRules& rules = g_ServerRules;
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    // The flag is cleared on the weapon shell itself, so the change shows in each type whose
    // attack list points at that shell.
    if (rules.Get(ServerRules::NoTreeWeapons) && type.AttackShell)
      for (SAttackWeapon& weapon : type.AttackShell->weapons)
        if (weapon.pWeapon != nullptr) weapon.pWeapon->dwFlags &= ~kWeaponConditionFlag;
    if (OnBuildShell* build = type.OnBuildShell.get()) {
      if (rules.Get(ServerRules::NoTreeBuild)) DestroyCondition(build->pTgAC_Condition);
      if (rules.Get(ServerRules::NoCostBuild)) build->resources = SResourceValues();
    }
    if (OnProduceShell* produce = type.OnProduceShell.get()) {
      if (rules.Get(ServerRules::NoTreeProduce)) {
        produce->fBuildTime = kFreeProductionTime;
        DestroyCondition(produce->pTg_Condition);
      }
      if (rules.Get(ServerRules::NoCostProduce)) produce->resources = SResourceValues();
    }
  }
}

namespace {

constexpr BYTE kUnitClass = 1;
constexpr BYTE kBuildingClass = 2;
constexpr BYTE kCentredClass = 4;
constexpr BYTE kClassEight = 8;
constexpr BYTE kBuildingPlaceType = 3;
constexpr DWORD kHeadRoomRace = 2;
constexpr DWORD kShapeRadiusFlag = 0x4000;
constexpr float kChessVisualGrowth = 1.25f;
constexpr float kUnitPhysicsGravity = 0.65f;
constexpr float kUnitPhysicsFlexibility = 0.1f;
constexpr float kSmallMoverRadius = 1.4f;
constexpr float kLargeMoverRadius = 2.0f;
constexpr float kOneCellRadius = 0.01f;
constexpr float kChessCentreOffset = 0.5f;
constexpr float kLeastAttackSpeed = 0.01f;
constexpr float kDefaultAttackSpeed = 1.0f;

void SetHeadRoomSum(SquareBaseShell& base, BYTE sum) { base.dwSpare = (base.dwSpare & ~0xFFu) | sum; }

// The shape's width is in whole cells, so a shape 3 cells wide gives 1.5; a number without a shape
// keeps the caller's value.
float HalfShapeWidth(LONG shapeNumber, float otherwise) {
  const CGridShape* shape = FindGridShape(static_cast<int>(shapeNumber));
  return shape != nullptr ? 0.5f * static_cast<float>(shape->ucSizeX) : otherwise;
}

// Classes other than units stop after the square base changes; the size, centre and move type
// changes further down are for units.
void AdjustForChess(SEntityType& type) {
  SquareBaseShell* base = type.SquareBaseShell.get();
  if (base == nullptr) return;
  for (signed char& room : base->HeadRoom) room = 0;
  SetHeadRoomSum(*base, 0);
  // The loaded radius decides the growth, so this test has to come before the radius is zeroed.
  if (base->fGroundRadius < 1.0f)
    for (float& scale : type.VisualObject.afScale) scale *= kChessVisualGrowth;
  // A radius of 0 also makes AdjustGroundRadius return at once, so the later loop does not give
  // the type a radius again.
  base->fGroundRadius = 0.0f;
  if (type.cType != kUnitClass) return;
  type.dwFlagsExtra = 0;
  base->cSizeId = 1;
  if (OnWorldShell* onWorld = type.OnWorldShell.get()) {
    onWorld->fpCenterOffsetX = kChessCentreOffset;
    onWorld->fpCenterOffsetZ = kChessCentreOffset;
  }
  if (type.MoveShell) type.MoveShell->cMoveType = 1;
  type.cSizeType = 0;
}

void AdjustSquareBase(SEntityType& type) {
  SquareBaseShell* base = type.SquareBaseShell.get();
  if (base == nullptr) return;
  if (type.cType == kBuildingClass) base->cPlaceType = kBuildingPlaceType;
  if (type.dwRaceUniqueId == kHeadRoomRace) {
    // The entries are signed but the sum is kept as a byte: a sum of 0 with entries adding to -1
    // is stored as 255. ApplySideHeadRoom adds it back in byte arithmetic, where 255 acts as -1
    // again.
    int sum = GetHeadRoomSum(*base);
    for (signed char& room : base->HeadRoom) {
      sum += room;
      room = 0;
    }
    SetHeadRoomSum(*base, static_cast<BYTE>(sum));
  }
  AdjustGroundRadius(type);
}

// Without an OnWorld shell nothing here applies, so such a type keeps its full move times too.
void AdjustOnWorldType(SEntityType& type) {
  if (!type.OnWorldShell) return;
  if (type.AttackShell) {
    // Entries without a weapon are skipped before the test, so they do not use up the unmarked
    // first place.
    bool first = true;
    for (SAttackWeapon& entry : type.AttackShell->weapons) {
      if (entry.pWeapon == nullptr) continue;
      if (!first) entry.pWeapon->cSpare |= kFurtherWeaponFlag;
      first = false;
    }
  }
  if (type.WorldMoveShell) type.WorldMoveShell->fMoveTime *= 0.5f;
  if (MoveShell* move = type.MoveShell.get()) {
    move->fMoveTime *= 0.5f;
    move->fFormationRandom = 0.0f;
  }
}

// Per pool type (by its index in the global table) the types that feed it.
std::vector<std::vector<SEntityTypeRef>>& ExperiencePools() {
  static std::vector<std::vector<SEntityTypeRef>> pools;
  return pools;
}

// The type feeds the pool its attack shell names, when the pool type has an
// OnBuildShell.
void AddToExperiencePool(const AttackShell& attack, WORD index, DWORD uniqueId) {
  if (attack.etixpPool.IsNone()) return;
  // The pool is named by unique id but the lists are indexed by table index; 0 means the id is not
  // in the table.
  const WORD pool = GetEntityTypeIndexByUniqueId(attack.etixpPool.dwUniqueId);
  if (pool == 0 || !g_pEntityTypes[pool].OnBuildShell) return;
  std::vector<std::vector<SEntityTypeRef>>& pools = ExperiencePools();
  if (pools.size() <= pool) pools.resize(static_cast<std::size_t>(pool) + 1);
  pools[pool].push_back(SEntityTypeRef{static_cast<LONG>(index), uniqueId});
}

// The class names of an item's spell elements, by the kind the item keeps.
const char* ItemSpellClass(DWORD kind) {
  return kind == kItemSpellEntity ? "CSpellEntity" : kind == kItemSpellBlast ? "CSpellOgreBumm" : nullptr;
}

}  // namespace

// A radius of 0 means the base has none and stays so. Types that move take a fixed radius by size,
// and a size other than 0 or 1 keeps its loaded radius; types that stand still take half the width
// of their footprint, so 4 cells give 2.0.
void AdjustGroundRadius(SEntityType& type) {
  SquareBaseShell* base = type.SquareBaseShell.get();
  if (base == nullptr || base->fGroundRadius == 0.0f) return;
  if (type.MoveShell) {
    if (base->cSizeId == 0) base->fGroundRadius = kSmallMoverRadius;
    if (base->cSizeId == 1) base->fGroundRadius = kLargeMoverRadius;
    return;
  }
  // The footprint the square base stands on (its box of iWidth by iHeight
  // only for size 99).
  if (const CGridShape* footprint = base->GetFootprintShape(0.0f))
    base->fGroundRadius = 0.5f * static_cast<float>(footprint->ucSizeX);
  // A negative cliff height drops the air radius. ApplyLevelHeights may have written that height
  // from a level, so it has to run before this pass.
  if (base->fAirRadius != 0.0f && type.OnWorldShell && type.OnWorldShell->fYCliffHack < 0.0f) base->fAirRadius = 0.0f;
  // Here a radius of 0 can only come from a footprint of width 0, since a loaded 0 returned above.
  // The shape numbered by the size id then decides, as it does for types with the flag.
  if ((type.dwFlags & kShapeRadiusFlag) != 0 || base->fGroundRadius == 0.0f)
    base->fGroundRadius = HalfShapeWidth(base->cSizeId, base->fGroundRadius);
  else if (base->fGroundRadius == 1.0f && base->cSizeId == 0)
    base->fGroundRadius = kOneCellRadius;
}

// The work is split into loops whose order matters: the chess changes come before the radius step,
// which skips the radii they zeroed, and the class changes come last.
void AdjustEntityTypesAfterLoad() {
  ExperiencePools().clear();
  const bool chess = g_bSpecialScenario != 0;
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    if (chess) AdjustForChess(type);
  }
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    if (type.PhysicsShell && type.cType == kUnitClass) {
      type.PhysicsShell->fRadius = 0.0f;
      type.PhysicsShell->fGravity = kUnitPhysicsGravity;
      type.PhysicsShell->fFlexibility = kUnitPhysicsFlexibility;
    }
    AdjustSquareBase(type);
    LoadBridgeData(type);
    AdjustOnWorldType(type);
  }
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    const DWORD id = type.etiIndex.dwUniqueId;
    // The class is changed after the loops above, so their tests for units and buildings still saw
    // the loaded class.
    if (id == kClassEightTypeA || id == kClassEightTypeB) type.cType = kClassEight;
    const char* name = type.szName.GetText();
    if (name != nullptr && std::strstr(name, "AmbientSound") != nullptr)
      for (float& scale : type.VisualObject.afScale) scale = 0.0f;
    if (MoveShell* move = type.MoveShell.get())
      if (move->cMoveType == 0 || move->cMoveType == 1) move->fBreakAcceleration = 0.0f;
    // The index rises through the loop, which is what puts each pool's feeders in type order.
    if (type.AttackShell) AddToExperiencePool(*type.AttackShell, i, id);
    if (id == kExtraValueItemType && type.EntityItemType)
      std::memcpy(&type.EntityItemType->adwRunTime2[0], &kExtraItemValue, sizeof kExtraItemValue);
  }
}

// The word holds the bits of a float, so it is copied rather than converted. A type without an
// item shell gives 0.0; for an item the pass did not set, the result is whatever bits the word
// holds.
float GetItemExtraValue(const SEntityType& type) {
  float value = 0.0f;
  if (type.EntityItemType) std::memcpy(&value, &type.EntityItemType->adwRunTime2[0], sizeof value);
  return value;
}

void FinishEntityTypesAfterLoad() {
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    SEntityType& type = g_pEntityTypes[i];
    // The centre offset is made while an OnWorld type of class 0 still has that class; the next
    // step turns it into class 4.
    CAOnWorld::InitShellCentreOffset(type);
    if (type.OnWorldShell && type.cType == 0) type.cType = kCentredClass;
    if (type.EntityItemType) FindItemSpell(*type.EntityItemType);
    if (type.OnGarrisonShell && type.OnGarrisonShell->fAttackSpeed < kLeastAttackSpeed)
      type.OnGarrisonShell->fAttackSpeed = kDefaultAttackSpeed;
  }
}

// The reference points into the pass's own lists, so it must not be kept across another run of
// AdjustEntityTypesAfterLoad, which clears them. An index beyond the lists gives one shared empty
// list.
const std::vector<SEntityTypeRef>& GetExperiencePoolFeeders(WORD poolIndex) {
  static const std::vector<SEntityTypeRef> none;
  const std::vector<std::vector<SEntityTypeRef>>& pools = ExperiencePools();
  return poolIndex < pools.size() ? pools[poolIndex] : none;
}

void FindItemSpell(EntityItemType& item) {
  // Reset first, so that an item whose chain is gone or holds no spell does not keep an earlier
  // value.
  item.dwRunTime3 = kItemSpellNone;
  _TgActionChain* chain = item.pAction.pChain;
  if (chain == nullptr) return;
  if (chain->FindByName(ItemSpellClass(kItemSpellEntity)) != nullptr) item.dwRunTime3 = kItemSpellEntity;
  // Tested second so that it overwrites the entity kind when the chain holds both elements.
  if (chain->FindByName(ItemSpellClass(kItemSpellBlast)) != nullptr) item.dwRunTime3 = kItemSpellBlast;
}

// Searching by name on each call means no element pointer is stored that would point into another
// copy's chain.
_TgActElement* GetItemSpell(const EntityItemType& item) {
  const char* name = ItemSpellClass(item.dwRunTime3);
  return name != nullptr && item.pAction.pChain != nullptr ? item.pAction.pChain->FindByName(name) : nullptr;
}
