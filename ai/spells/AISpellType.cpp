/*
 * Turns a weapon entry of a unit type into a spell that the computer player can rate and cast. A
 * constructor runs SetUp on the entry, and the watched kinds then look up the effect element they
 * need; a failure leaves the object in place with kInvalidIndex, so IsValid has to be asked before
 * use. Evaluate scores a candidate list without changing it. Cast queues an order through
 * GiveOrder, and the watched kinds pass its number to StartThink, whose think gathers the affected
 * entities again through AIGatherSpellTargets. The remaining functions build types from table rows
 * and save or restore the order of the spell lists with their evaluation counters.
 */
#include "ai/spells/AISpellType.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/analysis/AITypeInfo.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AISave.h"
#include "ai/objects/AIWeaponShell.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/spells/AIThinkSpell.h"
#include "ai/tactics/AISpellSetUp.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/area/AreaRuleSpells.h"
#include "spells/area/AreaVariants.h"
#include "spells/damage/ManaActions.h"
#include "spells/damage/SpellEntity.h"
#include "spells/damage/SpellHolder.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityTypes.h"

namespace {

// The most entities one gathering takes.
constexpr int kSpellGatherRoom = 256;
// The side code of an effect element that weighs friend and foe.
constexpr BYTE kSpellRelationSide = 5;

// The pointer is borrowed: the shell stays owned by the entity type.
const AttackShell* CasterShell(const SEntityType* type) { return type != nullptr ? type->AttackShell.get() : nullptr; }

// The live entity of the target, or null (a position, or a dead one).
SEntity* LiveTarget(const Complexid* target) {
  if (target == nullptr || target->kind != Complexid::KIND_ENTITY) return nullptr;
  SEntity* entity = target->eid.Resolve();
  return entity != nullptr && entity->fHp > 0.0f ? entity : nullptr;
}

bool HasMovingMeleeWeapon(const SEntity* entity) {
  const CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
  return weapon != nullptr && weapon->IsMovingMelee();
}

// The relation of a's owner to b's owner: 0 own or allied, 1 neutral, 2
// enemy.
int RelationIndex(const SEntity* a, const SEntity* b) {
  // A missing entity counts as neutral. The area rating treats 0 or 2 as the wrong relation, so
  // with a null caster no candidate is counted against the score.
  if (a == nullptr || b == nullptr) return 1;
  return PlayerRelationIndex(GetPlayerRelation(a->Owner, b->Owner));
}

}  // namespace

// Looks at the head alone. If that entry no longer resolves the result is null, even when later
// entries are still alive.
SEntity* AIFirstLiveEntity(const CEntityList& list) {
  const CEntityListNode* node = list.GetHead();
  return node != nullptr ? node->m_Id.Resolve() : nullptr;
}

void AIGatherSpellTargets(_TgActElement* spell, CEntityList& out, const MapPos& where, const Vec3& point,
                          float radius, SEntity* caster, SEntity* target) {
  // Cleared before the spell is checked, so a null spell gives an empty list and not the result of
  // an earlier gathering.
  out.Clear();
  if (spell == nullptr) return;
  AIGatherSpellTargetsOnMap(spell, out, where.GetMap(), point, radius, caster, target);
}

void AIGatherSpellTargetsOnMap(_TgActElement* spell, CEntityList& out, CMap* map, const Vec3& point, float radius,
                               SEntity* caster, SEntity* target) {
  out.Clear();
  if (spell == nullptr) return;
  // The room holds only nulls between two gatherings: each puts back the
  // nulls of the entries its own gathering counted (a gathering writes its
  // entries from the first on), or of the whole room when it fails.
  thread_local SEntity* t_Room[kSpellGatherRoom] = {};
  SEntity** buffer = t_Room;
  SActionEntityList list;
  list.ppEntities = buffer;
  list.iCapacity = kSpellGatherRoom;
  // CollectTargets gets the address of the range, so it works on this local copy and the caller's
  // radius stays as it was.
  float range = radius;
  const float position[3] = {point.x, point.y, point.z};
  try {
    spell->CollectTargets(&list, &range, map, position, caster, target);
  } catch (...) {
    std::fill(buffer, buffer + kSpellGatherRoom, nullptr);
    throw;
  }
  // Keeps the reads inside the room whatever count comes back: 300 is read as 256, and a negative
  // count as an empty result.
  const int count = std::clamp(list.iCount, 0, kSpellGatherRoom);
  for (int i = 0; i < count; ++i)
    if (buffer[i] != nullptr) out.AddEntity(buffer[i]);
  std::fill(buffer, buffer + count, nullptr);
}

// ---- The base.

const WeaponShell* CAISpellType::GetSpellShell() const {
  const AttackShell* shell = CasterShell(m_pCaster);
  // The validity check is not covered by the size check: in a list of 255 or more weapons, 254
  // would be a real place, although here it marks an invalid type.
  if (shell == nullptr || !IsValid() || m_ucSpellIndex >= shell->weapons.size()) return nullptr;
  return shell->weapons[m_ucSpellIndex].pWeapon;
}

float CAISpellType::GetSpellRange() const {
  const WeaponShell* weapon = GetSpellShell();
  return weapon != nullptr ? weapon->fRange : 0.0f;
}

bool CAISpellType::SetUp(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier, DWORD ownPlayer,
                         BYTE side) {
  // Owned by its spell-list entry, never named by a handle or saved: the
  // type takes no id, so the ids of the saved objects stay as they were
  // (and a load that builds the types again reads none).
  m_pAIPlayer = player;
  // These fields are filled before the index is checked, so an invalid type still knows its player
  // and caster, while m_pSpell stays null.
  m_pCaster = caster;
  m_dwIdentifier = identifier;
  m_dwOwnPlayer = ownPlayer;
  m_ucWantedSide = side;
  const AttackShell* shell = CasterShell(caster);
  // The sign is tested before the cast to an unsigned size, where -1 would become a huge number.
  // The index must also stay below 254: it is stored in a byte, so 256 would turn into 0 and name
  // another spell.
  if (shell == nullptr || spell < 0 || static_cast<std::size_t>(spell) >= shell->weapons.size() ||
      spell >= kInvalidIndex) {
    m_ucSpellIndex = kInvalidIndex;
    return false;
  }
  m_ucSpellIndex = static_cast<BYTE>(spell);
  const WeaponShell* weapon = shell->weapons[spell].pWeapon;
  if (weapon == nullptr) {
    m_ucSpellIndex = kInvalidIndex;
    return false;
  }
  // A borrowed pointer into the weapon's data. It may be null although SetUp returns true, which
  // is why the watched kinds test it before they search it for an element.
  m_pSpell = weapon->Shot.pTgAC_TargetAction.pChain;
  m_dwSource = 1;
  m_adwOrderWords[0] = weapon->adwRunTime[0];
  m_adwOrderWords[1] = weapon->adwRunTime[1];
  return true;
}

namespace {
// One listener for the whole process, shared by all computer players; setting a new one replaces
// the last.
PFN_AISPELLORDERED g_pfnAISpellOrdered = nullptr;
}  // namespace

void AISetSpellOrderListener(PFN_AISPELLORDERED listener) { g_pfnAISpellOrdered = listener; }

DWORD CAISpellType::GiveOrder(SAIEntity& caster, const Complexid& target, DWORD first, DWORD second) {
  CAIPlayer* player = GetAIPlayer();
  if (player == nullptr || caster.pEntity == nullptr) return 0;
  // The two options share one word, the first in the low byte and the second from bit 8 up: an
  // activation passes 0 and 1, giving 256, an area spell 8 and 0, giving 8. The last argument
  // tells whether there is a target at all.
  const CAIOrder* order = player->QueueUnitOrder(caster.pEntity, target, m_ucSpellIndex, first | (second << 8),
                                                 target.kind != Complexid::KIND_NONE ? 1 : 0);
  // The listener hears of an order after it has been queued, and hears nothing when QueueUnitOrder
  // returns null.
  if (order != nullptr && g_pfnAISpellOrdered != nullptr) g_pfnAISpellOrdered(player->GetSlot());
  return order != nullptr ? order->dwId : 0;
}

// ---- Summon and activate.

CAISpellType_Summon::CAISpellType_Summon(CAIPlayer* player, const SEntityType* caster, LONG spell) {
  (void)SetUp(player, caster, spell, 0, 0, 1);
}

// Summons are not rated over candidates: the result is sequence 0 with score 0, and the evaluation
// counter does not move.
SAISpellRating CAISpellType_Summon::Evaluate(const CEntityList&, const Complexid*, SEntity*) { return {}; }

CAIThink* CAISpellType_Summon::Cast(SAIEntity& caster, const Complexid& target) {
  (void)GiveOrder(caster, target, 0, 0);
  return nullptr;
}

CAISpellType_Activate::CAISpellType_Activate(CAIPlayer* player, const SEntityType* caster, LONG spell,
                                             DWORD identifier, DWORD ownPlayer, BYTE side) {
  (void)SetUp(player, caster, spell, identifier, ownPlayer, side);
}

SAISpellRating CAISpellType_Activate::Evaluate(const CEntityList&, const Complexid*, SEntity*) {
  // A fixed score, whatever the candidates are; just the sequence number changes, so the first two
  // calls give 1 and 2, both with 100.
  return {Count(), 100.0f};
}

CAIThink* CAISpellType_Activate::Cast(SAIEntity& caster, const Complexid& target) {
  (void)GiveOrder(caster, target, 0, 1);
  return nullptr;
}

// ---- The watched kinds.

CAIThink* CAISpellType_Watched::StartThink(SAIEntity& caster, const Complexid& target, DWORD order,
                                          const Vec3* castPoint, const MapPos* positionObject) {
  CAIPlayer* player = GetAIPlayer();
  if (player == nullptr) return nullptr;
  try {
    // The think keeps a plain pointer to this spell type and reads m_fRadius through it at each
    // gathering, so the type has to outlive its thinks. The cast point and the position object are
    // copied by the think, so callers may pass addresses of locals.
    return AINew<CAIThink_Spell>(player, player, this, caster.pEntity, target, m_pSpell, m_dwThinkValue, order,
                                 m_dwSource, m_adwOrderWords, positionObject, castPoint, kAISpellThinkInterval);
  } catch (const CXxxException&) {
    // No memory for the think: the order stands without a watch.
    return nullptr;
  }
}

CAISpellType_Sacrifice::CAISpellType_Sacrifice(CAIPlayer* player, const SEntityType* caster, LONG spell,
                                               DWORD identifier, DWORD ownPlayer, BYTE side) {
  if (!SetUp(player, caster, spell, identifier, ownPlayer, side)) return;
  // The chain is searched by class name, and the cast then confirms the type before its fields are
  // read. A spell without this element cannot be rated as a sacrifice, so the type becomes
  // invalid.
  auto* element = m_pSpell != nullptr ? dynamic_cast<CSpell_Sacrifice*>(m_pSpell->FindByName("CSpell_Sacrifice"))
                                      : nullptr;
  if (element == nullptr) {
    m_ucSpellIndex = kInvalidIndex;
    return;
  }
  m_dwThinkValue = static_cast<DWORD>(element->m_dwCountLimit);
  // Here m_fRadius is a multiplier: Evaluate takes it times the victim's health as the most
  // healing that counts.
  m_fRadius = element->m_fFactor;
}

SAISpellRating CAISpellType_Sacrifice::Evaluate(const CEntityList& candidates, const Complexid* target,
                                                SEntity*) {
  // The score is the share of the possible healing that the candidates can use, weighted by the
  // victim's health. With a factor of 2 and a victim at 100 of 200 health the limit is 200;
  // candidates missing 150 in all give a share of 0.75, the weight is (0.5 + 1) / 2 = 0.75, and
  // the score is 56.25.
  SEntity* victim = LiveTarget(target);
  if (victim == nullptr) return {};
  const SAIEntity* record = GetAIPlayer() != nullptr ? GetAIPlayer()->GetEntityRecord(victim) : nullptr;
  // Victims with more than 40 armour of kind 3 or more than 100 maximum mana are refused. Like a
  // missing victim, they give sequence 0 and do not advance the counter.
  if (GetArmour(record, 3) > 40.0f || victim->fMaxMana > 100.0f) return {};
  const float limit = m_fRadius * victim->fHp;
  float sum = 0.0f;
  for (const CEntityListNode* node = candidates.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    const SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr) break;
    sum += entity->fMaxHp - entity->fHp;
  }
  const float health = victim->fMaxHp > 0.0f ? victim->fHp / victim->fMaxHp : 0.0f;
  // Missing health beyond the limit adds nothing, so the share stops at 1. The test for a positive
  // limit also prevents a division by zero when the factor is 0.
  const float share = limit > 0.0f ? std::min(sum, limit) / limit : 0.0f;
  return {Count(), (health + 1.0f) * 0.5f * share * 100.0f};
}

CAIThink* CAISpellType_Sacrifice::Cast(SAIEntity& caster, const Complexid& target) {
  // The order comes first because the think recognises its events by the order number.
  const DWORD order = GiveOrder(caster, target, 0, 0);
  return StartThink(caster, target, order, nullptr, nullptr);
}

CAISpellType_Resurrect::CAISpellType_Resurrect(CAIPlayer* player, const SEntityType* caster, LONG spell,
                                               DWORD identifier, DWORD ownPlayer, BYTE side) {
  if (!SetUp(player, caster, spell, identifier, ownPlayer, side)) return;
  auto* element = m_pSpell != nullptr
                      ? dynamic_cast<CSpellResurrection*>(m_pSpell->FindByName("CSpellResurrection"))
                      : nullptr;
  if (element == nullptr) {
    m_ucSpellIndex = kInvalidIndex;
    return;
  }
  m_dwThinkValue = static_cast<DWORD>(element->m_dwCountLimit);
  // Here m_fRadius is the sum of maximum health at which a resurrection reaches the full score.
  m_fRadius = element->m_fSpare;
}

SAISpellRating CAISpellType_Resurrect::Evaluate(const CEntityList& candidates, const Complexid*, SEntity*) {
  float sum = 0.0f;
  for (const CEntityListNode* node = candidates.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    // This walk uses GetRecord where the other ratings use Resolve, and it adds maximum health,
    // since current health says nothing about what a resurrection brings back.
    const SEntity* entity = node->m_Id.GetRecord();
    if (entity == nullptr) break;
    sum += entity->fMaxHp;
  }
  // With a threshold of 400, candidates worth 300 score 75, and 400 or more score 100. A threshold
  // of 0 or less gives 100 at once, even for an empty list, and keeps the division from running.
  const float score = sum >= m_fRadius || m_fRadius <= 0.0f ? 100.0f : sum / m_fRadius * 100.0f;
  return {Count(), score};
}

CAIThink* CAISpellType_Resurrect::Cast(SAIEntity& caster, const Complexid& target) {
  const DWORD order = GiveOrder(caster, target, 0, 0);
  return StartThink(caster, target, order, nullptr, nullptr);
}

// ---- Area.

CAISpellType_Area::CAISpellType_Area(CAIPlayer* player, const SEntityType* caster, LONG spell, DWORD identifier,
                                     DWORD ownPlayer, BYTE side, DWORD options, const char* element) {
  if (!SetUp(player, caster, spell, identifier, ownPlayer, side)) return;
  m_dwOptions = options;
  if (m_pSpell == nullptr) {
    m_ucSpellIndex = kInvalidIndex;
    return;
  }
  // A holder element only names another entity type that carries the real effect. The search below
  // must therefore run on that type's action chain, so m_pSpell is replaced before the effect
  // element is looked up. Source 2 later reaches the think as its mode.
  if (auto* holder = dynamic_cast<CSpellHolder*>(m_pSpell->FindByName("CSpellHolder"))) {
    const WORD heldIndex = GetEntityTypeIndexByUniqueId(holder->m_Own.dwUniqueId);
    // Index 0 stands for no such type. It leaves m_pSpell null, and the spell type is made invalid
    // below.
    const SEntityType* held = heldIndex != 0 ? GetEntityType(heldIndex) : nullptr;
    m_pSpell = held != nullptr ? held->pTgActionChain.pChain : nullptr;
    m_dwSource = 2;
    m_adwHolderWords[0] = holder->m_Own.dwUniqueId;
    m_adwHolderWords[1] = holder->m_FirstLink.dwUniqueId;
    if (m_pSpell == nullptr) {
      m_ucSpellIndex = kInvalidIndex;
      return;
    }
  }
  // A burst is centred on the caster and takes its reach from its own element, so the element name
  // passed in is not used on this path.
  if ((options & kAISpellBurst) != 0) {
    m_bSingleTarget = 0;
    m_bRelationSensitive = 0;
    auto* burst = dynamic_cast<CSpellOgreBumm*>(m_pSpell->FindByName("CSpellOgreBumm"));
    if (burst == nullptr) {
      m_ucSpellIndex = kInvalidIndex;
      return;
    }
    float extent = 0.0f;
    if (caster->SquareBaseShell != nullptr)
      extent = static_cast<float>(std::max(caster->SquareBaseShell->iWidth, caster->SquareBaseShell->iHeight));
    // The reach is measured from the caster's middle, so half of its longer side is added: a range
    // of 5 and a base of 4 by 6 give 8. Without a base shell the range stands alone.
    m_fRadius = burst->m_fRange + extent * 0.5f;
    return;
  }
  auto* effect = dynamic_cast<CSpellEntity*>(m_pSpell->FindByName(element != nullptr ? element : "CSpellEntity"));
  if (effect == nullptr) {
    m_ucSpellIndex = kInvalidIndex;
    return;
  }
  m_bRelationSensitive = effect->m_Filter.bRelationMode == kSpellRelationSide ? 1 : 0;
  // Either the filter's area kind or the option makes the spell a single-target one, and its
  // radius is then fixed at 1 instead of the filter's own. kAISpellRateSingle is not tested here:
  // such a spell keeps its real radius and is just rated by one target.
  m_bSingleTarget = effect->m_Filter.bAreaKind == 1 || (options & kAISpellAlwaysSingle) != 0 ? 1 : 0;
  m_fRadius = m_bSingleTarget != 0 ? 1.0f : effect->m_Filter.fRadius;
}

SAISpellRating CAISpellType_Area::Evaluate(const CEntityList& candidates, const Complexid*, SEntity* caster) {
  // Counted before the branches, so a rating that ends at 0 uses up a sequence number too.
  const DWORD sequence = Count();
  if ((m_dwOptions & kAISpellBurst) != 0) {
    int count = 0;
    for (const CEntityListNode* node = candidates.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
      if (node->m_Id.Resolve() == nullptr) break;
      ++count;
    }
    // Up to two entities are not worth a burst and score 0. From three on the score is the count
    // plus 100, so 3 gives 103 and 8 gives 108.
    return {sequence, count <= 2 ? 0.0f : static_cast<float>(count + 100)};
  }
  if (m_bSingleTarget != 0 || (m_dwOptions & kAISpellRateSingle) != 0) {
    SEntity* target = AIFirstLiveEntity(candidates);
    if (target == nullptr) return {sequence, 0.0f};
    float score = 100.0f;
    if ((m_dwOptions & kAISpellArmourScore) != 0) {
      const SAIEntity* record = GetAIPlayer() != nullptr ? GetAIPlayer()->GetEntityRecord(target) : nullptr;
      if (const SDamageResistance* armour = GetArmourTable(record)) {
        score = 100.0f;
        // Armour raises the score: the four kinds are added to 100, so 10, 0, 20 and 5 give 135. A
        // target without an armour table stays at 100.
        for (int kind = 0; kind < 4; ++kind) score += armour[kind].fArmour;
      }
    }
    // The two bonuses multiply: a target with a moving melee weapon that is also attacked goes
    // from 100 to 121. The mana and harvester tests come after them and set the score to 0
    // whatever was gained before.
    if ((m_dwOptions & kAISpellMeleeWorthMore) != 0 && HasMovingMeleeWeapon(target)) score *= 1.1f;
    if ((m_dwOptions & kAISpellAttackedWorthMore) != 0 && target->AttachChain.GetCount() != 0) score *= 1.1f;
    if ((m_dwOptions & kAISpellNeedsMana) != 0 && target->fMana < kAISpellManaFloor) score = 0.0f;
    if ((m_dwOptions & kAISpellNoHarvester) != 0 && target->apData[ED_HARVEST] != nullptr) score = 0.0f;
    return {sequence, score};
  }
  // A spell meant for side 2 is spoiled by own or allied entities, any other by enemies. Neutral
  // ones count as right in both cases.
  const int wrong = m_ucWantedSide == 2 ? 0 : 2;
  float total = 0.0f;
  for (const CEntityListNode* node = candidates.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    const SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr) break;
    if ((m_dwOptions & kAISpellMeleeWorthMore) != 0 && HasMovingMeleeWeapon(entity)) total *= 1.1f;
    // One wrong entity costs as much as three and a half right ones bring. Without melee bonuses,
    // four right and one wrong give 64 - 56 = 8, while three right and one wrong give -8, which is
    // raised to 0 at the end.
    if (m_bRelationSensitive != 0 && RelationIndex(caster, entity) == wrong)
      total -= 56.0f;
    else
      total += 16.0f;
  }
  return {sequence, std::max(total, 0.0f)};
}

Vec3 CAISpellType_Area::CastPoint(const SEntity* caster, const Complexid& target) const {
  if (caster == nullptr) return {0.0f, 0.0f, 0.0f};
  const Vec3 from = caster->mpPos.fp;
  MapPos at;
  // Without a position to aim at, the caster stays where it is.
  if (!target.GetMapPos(&at)) return from;
  const Vec3 to = at.fp;
  const float dx = from.x - to.x;
  const float dy = from.y - to.y;
  // Distance is measured on the ground plane; height plays no part, and the result keeps the
  // caster's own z.
  const float distance = std::sqrt(dx * dx + dy * dy);
  const float range = GetSpellRange();
  if (distance <= range || distance <= 0.0f) return from;
  // With the target at (0, 0), the caster at (30, 40) and a range of 20, the distance is 50 and
  // the share 0.4, so the point is (12, 16). A range of 0 gives the target's own x and y.
  const float share = range / distance;
  return {to.x + dx * share, to.y + dy * share, from.z};
}

CAIThink* CAISpellType_Area::Cast(SAIEntity& caster, const Complexid& target) {
  // A copy, because the target is const and its position may be replaced by the place where a live
  // target entity stands now. Its kind is left alone, so the order still names the entity.
  Complexid aim = target;
  if ((m_dwOptions & kAISpellAtTarget) != 0)
    if (const SEntity* entity = LiveTarget(&target)) aim.mpPos = entity->mpPos;
  const DWORD order = GiveOrder(caster, aim, 8, 0);
  if ((m_dwOptions & kAISpellBurst) == 0) return StartThink(caster, aim, order, nullptr, nullptr);
  // A burst goes off where the caster stands, so the think gets that point and gathers around it.
  // The other area spells pass none and are gathered around the target.
  const Vec3 point = CastPoint(caster.pEntity, aim);
  MapPos object;
  const bool hasObject = aim.GetMapPos(&object);
  return StartThink(caster, aim, order, &point, hasObject ? &object : nullptr);
}

// ---- The saved order of the lists.

void AISerializeSpellOrder(CXxxMemStream& stream, CAIPlayer* player) {
  CAIP_TypeInfo* info = AIGetTypeInfoPart(player);
  // A missing list and an empty one are treated alike, so neither is counted or written when
  // saving.
  auto listAt = [&](DWORD index) -> SAISpellList* {
    const SAITypeInfo* record = info != nullptr ? info->GetRecordAt(index) : nullptr;
    return record != nullptr && record->pSpellList != nullptr && record->pSpellList->Entries.count != 0
               ? record->pSpellList
               : nullptr;
  };
  if (stream.IsSaving()) {
    const DWORD types = info != nullptr ? info->GetTypeCount() : 0;
    DWORD lists = 0;
    // Type indices start at 1. The lists are counted in a pass of their own because their number
    // is written ahead of them.
    for (DWORD index = 1; index <= types; ++index)
      if (listAt(index) != nullptr) ++lists;
    SerializeValue(stream, lists);
    for (DWORD index = 1; index <= types; ++index) {
      SAISpellList* list = listAt(index);
      if (list == nullptr) continue;
      DWORD at = index;
      DWORD count = static_cast<DWORD>(list->Entries.count);
      SerializeValue(stream, at);
      SerializeValue(stream, count);
      // The walk follows the present order, and each entry is named by its place at set-up: if the
      // entries 0, 1 and 2 now stand as 2, 0, 1, those three numbers are written, each with its
      // counter. An entry of another class writes counter 0.
      for (_VElement* element = list->Entries.head; element != nullptr; element = element->next) {
        auto* entry = static_cast<CAIWeaponShell*>(element);
        auto* spellType = dynamic_cast<CAISpellType*>(entry->m_pSpellType);
        DWORD evaluations = spellType != nullptr ? spellType->m_dwEvaluations : 0;
        SerializeValue(stream, entry->m_dwSetUpPosition);
        SerializeValue(stream, evaluations);
      }
    }
    return;
  }
  const DWORD lists = AISerializeCount(stream, 0, kAISpellOrderListLimit, 8, XXX_E_STREAMREAD);
  DWORD previous = 0;
  for (DWORD i = 0; i < lists; ++i) {
    DWORD index = 0;
    SerializeValue(stream, index);
    const DWORD count = AISerializeCount(stream, 0, kAISpellOrderListLimit, 8, XXX_E_STREAMREAD);
    // Indices must rise strictly. As the comparison starts from 0, this also refuses index 0 and a
    // list that appears twice.
    if (index <= previous) throw CXxxException(XXX_E_BADFORMAT);
    previous = index;
    std::vector<std::pair<DWORD, DWORD>> order(count);
    for (auto& [position, evaluations] : order) {
      SerializeValue(stream, position);
      SerializeValue(stream, evaluations);
    }
    std::vector<bool> placed(count, false);
    for (const auto& [position, evaluations] : order) {
      // There are exactly count positions, each below count and none repeated, so together they
      // name each place once.
      if (position >= count || placed[position]) throw CXxxException(XXX_E_BADFORMAT);
      placed[position] = true;
    }
    // A list this player's set-up did not make (other game data) has
    // nothing to order; one it made holds the same entries.
    SAISpellList* list = listAt(index);
    if (list == nullptr) continue;
    if (count != static_cast<DWORD>(list->Entries.count)) throw CXxxException(XXX_E_BADFORMAT);
    // The entries are found by set-up place before the list is touched, because moving them while
    // walking the links would upset the walk.
    std::vector<CAIWeaponShell*> byPosition(count, nullptr);
    for (_VElement* element = list->Entries.head; element != nullptr; element = element->next) {
      auto* entry = static_cast<CAIWeaponShell*>(element);
      if (entry->m_dwSetUpPosition >= count || byPosition[entry->m_dwSetUpPosition] != nullptr)
        throw CXxxException(XXX_E_BADFORMAT);
      byPosition[entry->m_dwSetUpPosition] = entry;
    }
    // Everything checked: the list takes the saved order.
    for (const auto& [position, evaluations] : order) {
      // Moving each entry to the tail in the saved order leaves the list in that order. For 0, 1,
      // 2 and a saved order of 2, 0, 1 the list passes through 0, 1, 2 and 1, 2, 0 and ends as 2,
      // 0, 1.
      CAIWeaponShell* entry = byPosition[position];
      list->Entries.Remove(entry);
      list->Entries.AddTail(entry);
      if (auto* spellType = dynamic_cast<CAISpellType*>(entry->m_pSpellType)) spellType->m_dwEvaluations = evaluations;
    }
  }
}

// ---- The set-up's maker.

CAIP* AINewSpellTypeOfRow(CAIPlayer* player, const SAISpellRow& row, const SEntityType* caster, DWORD options) {
  // Without a player the owner slot is 0. Options and the element name reach just the area kind,
  // and a summon ignores the row's argument and side as well.
  const DWORD own = player != nullptr ? player->GetSlot() : 0;
  const BYTE side = static_cast<BYTE>(row.dwSide);
  switch (row.eKind) {
    case eAISpellSummon: return AINew<CAISpellType_Summon>(player, player, caster, row.lSpell);
    case eAISpellActivate:
      return AINew<CAISpellType_Activate>(player, player, caster, row.lSpell, row.dwArgument, own, side);
    case eAISpellResurrect:
      return AINew<CAISpellType_Resurrect>(player, player, caster, row.lSpell, row.dwArgument, own, side);
    case eAISpellSacrifice:
      return AINew<CAISpellType_Sacrifice>(player, player, caster, row.lSpell, row.dwArgument, own, side);
    case eAISpellArea:
      return AINew<CAISpellType_Area>(player, player, caster, row.lSpell, row.dwArgument, own, side, options,
                                      row.pszElement);
  }
  // A kind outside the list gives null. A type that was made may still be invalid, since IsValid
  // is not asked here.
  return nullptr;
}
