/*
 * Turns the parameter text of player, team and population trigger lines into numbers, and later
 * answers or applies them. ParseParams fills the fields through the cursor, SerializeFields passes
 * them to a stream after those of the base class, and Evaluate, Assign or Execute hands them to
 * the Trigger functions that reach the game state. Parsing has to come first, since the later
 * steps work from the stored fields and not from the text. Entity type ids are turned into indices
 * during parsing, while teams are looked up through g_pScenarioTriggers at the moment of
 * execution.
 */
#include "triggers/elements/PlayerElements.h"

#include <initializer_list>

#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerVariables.h"
#include "triggers/TriggerVision.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/EntityTypes.h"

namespace {

// Keeps the low byte alone, so larger numbers wrap instead of being held at a limit: 255 stays
// 255, 256 becomes 0 and 300 becomes 44.
BYTE Code(LONG player) { return static_cast<BYTE>(player & 0xFF); }

// The parsers call this once and store the result, so evaluating a value needs no search by id.
LONG TypeIndexOf(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }

// The order of the list is the order in the stream, so moving an entry changes the layout.
// Pointers are listed because the elements of an initializer_list are const copies; plain numbers
// would cut the link to the fields.
void Longs(CXxxMemStream& stream, std::initializer_list<LONG*> fields) {
  for (LONG* field : fields) SerializeTriggerLong(stream, *field);
}

// Null when no scenario triggers exist, when they have no variable table, or when the table gives
// no team for the number; callers must test the result.
TriggerTeam* TeamOf(LONG team) {
  TriggerVariableTable* table = g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->GetVariables() : nullptr;
  return table != nullptr ? table->GetTeam(team) : nullptr;
}

}  // namespace

// ---- Values ----------------------------------------------------------------------

void TrigValueResource::ParseParams(ParamCursor& cursor) {
  // The resource number has no key of its own and is simply the next item. With "PLAYER 2 5" the
  // player is 2 and the resource 5; with "2 5" the missing key makes the player 0 and leaves the
  // position, so the resource becomes 2.
  cursor.Expect("Player").ReadInt(m_iPlayer).ReadInt(m_iResource);
}
void TrigValueResource::SerializeFields(CXxxMemStream& stream) {
  // The base class's fields go first, then this element's own; the other elements here keep the
  // same order.
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iResource});
}
void TrigValueResource::Assign(float x) {
  // While writing is not allowed the assignment is dropped silently and the resource keeps its
  // amount.
  if (TriggerWriteAllowed()) TriggerSetResource(Code(m_iPlayer), m_iResource, x);
}
float TrigValueResource::Evaluate() { return TriggerGetResource(Code(m_iPlayer), m_iResource); }

void TrigValueHarvestedResource::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).ReadInt(m_iResource);
}
void TrigValueHarvestedResource::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iResource});
}
float TrigValueHarvestedResource::Evaluate() { return TriggerGetHarvested(Code(m_iPlayer), m_iResource); }

template <LONG Id>
void TrigValueTypeCount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId);
  // Must follow the reading of the id. A missing "Type:" gives id 0, and an id of no type gives
  // index 0.
  m_iTypeIndex = TypeIndexOf(m_iTypeId);
}
template <LONG Id>
void TrigValueTypeCount<Id>::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  // The derived index travels beside the id it came from, so the two have to be kept in step
  // wherever one is changed.
  Longs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
}
template <LONG Id>
float TrigValueTypeCount<Id>::Evaluate() {
  const int counter = Id == 56 ? kTypeCounterKilled : kTypeCounterLost;
  return TriggerGetTypeCounter(Code(m_iPlayer), static_cast<WORD>(m_iTypeIndex), counter);
}
// The template bodies stand in this source file, so other sources can link only to the ids
// instantiated here; a new id needs its own line.
template class TrigValueTypeCount<56>;
template class TrigValueTypeCount<61>;

template <LONG Id>
void TrigValueCategoryCount<Id>::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Category:").ReadInt(m_iCategory);
  // The cursor keeps its position and its missing-key flag between statements, so this goes on
  // exactly where the chain above stopped.
  cursor.Expect("TerrainType:").ReadInt(m_iTerrain);
}
template <LONG Id>
void TrigValueCategoryCount<Id>::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iCategory, &m_iTerrain});
}
template <LONG Id>
float TrigValueCategoryCount<Id>::Evaluate() {
  // The last argument is true for 63 and false for 64; the evaluation of the two lines differs in
  // nothing else.
  return TriggerGetCategoryCount(Code(m_iPlayer), m_iCategory, m_iTerrain, Id == 63);
}
template class TrigValueCategoryCount<63>;
template class TrigValueCategoryCount<64>;

void TrigValueNumProducedEntityCategory::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iPlayer).Expect("Category:").ReadInt(m_iCategory);
  cursor.Expect("TerrainType:").ReadInt(m_iTerrain);
}
void TrigValueNumProducedEntityCategory::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iCategory, &m_iTerrain});
}
float TrigValueNumProducedEntityCategory::Evaluate() {
  return TriggerGetProducedCategoryCount(Code(m_iPlayer), m_iCategory, m_iTerrain);
}

void TrigValueNumProducedEntityType::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId);
  // Index 0, the result for an unknown id, is what Evaluate tests for before it asks for a
  // counter.
  m_iTypeIndex = TypeIndexOf(m_iTypeId);
}
void TrigValueNumProducedEntityType::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
}
float TrigValueNumProducedEntityType::Evaluate() {
  // A type id that names no type (index 0) counts nothing: the row of type
  // 0 holds the totals of the kills and losses, not a type's.
  if (m_iTypeIndex <= 0) return 0.0f;
  return TriggerGetTypeCounter(Code(m_iPlayer), static_cast<WORD>(m_iTypeIndex), kTypeCounterTotal);
}

void TrigValueGetNumPlayers::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Relation:").ReadInt(m_iRelation);
}
void TrigValueGetNumPlayers::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iRelation});
}
float TrigValueGetNumPlayers::Evaluate() { return TriggerGetNumPlayers(Code(m_iPlayer), m_iRelation); }

void TrigValueCollectiveExperience::ParseParams(ParamCursor& cursor) {
  // A key that is found does not clear the flag of one missed before it. If "to" is absent, the
  // player reads as 0 even though "Player" matched.
  cursor.Expect("to").Expect("Player").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId);
  m_iTypeIndex = TypeIndexOf(m_iTypeId);
}
void TrigValueCollectiveExperience::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
}
float TrigValueCollectiveExperience::Evaluate() {
  return TriggerGetCollectiveExperience(Code(m_iPlayer), static_cast<WORD>(m_iTypeIndex));
}

void TrigValuePlayerSlotUse::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Nr:").ReadInt(m_iSlot).Expect("UsedBy").ReadInt(m_iUsedBy);
  cursor.Expect("AIDifficulty").ReadInt(m_iDifficulty);
}
void TrigValuePlayerSlotUse::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iSlot, &m_iUsedBy, &m_iDifficulty});
}
// The slot is passed as the whole number and not cut to a byte as player codes are, so 256 stays
// 256 here.
float TrigValuePlayerSlotUse::Evaluate() { return TriggerPlayerSlotUse(m_iSlot, m_iUsedBy, m_iDifficulty); }

void TrigValuePlayerSlotStatus::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Nr:").ReadInt(m_iSlot).Expect("Status").ReadInt(m_iStatus);
}
void TrigValuePlayerSlotStatus::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iSlot, &m_iStatus});
}
float TrigValuePlayerSlotStatus::Evaluate() { return TriggerPlayerSlotStatus(m_iSlot, m_iStatus); }

void TrigValueGetPlayerRelation::ParseParams(ParamCursor& cursor) {
  // One missing word can empty the whole line. In "PLAYER 1 AND PLAYER 2 IS 1" the absent
  // "between" makes the first player 0 and leaves the position before the 1; "and", "Player" and
  // "is" then lie too far ahead to match, so the second player and the relation are 0 too.
  cursor.Expect("between").Expect("Player").ReadInt(m_iPlayerA).Expect("and").Expect("Player").ReadInt(m_iPlayerB);
  cursor.Expect("is").ReadInt(m_iRelation);
}
void TrigValueGetPlayerRelation::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayerA, &m_iPlayerB, &m_iRelation});
}
float TrigValueGetPlayerRelation::Evaluate() {
  return TriggerGetPlayerRelation(Code(m_iPlayerA), Code(m_iPlayerB), m_iRelation);
}

void TrigValuePlayerNation::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("is").ReadInt(m_iNation);
}
void TrigValuePlayerNation::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iNation});
}
float TrigValuePlayerNation::Evaluate() { return TriggerPlayerNation(Code(m_iPlayer), m_iNation); }

void TrigValueSupplyMax::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Race:").ReadInt(m_iKind);
}
void TrigValueSupplyMax::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iKind});
}
void TrigValueSupplyMax::Assign(float x) {
  // Guarded like the resource assignment: without permission to write, the maximum stays as it
  // was.
  if (TriggerWriteAllowed()) TriggerSetSupplyMax(Code(m_iPlayer), m_iKind, x);
}
float TrigValueSupplyMax::Evaluate() { return TriggerGetSupplyMax(Code(m_iPlayer), m_iKind); }

void TrigValueIsEntityAttacked::ParseParams(ParamCursor& cursor) {
  cursor.Expect("by").Expect("Player:").ReadInt(m_iPlayer).Expect("Owner:").ReadInt(m_iOwner);
  cursor.Expect("Indirectattack:").ReadInt(m_iIndirect);
}
void TrigValueIsEntityAttacked::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iOwner, &m_iIndirect});
}

// ---- Actions ----------------------------------------------------------------------

template <LONG Id>
void TrigActionTeamMember<Id>::ParseParams(ParamCursor& cursor) {
  // The expected word depends on the id, "to" for 75 and "from" for 76. The wrong one counts as a
  // missing key, so the team number reads as 0.
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect(Id == 75 ? "to" : "from").Expect("Team").ReadInt(m_iTeam);
}
template <LONG Id>
void TrigActionTeamMember<Id>::Execute() {
  const BYTE code = Code(m_iPlayer);
  // Codes 251 to 255 change no team. The test sees the byte, so a written 511 is refused as 255,
  // while 256 passes as player 0.
  if (code >= 251) return;
  TriggerTeam* team = TeamOf(m_iTeam);
  if (team == nullptr) return;
  // The code is resolved only after both early returns; the team receives the resolved player, not
  // the number written in the line.
  const BYTE player = ResolveTriggerOwner(code);
  if (Id == 75)
    team->Add(player);
  else
    team->Remove(player);
}
template <LONG Id>
void TrigActionTeamMember<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iTeam});
}
template class TrigActionTeamMember<75>;
template class TrigActionTeamMember<76>;

void TrigActionSetPlayerResource::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Gold:").ReadInt(m_iGold);
  // A key left out means 0, not "unchanged". "PLAYER 1 GOLD: 500 GEM: 20" gives 500 gold, 0 wood
  // and 20 gems, since the failed "Wood:" leaves the position for "Gem:", and Execute passes on
  // all three amounts.
  cursor.Expect("Wood:").ReadInt(m_iWood).Expect("Gem:").ReadInt(m_iGems);
}
void TrigActionSetPlayerResource::Execute() {
  SetTriggerPlayerResources(Code(m_iPlayer), static_cast<float>(m_iGold), static_cast<float>(m_iWood),
                            static_cast<float>(m_iGems));
}
void TrigActionSetPlayerResource::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iGold, &m_iWood, &m_iGems});
}

void TrigActionSetPlayerRelation::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayerA).Expect("to").Expect("Player").ReadInt(m_iPlayerB);
  cursor.Expect("is").ReadInt(m_iRelation);
}
void TrigActionSetPlayerRelation::Execute() {
  const BYTE relation = Code(m_iRelation);
  // The relation is set once in each direction, so both players hold the same one towards each
  // other.
  TriggerSetPlayerRelation(Code(m_iPlayerA), Code(m_iPlayerB), relation);
  TriggerSetPlayerRelation(Code(m_iPlayerB), Code(m_iPlayerA), relation);
}
void TrigActionSetPlayerRelation::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayerA, &m_iPlayerB, &m_iRelation});
}

void TrigActionSetTeamRelation::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Team").ReadInt(m_iTeamA).Expect("to").Expect("Team").ReadInt(m_iTeamB);
  cursor.Expect("is").ReadInt(m_iRelation);
}
void TrigActionSetTeamRelation::Execute() {
  const TriggerTeam* a = TeamOf(m_iTeamA);
  const TriggerTeam* b = TeamOf(m_iTeamB);
  // Both teams are checked before anything is written, so an unknown team cannot leave a relation
  // set on one side only.
  if (a == nullptr || b == nullptr) return;
  const BYTE relation = Code(m_iRelation);
  a->SetRelationTo(*b, relation);
  b->SetRelationTo(*a, relation);
}
void TrigActionSetTeamRelation::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iTeamA, &m_iTeamB, &m_iRelation});
}

void TrigActionSetPlayerColor::ParseParams(ParamCursor& cursor) {
  // Read with its sign, so a colour of -1 reaches TriggerSetPlayerColor as -1; ReadInt would turn
  // it into 0.
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Color:").ReadIntSigned(m_iColor);
}
void TrigActionSetPlayerColor::Execute() { TriggerSetPlayerColor(Code(m_iPlayer), m_iColor); }
void TrigActionSetPlayerColor::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iColor});
}

void TrigActionSetAgressionRange::ParseParams(ParamCursor& cursor) {
  // Expect upper-cases its keys, so the small "player" here matches the same text as "Player" does
  // elsewhere.
  cursor.Expect("for").Expect("player").ReadInt(m_iPlayer);
}
void TrigActionSetAgressionRange::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer});
}

void TrigValueLiveEntityAmount::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId);
  m_iTypeIndex = TypeIndexOf(m_iTypeId);
}
void TrigValueLiveEntityAmount::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
}
float TrigValueLiveEntityAmount::Evaluate() { return TriggerCountLiveEntities(Code(m_iPlayer), m_iTypeIndex); }

void TrigValueLiveEntityCategory::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("Category:").ReadInt(m_iCategory);
  cursor.Expect("TerrainType:").ReadInt(m_iTerrain);
}
void TrigValueLiveEntityCategory::SerializeFields(CXxxMemStream& stream) {
  ValueLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer, &m_iCategory, &m_iTerrain});
}
float TrigValueLiveEntityCategory::Evaluate() {
  return TriggerCountLiveCategory(Code(m_iPlayer), m_iCategory, m_iTerrain);
}

void TrigActionGiveVision::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Player").ReadInt(m_iPlayer).Expect("at").ReadLocation(m_Location);
  // Without a readable quoted name the location keeps its earlier content. The closing "sec" only
  // steps over the unit; no value follows it, so its absence changes no field.
  cursor.Expect("duration:").ReadInt(m_iDuration).Expect("sec");
}
void TrigActionGiveVision::Execute() {
  // The marker stands above the ground of its point.
  m_Location.mpPos.sp.level = 100;
  // The height goes into the element's own location, in both forms of the point, and must be set
  // before the call below. Running the action again stores the same numbers.
  m_Location.mpPos.fp.z = 100.0f;
  // The duration is written in seconds and passed on in thousandths: 30 becomes 30000. The 32-bit
  // product has room for up to 4294967 seconds.
  TriggerGiveVision(Code(m_iPlayer), m_Location, static_cast<DWORD>(m_iDuration) * 1000u);
}
void TrigActionGiveVision::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  Longs(stream, {&m_iPlayer});
  // The location stands between the player and the duration in the stream, which is why the
  // numbers are written in two calls.
  SerializeTriggerLocation(stream, m_Location);
  Longs(stream, {&m_iDuration});
}
