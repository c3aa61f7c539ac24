/*
 * Owns the visual entities of a game and keeps them in step with the server's entities.
 * PreStartGame subscribes to messages, Init builds the id map and static grid that creation needs,
 * Think then handles messages, refreshes static entities and purges the dying, and EndGame takes
 * it all down. A living visual is reachable through its list, the id map and the server entity's
 * pVisual, so linking and removal must keep the three in agreement. Entities with a view per
 * player stand in the static grid's chain, the others in the mobile list. A saved entry replaces
 * the whole population only after it has been read completely.
 */
#include "world/visual/W3EntityControl.h"

#include "core/system/BuildVariant.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualStruct.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "engine/objects/W3Object.h"
#include "gameserver/players/PlayerRecords.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/production/ProduceController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityVisibility.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityDummy.h"
#include "world/visual/W3MinimapMemory.h"
#include "world/visual/W3ObjectUses.h"
#include "core/system/Measure.h"

// constinit rejects an initialiser that would need to run code, so the control is ready before the
// constructors of other globals run.
constinit CMessageControl g_NetGameMessageControl("NetGameMessageControl");
SW3GameView g_W3GameView;
W3EntityControl g_W3EntityControl;

namespace {

// Flag bits read by CreateVisuals.
constexpr DWORD kW3cTypeAlwaysSeen = 0x10;
constexpr DWORD kW3cTypeRemembered = 0x08;
constexpr DWORD kW3cMapSingleView = 0x10;
// The observers' team.
constexpr BYTE kW3cObserverTeam = 27;
// Bounds the loop over the player records and the index into the impersonation table; a local slot
// at or above it is used unchanged.
constexpr int kW3cViewSlots = 12;
// Bytes of the entry's header: two frames, the shared-view byte, the
// table's offset and length.
constexpr DWORD kW3cHeaderBytes = 17;
// The frames take 4 + 4 bytes and the shared-view byte 1, so the table's offset stands at 9; with
// its length, two times 4 bytes, the header ends at 17.
constexpr DWORD kW3cTableOffsetAt = 9;

CW3Entity* W3cAsVisual(_VElement* element) { return static_cast<CW3Entity*>(element); }

// An entity whose position names no map counts as not being on a single-view map.
bool W3cMapSingleView(const SEntity* entity) {
  const CMap* map = entity->mpPos.GetMap();
  return map != nullptr && (map->m_dwFlags & kW3cMapSingleView) != 0;
}

// Three answers: -1 for an entity that keeps no view per player, otherwise 1 or 0 for seen or not.
int W3cSeenByAnyViewer(const void* visual, int player) {
  CW3Entity* entity = const_cast<CW3Entity*>(static_cast<const CW3Entity*>(visual));
  if (!entity->IsRemembered()) return -1;
  return g_W3EntityControl.IsSeenByAnyViewer(entity, player) ? 1 : 0;
}

// The items still queued at a producer (running and waiting).
LONG W3cQueuedCount(const SEntity* entity) {
  return g_pCAProduce != nullptr ? static_cast<LONG>(g_pCAProduce->GetQueuedCount(entity)) : 0;
}

}  // namespace

// The global is built before the program's entry: nothing is allocated
// here (Init makes the room).
W3EntityControl::W3EntityControl() { m_DebugShapes.alwaysVisible = 1; }

// Frees what is still held. The server entities' pVisual pointers are not reset here; EndGame and
// ClearEntities do that while the server entities can still be reached.
W3EntityControl::~W3EntityControl() {
  m_TemporaryList.DeleteAll();
  m_DyingList.DeleteAll();
  m_MobileList.DeleteAll();
  delete m_pStaticGrid;
  delete m_pIdMap;
  delete m_pMessageControl;
}

// ---------------------------------------------------------------- game level

void W3EntityControl::PreStartGame() {
  // A message control that exists is kept. EndGame must drop the same subscriptions: the server
  // kinds and kinds 12 and 14 of the network control.
  if (m_pMessageControl == nullptr) m_pMessageControl = new W3EntityMessageControl(this);
  if (g_pGameServer != nullptr && g_pGameServer->m_pMessageControl != nullptr) {
    for (BYTE kind : kServerKinds) m_pMessageControl->Subscribe(g_pGameServer->m_pMessageControl, kind);
  }
  m_pMessageControl->Subscribe(&g_NetGameMessageControl, 12);
  m_pMessageControl->Subscribe(&g_NetGameMessageControl, 14);
  RegisterDieFadeVariable();
  SetVisualSeenByAnyViewer(&W3cSeenByAnyViewer);
  // The minimap draws what the local player remembers from the static grid.
  InstallMinimapMemory();
  // A production end shows only once the producer's queue is empty.
  g_W3ServerHooks.pfnQueuedCount = &W3cQueuedCount;
  // Saved visual entities load the objects they name through the device's
  // object manager, from the game data's resource locations.
  if (m_pDevice != nullptr) W3InstallObjectSource(m_pDevice);
}

// Prepares a game in a fixed order: first the viewing players, whose number sets the view count of
// new entities, then empty containers, then the entities from the saved stream or from the
// server's table.
void W3EntityControl::Init(const CScenario* scenario, CXxxMemStream* stream) {
  m_nMobileCreated = m_nStaticCreated = m_nSkipped = 0;
  m_ViewPlayers.clear();
  m_ViewPlayers.reserve(32);
  m_Sorter.Reserve();
  for (int slot = 0; slot < kW3cViewSlots; ++slot) {
    const SPlayerRecord& record = g_aPlayerRecords[slot];
    if ((record.dwFlags & kPlayerFlagActive) == 0) continue;
    if (g_W3GameView.aucTeam[slot] == kW3cObserverTeam) continue;
    // Existing campaign AI players get no view of their own, but only while the game's control
    // flag asks for that; other AI players keep theirs.
    if (record.dwSlotType == kPlayerTypeCampaignAI && (record.dwFlags & kPlayerFlagExisting) != 0 &&
        (g_W3GameView.dwGameControlFlags & kW3GameFlagNoCampaignAIView) != 0) {
      continue;
    }
    // The position in this list is also the view index inside each remembered entity, so its order
    // must not change while such entities exist.
    m_ViewPlayers.push_back(record.ucSlot);
  }

  // Must come before the old grid is deleted: it walks the grid's chain to reset the server
  // entities' pVisual pointers.
  ClearEntities();
  if (m_pIdMap == nullptr) m_pIdMap = new W3EntityIdMap;
  delete m_pStaticGrid;
  m_pStaticGrid = new W3StaticGrid(scenario != nullptr ? scenario->GetMapCount() : 0);
  SetVisualSeenByAnyViewer(&W3cSeenByAnyViewer);
  // The scenario's maps learn of the entities that take static light.
  if (scenario != nullptr) InstallStaticLightNotifications(scenario->pFirstMap);

  if (stream != nullptr) {
    // Needs the id map and the grid made above, since the entities read are linked into both.
    Serialize(*stream);
  } else {
    SEntityIterator all(nullptr);
    while (SEntity* entity = all.Next()) {
      CreateVisuals(entity->Id);
      RestoreTriggerEffects(entity);
    }
  }
  // Set after a load as well, in place of the saved frames; -1 makes the next static pass a full
  // one.
  m_iLastWalkFrame = -1;
  m_iLastFullPassFrame = -1;
  m_bLastWalkSharedView = 0;
  m_bWalked = false;
  m_Sorter.Clear();
  m_DrawList.clear();
  m_iDebugPage = 1;
  m_DebugText.clear();
}

// Messages go first, so entities they create or change are seen by the static pass of the same
// call; dying entities whose time is up go last.
void W3EntityControl::Think() {
  DispatchMessages();
  UpdateStaticPass();
  Purge();
}

void W3EntityControl::EndGame() {
  InstallStaticLightNotifications(nullptr);
  m_DrawList.clear();
  m_Sorter.Clear();
  for (CMeasure* measure : m_Measures) delete measure;
  m_Measures.clear();
  m_TemporaryList.DeleteAll();
  m_DyingList.DeleteAll();
  for (_VElement* e = m_MobileList.head; e != nullptr; e = e->next) {
    // The pointer is reset only if it still names this visual, so a server entity that has
    // meanwhile been given another one keeps it.
    if (SEntity* server = W3cAsVisual(e)->GetServerEntity(); server != nullptr && server->pVisual == e) {
      server->pVisual = nullptr;
    }
  }
  m_MobileList.DeleteAll();
  delete m_pIdMap;
  m_pIdMap = nullptr;
  if (m_pMessageControl != nullptr) {
    // Unsubscribes before the control is deleted; otherwise the sources would still list a
    // receiver that is gone.
    if (g_pGameServer != nullptr && g_pGameServer->m_pMessageControl != nullptr) {
      for (BYTE kind : kServerKinds) m_pMessageControl->Unsubscribe(g_pGameServer->m_pMessageControl, kind);
    }
    m_pMessageControl->Unsubscribe(&g_NetGameMessageControl, 12);
    m_pMessageControl->Unsubscribe(&g_NetGameMessageControl, 14);
    delete m_pMessageControl;
    m_pMessageControl = nullptr;
  }
  if (m_pStaticGrid != nullptr) {
    // The static entities' server pointers are reset while the chain can still be walked, before
    // the grid goes.
    for (_VElement* e = m_pStaticGrid->m_Chain.head; e != nullptr; e = e->next) {
      if (SEntity* server = W3cAsVisual(e)->GetServerEntity(); server != nullptr && server->pVisual == e) {
        server->pVisual = nullptr;
      }
    }
  }
  delete m_pStaticGrid;
  m_pStaticGrid = nullptr;
  m_iDebugPage = 0;
  SetVisualSeenByAnyViewer(nullptr);
  // Every visual entity gave its objects back; the device may go after the
  // game.
  if (m_pDevice != nullptr && g_W3ObjectSource.pDevice == m_pDevice) W3InstallObjectSource(nullptr);
}

// ---------------------------------------------------------------- services

CW3Entity* W3EntityControl::FindVisual(const EntityId& id) const {
  // The record of the id's slot when it holds the id's unique number (the
  // table's own test, read directly: this look-up runs for every message
  // and every drawn entity).
  if (g_pEntityTable != nullptr && id.wId != 0 && id.wId < kEntityTableSize && id.uqId != 0) {
    const SEntity& server = g_pEntityTable[id.wId];
    // The unique number tells a reused slot apart: if slot 7 held number 100 and now holds 101, an
    // id with 100 does not match and the search goes on in the map.
    if (server.Id.uqId == id.uqId && server.pVisual != nullptr) return static_cast<CW3Entity*>(server.pVisual);
  }
  // Finds visual entities whose server record is gone or taken over, such as remembered ones still
  // on show.
  return m_pIdMap != nullptr ? m_pIdMap->Lookup(id) : nullptr;
}

// Takes the visual out of all three places that lead to it before it is deleted; one left behind
// would point to freed memory.
void W3EntityControl::RemoveVisual(CW3Entity* visual) {
  if (visual == nullptr) return;
  if (SEntity* server = visual->GetServerEntity(); server != nullptr && server->pVisual == visual) {
    server->pVisual = nullptr;
  }
  // The id may meanwhile belong to another visual in the map, so the entry is removed only when it
  // leads to this one.
  if (m_pIdMap != nullptr && m_pIdMap->Lookup(visual->m_Id) == visual) m_pIdMap->Remove(visual->m_Id);
  Unlink(visual);
  visual->Delete();
}

// Detaches like RemoveVisual but keeps the object alive in the dying list, where FindVisual no
// longer reaches it. Purge deletes it later, counting from m_DeathTime.
void W3EntityControl::MoveToDying(CW3Entity* visual) {
  if (visual == nullptr) return;
  if (SEntity* server = visual->GetServerEntity(); server != nullptr && server->pVisual == visual) {
    server->pVisual = nullptr;
  }
  if (m_pIdMap != nullptr && m_pIdMap->Lookup(visual->m_Id) == visual) m_pIdMap->Remove(visual->m_Id);
  Unlink(visual);
  Link(visual, &m_DyingList);
}

// Chooses the view to draw from and returns how many viewing players share their vision with the
// local one. The shared view is set beforehand and stays unless a player's own view fits.
LONG W3EntityControl::SelectLocalView(BYTE* viewPlayer, BYTE* viewIndex) const {
  *viewPlayer = kW3SharedView;
  *viewIndex = kW3SharedView;
  LONG count = 0;
  const BYTE local = g_ucLocalVisionSlot;
  const BYTE impersonated =
      g_ucLocalPlayerSlot < kW3cViewSlots ? g_W3GameView.aucImpersonated[g_ucLocalPlayerSlot] : g_ucLocalPlayerSlot;
  for (std::size_t i = 0; i < m_ViewPlayers.size(); ++i) {
    const BYTE p = m_ViewPlayers[i];
    if (PlayerGivesVision(p, local)) ++count;
    if (p == impersonated) {
      *viewIndex = static_cast<BYTE>(i);
      *viewPlayer = p;
    }
  }
  // A player who sees through all of several viewers gets the shared view: with three viewers, a
  // count of 3 selects it, while 1 or 2 keeps the player's own.
  if (count > 1 && static_cast<std::size_t>(count) == m_ViewPlayers.size()) {
    *viewIndex = kW3SharedView;
    *viewPlayer = local;
  }
  // Reached when the impersonated player is not among the viewers, for instance an observer; the
  // shared view is used with the local vision slot.
  if (*viewPlayer == kW3SharedView) {
    *viewIndex = kW3SharedView;
    *viewPlayer = local;
  }
  return count;
}

void W3EntityControl::CreateVisuals(const EntityId& id) {
  if constexpr (kXxxEditorBuild) {
    // The editor shows every placed entity at once: no views to choose, no
    // first update, nothing announced.
    if (id.uqId == 0) return;
    SEntity* entity = id.GetRecord();
    if (entity == nullptr || entity->Id.uqId != id.uqId || entity->pType == nullptr || entity->pVisual != nullptr)
      return;
    const BYTE kind = entity->pType->cType;
    if (kind < 1 || kind > 4) return;
    if (m_pIdMap == nullptr) m_pIdMap = new W3EntityIdMap;
    CW3Entity* visual = XxxNewStruct<CW3Entity>(0);
    // One view and no remembered flag are requested, so the branch below relies on the draw flags
    // the entity holds after attaching.
    visual->Attach(1, entity, 0);
    if ((visual->GetDrawFlags() & kW3Remembered) != 0 && m_pStaticGrid != nullptr) {
      Link(visual, &m_pStaticGrid->m_Chain);
      ++m_nStaticCreated;
    } else {
      Link(visual, &m_MobileList);
      ++m_nMobileCreated;
    }
    m_pIdMap->Insert(entity->Id, visual);
    entity->pVisual = visual;
    return;
  }
  SEntity* entity = id.GetRecord();
  // An entity that already has a visual is left alone, so a repeated request creates no duplicate.
  if (entity == nullptr || entity->pType == nullptr || entity->pVisual != nullptr) return;
  const BYTE kind = entity->pType->cType;
  // Types outside kinds 1 to 4 have no visual. Without the map or the grid nothing can be filed,
  // so a call before Init does nothing.
  if (kind < 1 || kind > 4 || m_pIdMap == nullptr || m_pStaticGrid == nullptr) return;

  int views = 1;
  BYTE remembered = 0;
  const DWORD typeFlags = entity->pType->dwFlags;
  const bool singleViewMap = W3cMapSingleView(entity);
  // The always-seen flag overrules the rest. Otherwise kind 2, a shelter world or the type's
  // remembered flag calls for a separate view per player.
  if ((typeFlags & kW3cTypeAlwaysSeen) == 0 &&
      (entity->Id.kind == 2 || entity->IsShelterWorld() || (typeFlags & kW3cTypeRemembered) != 0)) {
    // On a single-view map such an entity keeps one view and goes to the mobile list; the counter
    // records that its extra views were saved.
    if (singleViewMap) {
      ++m_nSkipped;
    } else {
      // One view per viewing player and one more for the shared view: four players give five.
      views = static_cast<int>(m_ViewPlayers.size()) + 1;
      remembered = kW3Remembered;
    }
  }

  CW3Entity* visual = XxxNewStruct<CW3Entity>(0);
  visual->Attach(views, entity, remembered);
  if (remembered != 0) {
    Link(visual, &m_pStaticGrid->m_Chain);
    ++m_nStaticCreated;
  } else {
    Link(visual, &m_MobileList);
    ++m_nMobileCreated;
  }
  m_pIdMap->Insert(entity->Id, visual);
  entity->pVisual = visual;
  // Runs after the visual is linked, in the map and known to its server entity, so look-ups made
  // during the update can find it.
  visual->InitialUpdate();
  if (!singleViewMap) {
    BYTE player = 0;
    BYTE index = 0;
    SelectLocalView(&player, &index);
    const SW3EntityView* view = visual->GetView(index);
    // Lights and remnants are told only if the entity came into sight in the view now shown; an
    // unseen one must not alter what the player sees.
    if (view == nullptr || (view->Vis & kW3VisNewlySeen) == 0) return;
    // The map's static lights and the remnants this entity covers learn of
    // it at once.
    if (g_W3ServerHooks.pfnStaticLights != nullptr) g_W3ServerHooks.pfnStaticLights(2, visual, true);
    if (remembered != 0) HideCoveredRemnants(visual, index);
  }
}

bool W3EntityControl::IsSeenByAnyViewer(CW3Entity* visual, int player) const {
  if (visual == nullptr) return false;
  // Bounded by both counts, since a visual with one view has no entry for the second player. The
  // shared view follows the players' own and is not tested for a remembered entity.
  for (std::size_t i = 0; i < m_ViewPlayers.size() && i < static_cast<std::size_t>(visual->GetViewCount()); ++i) {
    if (PlayerGivesVision(m_ViewPlayers[i], player) && visual->m_Views[i].bSeen != 0) return true;
  }
  return false;
}

// Appends one line per mobile entity to the debug text and an indented one per attachment; static
// and dying entities are left out.
void W3EntityControl::DumpVisuals() {
  char line[256];
  for (_VElement* e = m_MobileList.head; e != nullptr; e = e->next) {
    CW3Entity* visual = W3cAsVisual(e);
    SEntity* server = visual->GetServerEntity();
    std::snprintf(line, sizeof line, "%-4d [%s]", static_cast<int>(visual->m_Id.uqId),
                  server != nullptr ? server->strName.GetText() : "");
    m_DebugText += line;
    const SW3EntityView* view = visual->m_pView;
    if (view != nullptr) {
      // The animation position is shown as a percentage: 0.25 appears as 25.
      std::snprintf(line, sizeof line, "|%d|%u", static_cast<int>(XxxFloatToInt(view->fAnimPos * 100.0f)),
                    static_cast<unsigned>(view->Age));
      m_DebugText += line;
      if (view->pAnim != nullptr && view->pAnim->pObject != nullptr) {
        const char* name = view->pAnim->pObject->GetName();
        m_DebugText += "|";
        m_DebugText += name != nullptr ? name : "";
      }
    }
    for (DWORD time : visual->m_BuildTimes) {
      std::snprintf(line, sizeof line, ",%u", static_cast<unsigned>(time));
      m_DebugText += line;
    }
    m_DebugText += "\n";
    for (_VElement* a = visual->m_Attachments.head; a != nullptr; a = a->next) {
      const CW3EntityDummy* d = static_cast<const CW3EntityDummy*>(a);
      const char* name = d->pObject != nullptr && d->pObject->pObject != nullptr ? d->pObject->pObject->GetName() : "";
      std::snprintf(line, sizeof line, "    %s %d %f %d\n", name != nullptr ? name : "", static_cast<int>(d->StartTime),
                    static_cast<double>(d->pState != nullptr ? d->pState->fPos : 0.0f), static_cast<int>(d->Flags));
      m_DebugText += line;
    }
  }
}

// ---------------------------------------------------------------- think

void W3EntityControl::DispatchMessages() {
  // Empties the server's queue before the network control's, so within one call server messages
  // always take effect first.
  if (m_pMessageControl == nullptr) return;
  if (g_pGameServer != nullptr && g_pGameServer->m_pMessageControl != nullptr) {
    while (CMessage* message = m_pMessageControl->GetNextMessage(g_pGameServer->m_pMessageControl)) {
      DispatchServerMessage(message);
    }
  }
  while (CMessage* message = m_pMessageControl->GetNextMessage(&g_NetGameMessageControl)) {
    DispatchNetworkMessage(message);
  }
}


void W3EntityControl::UpdateStaticPass() {
  if (m_pStaticGrid == nullptr) return;
  const LONG frame = W3ServerFrame();
  // A full pass is due when none has run yet, during the first frames up to 3, and once more than
  // kW3FullPassFrames have gone by.
  const bool full = m_iLastFullPassFrame == -1 || frame < 4 || frame - m_iLastFullPassFrame > kW3FullPassFrames;
  if (full) m_iLastFullPassFrame = frame;
  _VElement* e = m_pStaticGrid->m_Chain.head;
  while (e != nullptr) {
    CW3Entity* visual = W3cAsVisual(e);
    // The successor is fetched first, so the walk stays valid even if the update takes this entity
    // out of the chain.
    e = e->next;
    // Between full passes only entities whose view state has not been computed are updated, which
    // keeps the frequent passes short.
    if (!full && (visual->m_Flags & kW3ViewStateComputed) != 0) continue;
    UpdateStatic(visual);
  }
}

void W3EntityControl::Purge() {
  const DWORD now = W3GameTime();
  _VElement* e = m_DyingList.head;
  while (e != nullptr) {
    CW3Entity* visual = W3cAsVisual(e);
    e = e->next;
    // The signed difference survives a wrap of the clock and keeps entities whose death lies
    // ahead: at time 1000, a death at 1500 gives -500, which is below the limit.
    if (static_cast<LONG>(now - visual->m_DeathTime) >= static_cast<LONG>(kW3DyingKeepMs)) {
      m_DyingList.RemoveAndDelete(visual);
    }
  }
}

// ---------------------------------------------------------------- lists

void W3EntityControl::Link(CW3Entity* visual, _VElementChain* list) {
  list->AddTail(visual);
  // The visual remembers its list so that Unlink needs no list argument; a visual must be unlinked
  // before it is linked elsewhere.
  visual->m_pList = list;
  // The remembered chain's entities stand in the static grid's blocks too.
  if (m_pStaticGrid != nullptr && list == &m_pStaticGrid->m_Chain) m_pStaticGrid->Add(visual);
}

// The grid's blocks are cleared of the visual while m_pList still tells that it is a static one. A
// visual in no list passes through unharmed.
void W3EntityControl::Unlink(CW3Entity* visual) {
  if (m_pStaticGrid != nullptr && visual->m_pList == &m_pStaticGrid->m_Chain) m_pStaticGrid->Remove(visual);
  if (visual->m_pList != nullptr) visual->m_pList->Remove(visual);
  visual->m_pList = nullptr;
}

// Empties all lists and resets the server entities' pointers to the visuals in them, but keeps the
// grid and the map themselves for further use.
void W3EntityControl::ClearEntities() {
  const auto release = [](_VElementChain& list) {
    for (_VElement* e = list.head; e != nullptr; e = e->next) {
      if (SEntity* server = W3cAsVisual(e)->GetServerEntity(); server != nullptr && server->pVisual == e) {
        server->pVisual = nullptr;
      }
    }
    list.DeleteAll();
  };
  release(m_TemporaryList);
  release(m_DyingList);
  release(m_MobileList);
  if (m_pStaticGrid != nullptr) {
    // The blocks refer to the same entities as the chain, so they are emptied before the chain
    // deletes them.
    m_pStaticGrid->ClearBlocks();
    release(m_pStaticGrid->m_Chain);
  }
  m_DrawList.clear();
  m_Sorter.Clear();
  if (m_pIdMap != nullptr) m_pIdMap->Clear();
}

// ---------------------------------------------------------------- saved entry

void W3EntityControl::Serialize(CXxxMemStream& stream) {
  W3StringTable strings;
  if (stream.IsSaving()) {
    const DWORD start = stream.GetPosition();
    stream.Write(&m_iLastWalkFrame, 4);
    stream.Write(&m_iLastFullPassFrame, 4);
    stream.Write(&m_bLastWalkSharedView, 1);
    // The table's offset and length are unknown until the entities have been written, so zeros
    // hold their place and are patched at the end.
    const DWORD placeholder[2] = {0, 0};
    stream.Write(placeholder, 8);
    // The order mobile, static, dying must match the list numbers 0, 1 and 2 of the reading side.
    // Writing the entities also collects the names, which is why the table follows them.
    SerializeList(stream, m_MobileList, strings, 0);
    _VElementChain none;
    SerializeList(stream, m_pStaticGrid != nullptr ? m_pStaticGrid->m_Chain : none, strings, 1);
    SerializeList(stream, m_DyingList, strings, 2);
    const DWORD tableStart = stream.GetPosition();
    XxxWriteDword(stream, static_cast<DWORD>(strings.GetCount()));
    for (std::size_t i = 0; i < strings.GetCount(); ++i) {
      const std::string& text = *strings.GetAt(static_cast<LONG>(i));
      XxxWriteDword(stream, static_cast<DWORD>(text.size()));
      stream.Write(text.data(), static_cast<DWORD>(text.size()));
    }
    // The offset counts from the start of the entry, not of the stream: an entry at 100 with a
    // table from 600 to 680 stores 500 and 80.
    const DWORD patch[2] = {tableStart - start, stream.GetPosition() - tableStart};
    std::memcpy(const_cast<BYTE*>(stream.GetBase()) + start + kW3cTableOffsetAt, patch, sizeof patch);
    return;
  }

  const DWORD start = stream.GetPosition();
  const DWORD entrySize = stream.GetRemaining();
  LONG walkFrame = 0;
  LONG passFrame = 0;
  BYTE shared = 0;
  stream.Read(&walkFrame, 4);
  stream.Read(&passFrame, 4);
  stream.Read(&shared, 1);
  const DWORD offset = XxxReadDword(stream);
  const DWORD length = XxxReadDword(stream);
  // The table must lie inside the entry, behind the header.
  if (offset < kW3cHeaderBytes || offset > entrySize || length > entrySize - offset || length < 4) {
    throw CXxxException(XXX_E_STREAMREAD);
  }
  // The names are needed before the entities that refer to them, so the table behind the lists is
  // read first, through a stream of its own; this stream stays just after the header.
  ReadStringTable(stream, start + offset, length, strings);

  struct SRead {
    CW3Entity* visual;
    int list;
  };
  // Collects the new entities apart from the present ones, so a failed read leaves the control's
  // lists and map as they were.
  std::vector<SRead> read;
  try {
    for (int list = 0; list < 3; ++list) {
      const DWORD count = XxxReadDword(stream);
      // A plausibility limit: an entity takes at least one byte, so a count above the bytes left
      // marks a damaged entry before anything is allocated for it.
      if (count > stream.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
      for (DWORD i = 0; i < count; ++i) {
        CW3Entity* visual = XxxNewStruct<CW3Entity>(0);
        // Recorded before it is filled, so that the handler below also frees the entity whose
        // reading failed.
        read.push_back({visual, list});
        visual->Serialize(stream, strings);
      }
    }
    // Steps over the table read earlier and leaves the stream at the end of the entry.
    stream.Skip(length);
  } catch (...) {
    for (SRead& r : read) r.visual->Delete();
    throw;
  }
  // From here on the read has succeeded, and the old population gives way to the new one.
  ClearEntities();
  m_iLastWalkFrame = walkFrame;
  m_iLastFullPassFrame = passFrame;
  m_bLastWalkSharedView = shared;
  for (SRead& r : read) {
    CW3Entity* visual = r.visual;
    SEntity* server = visual->GetServerEntity();
    // A mobile entity without its server entity has nothing to follow and is dropped. Static and
    // dying ones may outlive theirs and are kept.
    if (r.list == 0 && server == nullptr) {
      visual->Delete();
      continue;
    }
    if (server != nullptr) server->pVisual = visual;
    // The flag of the entity decides about the static chain, whichever list it was read from; the
    // list number only separates dying from mobile.
    if (visual->IsRemembered()) {
      Link(visual, &m_pStaticGrid->m_Chain);
    } else {
      Link(visual, r.list == 2 ? &m_DyingList : &m_MobileList);
    }
    m_pIdMap->Insert(visual->m_Id, visual);
  }
}

void W3EntityControl::SerializeList(CXxxMemStream& stream, _VElementChain& list, W3StringTable& strings, int) {
  // The count goes first because the reading side uses it to know how many entities follow.
  XxxWriteDword(stream, static_cast<DWORD>(list.count));
  for (_VElement* e = list.head; e != nullptr; e = e->next) W3cAsVisual(e)->Serialize(stream, strings);
}

void W3EntityControl::ReadStringTable(CXxxMemStream& stream, DWORD offset, DWORD length, W3StringTable& strings) {
  CXxxMemStream table;
  // A second stream over the table's bytes alone: its length bounds the reads below, and the
  // position of the main stream does not move.
  table.Open(CXxxMemStream::kModeRead, length, const_cast<BYTE*>(stream.GetBase()) + offset);
  const DWORD count = XxxReadDword(table);
  // Each string needs at least the 4 bytes of its length, so 40 bytes left allow no more than 10
  // strings.
  if (count > table.GetRemaining() / 4) throw CXxxException(XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    const DWORD n = XxxReadDword(table);
    if (n > table.GetRemaining()) throw CXxxException(XXX_E_STREAMREAD);
    // Strings are added in the order they were written, so the indexes stored with the entities
    // still lead to the same names. The length is explicit because no terminator is saved.
    strings.AddRead(std::string(reinterpret_cast<const char*>(table.ReadPointer(n)), n));
  }
}
