/*
 * Links an army to the tactic that gives it orders, moves units of other armies into it, and
 * builds the campaign variant from units standing at a place. AttachArmy sets up the link in both
 * directions; position queries and reinforcement then go through a weak handle, which can turn up
 * empty, so its result is tested before use. Saving runs through SerializeState from the base
 * down, while loading runs through the constructors in the same order, with one SaveLoad per class
 * serving both. Two free functions format debug text and fit it into the caller's buffer.
 */
#include "ai/army/AITacticsArmy.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <locale.h>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/entities/AIEntity.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/objects/XxxMemStream.h"
#include "files/DebugCentre.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"

namespace {
AI_DEFINE_CREATOR(g_AITacticsArmyCreator, CAITactics_Army);
AI_DEFINE_CREATOR(g_AITacticsCampaignArmyCreator, CAITactics_Campaign_Army);
}  // namespace

void AIAppendDebugFormat(std::string& text, const char* format, ...) {
  char chunk[CAITactics_Campaign_Army::kDebugChunk];
  // The C locale's decimal point, whatever the process set.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  // uselocale switches the calling thread alone, so number formatting in other threads is not
  // disturbed. If newlocale failed, the text is formatted in the current locale.
  locale_t previous = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(chunk, sizeof chunk, format, args);
  va_end(args);
  if (c != static_cast<locale_t>(0)) {
    // The old locale must be back in place before the new one is freed, because a locale in use
    // may not be released.
    uselocale(previous);
    freelocale(c);
  }
  // vsnprintf answers the length the whole text would have had, or a negative value on error. A
  // result of 1500 for the 1024-byte chunk means 1023 valid characters, and that is the number
  // appended.
  if (length <= 0) return;
  text.append(chunk, static_cast<std::size_t>(length) < sizeof chunk ? static_cast<std::size_t>(length)
                                                                      : sizeof chunk - 1);
}

int AICopyDebugText(const std::string& text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  std::string fitted;
  // One byte is held back for the terminator; a size of 1 leaves a limit of 0, so just the
  // terminating zero has room.
  AppendWholeLines(fitted, text, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, fitted.data(), fitted.size());
  buffer[fitted.size()] = '\0';
  return static_cast<int>(fitted.size());
}

// ---- The army tactic.

CAITactics_Army::CAITactics_Army(CAIPlayer* player, CAIP_Army* army, DWORD interval) {
  // The army may be null because derived tactics gather, find or create theirs later, in their own
  // constructor bodies.
  InitThink(player, interval);
  if (army != nullptr) AttachArmy(army);
}

// The base constructor has already taken its record from the stream, so only the two fields behind
// it are read here.
CAITactics_Army::CAITactics_Army(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) { SaveLoad(stream); }

CAIP_Army* CAITactics_Army::GetArmy() const { return m_hArmy.Get(); }

CAIP_Army* CAITactics_Army::AttachArmy(CAIP_Army* army) {
  // The handle is set before SetOrder, so the tactic already names the army when the army takes it
  // as its order object. Null just clears the handle.
  m_hArmy = CAIHandle<CAIP_Army>(army);
  if (army != nullptr) army->SetOrder(this);
  return army;
}

MapPos* CAITactics_Army::GetLeadMapPos(MapPos* out) const {
  if (const CAIP_Army* army = GetArmy()) return army->GetLeadMapPos(out);
  *out = MapPos();
  return out;
}

MapPos* CAITactics_Army::GetMapPos(MapPos* out) const {
  if (const CAIP_Army* army = GetArmy()) return army->GetMapPos(out);
  *out = MapPos();
  return out;
}

MapPos* CAITactics_Army::GetAltMapPos(MapPos* out) const {
  if (const CAIP_Army* army = GetArmy()) return army->GetAltMapPos(out);
  *out = MapPos();
  return out;
}

CellPos* CAITactics_Army::xmGetPos(CellPos* out) const {
  if (const CAIP_Army* army = GetArmy()) return army->xmGetPos(out);
  *out = CellPos();
  return out;
}

float CAITactics_Army::xmGetRadius() const {
  const CAIP_Army* army = GetArmy();
  return army != nullptr ? army->xmGetRadius() : 0.0f;
}

CAIP_Army* CAITactics_Army::ReinforcementTarget() {
  // With a live army the units go to a supply army made from it, not straight into it. Without
  // one, CreateOwnArmy is an empty hook in this class, so the answer stays null unless a derived
  // class attaches an army there.
  if (CAIP_Army* army = GetArmy()) return army->CreateSupplyArmy();
  CreateOwnArmy();
  return GetArmy();
}

void CAITactics_Army::ReinforceFrom(const CXxxObjectHandle& source, DWORD minCount, float minPower, DWORD delay,
                                    DWORD classFilter) {
  CAIP_Army* from = CAIHandle<CAIP_Army>(source).Get();
  if (from == nullptr) return;
  const DWORD now = GetTime();
  const DWORD count = from->CountClass(classFilter);
  // With a last time of 10000 and a delay of 5000, a call at 12000 goes on only if the count or
  // the power reaches its minimum; from 15000 on it goes on whatever the two are.
  if (now < m_dwLastReinforceTime + delay && from->GetPower(classFilter, false) < minPower && count < minCount)
    return;
  // Stamped before the target is known, so a call that finds no army to fill also uses up the
  // delay.
  m_dwLastReinforceTime = now;
  if (count == 0) return;
  CAIP_Army* target = ReinforcementTarget();
  if (target == nullptr || target == from) return;
  from->TransferUnits(target, 0.0f, classFilter, false);
}

DWORD CAITactics_Army::AbsorbArmy(CAIP_Army* source) {
  // An empty source is turned away before ReinforcementTarget runs, since that call can create a
  // supply army that would get no units.
  if (source == nullptr || source->CountClass(kClassAll) == 0) return 0;
  CAIP_Army* target = ReinforcementTarget();
  if (target == nullptr || target == source) return 0;
  return source->TransferUnits(target, 0.0f, kClassAll, false);
}

void CAITactics_Army::SaveLoad(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwLastReinforceTime);
  SerializeWeakReference(stream, m_hArmy.GetRaw());
}

void CAITactics_Army::SerializeState(CXxxMemStream& stream) {
  // Loading skips the base part because the constructor chain has read it.
  if (stream.IsSaving()) CAITactics::SerializeState(stream);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Army::Create(CXxxMemStream& stream) { return AICreateFromStream<CAITactics_Army>(stream); }

// ---- The campaign army.

CAITactics_Campaign_Army::CAITactics_Campaign_Army(CAIPlayer* player, const CAILocation& location,
                                                   CAIArmyComposition* composition, const char* campaignName,
                                                   DWORD flags)
    : CAITactics_Army(player, nullptr, kThinkInterval), m_dwFlags(flags), m_Location(location) {
  // Gathering comes first because it creates and attaches the army that is handed to the
  // composition below. With kFlagNoGather set no army is made, and the composition receives null.
  GatherUnits(m_Location, campaignName);
  m_hComposition = CAIHandle<CAIArmyComposition>(composition);
  if (CAIArmyComposition* live = m_hComposition.Get()) {
    live->SetArmy(GetArmy());
    live->Register();
  }
}

CAITactics_Campaign_Army::CAITactics_Campaign_Army(SAILoad, CXxxMemStream& stream)
    : CAITactics_Army(kAILoad, stream) {
  // This class's destructor does not run when its constructor throws, hence the cleanup here. If
  // the place already fails to load, the flags are still 0, which counts as owned, but the handle
  // is empty and nothing is deleted.
  try {
    m_Location.SerializeState(stream);
    SaveLoad(stream);
  } catch (...) {
    // A record that breaks off after its composition was read leaves no
    // tactic to own it, so the composition goes here.
    if ((m_dwFlags & kFlagSharedComposition) == 0)
      if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
    m_hComposition.Clear();
    throw;
  }
}

CAITactics_Campaign_Army::~CAITactics_Campaign_Army() {
  // A shared composition belongs to someone else and is merely let go.
  if ((m_dwFlags & kFlagSharedComposition) == 0)
    if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
  m_hComposition.Clear();
}

CAIArmyComposition* CAITactics_Campaign_Army::GetComposition() const { return m_hComposition.Get(); }

bool CAITactics_Campaign_Army::MayGather(const CAIPlayer& player, const SEntity* entity) {
  if (entity == nullptr || entity->Id.kind != 1) return false;
  // A host with five occupants still passes; one with six is refused.
  if (AIHasData(entity, ED_ONGARRISON) && g_pCAOnGarrison != nullptr &&
      g_pCAOnGarrison->GetOccupantCount(entity) > kMostGarrisoned)
    return false;
  if (AIHasData(entity, ED_HARVEST) || !AIHasData(entity, ED_MOVE)) return false;
  // The record must point back at this very entity, and the owner must be the player's slot;
  // either mismatch rules the unit out.
  const SAIEntity* record = player.GetEntityRecord(entity);
  if (record == nullptr || record->pEntity != entity || entity->Owner != player.GetSlot()) return false;
  const CAIE_Mover* mover = AIMoverOf(record);
  return mover != nullptr && mover->GetUnitArmy() == nullptr;
}

void CAITactics_Campaign_Army::GatherUnits(CAILocation& location, const char* campaignName) {
  if ((m_dwFlags & kFlagNoGather) != 0 || m_pAIPlayer == nullptr) return;
  CAIEntityIdHeap heap(m_pAIPlayer);
  // Radius 0 means there is no area to search: nothing is gathered, yet the army is still created
  // below.
  if (location.GetRadius() != 0.0f) {
    location.StartQuery();
    for (SEntity* entity = location.NextInQuery(); entity != nullptr; entity = location.NextInQuery())
      if (MayGather(*m_pAIPlayer, entity)) heap.Add(m_pAIPlayer->GetEntityRecord(entity), 0);
    location.EndQuery();
  }
  // An army already attached is reused with its name, formation and flags; the naming and setup
  // below are for a new one.
  CAIP_Army* army = GetArmy();
  if (army == nullptr) {
    CAIP_Military* military = AIEnsureMilitary(m_pAIPlayer);
    CAIString name(m_pAIPlayer);
    name.SetFormat("%s Campaign %s", m_pAIPlayer->GetPlayerName(), campaignName != nullptr ? campaignName : "");
    army = military != nullptr ? military->CreateTacticArmy(name.GetText()) : nullptr;
    if (army == nullptr) return;
    army->m_dwMoveFlags = 1;
    army->SetFormation(kAIFormationTight);
    AttachArmy(army);
  }
  // Joining starts only after the location query is closed. Entries hold handles, so one whose
  // record no longer resolves is skipped.
  for (CAIEntityIdHeapEntry* entry = heap.Begin(); entry != nullptr; entry = CAIEntityIdHeap::Next(entry))
    if (SAIEntity* record = entry->m_Handle.Resolve())
      if (CAIE_Army* element = AIArmyElementOf(record, true)) element->JoinArmy(army);
}

int CAITactics_Campaign_Army::GetDebugText(char* buffer, int size) const {
  std::string text;
  const CAIP_Army* army = GetArmy();
  // Without an army the line is still printed, with a default position, radius 0 and an empty
  // name.
  MapPos pos;
  if (army != nullptr) army->GetMapPos(&pos);
  AIAppendDebugFormat(text, "\n(pid,%d) (UId,%d/%d) (Pos,%d,%d,%d) (Rad, %.0f) %s\n",
                      static_cast<int>(GetPlayerSlot()), static_cast<int>(m_hSelf.id),
                      army != nullptr ? static_cast<int>(army->GetHandle().id) : 0,
                      static_cast<int>(pos.eidMap.uqId), static_cast<int>(pos.sp.x), static_cast<int>(pos.sp.y),
                      static_cast<double>(army != nullptr ? army->xmGetRadius() : 0.0f),
                      army != nullptr ? army->GetName() : "");
  if (army != nullptr) army->GetDebugText(text, true);
  if (const CAIArmyComposition* composition = m_hComposition.Get())
    composition->PrintStatus(text);
  else
    text += "NoArmyComposition";
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_Campaign_Army::SaveLoad(CXxxMemStream& stream) {
  WriteCheckWord(stream);
  // The flags must come before the composition: on loading, the bit just read decides whether an
  // id or an inline record follows. The same bit decides later whether the destructor deletes it.
  SerializeValue(stream, m_dwFlags);
  if ((m_dwFlags & kFlagSharedComposition) != 0)
    SerializeWeakReference(stream, m_hComposition.GetRaw());
  else
    AISerializeCompositionInline(stream, m_hComposition);
  WriteCheckWord(stream);
}

void CAITactics_Campaign_Army::SerializeState(CXxxMemStream& stream) {
  // The load constructor reads the army part and the place itself, in this same order, so the two
  // must be changed together.
  if (stream.IsSaving()) {
    CAITactics_Army::SerializeState(stream);
    m_Location.SerializeState(stream);
  }
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Campaign_Army::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_Army>(stream);
}
