/*
 * Runs radio transmissions and the marker actions that prepare them. Vision, signal, highlight and
 * delay actions do nothing visible themselves: each writes its data into one shared state and sets
 * a flag there. The next transmission that runs picks a sound variant, works out its length,
 * carries out the flagged effects, hands the showing to an installed function and clears the
 * flags. The state, with the position of each sound's variant sequence, is written to and read
 * from a stream, so a restored game goes on with the same picks.
 */
#include "triggers/TriggerTransmission.h"

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerEntityState.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/TriggerVision.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/scenario/Scenario.h"

PFN_TRIGGERSAMPLELENGTH g_pfnTriggerSampleLength = nullptr;
PFN_TRIGGERSHOWTRANSMISSION g_pfnTriggerShowTransmission = nullptr;

namespace {

// Stands in for the trigger component's state while there is none, so the functions here need no
// null check on it.
TriggerTransmissionState g_TransmissionOutsideGame;
CSoundDescTable* g_pTransmissionSounds = nullptr;

// The fixed sequences of the picks of two, three and four entries.
constexpr BYTE kPickOfTwo[64] = {1, 0, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0,
                                 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1,
                                 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1};
constexpr BYTE kPickOfThree[64] = {2, 1, 2, 1, 0, 1, 2, 1, 0, 2, 1, 2, 0, 2, 0, 1, 0, 2, 0, 1, 2, 1,
                                   0, 2, 0, 1, 2, 1, 2, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 2, 0, 2, 0,
                                   1, 2, 0, 1, 0, 2, 1, 2, 1, 0, 2, 1, 2, 1, 2, 0, 1, 0, 2, 0};
constexpr BYTE kPickOfFour[64] = {1, 3, 2, 0, 1, 0, 2, 0, 1, 3, 1, 3, 2, 3, 0, 3, 0, 2, 1, 0, 2, 1,
                                  0, 2, 3, 2, 3, 2, 1, 0, 3, 2, 3, 2, 1, 0, 1, 3, 1, 0, 3, 0, 2, 1,
                                  3, 1, 2, 0, 3, 2, 0, 2, 0, 2, 0, 2, 1, 0, 1, 3, 0, 2, 0, 2};

// Field order and widths must match ReadMarker. The kind is signed and widened with its sign, so
// -1 is written as 0xFFFFFFFF and read back as -1.
void WriteMarker(CXxxMemStream& stream, TriggerTransmissionMarker& marker) {
  XxxWriteDword(stream, static_cast<DWORD>(static_cast<LONG>(marker.unit.kind)));
  XxxWriteDword(stream, marker.unit.wId);
  XxxWriteDword(stream, marker.unit.uqId);
  XxxWriteDword(stream, marker.ucOwner);
  XxxWriteDword(stream, static_cast<DWORD>(marker.iTypeIndex));
  SerializeTriggerLocation(stream, marker.location);
  XxxWriteDword(stream, static_cast<DWORD>(marker.iValue));
}

DWORD ReadMarker(CXxxMemStream& stream, TriggerTransmissionMarker& marker) {
  const LONG kind = static_cast<LONG>(XxxReadDword(stream));
  const DWORD slot = XxxReadDword(stream);
  marker.unit.uqId = XxxReadDword(stream);
  const DWORD owner = XxxReadDword(stream);
  marker.iTypeIndex = static_cast<LONG>(XxxReadDword(stream));
  SerializeTriggerLocation(stream, marker.location);
  marker.iValue = static_cast<LONG>(XxxReadDword(stream));
  // The stream holds 32-bit values for narrower fields. Checking before the casts stops a slot of
  // 0x10001 from quietly becoming slot 1.
  if (kind < -128 || kind > 127 || slot > 0xFFFF || owner > 0xFF) return XXX_E_BADFORMAT;
  marker.unit.kind = static_cast<signed char>(kind);
  marker.unit.wId = static_cast<WORD>(slot);
  marker.ucOwner = static_cast<BYTE>(owner);
  // The id comes from the stored game, so it goes through the load's remapping, and only after all
  // its parts are filled in.
  RemapEntityId(g_pLoadRemap, &marker.unit);
  return XXX_OK;
}

// The player slots 0 to 11 whose player exists and plays for itself.
std::vector<BYTE> SlotsPlayingForThemselves() {
  std::vector<BYTE> slots;
  for (int slot = 0; slot < kTriggerNormalSlots; ++slot) {
    // A slot that resolves to another owner is left out, so its effect is not given a second time
    // beside that owner's.
    if (TriggerPlayerExists(slot) && ResolveTriggerOwner(static_cast<BYTE>(slot)) == slot)
      slots.push_back(static_cast<BYTE>(slot));
  }
  return slots;
}

// The codes an effect of the owner goes out for: each slot playing for
// itself for "any", else the owner.
std::vector<BYTE> MarkerCodes(BYTE owner) {
  if (owner == kTriggerPlayerAll || owner == kTriggerPlayerPlaying) return SlotsPlayingForThemselves();
  return {owner};
}

STriggerSelection MarkerSelection(BYTE code, LONG typeIndex) {
  STriggerSelection selection;
  selection.ucOwner = code;
  selection.iTypeIndex = typeIndex;
  selection.bCategoryTest = false;
  return selection;
}

void GiveTransmissionVision(const TriggerTransmissionState& state) {
  if (!state.visionLocation.mpPos.IsValid()) return;
  // Seconds set by the marker win: 5 gives 5000 ms. Zero means the whole transmission, so iTotalMs
  // has to be set before this is called; a negative total counts as 0.
  const DWORD duration = state.iVisionSeconds != 0 ? static_cast<DWORD>(state.iVisionSeconds) * 1000u
                                                   : static_cast<DWORD>(std::max<LONG>(state.iTotalMs, 0));
  // The human players see the place: the same markers on every machine,
  // whichever player a machine plays.
  for (BYTE slot : SlotsPlayingForThemselves()) {
    if (TriggerPlayerSlotUse(slot, 1, 0) != 0.0f) TriggerGiveVision(slot, state.visionLocation, duration);
  }
}

// A unit that still resolves gets the signal itself. If there is none, each unit of the type at
// the place gets one, so 3 codes and 4 matching units make 12 signals.
void SendTransmissionSignals(const TriggerTransmissionMarker& signal) {
  const BYTE owner = ResolveTriggerOwner(signal.ucOwner);
  for (BYTE code : MarkerCodes(owner)) {
    if (ResolveTriggerUnit(signal.unit) != nullptr) {
      TriggerSendMinimapSignalUnit(code, signal.iValue, signal.unit);
      continue;
    }
    ForEachEntityInLocation(MarkerSelection(owner, signal.iTypeIndex), signal.location, [&](SEntity* entity) {
      TriggerSendMinimapSignalUnit(code, signal.iValue, entity->Id);
      return true;
    });
  }
}

// A unit that resolves blinks alone and ends the work, even when no highlight function is
// installed. The marker's value is used only for the search by type and place.
void HighlightTransmissionUnits(const TriggerTransmissionMarker& highlight) {
  const BYTE owner = ResolveTriggerOwner(highlight.ucOwner);
  if (SEntity* entity = ResolveTriggerUnit(highlight.unit)) {
    if (g_pfnTriggerStartHighlight != nullptr) g_pfnTriggerStartHighlight(entity, kTriggerHighlightBlinking);
    return;
  }
  for (BYTE code : MarkerCodes(owner))
    TriggerHighlightEntities(code, highlight.iTypeIndex, highlight.location, highlight.iValue, 0, 1);
}

}  // namespace

// Keeps the list sorted by sound with no sound twice, which ReadTriggerTransmission insists on. A
// sound not seen before starts at 0. The reference is good only until the next insertion, which
// may move the entries.
DWORD& TriggerTransmissionState::CursorOf(DWORD sound) {
  auto at = std::lower_bound(cursors.begin(), cursors.end(), sound,
                             [](const std::pair<DWORD, DWORD>& entry, DWORD id) { return entry.first < id; });
  if (at == cursors.end() || at->first != sound) at = cursors.insert(at, {sound, 0u});
  return at->second;
}

TriggerTransmissionState& GetTriggerTransmissionState() {
  return g_pScenarioTriggers != nullptr ? g_pScenarioTriggers->m_Transmission : g_TransmissionOutsideGame;
}

void WriteTriggerTransmission(CXxxMemStream& stream, const TriggerTransmissionState& state) {
  // WriteMarker takes its marker by non-const reference, so the writing works on a copy and the
  // caller's state stays const.
  TriggerTransmissionState copy = state;
  const BYTE tag = kTriggerTransmissionTag;
  stream.Write(&tag, 1);
  // The reader refuses any bit outside the mask, so none may be written.
  XxxWriteDword(stream, copy.dwFlags & kTransmissionFlagMask);
  SerializeTriggerLocation(stream, copy.visionLocation);
  XxxWriteDword(stream, static_cast<DWORD>(copy.iVisionSeconds));
  WriteMarker(stream, copy.signal);
  WriteMarker(stream, copy.highlight);
  XxxWriteDword(stream, static_cast<DWORD>(copy.iDelayMs));
  XxxWriteDword(stream, static_cast<DWORD>(copy.iTotalMs));
  XxxWriteDword(stream, static_cast<DWORD>(copy.cursors.size()));
  for (const auto& [sound, cursor] : copy.cursors) {
    XxxWriteDword(stream, sound);
    XxxWriteDword(stream, cursor);
  }
}

bool TriggerTransmissionFollows(const CXxxMemStream& stream) {
  // Looks at the next byte without moving the position, so a stream without this block can be read
  // on as if nothing happened. The remaining count is tested first to stay inside the buffer.
  return stream.GetRemaining() != 0 && stream.GetBase()[stream.GetPosition()] == kTriggerTransmissionTag;
}

// Starts from a cleared state and reads in the order of WriteTriggerTransmission. After an error
// the state is partly filled, and the caller should not go on with it.
DWORD ReadTriggerTransmission(CXxxMemStream& stream, TriggerTransmissionState& state) {
  state = TriggerTransmissionState{};
  BYTE tag = 0;
  stream.Read(&tag, 1);
  if (tag != kTriggerTransmissionTag) return XXX_E_BADFORMAT;
  state.dwFlags = XxxReadDword(stream);
  if ((state.dwFlags & ~kTransmissionFlagMask) != 0) return XXX_E_BADFORMAT;
  SerializeTriggerLocation(stream, state.visionLocation);
  state.iVisionSeconds = static_cast<LONG>(XxxReadDword(stream));
  if (const DWORD result = ReadMarker(stream, state.signal); result != XXX_OK) return result;
  if (const DWORD result = ReadMarker(stream, state.highlight); result != XXX_OK) return result;
  state.iDelayMs = static_cast<LONG>(XxxReadDword(stream));
  state.iTotalMs = static_cast<LONG>(XxxReadDword(stream));
  const DWORD count = XxxReadDword(stream);
  // The count is checked against the limit before it is multiplied and used to reserve memory.
  if (count > kTriggerTransmissionCursorLimit) return XXX_E_BADFORMAT;
  stream.EnsureReadable(count * 8u);
  state.cursors.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD sound = XxxReadDword(stream);
    const DWORD cursor = XxxReadDword(stream);
    // Sounds must rise strictly, since CursorOf finds them by binary search. The sequence 3, 7, 7
    // fails at the second 7.
    if (!state.cursors.empty() && sound <= state.cursors.back().first) return XXX_E_BADFORMAT;
    state.cursors.emplace_back(sound, cursor);
  }
  return XXX_OK;
}

// The pick depends on nothing but the cursor and n, so machines with equal cursors get equal
// variants. The cursor moves on with each pick, and n below 2 comes back unchanged without moving
// it.
DWORD PickRandomVariant(DWORD& cursor, DWORD n) {
  if (n < 2) return n;
  if (n <= 4) {
    // Stepping comes before reading, so a fresh cursor of 0 reads entry 1: variant 0 of two, 1 of
    // three, 3 of four. The remainder also brings any restored cursor value into the table.
    cursor = (cursor + 1u) % 64u;
    const BYTE* sequence = n == 2 ? kPickOfTwo : n == 3 ? kPickOfThree : kPickOfFour;
    return sequence[cursor];
  }
  // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere. From cursor 0
  // the new cursor is 1585799; its remainder by 32767 is 12983, which gives variant 3 of 5.
  cursor = cursor * 880951u + 1585799u;
  return (cursor % 32767u) % n;
}

// Hands back the table used before so that the caller can put it back. Null returns
// FindTriggerSound to the scenario's table.
CSoundDescTable* SetTriggerSoundTable(CSoundDescTable* table) {
  CSoundDescTable* previous = g_pTransmissionSounds;
  g_pTransmissionSounds = table;
  return previous;
}

SoundDesc* FindTriggerSound(LONG number) {
  // Trigger lines count sounds from 1 and the table from 0: number 1 is index 0, and zero or a
  // negative number is no sound.
  if (number < 1) return nullptr;
  CSoundDescTable* table = g_pTransmissionSounds;
  if (table == nullptr) table = GetScenarioSoundTable();
  if (table == nullptr) {
    // The game data's descriptors, as the sound front looks them up.
    static CSoundDescTable s_GameSounds(&g_GameData.m_SoundEvents);
    table = &s_GameSounds;
  }
  return table->GetByIndex(static_cast<int>(number - 1));
}

LONG PerformTriggerTransmission(bool inGame, LONG sound, LONG portraitType, const std::string& text, LONG durationMs,
                                bool last, bool narrator) {
  // Leaves before touching the shared state, so markers set for this transmission stay flagged for
  // the next one that does run.
  if (inGame != IsTriggerAnimationPlaying()) return -1;
  TriggerTransmissionState& state = GetTriggerTransmissionState();
  // The sound's entry and its length in the data.
  LONG variant = -1;
  DWORD sampleMs = 0;
  if (const SoundDesc* desc = FindTriggerSound(sound)) {
    const int entries = desc->sounds.GetCount();
    // A single entry is settled here because PickRandomVariant would answer 1 for it, which is
    // past the only index. No entries leave the variant at -1.
    if (entries == 1) variant = 0;
    if (entries >= 2) variant = static_cast<LONG>(PickRandomVariant(state.CursorOf(static_cast<DWORD>(sound)),
                                                                    static_cast<DWORD>(entries)));
    if (variant >= 0 && g_pfnTriggerSampleLength != nullptr) sampleMs = g_pfnTriggerSampleLength(desc->sounds[variant]);
  }
  // A duration in the line replaces the sample's length, and the delay is added to either:
  // duration 0, a sample of 4200 ms and a delay of 500 ms make 4700. With no duration and no
  // sample length the base is 0.
  LONG total = durationMs != 0 ? durationMs : static_cast<LONG>(sampleMs);
  if ((state.dwFlags & kTransmissionDelaySet) != 0) total += state.iDelayMs;
  // Must be stored before the vision is given, which falls back on this total.
  state.iTotalMs = total;
  if ((state.dwFlags & kTransmissionVisionSet) != 0) GiveTransmissionVision(state);
  if ((state.dwFlags & kTransmissionSignalSet) != 0) SendTransmissionSignals(state.signal);
  if ((state.dwFlags & kTransmissionHighlightSet) != 0) HighlightTransmissionUnits(state.highlight);
  if (g_pfnTriggerShowTransmission != nullptr) {
    STriggerTransmissionShow show;
    show.bInGame = inGame;
    show.iSound = sound;
    show.iVariant = variant;
    show.iPortraitType = portraitType;
    show.text = text;
    show.iTotalMs = total;
    show.bLast = last;
    show.bNarrator = narrator;
    g_pfnTriggerShowTransmission(show);
  }
  // Each marker serves one transmission. Its values stay in the state but count for nothing until
  // an action sets the flag again.
  state.dwFlags = 0;
  return total;
}

// ---- The marker actions.

void TrigActionTransmissionVision::ParseParams(ParamCursor& cursor) {
  cursor.Expect("at").ReadLocation(m_Location).Expect("Duration:").ReadInt(m_iDuration).Expect("sec");
}

void TrigActionTransmissionVision::Execute() {
  TriggerTransmissionState& state = GetTriggerTransmissionState();
  // The place keeps the point it has.
  state.visionLocation = m_Location;
  // A second vision action before the transmission replaces the first, as there is room for one
  // place only.
  state.iVisionSeconds = m_iDuration;
  state.dwFlags |= kTransmissionVisionSet;
}

void TrigActionTransmissionVision::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerLong(stream, m_iDuration);
}

template <LONG Id>
void TrigActionTransmissionMarker<Id>::ParseParams(ParamCursor& cursor) {
  cursor.ReadUnitRef(m_Unit.iNumber).Expect("and").Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("in").ReadLocation(m_Location);
  // Only the highlight line has a word before its last number; the signal line gives the number
  // directly.
  if constexpr (Id == 230) cursor.Expect("Num:");
  cursor.ReadInt(m_iValue);
  m_iTypeIndex = GetEntityTypeIndexByUniqueId(static_cast<DWORD>(m_iTypeId));
  m_Unit.Find();
}

template <LONG Id>
void TrigActionTransmissionMarker<Id>::Execute() {
  // After a restore the unit is looked up again, once, at the first run. Clearing the mark keeps
  // later runs from repeating the search.
  if (this->m_bRestored != 0) {
    m_Unit.Find();
    this->m_bRestored = 0;
  }
  TriggerTransmissionState& state = GetTriggerTransmissionState();
  TriggerTransmissionMarker& marker = Id == 229 ? state.signal : state.highlight;
  // The id is kept, not a pointer, because the unit may be gone by the time the transmission runs;
  // the effect then falls back on type and place.
  marker.unit = m_Unit.id;
  marker.ucOwner = static_cast<BYTE>(m_iOwner & 0xFF);
  marker.iTypeIndex = m_iTypeIndex;
  marker.location = m_Location;
  marker.iValue = m_iValue;
  state.dwFlags |= Id == 229 ? kTransmissionSignalSet : kTransmissionHighlightSet;
}

template <LONG Id>
void TrigActionTransmissionMarker<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerUnitRef(stream, m_Unit);
  for (LONG* field : {&m_iOwner, &m_iTypeId, &m_iTypeIndex}) SerializeTriggerLong(stream, *field);
  SerializeTriggerLocation(stream, m_Location);
  SerializeTriggerLong(stream, m_iValue);
}

// The member bodies stand in this source file, so the two ids in use are instantiated here.
// Another id would need its own line to link.
template class TrigActionTransmissionMarker<229>;
template class TrigActionTransmissionMarker<230>;

void TrigActionTransmissionDelay::ParseParams(ParamCursor& cursor) {
  cursor.Expect("After:").ReadInt(m_iDelay).Expect("ms");
}

void TrigActionTransmissionDelay::Execute() {
  TriggerTransmissionState& state = GetTriggerTransmissionState();
  // Replaces an earlier delay instead of adding to it: 300 and then 500 delay the next
  // transmission by 500 ms.
  state.iDelayMs = m_iDelay;
  state.dwFlags |= kTransmissionDelaySet;
}

void TrigActionTransmissionDelay::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iDelay);
}
