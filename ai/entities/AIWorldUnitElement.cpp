/*
 * Keeps one unit's contribution to its AI player's power grid up to date for as long as the
 * element lives. The constructor registers the element and computes the wanted values, but the
 * grid first changes in Update, which compares them with the applied copy and hands the element to
 * its world when they differ. The destructor undoes all of this, taking the element out of every
 * list and chain that could still point at it. Own detectors are also put on the power part's
 * watch list, and critters are passed to their guiding tactic.
 */
#include "ai/entities/AIWorldUnitElement.h"

#include <algorithm>

#include "ai/AIComponent.h"
#include "ai/analysis/AIPowerPart.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The Sight flag of a detector.
constexpr DWORD kAISightDetector = 0x4;

bool IsDetector(const SEntity* entity) {
  return entity != nullptr && entity->apData[ED_SIGHT] != nullptr && entity->pType != nullptr &&
         entity->pType->SightShell != nullptr && (entity->pType->SightShell->dwFlags & kAISightDetector) != 0;
}

// The critter goes to the guiding tactic (made when missing); nothing while
// that tactic's class is not there.
void HandToGuide(CAIPlayer* player, SAIEntity* record) {
  CAIThink* node = player->FindThinkNode(kAIGuideCrittersClass);
  if (node == nullptr) node = AICreateThinkNode(player, kAIGuideCrittersClass);
  // The cast gives null both for a null node and for a node that does not implement the interface,
  // so in either case the critter is simply not handed over.
  if (auto* guide = dynamic_cast<IAICritterGuide*>(node)) guide->AddCritter(record);
}

}  // namespace

bool AIIsCritterType(const SEntityType* type) {
  if (type == nullptr) return false;
  return std::find(std::begin(kAICritterTypeIds), std::end(kAICritterTypeIds), type->etiIndex.dwUniqueId) !=
         std::end(kAICritterTypeIds);
}

bool IsCritter(const CAIE* element) {
  const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
  return entity != nullptr && AIIsCritterType(entity->pType);
}

CAIE_WorldUnit::CAIE_WorldUnit(SAIEntity* record, SEntity* entity)
    : m_GridLink(this), m_TrackLink(this), m_WatchLink(this) {
  // The record and the entity have to be set before ComputePower runs, since it reads both.
  m_pRecord = record;
  m_pEntity = entity;
  CAIPlayer* player = GetAIPlayer();
  if (CAIP_WorldUnits* units = AIGetWorldUnitsPart(player)) units->AddElement(this);
  m_Wanted = ComputePower();
  // Registration and the first computation come before this return, so they also happen without a
  // player or an entity.
  if (player == nullptr || entity == nullptr) return;
  if (entity->Owner == player->GetSlot() && IsDetector(entity))
    if (CAIP_Power* power = AIGetPowerPart(player)) power->Watch(this);
  if (entity->Owner == kSpecialPlayerKindA && AIIsCritterType(entity->pType)) HandToGuide(player, record);
}

// The steps go from the power part to the grid, then to the remaining chains, and last to the
// register. The links are members of this element, so a chain that still held one would point into
// freed memory.
CAIE_WorldUnit::~CAIE_WorldUnit() {
  CAIP_Power* power = AIGetPowerPart(GetAIPlayer());
  if (power != nullptr) {
    power->UntrackPower(this);
    power->Unwatch(this);
  }
  // Still registered (never tracked, or without a power part): its power
  // leaves the grid it was added to.
  if (m_bRegistered != 0) {
    // The world is looked up by the applied copy and not the wanted one, because the unit may have
    // changed worlds since its power was added.
    if (CAIE_World* world = AIGetWorldElementOfMap(GetAIPlayer(), m_Applied.eidWorld)) world->RemoveUnitPower(this);
  }
  for (CAIElementLink* link : {&m_GridLink, &m_TrackLink, &m_WatchLink})
    if (link->m_pChain != nullptr) {
      link->m_pChain->Remove(link);
      link->m_pChain = nullptr;
    }
  // The spell watch links belong to their thinks and outlive this element, so each is told that it
  // is in no chain. This happens before UnlinkAll because the loop follows the next pointers.
  for (_VElement* link = m_SpellWatches.head; link != nullptr; link = link->next)
    static_cast<CAISpellWatchLink*>(link)->m_pChain = nullptr;
  m_SpellWatches.UnlinkAll();
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
}

SAIUnitPower CAIE_WorldUnit::ComputePower() const {
  SAIUnitPower power;
  const SEntity* entity = m_pEntity;
  if (entity == nullptr) return power;
  const CellPos cell = GetCell(m_pRecord);
  // Halving rounds up: cell 4 gives 2 and cell 5 gives 3.
  power.sX = static_cast<SHORT>((cell.x + 1) / 2);
  power.sY = static_cast<SHORT>((cell.y + 1) / 2);
  if (const CWorldAttribute* world = GetMapPosWorld(entity->mpPos)) power.eidWorld = world->GetMapEntityId();
  power.ucShape = kAIPowerShape;
  // The primary weapon once: its range gives the circle, its media the
  // weights (as GetHalfRangeCapped and GetPowerWeights read them).
  const SEntityType* type = entity->pType;
  const WeaponShell* weapon = AIPrimaryWeapon(this);
  const float range = type != nullptr && type->AttackShell != nullptr && weapon != nullptr ? weapon->fRange : 0.0f;
  // A range of 10 gives half 5, c = 2 and the radii 3 and 4, provided the cap does not cut the
  // half. Without a weapon the half is 0, is raised to 2 and gives c = 1, so the radii are never
  // below 2 and 3.
  const LONG half = static_cast<LONG>(std::min(range * 0.5f, kAIHalfRangeCap));
  const LONG c = std::max<LONG>(half, 2) / 2;
  power.lInner = c + 1;
  power.lOuter = c + 2;
  // A type's power value is the same every time: kept with the type.
  if (type != m_pValueType) {
    m_pValueType = type;
    m_fTypeValue = AITypePowerValue(type);
  }
  float ground = 0.0f;
  float air = 0.0f;
  AIPowerWeightsOf(entity, weapon, m_fTypeValue, &ground, &air);
  power.Weights.llGround = AIPowerCount(ground);
  power.Weights.llAir = AIPowerCount(air);
  return power;
}

void CAIE_WorldUnit::Update() {
  m_Wanted = ComputePower();
  // An unchanged unit leaves the grid alone. The registered flag has to be tested too, since a
  // unit not yet in the grid must be added whatever its applied copy holds.
  if (m_bRegistered != 0 && m_Wanted == m_Applied) return;
  CAIE_World* world = AIGetWorldElementOfMap(GetAIPlayer(), m_Wanted.eidWorld);
  if (world == nullptr) return;
  world->AddUnitPower(this);
}

CAIE_WorldUnit* AIWorldUnitOf(const SAIEntity* record) {
  // The cast also gives null when the slot is empty or holds an element of another class.
  return record != nullptr ? dynamic_cast<CAIE_WorldUnit*>(record->apElements[eAIElementWorldUnit]) : nullptr;
}

CAIE* AICreateWorldUnitElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_WorldUnit>(&player, &record, entity);
}
