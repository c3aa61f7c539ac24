/*
 * Attaches triggers to entities, steps them in each Think and saves and loads them. An entity that
 * holds triggers has one part in its ED_ONTRIGGER slot, which owns a chain of trigger elements and
 * a set of bits for the item kinds that may be held once. Entity types keep template triggers in a
 * separate table, and a new entity gets clones of them. Additions to an entity end in
 * AddEntityTrigger and removals of single triggers pass through DetachEntityTrigger, which keep
 * chain, bits, messages and action chain in step. Think works on id lists and snapshots, because a
 * step can remove triggers, parts or the entity itself. Loading reads records into temporary
 * entries first and attaches them afterwards with their saved times.
 */
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/OnTrigger.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/rules/EntityTriggers.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/death/DieController.h"
#include "triggers/TriggerVision.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

// MakeCurrent sets it and the destructor clears it. Step and GetEffectTint test it for null, so
// both work without a controller.
CAOnTrigger* g_pCAOnTrigger = nullptr;

namespace {

// Without a game server the time is 0. Times are unsigned, so callers compare them by difference
// and not by size.
DWORD TriggerGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// Null without a game server. Triggers then exist without a registered id, and StepTriggers looks
// them up by their uid in the chain instead.
CXxxObjectIdTable* TriggerIdTable() { return g_pGameServer != nullptr ? g_pGameServer->m_pObjectIdTable : nullptr; }

// A null type and a type without an item record both give null, so callers need one test for the
// two cases.
const EntityItemType* TriggerItemRecord(const SEntityType* type) {
  return type != nullptr ? type->EntityItemType.get() : nullptr;
}

// The item type goes out as 0 for a trigger without a definition. The trigger is read here, so
// callers must post before they delete it.
void TriggerPost(BYTE kind, const SEntity* entity, const _EntityTriggerElement* trigger, DWORD uid) {
  if (g_pGameServer == nullptr || entity == nullptr) return;
  const EntityId id = entity->Id;
  const LONG itemType = trigger->m_pDefinition != nullptr ? static_cast<LONG>(trigger->GetItemTypeUniqueId()) : 0;
  g_pGameServer->PostMessage(kind, &id, nullptr, itemType, static_cast<LONG>(uid), nullptr);
}

// For these kinds the bit in the part makes AddEntityTrigger treat a second trigger of the same
// item specially. Other kinds set no bit, so an entity can hold several triggers of one such item.
bool TriggerKindKeepsBit(BYTE kind) {
  return kind == kTriggerKindUnique || kind == kTriggerKindRenew || kind == kTriggerKindToggle;
}

// The entity types' own triggers, in order of addition.
std::vector<std::pair<const SEntityType*, std::vector<_EntityTriggerElement*>>>& TypeTriggerTable() {
  // One table for the whole process, made at first use and not tied to a controller object. It
  // owns its triggers until ReleaseTypeTriggers.
  static std::vector<std::pair<const SEntityType*, std::vector<_EntityTriggerElement*>>> table;
  return table;
}

// A linear search by type address. The returned pointer lies inside the table's vector, so it may
// dangle once another type gets its first entry.
std::vector<_EntityTriggerElement*>* FindTypeTriggers(const SEntityType* type) {
  for (auto& entry : TypeTriggerTable())
    if (entry.first == type) return &entry.second;
  return nullptr;
}

// A snapshot entry of StepTriggers.
struct STriggerStepRef {
  // The handle shows whether the trigger still exists. The pointer is only compared until the
  // handle has resolved to the same object.
  CXxxObjectHandle handle;
  _EntityTriggerElement* trigger;
};

}  // namespace

// ---- The trigger element.

_EntityTriggerElement::_EntityTriggerElement(const SEntityType* definition, const EntityId& creator)
    : m_pDefinition(definition), m_Creator(creator) {
  // The trigger remembers which table it registered with, so that ReleaseId can tell whether that
  // table is still the current game's.
  if (CXxxObjectIdTable* table = TriggerIdTable()) {
    m_Handle = table->Register(this, nullptr, 0);
    m_pIdTable = table;
  }
  if (const EntityItemType* record = TriggerItemRecord(definition)) {
    // The whole flag word: the firing step reads the bits past the first
    // byte (dying, attack, marked cells); 0x10 and 0x20 fix the timing.
    m_dwFlags = record->dwFlags;
    // Interval and limit start from the record and may then be changed by the timing flags. The
    // duration is kept apart and stays the record's plain life time, which StepTriggers tests for
    // expiry.
    m_iInterval = static_cast<LONG>(record->dwCallFrequency);
    m_iLimit = static_cast<LONG>(record->dwLifeTime);
    m_dwDuration = record->dwLifeTime;
    ApplyEntityTriggerTiming(m_dwFlags, &m_iInterval, &m_iLimit);
    // Each trigger gets a chain of its own, since chain elements can keep state such as spent
    // charges and the destructor deletes the chain.
    if (record->pAction.pChain != nullptr) m_pActionChain = new _TgActionChain(*record->pAction.pChain);
  }
  m_dwCreateTime = TriggerGameTime();
}

// The chain is owned and goes first, while the trigger still has its id. Nothing is switched off
// here: that is the work of OnDetach, which must have run before.
_EntityTriggerElement::~_EntityTriggerElement() {
  delete m_pActionChain;
  m_pActionChain = nullptr;
  ReleaseId();
}

void _EntityTriggerElement::ReleaseId() {
  // A table of an earlier game is not touched: the stored pointer is only compared with the
  // current one. After the first call it is null, so a second call unregisters nothing.
  if (m_pIdTable != nullptr && m_pIdTable == TriggerIdTable()) m_pIdTable->Unregister(m_Handle);
  m_pIdTable = nullptr;
  m_Handle = CXxxObjectHandle();
}

// Moves the trigger to a wanted id, or to a new one when that id is 0 or cannot be had. The id
// comes by value because callers pass the trigger's own m_Handle.id, which ReleaseId clears at
// once. Without a table the trigger is left with an empty handle.
void _EntityTriggerElement::TakeId(DWORD wantedId) {
  ReleaseId();
  CXxxObjectIdTable* table = TriggerIdTable();
  if (table == nullptr) return;
  // A saved id that another object holds now is not taken twice, and the
  // last id is never given back (the next new one would be 0).
  if (wantedId == 0xFFFFFFFFu || (wantedId != 0 && table->Resolve(nullptr, wantedId).GetObject() != nullptr))
    wantedId = 0;
  // A given-back id is not drawn: the next new id moves past it, so that
  // no new object takes it too.
  const DWORD next = table->nextId;
  m_Handle = table->Register(this, nullptr, wantedId);
  m_pIdTable = table;
  // With 50 as the next id, taking 70 back makes the next one 71, while taking 30 back leaves it
  // at 50.
  if (wantedId != 0) table->nextId = wantedId >= next ? wantedId + 1 : next;
}

// A trigger without an item record counts as kind 0. Searches by kind therefore test the
// definition as well.
BYTE _EntityTriggerElement::GetKind() const {
  const EntityItemType* record = TriggerItemRecord(m_pDefinition);
  return record != nullptr ? record->SettleType : 0;
}

WORD _EntityTriggerElement::GetItemKey() const {
  // The definition's position in the table of trigger definitions (handed
  // out at the game's start); 0 addresses no bit.
  return GetTriggerDefinitionTable().GetItemKey(TriggerItemRecord(m_pDefinition));
}

DWORD _EntityTriggerElement::GetItemTypeUniqueId() const {
  return m_pDefinition != nullptr ? m_pDefinition->etiIndex.dwUniqueId : 0;
}

// Triggers of one group compete by level in CheckAuras. Group 0, also the answer without a record,
// means no competition.
DWORD _EntityTriggerElement::GetLevelGroup() const {
  const EntityItemType* record = TriggerItemRecord(m_pDefinition);
  return record != nullptr ? record->etiStack.dwUniqueId : 0;
}

LONG _EntityTriggerElement::GetLevel() const {
  const EntityItemType* record = TriggerItemRecord(m_pDefinition);
  return record != nullptr ? record->iStackLevel : 0;
}

// Runs one firing step and returns whether the entity's walk may go on. The two flags are passed
// on in the opposite order to this method's own parameters, so take care when changing either
// signature.
bool _EntityTriggerElement::Step(SEntity* entity, bool* kill, bool* ended) {
  // The firing step of the game rules; triggers of the event pass fire only
  // in the controller's aura tick. Its first flag ends the trigger (the
  // chain ends its own trigger through its result), the second kills the
  // entity (set, with the first, when the attack it goes with is over).
  SEntityTriggerFireContext context;
  context.bEventPass = g_pCAOnTrigger != nullptr && g_pCAOnTrigger->m_bAuraTick != 0;
  return CheckEntityTriggerFire(*this, entity, ended, kill, context);
}

// The controller sets m_pCurrentTrigger around this call and OnDetach, so code run by the chain
// can find the trigger it belongs to. A trigger without a chain does nothing.
void _EntityTriggerElement::OnAttach(SEntity* entity) {
  if (m_pActionChain != nullptr) m_pActionChain->SwitchOn(entity);
}

void _EntityTriggerElement::OnDetach(SEntity* entity) {
  if (m_pActionChain != nullptr) m_pActionChain->SwitchOff(entity);
}

// Looks for the first chain element that contains the death guard element and runs only that
// element, with the entity in both entity arguments. Returns true when one was run, whatever it
// answered; usedUp tells the caller to remove the trigger.
bool _EntityTriggerElement::RunDeathGuard(SEntity* entity, bool* usedUp) {
  *usedUp = false;
  if (m_pActionChain == nullptr) return false;
  for (int i = 0; i < m_pActionChain->GetCount(); ++i) {
    _TgActElement* element = m_pActionChain->GetElementAt(i);
    // The qualified call picks the base class search even where an element class overrides it.
    if (element == nullptr || element->_TgActElement::FindByName(kDeathGuardElementName) == nullptr) continue;
    SActionChainResult result;
    RunActionChain(&result, entity, entity, 1, element, 1, 0, 0, 0, 0, nullptr, nullptr);
    // The element answers 0 once its last charge is spent.
    *usedUp = result.fA == 0.0f;
    return true;
  }
  return false;
}

// Makes an independent copy with an id of its own and deep copies of chain and visuals. Owner and
// attached mark are not copied; AddEntityTrigger sets them.
_EntityTriggerElement* _EntityTriggerElement::Clone() const {
  // The null definition keeps the constructor from filling in the record's flags, times and chain.
  // The source's current values are copied instead, and a chain built here would be overwritten
  // below without being deleted.
  auto* copy = new _EntityTriggerElement(nullptr, m_Creator);
  copy->m_pDefinition = m_pDefinition;
  copy->m_dwCreateTime = m_dwCreateTime;
  copy->m_dwStartTime = m_dwStartTime;
  copy->m_dwStamp1 = m_dwStamp1;
  copy->m_dwStamp2 = m_dwStamp2;
  copy->m_dwLastFire = m_dwLastFire;
  copy->m_iInterval = m_iInterval;
  copy->m_iLimit = m_iLimit;
  copy->m_iFireCount = m_iFireCount;
  copy->m_dwFlags = m_dwFlags;
  copy->m_dwDuration = m_dwDuration;
  if (m_pActionChain != nullptr) copy->m_pActionChain = new _TgActionChain(*m_pActionChain);
  if (m_pVisual != nullptr) copy->m_pVisual = std::make_unique<SVisualSet>(*m_pVisual);
  return copy;
}

namespace {

// The trigger's action chain in its saved-tree form (SerializeTgActionChainPtr)
// inside the world stream. Loading replaces what the trigger held.
void SerializeTriggerActionChain(CWorldStream& stream, _TgActionChain** chain) {
  // The tree is written to a memory stream first and its bytes are then appended with no length in
  // front. The reading side has to find the end by parsing.
  if (stream.IsWriting()) {
    CXxxDArrayBase array;
    CXxxMemStream tree(CXxxMemStream::kModeWrite, &array);
    SerializeTgActionChainPtr(chain, tree);
    stream.Write(array.GetItems(), static_cast<std::size_t>(array.count));
    return;
  }
  const std::size_t at = stream.GetPosition();
  // As no length is stored, all remaining bytes are handed to the tree reader, and its end
  // position tells how far to move the world stream. With 500 bytes left and a tree of 40, the
  // world stream advances by 40 and the next field starts there.
  const std::size_t left = stream.GetRemaining();
  std::vector<BYTE> bytes(stream.GetBuffer().begin() + static_cast<std::ptrdiff_t>(at),
                          stream.GetBuffer().begin() + static_cast<std::ptrdiff_t>(at + left));
  CXxxMemStream tree;
  tree.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  _TgActionChain* loaded = nullptr;
  SerializeTgActionChainPtr(&loaded, tree);
  stream.SerializePadding(tree.GetPosition());
  // Triggers own their chains as plain objects: the loaded one is copied.
  _TgActionChain* owned = nullptr;
  if (loaded != nullptr) {
    // If the copy throws, the loaded tree still has to be given back through its own Delete before
    // the error goes on.
    try {
      owned = new _TgActionChain(*loaded);
    } catch (...) {
      loaded->Delete();
      throw;
    }
    loaded->Delete();
  }
  // The old chain goes only after the new one has been read and copied, so an error before this
  // point leaves the trigger's chain as it was. A saved null chain ends up as null here.
  delete *chain;
  *chain = owned;
}

}  // namespace

void SerializeEntityTriggerVisual(CWorldStream& stream, std::unique_ptr<SVisualSet>& visual) {
  // An empty set is saved like no set at all and so comes back as null. When reading, this value
  // is overwritten by the saved tag in the next step.
  BYTE tag = visual != nullptr && visual->GetCount() > 0 ? kEntityTriggerVisualTag : 0;
  stream.SerializeU8(tag);
  if (stream.IsWriting()) {
    if (tag == 0) return;
    CXxxDArrayBase array;
    CXxxMemStream part(CXxxMemStream::kModeWrite, &array);
    visual->Serialize(part);
    stream.Write(array.GetItems(), static_cast<std::size_t>(array.count));
    return;
  }
  // A tag of 0 also drops a visual the caller held before, so the result matches the save.
  if (tag == 0) {
    visual.reset();
    return;
  }
  // An unknown tag is refused before its bytes are parsed, because their length could not be
  // known.
  if (tag != kEntityTriggerVisualTag) throw CXxxException(XXX_E_BADFORMAT);
  const std::size_t at = stream.GetPosition();
  const std::size_t left = stream.GetRemaining();
  std::vector<BYTE> bytes(stream.GetBuffer().begin() + static_cast<std::ptrdiff_t>(at),
                          stream.GetBuffer().begin() + static_cast<std::ptrdiff_t>(at + left));
  CXxxMemStream part;
  part.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  // The set is read into a new object and moved over at the end. If reading throws, the caller
  // keeps its old visual.
  auto loaded = std::make_unique<SVisualSet>();
  loaded->Serialize(part);
  stream.SerializePadding(part.GetPosition());
  visual = std::move(loaded);
}

// One routine both writes and reads, so the order of the calls is the save format and must stay
// the same in both directions. Signed fields go through DWORD copies, which are stored back only
// when reading.
void _EntityTriggerElement::SerializeRecord(CWorldStream& stream) {
  DWORD uid = m_Handle.id;
  stream.SerializeU32(uid);
  stream.SerializeU32(m_dwCreateTime);
  stream.SerializeU32(m_dwStartTime);
  stream.SerializeU32(m_dwStamp1);
  stream.SerializeU32(m_dwStamp2);
  stream.SerializeU32(m_dwLastFire);
  DWORD interval = static_cast<DWORD>(m_iInterval);
  DWORD limit = static_cast<DWORD>(m_iLimit);
  DWORD count = static_cast<DWORD>(m_iFireCount);
  stream.SerializeU32(interval);
  stream.SerializeU32(limit);
  stream.SerializeU32(count);
  stream.SerializeU32(m_dwFlags);
  stream.SerializeU32(m_dwDuration);
  SerializeEntityIdRaw(stream, m_Creator);
  SerializeTriggerActionChain(stream, &m_pActionChain);
  DWORD definition = GetItemTypeUniqueId();
  // Both numbers are part of the record, but loading finds the type by the unique id. The index is
  // read to keep the stream in position.
  DWORD definitionIndex = m_pDefinition != nullptr ? static_cast<DWORD>(m_pDefinition->etiIndex.index) : 0;
  stream.SerializeU32(definition);
  stream.SerializeU32(definitionIndex);
  if (stream.IsWriting()) return;
  // The creator id comes from the save. When a remap is active, it is translated so that it names
  // the entity in this game.
  if (g_pLoadRemap != nullptr) RemapEntityId(g_pLoadRemap, &m_Creator);
  m_iInterval = static_cast<LONG>(interval);
  m_iLimit = static_cast<LONG>(limit);
  m_iFireCount = static_cast<LONG>(count);
  // The saved id is taken again when the trigger is attached.
  m_Handle.id = uid;
  // A pair that names no entity type with an item record (a type this game
  // does not have) loads as a trigger without a definition: it keeps its
  // place and id, holds no item bit and fires nothing.
  m_pDefinition = nullptr;
  // Id 0 is what a trigger without a definition writes, so it is not looked up.
  const SEntityType* type = definition != 0 ? GetEntityTypeByUniqueId(definition) : nullptr;
  // The chain is the saved one (with what its elements keep), not the item
  // type's.
  if (TriggerItemRecord(type) != nullptr) m_pDefinition = type;
}

// ---- The entity's part.

EntityTriggerPart::EntityTriggerPart(SEntity* entity, AttributeControl* control)
    : CAttributePart(entity, control, nullptr) {}

// Deletes the triggers without OnDetach and without detach messages, so their chains are not
// switched off. Where that matters, the triggers must be removed one by one first. The head is
// unlinked before its delete so that the chain holds no freed item.
EntityTriggerPart::~EntityTriggerPart() {
  while (CXxxLinkItem* item = m_Chain.GetHead()) {
    m_Chain.Unlink(item);
    delete static_cast<_EntityTriggerElement*>(item);
  }
}

// The key's low byte selects the byte and its high byte is the mask: key 0x0403 tests mask 0x04 in
// byte 3. Key 0 has no mask and gives false, as does an index past the array.
bool EntityTriggerPart::HasItemBit(WORD key) const {
  const BYTE index = static_cast<BYTE>(key & 0xFF);
  const BYTE mask = static_cast<BYTE>(key >> 8);
  return mask != 0 && index < kTriggerItemBytes && (m_abItemBits[index] & mask) != 0;
}

void EntityTriggerPart::SetItemBit(WORD key, bool on) {
  const BYTE index = static_cast<BYTE>(key & 0xFF);
  const BYTE mask = static_cast<BYTE>(key >> 8);
  // The same limits as in HasItemBit: a key without a mask or with an index past the array changes
  // nothing.
  if (mask == 0 || index >= kTriggerItemBytes) return;
  if (on)
    m_abItemBits[index] |= mask;
  else
    m_abItemBits[index] &= static_cast<BYTE>(~mask);
}

// Counts from the head, and since triggers are added at the tail, index 0 is the one held longest.
// A negative or too large index gives null.
_EntityTriggerElement* EntityTriggerPart::GetAt(int index) const {
  int i = 0;
  for (CXxxLinkItem* item = m_Chain.GetHead(); item != nullptr; item = item->next, ++i)
    if (i == index) return static_cast<_EntityTriggerElement*>(item);
  return nullptr;
}

// ---- The controller.

CAOnTrigger::~CAOnTrigger() {
  // Clears the pointer only if it still names this controller, so a newer one made current in the
  // meantime stays in place.
  if (g_pCAOnTrigger == this) g_pCAOnTrigger = nullptr;
}

void CAOnTrigger::MakeCurrent() { g_pCAOnTrigger = this; }

void* CAOnTrigger::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONTRIGGER] : nullptr;
}

// Accepts the slot's part only if it belongs to this controller. A part made by another controller
// object looks like no part, so it is neither changed nor released here.
CAttributePart* CAOnTrigger::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

EntityTriggerPart* CAOnTrigger::GetTriggerPart(const SEntity* entity) const {
  return static_cast<EntityTriggerPart*>(GetPart(entity));
}

int CAOnTrigger::GetTriggerCount(const SEntity* entity) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  return part != nullptr ? part->GetCount() : 0;
}

// Fills info for the trigger at a chain position and returns false, leaving info alone, when there
// is none. The trigger stays owned by the part and the name points at the type's own text, so
// neither may be kept beyond them.
bool CAOnTrigger::GetTriggerInfo(const SEntity* entity, int index, STriggerInfo* info) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  _EntityTriggerElement* trigger = part != nullptr ? part->GetAt(index) : nullptr;
  if (trigger == nullptr || info == nullptr) return false;
  info->pTrigger = trigger;
  info->dwDefinitionId = trigger->GetItemTypeUniqueId();
  info->lDefinitionValue = trigger->GetLevel();
  info->dwObjectTypeUniqueId = trigger->GetItemTypeUniqueId();
  info->dwStart = trigger->m_dwStartTime;
  info->dwDuration = trigger->m_dwDuration;
  info->pszName = trigger->m_pDefinition != nullptr ? trigger->m_pDefinition->szName.GetText() : "";
  return true;
}

void CAOnTrigger::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // A loaded or re-created entity has its triggers from the save.
  if (entity == nullptr || g_bLoadingGameState || g_bRecreatingEntity) return;
  const std::vector<_EntityTriggerElement*>* triggers = FindTypeTriggers(type);
  if (triggers == nullptr) return;
  // Each clone names the entity as its creator and carries the flag by which DetachForConversion
  // leaves it behind. The clone must not be used after the add, which deletes it if it is refused
  // as a duplicate.
  for (const _EntityTriggerElement* source : *triggers) {
    _EntityTriggerElement* copy = source->Clone();
    copy->m_Creator = entity->Id;
    copy->m_dwFlags |= kTriggerCopiedFromType;
    AddEntityTrigger(entity, copy, false);
  }
}

void CAOnTrigger::ReleaseEntityData(SEntity* entity) {
  EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return;
  // The slot is emptied first, so that a lookup made while the part is being destroyed finds no
  // part.
  entity->apData[ED_ONTRIGGER] = nullptr;
  delete part;
}

// Takes over the trigger: it ends up in the entity's chain (true), or it is deleted because the
// same item is already held (false). Callers must not touch it after false. The exception is a
// null entity, where nothing is taken over. With loading set, the saved times are kept.
bool CAOnTrigger::AddEntityTrigger(SEntity* entity, _EntityTriggerElement* trigger, bool loading) {
  if (entity == nullptr || trigger == nullptr) return false;
  EntityTriggerPart* part = GetTriggerPart(entity);
  const BYTE kind = trigger->GetKind();
  const WORD key = trigger->GetItemKey();
  // A trigger without a definition has no item to compare, so it skips the duplicate test and is
  // added.
  if (part != nullptr && trigger->m_pDefinition != nullptr && part->HasItemBit(key)) {
    if (kind == kTriggerKindUnique) {
      delete trigger;
      return false;
    }
    if (kind == kTriggerKindRenew) {
      // The held trigger's clock starts again. With a duration of 300, one started at 1000 and
      // renewed at 1200 ends at 1500 and not at 1300.
      if (_EntityTriggerElement* held = FindEntityTrigger(entity, trigger->GetItemTypeUniqueId()))
        held->m_dwStartTime = TriggerGameTime();
      TriggerPost(kTriggerMsgRenewed, entity, trigger, trigger->m_Handle.id);
      delete trigger;
      return false;
    }
    // A second trigger of a toggle item switches the first one off: the held one is removed, the
    // new one is deleted and the entity holds neither. False here does not mean that nothing
    // changed.
    if (kind == kTriggerKindToggle) {
      if (_EntityTriggerElement* held = FindEntityTrigger(entity, trigger->GetItemTypeUniqueId()))
        RemoveEntityTrigger(entity, held);
      delete trigger;
      return false;
    }
  }
  // A part is made with the first trigger and released by DetachEntityTrigger with the last, so
  // entities without triggers cost Think nothing.
  if (part == nullptr) {
    part = new EntityTriggerPart(entity, this);
    part->SetIdle();
    part->Activate();
    entity->apData[ED_ONTRIGGER] = part;
  }
  trigger->m_pOwner = entity;
  // A loaded trigger keeps its saved start. Otherwise each load would prolong it: started at 1000
  // for 300 and loaded at 1200, it must still end at 1300.
  if (!loading) {
    const DWORD now = TriggerGameTime();
    trigger->m_dwStartTime = now;
    trigger->m_dwStamp1 = now;
    const EntityItemType* record = TriggerItemRecord(trigger->m_pDefinition);
    trigger->m_dwStamp2 = record != nullptr && (record->dwFlags & kTriggerDefNoSecondStamp) != 0 ? 0 : now;
  }
  // Chain, attached mark, message and item bit come before OnAttach, because switching the chain
  // on may run code that looks the trigger up or adds the same item again.
  part->m_Chain.AddTail(trigger);
  trigger->m_bAttached = 1;
  TriggerPost(kTriggerMsgAttached, entity, trigger, trigger->m_Handle.id);
  if (TriggerKindKeepsBit(kind)) part->SetItemBit(key, true);
  // An action of one trigger can add another, so the previous value is put back instead of null.
  // The outer trigger then stays current for the rest of its step.
  _EntityTriggerElement* previous = m_pCurrentTrigger;
  m_pCurrentTrigger = trigger;
  trigger->OnAttach(entity);
  m_pCurrentTrigger = previous;
  return true;
}

// Takes the trigger out of the entity but does not delete it; afterwards it belongs to the caller.
// A trigger with another owner, or one already detached, is left alone, and callers can tell from
// m_bAttached whether it worked.
void CAOnTrigger::DetachEntityTrigger(SEntity* entity, _EntityTriggerElement* trigger) {
  EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr || trigger == nullptr || trigger->m_pOwner != entity || trigger->m_bAttached == 0) return;
  TriggerPost(kTriggerMsgDetached, entity, trigger, trigger->m_Handle.id);
  // The mark is cleared before OnDetach runs, so a nested detach of the same trigger from the
  // chain's own actions returns at the test above.
  trigger->m_bAttached = 0;
  part->m_Chain.Unlink(trigger);
  const BYTE kind = trigger->GetKind();
  if (TriggerKindKeepsBit(kind)) part->SetItemBit(trigger->GetItemKey(), false);
  _EntityTriggerElement* previous = m_pCurrentTrigger;
  m_pCurrentTrigger = trigger;
  trigger->OnDetach(entity);
  m_pCurrentTrigger = previous;
  // OnDetach may have removed other triggers and with them the part, so the pointer is fetched
  // again. An emptied part is released only while the entity's id is valid; otherwise it stays,
  // and SerializeBlock allows for such empty parts.
  part = GetTriggerPart(entity);
  if (part != nullptr && part->GetCount() == 0 && entity->Id.IsValid()) ReleaseEntityData(entity);
}

void CAOnTrigger::RemoveEntityTrigger(SEntity* entity, _EntityTriggerElement* trigger) {
  if (trigger == nullptr) return;
  DetachEntityTrigger(entity, trigger);
  // Still attached means that the detach was refused, for example because another entity owns it.
  // Deleting it then would leave a freed item in that entity's chain.
  if (trigger->m_bAttached != 0) return;
  _EntityTriggerElement* previous = m_pCurrentTrigger;
  m_pCurrentTrigger = trigger;
  delete trigger;
  // A trigger can be removed during its own step. The previous value would then point at the
  // deleted object, so null is stored instead.
  m_pCurrentTrigger = previous == trigger ? nullptr : previous;
}

// Adds a trigger made from an item type, with the given chain in place of the type's own. The
// chain passes to this method on each path: it is deleted or ends up in the trigger. For a renewed
// item the held trigger is returned while added stays false, so a result alone does not mean a new
// trigger.
_EntityTriggerElement* CAOnTrigger::AddItemTrigger(SEntity* entity, const SEntityType* itemType,
                                                   const EntityId& creator, bool* added, _TgActionChain* chain) {
  if (added != nullptr) *added = false;
  if (entity == nullptr || TriggerItemRecord(itemType) == nullptr) {
    delete chain;
    return nullptr;
  }
  // Unique and renew items already held are settled before a trigger is built. A toggle item goes
  // on to AddEntityTrigger, which removes the held one, and the result is null.
  if (EntityTriggerPart* part = GetTriggerPart(entity)) {
    if (part->HasItemBit(GetTriggerDefinitionTable().GetItemKey(itemType->EntityItemType.get()))) {
      const BYTE kind = itemType->EntityItemType->SettleType;
      if (kind == kTriggerKindUnique) {
        delete chain;
        return nullptr;
      }
      if (kind == kTriggerKindRenew) {
        _EntityTriggerElement* held = FindEntityTrigger(entity, itemType->etiIndex.dwUniqueId);
        if (held != nullptr) {
          held->m_dwStartTime = TriggerGameTime();
          TriggerPost(kTriggerMsgRenewed, entity, held, held->m_Handle.id);
          delete chain;
          return held;
        }
      }
    }
  }
  auto* trigger = new _EntityTriggerElement(itemType, creator);
  if (chain != nullptr) {
    // The constructor has already copied the item type's chain, so that copy is deleted before the
    // given one takes its place.
    delete trigger->m_pActionChain;
    trigger->m_pActionChain = chain;
  }
  const bool result = AddEntityTrigger(entity, trigger, false);
  if (added != nullptr) *added = result;
  // After a refusal the trigger is already deleted, so its pointer must not leave this method.
  return result ? trigger : nullptr;
}

_EntityTriggerElement* CAOnTrigger::AddItemTriggerFor(SEntity* entity, DWORD itemTypeUniqueId, const SEntity* creator) {
  if (entity == nullptr) return nullptr;
  const WORD index = GetEntityTypeIndexByUniqueId(itemTypeUniqueId);
  // The type is taken in the version of the entity's owner. An unknown id has index 0 and gives a
  // null type, which AddItemTrigger answers with null.
  const SEntityType* type = index != 0 ? GetPlayerEntityType(index, entity->Owner) : nullptr;
  return AddItemTrigger(entity, type, creator != nullptr ? creator->Id : entity->Id, nullptr, nullptr);
}

_EntityTriggerElement* CAOnTrigger::AddTimedItemTrigger(SEntity* entity, DWORD duration) {
  if (entity == nullptr) return nullptr;
  const SEntityType* type = GetEntityTypeByUniqueId(kTimedTriggerTypeUniqueId);
  _EntityTriggerElement* trigger = AddItemTrigger(entity, type, entity->Id, nullptr, nullptr);
  // The duration is set after the add, whose own start time it counts from: added at 1000 with
  // 200, the trigger ends at 1200. A duration of 0 switches the time limit off.
  if (trigger != nullptr) trigger->m_dwDuration = duration;
  return trigger;
}

_EntityTriggerElement* CAOnTrigger::FindEntityTrigger(const SEntity* entity, DWORD itemTypeUniqueId) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return nullptr;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
    auto* trigger = static_cast<_EntityTriggerElement*>(item);
    // A trigger without a definition reports id 0. The definition test keeps a search for 0 from
    // finding it.
    if (trigger->m_pDefinition != nullptr && trigger->GetItemTypeUniqueId() == itemTypeUniqueId) return trigger;
  }
  return nullptr;
}

_EntityTriggerElement* CAOnTrigger::FindTriggerByUid(const SEntity* entity, DWORD uid) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return nullptr;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next)
    if (static_cast<_EntityTriggerElement*>(item)->m_Handle.id == uid) return static_cast<_EntityTriggerElement*>(item);
  return nullptr;
}

_EntityTriggerElement* CAOnTrigger::FindTriggerByKey(const SEntity* entity, WORD key) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return nullptr;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next)
    if (static_cast<_EntityTriggerElement*>(item)->GetItemKey() == key) return static_cast<_EntityTriggerElement*>(item);
  return nullptr;
}

_EntityTriggerElement* CAOnTrigger::FindEntityTriggerByKind(const SEntity* entity, DWORD kind) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return nullptr;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
    auto* trigger = static_cast<_EntityTriggerElement*>(item);
    // Without a definition the kind reads as 0, so such triggers are left out and do not answer a
    // search for kind 0.
    if (trigger->m_pDefinition != nullptr && trigger->GetKind() == kind) return trigger;
  }
  return nullptr;
}

int CAOnTrigger::CountEntityTriggers(const SEntity* entity, DWORD itemTypeUniqueId) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  int count = 0;
  if (part != nullptr)
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      count += trigger->m_pDefinition != nullptr && trigger->GetItemTypeUniqueId() == itemTypeUniqueId;
    }
  return count;
}

LONG CAOnTrigger::HighestLevel(const SEntity* entity, DWORD group) const {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  // The answer is -1 when the group has no trigger here, which tells that case apart from a held
  // level 0.
  LONG highest = -1;
  if (part != nullptr)
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      if (trigger->GetLevelGroup() == group && trigger->GetLevel() > highest) highest = trigger->GetLevel();
    }
  return highest;
}

// Removes one trigger, the first match in the chain. If three of the same item are held, two
// remain.
bool CAOnTrigger::RemoveTriggerOfId(SEntity* entity, DWORD itemTypeUniqueId) {
  _EntityTriggerElement* trigger = FindEntityTrigger(entity, itemTypeUniqueId);
  if (trigger == nullptr) return false;
  RemoveEntityTrigger(entity, trigger);
  return true;
}

void CAOnTrigger::RemoveItemOfUniqueId(SEntity* entity) { RemoveTriggerOfId(entity, kRemovableItemUniqueId); }

void CAOnTrigger::RemoveFromAttackTarget(SEntity* entity) {
  if (SEntity* target = CAAttack::GetTargetEntity(entity)) RemoveTriggerOfId(target, kAttackTargetTriggerUniqueId);
}

void CAOnTrigger::CancelTriggers(SEntity* entity) {
  // The triggers are collected first, because each removal unlinks an item and the last one can
  // release the part. While m_bMorphing is set the flag does not matter and all of them go.
  std::vector<_EntityTriggerElement*> cancelled;
  if (const EntityTriggerPart* part = GetTriggerPart(entity))
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      if (m_bMorphing != 0 || (trigger->m_dwFlags & kTriggerStopsWithActivities) != 0) cancelled.push_back(trigger);
    }
  for (_EntityTriggerElement* trigger : cancelled)
    if (GetTriggerPart(entity) != nullptr && trigger->m_bAttached != 0) RemoveEntityTrigger(entity, trigger);
}

// Asks the triggers in chain order and stops at the first one that has a death guard, so one death
// spends one guard. Returns true when a guard was run.
bool CAOnTrigger::DeathGuard(SEntity* entity) {
  const EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return false;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
    auto* trigger = static_cast<_EntityTriggerElement*>(item);
    bool usedUp = false;
    _EntityTriggerElement* previous = m_pCurrentTrigger;
    m_pCurrentTrigger = trigger;
    const bool taken = trigger->RunDeathGuard(entity, &usedUp);
    m_pCurrentTrigger = previous;
    if (!taken) continue;
    // The walk ends right after this removal, since the current item and perhaps the whole part
    // are gone.
    if (usedUp) RemoveEntityTrigger(entity, trigger);
    return true;
  }
  return false;
}

// Takes out the triggers the entity gained by itself and hands them, with ownership, to kept for
// attaching elsewhere. Those copied from its type stay, as they belong to the old type.
void CAOnTrigger::DetachForConversion(SEntity* entity, std::vector<_EntityTriggerElement*>* kept) {
  std::vector<_EntityTriggerElement*> moving;
  if (const EntityTriggerPart* part = GetTriggerPart(entity))
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      if ((trigger->m_dwFlags & kTriggerCopiedFromType) == 0) moving.push_back(trigger);
    }
  for (_EntityTriggerElement* trigger : moving) {
    DetachEntityTrigger(entity, trigger);
    if (trigger->m_bAttached == 0 && kept != nullptr) kept->push_back(trigger);
  }
}

void CAOnTrigger::StepTriggers(SEntity* entity) {
  EntityTriggerPart* part = GetTriggerPart(entity);
  if (part == nullptr) return;
  // Id and birth time together identify the entity. After a step they show whether the record
  // still holds the same one.
  const EntityId id = entity->Id;
  const DWORD bore = entity->BoreTime;
  // The walk runs over a copy, so removals cannot break it. Triggers added during a step are not
  // in the copy and get their first step in a later Think.
  std::vector<STriggerStepRef> snapshot;
  for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
    auto* trigger = static_cast<_EntityTriggerElement*>(item);
    snapshot.push_back({trigger->m_Handle, trigger});
  }
  CXxxObjectIdTable* table = TriggerIdTable();
  for (const STriggerStepRef& ref : snapshot) {
    // A trigger removed during the walk is passed over.
    if (table != nullptr ? ref.handle.GetObject() != ref.trigger : FindTriggerByUid(entity, ref.handle.id) != ref.trigger)
      continue;
    _EntityTriggerElement* trigger = ref.trigger;
    m_pCurrentTrigger = trigger;
    bool kill = false;
    bool ended = false;
    // False ends the walk for this entity at once. The flags are then not looked at and the
    // remaining triggers wait for the next Think.
    const bool goOn = trigger->Step(entity, &kill, &ended);
    if (!goOn) break;
    if (kill) {
      if (g_pCADie != nullptr) g_pCADie->Kill(entity, kTriggerKillKind, 0, nullptr, kDieNoPlayer);
      break;
    }
    // The step may have replaced the entity or detached the trigger, so neither is used further in
    // that case.
    if (!entity->Id.SameEntity(id) || entity->BoreTime != bore || trigger->m_bAttached == 0) break;
    // A trigger that ended by itself also ends this walk; the ones behind it are stepped next
    // time. Expiry below lets the walk go on.
    if (ended) {
      RemoveEntityTrigger(entity, trigger);
      break;
    }
    // The signed difference stays right when the game time wraps. With start 1000 and duration 300
    // it is -1 at 1299, so the trigger stays, and 0 at 1300, so it goes. Duration 0 means no time
    // limit.
    if (trigger->m_dwDuration != 0 &&
        static_cast<LONG>(TriggerGameTime() - (trigger->m_dwStartTime + trigger->m_dwDuration)) >= 0) {
      RemoveEntityTrigger(entity, trigger);
      if (!entity->Id.IsValid() || !entity->Id.SameEntity(id)) break;
    }
  }
  m_pCurrentTrigger = nullptr;
}

// Two passes over the aura triggers: first those not renewed at this game time go, then those
// outranked in their level group. It must run after all entities have been stepped, since an
// aura's source may be a different entity that comes later in the list.
void CAOnTrigger::CheckAuras(SEntity* entity) {
  const DWORD now = TriggerGameTime();
  std::vector<_EntityTriggerElement*> stale;
  if (const EntityTriggerPart* part = GetTriggerPart(entity))
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      // Adding or renewing sets the start to the current time. An aura whose start differs was not
      // given again in this tick, so its source no longer reaches the entity.
      if ((trigger->m_dwFlags & kTriggerAura) != 0 && trigger->m_dwStartTime != now) stale.push_back(trigger);
    }
  for (_EntityTriggerElement* trigger : stale) {
    RemoveEntityTrigger(entity, trigger);
    if (GetTriggerPart(entity) == nullptr) return;
  }
  // Collected anew after the first pass, so a stale aura of high level no longer suppresses a
  // fresh lower one.
  std::vector<_EntityTriggerElement*> lower;
  if (const EntityTriggerPart* part = GetTriggerPart(entity))
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      if ((trigger->m_dwFlags & kTriggerAura) == 0 || trigger->GetLevelGroup() == 0) continue;
      // Only levels strictly below the highest go. Of levels 1, 3 and 3 in one group, the 1 is
      // removed and both 3s stay.
      if (trigger->GetLevel() < HighestLevel(entity, trigger->GetLevelGroup())) lower.push_back(trigger);
    }
  for (_EntityTriggerElement* trigger : lower) {
    if (GetTriggerPart(entity) == nullptr) return;
    RemoveEntityTrigger(entity, trigger);
  }
}

void CAOnTrigger::Think() {
  try {
    const DWORD now = TriggerGameTime();
    // The last check is set to the present time and not moved on by one tick, so a long gap
    // between frames gives one aura tick and not several.
    if (now - m_dwLastAuraCheck >= kTriggerAuraTick) {
      m_bAuraTick = 1;
      m_dwLastAuraCheck = now;
    } else {
      m_bAuraTick = 0;
    }
    // The awake parts' entities, taken first: a step may release parts.
    std::vector<EntityId> entities;
    for (CXxxLinkItem* item = ActiveChain.GetHead(); item != nullptr; item = item->next)
      if (SEntity* entity = static_cast<CAttributePart*>(static_cast<CThinker*>(item))->m_pEntity)
        entities.push_back(entity->Id);
    // Ids are resolved again before each step, as an earlier entity's trigger may have removed
    // this one. An id without a record is skipped.
    for (const EntityId& id : entities)
      if (SEntity* entity = id.GetRecord()) StepTriggers(entity);
    // A separate loop, so that every collected entity has been stepped before any aura is judged
    // stale.
    if (m_bAuraTick != 0)
      for (const EntityId& id : entities)
        if (SEntity* entity = id.GetRecord()) CheckAuras(entity);
  } catch (const CXxxException&) {
    // The error is marked for the server and still passed on to the caller.
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw;
  }
}

const std::vector<_EntityTriggerElement*>* CAOnTrigger::GetTypeTriggers(const SEntityType* type) {
  return FindTypeTriggers(type);
}

// Hands the trigger over to the type's template list, where it stays until ReleaseTypeTriggers.
// CreateEntityData clones these templates, so entities made earlier do not get a trigger added
// later.
void CAOnTrigger::AddTypeTrigger(SEntityType* type, _EntityTriggerElement* trigger) {
  if (type == nullptr || trigger == nullptr) return;
  std::vector<_EntityTriggerElement*>* list = FindTypeTriggers(type);
  if (list == nullptr) {
    TypeTriggerTable().emplace_back(type, std::vector<_EntityTriggerElement*>());
    list = &TypeTriggerTable().back().second;
  }
  // A type's trigger outlives the game: it keeps no object id.
  trigger->ReleaseId();
  list->push_back(trigger);
  // The mark keeps RemoveEntityTrigger from deleting a template: no entity owns it, so the detach
  // is refused and the mark stays set.
  trigger->m_bAttached = 1;
}

_EntityTriggerElement* CAOnTrigger::AddItemTypeTrigger(SEntityType* type, const SEntityType* itemType) {
  if (type == nullptr) return nullptr;
  if (TriggerItemRecord(itemType) == nullptr) {
    XxxLog("%s re akarsz ratenni %s -t akinek nincs EntityItemType -ja", type->szName.GetText(),
           itemType != nullptr ? itemType->szName.GetText() : "");
    return nullptr;
  }
  // The creator stays empty in the template; CreateEntityData fills it in for each clone.
  auto* trigger = new _EntityTriggerElement(itemType, EntityId());
  AddTypeTrigger(type, trigger);
  return trigger;
}

_EntityTriggerElement* CAOnTrigger::FindTypeTrigger(const SEntityType* type, DWORD itemTypeUniqueId) {
  if (const std::vector<_EntityTriggerElement*>* list = FindTypeTriggers(type))
    for (_EntityTriggerElement* trigger : *list)
      if (trigger->m_pDefinition != nullptr && trigger->GetItemTypeUniqueId() == itemTypeUniqueId) return trigger;
  return nullptr;
}

// Deletes all templates and the lists with them, so pointers from GetTypeTriggers and
// FindTypeTrigger are invalid afterwards. Clones on entities have their own chains and are not
// affected.
void CAOnTrigger::ReleaseTypeTriggers() {
  for (auto& entry : TypeTriggerTable())
    for (_EntityTriggerElement* trigger : entry.second) delete trigger;
  TypeTriggerTable().clear();
}

// ---- Saving and loading.

namespace {

// One entity's record as read, before anything is changed.
struct STriggerLoadEntry {
  // The entity is kept by id and not by pointer, because removing old triggers between reading and
  // attaching may change which records exist.
  EntityId id;
  EntityId lastId;
  DWORD words[2] = {0, 0};
  // The entry owns its triggers until they are attached. If a later record is bad, the error frees
  // those already read.
  std::vector<std::unique_ptr<_EntityTriggerElement>> triggers;
};

void TriggerSerializeChainHeader(CWorldStream& stream, DWORD* count) {
  char name[24] = {};
  // The buffer is zeroed and the name cut to 23 characters, so all 24 bytes are defined and the
  // loader can compare the field as a whole.
  std::strncpy(name, kTriggerChainClassName, sizeof name - 1);
  if (stream.IsWriting()) {
    stream.Write(name, sizeof name);
  } else {
    char read[24];
    stream.Read(read, sizeof read);
    if (std::memcmp(read, name, sizeof name) != 0) throw CXxxException(XXX_E_BADFORMAT);
  }
  DWORD version = kTriggerChainVersion;
  stream.SerializeU32(version);
  // When writing, the value is the constant itself and passes; when reading, it has been replaced
  // by the saved version.
  if (version != kTriggerChainVersion) throw CXxxException(XXX_E_BADVERSION);
  stream.SerializeU32(*count);
  if (stream.IsWriting()) return;
  // The count comes from the save and drives the read loop. It is checked against the limit and
  // against the bytes left before a single trigger is made.
  if (*count > kSavedEntityListLimit) throw CXxxException(XXX_E_BADFORMAT);
  if (static_cast<std::size_t>(*count) * kTriggerRecordSize > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
}

void TriggerReadEntry(CWorldStream& stream, STriggerLoadEntry& entry) {
  entry.lastId.Serialize(stream);
  stream.SerializeU32(entry.words[0]);
  stream.SerializeU32(entry.words[1]);
  BYTE has = 0;
  stream.SerializeU8(has);
  // 0 means no triggers and no chain header, 1 plain records, and kEntityTriggersWithVisuals a
  // visual behind each record. Larger values are refused.
  if (has > kEntityTriggersWithVisuals) throw CXxxException(XXX_E_BADFORMAT);
  if (has == 0) return;
  DWORD count = 0;
  TriggerSerializeChainHeader(stream, &count);
  for (DWORD i = 0; i < count; ++i) {
    auto trigger = std::make_unique<_EntityTriggerElement>(nullptr, EntityId());
    // The constructor has drawn an id that is not wanted. With it given back, the saved id read
    // next is a mere number: a trigger dropped before attaching does not unregister an object that
    // really holds that id.
    trigger->ReleaseId();
    trigger->SerializeRecord(stream);
    if (has == kEntityTriggersWithVisuals) SerializeEntityTriggerVisual(stream, trigger->m_pVisual);
    entry.triggers.push_back(std::move(trigger));
  }
}

}  // namespace

// Turns a trigger that was only read into a live one. The entity's old triggers must be gone by
// now, or they might still hold the saved ids and item bits.
void CAOnTrigger::AttachLoadedTrigger(SEntity* entity, _EntityTriggerElement* loaded) {
  loaded->TakeId(loaded->m_Handle.id);
  // A reveal or vision marker's script is not a saved class: it comes back
  // inert and the marker's own script takes its place.
  _TgActionChain* saved = loaded->m_pActionChain;
  // The field is emptied because the restore calls may put a script of their own there. The second
  // is tried only if the first declines, and the saved chain is put back if both do.
  loaded->m_pActionChain = nullptr;
  if (CASight::RestoreRevealScript(entity, loaded) || RestoreVisionMarkerScript(entity, loaded))
    delete saved;
  else
    loaded->m_pActionChain = saved;
  AddEntityTrigger(entity, loaded, true);
}

// Saves or loads one entity's words and triggers. The three leading values are written even when
// there are no triggers, so the reader can take them without a test.
void CAOnTrigger::SerializeEntityData(SEntity* entity, CWorldStream& stream) {
  if (stream.IsWriting()) {
    entity->LastId.Serialize(stream);
    stream.SerializeU32(entity->dwSavedWord);
    stream.SerializeU32(entity->dwKeptWord);
    EntityTriggerPart* part = GetTriggerPart(entity);
    BYTE has = part != nullptr && part->GetCount() > 0 ? 1 : 0;
    // An entry whose triggers hold visuals of their own saves one part
    // behind each record.
    for (CXxxLinkItem* item = has != 0 ? part->m_Chain.GetHead() : nullptr; item != nullptr; item = item->next) {
      const _EntityTriggerElement* trigger = static_cast<_EntityTriggerElement*>(item);
      if (trigger->m_pVisual != nullptr && trigger->m_pVisual->GetCount() > 0) has = kEntityTriggersWithVisuals;
    }
    stream.SerializeU8(has);
    if (has == 0) return;
    // The count comes from the same chain that is walked below, and nothing may change it in
    // between, as the reader relies on it.
    DWORD count = static_cast<DWORD>(part->GetCount());
    TriggerSerializeChainHeader(stream, &count);
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next) {
      auto* trigger = static_cast<_EntityTriggerElement*>(item);
      trigger->SerializeRecord(stream);
      if (has == kEntityTriggersWithVisuals) SerializeEntityTriggerVisual(stream, trigger->m_pVisual);
    }
    return;
  }
  // The entry is read to its end before the entity is touched, so a bad record throws with the
  // entity unchanged.
  STriggerLoadEntry entry;
  TriggerReadEntry(stream, entry);
  entity->LastId = entry.lastId;
  entity->dwSavedWord = entry.words[0];
  entity->dwKeptWord = entry.words[1];
  // In other modes the triggers just read are dropped with the entry and the entity keeps those it
  // has.
  if (stream.GetMode() != 3) return;
  if (EntityTriggerPart* part = GetTriggerPart(entity)) {
    // A list is taken first because each removal unlinks its item, and the part is gone after the
    // last one.
    std::vector<_EntityTriggerElement*> held;
    for (CXxxLinkItem* item = part->m_Chain.GetHead(); item != nullptr; item = item->next)
      held.push_back(static_cast<_EntityTriggerElement*>(item));
    for (_EntityTriggerElement* trigger : held)
      if (GetTriggerPart(entity) != nullptr) RemoveEntityTrigger(entity, trigger);
  }
  // release gives up the entry's ownership, since AddEntityTrigger takes the trigger over and may
  // delete it.
  for (auto& trigger : entry.triggers) AttachLoadedTrigger(entity, trigger.release());
}

// Writing is left to the base class. Reading is done here in three steps: read and check all
// entries, remove the triggers now held, then attach the saved ones. The middle step covers all
// entities, since a saved id may be in use on a different one.
void CAOnTrigger::SerializeBlock(CWorldStream& stream, bool allEntities) {
  if (stream.IsWriting()) {
    AttributeControl::SerializeBlock(stream, allEntities);
    return;
  }
  // The whole block is read first; nothing changes when it is bad.
  std::vector<STriggerLoadEntry> entries;
  CSavedIdSet named;
  for (;;) {
    EntityId id;
    id.Serialize(stream);
    // An id with wId 0 closes the list, so the block carries no count.
    if (id.wId == 0) break;
    // Corpses keep their triggers: the record may be dead.
    SEntity* entity = id.GetRecord();
    if (entity == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    named.Add(entity->Id);
    STriggerLoadEntry entry;
    entry.id = entity->Id;
    TriggerReadEntry(stream, entry);
    entries.push_back(std::move(entry));
  }
  // Other modes stop after the check; the entries and their triggers are freed and the game stays
  // as it is.
  if (stream.GetMode() != 3) return;
  // A loaded game's triggers are exactly the saved ones: every entity's
  // triggers go first.
  std::vector<SEntity*> holders;
  // Only the entities are collected, not the parts, because the parts disappear during the
  // removal.
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr) holders.push_back(part->m_pEntity);
  for (SEntity* entity : holders) {
    // The part is fetched anew in each round, since removing the last trigger normally releases it
    // and so ends the loop.
    while (EntityTriggerPart* part = GetTriggerPart(entity)) {
      auto* trigger = static_cast<_EntityTriggerElement*>(part->m_Chain.GetHead());
      // A part can be left empty when its entity's id is not valid. It is released directly, or
      // the loop would not end.
      if (trigger == nullptr) {
        ReleaseEntityData(entity);
        break;
      }
      RemoveEntityTrigger(entity, trigger);
    }
  }
  for (STriggerLoadEntry& entry : entries) {
    SEntity* entity = entry.id.GetRecord();
    // An entity that has gone since its entry was read is passed over, and its triggers are freed
    // with the entries.
    if (entity == nullptr) continue;
    entity->LastId = entry.lastId;
    entity->dwSavedWord = entry.words[0];
    entity->dwKeptWord = entry.words[1];
    for (auto& trigger : entry.triggers) AttachLoadedTrigger(entity, trigger.release());
  }
}

// The trigger at the head of the chain, the one held longest, decides the colour; later ones have
// no say. Without a controller, a trigger or an item record the result is 0.
DWORD GetEffectTint(const SEntity* entity) {
  const EntityTriggerPart* part = g_pCAOnTrigger != nullptr ? g_pCAOnTrigger->GetTriggerPart(entity) : nullptr;
  const _EntityTriggerElement* first = part != nullptr ? part->GetAt(0) : nullptr;
  const EntityItemType* record = first != nullptr ? TriggerItemRecord(first->m_pDefinition) : nullptr;
  return record != nullptr ? record->dwEffectColor : 0;
}
