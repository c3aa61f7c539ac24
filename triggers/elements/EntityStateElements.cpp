/*
 * Carries the trigger lines that change or show the state of entities, plus two value lines that
 * read attributes. Parsing fills the fields and turns type ids into type indexes; execution
 * prepares the place and passes the stored fields on, with owners cut to a byte and yes-or-no
 * settings reduced to 0 or 1. The value lines answer through Measure or Evaluate instead of
 * Execute, and one of them can also be assigned to. Each SerializeFields runs its base class first
 * and then a fixed field order that saving and loading share.
 */
#include "triggers/elements/EntityStateElements.h"

#include "core/objects/XxxMemStream.h"
#include "triggers/TriggerEntityState.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityTypes.h"

namespace {

// Keeps the low eight bits, so 255 passes unchanged and 256 would become 0. The stored field keeps
// its full value.
BYTE StateLineOwner(LONG owner) { return static_cast<BYTE>(owner & 0xFF); }
// The index is worked out while parsing and then saved, so neither execution nor loading repeats
// this lookup.
LONG StateLineTypeIndex(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }
// Any nonzero number counts as on: 5 and -1 both give 1. It is applied only when an operation is
// called, so the stream still holds the number as it was read.
LONG Switch(LONG value) { return value != 0 ? 1 : 0; }

}  // namespace

// The four ids share the text up to the place and then differ in the label before one last number.
// That number always lands in m_iValue, whose meaning therefore depends on Id.
template <LONG Id>
void TrigActionEntityState<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  // "level:", "Set" and "To" are three separate words ahead of a single number, so each needs its
  // own Expect.
  if constexpr (Id == 58) cursor.Expect("level:").Expect("Set").Expect("To").ReadInt(m_iValue);
  if constexpr (Id == 59) cursor.Expect("invulnerable:").ReadInt(m_iValue);
  if constexpr (Id == 125) cursor.Expect("WeaponId:").ReadInt(m_iValue);
  // The colour uses the signed reader, unlike the other values, because ReadInt turns -1 into 0.
  if constexpr (Id == 127) cursor.Expect("Color:").ReadIntSigned(m_iValue);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}

// Exactly one of the four calls is compiled for each instantiated id. An id with no matching test
// would prepare the place and then do nothing.
template <LONG Id>
void TrigActionEntityState<Id>::Execute() {
  RandomPointInTriggerLocation(m_Location);
  const BYTE owner = StateLineOwner(m_iOwner);
  if constexpr (Id == 58) TriggerSetEntityLevel(owner, m_iTypeIndex, m_Location, m_iValue);
  // Of the four values only this one is a switch; level, weapon and colour are passed as the
  // numbers they are.
  if constexpr (Id == 59) TriggerSetInvulnerability(owner, m_iTypeIndex, m_Location, Switch(m_iValue));
  if constexpr (Id == 125) TriggerActivateWeapon(owner, m_iTypeIndex, m_Location, m_iValue);
  if constexpr (Id == 127) TriggerSetEntityColor(owner, m_iTypeIndex, m_Location, m_iValue);
}

template <LONG Id>
const char* TrigActionEntityState<Id>::GetName() const {
  // Id 127 is served by the default case, so any further id would also answer with its name until
  // it has a case here.
  switch (Id) {
    case 58: return "SetEntityLevel";
    case 59: return "SetEntityInvulnerability";
    case 125: return "ActivateWeaponEntityType";
    default: return "SetEntityColor";
  }
}

template <LONG Id>
void TrigActionEntityState<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The same four numbers are stored whichever id is in use, so all four variants share one stream
  // layout.
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iValue}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

// The bodies above are visible only in this source file, so each id in use has to be instantiated
// here to be linkable elsewhere.
template class TrigActionEntityState<58>;
template class TrigActionEntityState<59>;
template class TrigActionEntityState<125>;
template class TrigActionEntityState<127>;

// The attribute index follows the owner and the operation follows the place, both without labels.
// Only their position tells them apart, so the order of the reads matters.
void TrigActionSetEntityAttribute::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).ReadInt(m_iIndex).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location).ReadInt(m_iOperation).ReadFloat(m_fValue);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}
void TrigActionSetEntityAttribute::Execute() {
  RandomPointInTriggerLocation(m_Location);
  // The attribute index goes before the type index. Both are LONGs, so the compiler would not
  // notice an exchange.
  TriggerSetEntityAttribute(StateLineOwner(m_iOwner), m_iIndex, m_iTypeIndex, m_Location, m_iOperation, m_fValue);
}
void TrigActionSetEntityAttribute::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iIndex, &m_iTypeId, &m_iTypeIndex, &m_iOperation})
    SerializeTriggerLong(stream, *field);
  // The value is a float and cannot join the LONG loop; it is stored between the numbers and the
  // place.
  SerializeTriggerFloat(stream, m_fValue);
  SerializeTriggerLocation(stream, m_Location);
}

void TrigActionChangeOwner::ParseParams(ParamCursor& cursor) {
  cursor.Expect("from:").ReadInt(m_iFrom).Expect("to:").ReadInt(m_iTo).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location).Expect("default_color:").ReadInt(m_iDefaultColour);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}
// Both owners are cut to a byte, old owner first. The default colour setting is reduced to 0 or 1
// for the call only.
void TrigActionChangeOwner::Execute() {
  RandomPointInTriggerLocation(m_Location);
  TriggerChangeOwner(StateLineOwner(m_iFrom), StateLineOwner(m_iTo), m_iTypeIndex, m_Location,
                     Switch(m_iDefaultColour));
}
void TrigActionChangeOwner::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iFrom, &m_iTo, &m_iTypeId, &m_iTypeIndex, &m_iDefaultColour})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

template <LONG Id>
void TrigActionEntityTwoTypes<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  // The morph text has the place before the second type, while the item texts have "Item:" before
  // the place. Either way the second type ends up in m_iOtherTypeId.
  if constexpr (Id == 126) {
    cursor.Expect("at").ReadLocation(m_Location).Expect("to:").ReadInt(m_iOtherTypeId);
  } else {
    cursor.Expect("Item:").ReadInt(m_iOtherTypeId).Expect("at").ReadLocation(m_Location);
  }
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
  // For 116 and 117 this is the index of the item, for 126 the index of the type to become.
  m_iOtherTypeIndex = StateLineTypeIndex(m_iOtherTypeId);
}

template <LONG Id>
void TrigActionEntityTwoTypes<Id>::Execute() {
  RandomPointInTriggerLocation(m_Location);
  const BYTE owner = StateLineOwner(m_iOwner);
  // The item calls take both type indexes before the place; the morph call takes the place between
  // them.
  if constexpr (Id == 116) TriggerAddItem(owner, m_iTypeIndex, m_iOtherTypeIndex, m_Location);
  if constexpr (Id == 117) TriggerRemoveItem(owner, m_iTypeIndex, m_iOtherTypeIndex, m_Location);
  if constexpr (Id == 126) TriggerMorphEntities(owner, m_iTypeIndex, m_Location, m_iOtherTypeIndex);
}

template <LONG Id>
const char* TrigActionEntityTwoTypes<Id>::GetName() const {
  return Id == 116 ? "AddItemToEntity" : Id == 117 ? "RemoveItemFromEntity" : "EntityMorph";
}

template <LONG Id>
void TrigActionEntityTwoTypes<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // One order serves all three ids, whatever the order of their texts, and each type id is
  // followed by its index.
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iOtherTypeId, &m_iOtherTypeIndex})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

template class TrigActionEntityTwoTypes<116>;
template class TrigActionEntityTwoTypes<117>;
template class TrigActionEntityTwoTypes<126>;

void TrigActionHighlightObject::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  // "put" is a word with no value after it; it must still be passed before "signal:" can match.
  cursor.Expect("num:").ReadInt(m_iNum).Expect("put").Expect("signal:").ReadInt(m_iSignal);
  cursor.Expect("blinking:").ReadInt(m_iBlinking);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}
void TrigActionHighlightObject::Execute() {
  RandomPointInTriggerLocation(m_Location);
  // The count goes through as read, while signal and blinking become 0 or 1, so a blinking value
  // of 3 acts as 1.
  TriggerHighlightEntities(StateLineOwner(m_iOwner), m_iTypeIndex, m_Location, m_iNum, Switch(m_iSignal),
                           Switch(m_iBlinking));
}
void TrigActionHighlightObject::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iNum, &m_iSignal, &m_iBlinking})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

// "to" names the receiving player, and the number after "Type:" is the kind of signal, not an
// entity type, so no index is looked up.
void TrigActionSendMinimapSignal::ParseParams(ParamCursor& cursor) {
  cursor.Expect("to").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iKind).Expect("at").ReadLocation(m_Location);
}
void TrigActionSendMinimapSignal::Execute() {
  RandomPointInTriggerLocation(m_Location);
  TriggerSendMinimapSignal(StateLineOwner(m_iPlayer), m_iKind, m_Location);
}
void TrigActionSendMinimapSignal::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  for (LONG* field : {&m_iPlayer, &m_iKind}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
}

void TrigActionPlayAnimOnEntity::ParseParams(ParamCursor& cursor) {
  // The array size bounds the name read here and is passed again when the name is serialized.
  // Changing the size of m_szName therefore affects both.
  cursor.ReadWord(m_szName, sizeof m_szName).Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location).Expect("repeat:").ReadFloat(m_fRepeat);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}
void TrigActionPlayAnimOnEntity::Execute() {
  RandomPointInTriggerLocation(m_Location);
  TriggerPlayAnimOnEntities(StateLineOwner(m_iOwner), m_iTypeIndex, m_Location);
}
void TrigActionPlayAnimOnEntity::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerChars(stream, m_szName, sizeof m_szName);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
  // The repeat value comes after the place, as in the text, apart from the numbers in the loop.
  SerializeTriggerFloat(stream, m_fRepeat);
}

void TrigActionPlayEffect::ParseParams(ParamCursor& cursor) {
  cursor.ReadWord(m_szName, sizeof m_szName).Expect("at").ReadLocation(m_Location);
}
void TrigActionPlayEffect::Execute() { RandomPointInTriggerLocation(m_Location); }
void TrigActionPlayEffect::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The name precedes the place in the stream, and no numbers of its own are stored.
  SerializeTriggerChars(stream, m_szName, sizeof m_szName);
  SerializeTriggerLocation(stream, m_Location);
}

// The relation and the float after the place have no labels and are kept for Measure, which passes
// them on with the attribute index.
void TrigValueGetEntityAttribute::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).ReadInt(m_iIndex).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location).ReadInt(m_iRelation).ReadFloat(m_fX);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}
void TrigValueGetEntityAttribute::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iIndex, &m_iTypeId, &m_iTypeIndex, &m_iRelation})
    SerializeTriggerLong(stream, *field);
  SerializeTriggerFloat(stream, m_fX);
  SerializeTriggerLocation(stream, m_Location);
}
// Prepares the place on each call, just as the actions do before their operation, so measuring is
// not a plain read of the stored fields.
float TrigValueGetEntityAttribute::Measure() {
  RandomPointInTriggerLocation(m_Location);
  return TriggerGetEntityAttribute(StateLineOwner(m_iOwner), m_iIndex, m_iTypeIndex, m_Location, m_iRelation, m_fX);
}

// Has no place: the value belongs to an owner and a type, so reading and writing it need no
// RandomPointInTriggerLocation call.
void TrigValueEntityTypeAttribute::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).ReadInt(m_iIndex).Expect("Type:").ReadInt(m_iTypeId);
  m_iTypeIndex = StateLineTypeIndex(m_iTypeId);
}
void TrigValueEntityTypeAttribute::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  for (LONG* field : {&m_iOwner, &m_iIndex, &m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
}
void TrigValueEntityTypeAttribute::Assign(float x) {
  // Both conditions must hold: writing is allowed and no trigger value is being restored.
  // Otherwise the assignment is dropped silently and the attribute keeps its value.
  if (TriggerWriteAllowed() && !IsRestoringTriggerValue())
    TriggerSetEntityTypeAttribute(StateLineOwner(m_iOwner), m_iIndex, m_iTypeIndex, x);
}
// Reading has no such conditions. It uses the same owner byte, attribute index and type index as
// Assign, so both address the same attribute.
float TrigValueEntityTypeAttribute::Evaluate() {
  return TriggerGetEntityTypeAttribute(StateLineOwner(m_iOwner), m_iIndex, m_iTypeIndex);
}
