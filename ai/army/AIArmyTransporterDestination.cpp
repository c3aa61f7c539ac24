/*
 * Carries an army to a landing place inside garrison-capable units, as a state machine that Think
 * advances through RunPhase. Init or SetTransport starts the gathering phase, Recruit fills a
 * separate transporter army, and then the two armies meet, load, travel and unload. The carried
 * army, the transporter army, the owner, the target and the home army are held as handles and
 * resolved on use, so a phase has to cope with either army having gone. The composition that
 * requests more transporters belongs to this object and is deleted with it. Afterwards Escape or
 * the destructor hands the transporters to a home army or gives them up.
 */
#include "ai/army/AIArmyTransporterDestination.h"

#include <algorithm>
#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/analysis/AIThreatPath.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/army/AITacticsHeal.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIProduction.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WaypointList.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/Entity.h"

namespace {
// Ties the class name to Create, so that a saved transport can be rebuilt from a stream by its
// name.
const CVirtualClassCreator g_AITransporterCreator(CAIArmyTransporterDestination::AIClassName(),
                                                  &CAIArmyTransporterDestination::Create);

// Indexed directly by phase value, so the names must stay in the order of the phase enum. Each one
// has to fit kPhaseNameSize including its terminating zero.
constexpr char kAITransportPhaseNames[CAIArmyTransporterDestination::kPhaseCount]
                                     [CAIArmyTransporterDestination::kPhaseNameSize] = {
    "ePhase_Idle",          "ePhase_GatheringTransporters", "ePhase_MeetingArmies",  "ePhase_LoadingArmy",
    "ePhase_StartMoveToPos", "ePhase_MovingToPos",          "ePhase_StartUnload",    "ePhase_Unloading",
    "ePhase_Unloaded",      "ePhase_ArmyOnPos",             "ePhase_EscapeTransporters",
    "ePhase_TransportersEscaped"};

// One set of types shared by all players; IsCarrier, CanRaceTransport and Recruit read it on each
// call, so a change takes effect at once.
SAITransportTypes g_AITransportTypes;
// The priority of a transporter composition.
constexpr float kAITransportPriority = 1.0f;
// The choice options of its queue and its on-queue byte.
constexpr DWORD kAITransportQueueOptions = 11;
constexpr BYTE kAITransportOnQueue = 1;
// The transporters carry; air units of the carried army fly beside them.
constexpr BYTE kAIFollowArmy = kAIRefObject;

// Returns a copy of the member list, so callers can move members to another army with JoinArmy
// while they loop. A null army gives an empty list, which spares the callers a check of their own.
std::vector<CAIE_Army*> MembersOf(const CAIP_Army* army) {
  std::vector<CAIE_Army*> members;
  if (army == nullptr) return members;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next)
    if (CAIE_Army* member = CAIP_Army::MemberOf(node)) members.push_back(member);
  return members;
}

// Null means that the unit is in no host, but also that the record, its entity or the garrison
// controller is missing. Callers treat all of these as "not inside".
SEntity* HostOf(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr || g_pCAGarrison == nullptr) return nullptr;
  return g_pCAGarrison->GetHost(record->pEntity);
}

// Decided by the garrison-holding attribute and not by entity type, so it tells the carrying units
// from the air units that travel in the same army.
bool IsTransporterEntity(const SEntity* entity) {
  return entity != nullptr && entity->apData[ED_ONGARRISON] != nullptr;
}
}  // namespace

void AISetTransportTypes(const SAITransportTypes* types) {
  g_AITransportTypes = types != nullptr ? *types : SAITransportTypes();
}
const SAITransportTypes& AIGetTransportTypes() { return g_AITransportTypes; }

// A Horde player in mode 2 gets the Human type instead of its own. Null means that the race has no
// transporter, and Init and SetTransport then do nothing.
const SEntityType* AITransportType(const CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  switch (player->GetRace()) {
    case kAIRaceHuman: return AIRaceType(player, kAIRaceHuman, 28);
    case kAIRaceHorde:
      return player->GetMode() == 2 ? AIRaceType(player, kAIRaceHuman, 28) : AIRaceType(player, kAIRaceHorde, 14);
    case kAIRaceDaravezaz: return AIRaceType(player, kAIRaceDaravezaz, 22);
    default: return nullptr;
  }
}

LONG AITransportCapacity(const SEntityType* type) {
  return type != nullptr && type->OnGarrisonShell != nullptr ? type->OnGarrisonShell->cNumMaxGarrisoner : 0;
}

// A record without a mover element counts as a ground unit.
bool AIIsAirUnit(const SAIEntity* record) {
  const CAIE* mover = record != nullptr ? record->apElements[eAIElementMover] : nullptr;
  return mover != nullptr && GetMoveClass(mover) == 2;
}

// Air units take no room because they fly beside the transporters. Units whose type has no
// garrison shell also count as 0, so they add nothing to the needed capacity and Load sends them
// nowhere.
LONG AITransportSize(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr || AIIsAirUnit(record)) return 0;
  const SEntityType* type = record->pEntity->pType;
  return type != nullptr && type->GarrisonShell != nullptr ? type->GarrisonShell->cOccupiedSpace : 0;
}

// The guard keeps a type without capacity from causing a division by zero; no transporters are
// then wanted.
LONG AITransportersWanted(LONG capacity, LONG perTransporter) {
  if (perTransporter <= 0 || capacity <= 0) return 0;
  const float quotient = static_cast<float>(capacity) / static_cast<float>(perTransporter);
  return XxxCheckedFloatToInt(quotient + kXxxRoundDownBias);
}

// True if a transporter is idle already or some producer can build one. The Horde shortcut uses
// the same condition under which Recruit does nothing, so such a player passes without either.
bool CanRaceTransport(const CAIPlayer* player) {
  if (player == nullptr) return false;
  if (player->GetRace() == kAIRaceHorde)
    if (player->GetMode() == 2 || AIGetTransportTypes().pSpecial != nullptr) return true;
  const SEntityType* type = AITransportType(player);
  if (type == nullptr) return false;
  const CAIP_Military* military = AIGetMilitary(player);
  if (military != nullptr && military->NearestIdleTransporter(MapPos(), nullptr) != nullptr) return true;
  const CAIP_Production* production = AIGetProduction(player);
  return production != nullptr && production->FindProducer(type, MapPos(), true, nullptr) != nullptr;
}

// ---- The transport.

CAIArmyTransporterDestination::CAIArmyTransporterDestination(CAIPlayer* player) { CAIP::Init(player); }

CAIArmyTransporterDestination::CAIArmyTransporterDestination(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  // When a constructor throws, C++ does not run the destructor of the unfinished object, so the
  // cleanup it would do for the composition has to happen here.
  try {
    SaveLoad(stream);
  } catch (...) {
    // The composition read before the record broke off has no owner else.
    if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
    m_hComposition.Clear();
    throw;
  }
}

// The composition goes first because it refers to the transporter army removed last. If no home
// army takes the transporters, their reserved marks are cleared before the army disappears, as
// they could not be reached through it afterwards. Nothing may escape a destructor, so exceptions
// end here.
CAIArmyTransporterDestination::~CAIArmyTransporterDestination() {
  try {
    if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
    m_hComposition.Clear();
    if (!ReturnTransporters()) ClearReserved();
    RemoveTransporterArmy();
  } catch (...) {
  }
}

CAIClassRegistration* CAIArmyTransporterDestination::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIArmyTransporterDestination::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

const char* CAIArmyTransporterDestination::PhaseName(DWORD phase) {
  return phase < kPhaseCount ? kAITransportPhaseNames[phase] : "";
}

CAIP_Army* CAIArmyTransporterDestination::GetArmy() const { return CAIHandle<CAIP_Army>(m_hArmy).Get(); }
CAIP_Army* CAIArmyTransporterDestination::GetTransporters() const {
  return CAIHandle<CAIP_Army>(m_hTransporters).Get();
}

bool CAIArmyTransporterDestination::ArmyGone() const {
  const CAIP_Army* army = GetArmy();
  return army == nullptr || army->GetMemberCount() == 0;
}

bool CAIArmyTransporterDestination::TransportersGone() const {
  const CAIP_Army* army = GetTransporters();
  return army == nullptr || army->GetMemberCount() == 0;
}

// Compares unique type ids, not pointers. Carriers are left out of the needed capacity, the
// boarding orders and the air escort. Without the flag that ComputeCarrierRace supplies, no unit
// counts as one.
bool CAIArmyTransporterDestination::IsCarrier(const SAIEntity* record) const {
  const SEntityType* carrier = AIGetTransportTypes().pCarrier;
  return m_bCarrierRace != 0 && carrier != nullptr && record != nullptr && record->pEntity != nullptr &&
         record->pEntity->pType != nullptr &&
         record->pEntity->pType->etiIndex.dwUniqueId == carrier->etiIndex.dwUniqueId;
}

// A snapshot: the result is stored by Init and SetTransport and saved with the transport, so
// gaining or losing a carrier on the way does not change how the members are classed.
bool CAIArmyTransporterDestination::ComputeCarrierRace() const {
  const SEntityType* carrier = AIGetTransportTypes().pCarrier;
  return carrier != nullptr && m_pAIPlayer != nullptr && m_pAIPlayer->CountOwned(carrier) > 0;
}

// Makes the transporters follow the carried army until ePhase_StartMoveToPos replaces that target
// with the landing position.
void CAIArmyTransporterDestination::SetUpTransporterArmy(CAIP_Army& transporters, DWORD moveFlags) {
  transporters.m_bRole = kAIArmyRoleMove;
  CAIP_Army::FollowObject(transporters.m_Target, GetArmy(), kAIFollowArmy);
  transporters.m_dwArmyFlags = 6;
  transporters.m_dwMoveFlags = moveFlags;
  transporters.SetFormation(kAIFormationSafeLoose);
}

// Takes effect once, from ePhase_Idle. An army passed in keeps its own role, target and flags; an
// army created here is set up to follow the carried one. Gathering cannot end before m_bRecruit is
// set, which SetTransport does.
void CAIArmyTransporterDestination::Init(CAIP_Army* army, CAIP_Army* transporters) {
  if (m_ePhase != ePhase_Idle || AITransportType(m_pAIPlayer) == nullptr) return;
  m_bCarrierRace = ComputeCarrierRace() ? 1 : 0;
  m_hArmy = ::GetHandle(army);
  if (transporters == nullptr) {
    CAIP_Military* military = AIEnsureMilitary(m_pAIPlayer);
    transporters = military != nullptr ? military->CreateArmy("Transporter") : nullptr;
    if (transporters != nullptr) {
      transporters->SetAggression(0);
      SetUpTransporterArmy(*transporters, 7);
      transporters->m_hAux = m_hOwner;
    }
  }
  m_hTransporters = ::GetHandle(transporters);
  m_ePhase = ePhase_GatheringTransporters;
  auto* composition =
      AINew<CAIArmyComposition>(m_pAIPlayer, m_pAIPlayer, kAITransportPriority, 0.0f, nullptr, kAITransportOnQueue, 0);
  composition->m_Queue.dwOptions = kAITransportQueueOptions;
  composition->SetArmy(transporters);
  m_hComposition = CAIHandle<CAIArmyComposition>(composition);
}

// May be called in any phase and starts again from gathering with the same armies. That works
// after loading too, because Recruit registers the composition again.
void CAIArmyTransporterDestination::SetTransport(const MapPos& landing, DWORD flags, CAIMassObject* target) {
  if (AITransportType(m_pAIPlayer) == nullptr) return;
  m_bCarrierRace = ComputeCarrierRace() ? 1 : 0;
  m_ePhase = ePhase_GatheringTransporters;
  m_DestPos = landing;
  m_dwTransportFlags = flags;
  m_bRecruit = 1;
  m_hTarget = ::GetHandle(target);
  m_fLandingRadius = kLandingRadius;
  if (CAIP_Army* transporters = GetTransporters())
    SetUpTransporterArmy(*transporters, (flags & kFlagQuickReplan) != 0 ? 7 : 1);
}

// The transporters follow the army through a handle of their own, so it has to change together
// with m_hArmy.
void CAIArmyTransporterDestination::SetArmy(CAIP_Army* army) {
  m_hArmy = ::GetHandle(army);
  if (CAIP_Army* transporters = GetTransporters()) transporters->m_Target.hObject = m_hArmy;
}

void CAIArmyTransporterDestination::SetHomeArmy(CAIP_Army* army) { m_hHomeArmy = ::GetHandle(army); }

void CAIArmyTransporterDestination::SetOwner(CAIP* owner) {
  m_hOwner = ::GetHandle(owner);
  if (CAIP_Army* transporters = GetTransporters()) transporters->m_hAux = m_hOwner;
}

// Takes back the mark that Recruit puts on each idle transporter it claims.
void CAIArmyTransporterDestination::ClearReserved() {
  for (CAIE_Army* member : MembersOf(GetTransporters()))
    if (SAIEntity* record = member->GetRecord()) record->ucReserved = 0;
}

void CAIArmyTransporterDestination::RemoveTransporterArmy() {
  CAIP_Army* transporters = GetTransporters();
  if (transporters == nullptr) return;
  // The handle is cleared before the deletion, so that GetTransporters cannot return an army that
  // is being destroyed.
  m_hTransporters = CXxxObjectHandle();
  if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer))
    military->DeleteArmy(transporters);
  else
    transporters->Delete();
}

// True means that the caller has nothing left to do, either because no transporters remain or
// because a receiver was found. False leaves members, marks and phase as they were. A home army
// set by SetHomeArmy comes first; the main base army is tried only if kFlagBaseArmyHome is set.
// Only air units join the receiver's supply army.
bool CAIArmyTransporterDestination::ReturnTransporters() {
  if (TransportersGone()) return true;
  CAIP_Army* receiver = CAIHandle<CAIP_Army>(m_hHomeArmy).Get();
  if (receiver == nullptr) {
    if ((m_dwTransportFlags & kFlagBaseArmyHome) == 0) return false;
    receiver = AIMainBaseArmy(m_pAIPlayer);
    if (receiver == nullptr) return false;
  }
  ClearReserved();
  CAIP_Army* supply = receiver->CreateSupplyArmy();
  if (supply != nullptr)
    for (CAIE_Army* member : MembersOf(GetTransporters()))
      if (AIIsAirUnit(member->GetRecord())) member->JoinArmy(supply);
  m_ePhase = ePhase_TransportersEscaped;
  return true;
}

// Used when the transporters have to leave. If nobody takes them back, the carried army is let go
// and m_DestPos is reused as the place to flee to; ePhase_EscapeTransporters compares against it
// and then dissolves the army.
void CAIArmyTransporterDestination::Escape(const MapPos& pos) {
  if (TransportersGone()) return;
  if (ReturnTransporters()) return;
  m_DestPos = pos;
  m_hArmy = CXxxObjectHandle();
  CAIP_Army* transporters = GetTransporters();
  transporters->m_bRole = kAIArmyRoleMove;
  transporters->SetTarget(pos);
  m_ePhase = ePhase_EscapeTransporters;
}

// Counts units that are already aboard as well, so the total does not shrink during loading.
// Ground units of sizes 4, 1 and 1 with one air unit give 6.
LONG CAIArmyTransporterDestination::CapacityNeeded() const {
  LONG needed = 0;
  for (CAIE_Army* member : MembersOf(GetArmy()))
    if (!IsCarrier(member->GetRecord())) needed += AITransportSize(member->GetRecord());
  return needed;
}

// Runs on each pass through the gathering, meeting and loading phases and works everything out
// afresh, so losses on either side change the request. Idle transporters are claimed first, and
// the composition asks for the full number wanted, not just the shortfall.
void CAIArmyTransporterDestination::Recruit() {
  if (m_pAIPlayer == nullptr) return;
  if (m_pAIPlayer->GetRace() == kAIRaceHorde &&
      (m_pAIPlayer->GetMode() == 2 || AIGetTransportTypes().pSpecial != nullptr))
    return;
  const SEntityType* type = AITransportType(m_pAIPlayer);
  CAIArmyComposition* composition = m_hComposition.Get();
  CAIP_Army* army = GetArmy();
  CAIP_Army* transporters = GetTransporters();
  if (type == nullptr || composition == nullptr) return;
  const LONG needed = CapacityNeeded();
  const LONG per = AITransportCapacity(type);
  // With 20 places needed, 8 per transporter and one counted, 12 are missing. Two idle
  // transporters of 8 bring that to 4 and then to -4, which ends the loop and is stored as 0.
  LONG missing = needed - per * static_cast<LONG>(composition->CountArmyUnits(type));
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  std::vector<SAIEntity*> taken;
  MapPos at;
  if (army != nullptr) army->GetMapPos(&at);
  while (missing > 0 && military != nullptr && transporters != nullptr) {
    SAIEntity* found = military->NearestIdleTransporter(at, transporters);
    if (found == nullptr) break;
    // Joining waits until the loop is over, so during the search this mark is what shows that the
    // record has been claimed.
    found->ucReserved = 1;
    missing -= AITransportCapacity(found->pEntity->pType);
    taken.push_back(found);
  }
  for (SAIEntity* record : taken)
    if (CAIE_Army* element = AIArmyElementOf(record, true)) element->JoinArmy(transporters);
  m_iCapacityMissing = std::max<LONG>(missing, 0);
  composition->AddUnitType(type, AITransportersWanted(needed, per), 0.0f);
  composition->Register();
}

// Puts the air units in the transporter army so that they travel under its orders; ePhase_Unloaded
// gives them back. It runs after meeting and again after loading, which picks up air units that
// joined the army in between.
void CAIArmyTransporterDestination::MoveAirMembers() {
  CAIP_Army* transporters = GetTransporters();
  if (transporters == nullptr) return;
  for (CAIE_Army* member : MembersOf(GetArmy()))
    if (AIIsAirUnit(member->GetRecord()) && !IsCarrier(member->GetRecord())) member->JoinArmy(transporters);
}

// There is nothing to wait for if the army is gone or consists of carriers and air units alone.
// Otherwise the centres of both armies must come closer than kMeetDistance.
bool CAIArmyTransporterDestination::Meet() {
  const CAIP_Army* army = GetArmy();
  if (ArmyGone()) return true;
  bool airborne = true;
  for (CAIE_Army* member : MembersOf(army))
    if (!IsCarrier(member->GetRecord()) && !AIIsAirUnit(member->GetRecord())) airborne = false;
  if (airborne) return true;
  if (TransportersGone()) return false;
  return army->GetCenterDistance(*GetTransporters()) < kMeetDistance;
}

// Being inside some host is not enough: the host must itself be a member of the transporter army.
// An army without ground units counts as loaded.
bool CAIArmyTransporterDestination::AllLoaded() const {
  const CAIP_Army* transporters = GetTransporters();
  for (CAIE_Army* member : MembersOf(GetArmy())) {
    SAIEntity* record = member->GetRecord();
    if (IsCarrier(record) || AIIsAirUnit(record)) continue;
    const SEntity* host = HostOf(record);
    const SAIEntity* hostRecord = host != nullptr ? m_pAIPlayer->GetEntityRecord(host) : nullptr;
    const CAIE_Army* hostMember = hostRecord != nullptr ? AIArmyElementOf(const_cast<SAIEntity*>(hostRecord), false)
                                                        : nullptr;
    if (hostMember == nullptr || transporters == nullptr || hostMember->GetArmy() != transporters) return false;
  }
  return true;
}

// Gives boarding orders and returns false; a later call finds out whether the units got in. A
// carrier still in the army keeps loading open even when all the others are aboard.
bool CAIArmyTransporterDestination::Load() {
  CAIP_Army* army = GetArmy();
  CAIP_Army* transporters = GetTransporters();
  bool carriersLeft = false;
  for (CAIE_Army* member : MembersOf(army))
    if (IsCarrier(member->GetRecord())) carriersLeft = true;
  if (!carriersLeft && AllLoaded()) return true;
  if (army == nullptr || transporters == nullptr) return false;
  army->m_bRole = kAIArmyRoleHalted;
  // Each transporter's free room, lowered by the units sent to it in this
  // pass.
  std::vector<std::pair<SAIEntity*, LONG>> room;
  for (CAIE_Army* member : MembersOf(transporters)) {
    SAIEntity* record = member->GetRecord();
    if (record == nullptr || !IsTransporterEntity(record->pEntity) || g_pCAOnGarrison == nullptr) continue;
    room.emplace_back(record, g_pCAOnGarrison->GetFreePlaces(record->pEntity));
  }
  // Large units choose first, because small ones fit into leftover room. With 4 and 3 places free
  // and units of 1, 1, 1 and 4, the large one fills the first transporter and the rest fill the
  // second. In the opposite order the small ones would leave 1 and 3, and the large one would stay
  // behind.
  for (LONG size = 4; size >= 1; --size)
    for (CAIE_Army* member : MembersOf(army)) {
      SAIEntity* record = member->GetRecord();
      if (IsCarrier(record) || AIIsAirUnit(record) || AITransportSize(record) != size) continue;
      const SEntity* host = HostOf(record);
      if (host != nullptr) continue;
      for (auto& [transporter, free] : room)
        if (free >= size) {
          m_pAIPlayer->OrderGarrison(record->pEntity, transporter->pEntity);
          free -= size;
          break;
        }
    }
  return false;
}

// Needs an existing transporter army, which RunPhase checks before the call. With a target object
// the farthest member counts, otherwise the distance of the army as a whole.
bool CAIArmyTransporterDestination::Arrived() {
  const CAIP_Army* transporters = GetTransporters();
  const std::vector<CAIE_Army*> members = MembersOf(transporters);
  const CAIMassObject* target = AIObjectOf(m_hTarget);
  float distance = 0.0f;
  if (target != nullptr) {
    for (CAIE_Army* member : members) distance = std::max(distance, member->xmGetCenterDistFromAnother(*target));
  } else {
    distance = transporters->xmGetCenterDistFromPos(m_DestPos);
  }
  m_fLandingDistance = distance;
  if (!(distance < m_fLandingRadius)) return false;
  // Loaded transporters must also be near the landing position themselves. With a radius of 10,
  // one that is 16 away holds up the landing because the limit is 15, while an empty one may lag
  // behind.
  for (CAIE_Army* member : members) {
    const SEntity* entity = member->GetEntity();
    if (!IsTransporterEntity(entity) || g_pCAOnGarrison == nullptr || g_pCAOnGarrison->GetOccupantCount(entity) == 0)
      continue;
    if (member->xmGetCenterDistFromPos(m_DestPos) > 1.5f * m_fLandingRadius) return false;
  }
  return true;
}

// Repeats the unload order on each call for transporters that still have occupants. The hosts are
// checked only once kUnloadWait has passed since ePhase_StartUnload, and a single member still
// inside a host keeps the phase going.
bool CAIArmyTransporterDestination::Unload() {
  if ((m_dwTransportFlags & kFlagNoUnloadWait) != 0) return true;
  for (CAIE_Army* member : MembersOf(GetTransporters())) {
    const SEntity* entity = member->GetEntity();
    if (IsTransporterEntity(entity) && g_pCAOnGarrison != nullptr && g_pCAOnGarrison->GetOccupantCount(entity) > 0)
      m_pAIPlayer->OrderUnload(member->GetEntity());
  }
  if (ArmyGone()) return true;
  if (GetTime() < m_dwUnloadOrderTime + kUnloadWait) return false;
  for (CAIE_Army* member : MembersOf(GetArmy()))
    if (HostOf(member->GetRecord()) != nullptr) return false;
  return true;
}

// Makes at most one phase change per call; Think decides whether the next phase runs straight
// away.
void CAIArmyTransporterDestination::RunPhase() {
  CAIP_Army* army = GetArmy();
  CAIP_Army* transporters = GetTransporters();
  CAIArmyComposition* composition = m_hComposition.Get();
  switch (m_ePhase) {
    case ePhase_GatheringTransporters:
      Recruit();
      // Both tests are needed: the composition reports units it still lacks, while
      // m_iCapacityMissing covers the room that idle transporters could not supply.
      if (m_bRecruit != 0 && (composition == nullptr || !composition->HasMissingUnit()) && m_iCapacityMissing == 0)
        m_ePhase = ePhase_MeetingArmies;
      break;
    case ePhase_MeetingArmies:
      Recruit();
      if (Meet()) {
        MoveAirMembers();
        m_ePhase = ePhase_LoadingArmy;
      }
      break;
    case ePhase_LoadingArmy:
      Recruit();
      if (Load()) {
        MoveAirMembers();
        // Stops the request for more transporters once the army is aboard. It must follow the last
        // Recruit, which registers the composition each time.
        if (composition != nullptr) composition->Unregister();
        m_ePhase = ePhase_StartMoveToPos;
      }
      break;
    case ePhase_StartMoveToPos:
      if (army != nullptr) {
        m_byArmyState = army->m_bRole;
        army->m_bRole = kAIArmyRoleHalted;
        army->m_Target.ucKind = 0;
      }
      if (transporters != nullptr) {
        transporters->m_bRole = kAIArmyRoleMove;
        transporters->SetTarget(m_DestPos);
      }
      m_ePhase = ePhase_MovingToPos;
      break;
    case ePhase_MovingToPos:
      // Without transporters the phase simply stays as it is; the check also protects Arrived,
      // which uses the army unchecked.
      if (TransportersGone()) break;
      m_fLandingDistance = -1.0f;
      if (Arrived()) m_ePhase = ePhase_StartUnload;
      break;
    // A phase of its own, so that the time is taken once. Unloading runs repeatedly and would
    // otherwise keep pushing its own wait back.
    case ePhase_StartUnload:
      m_dwUnloadOrderTime = GetTime();
      m_ePhase = ePhase_Unloading;
      break;
    case ePhase_Unloading:
      if (Unload()) m_ePhase = ePhase_Unloaded;
      break;
    case ePhase_Unloaded:
      // Whatever cannot hold a garrison is an escort from MoveAirMembers and returns to the army.
      for (CAIE_Army* member : MembersOf(transporters))
        if (army != nullptr && !IsTransporterEntity(member->GetEntity())) member->JoinArmy(army);
      if (army != nullptr) army->m_bRole = m_byArmyState;
      m_ePhase = ePhase_ArmyOnPos;
      break;
    case ePhase_ArmyOnPos:
      // The phase does not change here, so the path is searched anew on each Think and the army
      // heads for its first point only.
      if ((m_dwTransportFlags & kFlagLeadOn) != 0 && army != nullptr && transporters != nullptr) {
        CAIE_Army* first = army->FirstMember();
        MapPos at;
        army->GetMapPos(&at);
        WaypointList path;
        if (first != nullptr &&
            FindThreatAwarePath(*this, at, nullptr, first->GetRecord(), &path, kLeadOnPathFlags, nullptr, 0, 0,
                                nullptr)) {
          std::vector<MapPos> points;
          AIPathFromWaypoints(path, points);
          if (!points.empty()) {
            army->m_bRole = kAIArmyRoleMove;
            army->SetTarget(points.front());
          }
        }
      }
      break;
    case ePhase_EscapeTransporters:
      // The test for missing transporters comes first, because the distance is read through the
      // same pointer.
      if (TransportersGone() || transporters->xmGetCenterDistFromPos(m_DestPos) <= kEscapeDistance) {
        ClearReserved();
        RemoveTransporterArmy();
        m_ePhase = ePhase_TransportersEscaped;
      }
      break;
    default: break;
  }
}

// Lets phases that finish at once follow each other in one call, such as start of move, moving and
// start of unload when already at the landing place. The depth limit allows at most
// kMostPhaseSteps + 1 runs per outer call that starts at 0.
void CAIArmyTransporterDestination::Think(DWORD depth) {
  if (m_ePhase == ePhase_Idle) return;
  if (ArmyGone() && TransportersGone()) return;
  const DWORD before = m_ePhase;
  RunPhase();
  if (m_ePhase != before && depth < kMostPhaseSteps) Think(depth + 1);
}

void CAIArmyTransporterDestination::GetDebugText(std::string& text) const {
  const CAIP_Army* army = GetArmy();
  const CAIP_Army* transporters = GetTransporters();
  if (army == nullptr || transporters == nullptr) return;
  army->GetDebugText(text, true);
  const SEntityType* type = AITransportType(m_pAIPlayer);
  const CAIArmyComposition* composition = m_hComposition.Get();
  const LONG count = static_cast<LONG>(transporters->GetMemberCount());
  const LONG inComposition = composition != nullptr ? static_cast<LONG>(composition->CountArmyUnits(type)) : 0;
  const LONG wanted = composition != nullptr ? composition->GetWanted(type) : 0;
  // With 3 transporters present, 5 counted by the composition and 6 wanted, the count reads 3+2/6.
  AIAppendDebugFormat(text, "%s\nLoaded %d NumTransporter %d+%d/%d  CapacityNeeded %d/%d/%d", PhaseName(m_ePhase),
                      AllLoaded() ? 1 : 0, static_cast<int>(count), static_cast<int>(inComposition - count),
                      static_cast<int>(wanted), static_cast<int>(army->GetMemberCount()),
                      static_cast<int>(CapacityNeeded()), static_cast<int>(m_iCapacityMissing));
}

// Serves both directions, so the order of the calls is the saved format. The composition is
// written in full because it is owned, whereas the armies, owner and target are weak references.
void CAIArmyTransporterDestination::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_iCapacityMissing);
  SerializeValue(stream, m_dwTransportFlags);
  SerializeValue(stream, m_ePhase);
  // Checked as soon as it is read; a bad phase leads to the cleanup in the loading constructor.
  if (loading && m_ePhase >= kPhaseCount) throw CXxxException(XXX_E_BADFORMAT);
  SerializeValue(stream, m_bRecruit);
  SerializeValue(stream, m_fLandingRadius);
  SerializeValue(stream, m_fLandingDistance);
  SerializeWeakReference(stream, m_hArmy);
  SerializeWeakReference(stream, m_hTransporters);
  SerializeWeakReference(stream, m_hOwner);
  SerializeWeakReference(stream, m_hTarget);
  SerializeWeakReference(stream, m_hHomeArmy);
  AISerializeMapPosition(stream, m_DestPos);
  WriteCheckWord(stream);
  AISerializeCompositionInline(stream, m_hComposition);
  WriteCheckWord(stream);
  // What the later phases read.
  SerializeValue(stream, m_byArmyState);
  SerializeValue(stream, m_dwUnloadOrderTime);
  SerializeValue(stream, m_bCarrierRace);
  if (loading && (m_bRecruit > 1 || m_bCarrierRace > 1)) throw CXxxException(XXX_E_BADFORMAT);
}

// The handle is written here when saving but not read here when loading; the loading constructor
// passes the stream to its base before it calls SaveLoad.
void CAIArmyTransporterDestination::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) SerializeHandle(stream);
  SaveLoad(stream);
}

// The player has to be known to the stream beforehand, since the new object is allocated for that
// player.
_VirtualStruct* CAIArmyTransporterDestination::Create(CXxxMemStream& stream) {
  return AINew<CAIArmyTransporterDestination>(AIRequireStreamPlayer(stream), kAILoad, stream);
}
