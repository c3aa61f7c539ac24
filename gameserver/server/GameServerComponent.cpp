/*
 * Implements the server components that hold the map grids, the player objects, the entity manager
 * and the link to the computer players, plus the message and path-finder helpers they work with.
 * The player and entity components own their objects but publish them through globals, so
 * MakeCurrent has to run before code elsewhere relies on those pointers. Messages are built on the
 * heap for a post and handed to the listeners, and ServerSide passes messages on to the AI holders
 * of the player slots. Saving and loading share one Serialize per class, so the read order has to
 * mirror the write order field by field.
 */
#include "gameserver/server/GameServerComponent.h"

#include <cstring>

#include "ai/AIComponent.h"
#include "ai/AIPlayerHolder.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/objects/XxxMemStream.h"
#include "files/DebugCentre.h"
#include "files/IConsole.h"
#include "gameserver/debug/DebugPanels.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/MoneyTycoon.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"

// Null until a GSPlayerControl publishes itself. It points into that control's own array, so it is
// valid only as long as the control lives.
CGSPlayer** g_ppGSPlayers = nullptr;

void AppendText(CXxxString& sink, const char* text) { sink.Append(text, static_cast<int>(std::strlen(text))); }

GameServerComponent::GameServerComponent(const char* componentName, GameServer* server)
    : ThinkerControl(componentName, server, nullptr), m_pServer(server) {}

// Overrides call this first, so a component's own lines follow its name and the rule beneath it.
void GameServerComponent::CrashDump(CXxxString& text) {
  AppendText(text, "\n GameServerComponent: ");
  AppendText(text, GetName());
  AppendText(text, "\n -------------------------------------");
}

// GSMapControl.

GSMapControl::GSMapControl(GameServer* server) : GameServerComponent("GSMapControl", server) {
  if (g_pDebugControl != nullptr) m_pDebugPanel = new GSMapInfoPanel(nullptr);
}

// Only grids made by CreateGrid are in the array, so a grid that the map code built for itself is
// not deleted here.
GSMapControl::~GSMapControl() {
  delete m_pDebugPanel;
  m_pDebugPanel = nullptr;
  for (int i = 0; i < m_iGridCount; ++i) delete m_apGrids[i];
  m_iGridCount = 0;
}

void GSMapControl::Think() {
  for (int i = 0; i < m_iGridCount; ++i) m_apGrids[i]->Think();
}

void GSMapControl::CrashDump(CXxxString& text) {
  GameServerComponent::CrashDump(text);
  AppendText(text, "\n GSMapControl crash handler \n");
}

void GSMapControl::FlushPendingUpdates() {
  ++m_dwFlushes;
  PendingGridUpdates::Flush();
}

// A grid counts as completed only when CreateMapGridForMap answers with one. Grids no longer
// building, or without a map, are passed over, so a second call does not redo finished ones. The
// sizes handed over are half the grid's own: a grid of 256 columns and 128 rows passes 128 and 64.
int GSMapControl::CompleteFilledGrids() {
  int completed = 0;
  for (int i = 0; i < m_iGridCount; ++i) {
    CMapGrid* grid = m_apGrids[i];
    if (!grid->m_bBuilding || grid->m_pMap == nullptr) continue;
    if (CreateMapGridForMap(grid->m_pMap, static_cast<LONG>(grid->m_dwColumns / 2),
                            static_cast<LONG>(grid->m_dwRows / 2), 0, 0) != nullptr)
      ++completed;
  }
  return completed;
}

CMapGrid* GSMapControl::CreateGrid(CMap* map) {
  if (CMapGrid* grid = FindGrid(map)) return grid;
  // A map that has a grid of another owner (its own, built by the map code)
  // keeps it: replacing it would lose the grid and what it holds.
  if (map->m_pMapGrid != nullptr) return nullptr;
  // The limit is tested after the lookup, so a map that already has its grid here still gets it
  // when the array is full.
  if (m_iGridCount >= kMaxGrids) return nullptr;
  CMapGrid* grid = new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) CMapGrid(map, this);
  grid->m_pOwner = this;
  m_apGrids[m_iGridCount++] = grid;
  // Each player taking part sees the map through a view of its own; every
  // other slot shares the default view.
  DWORD players = 0;
  // Bit n stands for slot n: with slots 0 and 2 active the mask is 1 | 4 = 5.
  for (int slot = 0; slot < kPlayerSlotCount; ++slot)
    if (g_aPlayerRecords[slot].IsActive()) players |= 1u << slot;
  grid->InitPlayerViews(players);
  return grid;
}

// Deletes the map's grid and moves the later ones down one place, which keeps the array free of
// gaps and the remaining grids in creation order for Think. A map without a grid here changes
// nothing.
void GSMapControl::ReleaseGrid(CMap* map) {
  for (int i = 0; i < m_iGridCount; ++i) {
    if (m_apGrids[i]->m_pMap != map) continue;
    delete m_apGrids[i];
    for (int j = i + 1; j < m_iGridCount; ++j) m_apGrids[j - 1] = m_apGrids[j];
    m_apGrids[--m_iGridCount] = nullptr;
    return;
  }
}

CMapGrid* GSMapControl::FindGrid(CMap* map) const {
  for (int i = 0; i < m_iGridCount; ++i) {
    if (m_apGrids[i]->m_pMap == map) return m_apGrids[i];
  }
  return nullptr;
}

// GSPlayerControl.

void CGSPlayer::Serialize(CXxxMemStream& stream) {
  CThinker::Serialize(stream);
  // The statistics lie between the base data and the two words, and only when the player has them.
  // Saving and loading must agree on that, or the words are read from the wrong place.
  if (m_pStatistics != nullptr) m_pStatistics->Serialize(stream);
  if (stream.IsSaving()) {
    stream.Write(&m_dwWord, 4);
    stream.Write(&m_dwThinkCount, 4);
  } else {
    stream.Read(&m_dwWord, 4);
    stream.Read(&m_dwThinkCount, 4);
  }
}

// The server's message control must exist before this runs, because the listener is built on it.
// Nothing is published here; that waits for MakeCurrent.
GSPlayerControl::GSPlayerControl(GameServer* server) : GameServerComponent("GSPlayerControl", server) {
  m_pSharedStatistics = new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) PlayerStatistics(nullptr);
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    m_apPlayers[slot] = new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) CGSPlayer(this, &g_aPlayerRecords[slot]);
    m_apPlayers[slot]->m_pStatistics =
        new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) PlayerStatistics(m_apPlayers[slot]);
    // The meters belong to the global record, which outlives this control, so the destructor has
    // to release them explicitly.
    g_aPlayerRecords[slot].CreateIncomeMeters();
  }
  m_pMessages = new GSPlayerMessageControl(server->m_pMessageControl);
  if (g_pDebugControl != nullptr) m_pInfoPanel = new PlayersInfoPanel("PlayersInfo", nullptr);
}

GSPlayerControl::~GSPlayerControl() {
  delete m_pInfoPanel;
  m_pInfoPanel = nullptr;
  delete m_pMessages;
  m_pMessages = nullptr;
  // The globals are cleared only while they still point at this control, so one that has published
  // itself since keeps its pointers.
  if (g_ppGSPlayers == m_apPlayers) g_ppGSPlayers = nullptr;
  if (g_pSharedPlayerStatistics == m_pSharedStatistics) g_pSharedPlayerStatistics = nullptr;
  for (CGSPlayer* player : m_apPlayers) {
    if (player == nullptr) continue;
    delete player->m_pStatistics;
    player->m_pStatistics = nullptr;
    if (player->m_pRecord != nullptr) player->m_pRecord->ReleaseIncomeMeters();
  }
  delete m_pSharedStatistics;
  g_MoneyTycoon.DeleteAll();
}

void GSPlayerControl::Think() {
  // What was built and researched since the last run joins the build
  // orders before the samples are taken.
  if (m_pMessages != nullptr) m_pMessages->Drain();
  for (CGSPlayer* player : m_apPlayers) {
    if (player == nullptr) continue;
    ++player->m_dwThinkCount;
    // The count is raised first, so a new player samples on runs 2, 12, 22 and so on. With 30
    // frames between runs that is one sample every 300 frames.
    if (player->m_dwThinkCount % 10 == 2 && player->m_pStatistics != nullptr) player->m_pStatistics->Sample();
  }
  // The window is as wide as the sleep, so one run in ten falls into it. A control waking at
  // frames 17, 47, 77 and so on samples at 17 and again at 317, where the remainder is 17 once
  // more.
  if (m_pServer->m_iServerFrame % 300 < 30) SampleStatistics();
  Sleep(30);
}

// SampleArmyStatistics is given no control, so this one is published first.
void GSPlayerControl::SampleStatistics() {
  MakeCurrent();
  SampleArmyStatistics();
}

void GSPlayerControl::Serialize(CXxxMemStream& stream) {
  for (CGSPlayer* player : m_apPlayers) player->Serialize(stream);
  // A loaded game's players count their statistics from its first frame:
  // the control, asleep as saved, may not run (and publish them) for up to
  // 30 frames, and what the players received meanwhile would be lost.
  if (!stream.IsSaving()) MakeCurrent();
}

void GSPlayerControl::MakeCurrent() {
  g_ppGSPlayers = m_apPlayers;
  g_pSharedPlayerStatistics = m_pSharedStatistics;
}

// EntityContainer and ServerSide.

EntityContainer::EntityContainer(GameServer* server)
    : GameServerComponent("EntityContainer", server), m_pEntityManager(new CEntityManager()) {}

EntityContainer::~EntityContainer() { delete m_pEntityManager; }

void EntityContainer::Serialize(CXxxMemStream& stream) {
  // The published manager takes precedence over the component's own, which serves only when none
  // is published. Without a table nothing is written or read, so a load needs its table in place
  // to consume a section that was saved.
  CEntityManager* manager = g_pEntityManager != nullptr ? g_pEntityManager : m_pEntityManager;
  if (manager->GetTable() == nullptr) return;
  if (stream.IsSaving()) {
    // The section is collected in a buffer of its own and then copied into the save as raw bytes,
    // without a length in front.
    CWorldStream section(1);
    manager->Serialize(section);
    stream.Write(section.GetBuffer().data(), static_cast<DWORD>(section.GetBuffer().size()));
    return;
  }
  // The section reads directly from the remaining bytes of the outer stream, which does not move
  // meanwhile. Skip then advances it by what was consumed: after a section of 500 bytes the next
  // reader starts 500 bytes on.
  CWorldStream section(static_cast<int>(stream.GetMode()), stream.cursor, stream.GetRemaining());
  manager->Serialize(section);
  stream.Skip(static_cast<DWORD>(section.GetPosition()));
}

void EntityContainer::MakeCurrent() {
  g_pEntityManager = m_pEntityManager;
  g_pEntityTable = m_pEntityManager->GetTable();
}

void EntityContainer::PostInit(void*) {
  MakeCurrent();
  // The scenario's entity loader joins here with the game start's record.
  m_pEntityManager->Init(nullptr);
}

ServerSide::ServerSide(GameServer* server) : GameServerComponent("ServerSide", server) {
  g_AIMessageControl.Register(this);
  SubscribeAIMessages(this);
}

// Undoes the constructor in reverse: the subscriptions go first, while the component is still
// registered.
ServerSide::~ServerSide() {
  UnsubscribeAIMessages(this);
  g_AIMessageControl.Unregister(this);
}

// With destroy set, the message is deleted even when the slot is out of range or has no holder, so
// the caller must not use it afterwards. Without it, the caller keeps ownership.
void ServerSide::SendToPlayer(int slot, CMessage* message, bool destroy) {
  if (slot >= 0 && slot < kPlayerSlotCount && g_aPlayerRecords[slot].pAIHolder != nullptr)
    g_aPlayerRecords[slot].pAIHolder->Notify(message);
  if (destroy) delete message;
}

void ServerSide::Broadcast(CMessage* message) {
  bool latch = false;
  for (int slot = 0; slot < kPlayerSlotCount; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if (record.ucKind == kSpecialPlayerKindA || record.ucKind == kSpecialPlayerKindB) latch = true;
    if ((record.dwFlags & kPlayerFlagExisting) != 0) latch = true;
    // The latch is tested after this slot had its chance to set it, so the slot that sets it hears
    // the message too. If slot 3 is the first to match, slots 0 to 2 hear nothing and slot 5 does
    // even without a flag of its own.
    if (latch && record.pAIHolder != nullptr) record.pAIHolder->Notify(message);
  }
  delete message;
}

// CSvMsg_1Entity1Param.

namespace {
const CVirtualClassCreator g_SvMsgEntityCreator("CSvMsg_1Entity1Param", &CSvMsg_1Entity1Param::Create);
}  // namespace

// The message base is rebuilt from the type alone instead of being copied from the other message.
CSvMsg_1Entity1Param::CSvMsg_1Entity1Param(const CSvMsg_1Entity1Param& other)
    : CMessage(other.type),
      _VElement(other),
      m_eidEntity(other.m_eidEntity),
      m_lValue(other.m_lValue),
      m_pObject(nullptr),
      m_dwData(other.m_dwData) {}

void CSvMsg_1Entity1Param::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    SaveClassId(stream);
    const BYTE kind[2] = {type, 0};
    stream.Write(kind, 2);
    // The id goes out low byte first: 0x1234 is stored as 0x34, 0x12. The zero byte after the kind
    // pads the entity id to 8 bytes and is ignored on reading.
    const BYTE head[4] = {static_cast<BYTE>(m_eidEntity.kind), 0, static_cast<BYTE>(m_eidEntity.wId & 0xFF),
                          static_cast<BYTE>(m_eidEntity.wId >> 8)};
    stream.Write(head, 4);
    XxxWriteDword(stream, m_eidEntity.uqId);
    XxxWriteDword(stream, static_cast<DWORD>(m_lValue));
    XxxWriteDword(stream, m_dwData);
    return;
  }
  BYTE kind[2] = {};
  stream.Read(kind, 2);
  // The kind is checked before any member is changed, so a bad record throws with the message
  // still as it was.
  if (kind[1] != 0 || kind[0] >= CMessageControl::kMessageTypes) throw CXxxException(XXX_E_BADFORMAT);
  BYTE head[4] = {};
  stream.Read(head, 4);
  type = kind[0];
  m_eidEntity.kind = static_cast<signed char>(head[0]);
  m_eidEntity.wId = static_cast<WORD>(head[2] | (head[3] << 8));
  m_eidEntity.uqId = XxxReadDword(stream);
  m_lValue = static_cast<LONG>(XxxReadDword(stream));
  m_dwData = XxxReadDword(stream);
  // A saved game's entities come back in new slots.
  if (g_pLoadRemap != nullptr && (m_eidEntity.wId != 0 || m_eidEntity.uqId != 0))
    RemapEntityId(g_pLoadRemap, &m_eidEntity);
}

// A read that throws would leave the half-filled message without an owner, so it is deleted before
// the exception goes on to the caller.
_VirtualStruct* CSvMsg_1Entity1Param::Create(CXxxMemStream& stream) {
  CSvMsg_1Entity1Param* message = XxxNewStruct<CSvMsg_1Entity1Param>(__LINE__);
  try {
    message->Serialize(stream);
  } catch (...) {
    message->Delete();
    throw;
  }
  return message;
}

// GSMessageControl.

void GSMessageControl::PostMessage(BYTE kind, const EntityId* entity, const EntityId* other, LONG value1,
                                   LONG value2, void* object) {
  // Tested before the allocation, so a kind nobody listens to costs nothing and does not raise
  // m_dwPosted.
  if (GetTypeChain(kind) == nullptr) return;
  CSvMsg* message = new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) CSvMsg(kind);
  // A null entity is allowed and leaves the id as its constructor set it.
  if (entity != nullptr) message->m_eidFirst = *entity;
  if (other != nullptr) message->m_eidSecond = *other;
  message->m_lValue1 = value1;
  message->m_lValue2 = value2;
  message->m_pObject = object;
  ++m_dwPosted;
  Broadcast(message);
}

void GSMessageControl::PostEntityMessage(BYTE kind, const EntityId* entity, LONG value, void* object) {
  if (GetTypeChain(kind) == nullptr) return;
  CSvMsg_1Entity1Param* message = new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) CSvMsg_1Entity1Param(kind);
  if (entity != nullptr) message->m_eidEntity = *entity;
  message->m_lValue = value;
  message->m_pObject = object;
  ++m_dwPosted;
  Broadcast(message);
}

// The path-finder control list.

PathFinderControl::~PathFinderControl() {
  // The items are not owned, only released: clearing the flag lets them be added to a list again.
  // Unlinking moves the head on, which ends the loop.
  while (CXxxLinkItem* item = m_Chain.GetHead()) {
    static_cast<CPathFinderControlItem*>(item)->m_bChained = 0;
    m_Chain.Unlink(item);
  }
}

// The flag makes repeated calls harmless: an item already chained keeps its place and is not
// linked twice.
void PathFinderControl::Add(CPathFinderControlItem* item) {
  if (item == nullptr || item->m_bChained != 0) return;
  item->m_bChained = 1;
  m_Chain.AddTail(item);
}

void PathFinderControl::Remove(CPathFinderControlItem* item) {
  if (item == nullptr || item->m_bChained == 0) return;
  item->m_bChained = 0;
  m_Chain.Unlink(item);
}

void PathFinderControl::UpdateAll() {
  ++m_dwUpdates;
  for (CXxxLinkItem* item = m_Chain.GetHead(); item != nullptr;) {
    // The successor is fetched before Update, so an item may take itself off the chain there. The
    // successor itself must stay chained until its turn.
    CXxxLinkItem* next = item->next;
    static_cast<CPathFinderControlItem*>(item)->Update();
    item = next;
  }
}

// Answers a mask, not a bit number, and does not reserve it; the caller does that with
// TakeSearchBits. With bits 0, 1 and 3 taken (11) the answer is 4.
DWORD PathFinderControl::GetFreeSearchBit() const {
  for (int bit = 0; bit < 31; ++bit) {
    const DWORD mask = 1u << bit;
    if ((m_dwSearchBits & mask) == 0) return mask;
  }
  return 0;
}

// The weather settings.

CWeatherSettings::CWeatherSettings() {
  if (IGameConsole* console = GetGameConsole()) console->Execute("RainParticleNumber 0");
}
