/*
 * Morphs an entity into another type, then gives it a timed item whose end undoes the morph.
 * CSpellAction_ShapeShift::Apply records the old type, morphs, and has the action factory build a
 * CSpellAction_ShapeShiftBack that travels in the item's chain. From then on the two elements
 * share nothing but what was copied over: the old form, the return visuals and the item key. The
 * back element acts through SwitchOn and SwitchOff, its own Apply being empty. Builder 10317 has
 * to be registered before a shift runs, because Apply reaches the back element through the
 * factory.
 */
#include "spells/forms/ShapeShift.h"

#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/players/PlayerResources.h"
#include "spells/context/SpellBuildHelpers.h"
#include "spells/context/SpellContext.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/production/MorphController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

const CVirtualClassCreator s_ShapeShiftCreator("CSpellAction_ShapeShift", &CSpellAction_ShapeShift::Create);
const CVirtualClassCreator s_ShapeShiftReturnCreator("CSpellAction_ShapeShiftBack",
                                                   &CSpellAction_ShapeShiftBack::Create);

// The bytes of a visual set's place in an image.
constexpr DWORD kShiftVisualSetPlaceBytes = 20;
// The placement mode of shifts and digs.
constexpr int kShiftPlacementMode = 6;
// The map grid's layer of the units that fly (layer 0 holds the walkers).
constexpr int kShiftAirGridLayer = 1;
// The player kinds that pass the special form's test, and its flag.
constexpr BYTE kShiftPlayerKindA = 6;
constexpr BYTE kShiftPlayerKindB = 3;
constexpr DWORD kShiftPlayerTakesPart = 0x4;
// The element id of the element that ends a shift on a hit.
constexpr int kShiftClientBackElementId = 10215;
constexpr int kShiftBackElementId = 10317;

// Index first, then unique id: eight bytes that ShiftReadKey takes back in the same order. Both
// saved images count on this size.
void ShiftWriteKey(CXxxMemStream& stream, const SShiftTypeKey& key) {
  XxxWriteDword(stream, key.dwIndex);
  XxxWriteDword(stream, key.dwUniqueId);
}

SShiftTypeKey ShiftReadKey(CXxxMemStream& stream) {
  SShiftTypeKey key;
  key.dwIndex = XxxReadDword(stream);
  key.dwUniqueId = XxxReadDword(stream);
  return key;
}

// Counts in whole dwords, so 44 bytes give 11 zero words; a size that is no multiple of 4 is
// rounded up (5 would write 8).
void ShiftWriteZeros(CXxxMemStream& stream, DWORD bytes) {
  for (DWORD i = 0; i < bytes; i += 4) XxxWriteDword(stream, 0);
}

SShiftTypeKey ShiftKeyOf(const SActionRef& ref) { return SShiftTypeKey{ref.dwValue, ref.dwUniqueId}; }

// A null type gives the zero key, and a unique id of 0 is what the shift code treats as "no type".
SShiftTypeKey ShiftKeyOfType(const SEntityType* type) {
  return type != nullptr ? SShiftTypeKey{static_cast<DWORD>(type->etiIndex.index), type->etiIndex.dwUniqueId} : SShiftTypeKey{};
}

// Visual texts are optional: a list that is too short, or a parameter of another kind, gives null,
// and ShiftVisualFromText then leaves the set alone.
const SActionTextParam* ShiftTextAt(CActionParamList& params, int index) {
  return params.GetCount() > index && params[index].cKind == kActionParamText ? &params[index].text : nullptr;
}

// The grid test comes first because a position off the map has nothing to place on. Without a path
// finder any cell on the grid passes. CanApply asks only for forms with terrain index 1, which are
// tested on the air layer.
bool ShiftFormFitsAt(const SEntityType* form, const MapPos& pos, BYTE owner) {
  CMapGrid* grid = GridOfPos(pos);
  if (grid == nullptr || !IPathFinder::IsCellOnGrid(grid, pos)) return false;
  if (g_pPathFinder == nullptr) return true;
  const int layer = form->cTerrainIndex != 0 ? kShiftAirGridLayer : 0;
  return g_pPathFinder->PlacementTest(grid, nullptr, pos.sp, GetEntityTypeShape(form), layer, kShiftPlacementMode, 0,
                                      owner, form);
}

// 10214: item, enemy item, duration, shift and return visuals.
_TgActionChain* BuildMimicry(const SActionElementInfo&, CActionParamList& params) {
  // The empty form key is what makes this mimicry: Apply then morphs the caster into the target's
  // type, not the target into a given form.
  return spell_build::Wrap(XxxNewStruct<CSpellAction_ShapeShift>(
      0, ShiftKeyOf(spell_build::RefParam(params, 0)), ShiftKeyOf(spell_build::RefParam(params, 1)),
      static_cast<DWORD>(spell_build::IntParam(params, 2)), SShiftTypeKey{}, ShiftTextAt(params, 3),
      ShiftTextAt(params, 4)));
}

// 10217: item, form, duration; no visuals, no enemy item.
_TgActionChain* BuildShapeShift(const SActionElementInfo&, CActionParamList& params) {
  // The parameters arrive as item, form, duration, but the constructor wants the form after the
  // duration, hence the indices 0, 2, 1.
  return spell_build::Wrap(XxxNewStruct<CSpellAction_ShapeShift>(
      0, ShiftKeyOf(spell_build::RefParam(params, 0)), SShiftTypeKey{},
      static_cast<DWORD>(spell_build::IntParam(params, 2)), ShiftKeyOf(spell_build::RefParam(params, 1)), nullptr,
      nullptr));
}

// 10317: the old form.
_TgActionChain* BuildShapeShiftBack(const SActionElementInfo&, CActionParamList& params) {
  return spell_build::Wrap(XxxNewStruct<CSpellAction_ShapeShiftBack>(0, ShiftKeyOf(spell_build::RefParam(params, 0))));
}

// A one-parameter list with the type reference.
CActionParamList ShiftTypeParams(const SShiftTypeKey& key) {
  // The reverse of ShiftKeyOf: the index goes into dwValue, so BuildShapeShiftBack reads back the
  // same key that Apply recorded.
  CActionParamList params;
  SActionRef ref;
  ref.dwValue = key.dwIndex;
  ref.dwUniqueId = key.dwUniqueId;
  params.AddReference(ref);
  return params;
}

}  // namespace

bool ShiftPlayerPasses(BYTE player) {
  // The range test guards the array access below; an owner without a player slot simply fails.
  if (player >= kPlayerSlotCount) return false;
  const SPlayerRecord& record = g_aPlayerRecords[player];
  return (record.ucKind == kShiftPlayerKindA || record.ucKind == kShiftPlayerKindB) &&
         (record.dwFlags & kShiftPlayerTakesPart) != 0;
}

void ShiftVisualFromText(SVisualSet& set, const SActionTextParam* text) {
  IShellTables* tables = GetVisualSetTables();
  if (text == nullptr || tables == nullptr || text->strFirst.GetText() == nullptr || text->strFirst.GetText()[0] == 0)
    return;
  set.SetSingle(*tables, text->strFirst.GetText(), text->iNumber, text->strSecond.GetText());
}

// ---- CSpellAction_ShapeShift

CSpellAction_ShapeShift::CSpellAction_ShapeShift(const SShiftTypeKey& item, const SShiftTypeKey& enemyItem,
                                                 DWORD duration, const SShiftTypeKey& form,
                                                 const SActionTextParam* shiftVisual,
                                                 const SActionTextParam* returnVisual)
    : m_Item(item), m_EnemyItem(enemyItem), m_Form(form), m_dwDuration(duration) {
  ShiftVisualFromText(m_vsShift, shiftVisual);
  ShiftVisualFromText(m_vsReturn, returnVisual);
}

CSpellAction_ShapeShift::CSpellAction_ShapeShift(const CSpellAction_ShapeShift& other)
    : CSpellAction(other),
      m_vsShift(other.m_vsShift),
      m_vsReturn(other.m_vsReturn),
      m_Item(other.m_Item),
      m_EnemyItem(other.m_EnemyItem),
      m_Form(other.m_Form),
      m_dwDuration(other.m_dwDuration) {
  // Each copy needs its own chain, since the destructor deletes it; a shared pointer would be
  // deleted twice.
  if (other.m_pChain != nullptr) m_pChain = static_cast<_TgActElement*>(other.m_pChain->Clone());
}

CSpellAction_ShapeShift::~CSpellAction_ShapeShift() {
  if (m_pChain != nullptr) m_pChain->Delete();
}

// Handles saving only; loading goes through Create. The image adds up to kImageBytes: 12 bytes of
// base words, 44 of zeros, three keys of 8 and the duration's 4 make 84. The chain and the visual
// sets follow it, and Create must read everything in this same order.
void CSpellAction_ShapeShift::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  ShiftWriteZeros(stream, 4 + 2 * kShiftVisualSetPlaceBytes);
  ShiftWriteKey(stream, m_Item);
  ShiftWriteKey(stream, m_EnemyItem);
  ShiftWriteKey(stream, m_Form);
  XxxWriteDword(stream, m_dwDuration);
  SerializeTgActionChainPtr(&m_pChain, stream);
  m_vsShift.Serialize(stream);
  m_vsReturn.Serialize(stream);
}

_VirtualStruct* CSpellAction_ShapeShift::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  // Passes over the chain word and the two visual set places, which hold only zeros; the real
  // chain and sets come after the image.
  stream.Skip(4 + 2 * kShiftVisualSetPlaceBytes);
  auto* shift = XxxNewStruct<CSpellAction_ShapeShift>(0);
  // A truncated or bad stream can throw in any of these reads. Deleting the half-filled object
  // also frees a chain that was already loaded, and the error still reaches the caller.
  try {
    shift->m_Item = ShiftReadKey(stream);
    shift->m_EnemyItem = ShiftReadKey(stream);
    shift->m_Form = ShiftReadKey(stream);
    shift->m_dwDuration = XxxReadDword(stream);
    SerializeTgActionChainPtr(&shift->m_pChain, stream);
    shift->m_vsShift.Release();
    shift->m_vsShift.Serialize(stream);
    shift->m_vsReturn.Release();
    shift->m_vsReturn.Serialize(stream);
  } catch (...) {
    shift->Delete();
    throw;
  }
  return shift;
}

_TgActElement** CSpellAction_ShapeShift::GetElementParam(int index) {
  return index == 0 ? &m_pChain : CSpellAction::GetElementParam(index);
}

SVisualSet* CSpellAction_ShapeShift::GetVisualSetParam(int index) {
  if (index == 0) return &m_vsShift;
  if (index == 1) return &m_vsReturn;
  return CSpellAction::GetVisualSetParam(index);
}

bool CSpellAction_ShapeShift::CanApply(SEntity* pCaster, SEntity* pTarget) {
  if (pCaster == nullptr || pCaster->pType == nullptr) return false;
  // For the special form both owners must give the same answer to the player test: two that pass
  // or two that fail are fine, one of each is refused. The null test on the target is needed here
  // because the general one comes later.
  if (m_Form.dwUniqueId == kShiftSpecialFormUid &&
      (pTarget == nullptr || ShiftPlayerPasses(pCaster->Owner) != ShiftPlayerPasses(pTarget->Owner)))
    return false;
  if (pTarget == nullptr || pTarget->pType == nullptr) return false;
  // Without a form the caster would take the target's type, so equal types leave nothing to
  // change.
  if (m_Form.dwUniqueId == 0 && pTarget->pType->etiIndex.dwUniqueId == pCaster->pType->etiIndex.dwUniqueId)
    return false;
  // A target on layer 0 that is to become a form of terrain index 1 changes layers, so the place
  // above it must be free for that form. An unknown form is not refused here.
  if (m_Form.dwUniqueId != 0 && pTarget->ucLayer == 0) {
    const SEntityType* form = GetEntityTypeByUniqueId(m_Form.dwUniqueId);
    if (form != nullptr && form->cTerrainIndex == 1 && !ShiftFormFitsAt(form, pTarget->mpPos, pTarget->Owner))
      return false;
  }
  // One shift at a time: a target that still carries the item is refused. Otherwise a second shift
  // would record the shifted type as the old form.
  if (g_pCAOnTrigger != nullptr && m_Item.dwUniqueId != 0 &&
      g_pCAOnTrigger->FindEntityTrigger(pTarget, m_Item.dwUniqueId) != nullptr)
    return false;
  if (pTarget->apData[ED_ONGARRISON] != nullptr) return false;
  // The flag alone does not refuse; it counts only together with the marking caster's type.
  return (pTarget->dwFlags2 & kShiftRefusedEntityFlag) == 0 ||
         pCaster->pType->etiIndex.dwUniqueId != kShiftMarkingCasterUid;
}

void CSpellAction_ShapeShift::Apply(SActionContext* pContext) {
  SEntity* caster = GetCaster(pContext);
  SEntity* target = GetTargetEntity(pContext);
  if (!CanApply(caster, target)) return;
  // With a form the target changes into it; without one the caster changes into the target's type.
  // Everything after the morph concerns this one entity.
  SEntity* morphed = m_Form.dwUniqueId != 0 ? target : caster;
  const DWORD newForm = m_Form.dwUniqueId != 0 ? m_Form.dwUniqueId : target->pType->etiIndex.dwUniqueId;
  // An estimating pass only counts the hit and must leave before anything in the world changes.
  if (!IsCarryingOut(pContext)) {
    CountEstimate(pContext);
    return;
  }
  // The old type and the target's owner are read before MorphEntity, because the morphed entity
  // may be the target itself and its type is about to be replaced. Later steps use the returned
  // entity, not the old pointers.
  const SShiftTypeKey oldForm = ShiftKeyOfType(morphed->pType);
  const BYTE targetOwner = target->Owner;
  SEntity* shifted = MorphEntity(morphed, newForm, nullptr, nullptr);
  pContext->dwResultFlags |= kActionResultStopOther;
  if (shifted == nullptr || g_pCAOnTrigger == nullptr) return;
  // Matters for mimicry, where the shifted entity is the caster and may have copied an enemy's
  // unit; element 10217 passes no enemy item.
  if (m_EnemyItem.dwUniqueId != 0 && GetPlayerRelation(shifted->Owner, targetOwner) == kRelationEnemy) {
    _EntityTriggerElement* enemy = g_pCAOnTrigger->AddItemTrigger(
        shifted, GetEntityTypeByUniqueId(m_EnemyItem.dwUniqueId), shifted->Id, nullptr, nullptr);
    if (enemy != nullptr) {
      enemy->m_dwFlags |= kShiftEnemyItemFlags;
      // The cut applies only above 200, which also keeps the unsigned subtraction from wrapping:
      // 1000 becomes 900, 201 becomes 101, and 200, 50 or 0 all become 100.
      enemy->m_dwDuration = m_dwDuration > kShiftEnemyItemCut + kShiftEnemyItemFloor ? m_dwDuration - kShiftEnemyItemCut
                                                                                     : kShiftEnemyItemFloor;
    }
  }
  const SEntityType* itemType = GetEntityTypeByUniqueId(m_Item.dwUniqueId);
  // Without an item type the morph stays, but no back element is attached to undo it.
  if (itemType == nullptr) return;
  CActionParamList params = ShiftTypeParams(oldForm);
  _TgActionChain* chain = BuildActionElementFromParams(kShiftBackElementId, params);
  if (chain != nullptr) {
    // The builder fills in only the old form, so the return visuals and the item key are copied
    // here. This must happen before the chain is handed to AddItemTrigger.
    if (auto* back = dynamic_cast<CSpellAction_ShapeShiftBack*>(chain->FindByName("CSpellAction_ShapeShiftBack"))) {
      back->m_vsReturn = m_vsReturn;
      back->m_Item = m_Item;
    }
  }
  // Giving the item switches its new chain on for the shifted entity.
  _EntityTriggerElement* item = g_pCAOnTrigger->AddItemTrigger(shifted, itemType, shifted->Id, nullptr, chain);
  // The item gets the full duration, so with 1000 the enemy item, at 900, runs out first.
  if (item != nullptr) item->m_dwDuration = m_dwDuration;
}

// ---- CSpellAction_ShapeShiftBack

CSpellAction_ShapeShiftBack::CSpellAction_ShapeShiftBack(const CSpellAction_ShapeShiftBack& other)
    : CToggleSpellAction(other), m_vsReturn(other.m_vsReturn), m_OldForm(other.m_OldForm), m_Item(other.m_Item) {
  if (other.m_pChain != nullptr) m_pChain = static_cast<_TgActElement*>(other.m_pChain->Clone());
}

CSpellAction_ShapeShiftBack::~CSpellAction_ShapeShiftBack() {
  if (m_pChain != nullptr) m_pChain->Delete();
}

// The image is 12 bytes of base words, 24 of zeros and two keys of 8, which makes kImageBytes, 52.
// Chain and visual set follow, in the order Create reads them.
void CSpellAction_ShapeShiftBack::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  spell_build::WriteBaseWords(stream);
  ShiftWriteZeros(stream, 4 + kShiftVisualSetPlaceBytes);
  ShiftWriteKey(stream, m_OldForm);
  ShiftWriteKey(stream, m_Item);
  SerializeTgActionChainPtr(&m_pChain, stream);
  m_vsReturn.Serialize(stream);
}

_VirtualStruct* CSpellAction_ShapeShiftBack::Create(CXxxMemStream& stream) {
  spell_build::ReadBaseWords(stream, kImageBytes);
  stream.Skip(4 + kShiftVisualSetPlaceBytes);
  auto* back = XxxNewStruct<CSpellAction_ShapeShiftBack>(0);
  // As with the shift itself, a failed read deletes the partly loaded element before the error
  // goes on.
  try {
    back->m_OldForm = ShiftReadKey(stream);
    back->m_Item = ShiftReadKey(stream);
    SerializeTgActionChainPtr(&back->m_pChain, stream);
    back->m_vsReturn.Release();
    back->m_vsReturn.Serialize(stream);
  } catch (...) {
    back->Delete();
    throw;
  }
  return back;
}

_TgActElement** CSpellAction_ShapeShiftBack::GetElementParam(int index) {
  return index == 0 ? &m_pChain : CToggleSpellAction::GetElementParam(index);
}

SVisualSet* CSpellAction_ShapeShiftBack::GetVisualSetParam(int index) {
  return index == 0 ? &m_vsReturn : CToggleSpellAction::GetVisualSetParam(index);
}

// Runs on the entity after its morph, so its current type tells whether this is the special form.
void CSpellAction_ShapeShiftBack::SwitchOn(SEntity* pEntity) {
  if (pEntity == nullptr || pEntity->pType == nullptr) return;
  const bool special = pEntity->pType->etiIndex.dwUniqueId == kShiftSpecialFormUid;
  if (special && pEntity->Owner < kPlayerSlotCount) {
    // Index 0 means the old type was not found. The type is looked up through the owner, so the
    // headroom is taken from that player's version of it.
    const WORD index = GetEntityTypeIndexByUniqueId(m_OldForm.dwUniqueId);
    if (const SEntityType* old = index != 0 ? GetPlayerEntityType(index, pEntity->Owner) : nullptr)
      CPlayerResources::AddHeadroom(g_aPlayerRecords[pEntity->Owner], old);
  }
  if (pEntity->apData[ED_ATTACK] == nullptr) return;
  const SEntityType* source = GetEntityTypeByUniqueId(kShiftWeaponSourceUid);
  if (source == nullptr || source->AttackShell == nullptr) return;
  // The special form gets the source's second weapon, the others its first. An entity without
  // attack data, or a source lacking that slot, gets none.
  const std::size_t slot = special ? 1 : 0;
  if (source->AttackShell->weapons.size() <= slot || source->AttackShell->weapons[slot].pWeapon == nullptr) return;
  CAAttack::AddWeapon(pEntity, source->AttackShell->weapons[slot].pWeapon);
}

// The dead are left in their shifted form. For the living the morph is queued, not carried out
// inside this call.
void CSpellAction_ShapeShiftBack::SwitchOff(SEntity* pEntity) {
  if (pEntity == nullptr || pEntity->DeadTime != 0 || (g_pCADie != nullptr && g_pCADie->IsDead(pEntity))) return;
  if (g_pCAMorph != nullptr) g_pCAMorph->QueueMorph(pEntity, m_OldForm.dwUniqueId, 0);
}

void XxxRegisterShapeShiftBuilders() {
  SetActionElementCreator(10214, &spell_build::KeepingDefinition<&BuildMimicry>);
  SetActionElementCreator(10217, &spell_build::KeepingDefinition<&BuildShapeShift>);
  SetActionElementCreator(kShiftBackElementId, &spell_build::KeepingDefinition<&BuildShapeShiftBack>);
}
