/*
 * Runs three area spells built from action rows: a timed shower of meteors around a target, a
 * blast that runs an action chain on enemies near its caster, and a rune that dies to set up to
 * three linked stones around its place. A builder fills a new spell from the row's parameters and
 * wraps it in a chain; Apply later works from the context. The blast and the rune find enemies
 * through a target search, and the meteors scatter by draws from the global CSyncRand. Serialize
 * only writes a spell; reading goes through its static Create.
 */
#include "spells/area/AreaRuleSpells.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/errors/XxxLog.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "spells/damage/DeathActions.h"
#include "spells/items/ItemGiving.h"
#include "spells/damage/ManaActions.h"
#include "spells/researches/NamedEffects.h"
#include "spells/forms/ShapeShift.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/damage/VisualEffects.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/combat/SpellTargetSearch.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

const CVirtualClassCreator s_MeteorShowerCreator("CSpellMeteorShower", &CSpellMeteorShower::Create);
const CVirtualClassCreator s_OgreBummCreator("CSpellOgreBumm", &CSpellOgreBumm::Create);
const CVirtualClassCreator s_GuardianRuneCreator("CSpellGuardianRune", &CSpellGuardianRune::Create);

// The stones' angles, in the order they are made.
constexpr float kGuardianStoneAngles[3] = {0.0f, 120.0f, -120.0f};
// The relation mode of a selection of enemies.
constexpr BYTE kRuleEnemies = 1;

DWORD RuleGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

float RuleRandom01() {
  CSyncRand& rand = CSyncRand::st_Global;
  // Without a table the draw is 0, so a meteor's offset becomes 0 * 4 - 2 = -2 times the spread on
  // both axes.
  if (!rand.HasTable()) return 0.0f;
  return static_cast<float>(rand.Next()) * rand.m_fRecScale;
}

SEntityTypeKey RuleKeyOf(const SActionRef& ref) { return SEntityTypeKey{ref.dwValue, ref.dwUniqueId}; }

DWORD RuleTypeUniqueId(const SEntity* entity) {
  return entity != nullptr && entity->pType != nullptr ? entity->pType->etiIndex.dwUniqueId : 0;
}

SEntity* RuleMapEntity(const SEntity* entity) {
  const CWorldAttribute* world = entity != nullptr ? GetEntityWorld(entity) : nullptr;
  return world != nullptr ? world->GetMapEntity() : nullptr;
}

// The blast's filter: enemies within the caster's half size plus the range.
SpellTargetSpec OgreFilter(const CSpellOgreBumm& spell, const SEntity* caster) {
  SpellTargetSpec filter{};
  filter.dwDamageKind = spell.m_DamageType.dwIndex;
  filter.dwKindWord = spell.m_DamageType.dwUniqueId;
  filter.dwFlags = spell.m_dwFlags;
  filter.fRadius = GetEntityHalfSize(caster) + spell.m_fRange;
  filter.bAreaKind = kSpellAreaCircle;
  filter.bRelationMode = kRuleEnemies;
  return filter;
}

void OgreAddUnique(SActionEntityList* list, SEntity* entity) {
  if (list == nullptr || list->ppEntities == nullptr || entity == nullptr) return;
  for (int i = 0; i < list->iCount; ++i)
    if (list->ppEntities[i] == entity) return;
  // A full list drops further entities silently.
  if (list->iCount < list->iCapacity) list->ppEntities[list->iCount++] = entity;
}

// 10112: A, B, R, C, E, D, S, meteor type.
_TgActionChain* BuildMeteorShower(const SActionElementInfo&, CActionParamList& params) {
  auto* spell = XxxNewStruct<CSpellMeteorShower>(0);
  spell->m_fStartRate = spell_build::FloatParam(params, 0);
  spell->m_fRampUp = spell_build::FloatParam(params, 1);
  spell->m_fFullRate = spell_build::FloatParam(params, 2);
  spell->m_fHold = spell_build::FloatParam(params, 3);
  spell->m_fEndRate = spell_build::FloatParam(params, 4);
  spell->m_fRampDown = spell_build::FloatParam(params, 5);
  spell->m_fSpread = spell_build::FloatParam(params, 6);
  spell->m_Meteor = RuleKeyOf(spell_build::RefParam(params, 7));
  return spell_build::Wrap(spell);
}

// 10106: damage type, Low, High, Range, chain, caster type, flags, limit.
_TgActionChain* BuildOgreBumm(const SActionElementInfo&, CActionParamList& params) {
  auto* spell = XxxNewStruct<CSpellOgreBumm>(0);
  try {
    spell->m_DamageType = RuleKeyOf(spell_build::RefParam(params, 0));
    spell->m_fLow = spell_build::FloatParam(params, 1);
    spell->m_fHigh = spell_build::FloatParam(params, 2);
    spell->m_fRange = spell_build::FloatParam(params, 3);
    // TakeParam hands the element over; once stored, the chain is freed by the spell's destructor.
    if (_TgActElement* chain = spell_build::TakeParam(params, 4)) spell->m_pChain = spell_build::AsChain(chain);
    spell->m_CasterType = RuleKeyOf(spell_build::RefParam(params, 5));
    spell->m_dwFlags = static_cast<DWORD>(spell_build::IntParam(params, 6)) | kOgreBummFlagBit;
    spell->m_dwLimit = static_cast<DWORD>(spell_build::IntParam(params, 7));
  } catch (...) {
    // Wrap takes the spell over only after the try block, so a failure before that has to delete
    // it here.
    spell->Delete();
    throw;
  }
  return spell_build::Wrap(spell);
}

// 10107: stone type, range, seconds, visual.
_TgActionChain* BuildGuardianRune(const SActionElementInfo&, CActionParamList& params) {
  auto* spell = XxxNewStruct<CSpellGuardianRune>(0);
  try {
    spell->m_Stone = RuleKeyOf(spell_build::RefParam(params, 0));
    spell->m_fRange = spell_build::FloatParam(params, 1);
    spell->m_lDuration = CSpellGuardianRune::DurationMs(spell_build::FloatParam(params, 2));
    // The visual is optional: with fewer than four parameters, or another kind in the fourth, the
    // set stays as constructed.
    if (params.GetCount() > 3 && params[3].cKind == kActionParamText)
      ShiftVisualFromText(spell->m_vsVisual, &params[3].text);
  } catch (...) {
    spell->Delete();
    throw;
  }
  return spell_build::Wrap(spell);
}

}  // namespace

void XxxRegisterAreaRuleSpellBuilders() {
  SetActionElementCreator(10106, &spell_build::KeepingDefinition<&BuildOgreBumm>);
  SetActionElementCreator(10107, &spell_build::KeepingDefinition<&BuildGuardianRune>);
  SetActionElementCreator(10112, &spell_build::KeepingDefinition<&BuildMeteorShower>);
}

// ---- CSpellMeteorShower

float CSpellMeteorShower::RateAt(float t) const {
  // Past the hold the rate falls on a straight line that is not clamped at the end rate. With full
  // rate 4, end rate 1, ramp up 2000, hold 5000 and ramp down 3000, t = 8000 gives 4 - 3 * 1000 /
  // 3000 = 3, and the line reaches 0 at t = 11000, where Apply ends the shower.
  if (t > m_fRampUp + m_fHold) return m_fFullRate - (m_fFullRate - m_fEndRate) * (t - m_fRampUp - m_fHold) / m_fRampDown;
  if (m_fRampUp < t) return m_fFullRate;
  // The rising line starts at 0 and the start rate is its floor: from 1 to 4 over 2000, t = 500
  // gives 0.75 and so 1, while t = 1000 gives 1.5. At t = 0 with no ramp the line is 0 / 0; the
  // comparison with NaN is false, and the start rate is returned.
  const float rising = (m_fFullRate - m_fStartRate) * t / m_fRampUp;
  return m_fStartRate < rising ? rising : m_fStartRate;
}

// An infinite next drop is the end mark. It is saved with the spell, so a finished shower stays
// finished after loading.
bool CSpellMeteorShower::IsOver() const { return !std::isfinite(m_fNextDrop); }

void CSpellMeteorShower::Apply(SActionContext* pContext) {
  // A start time of 0 means not yet started, so the clock begins with the first run and not when
  // the spell is built.
  if (m_dwStartTime == 0) m_dwStartTime = RuleGameTime();
  const DWORD elapsed = RuleGameTime() - m_dwStartTime;
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  DWORD dropped = 0;
  // One run makes up for all the drops that have come due. With 1000 elapsed, the next drop at 600
  // and a steady rate of 5, the drops at 600 and 800 are made and the one at 1000 waits.
  while (std::isfinite(m_fNextDrop) && m_fNextDrop < static_cast<float>(elapsed)) {
    // The schedule is not advanced on this exit, so a later run goes on with the same drop.
    if (dropped == kMeteorShowerRunLimit) {
      XxxLog("meteor shower: %u meteors in one run, the rest waits", static_cast<unsigned>(dropped));
      return;
    }
    // The rate is taken at the drop's scheduled time, not at the present one, so the schedule does
    // not depend on how often Apply runs.
    const float rate = RateAt(m_fNextDrop);
    // The negated test also catches NaN; a ramp down of 0 yields NaN or an infinite value here and
    // ends the shower.
    if (!(rate > 0.0f) || !std::isfinite(rate)) {
      // No further meteor: the shower is over.
      m_fNextDrop = std::numeric_limits<float>::infinity();
      return;
    }
    // The rate counts meteors per 1000 units of game time, so a rate of 4 makes a gap of 250. The
    // step comes before the checks below: a drop whose meteor cannot be made is used up, not tried
    // again.
    m_fNextDrop += 1000.0f / rate;
    ++dropped;
    if (target == nullptr) continue;
    Vec3 position = target->fpCenterPos;
    // A draw of 0.75 with a spread of 3 moves the meteor by (3 - 2) * 3 = 3. Both draws come
    // before the caster and type are checked, so the use of the shared generator depends on the
    // target and not on those checks.
    position.x += (RuleRandom01() * 4.0f - 2.0f) * m_fSpread;
    position.y += (RuleRandom01() * 4.0f - 2.0f) * m_fSpread;
    // The type index is handed on as a WORD; a larger value would be cut down to the index of
    // another type.
    if (caster == nullptr || g_pEntityManager == nullptr || m_Meteor.dwIndex > 0xFFFFu) continue;
    CellPos cell;
    cell.x = GridPosFromVector(position.x);
    cell.y = GridPosFromVector(position.y);
    SEntity* meteor = g_pEntityManager->CreateEntity(kMeteorCreateKind, RuleMapEntity(target), cell,
                                                     static_cast<WORD>(m_Meteor.dwIndex), caster->Owner, &position, 0,
                                                     nullptr, nullptr, 0.0f);
    if (meteor == nullptr || g_pCAOnTrigger == nullptr) continue;
    const EntityTriggerPart* part = g_pCAOnTrigger->GetTriggerPart(meteor);
    if (part == nullptr || part->GetCount() == 0 || meteor->pType == nullptr) continue;
    // The meteor's first trigger is made to last as long as the default visual of the meteor's
    // type.
    if (_EntityTriggerElement* first = part->GetAt(0))
      first->m_dwDuration = VisualEffectDuration(&meteor->pType->vsDefault, kEffectAnimationLength);
  }
}

void CSpellMeteorShower::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  // Create reads these values in the same order, so a field added here needs its place there and
  // in kMeteorShowerImageBytes.
  for (float value : {m_fStartRate, m_fRampUp, m_fFullRate, m_fHold, m_fEndRate, m_fRampDown, m_fSpread})
    XxxWriteFloat(stream, value);
  WriteItemKey(stream, m_Meteor);
  XxxWriteDword(stream, m_dwStartTime);
  XxxWriteFloat(stream, m_fNextDrop);
}

_VirtualStruct* CSpellMeteorShower::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kMeteorShowerImageBytes);
  auto* spell = XxxNewStruct<CSpellMeteorShower>(0);
  for (float* value : {&spell->m_fStartRate, &spell->m_fRampUp, &spell->m_fFullRate, &spell->m_fHold,
                       &spell->m_fEndRate, &spell->m_fRampDown, &spell->m_fSpread})
    *value = XxxReadFloat(stream);
  spell->m_Meteor = ReadItemKey(stream);
  spell->m_dwStartTime = XxxReadDword(stream);
  spell->m_fNextDrop = XxxReadFloat(stream);
  return spell;
}

// ---- CSpellOgreBumm

CSpellOgreBumm::CSpellOgreBumm(const CSpellOgreBumm& other)
    : CSpell(other),
      m_fLow(other.m_fLow),
      m_fHigh(other.m_fHigh),
      m_fRange(other.m_fRange),
      m_dwSpare(other.m_dwSpare),
      m_dwFlags(other.m_dwFlags),
      m_dwLimit(other.m_dwLimit),
      m_DamageType(other.m_DamageType),
      m_pChain(spell_build::CloneChain(other.m_pChain)),
      m_CasterType(other.m_CasterType) {}

CSpellOgreBumm::~CSpellOgreBumm() { DeleteActionChain(&m_pChain); }

void CSpellOgreBumm::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  // The blast belongs to one caster type; with any other caster the run leaves the context
  // untouched.
  if (caster == nullptr || RuleTypeUniqueId(caster) != m_CasterType.dwUniqueId) return;
  const bool ogre = RuleTypeUniqueId(caster) == kOgreTypeUniqueId;
  const bool carryingOut = IsCarryingOut(pContext);
  // An ogre's estimate counts at once, without looking at the area or the target.
  if (ogre && !carryingOut) {
    CountEstimate(pContext);
    return;
  }
  CSpellTargetSearch search;
  search.Start(OgreFilter(*this, caster), nullptr, nullptr, nullptr, caster->fpCenterPos, caster, caster, m_fLow,
               m_fHigh, caster->Dir, 0.0f, 0.0f);
  SEntity* target = GetTargetEntity(pContext);
  // With a target, an estimate stops here: it counts only if the target's damage record yields a
  // positive z for this damage type, and no chain is run.
  if (target != nullptr && !carryingOut) {
    Vec3 resistance;
    if (AOnDamage::GetDamagePoint(&resistance, AOnDamage::GetRecord(target), static_cast<int>(m_DamageType.dwIndex)) &&
        resistance.z > 0.0f)
      CountEstimate(pContext);
    search.End();
    return;
  }
  DWORD counted = 0;
  while (SEntity* entity = search.Next()) {
    // The caster is the selection's focus, which its filter lets through:
    // it never strikes itself.
    if (entity == caster) continue;
    // Skipped before the count, so such an entity takes up none of the limit.
    if (ogre && entity->Id.kind == 2) continue;
    ++counted;
    // The count is raised first, so with a limit of 3 the fourth entity ends the loop without
    // being struck. A limit of 0 means no limit.
    if (m_dwLimit != 0 && counted > m_dwLimit) break;
    SActionChainResult result;
    // The chain runs in the context's own mode, because an estimate without a target gets here too
    // when the caster is no ogre. Totals and flags of all the runs are gathered in the caller's
    // context.
    RunActionChain(&result, caster, entity, kActionKindHit, m_pChain, pContext->dwMode, 1,
                   static_cast<BYTE>(SpellTargetRelation(caster->Owner, entity->Owner)), caster->Owner, 0,
                   ResolveActionEntity(pContext->dwEntity3), ResolveActionEntity(pContext->dwEntity4));
    pContext->fTotalA += result.fA;
    pContext->fTotalB += result.fB;
    pContext->dwResultFlags |= result.dwFlags;
    if (result.bByte != 0) SetResultByte(pContext, 1);
  }
  search.End();
}

void CSpellOgreBumm::CollectTargets(void* pQuery, float* pRange, CMap*, const float* pPosition, SEntity* pCaster,
                                    SEntity* pTarget) {
  if (pTarget == nullptr) return;
  const SpellTargetSpec filter = OgreFilter(*this, pCaster);
  // The caller's range is only ever widened to the blast's radius, never narrowed.
  if (pRange != nullptr && *pRange < filter.fRadius) *pRange = filter.fRadius;
  // The centre is the given position, else the caster's, else the target's.
  const Vec3 centre = pPosition != nullptr ? Vec3{pPosition[0], pPosition[1], pPosition[2]}
                                           : (pCaster != nullptr ? pCaster->fpCenterPos : pTarget->fpCenterPos);
  const Vec2 toTarget{pTarget->fpCenterPos.x - centre.x, pTarget->fpCenterPos.y - centre.y};
  // A target exactly at the centre gives no direction, so the angle is set to 0 instead of being
  // computed.
  const float facing = toTarget.x == 0.0f && toTarget.y == 0.0f ? 0.0f : Vec2Angle(&toTarget);
  IWorldAccess* access = GetWorldAccess();
  SWorld* world = access != nullptr && pCaster != nullptr ? access->GetWorld(pCaster) : nullptr;
  const bool ogre = RuleTypeUniqueId(pCaster) == kOgreTypeUniqueId;
  CSpellTargetSearch search;
  search.Start(filter, nullptr, world, nullptr, centre, pCaster, pCaster, m_fLow, m_fHigh, facing, 0.0f, 0.0f);
  DWORD counted = 0;
  while (SEntity* entity = search.Next()) {
    if (entity == pCaster) continue;
    // For an ogre, entities that already carry a trigger of this kind are left out, again before
    // they count towards the limit.
    if (ogre && g_pCAOnTrigger != nullptr &&
        g_pCAOnTrigger->FindEntityTriggerByKind(entity, kOgreBummSkippedTriggerKind) != nullptr)
      continue;
    ++counted;
    if (m_dwLimit != 0 && counted > m_dwLimit) break;
    OgreAddUnique(static_cast<SActionEntityList*>(pQuery), entity);
  }
  search.End();
}

void CSpellOgreBumm::CollectInfo(void* pInfo) {
  if (m_pChain != nullptr) m_pChain->CollectInfo(pInfo);
}

void CSpellOgreBumm::Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) {
  _TgActionChain::DescribeChain(m_pChain, pText, dwFlags, pEntity);
}

SActionElementList* CSpellOgreBumm::AddToList(SActionElementList* pList) {
  _TgActElement::AddToList(pList);
  if (m_pChain != nullptr) m_pChain->AddToList(pList);
  return pList;
}

_TgActElement* CSpellOgreBumm::FindByName(const char* pszName) {
  // The null test keeps strcmp from a null name; such a name is still passed on to the chain.
  if (pszName != nullptr && std::strcmp(pszName, GetClassName()) == 0) return this;
  return m_pChain != nullptr ? m_pChain->FindByName(pszName) : nullptr;
}

_TgActElement** CSpellOgreBumm::GetElementParam(int index) {
  // The address of the member is returned, so a caller can exchange the chain in place; the
  // destructor frees whatever is held there at the end.
  if (index == 0) return reinterpret_cast<_TgActElement**>(&m_pChain);
  return CSpell::GetElementParam(index);
}

void CSpellOgreBumm::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  XxxWriteFloat(stream, m_fLow);
  XxxWriteFloat(stream, m_fHigh);
  XxxWriteFloat(stream, m_fRange);
  WriteItemKey(stream, m_DamageType);
  XxxWriteDword(stream, m_dwFlags);
  XxxWriteDword(stream, m_dwLimit);
  WriteItemKey(stream, m_CasterType);
  SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&m_pChain), stream);
}

_VirtualStruct* CSpellOgreBumm::Create(CXxxMemStream& stream) {
  // The fixed part before the chain: three floats (12), two keys of 8 bytes (16) and two words (8)
  // make 36.
  stream.EnsureReadable(36);
  auto* spell = XxxNewStruct<CSpellOgreBumm>(0);
  try {
    spell->m_fLow = XxxReadFloat(stream);
    spell->m_fHigh = XxxReadFloat(stream);
    spell->m_fRange = XxxReadFloat(stream);
    spell->m_DamageType = ReadItemKey(stream);
    spell->m_dwFlags = XxxReadDword(stream);
    spell->m_dwLimit = XxxReadDword(stream);
    spell->m_CasterType = ReadItemKey(stream);
    SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&spell->m_pChain), stream);
  } catch (...) {
    // From the allocation on, the half-filled spell is owned here alone, so a failed read must
    // delete it.
    spell->Delete();
    throw;
  }
  return spell;
}

// ---- CSpellGuardianRune

LONG CSpellGuardianRune::DurationMs(float seconds) {
  const double ms = static_cast<double>(seconds) * 1000.0;
  // Converting a value outside the range of LONG is undefined, so it becomes 0, and NaN fails the
  // test too. 2.5 seconds give 2500; 3000000 seconds would be 3000000000 and give 0.
  if (!(ms > -2147483648.0 && ms < 2147483648.0)) return 0;
  return static_cast<LONG>(ms);
}

CSpellGuardianRune::CSpellGuardianRune(const CSpellGuardianRune& other)
    : CSpell(other),
      m_pParam(spell_build::CloneChain(other.m_pParam)),
      m_vsVisual(other.m_vsVisual),
      m_Stone(other.m_Stone),
      m_fRange(other.m_fRange),
      m_lDuration(other.m_lDuration) {}

CSpellGuardianRune::~CSpellGuardianRune() { DeleteActionChain(&m_pParam); }

_TgActElement** CSpellGuardianRune::GetElementParam(int index) {
  if (index == 0) return reinterpret_cast<_TgActElement**>(&m_pParam);
  return CSpell::GetElementParam(index);
}

void CSpellGuardianRune::Apply(SActionContext* pContext) {
  // An estimate counts without a search, so it does not tell whether an enemy is near.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  SEntity* rune = GetCaster(pContext);
  if (rune == nullptr) return;
  SpellTargetSpec filter{};
  filter.fRadius = GetEntityHalfSize(rune) + m_fRange;
  filter.bAreaKind = kSpellAreaCircle;
  filter.bRelationMode = kRuleEnemies;
  CSpellTargetSearch search;
  search.Start(filter, nullptr, nullptr, nullptr, rune->fpCenterPos, rune, rune, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
  // One enemy in range is enough to fire the rune. Without one the rune stays as it is, and a
  // later run can try again.
  if (search.Next() == nullptr) {
    search.End();
    return;
  }
  search.End();
  // Position, owner, parent and map are all fetched before ForceKill, so nothing further down has
  // to read the dead rune.
  MapPos base = rune->mpPos;
  // The stones' offsets are added to the float point, so it is first set from the cell.
  base.FloatFromCell();
  const BYTE owner = rune->Owner;
  SEntity* parent = GetCasterParent(pContext);
  SEntity* map = base.eidMap.Resolve();
  if (map == nullptr) map = RuleMapEntity(rune);
  if (g_pCADie != nullptr) g_pCADie->ForceKill(rune, 0);
  // The flag reports that the rune has fired, even if no stone can be made afterwards.
  pContext->dwResultFlags |= kGuardianRuneFiredFlag;

  CEntityList stones("Temp");
  Vec3 sum{0.0f, 0.0f, 0.0f};
  int made = 0;
  for (float angle : kGuardianStoneAngles) {
    // Each stone starts from the rune's own place, so the offsets do not add up from stone to
    // stone.
    MapPos place = base;
    const Vec3 direction = Vec3::FromAngle(angle);
    // The direction is scaled by 0.71 * 2 = 1.42.
    place.fp.x += direction.x * 0.71f * 2.0f;
    place.fp.y += direction.y * 0.71f * 2.0f;
    place.fp.z += direction.z * 0.71f * 2.0f;
    // The cell has to follow the moved point, or the position would still name the rune's cell.
    place.CellFromFloatRound();
    if (g_pEntityManager == nullptr || m_Stone.dwIndex > 0xFFFFu) continue;
    SEntityCreateParams params;
    params.createKind = kGuardianStoneCreateKind;
    params.pos = place;
    params.typeIndex = static_cast<WORD>(m_Stone.dwIndex);
    params.owner = owner;
    SEntity* stone = g_pEntityManager->CreateEntityFromParams(params);
    if (stone == nullptr) continue;
    if (g_pCAOnTrigger != nullptr) {
      // The timed trigger gives the stone its duration in milliseconds. When the caster has no
      // parent, the stone itself is passed in its place.
      if (_EntityTriggerElement* life =
              g_pCAOnTrigger->AddItemTriggerFor(stone, kTimedTriggerTypeUniqueId, parent != nullptr ? parent : stone))
        life->m_dwDuration = static_cast<DWORD>(m_lDuration);
    }
    stone->Dir = angle;
    stones.AddEntity(stone);
    sum.x += stone->fpCenterPos.x;
    sum.y += stone->fpCenterPos.y;
    sum.z += stone->fpCenterPos.z;
    ++made;
  }
  // Without a stone there is no centre, and the division below would be by 0.
  if (made == 0) return;
  // The average covers just the stones that were made: with two of three, the sum is divided by 2
  // and the centre lies midway between them.
  const Vec3 centre{sum.x / static_cast<float>(made), sum.y / static_cast<float>(made),
                    sum.z / static_cast<float>(made)};
  for (CEntityListNode* node = stones.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    // The list holds ids, so a stone that no longer exists resolves to null and is passed over.
    SEntity* stone = node->m_Id.Resolve();
    CAttackPart* attack = stone != nullptr ? CAAttack::GetAttackPart(stone) : nullptr;
    if (attack == nullptr) continue;
    // The flag and the position are set together, and all the stones share the one centre as their
    // firing position.
    attack->m_ucFiringPosSet = 1;
    attack->m_FiringPos = centre;
  }
  // Linking waits until the loop is done because each stone's chain is built from the complete
  // list.
  LinkEntities(&stones);
  if (map != nullptr) CreateVisualEffectEntity(map->Id, centre, &m_vsVisual, kEffectAnimationLength);
}

void CSpellGuardianRune::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Base words, the element parameter's word and the visual set's words.
  for (DWORD i = 0; i < kGuardianRuneZeroBytes / 4; ++i) XxxWriteDword(stream, 0);
  // The zero words above have to fill kGuardianRuneZeroBytes exactly, since Create skips that many
  // bytes to reach this key.
  WriteItemKey(stream, m_Stone);
  XxxWriteFloat(stream, m_fRange);
  XxxWriteDword(stream, static_cast<DWORD>(m_lDuration));
  // The chain and the visual set follow the fixed fields, in the order in which Create reads them.
  SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&m_pParam), stream);
  m_vsVisual.Serialize(stream);
}

_VirtualStruct* CSpellGuardianRune::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kGuardianRuneImageBytes);
  stream.Skip(kGuardianRuneZeroBytes);
  const SEntityTypeKey stone = ReadItemKey(stream);
  const float range = XxxReadFloat(stream);
  const LONG duration = static_cast<LONG>(XxxReadDword(stream));
  // The fixed fields are already in locals, so the spell is made only after they have been read;
  // the try block then covers the two parts read straight into it.
  auto* spell = XxxNewStruct<CSpellGuardianRune>(0);
  spell->m_Stone = stone;
  spell->m_fRange = range;
  spell->m_lDuration = duration;
  try {
    SerializeTgActionChainPtr(reinterpret_cast<_TgActElement**>(&spell->m_pParam), stream);
    // The set built by the constructor is released before the stream fills it.
    spell->m_vsVisual.Release();
    spell->m_vsVisual.Serialize(stream);
  } catch (...) {
    spell->Delete();
    throw;
  }
  return spell;
}

// ---- LinkEntities

void LinkEntities(const CEntityList* list) {
  // Gives each listed entity that still exists an item trigger whose chain ties it to the others
  // in the list. Without a list, a trigger controller or the item's type, nothing is linked.
  if (list == nullptr || g_pCAOnTrigger == nullptr) return;
  const SEntityType* item = GetEntityTypeByUniqueId(kListTriggerTypeUniqueId);
  if (item == nullptr) return;
  bool first = true;
  for (CEntityListNode* node = list->GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr) continue;
    // Each entity needs a chain of its own because its trigger takes the chain over; a shared one
    // would have several owners.
    _TgActionChain* chain = BuildLifeLinkChain(list, first);
    // Cleared only once an entity has resolved: if the head of the list is gone, the next one
    // present is built as the first.
    first = false;
    // The trigger takes the chain, also when it is refused.
    g_pCAOnTrigger->AddItemTrigger(entity, item, entity->Id, nullptr, chain);
  }
}
