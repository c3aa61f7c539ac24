/*
 * Checks the global g_W3EntityControl: which entities get a visual, in which list and with how
 * many views, how visuals are found and removed, and how they are saved and loaded. Spawned
 * entities and posted messages take effect in Think, so the tests call it before looking at the
 * result. Remembered visuals live in the static list, others in the mobile list, and dead ones
 * move to the dying list. The id map and the string table are also tested on their own.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/map/Map.h"
#include "world/visual/W3EntityIdMap.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// A missing chain gives -1, so it cannot be mistaken for an empty one.
int W3ctChainCount(const _VElementChain* chain) { return chain != nullptr ? chain->count : -1; }

// Copying avoids a misaligned read, as the saved fields sit at odd offsets such as 9 and 13. The
// caller must leave four bytes from the given position.
DWORD W3ctDword(const std::vector<BYTE>& bytes, std::size_t at) {
  DWORD v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

}  // namespace

// ---------------------------------------------------------------- creation

TEST(W3EntityControl, OnlyTypeKindsOneToFourGetAVisual) {
  CW3TestGame game;
  struct Case {
    BYTE kind;
    bool visual;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // The kind is changed before the spawn, because it decides whether Think creates a visual.
    game.World().Type(TT_TREE).cType = c.kind;
    SEntity* e = game.Spawn(TT_TREE);
    ASSERT_NE(e, nullptr);
    g_W3EntityControl.Think();
    EXPECT_EQ(e->pVisual != nullptr, c.visual);
    EXPECT_EQ(g_W3EntityControl.FindVisual(e->Id) != nullptr, c.visual);
  }
}

// The second call must find the existing visual. Otherwise the creation counter would rise, or the
// list and the id map would hold the entity twice.
TEST(W3EntityControl, ASecondCreationChangesNothing) {
  CW3TestGame game;
  CW3Entity* first = game.SpawnVisual(TT_SOLDIER);
  ASSERT_NE(first, nullptr);
  const LONG created = g_W3EntityControl.m_nMobileCreated;
  g_W3EntityControl.CreateVisuals(first->m_Id);
  EXPECT_EQ(g_W3EntityControl.FindVisual(first->m_Id), first);
  EXPECT_EQ(g_W3EntityControl.m_nMobileCreated, created);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 1);
  EXPECT_EQ(g_W3EntityControl.GetIdMap()->GetCount(), 1u);
}

TEST(W3EntityControl, ViewPlayersLeaveOutObserversAndExistingCampaignComputers) {
  struct Case {
    DWORD gameFlags;
    bool observer;
    std::size_t players;
  };
  const Case cases[] = {{kW3GameFlagNoCampaignAIView, false, 3}, {0, false, 4}, {kW3GameFlagNoCampaignAIView, true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gameFlags);
    // The game is built without being started, since the view players are chosen in Start and the
    // records below must be ready by then.
    CW3TestGame game({0, 1, 2, 3}, false);
    // Player 3 is left out only when all three hold: campaign slot type, existing flag and the
    // game flag. With game flags 0 the same player keeps a view, giving 4 instead of 3.
    g_aPlayerRecords[3].dwSlotType = kPlayerTypeCampaignAI;
    g_aPlayerRecords[3].dwFlags |= kPlayerFlagExisting;
    g_W3GameView.dwGameControlFlags = c.gameFlags;
    if (c.observer) g_W3GameView.aucTeam[1] = 27;
    game.Start();
    EXPECT_EQ(g_W3EntityControl.m_ViewPlayers.size(), c.players);
    CW3Entity* building = game.SpawnVisual(TT_BUILDING);
    ASSERT_NE(building, nullptr);
    EXPECT_TRUE(building->IsRemembered());
    // One view for each view player, and the shared view on top.
    EXPECT_EQ(building->GetViewCount(), static_cast<int>(c.players) + 1);
    EXPECT_EQ(W3ctChainCount(g_W3EntityControl.GetStaticList()), 1);
    EXPECT_EQ(g_W3EntityControl.m_nStaticCreated, 1);
  }
}

// Map flag 0x10 takes away the separate views. A building is then not remembered, goes to the
// mobile list instead of the static one, and is counted as skipped.
TEST(W3EntityControl, SingleViewMapGivesOneViewAndCountsASkip) {
  CW3TestGame game;
  game.World().Map()->m_dwFlags |= 0x10;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  ASSERT_NE(building, nullptr);
  EXPECT_FALSE(building->IsRemembered());
  EXPECT_EQ(building->GetViewCount(), 1);
  EXPECT_EQ(g_W3EntityControl.m_nSkipped, 1);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 1);
}

// Flag 0x10 alone reduces the tower to one view, and a soldier has one anyway. The tree with flag
// 0x08 gets 4: three view players and the shared view. None of these counts as a skip, which is
// kept for the map's flag.
TEST(W3EntityControl, AlwaysSeenOrMobileTypesKeepOneView) {
  CW3TestGame game;
  game.World().Type(TT_TOWER).dwFlags |= 0x10;
  game.World().Type(TT_TREE).dwFlags |= 0x08;
  EXPECT_EQ(game.SpawnVisual(TT_TOWER)->GetViewCount(), 1);
  EXPECT_EQ(game.SpawnVisual(TT_SOLDIER)->GetViewCount(), 1);
  EXPECT_EQ(game.SpawnVisual(TT_TREE)->GetViewCount(), 4);
  EXPECT_EQ(g_W3EntityControl.m_nSkipped, 0);
}

// ---------------------------------------------------------------- local view

TEST(W3EntityControl, SelectLocalViewTakesTheSharedViewWhenEveryViewerShares) {
  struct Case {
    std::vector<int> sharers;  // view players that give vision to slot 0
    BYTE index;
    LONG count;
  };
  const Case cases[] = {
      {{0, 1, 2}, 255, 3},  // all of them (two or more): the shared view
      {{0, 1}, 0, 2},       // not all: the local player's own view
      {{0}, 0, 1},
  };
  // Each case needs a new game, or the vision given in the last one would add to its count.
  for (const Case& c : cases) {
    CW3TestGame game;
    for (int p : c.sharers) g_aPlayerRecords[p].abVisionGives[0] = 1;
    BYTE player = 0;
    BYTE index = 0;
    // The return value counts the view players who share with slot 0, the local player included.
    // Index 255 stands for the shared view.
    EXPECT_EQ(g_W3EntityControl.SelectLocalView(&player, &index), c.count);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(player, 0);
  }
}

TEST(W3EntityControl, SelectLocalViewFollowsTheImpersonatedPlayer) {
  CW3TestGame game;
  g_W3GameView.aucImpersonated[0] = 2;
  BYTE player = 0;
  BYTE index = 0;
  g_W3EntityControl.SelectLocalView(&player, &index);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(player, 2);
  // An impersonated player without a view of its own: the shared view.
  g_W3GameView.aucImpersonated[0] = 9;
  // Both variables still hold 2 from the first call, so 255 and 0 show that they are written
  // again.
  g_W3EntityControl.SelectLocalView(&player, &index);
  EXPECT_EQ(index, 255);
  EXPECT_EQ(player, 0);
}

// ---------------------------------------------------------------- think

TEST(W3EntityControl, DyingVisualStaysUntilFiveSecondsPastItsDeath) {
  CW3TestGame game;
  game.SetTime(10000);
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  ASSERT_NE(visual, nullptr);
  // The five seconds run from this death at 10000: the visual is still there at 14999 and gone at
  // 15000.
  visual->OnDeath();
  g_W3EntityControl.MoveToDying(visual);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  // A dying visual leaves the id map at once, although its list keeps it for the rest of its time.
  EXPECT_EQ(g_W3EntityControl.GetIdMap()->GetCount(), 0u);
  game.SetTime(14999);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  game.SetTime(15000);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 0);
}

TEST(W3EntityControl, RemovalMessageDeletesAMobileVisualAndMarksARememberedOne) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(building, nullptr);
  // The id is copied because Think deletes the soldier's visual, after which soldier->m_Id could
  // not be read. The building's visual stays, so its id is used directly.
  const EntityId soldierId = soldier->m_Id;
  game.Server()->PostMessage(3, &soldierId, nullptr, 0, 0, nullptr);
  game.Server()->PostMessage(3, &building->m_Id, nullptr, 0, 0, nullptr);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.FindVisual(soldierId), nullptr);
  // The server's entity still exists, so its pointer to the deleted visual has to be cleared.
  EXPECT_EQ(soldierId.Resolve()->pVisual, nullptr);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);
  EXPECT_NE(building->m_Flags & kW3Removed, 0);
  EXPECT_EQ(g_W3EntityControl.FindVisual(building->m_Id), building);
}

TEST(W3EntityControl, FindVisualFallsBackOnTheIdMap) {
  CW3TestGame game;
  CW3Entity* visual = game.SpawnVisual(TT_SOLDIER);
  SEntity* server = visual->GetServerEntity();
  // With the direct pointer gone, the visual can be found only through the id map.
  server->pVisual = nullptr;
  EXPECT_EQ(g_W3EntityControl.FindVisual(server->Id), visual);
  EntityId other = server->Id;
  // The same slot with another unique number is a different entity, so the map must not return the
  // old visual for it.
  other.uqId += 100;
  EXPECT_EQ(g_W3EntityControl.FindVisual(other), nullptr);
  // Removal has to clean the map and the list even though the entity no longer points to the
  // visual.
  g_W3EntityControl.RemoveVisual(visual);
  EXPECT_EQ(g_W3EntityControl.FindVisual(server->Id), nullptr);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);
}

TEST(W3EntityControl, FullUpdatePassRunsEveryTwentySixFrames) {
  CW3TestGame game;
  game.SetFrame(2);
  g_W3EntityControl.Think();
  EXPECT_EQ(g_W3EntityControl.m_iLastFullPassFrame, 2);
  // Below frame 4 every pass is full; then once more than 25 frames passed.
  const LONG frames[] = {3, 4, 28, 29};
  // Frame 3 is below 4 and runs in full. At 4 one frame has passed and at 28 exactly 25, which is
  // not more than 25; at 29 it is 26, so the full pass runs again.
  const LONG expected[] = {3, 3, 3, 29};
  for (int i = 0; i < 4; ++i) {
    game.SetFrame(frames[i]);
    g_W3EntityControl.Think();
    EXPECT_EQ(g_W3EntityControl.m_iLastFullPassFrame, expected[i]) << frames[i];
  }
}

// ---------------------------------------------------------------- id map

TEST(W3EntityIdMap, GrowsTo127ThenTo2nPlus1) {
  W3EntityIdMap map;
  EXPECT_EQ(map.GetBucketCount(), 0u);
  // The elements only lend distinct addresses to act as visuals. They are never read through, and
  // the vector must not be resized while the map holds them.
  std::vector<CW3Entity*> values(300);
  for (DWORD i = 0; i < 129; ++i) {
    EntityId id;
    id.wId = static_cast<WORD>(i + 1);
    id.uqId = i + 1;
    map.Insert(id, reinterpret_cast<CW3Entity*>(&values[i]));
    // The buckets are made by the first insertion; an empty map has none.
    if (i == 0) {
      EXPECT_EQ(map.GetBucketCount(), 127u);
    }
    // Growth is decided before an entry is added. The 128th insertion finds 127 entries and keeps
    // 127 buckets, and the 129th finds 128 and grows to 2 x 127 + 1 = 255.
    if (i == 127) {
      EXPECT_EQ(map.GetBucketCount(), 127u);  // 127 entries do not exceed 127 buckets
    }
  }
  EXPECT_EQ(map.GetBucketCount(), 255u);
  EXPECT_EQ(map.GetCount(), 129u);
  // Every key is looked up again, because growing has to put the old entries into new buckets.
  for (DWORD i = 0; i < 129; ++i) {
    EntityId id;
    id.wId = static_cast<WORD>(i + 1);
    id.uqId = i + 1;
    EXPECT_EQ(map.Lookup(id), reinterpret_cast<CW3Entity*>(&values[i]));
  }
}

TEST(W3EntityIdMap, KeysMatchBySlotAndUniqueNumberAndReplace) {
  W3EntityIdMap map;
  // These made-up addresses are only compared, never followed.
  CW3Entity* a = reinterpret_cast<CW3Entity*>(0x10);
  CW3Entity* b = reinterpret_cast<CW3Entity*>(0x20);
  EntityId id;
  id.kind = 1;
  id.wId = 5;
  id.uqId = 77;
  map.Insert(id, a);
  EntityId otherKind = id;
  otherKind.kind = 2;
  // The kind is not part of the key, so an id that differs in kind alone finds the same entry, and
  // inserting it replaces the value instead of adding one.
  EXPECT_EQ(map.Lookup(otherKind), a);
  EntityId otherSlot = id;
  otherSlot.wId = 6;
  EXPECT_EQ(map.Lookup(otherSlot), nullptr);
  map.Insert(otherKind, b);
  EXPECT_EQ(map.GetCount(), 1u);
  EXPECT_EQ(map.Lookup(id), b);
  EXPECT_TRUE(map.Remove(id));
  EXPECT_FALSE(map.Remove(id));
  EXPECT_EQ(map.GetCount(), 0u);
}

// Indices follow the order of first use, and a repeated text gets its old one. An index outside
// the table, on either side, gives null.
TEST(W3StringTable, KnownTextKeepsItsIndex) {
  W3StringTable table;
  EXPECT_EQ(table.GetOrAddIndex("tower.obj"), 0);
  EXPECT_EQ(table.GetOrAddIndex("wall.obj"), 1);
  EXPECT_EQ(table.GetOrAddIndex("tower.obj"), 0);
  EXPECT_EQ(table.GetCount(), 2u);
  ASSERT_NE(table.GetAt(1), nullptr);
  EXPECT_EQ(*table.GetAt(1), "wall.obj");
  EXPECT_EQ(table.GetAt(2), nullptr);
  EXPECT_EQ(table.GetAt(-1), nullptr);
}

// ---------------------------------------------------------------- saved entry

TEST(W3EntityControlSave, EmptyGameWritesThirtyThreeBytes) {
  CW3TestGame game;
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  // Frames -1 and -1, shared view 0, table at 29 with 4 bytes, three empty
  // lists, an empty table.
  const std::vector<BYTE> expected = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 29, 0, 0, 0, 4, 0,
                                      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,  0, 0, 0, 0, 0,
                                      0,    0,    0};
  EXPECT_EQ(bytes, expected);
  // Loading returns 0 on success. The frame of -1 must come back as a signed value.
  EXPECT_EQ(CW3TestGame::Load(expected), 0u);
  EXPECT_EQ(g_W3EntityControl.m_iLastWalkFrame, -1);
}

TEST(W3EntityControlSave, LoadingDropsMobileRecordsOfGoneEntitiesOnly) {
  CW3TestGame game;
  game.SetTime(3000);
  CW3Entity* kept = game.SpawnVisual(TT_SOLDIER);
  CW3Entity* lost = game.SpawnVisual(TT_ARCHER);
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  CW3Entity* dying = game.SpawnVisual(TT_WORKER);
  ASSERT_TRUE(kept && lost && building && dying);
  // The ids are copied, since loading replaces the visuals they are read from.
  const EntityId keptId = kept->m_Id;
  const EntityId lostId = lost->m_Id;
  const EntityId buildingId = building->m_Id;
  dying->OnDeath();
  g_W3EntityControl.MoveToDying(dying);
  // An unusual colour shows later that the view came from the saved record and was not simply
  // created anew.
  kept->m_Views[0].Colour = 0xFF123456u;
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  // The header holds the table's offset at byte 9 and its length at byte 13. Together they must
  // reach the end of the entry, because the table is written last.
  EXPECT_EQ(W3ctDword(bytes, 9) + W3ctDword(bytes, 13), bytes.size());

  // The archer and the building leave the table before the load.
  game.World().Manager().ReleaseEntitySlot(lostId.Resolve());
  game.World().Manager().ReleaseEntitySlot(buildingId.Resolve());
  ASSERT_EQ(lostId.Resolve(), nullptr);
  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 1);
  // The building's entity is gone as well, but its record is a remembered image and is kept. Only
  // the mobile archer is dropped.
  EXPECT_EQ(W3ctChainCount(g_W3EntityControl.GetStaticList()), 1);
  EXPECT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  CW3Entity* loaded = g_W3EntityControl.FindVisual(keptId);
  ASSERT_NE(loaded, nullptr);
  // The loaded visual is a new object, so the entity's pointer must be set to it.
  EXPECT_EQ(keptId.Resolve()->pVisual, loaded);
  EXPECT_EQ(loaded->m_Views[0].Colour, 0xFF123456u);
  EXPECT_EQ(g_W3EntityControl.FindVisual(lostId), nullptr);
}

TEST(W3EntityControlSave, CutEntryFailsInitWithNothingLinked) {
  CW3TestGame game;
  game.SpawnVisual(TT_SOLDIER);
  game.SpawnVisual(TT_BUILDING);
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  // The id is taken by value before the first load, which empties the list it comes from.
  const EntityId first = static_cast<CW3Entity*>(g_W3EntityControl.GetMobileList().head)->m_Id;
  // Every shorter length is tried, from nothing to one byte less than the whole, so the entry
  // breaks inside each field once.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Clear the pointers the first game set, as a fresh game has them.
    first.Resolve()->pVisual = nullptr;
    std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    // A cut header or table position is refused like a cut record.
    EXPECT_EQ(CW3TestGame::Load(part), XXX_E_STREAMREAD);
    EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);
    EXPECT_EQ(W3ctChainCount(g_W3EntityControl.GetStaticList()), 0);
    EXPECT_EQ(g_W3EntityControl.GetIdMap()->GetCount(), 0u);
    // The pointer must still be null: a failed load may not leave an entity pointing to a visual
    // that was read before the cut.
    EXPECT_EQ(first.Resolve()->pVisual, nullptr);
  }
  // The whole entry loads after all the failures, so these leave nothing behind that blocks a
  // later load.
  EXPECT_EQ(CW3TestGame::Load(bytes), 0u);
  EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 1);
}

TEST(W3EntityControlSave, StringTableIsCheckedBeforeItIsRead) {
  CW3TestGame game;
  const std::vector<BYTE> empty = CW3TestGame::Save();
  struct Case {
    const char* what;
    DWORD offset;
    DWORD length;
    std::vector<BYTE> table;
  };
  // With four table bytes the entry is 29 + 4 = 33 bytes long. Offset 34 lies past it, 29 + 5 = 34
  // ends past it, and 16 lies inside the header of 17. A count of 1 needs a text length that is
  // not there, and the last text claims 2 bytes where 1 is left.
  const Case cases[] = {
      {"offset past the entry", 34, 4, {0, 0, 0, 0}},
      {"length past the entry", 29, 5, {0, 0, 0, 0}},
      {"offset inside the header", 16, 4, {0, 0, 0, 0}},
      {"count above the bytes left", 29, 4, {1, 0, 0, 0}},
      {"count far above", 29, 4, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"text longer than the bytes left", 29, 9, {1, 0, 0, 0, 2, 0, 0, 0, 'a'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first 29 bytes are the header and three empty lists. The table is put after them, and
    // its offset and length are written over the saved ones.
    std::vector<BYTE> bytes(empty.begin(), empty.begin() + 29);
    bytes.insert(bytes.end(), c.table.begin(), c.table.end());
    std::memcpy(bytes.data() + 9, &c.offset, 4);
    std::memcpy(bytes.data() + 13, &c.length, 4);
    EXPECT_EQ(CW3TestGame::Load(bytes), XXX_E_STREAMREAD);
  }
  // A table with one text at its limit is taken.
  std::vector<BYTE> bytes(empty.begin(), empty.begin() + 29);
  // Count 4, text length 4 and one character make 9 bytes, ending exactly at the end of the entry.
  // The offset of 29 is still right from the empty save.
  const BYTE table[] = {1, 0, 0, 0, 1, 0, 0, 0, 'a'};
  bytes.insert(bytes.end(), table, table + sizeof table);
  const DWORD length = 9;
  std::memcpy(bytes.data() + 13, &length, 4);
  EXPECT_EQ(CW3TestGame::Load(bytes), 0u);
}

TEST(W3EntityControlSave, RecordOfOneViewMatchesItsLayout) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER, 1, 12, 7);
  ASSERT_NE(soldier, nullptr);
  soldier->m_iBlinkCount = 3;
  soldier->m_NamedAnim = "Wave";
  // Two times add eight bytes and the name "Wave" four, and both sizes are counted in the tail
  // below.
  soldier->m_BuildTimes = {66, 99};
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  // Header 17, mobile count 4, then the record: its head (id, flags, two
  // times, view count, map id, position, radius, yaw, four axes, matrix),
  // one view of 149 bytes with one cell of 26, and its tail (view player
  // and index, attachment count, blink, spare, colour, the two time arrays,
  // production, named animation, type flags, bore time, effects byte,
  // pulse, selection, damage stage, self, upgrade phases).
  const std::size_t head = 8 + 2 + 4 + 4 + 4 + 8 + 12 + 4 + 4 + 12 + 12 + 12 + 12 + 64;
  const std::size_t view = 149 + 26;
  const std::size_t tail = 1 + 1 + 4 + 4 + 4 + 1 + 4 + 4 + (4 + 8) + 4 + 1 + 4 + (4 + 4) + 4 + 4 + 1 + 4 + 12 + 2 + 4 + 4 + 1;
  const std::size_t record = head + view + tail;
  // The sums are 162 for the head, 175 for the view and 88 for the tail, so the record has 425
  // bytes. After it come the counts of the static list, the dying list and the string table, which
  // makes 458 in all. A field added to the record changes this total.
  EXPECT_EQ(bytes.size(), 17 + 4 + record + 4 + 4 + 4);
  EXPECT_EQ(bytes[21], static_cast<BYTE>(soldier->m_Id.kind));
  EXPECT_EQ(bytes[22], 0);
  // The record starts at 21: kind, a zero byte, the slot number with its low byte first, then the
  // unique number at 25.
  EXPECT_EQ(bytes[23] | bytes[24] << 8, soldier->m_Id.wId);
  EXPECT_EQ(W3ctDword(bytes, 25), soldier->m_Id.uqId);
  // The view count.
  EXPECT_EQ(W3ctDword(bytes, 21 + 18), 1u);
  // The table follows the dying list's count.
  EXPECT_EQ(W3ctDword(bytes, 9), bytes.size() - 4);
}

TEST(W3EntityControl, SubscribesToTheServerAndNetworkKindsUntilTheGameEnds) {
  CW3TestGame game;
  CMessageControl* server = game.Server()->m_pMessageControl;
  W3EntityMessageControl* listener = g_W3EntityControl.m_pMessageControl;
  ASSERT_NE(listener, nullptr);
  EXPECT_STREQ(listener->GetName(), "W3EntityMessageControl");
  const BYTE kinds[] = {0, 3, 1, 10, 31, 32, 33, 34, 36, 39, 35, 25, 37, 19, 20, 21, 13, 43, 44, 7};
  for (BYTE kind : kinds) EXPECT_TRUE(listener->IsSubscribed(server, kind)) << static_cast<int>(kind);
  EXPECT_FALSE(listener->IsSubscribed(server, 2));
  EXPECT_TRUE(listener->IsSubscribed(&g_NetGameMessageControl, 12));
  EXPECT_TRUE(listener->IsSubscribed(&g_NetGameMessageControl, 14));
  // Network messages are read (and dropped until their handlers exist).
  g_NetGameMessageControl.Broadcast(new CNetMsgSelection);
  // A broadcast message waits in the listener's queue until Think empties it.
  EXPECT_EQ(listener->QueueLength(&g_NetGameMessageControl), 1);
  g_W3EntityControl.Think();
  EXPECT_EQ(listener->QueueLength(&g_NetGameMessageControl), 0);
  g_W3EntityControl.EndGame();
  // The local pointer to the listener is not used after EndGame; the check goes through the
  // control and the type chains, which are null once their last listener has left.
  EXPECT_EQ(g_W3EntityControl.m_pMessageControl, nullptr);
  // Kind 1 had no listener but this one (kind 0 keeps the computer
  // players' bridge).
  EXPECT_EQ(server->GetTypeChain(1), nullptr);
  EXPECT_EQ(g_NetGameMessageControl.GetTypeChain(12), nullptr);
}

TEST(W3EntityControl, DumpListsEveryMobileVisual) {
  CW3TestGame game;
  game.SetTime(700);
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  soldier->GetServerEntity()->strName = CXxxString("Hector");
  // The dump prints the position as a percentage, 0.25 as 25, followed by the age and the build
  // times separated by commas.
  soldier->m_Views[0].fAnimPos = 0.25f;
  soldier->m_Views[0].Age = 120;
  soldier->m_BuildTimes = {33, 66};
  game.SpawnVisual(TT_BUILDING);  // remembered: not in the dump
  g_W3EntityControl.DumpVisuals();
  char expected[64];
  std::snprintf(expected, sizeof expected, "%-4d [Hector]|25|120,33,66\n", static_cast<int>(soldier->m_Id.uqId));
  EXPECT_EQ(g_W3EntityControl.GetDebugText(), expected);
}

TEST(W3EntityControl, UpdatePassRemovesARemovedImageNobodySaw) {
  CW3TestGame game;
  CW3Entity* seen = game.SpawnVisual(TT_BUILDING, 1);
  CW3Entity* unseen = game.SpawnVisual(TT_BUILDING, 5);
  ASSERT_EQ(W3ctChainCount(g_W3EntityControl.GetStaticList()), 2);
  // The owner (player 1) saw its own building; nobody saw player 5's.
  EXPECT_EQ(seen->m_Views[1].bSeen, 1);
  // The ids are copied because the unseen image is deleted in Think, and its visual cannot be read
  // afterwards.
  const EntityId seenId = seen->m_Id;
  const EntityId unseenId = unseen->m_Id;
  // The messages are posted while the entities still exist. The slots are released next, so that
  // Think finds only the images left.
  for (const EntityId& id : {seenId, unseenId}) {
    game.Server()->PostMessage(3, &id, nullptr, 0, 0, nullptr);
  }
  game.World().Manager().ReleaseEntitySlot(seenId.GetRecord());
  game.World().Manager().ReleaseEntitySlot(unseenId.GetRecord());
  // Below frame 4 every pass is a full one, so this Think is certain to run the pass that drops
  // the image.
  game.SetFrame(2);
  g_W3EntityControl.Think();
  // The image player 1 remembers stays; the other is gone.
  EXPECT_EQ(W3ctChainCount(g_W3EntityControl.GetStaticList()), 1);
  EXPECT_EQ(g_W3EntityControl.FindVisual(seenId), seen);
  EXPECT_EQ(g_W3EntityControl.FindVisual(unseenId), nullptr);
  // Player 1 has not yet learned that the building is gone, which is why its image stays.
  EXPECT_EQ(seen->m_Views[1].bGone, 0);
}
