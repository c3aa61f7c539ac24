/*
 * Builds and runs area spells, summons and an earthquake, all as action elements that chains can
 * hold. The builders turn a parameter list into an element with its own chains, and
 * XxxRegisterSpellEntities ties each builder to its element id. An area spell starts a target
 * search from its filter, lets its hooks and the outer chain pick entities, and then runs a chain
 * on each or, in an evaluating run, counts one estimate. Area spells also hold a handle in the
 * server's id table, which shows during a cast whether the element was released by what it set
 * off. Each Create reads the fields in the order in which the matching Serialize writes them, so
 * the two must change together.
 */
#include "spells/damage/SpellEntity.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatRounding.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "spells/damage/ManaActions.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/WorldAccess.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// The quake has no creator here, because its Serialize writes a marked action chain in its place
// and LoadStandIn turns that chain back.
const CVirtualClassCreator s_SpellEntityCreator(kSpellEntityClass, &CSpellEntity::Create);
const CVirtualClassCreator s_SummonEntityCreator("CSpell_SummonEntity", &CSpell_SummonEntity::Create);

// The spread of the summon's search.
constexpr float kSummonSearchRange = 24.0f;
// The wave's own cell test (as the run-away search uses it).
constexpr BYTE kSummonSearchPolicy = 15;
// The creation kind of a summoned entity.
constexpr DWORD kSummonCreateKind = 7;
// The type whose summons stand ahead of it, facing its way.
constexpr DWORD kSummonFacingCasterUniqueId = 28;
// The quake: the share of the maximum a unit and a building must keep.
constexpr float kQuakeUnitShare = 0.5f;
constexpr float kQuakeBuildingShare = 0.2f;

// Null while no server exists. Users compare a remembered table with this one before they touch
// it.
CXxxObjectIdTable* AreaServerIdTable() { return g_pGameServer != nullptr ? g_pGameServer->m_pObjectIdTable : nullptr; }

// The outer chain as the selection's test of each entity.
class AreaCChainTest : public ISpellTargetCallback {
 public:
  // The chain is borrowed, not owned: the test lives on the caller's stack for one selection.
  // Without a chain it accepts every entity.
  explicit AreaCChainTest(_TgActionChain* chain) : m_pChain(chain) {}
  bool Accept(SEntity* caster, SEntity* entity) override {
    return m_pChain == nullptr || m_pChain->CanApply(caster, entity);
  }

 private:
  _TgActionChain* m_pChain;
};

BYTE AreaRelationOf(const SEntity* caster, const SEntity* entity) {
  if (caster == nullptr || entity == nullptr) return 0;
  return static_cast<BYTE>(SpellTargetRelation(caster->Owner, entity->Owner));
}

// Runs one chain on one entity as a hit. The third and fourth entities of the surrounding context
// are resolved and handed on, so that nested chains still see them; the result of the run is
// dropped.
void AreaRunOn(SEntity* caster, SEntity* entity, _TgActElement* chain, const SActionContext* context) {
  SActionChainResult result;
  RunActionChain(&result, caster, entity, kActionKindHit, chain, 1, 0, AreaRelationOf(caster, entity),
                 caster != nullptr ? caster->Owner : BYTE{0}, 0,
                 context != nullptr ? ResolveActionEntity(context->dwEntity3) : nullptr,
                 context != nullptr ? ResolveActionEntity(context->dwEntity4) : nullptr);
}

// Keeps the list free of duplicates, which matters because an area and the chains nested in it
// collect into the same list. A full list drops further entities silently, and a null list is
// accepted, so a caller can ask for the range alone.
void AreaAddUnique(SActionEntityList* list, SEntity* entity) {
  if (list == nullptr || list->ppEntities == nullptr || entity == nullptr) return;
  for (int i = 0; i < list->iCount; ++i)
    if (list->ppEntities[i] == entity) return;
  if (list->iCount < list->iCapacity) list->ppEntities[list->iCount++] = entity;
}

// 10088: area damage with an inner zone.
_TgActionChain* AreaBuildInnerZoneArea(const SActionElementInfo&, CActionParamList& params) {
  const SActionRef damage = spell_build::RefParam(params, 0);
  // Only the low byte selects the terrain: 1 and 2 each set one terrain flag, and any other value
  // sets none.
  const BYTE low = static_cast<BYTE>(spell_build::IntParam(params, 7) & 0xFF);
  const DWORD flags = low == 1 ? kSpellTargetTerrain0 : (low == 2 ? kSpellTargetTerrain1 : 0);
  // The amounts go in with the higher parameter index first, 5 before 4 here and 2 before 1 for
  // the inner chain. Keep that order when parameters are added.
  _TgActionChain* outer =
      BuildStandardHpModify(damage.dwValue, spell_build::FloatParam(params, 5), spell_build::FloatParam(params, 4), 1);
  auto* spell = XxxNewStruct<CSpellEntity>(0, kSpellAreaCircle, BYTE{5}, spell_build::FloatParam(params, 6), damage,
                                           outer, flags, DWORD{0});
  spell->m_pInnerChain =
      BuildStandardHpModify(damage.dwValue, spell_build::FloatParam(params, 2), spell_build::FloatParam(params, 1), 1);
  spell->m_fInnerRadius = spell_build::FloatParam(params, 3);
  return spell_build::Wrap(spell);
}

// 10091: the summon.
_TgActionChain* AreaBuildSummon(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::ChainOf<CSpell_SummonEntity>(spell_build::RefParam(params, 0),
                                                   static_cast<DWORD>(spell_build::IntParam(params, 1)),
                                                   spell_build::FloatParam(params, 2));
}

// 10093: the tempest (radius, total damage, interval, duration, type).
_TgActionChain* AreaBuildTempest(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::Wrap(XxxNewStruct<_TAE_AncientTempest>(
      0, spell_build::FloatParam(params, 0), spell_build::FloatParam(params, 1), spell_build::FloatParam(params, 2),
      spell_build::FloatParam(params, 3), spell_build::RefParam(params, 4)));
}

// 10099 and 10108: the plain area spell (10108 with its count limit).
_TgActionChain* AreaBuildPlainArea(const SActionElementInfo& info, CActionParamList& params) {
  // Both ids share this builder, but only 10108 reads parameter 6; for 10099 the limit stays 0,
  // which means no limit.
  const DWORD limit = info.iId == 10108 ? static_cast<DWORD>(spell_build::IntParam(params, 6)) : 0;
  return BuildSpellEntity(static_cast<BYTE>(spell_build::IntParam(params, 0)),
                          static_cast<BYTE>(spell_build::IntParam(params, 1)), spell_build::FloatParam(params, 2),
                          spell_build::RefParam(params, 3), spell_build::TakeParam(params, 4),
                          static_cast<DWORD>(spell_build::IntParam(params, 5)), limit);
}

// 10104: the target alone, with the chain of 10203 of the value.
_TgActionChain* AreaBuildScavengeArea(const SActionElementInfo&, CActionParamList& params) {
  // Parameter 0 is repacked into a list of its own, because the builder of 10203 expects its value
  // at index 0.
  CActionParamList inner;
  inner.AddFloat(spell_build::FloatParam(params, 0));
  _TgActionChain* outer = BuildActionElementFromParams(10203, inner);
  return BuildSpellEntity(kSpellAreaFocus, 5, 1.0f, SActionRef{}, outer, kSpellTargetDead, 0);
}

// 10113: the rectangle.
_TgActionChain* AreaBuildRectangleArea(const SActionElementInfo&, CActionParamList& params) {
  const bool p0 = spell_build::IntParam(params, 0) != 0;
  const bool p1 = spell_build::IntParam(params, 1) != 0;
  const bool ground = spell_build::IntParam(params, 2) != 0;
  const bool air = spell_build::IntParam(params, 3) != 0;
  // Without p0 the relation is 1 whatever p1 says; with p0 it is 5 when p1 is set and 2 when it is
  // not.
  const BYTE relation = !p0 ? 1 : (p1 ? 5 : 2);
  // A terrain flag is set only when exactly one of the two switches is on; both on and both off
  // give 0.
  const DWORD flags = ground == air ? 0 : (ground ? kSpellTargetTerrain0 : kSpellTargetTerrain1);
  const float a = spell_build::FloatParam(params, 4);
  const float b = spell_build::FloatParam(params, 5);
  // The radius is half the diagonal of the two lengths: 6 and 8 give about 0.5 * 10 = 5. The
  // lengths themselves are kept in the spell and passed to the search along with this circle.
  const float radius = 0.5f * FastSqrt(a * a + b * b);
  auto* spell = XxxNewStruct<CSpellEntity>(0, kSpellAreaCircle, relation, radius, spell_build::RefParam(params, 6),
                                           spell_build::TakeParam(params, 7), flags, DWORD{0});
  spell->m_fRectA = a;
  spell->m_fRectB = b;
  return spell_build::Wrap(spell);
}

// 10061: the quake.
_TgActionChain* AreaBuildQuake(const SActionElementInfo&, CActionParamList&) {
  return spell_build::ChainOf<_TAE_EarthQuake>();
}

}  // namespace

void XxxRegisterSpellEntities() {
  // The loader must be registered under the same mark that the quake's Serialize puts into the
  // chain kind, or a saved quake could not be turned back from its chain.
  SetStandInLoader(kQuakeStandInMark, &_TAE_EarthQuake::LoadStandIn);
  SetActionElementCreator(10061, &spell_build::KeepingDefinition<&AreaBuildQuake>);
  SetActionElementCreator(10088, &spell_build::KeepingDefinition<&AreaBuildInnerZoneArea>);
  SetActionElementCreator(10091, &spell_build::KeepingDefinition<&AreaBuildSummon>);
  SetActionElementCreator(10093, &spell_build::KeepingDefinition<&AreaBuildTempest>);
  SetActionElementCreator(10099, &spell_build::KeepingDefinition<&AreaBuildPlainArea>);
  SetActionElementCreator(10104, &spell_build::KeepingDefinition<&AreaBuildScavengeArea>);
  SetActionElementCreator(10108, &spell_build::KeepingDefinition<&AreaBuildPlainArea>);
  SetActionElementCreator(10113, &spell_build::KeepingDefinition<&AreaBuildRectangleArea>);
}

// Takes ownership of outer in every case: the new spell owns it, and when making the spell throws,
// it is deleted here before the exception goes on. Callers must not delete it themselves.
_TgActionChain* BuildSpellEntity(BYTE areaMode, BYTE relation, float radius, const SActionRef& damageType,
                                 _TgActElement* outer, DWORD flags, DWORD countLimit) {
  CSpellEntity* spell = nullptr;
  try {
    spell = XxxNewStruct<CSpellEntity>(0, areaMode, relation, radius, damageType, outer, flags, countLimit);
  } catch (...) {
    if (outer != nullptr) outer->Delete();
    throw;
  }
  return spell_build::Wrap(spell);
}

// ---- CSpellEntity

CSpellEntity::CSpellEntity(BYTE areaMode, BYTE relation, float radius, const SActionRef& damageType,
                           _TgActElement* outer, DWORD flags, DWORD countLimit)
    : m_pChain(spell_build::AsChain(outer)), m_dwCountLimit(countLimit) {
  m_Filter.dwDamageKind = damageType.dwValue;
  m_Filter.dwKindWord = damageType.dwUniqueId;
  m_Filter.dwFlags = flags;
  m_Filter.fRadius = radius;
  m_Filter.bAreaKind = areaMode;
  m_Filter.bRelationMode = relation;
  TakeHandle(0);
}

// Takes no handle, unlike the other constructors: Create fills the object first and then asks for
// the saved id.
CSpellEntity::CSpellEntity(Loaded) {}

CSpellEntity::CSpellEntity(const CSpellEntity& other)
    : CSpell(other),
      m_Filter(other.m_Filter),
      m_dwReserved(0),
      m_dwCountLimit(other.m_dwCountLimit),
      m_fRectA(other.m_fRectA),
      m_fRectB(other.m_fRectB),
      m_fInnerRadius(other.m_fInnerRadius) {
  // The copy gets clones of both chains, since each spell deletes its own. If the second clone
  // throws, the destructor does not run for the unfinished object, so the first clone has to be
  // deleted here.
  m_pChain = spell_build::CloneChain(other.m_pChain);
  try {
    m_pInnerChain = spell_build::CloneChain(other.m_pInnerChain);
  } catch (...) {
    DeleteActionChain(&m_pChain);
    throw;
  }
  // A copy registers under a new id; the id of the original stays with the original.
  TakeHandle(0);
}

CSpellEntity::~CSpellEntity() {
  // The handle goes first, so the id table no longer leads to this object while its chains are
  // being deleted.
  ReleaseHandle();
  DeleteActionChain(&m_pChain);
  DeleteActionChain(&m_pInnerChain);
}

// Gives up any handle held before and registers this object, under wantedId if that is free.
// Without a running id table the spell simply has no handle, and it works without one.
void CSpellEntity::TakeHandle(DWORD wantedId) {
  ReleaseHandle();
  CXxxObjectIdTable* table = AreaServerIdTable();
  if (table == nullptr || table->used == nullptr) return;
  // An id that another object holds, or the last id, is not taken again.
  if (wantedId == 0xFFFFFFFFu || (wantedId != 0 && table->Resolve(nullptr, wantedId).GetObject() != nullptr))
    wantedId = 0;
  m_Handle = table->Register(this, nullptr, wantedId);
  m_pIdTable = table;
  // The serial tells a table apart from a later one at the same address, where comparing pointers
  // alone would find them equal.
  m_dwIdTableSerial = table->serial;
}

void CSpellEntity::ReleaseHandle() {
  // The order of the tests matters: the remembered pointer may belong to a table that is gone, so
  // its serial is read only after the pointer has matched the running table.
  if (m_pIdTable != nullptr && m_pIdTable == AreaServerIdTable() && m_pIdTable->serial == m_dwIdTableSerial)
    m_pIdTable->Unregister(m_Handle);
  m_pIdTable = nullptr;
  m_Handle = CXxxObjectHandle();
}

// True only when the running table no longer leads from the handle to this object. A spell that
// never got a handle is not stale.
bool CSpellEntity::IsHandleStale() const {
  // Only a handle of the running table can be asked; the others are gone
  // with their game.
  if (m_pIdTable == nullptr || m_pIdTable != AreaServerIdTable() || m_pIdTable->serial != m_dwIdTableSerial)
    return false;
  return !m_Handle.IsValid() || m_Handle.GetObject() != this;
}

_TgActionChain* CSpellEntity::ChooseChain(float distance) const {
  // The comparison is strict: with an inner radius of 3, distance 2.9 takes the inner chain and
  // 3.0 the outer one. An inner radius without an inner chain gives null near the centre; such
  // entities are counted but nothing is run on them.
  if (m_fInnerRadius != 0.0f && m_Filter.bAreaKind == kSpellAreaCircle && distance < m_fInnerRadius)
    return m_pInnerChain;
  return m_pChain;
}

// These defaults let everything through. Apply passes its context and CollectTargets passes null,
// so an override must cope with both. EndSelection is called only after BeginSelection has
// answered true, and not when the element was released during the cast.
bool CSpellEntity::BeginSelection(SActionContext*) { return true; }
void CSpellEntity::EndSelection(SActionContext*) {}
bool CSpellEntity::AcceptEntity(SActionContext*, SEntity*) { return true; }

// Reaches the search that is running at the moment; outside a selection it does nothing.
void CSpellEntity::MarkSelected(SEntity* pEntity) {
  if (m_pSelection != nullptr) m_pSelection->MarkSelected(pEntity);
}

// Needs a caster but no target. Entities come one by one from the search, so a chain run on one
// entity can change the world before the next is fetched.
void CSpellEntity::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  if (caster == nullptr) return;
  SEntity* target = GetTargetEntity(pContext);
  m_pCurrentCaster = caster;
  m_pCurrentTarget = target;
  AreaCChainTest test(m_pChain);
  CSpellTargetSearch search;
  // A chain run below may cast this same element again. The search of the outer cast is remembered
  // and put back at the end, so MarkSelected reaches the right one.
  CSpellTargetSearch* outerSelection = m_pSelection;
  m_pSelection = &search;
  search.StartFromContext(m_Filter, &test, pContext, 0.0f, 0.0f, 0.0f, m_fRectA, m_fRectB);
  if (!BeginSelection(pContext)) {
    search.End();
    m_pSelection = outerSelection;
    return;
  }
  const bool carryingOut = IsCarryingOut(pContext);
  DWORD counted = 0;
  bool stopped = false;
  while (SEntity* entity = search.Next()) {
    // Bit 0 of the context word limits the spell to the target itself. Entities skipped here do
    // not count towards the limit, and without a target all of them are skipped.
    if ((pContext->dwWord & 1) != 0 && entity != target) continue;
    const bool accepted = AcceptEntity(pContext, entity);
    // Asked after the hook and again after the chain, as either may have released this element;
    // going on would read its members.
    if (IsHandleStale()) {
      stopped = true;
      break;
    }
    if (!accepted) continue;
    _TgActionChain* chain = ChooseChain(search.GetSelectionDistance());
    if (carryingOut && chain != nullptr) {
      AreaRunOn(caster, entity, chain, pContext);
      if (IsHandleStale()) {
        stopped = true;
        break;
      }
    }
    // Counts accepted entities, even where no chain was run. With a limit of 3 the loop ends after
    // the third; a limit of 0 never ends it.
    ++counted;
    if (m_dwCountLimit != 0 && counted >= m_dwCountLimit) break;
  }
  if (stopped) {
    // The element was released under the cast: nothing of it is touched
    // any more.
    StopChain(pContext);
    search.End();
    return;
  }
  EndSelection(pContext);
  // An evaluating run gives one estimate for the whole area, however many entities were found.
  if (!carryingOut && counted > 0) CountEstimate(pContext);
  search.End();
  m_pSelection = outerSelection;
}

void CSpellEntity::CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                                  SEntity* pTarget) {
  // The range is only ever raised: a radius of 7 leaves a range of 10 as it is, and a radius of 12
  // makes it 12.
  if (pRange != nullptr && m_Filter.fRadius > *pRange) *pRange = m_Filter.fRadius;
  const Vec3 centre = pPosition != nullptr ? Vec3{pPosition[0], pPosition[1], pPosition[2]}
                                           : (pTarget != nullptr ? pTarget->fpCenterPos : Vec3{0.0f, 0.0f, 0.0f});
  AreaCChainTest test(m_pChain);
  CSpellTargetSearch search;
  CSpellTargetSearch* outerSelection = m_pSelection;
  m_pSelection = &search;
  // A point on the ground has no entity to search around: the circle is
  // searched in the world of the point's map.
  SWorld* world = pTarget == nullptr && pMap != nullptr ? pMap->GetWorld() : nullptr;
  search.Start(m_Filter, &test, world, pTarget != nullptr ? pTarget->pWorldPlace : nullptr, centre, pCaster, pTarget,
               0.0f, 0.0f, 0.0f, m_fRectA, m_fRectB);
  if (BeginSelection(nullptr)) {
    DWORD counted = 0;
    auto* list = static_cast<SActionEntityList*>(pQuery);
    while (SEntity* entity = search.Next()) {
      // No test for a stale handle is made in this loop, since chains are only asked for targets
      // here and not run.
      if (!AcceptEntity(nullptr, entity)) continue;
      AreaAddUnique(list, entity);
      if (_TgActionChain* chain = ChooseChain(search.GetSelectionDistance())) {
        const float position[3] = {entity->fpCenterPos.x, entity->fpCenterPos.y, entity->fpCenterPos.z};
        // The chain collects from the centre of the entity just found, not from the centre of the
        // area, so nested areas add what lies around each hit.
        chain->CollectTargets(pQuery, pRange, pMap, position, pCaster, entity);
      }
      ++counted;
      if (m_dwCountLimit != 0 && counted >= m_dwCountLimit) break;
    }
    EndSelection(nullptr);
  }
  search.End();
  m_pSelection = outerSelection;
}

void CSpellEntity::CollectInfo(void* pInfo) {
  // The inner chain speaks for the whole spell when there is one; the outer chain is then not
  // asked. Describe and AddToList choose the same way, while FindByName searches both.
  if (_TgActionChain* chain = m_pInnerChain != nullptr ? m_pInnerChain : m_pChain) chain->CollectInfo(pInfo);
}

void CSpellEntity::Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) {
  _TgActionChain::DescribeChain(m_pInnerChain != nullptr ? m_pInnerChain : m_pChain, pText, dwFlags, pEntity);
}

bool CSpellEntity::CanApply(SEntity* pCaster, SEntity* pTarget) {
  // Asks the outer chain only, as the selection does, even for a target that would get the inner
  // chain.
  AreaCChainTest test(m_pChain);
  return SpellTargetFilter::Accept(m_Filter, pCaster, pTarget, pTarget, &test);
}

SActionElementList* CSpellEntity::AddToList(SActionElementList* pList) {
  _TgActElement::AddToList(pList);
  if (_TgActionChain* chain = m_pInnerChain != nullptr ? m_pInnerChain : m_pChain) chain->AddToList(pList);
  return pList;
}

_TgActElement* CSpellEntity::FindByName(const char* pszName) {
  if (pszName != nullptr && std::strcmp(pszName, GetClassName()) == 0) return this;
  if (m_pInnerChain != nullptr)
    if (_TgActElement* found = m_pInnerChain->FindByName(pszName)) return found;
  return m_pChain != nullptr ? m_pChain->FindByName(pszName) : nullptr;
}

_TgActElement** CSpellEntity::GetElementParam(int index) {
  // Hands out the address of the slot, so the caller can replace the chain. The cast adjusts no
  // pointer and relies on _TgActElement lying at the very start of _TgActionChain.
  if (index == 0) return reinterpret_cast<_TgActElement**>(&m_pChain);
  if (index == 1) return reinterpret_cast<_TgActElement**>(&m_pInnerChain);
  return CSpell::GetElementParam(index);
}

void CSpellEntity::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Id 0 stands for no handle; on loading, TakeHandle then asks for no particular id.
  XxxWriteDword(stream, m_Handle.IsValid() ? m_Handle.id : 0);
  XxxWriteDword(stream, m_Filter.dwDamageKind);
  XxxWriteDword(stream, m_Filter.dwKindWord);
  XxxWriteDword(stream, m_Filter.dwFlags);
  XxxWriteFloat(stream, m_Filter.fRadius);
  const BYTE tail[4] = {m_Filter.bAreaKind, m_Filter.bRelationMode, 0, 0};
  stream.Write(tail, 4);
  XxxWriteDword(stream, m_dwReserved);
  XxxWriteDword(stream, m_dwCountLimit);
  XxxWriteFloat(stream, m_fInnerRadius);
  XxxWriteFloat(stream, m_fRectA);
  XxxWriteFloat(stream, m_fRectB);
  // The chains come last because their length varies; everything before them has a fixed size that
  // Create checks in one step.
  SerializeTgActionChainPtr(&m_pChain, stream);
  SerializeTgActionChainPtr(&m_pInnerChain, stream);
}

_VirtualStruct* CSpellEntity::Create(CXxxMemStream& stream) {
  // Covers the eleven four-byte values up to the chains, 44 bytes in all. The chains are read
  // after that by their own loader.
  stream.EnsureReadable(kSpellEntityFixedSize);
  const DWORD id = XxxReadDword(stream);
  SpellTargetSpec filter{};
  filter.dwDamageKind = XxxReadDword(stream);
  filter.dwKindWord = XxxReadDword(stream);
  filter.dwFlags = XxxReadDword(stream);
  filter.fRadius = XxxReadFloat(stream);
  BYTE tail[4] = {};
  stream.Read(tail, 4);
  filter.bAreaKind = tail[0];
  filter.bRelationMode = tail[1];
  const DWORD reserved = XxxReadDword(stream);
  const DWORD limit = XxxReadDword(stream);
  const float innerRadius = XxxReadFloat(stream);
  const float rectA = XxxReadFloat(stream);
  const float rectB = XxxReadFloat(stream);
  auto* spell = XxxNewStruct<CSpellEntity>(0, CSpellEntity::Loaded());
  // The chains are read straight into the new spell, so that deleting it after a failure also
  // frees a chain already loaded.
  try {
    SerializeTgActionChainPtr(&spell->m_pChain, stream);
    SerializeTgActionChainPtr(&spell->m_pInnerChain, stream);
  } catch (...) {
    spell->Delete();
    throw;
  }
  spell->m_Filter = filter;
  spell->m_dwReserved = reserved;
  spell->m_dwCountLimit = limit;
  spell->m_fInnerRadius = innerRadius;
  spell->m_fRectA = rectA;
  spell->m_fRectB = rectB;
  // Done last, so the object can be found under its id only once it is complete. If the saved id
  // is already in use, it gets another.
  spell->TakeHandle(id);
  return spell;
}

// ---- _TAE_AncientTempest

DWORD _TAE_AncientTempest::PulseCount(float duration, float interval) {
  // Written as a negation so that NaN is caught as well as zero and negative intervals.
  if (!(interval > 0.0f)) return 1;
  // Rounded up: the quotient plus 0.5 - 1/2046, rounded to nearest.
  const LONG count = static_cast<LONG>(std::lrintf(duration / interval + kXxxRoundDownBias));
  return count > 0 ? static_cast<DWORD>(count) : 1;
}

_TAE_AncientTempest::_TAE_AncientTempest(float radius, float totalDamage, float interval, float duration,
                                         const SActionRef& damageType)
    : CSpellEntity(kSpellAreaCircle, 5, radius, damageType, nullptr, 0, 0),
      m_dwPulseCount(PulseCount(duration, interval)) {
  // The total is shared out evenly: 100 over 4 pulses is 25 each. The base class is given no
  // chain, because the amount is known only after the pulse count has been set.
  const float damage = totalDamage / static_cast<float>(m_dwPulseCount);
  m_pChain = BuildStandardHpModify(damageType.dwValue, damage, damage, 1);
}

// ---- CSpell_SummonEntity

DWORD CSpell_SummonEntity::LifetimeMs(float seconds) {
  // 2.5 seconds give 2500; negative times become 0 instead of wrapping to a huge unsigned value.
  const LONG ms = XxxFloatToInt(seconds * 1000.0f);
  return ms > 0 ? static_cast<DWORD>(ms) : 0;
}

namespace {

// The next free position for the type: the first position of the search
// where the type may stand. The search is started on the first call.
bool AreaNextSummonCell(CPlasmaPos* search, const SEntityType* type, BYTE owner, MapPos* out) {
  MapPos pos;
  // Goes on from where the previous call stopped, so one search serves all summons of a cast. A
  // position off the grid ends the search, while an occupied one is only passed over. Without a
  // path finder the first position on the grid is taken.
  while (search->Next(&pos)) {
    CMapGrid* grid = GridOfPos(pos);
    if (grid == nullptr || !IPathFinder::IsCellOnGrid(grid, pos)) return false;
    if (g_pPathFinder != nullptr && !g_pPathFinder->PlacementTest(grid, nullptr, pos.sp, GetEntityTypeShape(type),
                                                                  type->cTerrainIndex != 0 ? 2 : 0, 0, 0, owner, type))
      continue;
    *out = pos;
    return true;
  }
  return false;
}

}  // namespace

void CSpell_SummonEntity::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  if (caster == nullptr || g_pEntityManager == nullptr) return;
  // Only the direction is copied from such a caster; the place comes from the same search as for
  // any other caster.
  const bool facing = caster->pType != nullptr && caster->pType->etiIndex.dwUniqueId == kSummonFacingCasterUniqueId;
  // Owners within the player slots get that player's own form of the type, all others the general
  // one.
  const SEntityType* type = caster->Owner < kPlayerSlotCount
                                ? GetPlayerEntityType(static_cast<int>(Type.dwValue), caster->Owner)
                                : GetEntityType(static_cast<int>(Type.dwValue));
  if (type == nullptr) return;
  const MapPos start = target != nullptr ? GetEntityMapPos(target) : GetEntityMapPos(caster);
  // The search object has to go back through Release on every way out, which is why the loop below
  // sits in a try block.
  CPlasmaPos* search = CPlasmaPos::Init(__FILE__, __LINE__);
  if (search == nullptr) return;
  try {
    const BYTE layer = type->cTerrainIndex != 0 ? 2 : 0;
    search->Start(0, start, nullptr, nullptr, 0, layer, kSummonSearchPolicy, kSummonSearchRange, 1, nullptr);
    for (DWORD made = 0; made < dwCount; ++made) {
      MapPos cell;
      // Running out of room is no error: with 5 wanted and 3 free positions, 3 entities are made.
      if (!AreaNextSummonCell(search, type, caster->Owner, &cell)) break;
      // An evaluating run needs just one free position: it counts a single estimate and creates
      // nothing.
      if (!IsCarryingOut(pContext)) {
        CountEstimate(pContext);
        break;
      }
      SEntityCreateParams params;
      params.createKind = kSummonCreateKind;
      params.pos = cell;
      params.typeIndex = Type.dwValue;
      params.owner = caster->Owner;
      SEntity* summoned = g_pEntityManager->CreateEntityFromParams(params);
      if (summoned == nullptr) break;
      if (g_pCAOnTrigger != nullptr) g_pCAOnTrigger->AddTimedItemTrigger(summoned, LifetimeMs(fLifetime));
      if (facing) summoned->Dir = caster->Dir;
    }
  } catch (...) {
    CPlasmaPos::Release(search);
    throw;
  }
  CPlasmaPos::Release(search);
}

void CSpell_SummonEntity::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // Three zero words for the base, which Create passes over with Skip(12).
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, 0);
  XxxWriteDword(stream, Type.dwValue);
  XxxWriteDword(stream, Type.dwUniqueId);
  XxxWriteDword(stream, dwCount);
  XxxWriteFloat(stream, fLifetime);
}

_VirtualStruct* CSpell_SummonEntity::Create(CXxxMemStream& stream) {
  stream.EnsureReadable(kSummonEntityRecordSize);
  stream.Skip(12);
  SActionRef type;
  type.dwValue = XxxReadDword(stream);
  type.dwUniqueId = XxxReadDword(stream);
  const DWORD count = XxxReadDword(stream);
  const float lifetime = XxxReadFloat(stream);
  return XxxNewStruct<CSpell_SummonEntity>(0, type, count, lifetime);
}

// ---- _TAE_EarthQuake

_TAE_EarthQuake::_TAE_EarthQuake() {
  // Two separate objects with equal values, because each slot is owned, cloned and deleted on its
  // own.
  m_pUnitChain = XxxNewStruct<_TAE_StandardHpModify>(0, DWORD{1}, 0.5f, 0.5f, BYTE{1});
  m_pBuildingChain = XxxNewStruct<_TAE_StandardHpModify>(0, DWORD{1}, 0.5f, 0.5f, BYTE{1});
}

_TAE_EarthQuake::_TAE_EarthQuake(const _TAE_EarthQuake& other) : _TgActElement(other), m_dwRuns(other.m_dwRuns) {
  m_pUnitChain = other.m_pUnitChain != nullptr ? static_cast<_TgActElement*>(other.m_pUnitChain->Clone()) : nullptr;
  m_pBuildingChain =
      other.m_pBuildingChain != nullptr ? static_cast<_TgActElement*>(other.m_pBuildingChain->Clone()) : nullptr;
}

_TAE_EarthQuake::~_TAE_EarthQuake() {
  if (m_pUnitChain != nullptr) m_pUnitChain->Delete();
  if (m_pBuildingChain != nullptr) m_pBuildingChain->Delete();
}

void _TAE_EarthQuake::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  auto* standIn = XxxNewStruct<_TgActionChain>(0);
  // The run count shares one word with the mark. It is capped at the bits the mark leaves free, so
  // a large count cannot spill into the mark and make the chain unrecognisable.
  standIn->dwChainKind = kQuakeStandInMark | std::min<DWORD>(m_dwRuns, ~kStandInMarkMask);
  // Clones go into the temporary chain, since it is deleted after saving and the quake must keep
  // its own. The unit chain is added before the building chain, the order in which LoadStandIn
  // fills its slots.
  for (_TgActElement* chain : {m_pUnitChain, m_pBuildingChain})
    if (chain != nullptr) standIn->AddElement(static_cast<_TgActElement*>(chain->Clone()));
  try {
    standIn->Serialize(stream);
  } catch (...) {
    standIn->Delete();
    throw;
  }
  standIn->Delete();
}

_TgActElement* _TAE_EarthQuake::LoadStandIn(_TgActionChain& chain, DWORD dwRuns) {
  // A quake has at most two chains, so a longer one is refused before anything is changed.
  if (chain.GetCount() > 2) return nullptr;
  auto* quake = XxxNewStruct<_TAE_EarthQuake>(0);
  quake->m_dwRuns = dwRuns;
  _TgActElement** own[] = {&quake->m_pUnitChain, &quake->m_pBuildingChain};
  for (_TgActElement** slot : own) {
    // The chain made by the constructor is dropped in favour of the saved one. If the saved chain
    // has no element left, the slot stays null and Execute runs nothing for that kind of entity.
    if (*slot != nullptr) (*slot)->Delete();
    *slot = nullptr;
    _VElement* child = chain.m_Elements.head;
    if (child == nullptr) continue;
    // Taken out of the loaded chain first, so that the quake becomes its only owner.
    chain.m_Elements.Remove(child);
    *slot = static_cast<_TgActElement*>(child);
  }
  return quake;
}

DWORD _TAE_EarthQuake::Execute(SActionContext* pContext) {
  // Counted before any test, so a run without a target or caster counts too. The count is saved
  // with the quake, which therefore goes on where it was after loading.
  ++m_dwRuns;
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  if (target != nullptr && caster != nullptr) {
    CWorldAttribute* world = GetMapPosWorld(target->mpPos);
    if (world != nullptr) {
      // The target's cell of the world grid (half the map's cells).
      const COnWorldAttribute* onWorld = GetOnWorld(target);
      // The registered cell is preferred; otherwise the map position is halved, for example (50,
      // 30) to (25, 15).
      const CellPos cell = onWorld != nullptr ? onWorld->m_spRegistered : target->spPos.Halved();
      CAreaQuery* query = CAreaQuery::Begin(world, cell.x, cell.y, GetEntityTypeShape(caster->pType), 0, nullptr, true,
                                            1, "EarthQuake", __LINE__);
      if (query != nullptr) {
        while (SEntity* entity = query->Next()) {
          if (entity->pType == nullptr || entity->DeadTime != 0 || entity->pType->cTerrainIndex == 1) continue;
          _TgActElement* chain = nullptr;
          // The share is tested before the hit: with a maximum of 200 a unit is hit at 100 or more
          // and spared at 99. A building with a maximum of 1000 is hit down to 200.
          if (entity->pType->cType == 1 && entity->fHp >= entity->fMaxHp * kQuakeUnitShare) chain = m_pUnitChain;
          if (entity->pType->cType == 2 && entity->fHp >= entity->fMaxHp * kQuakeBuildingShare)
            chain = m_pBuildingChain;
          if (chain != nullptr) AreaRunOn(caster, entity, chain, pContext);
        }
        query->End();
      }
    }
  }
  // Compared for equality, so the target is killed in that one run and not again in later ones.
  // The caster may be null here, as only the target is tested.
  if (m_dwRuns == kEarthQuakeRuns && target != nullptr && g_pCADie != nullptr)
    g_pCADie->Kill(target, 0, 0, caster, 255);
  return 0;
}
