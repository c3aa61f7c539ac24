/*
 * Runs capture the flag. StartCaptureTheFlagRule stores the settings; each Think then shows a
 * countdown or the scores and, once the preparation time is over, starts the round, moves every
 * flag one step and checks for a win. A force holds the active players of one side with its poles
 * and flags, which refer to each other by list index, -1 meaning none. A flag is on a pole,
 * carried or dropped, and FlagStep moves it between these states. Serialize saves everything but
 * the countdown last shown.
 */
#include "gameserver/rules/CaptureTheFlag.h"

#include <cmath>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "triggers/TriggerPresentation.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

// The countdown and text hooks start out null, and all three hooks are tested before each call, so
// the rule also runs without a user interface.
PFN_CTFSHOWCOUNTDOWN g_pfnCTFShowCountdown = nullptr;
PFN_CTFUITEXT g_pfnCTFUIText = nullptr;
PFN_CTFSETPLAYERRESULT g_pfnCTFSetPlayerResult = &CTFSetPlayerRecordResult;

// Result 0 means victory and any other value defeat; a slot outside the records is ignored.
void CTFSetPlayerRecordResult(int slot, int result, int, int, int) {
  if (slot < 0 || slot >= kPlayerSlotCount) return;
  DWORD& flags = g_aPlayerRecords[slot].dwFlags;
  // A result once set stays.
  if ((flags & (kPlayerFlagVictorious | kPlayerFlagDefeated)) != 0) return;
  flags |= result == 0 ? kPlayerFlagVictorious : kPlayerFlagDefeated;
}

namespace {

// Game time in milliseconds, or 0 while there is no server.
DWORD CTFGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

bool CTFIsGarrisoned(const SEntity* entity) {
  return g_pCAGarrison != nullptr && g_pCAGarrison->IsGarrisonedIn(entity, nullptr);
}

// Key 0 stands for a type that is not set and matches no trigger.
bool CTFHasTrigger(const SEntity* entity, DWORD key) {
  return key != 0 && g_pCAOnTrigger != nullptr && g_pCAOnTrigger->FindEntityTrigger(entity, key) != nullptr;
}

// Gives an empty string in place of null, so that Think can append the result directly.
const char* CTFText(int id) {
  const char* text = g_pfnCTFUIText != nullptr ? g_pfnCTFUIText(id) : nullptr;
  return text != nullptr ? text : "";
}

// The flag entity put where the target stands; it takes over the target's
// placement record.
void CTFPlaceAt(SEntity* flag, const SEntity* target, bool teleport) {
  // ReturnFlag teleports the flag to its pole, while a flag following its carrier is placed anew
  // by its world position.
  if (teleport) {
    CAOnWorld::TeleportEntity(flag, target->mpPos);
  } else {
    CAOnWorld::PlaceEntity(flag, target->fpPos, false, nullptr);
  }
  flag->mpPos = target->mpPos;
}

// ---- The saved record, field by field in the stream's direction.

void CTFLong(CXxxMemStream& stream, LONG& value) {
  // The stream's direction decides whether the value is written or overwritten. This lets one
  // serializing function define the layout for both saving and loading.
  if (stream.IsSaving())
    stream.Write(&value, 4);
  else
    stream.Read(&value, 4);
}
void CTFDword(CXxxMemStream& stream, DWORD& value) {
  if (stream.IsSaving())
    stream.Write(&value, 4);
  else
    stream.Read(&value, 4);
}
void CTFFloat(CXxxMemStream& stream, float& value) {
  if (stream.IsSaving())
    stream.Write(&value, 4);
  else
    stream.Read(&value, 4);
}
void CTFByte(CXxxMemStream& stream, BYTE& value) {
  if (stream.IsSaving())
    stream.Write(&value, 1);
  else
    stream.Read(&value, 1);
}
// An id in the entity table's saved form (8 bytes; a read id is remapped).
void CTFId(CXxxMemStream& stream, EntityId& id) {
  // The id goes through a CWorldStream to get its saved form. That form must stay 8 bytes long,
  // since the size constants for flags and poles count on it.
  if (stream.IsSaving()) {
    CWorldStream writer(1);
    id.Serialize(writer);
    stream.Write(writer.GetBuffer().data(), 8);
    return;
  }
  BYTE bytes[8];
  stream.Read(bytes, sizeof bytes);
  CWorldStream reader(3, bytes, sizeof bytes);
  id.Serialize(reader);
  // An id that designates no record is no id: it would be saved as none.
  if (!id.IsValid()) id = EntityId();
}
// Ends a load by exception, so it must run before anything read is taken into the live state.
void CTFBad(bool bad) {
  if (bad) throw CXxxException(XXX_E_BADFORMAT);
}

void CTFSerializeSettings(CXxxMemStream& stream, CTFSettings& s) {
  for (SCTFType* type : {&s.Flag, &s.Pole, &s.CarrierTrigger, &s.HostTrigger}) {
    CTFLong(stream, type->iIndex);
    CTFDword(stream, type->dwKey);
  }
  for (LONG* value : {&s.iCaptureScore, &s.iRecaptureScore, &s.iHomeRunScore, &s.iWinScore, &s.iPrepareTime,
                      &s.iEndTime, &s.iMaxIdleDrop})
    CTFLong(stream, *value);
  CTFFloat(stream, s.fFlagTouchRadius);
  CTFFloat(stream, s.fDropSearchSize);
  CTFFloat(stream, s.fSpare);
  // The switch takes four bytes in the stream, of which only the first carries a value; the other
  // three are written as 0 and ignored on reading.
  BYTE on[4] = {s.ucOn, 0, 0, 0};
  if (stream.IsSaving())
    stream.Write(on, 4);
  else
    stream.Read(on, 4);
  s.ucOn = on[0];
  if (stream.IsSaving()) return;
  CTFBad(s.ucOn > 1);
  // DropFlag converts the search size to int, which is undefined for a value that is not finite,
  // and a NaN radius would fail every distance comparison.
  for (float value : {s.fFlagTouchRadius, s.fDropSearchSize, s.fSpare}) CTFBad(!std::isfinite(value));
}

// The count of a saved list, refused when the stream cannot hold that many
// entries of the smallest size.
DWORD CTFCount(CXxxMemStream& stream, DWORD count, DWORD entrySize) {
  // When saving, the count passed in is written; when loading, it is replaced by the stored one.
  // The product is formed in 64 bits so that a huge count cannot wrap round and pass the check.
  CTFDword(stream, count);
  if (!stream.IsSaving() && static_cast<ULONGLONG>(count) * entrySize > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  return count;
}

// Smallest saved sizes of a force, a flag and a pole.
constexpr DWORD kCTFForceMinSize = 4 * 4 + 4 * kCTFSlotCount + 8;
// A flag takes 33 bytes and a pole 12. These sums must follow any change to the fields in
// CTFSerializeForce, or the count check refuses good data or lets bad counts through.
constexpr DWORD kCTFFlagSize = 4 + 1 + 4 + 3 * 8;
constexpr DWORD kCTFPoleSize = 4 + 8;

void CTFSerializeForce(CXxxMemStream& stream, CGSCTF::CForce& force) {
  CTFLong(stream, force.iIndex);
  CTFDword(stream, force.dwPlayerCount);
  CTFLong(stream, force.iScore);
  // All slots are stored, not just the first dwPlayerCount, which keeps this part at a fixed size.
  for (DWORD& slot : force.adwPlayers) CTFDword(stream, slot);
  const DWORD flags = CTFCount(stream, static_cast<DWORD>(force.Flags.size()), kCTFFlagSize);
  // The list grows only after CTFCount has accepted the number, so a damaged count cannot cause a
  // huge allocation.
  if (!stream.IsSaving()) force.Flags.resize(flags);
  for (CGSCTF::CFlag& flag : force.Flags) {
    CTFLong(stream, flag.iPole);
    CTFByte(stream, flag.ucCarried);
    CTFDword(stream, flag.dwDropTime);
    CTFId(stream, flag.Entity);
    CTFId(stream, flag.Carrier);
    CTFId(stream, flag.Spare);
  }
  const DWORD poles = CTFCount(stream, static_cast<DWORD>(force.Poles.size()), kCTFPoleSize);
  if (!stream.IsSaving()) force.Poles.resize(poles);
  for (CGSCTF::CPole& pole : force.Poles) {
    CTFLong(stream, pole.iFlag);
    CTFId(stream, pole.Entity);
  }
  if (stream.IsSaving()) return;
  // The player count is checked first because it bounds the loop over adwPlayers. Only the low
  // byte of an entry names a slot, as in SetForceResult.
  CTFBad(force.dwPlayerCount > static_cast<DWORD>(kCTFSlotCount));
  for (DWORD i = 0; i < force.dwPlayerCount; ++i) CTFBad((force.adwPlayers[i] & 0xFF) >= static_cast<DWORD>(kCTFSlotCount));
  // Every link names an entry of the other list that names it back.
  for (std::size_t i = 0; i < force.Flags.size(); ++i) {
    const CGSCTF::CFlag& flag = force.Flags[i];
    // The range check has to come before the next line, which uses iPole as an index. If flag 2
    // names pole 0, then pole 0 must name flag 2, and a carried flag may name no pole.
    CTFBad(flag.ucCarried > 1 || flag.iPole < -1 || flag.iPole >= static_cast<LONG>(force.Poles.size()));
    CTFBad(flag.iPole >= 0 && (flag.ucCarried != 0 || force.Poles[flag.iPole].iFlag != static_cast<LONG>(i)));
  }
  for (std::size_t i = 0; i < force.Poles.size(); ++i) {
    const CGSCTF::CPole& pole = force.Poles[i];
    // The same check from the pole's side finds a pole that claims a flag which does not name it
    // back.
    CTFBad(pole.iFlag < -1 || pole.iFlag >= static_cast<LONG>(force.Flags.size()));
    CTFBad(pole.iFlag >= 0 && force.Flags[pole.iFlag].iPole != static_cast<LONG>(i));
  }
}

}  // namespace

// Goes further than Release: the settings and the last shown countdown are cleared as well.
void CGSCTF::Reset() {
  m_Forces.clear();
  m_ucRunning = 0;
  std::memset(m_abSideToForce, 0, sizeof m_abSideToForce);
  m_Settings = CTFSettings();
  m_iShownSeconds = 0;
  m_strShownObjective.clear();
}

// Drops the round but keeps the settings, so a later Think can start a new round from them.
void CGSCTF::Release() {
  m_Forces.clear();
  m_ucRunning = 0;
  std::memset(m_abSideToForce, 0, sizeof m_abSideToForce);
}

// Only stores the settings; forces and flags are made by StartRound once Think finds the
// preparation time over.
void CGSCTF::SwitchOn(const SCTFStartParams& params) {
  CTFSettings& s = m_Settings;
  const DWORD ids[4] = {params.dwFlagTypeId, params.dwPoleTypeId, params.dwCarrierTriggerTypeId,
                        params.dwHostTriggerTypeId};
  SCTFType* types[4] = {&s.Flag, &s.Pole, &s.CarrierTrigger, &s.HostTrigger};
  for (int i = 0; i < 4; ++i) {
    // Both forms of the type are kept: the index is used to create flag entities, the unique id to
    // find types and triggers.
    types[i]->iIndex = GetEntityTypeIndexByUniqueId(ids[i]);
    types[i]->dwKey = ids[i];
  }
  s.iCaptureScore = params.iCaptureScore;
  s.iRecaptureScore = params.iRecaptureScore;
  s.iHomeRunScore = params.iHomeRunScore;
  s.iWinScore = params.iWinScore;
  s.iPrepareTime = params.iPrepareTime;
  // The end is counted from the start of the game, not of the round: 60 seconds of preparation and
  // 600 of play end at 660. A game time of 0 makes both times equal, which CheckWin takes as no
  // time limit.
  s.iEndTime = params.iPrepareTime + params.iGameTime;
  s.iMaxIdleDrop = params.iMaxIdleDrop;
  s.fFlagTouchRadius = static_cast<float>(params.dwFlagTouchRadius);
  s.fDropSearchSize = 4.0f;
  s.fSpare = 50.0f;
  s.ucOn = 1;
}

// Whole seconds, rounded down: 1999 ms count as 1.
LONG CGSCTF::Elapsed() const { return static_cast<LONG>(CTFGameTime() / 1000); }

// Gives -1 only when there are no forces. With forces present, a slot out of range or a stale
// table entry falls back to force 0, so the result can then be used as an index directly.
int CGSCTF::ForceOfSlot(int slot) const {
  if (m_Forces.empty()) return -1;
  if (slot < 0 || slot >= kCTFSlotCount) return 0;
  const int force = m_abSideToForce[CTFSideOfSlot(slot)];
  return force < GetForceCount() ? force : 0;
}

// Gives null unless the type also has item data, so callers add a trigger only for a usable item
// type.
const SEntityType* CGSCTF::TriggerType(const SCTFType& type) const {
  const SEntityType* found = type.dwKey != 0 ? GetEntityTypeByUniqueId(type.dwKey) : nullptr;
  return found != nullptr && found->EntityItemType != nullptr ? found : nullptr;
}

void CGSCTF::Show(LONG seconds, const char* objective) {
  // The values are stored first, so they can be read back even when no hook is set.
  m_iShownSeconds = seconds;
  m_strShownObjective = objective;
  if (g_pfnCTFShowCountdown != nullptr) g_pfnCTFShowCountdown(seconds, objective);
}

void CGSCTF::Think() {
  const LONG elapsed = Elapsed();
  if (m_ucRunning == 0) {
    // With 60 seconds of preparation and 10 elapsed this shows 49, and it reaches 0 in the second
    // in which the round starts.
    Show(m_Settings.iPrepareTime - elapsed - 1, "");
  } else {
    std::string text;
    // A force that does not exist is shown with a score of 0, so the text always has two lines.
    const LONG scores[2] = {GetForceCount() > 0 ? m_Forces[0]->iScore : 0, GetForceCount() > 1 ? m_Forces[1]->iScore : 0};
    const int texts[2] = {kCTFForceText0, kCTFForceText1};
    for (int i = 0; i < 2; ++i) {
      if (i == 1) text += "\n";
      text += CTFText(texts[i]);
      text += ": " + std::to_string(scores[i]) + "/" + std::to_string(m_Settings.iWinScore);
    }
    Show(m_Settings.iEndTime - elapsed - 1, text.c_str());
  }
  // The round begins one second early by this count: with 60 seconds of preparation it starts at
  // 59 elapsed, when the countdown shows 0.
  if (elapsed + 1 < m_Settings.iPrepareTime) return;
  if (m_ucRunning == 0) StartRound();
  // Each flag is handed on by reference into its vector, so no step may add or remove flags while
  // this loop runs.
  for (std::size_t f = 0; f < m_Forces.size(); ++f)
    for (std::size_t i = 0; i < m_Forces[f]->Flags.size(); ++i) FlagStep(*m_Forces[f], m_Forces[f]->Flags[i]);
  CheckWin();
}

void CGSCTF::StartRound() {
  bool present[kCTFSlotCount] = {};
  for (int slot = 0; slot < kCTFSlotCount; ++slot) {
    m_abSideToForce[slot] = 0;
    if ((g_aPlayerRecords[slot].dwFlags & kPlayerFlagActive) != 0) present[CTFSideOfSlot(slot)] = true;
  }
  int count = 0;
  // The sides taking part get consecutive force numbers in rising order: if only sides 2 and 5 are
  // present, they become forces 0 and 1.
  for (int side = 0; side < kCTFSlotCount; ++side)
    if (present[side]) m_abSideToForce[side] = static_cast<BYTE>(count++);
  m_Forces.clear();
  for (int i = 0; i < count; ++i) {
    auto force = std::make_unique<CForce>();
    force->iIndex = i;
    for (int slot = 0; slot < kCTFSlotCount; ++slot) {
      if ((g_aPlayerRecords[slot].dwFlags & kPlayerFlagActive) == 0 || m_abSideToForce[CTFSideOfSlot(slot)] != i)
        continue;
      force->adwPlayers[force->dwPlayerCount++] = static_cast<DWORD>(slot);
    }
    m_Forces.push_back(std::move(force));
  }
  if (!m_Forces.empty() && m_Settings.Pole.dwKey != 0 && g_pEntityManager != nullptr) {
    // The poles first: the flags made for them join the table behind the
    // walk's position.
    std::vector<SEntity*> poles;
    SEntitySlotIterator walk(nullptr);
    while (SEntity* entity = walk.Next())
      if (entity->Id.IsLive() && entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == m_Settings.Pole.dwKey)
        poles.push_back(entity);
    for (SEntity* poleEntity : poles) {
      // There is at least one force here, so ForceOfSlot cannot give -1; a pole whose owner
      // belongs to no present side goes to force 0.
      CForce& force = *m_Forces[ForceOfSlot(poleEntity->Owner)];
      CPole pole;
      pole.Entity = poleEntity->Id;
      // Turns a world position into its cell: 12.0 gives 11.5004888 and 12.5 gives 12.0004888, and
      // both round to 12.
      const CellPos cell{static_cast<SHORT>(std::lround(poleEntity->fpPos.x - 0.4995112f)),
                         static_cast<SHORT>(std::lround(poleEntity->fpPos.y - 0.4995112f)),
                         static_cast<SHORT>(std::lround(poleEntity->fpPos.z - 0.4995112f))};
      SEntity* parent = poleEntity->mpPos.eidMap.Resolve();
      SEntity* flagEntity = nullptr;
      // A flag is made only on a resolvable map and with a type index above 0.
      if (parent != nullptr && m_Settings.Flag.iIndex > 0)
        flagEntity = g_pEntityManager->CreateEntityAt(kCTFFlagCreateKind, parent, cell,
                                                      static_cast<WORD>(m_Settings.Flag.iIndex), poleEntity->Owner,
                                                      nullptr, 0, nullptr, 0.0f);
      if (flagEntity != nullptr) {
        CFlag flag;
        flag.Entity = flagEntity->Id;
        // Both indexes are taken before the entries are appended, so they are the places the new
        // pole and flag will get. Indexes are used because pointers would break when the vectors
        // grow.
        flag.iPole = static_cast<LONG>(force.Poles.size());
        pole.iFlag = static_cast<LONG>(force.Flags.size());
        force.Flags.push_back(flag);
      }
      // A pole whose flag could not be made is added all the same and can take a returning flag
      // later.
      force.Poles.push_back(pole);
    }
  }
  // Set even when no force was found, so Think does not start the round again on every call.
  m_ucRunning = 1;
}

// Handles one flag for one Think. A carried flag is dropped, brought home or moved along; any
// other can be picked up, and a dropped one that nobody takes goes back in time.
void CGSCTF::FlagStep(CForce& force, CFlag& flag) {
  if (flag.ucCarried != 0) {
    if (flag.Carrier.Resolve() == nullptr)
      DropFlag(force, flag);
    else if (!CheckHomeRun(force, flag))
      FollowCarrier(flag);
    return;
  }
  if (SEntity* toucher = FindToucher(force, flag)) {
    PickUpFlag(force, flag, toucher);
    return;
  }
  if (flag.iPole >= 0) return;
  // A flag dropped at 100,000 ms with 30 idle seconds allowed returns once the game time passes
  // 130,000 ms. Nobody scores for this.
  if (flag.dwDropTime + 1000u * static_cast<DWORD>(m_Settings.iMaxIdleDrop) < CTFGameTime())
    ReturnFlag(force, flag, false);
}

// Gives the first suitable entity in the order of the query, which need not be the nearest.
SEntity* CGSCTF::FindToucher(const CForce& force, const CFlag& flag) {
  SEntity* flagEntity = flag.Entity.Resolve();
  if (flagEntity == nullptr) return nullptr;
  const float radius = m_Settings.fFlagTouchRadius;
  CEntityRangeQuery query;
  // The query reaches one unit beyond the touch radius and only collects candidates; the outline
  // distance further down decides.
  query.StartAtEntity(flagEntity, radius + 1.0f, false);
  SEntity* found = nullptr;
  while (SEntity* candidate = query.Next()) {
    if (candidate == flagEntity) continue;
    if (candidate->apData[ED_MOVE] == nullptr) continue;
    if (CTFIsGarrisoned(candidate)) continue;
    // A force cannot touch its own flag, so a dropped flag is not picked up by its owners.
    if (ForceOfSlot(candidate->Owner) == force.iIndex) continue;
    if (std::fabs(flagEntity->fpPos.z - candidate->fpPos.z) > 1.0f) continue;
    // Whoever has the carrier trigger already carries a flag, which limits each entity to one.
    if (CTFHasTrigger(candidate, m_Settings.CarrierTrigger.dwKey)) continue;
    if (candidate->Owner == kSpecialPlayerKindA || candidate->Owner == kSpecialPlayerKindB) continue;
    if (!(EntityOutlineDistanceHalf(flagEntity, candidate, false) < radius)) continue;
    found = candidate;
    // Leaves the loop without returning, so that the query is ended on every path.
    break;
  }
  query.End();
  return found;
}

void CGSCTF::PickUpFlag(CForce& force, CFlag& flag, SEntity* entity) {
  // Only a flag taken from its pole earns the capture score; picking up a dropped one gives
  // nothing. The pole is freed at the same time, so the links stay mutual.
  if (flag.iPole >= 0) {
    if (flag.iPole < static_cast<LONG>(force.Poles.size())) force.Poles[flag.iPole].iFlag = -1;
    flag.iPole = -1;
    const int taker = ForceOfSlot(entity->Owner);
    if (taker >= 0) m_Forces[taker]->iScore += m_Settings.iCaptureScore;
  }
  flag.ucCarried = 1;
  flag.Carrier = entity->Id;
  // This trigger marks the carrier for FindToucher and UpdateHostTrigger; LoseCarrier takes it
  // away again.
  if (const SEntityType* trigger = TriggerType(m_Settings.CarrierTrigger); trigger != nullptr && g_pCAOnTrigger != nullptr)
    g_pCAOnTrigger->AddItemTrigger(entity, trigger, EntityId(), nullptr, nullptr);
}

void CGSCTF::LoseCarrier(CFlag& flag) {
  flag.ucCarried = 0;
  // The trigger is removed while the carrier id is still known; clearing the id first would leave
  // the mark on the entity.
  if (SEntity* carrier = flag.Carrier.Resolve(); carrier != nullptr && g_pCAOnTrigger != nullptr)
    g_pCAOnTrigger->RemoveTriggerOfId(carrier, m_Settings.CarrierTrigger.dwKey);
  flag.Carrier = EntityId();
}

// With award set, the flag's own force gets the recapture score.
void CGSCTF::ReturnFlag(CForce& force, CFlag& flag, bool award) {
  if (award) force.iScore += m_Settings.iRecaptureScore;
  if (flag.ucCarried != 0) LoseCarrier(flag);
  // Picks evenly numbered free poles by count: with three free and a pick of 1, the second free
  // pole is used. If none is free, the loop ends without placing the flag.
  DWORD free = 0;
  for (const CPole& pole : force.Poles) free += pole.iFlag < 0 ? 1 : 0;
  // The draw comes from the game's synchronised generator, so an added or skipped call would shift
  // the numbers that later users of it get.
  const DWORD pick = CSyncRand::st_Global.GetRandom(free);
  DWORD seen = 0;
  for (std::size_t i = 0; i < force.Poles.size(); ++i) {
    CPole& pole = force.Poles[i];
    // seen advances only for free poles, because the test for an occupied pole ends the condition
    // first.
    if (pole.iFlag >= 0 || seen++ != pick) continue;
    // The index comes from the flag's address, so the reference must be an element of force.Flags
    // and never a copy.
    pole.iFlag = static_cast<LONG>(&flag - force.Flags.data());
    flag.iPole = static_cast<LONG>(i);
    SEntity* flagEntity = flag.Entity.Resolve();
    SEntity* poleEntity = pole.Entity.Resolve();
    if (flagEntity != nullptr && poleEntity != nullptr) CTFPlaceAt(flagEntity, poleEntity, true);
    return;
  }
}

void CGSCTF::DropFlag(CForce& force, CFlag& flag) {
  // The idle time that FlagStep measures starts here.
  flag.dwDropTime = CTFGameTime();
  if (flag.ucCarried != 0) LoseCarrier(flag);
  SEntity* flagEntity = flag.Entity.Resolve();
  const SEntityType* type = m_Settings.Flag.dwKey != 0 ? GetEntityTypeByUniqueId(m_Settings.Flag.dwKey) : nullptr;
  CGridShape* single = FindGridShape(0);
  CMapGrid* grid = flagEntity != nullptr ? flagEntity->mpPos.GetMapGrid() : nullptr;
  if (flagEntity != nullptr && type != nullptr && single != nullptr && single->pRangeVector != nullptr &&
      grid != nullptr) {
    const MapPos start = flagEntity->mpPos;
    // Cells outside the map are cut off before they are tested.
    const LONG clip[4] = {0, 0, static_cast<LONG>(grid->m_dwColumns), static_cast<LONG>(grid->m_dwRows)};
    CShapeIterator cells;
    cells.Init(start.GetWorld(), start.sp.x, start.sp.y, start.sp.level, single,
               static_cast<int>(2.0f * m_Settings.fDropSearchSize), clip);
    CellPos cell;
    while (cells.Next(&cell)) {
      // Cell and world position move by the same amount: from cell 10 to 12 the world x grows by
      // 2.0, and the offset within the cell stays.
      MapPos candidate = start;
      candidate.sp.x = cell.x;
      candidate.sp.y = cell.y;
      candidate.fp.x = start.fp.x + static_cast<float>(cell.x - start.sp.x);
      candidate.fp.y = start.fp.y + static_cast<float>(cell.y - start.sp.y);
      candidate.fp.z = flagEntity->fpPos.z;
      candidate = SnapToSurface(candidate);
      // Snapping may put the candidate on another surface, so its grid is looked up again and the
      // starting grid serves only when there is none.
      CMapGrid* surface = candidate.GetMapGrid();
      if (!CanPlaceTypeAt(surface != nullptr ? surface : grid, candidate, type, 0)) continue;
      CAOnWorld::PlaceEntity(flagEntity, candidate.fp, false, nullptr);
      flagEntity->mpPos = candidate;
      return;
    }
  }
  // Reached when no cell will take the flag or something needed for the search is missing. The
  // flag then goes to a pole, and its own force gets the recapture score.
  ReturnFlag(force, flag, true);
}

// force owns the carried flag, while own below is the carrier's force, which scores.
bool CGSCTF::CheckHomeRun(CForce& force, CFlag& flag) {
  if (flag.ucCarried == 0) return false;
  SEntity* carrier = flag.Carrier.Resolve();
  SEntity* flagEntity = flag.Entity.Resolve();
  if (carrier == nullptr || flagEntity == nullptr || CTFIsGarrisoned(carrier)) return false;
  const int home = ForceOfSlot(carrier->Owner);
  if (home < 0) return false;
  CForce& own = *m_Forces[home];
  for (const CFlag& other : own.Flags) {
    // Only a flag standing on its pole counts as home, so a force whose flags are all away cannot
    // score.
    if (other.iPole < 0) continue;
    SEntity* otherEntity = other.Entity.Resolve();
    // The distance is taken from the carried flag, not the carrier. FlagStep calls this before
    // FollowCarrier, so the flag is still where the last step put it.
    if (otherEntity == nullptr || !(GetEntityDistance(otherEntity, flagEntity) < m_Settings.fFlagTouchRadius)) continue;
    ReturnFlag(force, flag, false);
    own.iScore += m_Settings.iHomeRunScore;
    // Returning true keeps FlagStep from moving the flag back to the carrier after it has been put
    // on its pole.
    return true;
  }
  return false;
}

void CGSCTF::FollowCarrier(CFlag& flag) {
  SEntity* target = flag.Carrier.Resolve();
  SEntity* flagEntity = flag.Entity.Resolve();
  if (target == nullptr || flagEntity == nullptr) return;
  // A carrier inside a garrison is followed by way of its host, so the flag stays with the
  // building or vehicle it sits in.
  if (CTFIsGarrisoned(target))
    if (SEntity* host = g_pCAGarrison->GetHost(target)) target = host;
  CTFPlaceAt(flagEntity, target, false);
}

// Looks at forces 0 and 1 only. Force 0 is tested first, so it wins if both reach the winning
// score in the same Think.
void CGSCTF::CheckWin() {
  if (GetForceCount() < 2) return;
  CForce& first = *m_Forces[0];
  CForce& second = *m_Forces[1];
  if (first.iScore >= m_Settings.iWinScore) {
    SetForceResult(first, 0);
    SetForceResult(second, 1);
  } else if (second.iScore >= m_Settings.iWinScore) {
    SetForceResult(second, 0);
    SetForceResult(first, 1);
  } else if (m_Settings.iEndTime > m_Settings.iPrepareTime && Elapsed() + 1 >= m_Settings.iEndTime) {
    // A draw at the end of the time sets no result; the check runs again on every Think, so the
    // next score decides.
    if (first.iScore == second.iScore) return;
    CForce& winner = first.iScore > second.iScore ? first : second;
    CForce& loser = first.iScore > second.iScore ? second : first;
    SetForceResult(winner, 0);
    SetForceResult(loser, 1);
  }
}

// Result 0 is a win and 1 a loss. CheckWin reaches this again on later Thinks, and the default
// hook then keeps the first result.
void CGSCTF::SetForceResult(const CForce& force, int result) {
  if (g_pfnCTFSetPlayerResult == nullptr) return;
  for (DWORD i = 0; i < force.dwPlayerCount && i < static_cast<DWORD>(kCTFSlotCount); ++i)
    g_pfnCTFSetPlayerResult(static_cast<int>(force.adwPlayers[i] & 0xFF), result, 0, 0, 1);
}

// Keeps the host's trigger in step with its occupants: it is there while one of them carries a
// flag and goes when none does.
void CGSCTF::UpdateHostTrigger(SEntity* host) {
  // Only an entity that can hold a garrison; its occupants in list order up
  // to the first that is gone.
  if (host == nullptr || g_pCAOnTrigger == nullptr || g_pCAOnGarrison == nullptr) return;
  const GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(host);
  if (part == nullptr) return;
  for (const SEntity* occupant : part->LiveOccupants()) {
    if (!CTFHasTrigger(occupant, m_Settings.CarrierTrigger.dwKey)) continue;
    // Held once: a second carrier inside adds none.
    if (CTFHasTrigger(host, m_Settings.HostTrigger.dwKey)) return;
    if (const SEntityType* trigger = TriggerType(m_Settings.HostTrigger))
      g_pCAOnTrigger->AddItemTrigger(host, trigger, EntityId(), nullptr, nullptr);
    return;
  }
  // Reached only when no live occupant carries a flag.
  g_pCAOnTrigger->RemoveTriggerOfId(host, m_Settings.HostTrigger.dwKey);
}

void CGSCTF::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    CTFSerializeSettings(stream, m_Settings);
    DWORD count = static_cast<DWORD>(m_Forces.size());
    CTFDword(stream, count);
    CTFByte(stream, m_ucRunning);
    stream.Write(m_abSideToForce, sizeof m_abSideToForce);
    for (const auto& force : m_Forces) CTFSerializeForce(stream, *force);
    return;
  }
  // Read whole, checked, then taken.
  CTFSettings settings;
  CTFSerializeSettings(stream, settings);
  DWORD count = 0;
  CTFDword(stream, count);
  // A saved round has no more than two forces; the limit also keeps the product on the next line
  // from overflowing.
  CTFBad(count > 2);
  if (count * kCTFForceMinSize > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
  BYTE running = 0;
  BYTE sides[kCTFSlotCount];
  CTFByte(stream, running);
  stream.Read(sides, sizeof sides);
  // Forces exist only in a running round, though a running round may have none.
  CTFBad(running > 1 || (count > 0 && running == 0));
  // Every entry must name a loaded force, or be 0 when there are none.
  for (BYTE side : sides) CTFBad(side >= (count > 0 ? count : 1));
  std::vector<std::unique_ptr<CForce>> forces;
  for (DWORD i = 0; i < count; ++i) {
    auto force = std::make_unique<CForce>();
    CTFSerializeForce(stream, *force);
    // The stored index must equal the place in the list, because FindToucher compares it with what
    // ForceOfSlot gives.
    CTFBad(force->iIndex != static_cast<LONG>(i));
    forces.push_back(std::move(force));
  }
  // Everything that can throw lies above, so a failed load leaves the current round as it was.
  m_Settings = settings;
  m_ucRunning = running;
  std::memcpy(m_abSideToForce, sides, sizeof sides);
  m_Forces = std::move(forces);
}

bool StartCaptureTheFlagRule(const SCTFStartParams& params) {
  if (g_pGameServer == nullptr || g_pGameServer->m_pCaptureTheFlag == nullptr) return false;
  // The rule cannot run without its four types: a game whose data lacks
  // one keeps the rule, its settings and the quest list as they are.
  for (DWORD id : {params.dwFlagTypeId, params.dwPoleTypeId, params.dwCarrierTriggerTypeId,
                   params.dwHostTriggerTypeId}) {
    if (GetEntityTypeByUniqueId(id) == nullptr) {
      XxxLog("StartCTFRule: the game data has no entity type %u; the capture-the-flag rule does not start",
             static_cast<unsigned>(id));
      return false;
    }
  }
  // The rule is switched on before the quest is made, and only after all four types were found, so
  // a refused start leaves neither behind.
  g_pGameServer->m_pCaptureTheFlag->SwitchOn(params);
  const auto text = [](const char* key) { return std::string(XxxGetLocalizedTextC(key, "").GetText()); };
  TriggerCreateQuest(kCTFQuestId, text("(CTF_Title)"), text("(CTF_Description)"), 0);
  TriggerAddObjective("(CTF_Obj1)", kCTFQuestId, text("(CTF_Objective1)"));
  TriggerAddObjective("(CTF_Obj2)", kCTFQuestId, text("(CTF_Objective2)"));
  TriggerModifyQuest(kCTFQuestId, 1);
  return true;
}

void StartCaptureTheFlagRule(LONG captureScore, LONG recaptureScore, LONG homeRunScore, LONG winScore,
                             LONG prepareTime, LONG gameTime, LONG maxIdleDrop, LONG flagTouchRadius) {
  // The four type ids are not among the arguments and keep the defaults of SCTFStartParams. The
  // success value of the other overload is dropped.
  SCTFStartParams params;
  params.iCaptureScore = captureScore;
  params.iRecaptureScore = recaptureScore;
  params.iHomeRunScore = homeRunScore;
  params.iWinScore = winScore;
  params.iPrepareTime = prepareTime;
  params.iGameTime = gameTime;
  params.iMaxIdleDrop = maxIdleDrop;
  // The action reads the radius as a whole number and hands it on unsigned.
  params.dwFlagTouchRadius = static_cast<DWORD>(flagTouchRadius);
  StartCaptureTheFlagRule(params);
}
