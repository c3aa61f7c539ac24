/*
 * Runs the host side of garrisons: it judges who may enter, keeps the occupants and the room they
 * take, finds the cells they leave to, and links pairs of hosts as tunnels. An entry runs from
 * TryEnter through CanEnterNow to the host part's Admit, and a way out from the controller's
 * ExitOccupant to the part's, which needs a free cell from FindExitCell. The part's Step links a
 * pending partner, carries out the host's own load or unload orders and then spends the host's
 * mana on its occupants. The lists of occupants and of entities on their way are the shared state:
 * room, triggers, messages and ownership follow from them. Entry points must be computed before
 * two hosts are linked, because the link copies the partner's points.
 */
#include "world/attributes/garrison/OnGarrison.h"

#include <cmath>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/DebugCentre.h"
#include "core/system/Measure.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EconomyShells.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/rules/CaptureTheFlag.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/movement/MoveDebugPages.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/movement/RotateController.h"
#include "world/entities/Entity.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"
#include "world/shapes/EntityDistance.h"
#include "world/shapes/FootprintQuery.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// Set by MakeCurrent, not by the constructor, and reset by the destructor if it still names that
// controller. The free functions here check it for null at the time of the call.
CAOnGarrison* g_pCAOnGarrison = nullptr;
CAOnGarrison* g_pHostMeasureGroup = nullptr;

namespace {

// In the order of the action states, since GetStateName indexes it with the state.
const char* const kHostStateNames[kHostStateCount] = {"eThinkGeneral", "eThinkGoingToTarget", "eThinkLoading",
                                                      "eThinkUnLoading"};
// The general state has no measure, so entry i belongs to action state i + 1.
const char* const kHostMeasureNames[kHostStateCount - 1] = {"ThinkGoingToTarget", "ThinkLoading", "ThinkUnLoading"};

// Milliseconds of the shell's intervals to frames.
constexpr float kHostMsToFrames = 0.03f;
// The host's own orders: it drives to within this of its target.
constexpr float kHostOrderReach = 2.0f;
// Handed to MoveTo as the range. It is smaller than the reach above, so a host that stopped where
// it was sent does not count as far away again.
constexpr float kHostOrderRange = 1.0f;
// The frame from which a pending partner id is forgotten.
constexpr DWORD kHostPendingFrames = 3;
// Exit cells: the free room probe and the room a good cell has; the score
// factor of a cell without it; a host this small looks with the small flag.
constexpr float kHostRoomProbe = 6.0f;
constexpr float kHostGoodRoom = 5.0f;
// The factor outweighs distance: a cramped cell 2 away from the wished place scores 100 and loses
// to a roomy one 60 away, which scores 60.
constexpr float kHostCrampedFactor = 50.0f;
// Start value of the best score; a cell has to score below it to be chosen at all.
constexpr float kHostNoScore = 9999.0f;
constexpr BYTE kHostSmallSize = 4;
constexpr float kHostExitHeightStep = 1.0f;
// Entry points: the ring around the host and the height step allowed.
constexpr float kHostEntryInner = 1.0f;
// The ring takes distances from 1 up to, but not including, 1.5 cells, measured from the host's
// shape and not from its centre.
constexpr float kHostEntryOuter = 1.5f;
constexpr float kHostEntryHeightStep = 0.5f;
constexpr int kHostEntryRange = 4;
// Care: one step of mana, and the budget of a shell that gives none.
constexpr float kHostCareStep = 0.01f;
// With this budget the care ends when the host's mana runs down to 1 or no occupant needs
// anything.
constexpr float kHostCareUnlimited = 9999999.0f;
// The nearest drop site search starts with this distance.
constexpr float kHostDropSiteStart = 9999999.0f;
// The host sleeps between unload steps.
constexpr DWORD kHostRetryFrames = 10;
// Flags of an occupant taken out at once.
constexpr DWORD kHostEjectFlags = 4;
// Kill kind and flag of a tunnel partner.
constexpr DWORD kHostPartnerKillFlag = 0x08;

// Frame 0 stands in when there is no server, so stamps and intervals can still be computed.
DWORD HostFrame() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0u; }

bool HostAlive(const SEntity* entity) { return entity != nullptr && entity->DeadTime == 0; }

void HostPost(BYTE kind, const SEntity* host) {
  if (g_pGameServer != nullptr && host != nullptr) g_pGameServer->PostMessage(kind, &host->Id, nullptr, 0, 0, nullptr);
}

bool HostHasMove(const SEntity* entity) { return entity != nullptr && entity->apData[ED_MOVE] != nullptr; }

// Both numbers are checked before they index the records; a player out of range counts as no
// enemy.
bool HostIsEnemy(BYTE player, BYTE other) {
  if (player >= kPlayerSlotCount || other >= kRelationPlayerCount) return false;
  return g_aPlayerRecords[player].aucRelations[other] == kRelationEnemy;
}

// Frames since a stamp are fewer than an interval of milliseconds.
bool HostTooSoon(DWORD stamp, DWORD intervalMs) {
  // At 0.03 frames per millisecond an interval of 1000 is 30 frames: with a stamp of 100, frame
  // 129 is too soon and frame 130 is not. An interval of 0 is never too soon, because the
  // comparison is strict.
  return static_cast<float>(HostFrame() - stamp) < static_cast<float>(intervalMs) * kHostMsToFrames;
}

// The entity's footprint shape; the single cell without one.
CGridShape* HostShapeOf(const SEntity* entity) {
  const CSquareBasePart* part = g_pCASquareBase != nullptr ? g_pCASquareBase->GetSquareBasePart(entity) : nullptr;
  CGridShape* shape = part != nullptr ? part->GetShape() : nullptr;
  return shape != nullptr ? shape : FindGridShape(0);
}

// A saved count of 37-byte rally records that the bytes left can hold.
DWORD HostReadRallyCount(CWorldStream& stream) {
  // The count is held against the bytes left before the caller allocates a list of that length, so
  // a damaged count ends in a read error and not in a huge allocation. Three records, for example,
  // need 111 bytes.
  DWORD count = 0;
  stream.SerializeU32(count);
  if (static_cast<std::size_t>(count) * 37u > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
  return count;
}

// The host page reads the host parts of the current controller.
class CHostPageParts : public IHostPageSource {
 public:
  // The page asks for whole sizes summed from the occupant list, not for the running value in
  // m_fOccupiedSpace.
  float GetOccupiedSpace(const SEntity* host) override {
    return g_pCAOnGarrison != nullptr ? static_cast<float>(g_pCAOnGarrison->GetOccupiedSpace(host)) : 0.0f;
  }
  std::vector<EntityId> GetOccupants(const SEntity* host) override { return Ids(host, false); }
  std::vector<EntityId> GetComing(const SEntity* host) override { return Ids(host, true); }
  std::vector<MapPos> GetEntryPoints(const SEntity* host, int sector) override {
    const GarrisonHostPart* part = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(host) : nullptr;
    // The sector comes from the caller and indexes a fixed array, so a number outside it gives an
    // empty list.
    if (part == nullptr || sector < 0 || sector >= kHostSectorCount) return {};
    return part->m_aEntryPoints[sector];
  }

 private:
  // Copies the ids unresolved, so entities that are dead or gone still show on the page for as
  // long as they are listed.
  static std::vector<EntityId> Ids(const SEntity* host, bool coming) {
    std::vector<EntityId> ids;
    const GarrisonHostPart* part = g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(host) : nullptr;
    if (part == nullptr) return ids;
    const CEntityList& list = coming ? part->m_Coming : part->m_Garrisoner;
    for (const CEntityListNode* node = list.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      ids.push_back(node->m_Id);
    return ids;
  }
};

// Has no state of its own. MakeCurrent registers it as the page's source and the destructor of the
// current controller withdraws it.
CHostPageParts g_HostPageParts;

}  // namespace

// Sizes are in the same unit as a host's capacity. Without a garrison controller the size is 0,
// which takes no room.
DWORD GarrisonSizeOf(const SEntity* entity) {
  return g_pCAGarrison != nullptr ? g_pCAGarrison->GetShellValue(entity) : 0u;
}

// ---------------------------------------------------------------- target

void OnGarrisonTarget::Clear() {
  // The owner is a GarrisonHostPart because its constructor creates this target. EndHostOrder
  // reports the end and clears the target as well; the call after it covers a target without an
  // owner.
  if (owner != nullptr) static_cast<GarrisonHostPart*>(owner)->EndHostOrder();
  ClearTarget();
}

// ---------------------------------------------------------------- part

GarrisonHostPart::GarrisonHostPart(SEntity* entity, AttributeControl* control, const OnGarrisonShell* shell)
    : CAttributePart(entity, control, shell) {
  m_pTarget = new OnGarrisonTarget(this);
  // The waiting thinker lives on the controller's automatic pick-up control.
  const auto* owner = dynamic_cast<const CAOnGarrison*>(control);
  // Created idle, and set going by WakeWaiting when an entity is announced or admitted. It is tied
  // to the pick-up control, which therefore has to outlive the part.
  m_pWaiting = new CEntityThinker(owner != nullptr ? owner->GetAutoPickUp() : nullptr, entity);
  m_pWaiting->SetIdle();
  // The shell's values are copied because the part's own may change later: SetCapacity alters the
  // capacity and a saved game brings its own. ResetCapacity goes back to the shell.
  if (shell != nullptr) {
    m_dwAllowedKinds = shell->cEnterTypeFlags;
    m_ucCapacity = shell->cNumMaxGarrisoner;
    // One ratio other than zero is enough. The flag lets Care and the idle test in Step pass over
    // hosts that give their occupants nothing.
    m_bCare = shell->fHpRechargeRatio != 0.0f || shell->fManaRechargeRatio != 0.0f || shell->fXpRechargeRatio != 0.0f
                  ? 1
                  : 0;
    m_ucShellByte = shell->cMode;
  }
  m_ucActionState = eHostGeneral;
  SetIdle();
}

GarrisonHostPart::~GarrisonHostPart() {
  delete m_pWaiting;
  m_Garrisoner.Clear();
  m_Coming.Clear();
  m_Rally.clear();
}

// One routine both writes and reads, so the order of the calls is the saved format: moving, adding
// or dropping a field makes existing saves unreadable. The range checks throw, and with them a
// load stops at the first value that cannot be right.
void GarrisonHostPart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU32(m_dwAllowedKinds);
  stream.SerializeU8(m_ucCapacity);
  stream.SerializeU32(m_dwTunnelDelay);
  if (!stream.IsWriting() && m_dwTunnelDelay > kSavedFrameSpanLimit) throw CXxxException(XXX_E_BADFORMAT);
  stream.SerializeU32(m_dwSpare);
  stream.SerializeU32(m_dwLastAdmitFrame);
  CheckSavedPastFrame(stream, m_dwLastAdmitFrame);
  stream.SerializeU32(m_dwLastExitFrame);
  CheckSavedPastFrame(stream, m_dwLastExitFrame);
  stream.SerializeU32(m_dwLockCount);
  stream.SerializeFloat(m_fOccupiedSpace);
  stream.SerializeU8(m_bCare);
  stream.SerializeU32(m_dwFirstAdmitFrame);
  CheckSavedPastFrame(stream, m_dwFirstAdmitFrame);
  stream.SerializeU32(m_dwCaptureMask);
  stream.SerializeU8(m_ucShellByte);
  // Emptied before reading, so that the loaded occupants replace those already listed and are not
  // added to them.
  if (!stream.IsWriting()) m_Garrisoner.Clear();
  m_Garrisoner.Serialize(stream);
  // The units on their way in: the host counts their room as taken and
  // the automatic pick-up looks for the nearest of them.
  if (!stream.IsWriting()) m_Coming.Clear();
  m_Coming.Serialize(stream);
  m_eidPartner.Serialize(stream);
  m_eidPendingPartner.Serialize(stream);
  if (!stream.IsWriting() && m_ucActionState >= kHostStateCount) throw CXxxException(XXX_E_BADFORMAT);
  if (stream.IsWriting()) {
    // Invalid targets are left out, and the count has to match what follows it: a list of three
    // with one invalid target writes 2 and then two records.
    DWORD count = 0;
    for (const Complexid& target : m_Rally) count += target.IsValid() ? 1 : 0;
    stream.SerializeU32(count);
    for (Complexid& target : m_Rally)
      if (target.IsValid()) target.Serialize(stream);
  } else {
    const DWORD count = HostReadRallyCount(stream);
    // Read into a list of its own first, so a stream that fails halfway leaves the part's rally
    // list as it was.
    std::vector<Complexid> read(count);
    for (Complexid& target : read) target.Serialize(stream);
    m_Rally = std::move(read);
    // The cursor, the rally target and its flag are not saved. They are rebuilt from the list,
    // whose first entry is the rally target just as in SetRally.
    m_uRallyCursor = 0;
    m_RallyTarget = m_Rally.empty() ? Complexid() : m_Rally.front();
    m_bRallyFlag = m_Rally.empty() ? 0 : 1;
  }
  SerializeThinkerPlace(stream);
  if (stream.GetMode() != 3) return;
  // Think links the tunnel again once the partner is loaded; a host
  // without a partner has nothing to wake for.
  m_eidPendingPartner = m_eidPartner;
  // An idle part would not get to Step, and the tunnel would stay without its entry items.
  if (GetState() == IDLE && m_eidPendingPartner.uqId != 0) Activate();
}

void GarrisonHostPart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += "\n    ActionState:   ";
  text += GetStateName();
  text += "\n    Garrisoners num:  ";
  text += std::to_string(m_Garrisoner.GetCount());
  const auto list = [&text](const CEntityList& entities, const char* label) {
    for (const CEntityListNode* node = entities.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
      const SEntity* entity = node->m_Id.Resolve();
      // The listing ends at the first id that no longer resolves, so it can show fewer entities
      // than the number printed above it.
      if (entity == nullptr) break;
      text += label;
      text += std::to_string(entity->Id.wId);
      text += " name: ";
      text += entity->strName.GetText() != nullptr ? entity->strName.GetText() : "";
    }
  };
  list(m_Garrisoner, "\n      Garrisoner:  eid: ");
  list(m_Coming, "\n      Coming    :  eid: ");
}

// Hands back a separate list, so callers can take occupants out while they go through it although
// m_Garrisoner changes under them. The walk ends at the first entry that is gone or dying.
// Pointers from it are meant for use at once, not for keeping.
std::vector<SEntity*> GarrisonHostPart::LiveOccupants() const {
  std::vector<SEntity*> live;
  for (const CEntityListNode* node = m_Garrisoner.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr || entity->DeadTime != 0) break;
    live.push_back(entity);
  }
  return live;
}

// Called when an entity is announced and when one is admitted. The waiters are released with 0,
// the value on which a host part's own OnWaitEnd wakes.
void GarrisonHostPart::WakeWaiting() {
  m_pWaiting->Activate();
  m_pWaiting->ReleaseWaiters(0);
}

// The target goes in before the state, because the going state reads its place, type and distance.
// Type kHostOrderUnload later leads to unloading and other types to loading.
void GarrisonHostPart::SetHostOrder(const Complexid& target, BYTE type, DWORD flags) {
  m_pTarget->SetTarget(&target, type, flags, nullptr);
  SetActionState(eHostGoingToTarget);
}

// Also reached from the target's Clear, so it runs when the target goes away as well as when the
// order is done.
void GarrisonHostPart::EndHostOrder() {
  // The report comes first, while the state still tells an unloading from a loading. Only orders
  // that carry flag bit 1 are reported to the command controller.
  if ((m_pTarget->flags & 1u) != 0 && g_pACommand != nullptr && m_pEntity != nullptr) {
    if (m_ucActionState == eHostUnLoading) g_pACommand->FinishUnGarrison(m_pEntity);
    else g_pACommand->FinishGarrison(m_pEntity);
  }
  // ClearTarget and not Clear, since the target's Clear calls this method and the two would call
  // each other without end.
  m_pTarget->ClearTarget();
  m_ucActionState = eHostGeneral;
  SetIdle();
}

void GarrisonHostPart::AddComing(SEntity* entity) {
  // Only entities of the host's owner are listed. One of another player can still enter, but no
  // room is held for it on its way.
  if (entity == nullptr || m_pEntity == nullptr || entity->Owner != m_pEntity->Owner) return;
  // Listed once however often it is announced, otherwise its size would be taken from the free
  // room several times.
  m_Coming.AddUnique(entity);
  WakeWaiting();
}

void GarrisonHostPart::RemoveComing(SEntity* entity) {
  if (entity != nullptr) m_Coming.RemoveEntity(entity);
}

// An entry of 0 is an empty slot, which UpdateOccupantTrigger skips.
DWORD g_adwOccupantTriggerItems[kOccupantTriggerItemCount] = {0, 0, 0};

// Gives the host the item triggers its occupants carry: the host holds an item as long as at least
// one live occupant does. It has to run after the occupant list has changed, since it looks at the
// list as it then stands. Running it twice changes nothing.
void UpdateOccupantTrigger(SEntity* host) {
  GarrisonHostPart* part = host != nullptr && g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(host) : nullptr;
  if (part == nullptr) return;
  if (g_pCAOnTrigger != nullptr) {
    const std::vector<SEntity*> occupants = part->LiveOccupants();
    for (DWORD item : g_adwOccupantTriggerItems) {
      if (item == 0) continue;
      bool carried = false;
      for (const SEntity* occupant : occupants)
        if (g_pCAOnTrigger->FindEntityTrigger(occupant, item) != nullptr) {
          carried = true;
          break;
        }
      // Held once: every change of the garrison asks again.
      if (!carried)
        g_pCAOnTrigger->RemoveTriggerOfId(host, item);
      else if (g_pCAOnTrigger->FindEntityTrigger(host, item) == nullptr)
        g_pCAOnTrigger->AddItemTriggerFor(host, item, nullptr);
    }
  }
  if (g_pGameServer != nullptr && g_pGameServer->m_pCaptureTheFlag != nullptr && g_pGameServer->m_pCaptureTheFlag->IsOn())
    g_pGameServer->m_pCaptureTheFlag->UpdateHostTrigger(host);
}

// Takes the entity in and does the bookkeeping. Room, size and relations are not tested here:
// TryEnter does that through CanEnterNow, so a direct caller must have tested them. False means
// the host still has to wait, and nothing has been changed.
bool GarrisonHostPart::Admit(SEntity* entity, BYTE kind) {
  SEntity* host = m_pEntity;
  const OnGarrisonShell* shell = GetShell();
  if (entity == nullptr || host == nullptr) return false;
  const DWORD now = HostFrame();
  // At 500 ms between entries, 15 frames, a host that admitted at frame 200 refuses until 214 and
  // admits again at 215. Tunnel entries do not wait, nor does a host that is already dying.
  if (HostAlive(host) && kind != kGarrisonKindTunnel && shell != nullptr &&
      HostTooSoon(m_dwLastAdmitFrame, shell->dwInPackTimeMs))
    return false;
  m_dwLastAdmitFrame = now;
  if (GetState() == IDLE) SetActionState(eHostGeneral);
  // 0 means that nobody has come in since the hosts were last empty. Both ends of a tunnel get the
  // same frame, so either can be asked; ExitOccupant resets them together.
  if (m_dwFirstAdmitFrame == 0) {
    m_dwFirstAdmitFrame = now;
    if (SEntity* partner = m_eidPartner.Resolve(); partner != nullptr && g_pCAOnGarrison != nullptr)
      if (GarrisonHostPart* other = g_pCAOnGarrison->GetHostPart(partner)) other->m_dwFirstAdmitFrame = now;
  }
  m_Coming.RemoveEntity(entity);
  // Asked before the entity is added, while the count still tells whether it is the first.
  if (m_Garrisoner.GetCount() == 0) HostPost(kHostMsgFirstIn, host);
  m_Garrisoner.AddUnique(entity);
  // The occupant sits inside the host's footprint.
  if (g_pCASquareBase != nullptr) {
    // The offset is the difference of the half sizes without its fraction: 3 for the host and 0.5
    // for the entity give 2, so the entity sits at the host's position plus 2 on both axes.
    const float d = std::trunc(g_pCASquareBase->GetHalfSizeX(host) - g_pCASquareBase->GetHalfSizeX(entity));
    MapPos at = host->mpPos;
    at.fp.x += d;
    at.fp.y += d;
    // Only the float position was moved; the cell has to be worked out again before the world uses
    // it.
    at.CellFromFloatFloor();
    CAOnWorld::SetEntityPos(entity, at);
  }
  UpdateOccupantTrigger(host);
  // Entities passing through take no space here, and ExitOccupant gives none back for that kind.
  // Entry and exit must therefore name the same kind, or the running value drifts.
  if (kind != kGarrisonKindPassThrough) m_fOccupiedSpace += static_cast<float>(GarrisonSizeOf(entity));
  // A host with this flag goes over to whoever enters it, and back to the world owner when the
  // last occupant leaves.
  if (shell != nullptr && (shell->dwFlags & kHostFlagChangesOwner) != 0 && entity->Owner != host->Owner) {
    // One bit for each player who has taken the host: player 3 sets 0x8. An owner from 32 on would
    // shift past the mask and is left out.
    if (entity->Owner < 32) m_dwCaptureMask |= 1u << entity->Owner;
    if (g_pCADie != nullptr) g_pCADie->ChangeOwner(host, entity->Owner);
  }
  WakeWaiting();
  return true;
}

// The place to leave towards when the order names none: a free spot near a host that can move, the
// rally target of a fixed one. False means there is no direction, and FindExitCell then takes the
// first roomy cell.
bool GarrisonHostPart::DefaultExitPos(SEntity* entity, MapPos* out) const {
  if (HostHasMove(m_pEntity)) return g_pPathFinder != nullptr && g_pPathFinder->FindFreeSpot(out, entity, m_pEntity->mpPos);
  if (m_bRallyFlag != 0 && m_RallyTarget.IsValid()) return m_RallyTarget.GetMapPos(out);
  return false;
}

// Walks outward over the cells and tests each for the entity. With a wished place the cells are
// scored by their distance to it and the lowest score wins; without one the first cell with enough
// open room is taken and cramped ones are refused. False leaves the caller's cell untouched.
bool GarrisonHostPart::FindExitCell(SEntity* entity, const MapPos* wished, MapPos* cell) const {
  SEntity* host = m_pEntity;
  if (entity == nullptr || host == nullptr || g_pPathFinder == nullptr) return false;
  MapPos start = host->mpPos;
  // A host on layer 1 starts the search at the wished place itself. Other hosts start next to
  // their own position, with the float position and the cell moved by the same step.
  if (wished != nullptr && host->ucLayer == 1) {
    start = *wished;
  } else {
    start.fp.x += 1.0f;
    start.fp.y += 1.0f;
    start.sp.x = static_cast<SHORT>(start.sp.x + 1);
    start.sp.y = static_cast<SHORT>(start.sp.y + 1);
  }
  CGridShape* hostShape = HostShapeOf(host);
  CGridShape* entityShape = HostShapeOf(entity);
  CGridShape* walk = FindGridShape(0);
  // A host that cannot move is searched from the shape numbered one below its own, but not below
  // 0; one that can move from the single cell.
  if (!HostHasMove(host) && hostShape != nullptr && walk != nullptr) walk = FindGridShape(hostShape->iNumber > 0 ? hostShape->iNumber - 1 : 0);
  const BYTE hostSize = g_pCASquareBase != nullptr ? g_pCASquareBase->GetSizeX(host) : 0;
  const BYTE entitySize = g_pCASquareBase != nullptr ? g_pCASquareBase->GetSizeX(entity) : 1;
  // A first search radius of three times the entity's size; without a square base controller the
  // size counts as 1, so the radius does not drop to zero.
  float limit = 3.0f * static_cast<float>(entitySize);
  const bool scored = wished != nullptr && wished->GetMapGrid() != nullptr;
  const float hostHeight = GetMapPosHeight(host->mpPos);
  float best = kHostNoScore;
  bool chosen = false;
  CMapPosShapeIterator it;
  it.Init(walk, nullptr, start, kMaxShapeRange);
  MapPos at;
  while (it.Next(&at)) {
    const float d = GridShapeCellDistance(at.sp, entityShape, host->mpPos.sp, hostShape, 0);
    // Once a cell is chosen, the first one beyond the limit ends the search; until then the limit
    // grows. For an entity of size 2 the limit is 6: a cell at 6.5 raises it to 7 if nothing was
    // found yet, and stops the walk if something was.
    if (d > limit) {
      if (chosen) break;
      limit += 1.0f;
    }
    if (!g_pPathFinder->CanPlaceEntity(entity, at, hostSize > kHostSmallSize)) continue;
    // A ground entity leaving a fixed host may not step more than 1 up or down, which keeps it
    // from appearing on a cliff beside the building.
    if (!HostHasMove(host) && entity->ucLayer == 0 && std::fabs(GetMapPosHeight(at) - hostHeight) > kHostExitHeightStep)
      continue;
    const bool good = g_pPathFinder->OpenRadius(entity, at, kHostRoomProbe) > kHostGoodRoom;
    if (!scored) {
      if (!good) continue;
      *cell = at;
      return true;
    }
    float score = MapPos::CellDistance(at, *wished);
    if (!good) score *= kHostCrampedFactor;
    // The strict comparison keeps the earlier cell when two score the same.
    if (score < best) {
      best = score;
      *cell = at;
      chosen = true;
    }
  }
  return chosen;
}

// Puts one occupant outside and undoes what Admit did. While it returns false the occupant is
// still listed and its space still taken, so the caller can simply try again. It does not check
// that the entity is inside; the controller's ExitOccupant does.
bool GarrisonHostPart::ExitOccupant(SEntity* entity, const Complexid* wished, BYTE kind) {
  SEntity* host = m_pEntity;
  const OnGarrisonShell* shell = GetShell();
  if (entity == nullptr || host == nullptr) return false;
  // The shell's interval between two exits. A dying host does not hold its occupants back.
  if (HostAlive(host) && shell != nullptr && HostTooSoon(m_dwLastExitFrame, shell->dwUnPackTimeMs)) return false;
  MapPos pos;
  // First the place the order asks for, then the default one. With neither, the search runs
  // without a wished place.
  bool hasPos = wished != nullptr && wished->IsValid() && wished->GetMapPos(&pos);
  if (!hasPos) hasPos = DefaultExitPos(entity, &pos);
  if (hasPos && pos.GetMapGrid() != nullptr && g_pCARotate != nullptr) {
    Complexid facing;
    facing.AssignMapPos(pos);
    g_pCARotate->RotateTo(entity, facing, kRotateAtOnce);
  }
  MapPos cell;
  if (!FindExitCell(entity, hasPos ? &pos : nullptr, &cell)) return false;
  CAOnWorld::SetEntityPos(entity, cell);
  if (kind != kGarrisonKindPassThrough) {
    const float size = static_cast<float>(GarrisonSizeOf(entity));
    // Held at 0, so an entity whose size grew since it entered cannot leave a negative space
    // behind.
    m_fOccupiedSpace = m_fOccupiedSpace > size ? m_fOccupiedSpace - size : 0.0f;
  }
  m_Garrisoner.RemoveEntity(entity);
  // Asked after the removal, the counterpart of the first-in message in Admit.
  if (m_Garrisoner.GetCount() == 0) HostPost(kHostMsgLastOut, host);
  UpdateOccupantTrigger(host);
  m_dwLastExitFrame = HostFrame();
  if (shell != nullptr && (shell->dwFlags & kHostFlagChangesOwner) != 0 && m_Garrisoner.GetCount() == 0 &&
      host->Owner != kHostWorldOwner && g_pCADie != nullptr)
    g_pCADie->ChangeOwner(host, kHostWorldOwner);
  // The first admission is forgotten only when nobody is inside or on the way, and for a tunnel
  // this must hold at both ends. With one end empty and an occupant at the other, both keep their
  // frame.
  if (m_Coming.GetCount() == 0 && m_Garrisoner.GetCount() == 0) {
    SEntity* partner = m_eidPartner.Resolve();
    GarrisonHostPart* other = partner != nullptr && g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetHostPart(partner) : nullptr;
    if (other == nullptr) {
      m_dwFirstAdmitFrame = 0;
    } else if (other->m_Coming.GetCount() == 0 && other->m_Garrisoner.GetCount() == 0) {
      m_dwFirstAdmitFrame = 0;
      other->m_dwFirstAdmitFrame = 0;
    }
  }
  return true;
}

// Empties the host in one go when asked to or when the shell sets no interval between exits.
// Otherwise one call sends out just the first occupant, and the unloading state calls again until
// the host is empty.
void GarrisonHostPart::EjectOccupants(bool all) {
  const OnGarrisonShell* shell = GetShell();
  if (g_pCAGarrison == nullptr) return;
  if (all || shell == nullptr || shell->dwUnPackTimeMs == 0) {
    for (SEntity* occupant : LiveOccupants()) {
      g_pCAGarrison->LeaveHost(occupant, kHostEjectFlags);
      // An occupant that still counts as inside after the order to leave found no way out and is
      // killed; one that got out only has its activities stopped.
      if (g_pCAGarrison->GetGarrisonedFlag(occupant)) {
        if (g_pCADie != nullptr) g_pCADie->ForceKill(occupant, 0);
      } else {
        StopEntityActivities(occupant);
      }
    }
    return;
  }
  const std::vector<SEntity*> occupants = LiveOccupants();
  if (!occupants.empty()) g_pCAGarrison->LeaveHost(occupants.front(), kHostEjectFlags);
}

// Uses the occupants' own Eject instead of an order to leave, and drops the host's state without
// reporting a finished order.
void GarrisonHostPart::EjectEveryone() {
  if (g_pCAGarrison != nullptr)
    for (SEntity* occupant : LiveOccupants()) g_pCAGarrison->Eject(occupant);
  m_ucActionState = eHostGeneral;
  SetIdle();
}

// Makes this host and the partner refer to each other. The delay and the entry items are set on
// this side only. The partner's entry points must have been computed by now; a partner that does
// not resolve leaves this host with no entry items.
void GarrisonHostPart::LinkPartner(const EntityId& partner, DWORD delay) {
  m_eidPartner = partner;
  m_dwTunnelDelay = delay;
  GarrisonHostPart* otherPart = nullptr;
  if (SEntity* other = partner.Resolve(); other != nullptr && g_pCAOnGarrison != nullptr && m_pEntity != nullptr) {
    otherPart = g_pCAOnGarrison->GetHostPart(other);
    if (otherPart != nullptr) otherPart->m_eidPartner = m_pEntity->Id;
  }
  // The entry items: the partner's entry points, sector by sector, each
  // with this host, its sector and its place in the partner's list.
  for (int sector = 0; sector < kHostSectorCount; ++sector) {
    std::vector<std::unique_ptr<EntryPointItem>>& items = m_aEntryItems[static_cast<std::size_t>(sector)];
    // Cleared first, so linking again, as after a load, replaces the items instead of doubling
    // them.
    items.clear();
    if (otherPart == nullptr || m_pEntity == nullptr) continue;
    const std::vector<MapPos>& points = otherPart->m_aEntryPoints[static_cast<std::size_t>(sector)];
    // A partner with three points in a sector gives this host three items there, with places 0, 1
    // and 2 and a count of 3.
    for (std::size_t i = 0; i < points.size(); ++i) {
      SEntryPointInit init;
      init.eidHost = m_pEntity->Id;
      init.mpEntry = points[i];
      init.ucSector = static_cast<BYTE>(sector);
      init.dwPartnerIndex = static_cast<DWORD>(i);
      init.dwPartnerCount = static_cast<DWORD>(points.size());
      items.push_back(std::make_unique<EntryPointItem>());
      items.back()->Init(init);
    }
  }
  if (g_pCAGarrison != nullptr)
    for (SEntity* occupant : LiveOccupants()) g_pCAGarrison->StartTeleport(occupant);
}

// Collects the cells right around the host that lie at nearly its height and sorts them by
// direction. The lists are emptied first, so a host outside a map ends up with none. Entry items
// already built from the old points do not change with them.
void GarrisonHostPart::ComputeEntryPoints() {
  for (auto& sector : m_aEntryPoints) sector.clear();
  SEntity* host = m_pEntity;
  if (host == nullptr || host->mpPos.GetMapGrid() == nullptr) return;
  CGridShape* hostShape = HostShapeOf(host);
  const float hostHeight = GetMapPosHeight(host->mpPos);
  CMapPosShapeIterator it;
  it.Init(hostShape, nullptr, host->mpPos, kHostEntryRange);
  MapPos at;
  while (it.Next(&at)) {
    const float d = GridShapeCellDistance(at.sp, FindGridShape(0), host->mpPos.sp, hostShape, 0);
    if (d < kHostEntryInner || d >= kHostEntryOuter) continue;
    if (std::fabs(GetMapPosHeight(at) - hostHeight) >= kHostEntryHeightStep) continue;
    // The sector of the heading from the host's centre, from +y towards +x.
    const double dx = static_cast<double>(at.sp.x) + 0.5 - static_cast<double>(host->fpCenterPos.x);
    const double dy = static_cast<double>(at.sp.y) + 0.5 - static_cast<double>(host->fpCenterPos.y);
    double heading = std::atan2(dx, dy) * 180.0 / 3.14159265358979323846;
    if (heading < 0.0) heading += 360.0;
    // Sectors are 60 degrees wide. A cell straight along +x has heading 90 and falls into sector
    // 1; one along -x gives -90, becomes 270 and falls into sector 4. The remainder keeps a
    // heading that rounds up to 360 inside the array.
    const int sector = static_cast<int>(heading / 60.0) % kHostSectorCount;
    m_aEntryPoints[sector].push_back(at);
  }
}

void GarrisonHostPart::OnWaitEnd(CThinker*, DWORD_PTR argument) {
  // Other arguments are ignored, and the part goes on waiting.
  if (argument == 0) Activate();
}

// Carries out one step of the host's own order. True means the state has changed and the next one
// can run at once; false means the part waits, sleeps or has ended the order.
bool GarrisonHostPart::StepState() {
  SEntity* host = m_pEntity;
  switch (m_ucActionState) {
    case eHostGoingToTarget: {
      // Tested again after the walk ends, so a host that stopped short sets out once more. A host
      // that cannot move, or whose walk does not start, loads or unloads where it stands.
      const bool far = HostHasMove(host) && m_pTarget->target.IsValid() &&
                       m_pTarget->DistanceToTarget(host) > kHostOrderReach;
      if (far && g_pCAMove != nullptr &&
          g_pCAMove->MoveTo(host, m_pTarget->target, eTypeOnGarrisonUnLoad, 0, nullptr, 0.0f, kHostOrderRange)) {
        if (MovePart* move = g_pCAMove->GetMovePart(host); move != nullptr && move->GetState() != IDLE) {
          WaitFor(move);
          return false;
        }
      }
      SetActionState(m_pTarget->type == kHostOrderUnload ? eHostUnLoading : eHostLoading);
      return true;
    }
    case eHostLoading: {
      // The entity is fetched before the order ends, because ending it clears the target.
      SEntity* entity = m_pTarget->GetTargetEntity();
      EndHostOrder();
      // The entity may have died or the room may have gone while the host was driving, so both are
      // tested now. If either fails, the order is over without anyone being loaded.
      if (HostAlive(entity) && g_pCAOnGarrison != nullptr && g_pCAGarrison != nullptr &&
          g_pCAOnGarrison->CanEnterNow(host, entity, 0)) {
        StopEntityActivities(entity);
        g_pCAGarrison->EnterHost(entity, host, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr, nullptr, nullptr,
                                 0, 0);
      }
      return false;
    }
    case eHostUnLoading:
      EjectOccupants(false);
      if (LiveOccupants().empty()) {
        EndHostOrder();
        return false;
      }
      // Gives the exit interval and the cells around the host time to clear before the next
      // occupant is tried.
      Sleep(kHostRetryFrames);
      return false;
    default:
      return false;
  }
}

void GarrisonHostPart::Care() {
  const OnGarrisonShell* shell = GetShell();
  SEntity* host = m_pEntity;
  if (shell == nullptr || m_bCare == 0 || host == nullptr) return;
  const std::vector<SEntity*> occupants = LiveOccupants();
  if (occupants.empty()) return;
  // A recharge speed of 5 allows 0.05 mana a call, about five passes.
  const float budget =
      shell->dwRechargeSpeed != 0 ? static_cast<float>(shell->dwRechargeSpeed) * kHostCareStep : kHostCareUnlimited;
  float spent = 0.0f;
  // The host keeps about 1 mana for itself, and Step lets it go idle at the same mark.
  while (host->fMana > 1.0f && spent < budget) {
    SEntity* cared = nullptr;
    if (shell->fHpRechargeRatio != 0.0f) {
      // Compared by share and not by points: 40 of 100 is 0.40 and comes before 90 of 200, which
      // is 0.45. Starting at 1 leaves out full occupants, and a maximum of 0 is skipped because it
      // would be divided by.
      float lowest = 1.0f;
      for (SEntity* occupant : occupants) {
        if (occupant->fMaxHp == 0.0f) continue;
        const float share = occupant->fHp / occupant->fMaxHp;
        if (share < lowest) {
          lowest = share;
          cared = occupant;
        }
      }
      if (cared != nullptr) cared->SetHp(cared->fHp + kHostCareStep * shell->fHpRechargeRatio);
    }
    if (cared == nullptr && shell->fManaRechargeRatio != 0.0f) {
      float lowest = 1.0f;
      for (SEntity* occupant : occupants) {
        if (occupant->fMaxMana == 0.0f) continue;
        const float share = occupant->fMana / occupant->fMaxMana;
        if (share < lowest) {
          lowest = share;
          cared = occupant;
        }
      }
      if (cared != nullptr) cared->SetMana(cared->fMana + kHostCareStep * shell->fManaRechargeRatio);
    }
    // Nobody needs anything; without this the loop would spend the host's mana on no one.
    if (cared == nullptr) break;
    host->SetMana(host->fMana - kHostCareStep);
    spent += kHostCareStep;
  }
}

// A pending partner is linked first, then the order runs, then the occupants are cared for. The
// part goes idle at the end if it has no order and there is nobody to care for or no mana to do it
// with.
void GarrisonHostPart::Step() {
  SEntity* host = m_pEntity;
  if (host == nullptr) {
    SetIdle();
    return;
  }
  if (SEntity* pending = m_eidPendingPartner.Resolve()) LinkPartner(pending->Id, m_dwTunnelDelay);
  // The pending id only bridges the start, when the other host may not exist yet. From this frame
  // on it is dropped, whether or not it resolved.
  if (HostFrame() >= kHostPendingFrames) m_eidPendingPartner = EntityId();
  // Lets an arriving host begin to unload in the same step, while the limit of four keeps changing
  // states from holding up the frame.
  for (int i = 0; i < 4 && GetState() == ACTION; ++i)
    if (!StepState()) break;
  Care();
  if (m_ucActionState == eHostGeneral && GetState() == ACTION) {
    if (LiveOccupants().empty() || m_bCare == 0 || host->fMana <= 1.0f) SetIdle();
  }
}

// ---------------------------------------------------------------- controller

CAOnGarrison::CAOnGarrison(AttributeContainer* container)
    : AttributeControl("OnGarrison", container), m_pAutoPickUp(std::make_unique<AutoPickUp>()) {
  for (int i = 0; i < kHostStateCount - 1; ++i) m_apMeasures[i] = new CMeasure(kHostMeasureNames[i], measureNode, 0);
  // The page is made only when there is a debug control to show it.
  if (g_pDebugControl != nullptr) m_pHostPage = new CHostPage(nullptr);
}

// Entities can outlive the controller, so their slots are emptied first, and only where they still
// hold this controller's part. The globals are reset only if they name this controller, since
// another may have become current in the meantime.
CAOnGarrison::~CAOnGarrison() {
  for (CAttributePart* part : CollectParts())
    if (part->m_pEntity != nullptr && part->m_pEntity->apData[ED_ONGARRISON] == part)
      part->m_pEntity->apData[ED_ONGARRISON] = nullptr;
  if (g_pCAOnGarrison == this) {
    g_pCAOnGarrison = nullptr;
    SetHostPageSource(nullptr);
  }
  if (g_pHostMeasureGroup == this) g_pHostMeasureGroup = nullptr;
  // The parts' waiting thinkers live on the pick-up control: the parts go
  // first.
  DeleteAll();
  m_pAutoPickUp.reset();
  for (int i = kHostStateCount - 2; i >= 0; --i) {
    delete m_apMeasures[i];
    m_apMeasures[i] = nullptr;
  }
  delete m_pHostPage;
  m_pHostPage = nullptr;
}

namespace {

// What the hosts tell the targeting and the damage reaction, through the
// current OnGarrison controller.
int HostAnswerOccupantCount(const SEntity* host) {
  // The function pointers stay set after a controller is gone, which is why each answer looks up
  // the current one when asked.
  return g_pCAOnGarrison != nullptr ? static_cast<int>(g_pCAOnGarrison->GetOccupantCount(host)) : 0;
}

SEntity* HostAnswerOccupant(const SEntity* host, int index) {
  return g_pCAOnGarrison != nullptr ? g_pCAOnGarrison->GetOccupant(host, index) : nullptr;
}

bool HostAnswerOccupantCanShoot(const SEntity* host, const SEntity* occupant) {
  return g_pCAOnGarrison != nullptr && g_pCAOnGarrison->OccupantCanShoot(host, occupant);
}

}  // namespace

// Kept apart from the constructor, so a controller can be built without taking over from the
// current one. The page and the targeting get their answers from it from here on.
void CAOnGarrison::MakeCurrent() {
  g_pCAOnGarrison = this;
  g_pHostMeasureGroup = this;
  SetHostPageSource(&g_HostPageParts);
  g_GarrisonShootAnswers.pfnOccupantCount = &HostAnswerOccupantCount;
  g_GarrisonShootAnswers.pfnOccupant = &HostAnswerOccupant;
  g_GarrisonShootAnswers.pfnOccupantCanShoot = &HostAnswerOccupantCanShoot;
}

void CAOnGarrison::Think() {
  // The pick-up control has its own thinkers and does not run by itself; they get their turn
  // before the host parts.
  m_pAutoPickUp->Run();
  AttributeControl::Think();
}

const char* CAOnGarrison::GetStateName(BYTE actionState) const {
  return StateNameFrom(kHostStateNames, kHostStateCount, actionState);
}

void* CAOnGarrison::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONGARRISON] : nullptr;
}

CAttributePart* CAOnGarrison::GetPart(const SEntity* entity) const {
  CAttributePart* part = static_cast<CAttributePart*>(GetEntityData(entity));
  // A slot may hold the part of another controller, which must not be handled through this one.
  return part != nullptr && part->GetControl() == this ? part : nullptr;
}

void CAOnGarrison::CreateEntityData(SEntity* entity, const SEntityType* type) {
  // An entity that already has a host part keeps it, since writing over the slot would lose the
  // old one.
  if (entity == nullptr || type == nullptr || !type->OnGarrisonShell || entity->apData[ED_ONGARRISON] != nullptr) return;
  entity->apData[ED_ONGARRISON] = new GarrisonHostPart(entity, this, type->OnGarrisonShell.get());
}

void CAOnGarrison::OnEntityEvent(SEntity* entity, const SEntityType*) {
  if (GarrisonHostPart* part = GetHostPart(entity)) part->ComputeEntryPoints();
}

void CAOnGarrison::ReleaseEntityData(SEntity* entity) {
  GarrisonHostPart* part = GetHostPart(entity);
  if (part == nullptr) return;
  // The slot is emptied before the part is deleted, so nothing that runs during the deletion can
  // find it through the entity.
  entity->apData[ED_ONGARRISON] = nullptr;
  delete part;
}

void CAOnGarrison::DumpHost(const SEntity* entity, std::string& text) const {
  const GarrisonHostPart* part = GetHostPart(entity);
  if (part == nullptr) return;
  text += "\n OnGarrison";
  part->Dump(text);
}

// Tells whether the host takes this sort of entity, whatever the room. Layer and size are both
// tested: an entity on layer 1 with size type 1 needs the air bit as well as the bit for size 1.
// Size types above 2 are refused.
bool CAOnGarrison::AcceptTest(const SEntity* host, const SEntity* entity) const {
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || part->m_ucCapacity == 0 || entity == nullptr) return false;
  if (g_pCAGarrison == nullptr || g_pCAGarrison->GetGarrisonPart(entity) == nullptr || !IsHostReady(host)) return false;
  if (HostIsEnemy(host->Owner, entity->Owner)) return false;
  const DWORD allowed = part->m_dwAllowedKinds;
  if (entity->ucLayer == 1 && (allowed & kHostEnterAir) == 0) return false;
  if ((allowed & kHostEnterAirOnly) != 0 && entity->ucLayer != 1) return false;
  if ((allowed & kHostEnterHarvestersOnly) != 0 && entity->apData[ED_HARVEST] == nullptr) return false;
  switch (entity->cSizeType) {
    case 0: return (allowed & kHostEnterSize0) != 0;
    case 1: return (allowed & kHostEnterSize1) != 0;
    case 2: return (allowed & kHostEnterSize2) != 0;
    default: return false;
  }
}

// A tunnel takes only what can also come out, so the partner has to accept the entity too. A host
// whose partner exists but is not linked yet accepts nobody.
bool CAOnGarrison::CanAccept(const SEntity* host, const SEntity* entity) const {
  if (!AcceptTest(host, entity)) return false;
  const GarrisonHostPart* part = GetHostPart(host);
  if (const SEntity* partner = part->m_eidPartner.Resolve()) return AcceptTest(partner, entity);
  return part->m_eidPendingPartner.Resolve() == nullptr;
}

// The test at the door: AcceptTest plus room at this moment. Passing through needs neither.
bool CAOnGarrison::CanEnterNow(const SEntity* host, const SEntity* entity, BYTE mode) const {
  if (mode == kGarrisonKindPassThrough) return true;
  if (!AcceptTest(host, entity)) return false;
  // Harvesters at a gathering host do not use garrison room; the gathering side decides about
  // their place.
  if (host->apData[ED_ONGATHER] != nullptr && entity->apData[ED_HARVEST] != nullptr)
    return g_pCAOnGather != nullptr && g_pCAOnGather->HasRoomFor(host, entity);
  // An entity on its way counts among the coming ones: its own room is not
  // taken from itself.
  const GarrisonHostPart* part = GetHostPart(host);
  const LONG size = static_cast<LONG>(GarrisonSizeOf(entity));
  LONG free = static_cast<LONG>(part->m_ucCapacity) - GetOccupiedSpace(host) - GetComingSpace(host);
  // With capacity 10, 6 taken and 4 on the way, nothing is free. An entity of size 2 that is one
  // of those on the way gets its 2 back and may enter; a stranger of the same size may not.
  if (part->m_Coming.Contains(entity)) free += size;
  return size <= (free > 0 ? free : 0);
}

// False can mean refused for good or only not yet: a paused host and the interval in Admit both
// pass with time.
bool CAOnGarrison::TryEnter(SEntity* host, SEntity* entity, BYTE mode) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || g_pCAGarrison == nullptr || g_pCAGarrison->GetGarrisonPart(entity) == nullptr) return false;
  if (!CanEnterNow(host, entity, mode) || host->PauseCount >= 1) return false;
  return part->Admit(entity, mode);
}

// The host has to allow shooting, and the two shells must share at least one attack type: types
// 0x3 and 0x2 match, 0x1 and 0x2 do not. Whether the occupant is really inside this host is not
// checked.
bool CAOnGarrison::OccupantCanShoot(const SEntity* host, const SEntity* occupant) const {
  if (host == nullptr || host->PauseCount != 0) return false;
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || part->GetShell() == nullptr || (part->GetShell()->dwFlags & kHostFlagNoShooting) != 0)
    return false;
  const GarrisonPart* garrison = g_pCAGarrison != nullptr ? g_pCAGarrison->GetGarrisonPart(occupant) : nullptr;
  if (garrison == nullptr || garrison->GetShell() == nullptr) return false;
  return (garrison->GetShell()->cAttackTypeFlags & part->GetShell()->cAttackTypeFlags) != 0 &&
         garrison->GetShell()->cAttackPower > 0;
}

// A host still under construction, below 100 progress, is not ready. The flag asks in addition
// that it counts as built. Hosts without a build part pass both tests.
bool CAOnGarrison::IsHostReady(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return false;
  if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetPart(host) != nullptr && g_pCAOnBuild->GetProgress(host) < 100.0f)
    return false;
  if (part->GetShell() == nullptr || (part->GetShell()->dwFlags & kHostFlagMustBeBuilt) == 0) return true;
  return g_pCAOnBuild == nullptr || g_pCAOnBuild->GetPart(host) == nullptr || g_pCAOnBuild->IsBuilt(host);
}

bool CAOnGarrison::ExitOccupant(SEntity* host, SEntity* occupant, const Complexid* wished, BYTE kind) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || g_pCAGarrison == nullptr || g_pCAGarrison->GetGarrisonPart(occupant) == nullptr) return false;
  // Without this an entity from elsewhere would be moved and its size taken off a host it is not
  // in.
  if (!g_pCAGarrison->IsGarrisonedIn(occupant, host)) return false;
  return part->ExitOccupant(occupant, wished, kind);
}

void CAOnGarrison::EjectAll(SEntity* host) {
  if (GarrisonHostPart* part = GetHostPart(host)) part->EjectOccupants(true);
}

void CAOnGarrison::EjectEveryone(SEntity* host) {
  if (GarrisonHostPart* part = GetHostPart(host)) part->EjectEveryone();
}

void CAOnGarrison::AddComing(SEntity* host, SEntity* entity) {
  if (GarrisonHostPart* part = GetHostPart(host)) part->AddComing(entity);
}

void CAOnGarrison::RemoveComing(SEntity* host, SEntity* entity) {
  if (GarrisonHostPart* part = GetHostPart(host)) part->RemoveComing(entity);
}

bool CAOnGarrison::SetHostOrder(SEntity* host, const Complexid& target, BYTE type, DWORD flags) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return false;
  part->SetHostOrder(target, type, flags);
  return true;
}

void CAOnGarrison::EndHostOrder(SEntity* host) {
  if (GarrisonHostPart* part = GetHostPart(host)) part->EndHostOrder();
}

// Links the two hosts and, for a host of the tunnel race, marks the ground around it. The link is
// made in either case; the returns below skip only the marking.
void CAOnGarrison::LinkPartner(SEntity* host, const EntityId& partner, DWORD delay) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return;
  part->LinkPartner(partner, delay);
  if (host->ucCreateKind == kHostTunnelGroundSkipCreateKind || host->pType == nullptr ||
      host->pType->dwRaceUniqueId != kHostTunnelGroundRace)
    return;
  // The open ground of the host's shape and around it takes the tunnel's
  // cell kind; closed and already marked cells keep theirs.
  CMapGrid* grid = host->mpPos.GetMapGrid();
  if (grid == nullptr) return;
  CShapeIterator it;
  it.InitAtMapPos(host->mpPos, kHostTunnelGroundRange, HostShapeOf(host));
  CellPos cell;
  while (it.Next(&cell)) {
    const SMapGridCell* at = grid->GetCell(0, cell.x, cell.y);
    if (at != nullptr && at->ucTerrainClass == 0) SetCellCode(grid, cell.x, cell.y, kHostTunnelGroundKind, 0);
  }
}

// Used when one host takes the place of another: links and rally targets move over, occupants do
// not. The partners are pointed at the new host before the old one forgets them.
void CAOnGarrison::TransferLinks(SEntity* newHost, SEntity* oldHost) {
  GarrisonHostPart* oldPart = GetHostPart(oldHost);
  GarrisonHostPart* newPart = GetHostPart(newHost);
  if (oldPart == nullptr || newPart == nullptr) return;
  if (SEntity* pending = oldPart->m_eidPendingPartner.Resolve()) {
    const GarrisonHostPart* pendingPart = GetHostPart(pending);
    // Linked from the pending host's side, which also enters that host as the new one's partner.
    LinkPartner(pending, newHost->Id, pendingPart != nullptr ? pendingPart->m_dwTunnelDelay : kHostUnlinkedDelay);
    oldPart->m_eidPendingPartner = EntityId();
  }
  if (SEntity* partner = oldPart->m_eidPartner.Resolve()) {
    newPart->LinkPartner(partner->Id, oldPart->m_dwTunnelDelay);
    // Once both ids are cleared, KillPartner on the old host finds nobody, so its end does not
    // take the tunnel's other side with it.
    oldPart->m_eidPartner = EntityId();
  }
  newPart->m_Rally = std::move(oldPart->m_Rally);
  newPart->m_uRallyCursor = 0;
  newPart->m_RallyTarget = oldPart->m_RallyTarget;
  newPart->m_bRallyFlag = oldPart->m_bRallyFlag;
  // A list that was moved from has no defined content, so it is emptied explicitly.
  oldPart->m_Rally.clear();
  oldPart->m_RallyTarget.Clear();
  oldPart->m_bRallyFlag = 0;
}

// One end of a tunnel does not outlive the other. The pending partner is tried first, then the
// linked one; one already dying is left alone, which also keeps two ends from killing each other
// in turn.
void CAOnGarrison::KillPartner(SEntity* host, DWORD flags, BYTE kind, SEntity* killer) {
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || g_pCADie == nullptr) return;
  SEntity* victim = part->m_eidPendingPartner.Resolve();
  if (!HostAlive(victim)) victim = part->m_eidPartner.Resolve();
  if (HostAlive(victim)) g_pCADie->Kill(victim, kind, flags | kHostPartnerKillFlag, killer, 255);
}

// Without append the new target replaces the list. Setting A and then appending B leaves A as the
// rally target and gives the list A, B. The cursor goes back to the start, so a walk in progress
// begins again.
void CAOnGarrison::SetRally(SEntity* host, const Complexid& target, BYTE append) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || part->GetShell() == nullptr || (part->GetShell()->dwFlags & kHostFlagNoRally) != 0) return;
  if (append == 0) part->m_Rally.clear();
  // The first point of the list is the one an occupant leaves towards.
  if (part->m_Rally.empty()) {
    part->m_RallyTarget = target;
    part->m_bRallyFlag = 1;
  }
  part->m_Rally.push_back(target);
  part->m_uRallyCursor = 0;
}

// Starts a walk over the rally list; NextTarget goes on with it. The cursor lives in the host
// part, so two walks over the same host disturb each other.
Complexid CAOnGarrison::BeginTargetList(SEntity* host) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return Complexid();
  part->m_uRallyCursor = 0;
  return NextTarget(host);
}

Complexid CAOnGarrison::NextTarget(SEntity* host) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return Complexid();
  // Invalid targets are passed over, so an empty result means the end of the list and not a gap in
  // it.
  while (part->m_uRallyCursor < part->m_Rally.size()) {
    const Complexid& target = part->m_Rally[part->m_uRallyCursor++];
    if (target.IsValid()) return target;
  }
  return Complexid();
}

Complexid CAOnGarrison::GetRallyTarget(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->m_RallyTarget.IsValid() ? part->m_RallyTarget : Complexid();
}

bool CAOnGarrison::RallyIsSelf(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  // The kind is tested before the entity is asked for, because a rally target can also be
  // something other than an entity.
  return part != nullptr && part->m_bRallyFlag != 0 && part->m_RallyTarget.kind == Complexid::KIND_ENTITY &&
         part->m_RallyTarget.GetEntity() == host;
}

// The index runs over the live occupants, while GetOccupantCount counts the whole list. An index
// below the count can therefore still give null, and callers have to expect that.
SEntity* CAOnGarrison::GetOccupant(const SEntity* host, int index) const {
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr || index < 0) return nullptr;
  const std::vector<SEntity*> live = part->LiveOccupants();
  return static_cast<std::size_t>(index) < live.size() ? live[static_cast<std::size_t>(index)] : nullptr;
}

LONG CAOnGarrison::GetOccupantCount(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? part->m_Garrisoner.GetCount() : 0;
}

namespace {

// Added up anew from the list on each call, and like LiveOccupants it stops at the first entry
// that is gone or dying.
LONG HostSumSizes(const CEntityList& list) {
  LONG sum = 0;
  for (const CEntityListNode* node = list.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    const SEntity* entity = node->m_Id.Resolve();
    if (entity == nullptr || entity->DeadTime != 0) break;
    sum += static_cast<LONG>(GarrisonSizeOf(entity));
  }
  return sum;
}

}  // namespace

LONG CAOnGarrison::GetOccupiedSpace(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? HostSumSizes(part->m_Garrisoner) : 0;
}

LONG CAOnGarrison::GetComingSpace(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? HostSumSizes(part->m_Coming) : 0;
}

// Room on the way counts as taken: capacity 10 with 4 inside and 3 coming leaves 3. An asking
// entity that is itself on the way does not get its share back here, as it does in CanEnterNow.
LONG CAOnGarrison::GetFreeSpace(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  if (part == nullptr) return 0;
  const LONG free = static_cast<LONG>(part->m_ucCapacity) - GetOccupiedSpace(host) - GetComingSpace(host);
  return free > 0 ? free : 0;
}

// Uses the running value, which leaves out entities passing through, and does not subtract those
// on the way: capacity 10 with 4 inside and 3 coming gives 6.
float CAOnGarrison::GetFreeSpaceFloat(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? static_cast<float>(part->m_ucCapacity) - part->m_fOccupiedSpace : 0.0f;
}

BYTE CAOnGarrison::GetCapacity(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? part->m_ucCapacity : 0;
}

void CAOnGarrison::SetCapacity(SEntity* host, BYTE capacity) {
  // Occupants beyond a lowered capacity stay inside; the host just admits nobody until there is
  // room again. A capacity of 0 makes AcceptTest refuse everyone.
  if (GarrisonHostPart* part = GetHostPart(host)) part->m_ucCapacity = capacity;
}

void CAOnGarrison::ResetCapacity(SEntity* host) {
  GarrisonHostPart* part = GetHostPart(host);
  if (part != nullptr && part->GetShell() != nullptr) part->m_ucCapacity = part->GetShell()->cNumMaxGarrisoner;
}

BYTE CAOnGarrison::GetShellCapacity(const SEntityType* type) {
  return type != nullptr && type->OnGarrisonShell ? type->OnGarrisonShell->cNumMaxGarrisoner : 0;
}

// The longest range among the host's weapon and those of its live occupants: a host with 8 and
// occupants with 6 and 12 gives 12. Whether they may shoot from inside is not considered.
float CAOnGarrison::GetMaxOccupantRange(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  float range = host != nullptr ? CAAttack::GetWeaponRange(host, 0) : 0.0f;
  if (part == nullptr) return range;
  for (const SEntity* occupant : part->LiveOccupants()) {
    const float r = CAAttack::GetWeaponRange(occupant, 0);
    if (r > range) range = r;
  }
  return range;
}

SEntity* CAOnGarrison::GetReferencedEntity(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? part->m_eidPartner.Resolve() : nullptr;
}

DWORD CAOnGarrison::GetTunnelDelay(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr ? part->m_dwTunnelDelay : 0u;
}

bool CAOnGarrison::IsAllowedKind(const SEntity* host, DWORD kindBits) const {
  const GarrisonHostPart* part = GetHostPart(host);
  // Reads the part's own copy of the enter bits, which comes from a save after a load;
  // EjectsWhenDamaged asks the shell instead.
  return part != nullptr && (part->m_dwAllowedKinds & kindBits) != 0;
}

// True from the first admission until the host and its partner are empty with nobody on the way,
// when ExitOccupant sets the frame back to 0.
bool CAOnGarrison::HasHadOccupants(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->m_dwFirstAdmitFrame != 0;
}

DWORD CAOnGarrison::GetFramesSinceFirstAdmission(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  // Meaningful once HasHadOccupants is true; before that it counts from frame 0.
  return part != nullptr ? HostFrame() - part->m_dwFirstAdmitFrame : 0u;
}

bool CAOnGarrison::IsUnlocked(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->m_dwLockCount == 0;
}

bool CAOnGarrison::EjectsWhenDamaged(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->GetShell() != nullptr &&
         (part->GetShell()->cEnterTypeFlags & kHostEnterEjectWhenDamaged) != 0;
}

bool CAOnGarrison::ShellFlag7(const SEntity* host) const {
  const GarrisonHostPart* part = GetHostPart(host);
  return part != nullptr && part->GetShell() != nullptr && (part->GetShell()->dwFlags & kHostFlagDieData) != 0;
}

bool CAOnGarrison::HasShellRadii(const SEntity* host) const {
  return GetHostPart(host) != nullptr && host->pType != nullptr && host->pType->SquareBaseShell &&
         !host->pType->SquareBaseShell->radii.empty();
}

// Searches this controller's hosts for the nearest finished one of the entity's owner that takes
// the given kind. The distance runs between outlines, so a large building is not put at a
// disadvantage by its far centre. Null when none fits.
SEntity* CAOnGarrison::FindNearestDropSite(const SEntity* entity, LONG kind) {
  // The kind selects bit 3 + kind of a 32-bit field: kind 2 is 0x20, and 28 is the last one that
  // fits, at bit 31.
  if (entity == nullptr || kind < 0 || kind > 28) return nullptr;
  SEntity* best = nullptr;
  float bestDistance = kHostDropSiteStart;
  for (CAttributePart* part : CollectParts()) {
    SEntity* host = part->m_pEntity;
    if (!HostAlive(host) || host->Owner != entity->Owner || (host->dwFlags2 & (1u << (3 + kind))) == 0) continue;
    if (g_pCAOnBuild != nullptr && g_pCAOnBuild->GetPart(host) != nullptr && !g_pCAOnBuild->IsBuilt(host)) continue;
    const float d = EntityOutlineDistance(entity, host, true);
    if (d < bestDistance) {
      bestDistance = d;
      best = host;
    }
  }
  return best;
}
