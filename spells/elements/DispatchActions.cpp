/*
 * Chooses at run time which stored chain of elements an action carries out, either by the flags of
 * the target's map level or by whether a selection finds an entity. The registered builders take
 * elements out of the parameter list, wrap them as chains inside the action, and return the action
 * in a chain of its own. The actions own their chains, so copying clones them and destruction
 * deletes them. Serialize only writes, and the static Create reads the same fields back in the
 * same order, so the two must change together.
 */
#include "spells/elements/DispatchActions.h"

#include <vector>

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/damage/ManaActions.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"

namespace {

// Each name is the same string the class gives to XXX_DECLARE_VIRTUAL_STRUCT; keep the pairs
// equal, because the name ties saved data to its Create.
const CVirtualClassCreator s_TargetMapDependCreator("CSpellAction_TargetMapDepend",
                                                    &CSpellAction_TargetMapDepend::Create);
const CVirtualClassCreator s_ConditionExecuteCreator("CSpellAction_ConditionExecute",
                                                     &CSpellAction_ConditionExecute::Create);

// The image of CSpellAction_ConditionExecute after the type pointer: three
// base words, the two chain words, five words of the visual set's place.
constexpr DWORD kConditionExecuteImageSize = 40;

// 10233: the element in a chain of its own (the factory's creators answer
// chains).
_TgActionChain* DispatchBuildTargetMapDepend(const SActionElementInfo&, CActionParamList& params) {
  // The parameter position decides the slot: 0 is the default chain, 1 the cave chain and 2 the
  // catacomb chain.
  _TgActElement* first = spell_build::TakeParam(params, 0);
  _TgActElement* second = spell_build::TakeParam(params, 1);
  _TgActElement* third = spell_build::TakeParam(params, 2);
  auto* action = XxxNewStruct<CSpellAction_TargetMapDepend>(0, first, second, third);
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(action);
  return chain;
}

// 10239: the selection chain and the action chain.
_TgActionChain* DispatchBuildConditionExecute(const SActionElementInfo&, CActionParamList& params) {
  _TgActElement* selection = spell_build::TakeParam(params, 0);
  _TgActElement* action = spell_build::TakeParam(params, 1);
  auto* element = XxxNewStruct<CSpellAction_ConditionExecute>(0, selection, action);
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(element);
  return chain;
}

}  // namespace

void XxxRegisterDispatchActions() {
  SetActionElementCreator(10233, &spell_build::KeepingDefinition<&DispatchBuildTargetMapDepend>);
  SetActionElementCreator(10239, &spell_build::KeepingDefinition<&DispatchBuildConditionExecute>);
}

// ---- CSpellAction_TargetMapDepend

CSpellAction_TargetMapDepend::CSpellAction_TargetMapDepend(_TgActElement* defaultChain, _TgActElement* caveChain,
                                                           _TgActElement* catacombChain) {
  // The slot numbers are a fixed rule shared by ChooseChain, GetElementParam and the stream order.
  m_apChains[0] = spell_build::AsChain(defaultChain);
  m_apChains[1] = spell_build::AsChain(caveChain);
  m_apChains[2] = spell_build::AsChain(catacombChain);
}

CSpellAction_TargetMapDepend::CSpellAction_TargetMapDepend(const CSpellAction_TargetMapDepend& other)
    : CSpellAction(other) {
  try {
    for (int i = 0; i < 3; ++i) m_apChains[i] = spell_build::CloneChain(other.m_apChains[i]);
  } catch (...) {
    // A constructor that throws gets no destructor call for its own class, so the clones made so
    // far are released here. Slots not reached yet are still null from their initializers.
    for (_TgActionChain*& chain : m_apChains) DeleteActionChain(&chain);
    throw;
  }
}

CSpellAction_TargetMapDepend::~CSpellAction_TargetMapDepend() {
  for (_TgActionChain*& chain : m_apChains) DeleteActionChain(&chain);
}

_TgActionChain* CSpellAction_TargetMapDepend::ChooseChain(const CMap* level) const {
  // A null level counts as flags 0 and takes the default chain. Flags 0x42 hold both bits and give
  // slot 1, because the cave test comes first. There is no fallback: if slot 1 is null on such a
  // level the answer is null, even when a default chain exists.
  const DWORD flags = level != nullptr ? level->m_dwFlags : 0;
  if ((flags & MAP_FLAG_CAVE) != 0) return m_apChains[1];
  if ((flags & MAP_FLAG_CATACOMB) != 0) return m_apChains[2];
  return m_apChains[0];
}

void CSpellAction_TargetMapDepend::Apply(SActionContext* pContext) {
  const MapPos pos = GetTargetMapPos(pContext);
  // The carrying-out state is not tested here, so the chosen chain is executed during an estimate
  // as well, on the same context.
  if (_TgActionChain* chain = ChooseChain(pos.GetMap())) chain->Execute(pContext);
}

void CSpellAction_TargetMapDepend::CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition,
                                                  SEntity* pCaster, SEntity* pTarget) {
  // The choice follows the map handed in, not the target of a context. A caller that passes null
  // gets the targets of the default chain.
  if (_TgActionChain* chain = ChooseChain(pMap))
    chain->CollectTargets(pQuery, pRange, pMap, pPosition, pCaster, pTarget);
}

_TgActElement* CSpellAction_TargetMapDepend::FindByName(const char* pszName) {
  for (_TgActionChain* chain : m_apChains)
    if (chain != nullptr)
      if (_TgActElement* found = chain->FindByName(pszName)) return found;
  return nullptr;
}

_TgActElement** CSpellAction_TargetMapDepend::GetElementParam(int index) {
  // Hands out the address of the slot itself, so a caller can replace the chain. Whatever is
  // stored there must be a _TgActionChain, since the other methods use the slot as one.
  if (index >= 0 && index < 3) return reinterpret_cast<_TgActElement**>(&m_apChains[index]);
  return CSpellAction::GetElementParam(index);
}

void CSpellAction_TargetMapDepend::Serialize(CXxxMemStream& stream) {
  // Loading does not go through here; Create builds the object and reads the three chains without
  // the class id.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  for (_TgActionChain*& chain : m_apChains) SerializeTgActionChainPtr(&chain, stream);
}

_VirtualStruct* CSpellAction_TargetMapDepend::Create(CXxxMemStream& stream) {
  // The action starts with null chains, so when a read throws partway, Delete releases exactly the
  // chains already loaded.
  auto* action = XxxNewStruct<CSpellAction_TargetMapDepend>(0, nullptr, nullptr, nullptr);
  try {
    for (_TgActionChain*& chain : action->m_apChains) SerializeTgActionChainPtr(&chain, stream);
  } catch (...) {
    action->Delete();
    throw;
  }
  return action;
}

// ---- CSpellAction_ConditionExecute

CSpellAction_ConditionExecute::CSpellAction_ConditionExecute(_TgActElement* selection, _TgActElement* action)
    : m_pSelection(spell_build::AsChain(selection)), m_pAction(spell_build::AsChain(action)) {}

CSpellAction_ConditionExecute::CSpellAction_ConditionExecute(const CSpellAction_ConditionExecute& other)
    : CSpellAction(other), m_VisualSet(other.m_VisualSet) {
  // If this clone throws, no chain is held yet; if the second one throws, the first must be
  // released by hand, because the destructor will not run.
  m_pSelection = spell_build::CloneChain(other.m_pSelection);
  try {
    m_pAction = spell_build::CloneChain(other.m_pAction);
  } catch (...) {
    DeleteActionChain(&m_pSelection);
    throw;
  }
}

CSpellAction_ConditionExecute::~CSpellAction_ConditionExecute() {
  DeleteActionChain(&m_pSelection);
  DeleteActionChain(&m_pAction);
}

void CSpellAction_ConditionExecute::Apply(SActionContext* pContext) {
  if (m_pSelection == nullptr) return;
  // The list only points into this vector, so the vector has to live until CollectTargets is done.
  std::vector<SEntity*> found(kConditionSelectionCapacity, nullptr);
  SActionEntityList list;
  list.ppEntities = found.data();
  list.iCapacity = kConditionSelectionCapacity;
  float range = 0.0f;
  SEntity* target = GetTargetEntity(pContext);
  const Vec3 centre = GetTargetCenter(pContext);
  const float position[3] = {centre.x, centre.y, centre.z};
  const MapPos pos = GetTargetMapPos(pContext);
  // The map is passed only when there is a target entity, though the position is passed either
  // way. For a bare position, a CSpellAction_TargetMapDepend inside the selection therefore sees a
  // null map and uses its default chain.
  m_pSelection->CollectTargets(&list, &range, target != nullptr ? pos.GetMap() : nullptr, position, GetCaster(pContext),
                               target);
  // Only the number of finds matters. Five entities found still mean one run of the action chain,
  // on the original context and not on the entities found.
  if (list.iCount == 0) return;
  if (!IsCarryingOut(pContext)) {
    // An estimate counts once as soon as the selection finds something, whether or not an action
    // chain is set, and the action chain is not run.
    CountEstimate(pContext);
    return;
  }
  if (m_pAction != nullptr) m_pAction->Execute(pContext);
}

_TgActElement** CSpellAction_ConditionExecute::GetElementParam(int index) {
  if (index == 0) return reinterpret_cast<_TgActElement**>(&m_pSelection);
  if (index == 1) return reinterpret_cast<_TgActElement**>(&m_pAction);
  return CSpellAction::GetElementParam(index);
}

SVisualSet* CSpellAction_ConditionExecute::GetVisualSetParam(int index) {
  return index == 0 ? &m_VisualSet : CSpellAction::GetVisualSetParam(index);
}

void CSpellAction_ConditionExecute::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  // 40 / 4 gives ten zero words, the three base, two chain and five visual set words. They only
  // hold the place that Create skips; the real chains and visual set follow them.
  for (DWORD i = 0; i < kConditionExecuteImageSize / 4; ++i) XxxWriteDword(stream, 0);
  SerializeTgActionChainPtr(&m_pSelection, stream);
  SerializeTgActionChainPtr(&m_pAction, stream);
  m_VisualSet.Serialize(stream);
}

_VirtualStruct* CSpellAction_ConditionExecute::Create(CXxxMemStream& stream) {
  // The length is checked before the skip and before the action is allocated, so a stream that is
  // too short leaves nothing to clean up.
  stream.EnsureReadable(kConditionExecuteImageSize);
  stream.Skip(kConditionExecuteImageSize);
  auto* action = XxxNewStruct<CSpellAction_ConditionExecute>(0, nullptr, nullptr);
  try {
    SerializeTgActionChainPtr(&action->m_pSelection, stream);
    SerializeTgActionChainPtr(&action->m_pAction, stream);
    // The new action's visual set is released before it is filled from the stream, so reading does
    // not start on top of contents it already holds.
    action->m_VisualSet.Release();
    action->m_VisualSet.Serialize(stream);
  } catch (...) {
    action->Delete();
    throw;
  }
  return action;
}
