/*
 * Turns a trigger line about entities in a place into a number, or a number assigned to it into
 * new entities or orders. ParseParams reads codes, ids and places from the text and, where an
 * index is needed, looks it up once; Measure hands them to the counting functions, in many cases
 * after drawing a random point for the place. SerializeFields runs the fields through the stream
 * in a fixed order. Several classes are templates whose Id picks the name and the counter at
 * compile time. CreateEntityAmount and ControlEntityAmount act in Assign instead, and only when
 * TriggerWriteAllowed agrees.
 */
#include "triggers/elements/CountElements.h"

#include <cmath>

#include "core/objects/XxxMemStream.h"
#include "triggers/TriggerCountValues.h"
#include "triggers/TriggerEntityOps.h"
#include "triggers/TriggerOrders.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/EntityStateElements.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityTypes.h"

namespace {

// Keeps the low byte, so 254 stays 0xFE and both 255 and -1 become 0xFF, while 256 would wrap to
// player 0.
BYTE CountLineCode(LONG code) { return static_cast<BYTE>(code & 0xFF); }
LONG CountLineTypeIndex(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }
// Goes through DWORD, so the result is never below zero. Counts up to 16777216 are exact in a
// float; larger ones may be rounded.
float CountToFloat(LONG count) { return static_cast<float>(static_cast<DWORD>(count)); }

// Takes pointers because one call both saves and loads: on a load the fields themselves must
// receive the values. The order inside the braces is the order in the stream, so changing it
// breaks existing saves.
void SerializeLongs(CXxxMemStream& stream, std::initializer_list<LONG*> fields) {
  for (LONG* field : fields) SerializeTriggerLong(stream, *field);
}

}  // namespace

// ---- 50 ---------------------------------------------------------------------

void TrigValueNumSelectedUnit::ParseParams(ParamCursor& cursor) {
  // The keyword is "Player" without a colon here, unlike the "Player:" of values 85 to 87.
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  // Measure uses only this index, so code that changes m_iTypeId later must look the index up
  // again.
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
void TrigValueNumSelectedUnit::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  // The header counts these three fields as 12 bytes and the place as 44; a field added here needs
  // that sum changed too.
  SerializeLongs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}
float TrigValueNumSelectedUnit::Measure() {
  // The point is drawn before the count, on every measurement, even when nothing matches. Leaving
  // it out or adding a second draw would change how many random numbers a run uses.
  RandomPointInTriggerLocation(m_Location);
  return CountToFloat(TriggerCountSelected(CountLineCode(m_iPlayer), m_iTypeIndex, m_Location));
}

// ---- 82 ---------------------------------------------------------------------

void TrigValueNumEntityTypeInArea::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  // One key covers two numbers, the relation and then the level: "Level: 0 3" asks for level 3 or
  // more, "Level: 1 3" for exactly 3.
  cursor.Expect("Level:").ReadInt(m_iLevelMode).ReadInt(m_iLevel);
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
void TrigValueNumEntityTypeInArea::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iLevelMode, &m_iLevel});
  SerializeTriggerLocation(stream, m_Location);
}
float TrigValueNumEntityTypeInArea::Measure() {
  RandomPointInTriggerLocation(m_Location);
  return CountToFloat(
      TriggerCountEntities(CountLineCode(m_iOwner), m_iTypeIndex, m_Location, m_iLevelMode, m_iLevel));
}

// ---- 83 ---------------------------------------------------------------------

void TrigValueNumEntityCategoryInArea::ParseParams(ParamCursor& cursor) {
  // No type id is read, so there is no index to look up; category and terrain go to the counter as
  // written.
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Category:").ReadInt(m_iCategory);
  cursor.Expect("TerrainType:").ReadInt(m_iTerrain).Expect("at").ReadLocation(m_Location);
}
void TrigValueNumEntityCategoryInArea::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iOwner, &m_iCategory, &m_iTerrain});
  SerializeTriggerLocation(stream, m_Location);
}
float TrigValueNumEntityCategoryInArea::Measure() {
  RandomPointInTriggerLocation(m_Location);
  return CountToFloat(TriggerCountCategory(CountLineCode(m_iOwner), m_iCategory, m_iTerrain, m_Location));
}

// ---- 84, 93 -----------------------------------------------------------------

template <LONG Id>
void TrigValueOwnerTypeCount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
template <LONG Id>
const char* TrigValueOwnerTypeCount<Id>::GetName() const {
  // Anything but 84 takes the second name, so a third Id would need its own case here and in
  // Measure.
  return Id == 84 ? "NumEntityNotCompleted" : "NumSelectedSuperGroupEntity";
}
template <LONG Id>
void TrigValueOwnerTypeCount<Id>::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}
template <LONG Id>
float TrigValueOwnerTypeCount<Id>::Measure() {
  RandomPointInTriggerLocation(m_Location);
  const BYTE owner = CountLineCode(m_iOwner);
  // For 93 this branch is dropped at compile time and the return below does the work.
  if constexpr (Id == 84) return CountToFloat(TriggerCountUnfinished(owner, m_iTypeIndex, m_Location));
  return CountToFloat(TriggerCountInSuperGroup(owner, m_iTypeIndex, m_Location));
}
// The template bodies live in this source file, so each Id in use must be instantiated here; one
// that is missing shows up as a link error.
template class TrigValueOwnerTypeCount<84>;
template class TrigValueOwnerTypeCount<93>;

// ---- 85, 86, 87 -------------------------------------------------------------

template <LONG Id>
void TrigValueVisibilityCount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player:").ReadInt(m_iPlayer).Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location);
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
template <LONG Id>
const char* TrigValueVisibilityCount<Id>::GetName() const {
  return Id == 85 ? "NumEntityTypeVisibleToPlayer" : Id == 86 ? "NumEntityFoggedToPlayer" : "NumEntityShroudedToPlayer";
}
template <LONG Id>
void TrigValueVisibilityCount<Id>::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iPlayer, &m_iOwner, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}
template <LONG Id>
float TrigValueVisibilityCount<Id>::Measure() {
  RandomPointInTriggerLocation(m_Location);
  const BYTE player = CountLineCode(m_iPlayer);
  const BYTE owner = CountLineCode(m_iOwner);
  // The player is the one whose sight is tested, the owner the one whose entities are counted.
  // Both are BYTE, so swapping them would compile without a warning.
  if constexpr (Id == 85) return CountToFloat(TriggerCountVisible(player, owner, m_iTypeIndex, m_Location));
  if constexpr (Id == 86) return CountToFloat(TriggerCountFogged(player, owner, m_iTypeIndex, m_Location));
  return CountToFloat(TriggerCountShrouded(player, owner, m_iTypeIndex, m_Location));
}
template class TrigValueVisibilityCount<85>;
template class TrigValueVisibilityCount<86>;
template class TrigValueVisibilityCount<87>;

// ---- 88, 92 -----------------------------------------------------------------

template <LONG Id>
void TrigValueOwnerTypeNumberCount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  if constexpr (Id == 88) cursor.Expect("Action:").ReadInt(m_iNumber);
  // Read as signed, so a negative group number keeps its sign. Both Ids store their number in
  // m_iNumber, whatever the key was.
  if constexpr (Id == 92) cursor.Expect("Group:").ReadIntSigned(m_iNumber);
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
template <LONG Id>
const char* TrigValueOwnerTypeNumberCount<Id>::GetName() const {
  return Id == 88 ? "NumEntityPerformesAction" : "NumSelectedGroupEntity";
}
template <LONG Id>
void TrigValueOwnerTypeNumberCount<Id>::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  // The stream has the number before the place, although the text gives it after the place.
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iNumber});
  SerializeTriggerLocation(stream, m_Location);
}
template <LONG Id>
float TrigValueOwnerTypeNumberCount<Id>::Measure() {
  RandomPointInTriggerLocation(m_Location);
  const BYTE owner = CountLineCode(m_iOwner);
  if constexpr (Id == 88) return CountToFloat(TriggerCountPerformingAction(owner, m_iTypeIndex, m_Location, m_iNumber));
  return CountToFloat(TriggerCountInGroup(owner, m_iTypeIndex, m_Location, m_iNumber));
}
template class TrigValueOwnerTypeNumberCount<88>;
template class TrigValueOwnerTypeNumberCount<92>;

// ---- 91 ---------------------------------------------------------------------

void TrigValueNumOnProducedEntityType::ParseParams(ParamCursor& cursor) {
  // The type id is kept as written, without an index, because the queue count compares ids; the
  // stream therefore holds only two numbers before the place.
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
}
void TrigValueNumOnProducedEntityType::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId});
  SerializeTriggerLocation(stream, m_Location);
}
float TrigValueNumOnProducedEntityType::Measure() {
  // No point is drawn first, unlike in value 50: the place goes in as it was read.
  return CountToFloat(TriggerCountQueuedProduction(CountLineCode(m_iOwner), m_iTypeId, m_Location));
}

// ---- 94, 95 -----------------------------------------------------------------

template <LONG Id>
void TrigValueTwoTypeCount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner);
  if constexpr (Id == 94) {
    // Here m_iTypeId is the carrier and m_iOtherTypeId the item; for 95 they are the host and its
    // occupant.
    cursor.Expect("Type:").ReadInt(m_iTypeId).Expect("Item:").ReadInt(m_iOtherTypeId).Expect("at").ReadLocation(m_Location);
  } else {
    // The occupant's type comes after the place, behind the two separate words "is" and "Type:".
    cursor.Expect("in:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
    cursor.Expect("is").Expect("Type:").ReadInt(m_iOtherTypeId);
  }
  // Looked up after both branches, since 95 reads its second id last.
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
  m_iOtherTypeIndex = CountLineTypeIndex(m_iOtherTypeId);
}
template <LONG Id>
const char* TrigValueTwoTypeCount<Id>::GetName() const {
  return Id == 94 ? "NumItemOnEntitiesInArea" : "NumEntityGarrisoned";
}
template <LONG Id>
void TrigValueTwoTypeCount<Id>::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iOtherTypeId, &m_iOtherTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}
template <LONG Id>
float TrigValueTwoTypeCount<Id>::Measure() {
  const BYTE owner = CountLineCode(m_iOwner);
  // Only 94 draws a point; moving the draw above this branch would make 95 use up random numbers
  // as well.
  if constexpr (Id == 94) {
    RandomPointInTriggerLocation(m_Location);
    return CountToFloat(TriggerCountItems(owner, m_iTypeIndex, m_iOtherTypeIndex, m_Location));
  }
  // The place stands between the two indices here, but after both in TriggerCountItems.
  return CountToFloat(TriggerCountGarrisoned(owner, m_iTypeIndex, m_Location, m_iOtherTypeIndex));
}
template class TrigValueTwoTypeCount<94>;
template class TrigValueTwoTypeCount<95>;

// ---- 98, 99 -----------------------------------------------------------------

LONG TriggerAssignedAmount(float x) {
  // Must come first: comparisons with NaN are false, so it would otherwise reach the cast at the
  // end, which is undefined for it.
  if (std::isnan(x)) return 0;
  // As a float this limit rounds up to 2147483648. The next float below it is 2147483520, which
  // fits a LONG, so whatever passes can be cast.
  if (x >= 2147483647.0f) return 0x7FFFFFFF;
  // Written as a subtraction because 2147483648 alone does not fit a LONG.
  if (x <= -2147483648.0f) return static_cast<LONG>(-2147483647 - 1);
  // The cast cuts towards zero: 3.9 gives 3 and -3.9 gives -3.
  return static_cast<LONG>(x);
}

void TrigValueCreateEntityAmount::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("at").ReadLocation(m_Location);
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
void TrigValueCreateEntityAmount::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}
void TrigValueCreateEntityAmount::Assign(float x) {
  // The saved game already holds what an earlier assignment created.
  if (!TriggerWriteAllowed()) return;
  // Drawn before the amount is looked at, so an assignment of 0 creates nothing but still draws a
  // point.
  RandomPointInTriggerLocation(m_Location);
  const LONG amount = TriggerAssignedAmount(x);
  if (amount > 0) TriggerCreateEntities(CountLineCode(m_iOwner), m_iTypeIndex, m_Location, amount);
}

void TrigValueControlEntityAmount::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  // The order kind follows the first place directly, with no key of its own.
  cursor.Expect("from").ReadLocation(m_From).ReadInt(m_iKind);
  cursor.Expect("To").ReadLocation(m_To).Expect("Direction:").ReadFloat(m_fDirection);
  m_iTypeIndex = CountLineTypeIndex(m_iTypeId);
}
void TrigValueControlEntityAmount::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  // The stream order differs from the text: all whole numbers, then the direction, then both
  // places.
  SerializeLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iKind});
  SerializeTriggerFloat(stream, m_fDirection);
  SerializeTriggerLocation(stream, m_From);
  SerializeTriggerLocation(stream, m_To);
}
void TrigValueControlEntityAmount::Assign(float x) {
  if (!TriggerWriteAllowed()) return;
  // The start is drawn before the target; swapping the two would give each place the other's
  // random numbers.
  RandomPointInTriggerLocation(m_From);
  RandomPointInTriggerLocation(m_To);
  const LONG amount = TriggerAssignedAmount(x);
  // 0 must pass, because it means all matches: 2.7 orders the first 2, 0.5 is cut to 0 and orders
  // all, and -3 stops here.
  if (amount < 0) return;
  TriggerOrderEntitiesAmount(CountLineCode(m_iOwner), m_iTypeIndex, m_From, m_iKind, m_To, m_fDirection, amount);
}

// ---- 136 --------------------------------------------------------------------

void TrigValueIsUnitInLocation::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Type:").ReadUnitRef(m_iUnitNumber).ReadLocation(m_Location);
  // A first lookup for a freshly parsed line; Measure repeats it after a restore.
  m_Unit = FindTriggerUnit(m_iUnitNumber);
}
void TrigValueIsUnitInLocation::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  // The id's parts are not LONG, so they pass through the stream as LONG copies, which on a load
  // receive the saved values.
  LONG kind = m_Unit.kind;
  LONG slot = m_Unit.wId;
  LONG unique = static_cast<LONG>(m_Unit.uqId);
  SerializeLongs(stream, {&kind, &slot, &unique, &m_iUnitNumber});
  SerializeTriggerLocation(stream, m_Location);
  // Copied back in both directions. On a save this changes nothing, since each part returns to the
  // type it came from with the same bits.
  m_Unit.kind = static_cast<signed char>(kind);
  m_Unit.wId = static_cast<WORD>(slot);
  m_Unit.uqId = static_cast<DWORD>(unique);
}
float TrigValueIsUnitInLocation::Measure() {
  // The id from the stream is replaced by a fresh lookup before its first use. Clearing the flag
  // keeps later measurements from searching again.
  if (m_bRestored != 0) {
    m_Unit = FindTriggerUnit(m_iUnitNumber);
    m_bRestored = 0;
  }
  // Drawn even when the reference names no unit, so the use of random numbers does not depend on
  // the lookup.
  RandomPointInTriggerLocation(m_Location);
  return TriggerIsUnitInLocation(m_Unit, m_Location) ? 1.0f : 0.0f;
}
