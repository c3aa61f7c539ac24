/*
 * Turns trigger lines about map entities into calls on the trigger operations, for groups picked
 * by owner and place or for one numbered unit. Parsing reads labelled text in a fixed order and
 * works out at once what execution needs, such as a type index from a type id or an entity id from
 * a unit number. Execution runs RandomPointInTriggerLocation on the places in use, then makes one
 * operation call. Saving and loading share one field list per action, so the order of calls there
 * is the stream format, base fields first.
 */
#include "triggers/elements/EntityElements.h"

#include "core/objects/XxxMemStream.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerEntityOps.h"
#include "triggers/TriggerOrders.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/entities/EntityTypes.h"

// One routine both saves and loads. Fields narrower than a LONG go through LONG locals, so the
// stream holds eight LONGs and three floats: 8 * 4 + 3 * 4 = 44 bytes, the figure each GetSize
// adds per location. A field added here must be counted there too.
void SerializeTriggerLocation(CXxxMemStream& stream, TriggerLocation& location) {
  MapPos& pos = location.mpPos;
  LONG kind = pos.eidMap.kind;
  LONG slot = pos.eidMap.wId;
  LONG unique = static_cast<LONG>(pos.eidMap.uqId);
  LONG x = pos.sp.x;
  LONG y = pos.sp.y;
  LONG level = pos.sp.level;
  // The list order is the stream order. Two swapped entries would still compile, but older data
  // would then load a slot as a kind, for instance.
  for (LONG* field : {&kind, &slot, &unique, &x, &y, &level}) SerializeTriggerLong(stream, *field);
  for (float* field : {&pos.fp.x, &pos.fp.y, &pos.fp.z}) SerializeTriggerFloat(stream, *field);
  SerializeTriggerLong(stream, location.iRadius);
  SerializeTriggerLong(stream, location.bAnywhere);
  // Saving stops here and leaves the map id and cell untouched. The rest puts loaded values back
  // into the narrow fields and may then change the map id.
  if (stream.IsSaving()) return;
  pos.eidMap.kind = static_cast<signed char>(kind);
  pos.eidMap.wId = static_cast<WORD>(slot);
  // The unique number travels as a signed LONG: 4000000000 is held as -294967296, and this cast
  // turns it back into 4000000000.
  pos.eidMap.uqId = static_cast<DWORD>(unique);
  pos.sp = {static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(level)};
  // A saved game's map entities are made again in new slots: the place
  // follows its map.
  if (g_pScenarioTriggers != nullptr && g_pScenarioTriggers->m_bLoading != 0 && g_pLoadRemap != nullptr)
    RemapEntityId(g_pLoadRemap, &pos.eidMap);
}

// The type index is looked up once, here, and Execute uses only the index. Code that changes
// m_iTypeId afterwards has to refresh m_iTypeIndex as well.
template <LONG Id>
void TrigActionEntityAmount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location).Expect("amount:").ReadInt(m_iAmount);
  m_iTypeIndex = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iTypeId));
}

template <LONG Id>
void TrigActionEntityAmount<Id>::Execute() {
  // Only the low eight bits of the owner count: 255, the local player, stays 255, while 256 would
  // become 0.
  const BYTE owner = static_cast<BYTE>(m_iOwner & 0xFF);
  // Must come before the operation, which receives the same m_Location; placed after it, the call
  // would be too late for this run.
  RandomPointInTriggerLocation(m_Location);
  // The branch is chosen at compile time. The last one takes every id other than 100 and 57, so a
  // newly instantiated id would kill entities unless it gets a branch of its own.
  if constexpr (Id == 100)
    TriggerCreateEntities(owner, m_iTypeIndex, m_Location, m_iAmount);
  else if constexpr (Id == 57)
    TriggerDeleteEntities(owner, m_iTypeIndex, m_Location, m_iAmount);
  else
    TriggerKillEntities(owner, m_iTypeIndex, m_Location, m_iAmount);
}

template <LONG Id>
const char* TrigActionEntityAmount<Id>::GetName() const {
  return Id == 57 ? "DeleteEntity" : Id == 100 ? "CreateEntity" : "KillEntity";
}

// Type id and type index are both stored, so a load takes the index from the stream without a new
// lookup. The numbers and the place add 16 + 44 = 60 bytes to the base line, as GetSize says.
template <LONG Id>
void TrigActionEntityAmount<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iAmount}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

// The member bodies are in this source file, so other files can link only to ids instantiated
// here; a further id needs its own line.
template class TrigActionEntityAmount<57>;
template class TrigActionEntityAmount<100>;
template class TrigActionEntityAmount<106>;

namespace {

BYTE EntityLineOwner(LONG owner) { return static_cast<BYTE>(owner & 0xFF); }
// A negative id becomes a large unsigned one before the lookup, -1 turning into 4294967295.
LONG EntityLineTypeIndex(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }

}  // namespace

// The order kind has no label of its own: it is the bare number between the first place and "To",
// so it must be read straight after m_From.
void TrigActionControlEntity::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("from").ReadLocation(m_From).ReadInt(m_iKind);
  cursor.Expect("To").ReadLocation(m_To).Expect("Direction:").ReadFloat(m_fDirection);
  m_iTypeIndex = EntityLineTypeIndex(m_iTypeId);
}
void TrigActionControlEntity::Execute() {
  RandomPointInTriggerLocation(m_From);
  RandomPointInTriggerLocation(m_To);
  TriggerOrderEntities(EntityLineOwner(m_iOwner), m_iTypeIndex, m_From, m_iKind, m_To, m_fDirection);
}
// The direction comes before both places here but last in the text. Text order and stream order
// are independent, and only the stream order ties saving to loading.
void TrigActionControlEntity::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iKind}) SerializeTriggerLong(stream, *field);
  SerializeTriggerFloat(stream, m_fDirection);
  SerializeTriggerLocation(stream, m_From);
  SerializeTriggerLocation(stream, m_To);
}

// Works by category and terrain numbers instead of a type, so there is no type index to look up or
// keep.
void TrigActionControlEntityCategory::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Category:").ReadInt(m_iCategory);
  cursor.Expect("TerrainType:").ReadInt(m_iTerrain).Expect("from").ReadLocation(m_From).ReadInt(m_iKind);
  cursor.Expect("To").ReadLocation(m_To).Expect("Direction:").ReadFloat(m_fDirection);
}
void TrigActionControlEntityCategory::Execute() {
  RandomPointInTriggerLocation(m_From);
  RandomPointInTriggerLocation(m_To);
  // Category and terrain are cut to a byte like the owner, so 257 acts as 1. The kind is passed
  // whole, and the fields themselves keep the full numbers for saving.
  TriggerOrderEntityCategory(EntityLineOwner(m_iOwner), m_iCategory & 0xFF, m_iTerrain & 0xFF, m_From, m_iKind, m_To,
                             m_fDirection);
}
void TrigActionControlEntityCategory::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // Kind goes before terrain in the stream, the reverse of the text.
  for (LONG* field : {&m_iOwner, &m_iCategory, &m_iKind, &m_iTerrain}) SerializeTriggerLong(stream, *field);
  SerializeTriggerFloat(stream, m_fDirection);
  SerializeTriggerLocation(stream, m_From);
  SerializeTriggerLocation(stream, m_To);
}

template <LONG Id>
void TrigActionAttackPlace<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("from").ReadLocation(m_From).Expect("WeaponId:").ReadInt(m_iWeapon);
  cursor.Expect("To").ReadLocation(m_To);
  m_iTypeIndex = EntityLineTypeIndex(m_iTypeId);
}
// Both ids parse and store the same fields and differ only in the final call, so a change to the
// shared steps affects both attacks.
template <LONG Id>
void TrigActionAttackPlace<Id>::Execute() {
  RandomPointInTriggerLocation(m_From);
  RandomPointInTriggerLocation(m_To);
  if constexpr (Id == 103)
    TriggerAttackWithEntities(EntityLineOwner(m_iOwner), m_iTypeIndex, m_From, m_iWeapon, m_To);
  else
    TriggerAttackGroundWithEntities(EntityLineOwner(m_iOwner), m_iTypeIndex, m_From, m_iWeapon, m_To);
}
template <LONG Id>
void TrigActionAttackPlace<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_From);
  // The weapon sits between the two places in the stream, which is why it is not in the loop
  // above.
  SerializeTriggerLong(stream, m_iWeapon);
  SerializeTriggerLocation(stream, m_To);
}
template class TrigActionAttackPlace<103>;
template class TrigActionAttackPlace<104>;

void TrigActionSetAggression::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("from").ReadLocation(m_Location).Expect("Value:").ReadInt(m_iValue);
  m_iTypeIndex = EntityLineTypeIndex(m_iTypeId);
}
void TrigActionSetAggression::Execute() {
  RandomPointInTriggerLocation(m_Location);
  TriggerSetAggression(EntityLineOwner(m_iOwner), m_iTypeIndex, m_Location, m_iValue);
}
// The value follows the place, so the stream matches the order in which the members are declared.
void TrigActionSetAggression::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerLong(stream, m_iValue);
}

EntityId FindTriggerUnit(LONG number) { return FindEntityByUniqueNumber(number); }

void TrigActionControlUnit::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Type:").ReadUnitRef(m_iUnitNumber).ReadInt(m_iKind);
  cursor.Expect("To").ReadLocation(m_To).Expect("Direction:").ReadFloat(m_fDirection);
  // The number is kept beside the id found from it, because the id can be looked up again later
  // only through the number.
  m_Unit = FindTriggerUnit(m_iUnitNumber);
}
void TrigActionControlUnit::Execute() {
  // After a restore the loaded id is replaced by a fresh lookup of the unit number. Clearing the
  // flag limits this to one execution; later runs reuse m_Unit. The lookup has to precede the
  // order, which takes the id.
  if (m_bRestored != 0) {
    m_Unit = FindTriggerUnit(m_iUnitNumber);
    m_bRestored = 0;
  }
  RandomPointInTriggerLocation(m_To);
  TriggerOrderUnit(m_Unit, m_iKind, m_To, m_fDirection);
}
void TrigActionControlUnit::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  LONG kind = m_Unit.kind;
  LONG slot = m_Unit.wId;
  LONG unique = static_cast<LONG>(m_Unit.uqId);
  for (LONG* field : {&kind, &slot, &unique, &m_iKind}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_To);
  SerializeTriggerLong(stream, m_iUnitNumber);
  SerializeTriggerFloat(stream, m_fDirection);
  // These assignments run on saving as well, where they narrow the same values that were widened
  // above.
  m_Unit.kind = static_cast<signed char>(kind);
  m_Unit.wId = static_cast<WORD>(slot);
  m_Unit.uqId = static_cast<DWORD>(unique);
}

namespace {

// Moves an id as three LONGs, 12 bytes, in the order kind, slot, unique number. The id is rebuilt
// from the locals in both directions, so a slot of 65535 goes out as 65535 and returns to the same
// WORD.
void SerializeEntityLineId(CXxxMemStream& stream, EntityId& id) {
  LONG kind = id.kind;
  LONG slot = id.wId;
  LONG unique = static_cast<LONG>(id.uqId);
  for (LONG* field : {&kind, &slot, &unique}) SerializeTriggerLong(stream, *field);
  id.kind = static_cast<signed char>(kind);
  id.wId = static_cast<WORD>(slot);
  id.uqId = static_cast<DWORD>(unique);
}

}  // namespace

// Two type ids are read and each gets its own index: the type after "Type:" is the one made, the
// type after "in:" is the one that makes it.
void TrigActionProduceEntityType::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iProducedTypeId);
  cursor.Expect("at").ReadLocation(m_Location).Expect("in:").ReadInt(m_iProducerTypeId);
  cursor.Expect("amount:").ReadInt(m_iAmount);
  m_iProducerTypeIndex = EntityLineTypeIndex(m_iProducerTypeId);
  m_iProducedTypeIndex = EntityLineTypeIndex(m_iProducedTypeId);
}
void TrigActionProduceEntityType::Execute() {
  RandomPointInTriggerLocation(m_Location);
  // Produced type before producer type. Both are plain LONGs, so swapping them would compile and
  // exchange their roles.
  TriggerProduceEntities(EntityLineOwner(m_iOwner), m_iProducedTypeIndex, m_Location, m_iProducerTypeIndex,
                         m_iAmount);
}
void TrigActionProduceEntityType::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iProducerTypeId, &m_iProducerTypeIndex, &m_iProducedTypeId,
                      &m_iProducedTypeIndex, &m_iAmount})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

template <LONG Id>
void TrigActionBuildEntityType<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Builder:").ReadInt(m_iBuilderTypeId);
  cursor.Expect("at").ReadLocation(m_At).Expect("Building:").ReadInt(m_iBuildingTypeId);
  // Only 120 has this extra place, and it has to be read between the building type and "to" to
  // follow the text.
  if constexpr (Id == 120) cursor.Expect("from").ReadLocation(m_From);
  cursor.Expect("to").ReadLocation(m_To);
  m_iBuilderTypeIndex = EntityLineTypeIndex(m_iBuilderTypeId);
  m_iBuildingTypeIndex = EntityLineTypeIndex(m_iBuildingTypeId);
}
template <LONG Id>
void TrigActionBuildEntityType<Id>::Execute() {
  RandomPointInTriggerLocation(m_At);
  RandomPointInTriggerLocation(m_To);
  const BYTE owner = EntityLineOwner(m_iOwner);
  if constexpr (Id == 119) {
    TriggerBuildEntities(owner, m_iBuilderTypeIndex, m_At, m_iBuildingTypeIndex, m_To);
  } else {
    // m_From is prepared only in this branch, since 119 neither reads nor stores it.
    RandomPointInTriggerLocation(m_From);
    TriggerBuildLinkedEntities(owner, m_iBuilderTypeIndex, m_At, m_iBuildingTypeIndex, m_From, m_To);
  }
}
template <LONG Id>
void TrigActionBuildEntityType<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iBuilderTypeId, &m_iBuilderTypeIndex, &m_iBuildingTypeId, &m_iBuildingTypeIndex})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_At);
  // This test must agree with the count in GetSize: 119 adds 20 + 2 * 44 = 108 bytes and 120 adds
  // 20 + 3 * 44 = 152.
  if constexpr (Id == 120) SerializeTriggerLocation(stream, m_From);
  SerializeTriggerLocation(stream, m_To);
}
template class TrigActionBuildEntityType<119>;
template class TrigActionBuildEntityType<120>;

// The attackers are a group found by owner, type and place, while the target is a single unit
// found by number. Both the type index and the target id are settled here.
void TrigActionAttackUnit::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("from").ReadLocation(m_From).Expect("WeaponId:").ReadInt(m_iWeapon);
  cursor.Expect("To").ReadUnitRef(m_iUnitNumber);
  m_iTypeIndex = EntityLineTypeIndex(m_iTypeId);
  m_Target = FindTriggerUnit(m_iUnitNumber);
}
void TrigActionAttackUnit::Execute() {
  // Only the target needs a new lookup after a restore; the attackers are described by owner, type
  // index and place, which hold no entity id of an attacker.
  if (m_bRestored != 0) {
    m_Target = FindTriggerUnit(m_iUnitNumber);
    m_bRestored = 0;
  }
  RandomPointInTriggerLocation(m_From);
  TriggerAttackUnitWithEntities(EntityLineOwner(m_iOwner), m_iTypeIndex, m_From, m_iWeapon, m_Target);
}
void TrigActionAttackUnit::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The target id leads the stream although the unit comes last in the text, and its number closes
  // the stream.
  SerializeEntityLineId(stream, m_Target);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_From);
  SerializeTriggerLong(stream, m_iWeapon);
  SerializeTriggerLong(stream, m_iUnitNumber);
}

// The line opens with the unit itself, without a label, and names no owner; Execute passes only
// the unit, the type index and the place.
void TrigActionBuildEntity::ParseParams(ParamCursor& cursor) {
  cursor.ReadUnitRef(m_iUnitNumber).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  m_iTypeIndex = EntityLineTypeIndex(m_iTypeId);
  m_Builder = FindTriggerUnit(m_iUnitNumber);
}
void TrigActionBuildEntity::Execute() {
  // As with the other unit actions, the builder is found again once after a restore, before it is
  // used.
  if (m_bRestored != 0) {
    m_Builder = FindTriggerUnit(m_iUnitNumber);
    m_bRestored = 0;
  }
  RandomPointInTriggerLocation(m_Location);
  TriggerUnitBuild(m_Builder, m_iTypeIndex, m_Location);
}
// The unit number must be stored along with the id, because the lookup after a restore starts from
// it. Together the fields add 12 + 8 + 44 + 4 = 68 bytes.
void TrigActionBuildEntity::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeEntityLineId(stream, m_Builder);
  for (LONG* field : {&m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerLong(stream, m_iUnitNumber);
}
