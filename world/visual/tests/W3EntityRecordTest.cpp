/*
 * Checks the saved form of visual entities and their attachments byte by byte. The tests spawn
 * visuals in a CW3TestGame, take the entry from CW3TestGame::Save, often patch or cut it at fixed
 * offsets, and feed it to CW3TestGame::Load, which answers 0 or an error code. The entry starts
 * with a 17-byte header holding the string table's offset at 9 and its length at 13; the mobile,
 * static and dying lists follow, each behind a count, and the string table closes it. Loaded
 * visuals are reached through the global g_W3EntityControl, so pointers from before a load are not
 * used for the checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/visual/W3EntityIdMap.h"
#include "world/visual/tests/W3TestGame.h"

namespace {

// Little-endian bytes written by hand.
struct SW3rtBytes {
  std::vector<BYTE> b;
  void u8(BYTE v) { b.push_back(v); }
  void u16(WORD v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i))); }
  // The lowest byte goes first: 0x8040 is written as 40 80 00 00.
  void u32(DWORD v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i))); }
  void f32(float v) {
    DWORD d = 0;
    std::memcpy(&d, &v, 4);
    u32(d);
  }
};

// Copies the bytes instead of casting the pointer, since record fields sit at unaligned offsets
// such as 9. The caller must keep at + 4 within the vector.
DWORD W3rtDword(const std::vector<BYTE>& b, std::size_t at) {
  DWORD v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The offset of the first record of the mobile list and of its first view.
constexpr std::size_t kW3rtRecordAt = 21;
// The record starts at 21 because the 17-byte header and the 4-byte mobile count come first; the
// view follows 162 bytes of entity fields, at 183.
constexpr std::size_t kW3rtViewAt = kW3rtRecordAt + 162;

// The load attempts in order, each as "name:first,second,flags", so one comparison checks both the
// arguments and the sequence. Cleared before each case that reads it.
std::vector<std::string> g_W3rtLoads;
SW3TestObject* g_pW3rtFound = nullptr;
bool W3rtKnown(const char*) { return true; }
CW3Object* W3rtLoad(const char* name, BYTE first, DWORD flags, BYTE second) {
  g_W3rtLoads.push_back(std::string(name) + ":" + std::to_string(first) + "," + std::to_string(second) + "," +
                        std::to_string(flags));
  // Succeeds for one pair of arguments only, which forces the caller through its earlier attempts
  // before it gets an object.
  return first == 2 && second == 1 ? &g_pW3rtFound->object : nullptr;
}

}  // namespace

TEST(W3EntityRecord, AttachmentRecordMatchesItsLayout) {
  // Flags, start, matrix, animation reference (none), stop, fade, trigger
  // uid and flags, stage, two states (stop-elapsed, flags, elapsed,
  // position), speed, view mask.
  SW3rtBytes in;
  in.u32(0x2014);
  in.u32(1234);
  for (int i = 0; i < 16; ++i) in.f32(static_cast<float>(i));
  in.u32(0xFFFFFFFFu);
  in.u32(0xFFFFFFFFu);
  in.u8(4);
  in.u8(4);
  in.u32(0);
  in.u32(2000);
  in.u32(700);
  in.u32(91);
  in.u32(0x8040);
  in.u8(3);
  in.u32(2);
  in.u32(11);
  in.u32(0x44);
  in.u32(250);
  in.f32(0.25f);
  in.u32(0);
  in.u32(0x02);
  in.u32(0);
  in.f32(0.0f);
  in.f32(1.5f);
  in.u16(0x0005);
  // Guards the hand-written bytes against the layout constants: 107 bytes up to and including the
  // state count, the two states, then 6 bytes of speed and view mask.
  ASSERT_EQ(in.b.size(), kW3AttRecordBytes + 2 * kW3AttStateBytes);

  W3StringTable strings;
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(in.b.size()), in.b.data());
  CW3EntityDummy d;
  d.Serialize(reader, strings);
  EXPECT_EQ(reader.GetRemaining(), 0u);
  EXPECT_EQ(d.Flags, 0x2014u);
  EXPECT_EQ(d.StartTime, 1234u);
  // The matrix was filled with 0 to 15 row by row, so row 4, column 3 is element 14.
  EXPECT_FLOAT_EQ(d.Local._43, 14.0f);
  EXPECT_EQ(d.pObject, nullptr);
  EXPECT_EQ(d.StopTime, 2000u);
  EXPECT_EQ(d.Fade, 700u);
  EXPECT_EQ(d.TriggerUid, 91u);
  EXPECT_EQ(d.TriggerFlags, 0x8040u);
  EXPECT_EQ(d.Stage, 3);
  ASSERT_EQ(d.States.size(), 2u);
  EXPECT_EQ(d.States[0].StopElapsed, 11u);
  EXPECT_EQ(d.States[0].Flags, 0x44u);
  EXPECT_EQ(d.States[0].Elapsed, 250u);
  EXPECT_FLOAT_EQ(d.States[0].fPos, 0.25f);
  EXPECT_EQ(d.States[1].Flags, 0x02u);
  EXPECT_FLOAT_EQ(d.fSpeed, 1.5f);
  EXPECT_EQ(d.ViewMask, 5);
  // Reading leaves the current state on the last one in the list. It points into States, so it
  // holds only while that vector is not reallocated.
  EXPECT_EQ(d.pState, &d.States[1]);

  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  // The same Serialize writes when the stream is in write mode; equal bytes show that reading lost
  // nothing.
  d.Serialize(writer, strings);
  EXPECT_EQ(std::vector<BYTE>(array.items, array.items + array.count), in.b);

  // A state count beyond the bytes left is refused before anything is made.
  std::vector<BYTE> big = in.b;
  // Byte 103 is the low byte of the state count: 4 + 4 + 64 + 14 + 4 + 4 + 4 + 4 + 1 bytes come
  // before it. Three states of 16 bytes need 48, but only 38 bytes follow the count.
  big[103] = 3;
  CXxxMemStream cut;
  cut.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(big.size()), big.data());
  CW3EntityDummy e;
  try {
    e.Serialize(cut, strings);
    ADD_FAILURE() << "a record of 3 states in the bytes of 2 was read";
  } catch (CXxxException& x) {
    EXPECT_EQ(x.GetCode(), XXX_E_STREAMREAD);
  }
}

// Puts one entity in each of the three lists: the soldier in the mobile list, the building in the
// static one, the worker in the dying one. Their attachments differ in kind, so that loop, stage
// and trigger fields are all carried through the entry.
TEST(W3EntityRecord, EntitiesWithAttachmentsRoundTrip) {
  CW3TestGame game;
  game.SetTime(3000);
  CW3Entity* unit = game.SpawnVisual(TT_SOLDIER);
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  CW3Entity* corpse = game.SpawnVisual(TT_WORKER);
  unit->NewAttachment(nullptr, 2900, kW3AttLoop | kW3AttIdle)->fSpeed = 0.5f;
  CW3EntityDummy* stage = building->NewAttachment(nullptr, 2950, 0);
  stage->MarkStage(2);
  stage->Stop(400);
  building->m_PhaseTimes = {10, 20, 30};
  building->m_iDamageStage = 1;
  corpse->NewAttachment(nullptr, 2990, kW3AttTrigger)->TriggerUid = 17;
  corpse->OnDeath();
  g_W3EntityControl.MoveToDying(corpse);
  // The ids are kept because the visuals are looked up again by id after the load, which builds
  // new ones.
  const EntityId unitId = unit->m_Id;
  const EntityId buildingId = building->m_Id;
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  CW3Entity* u = g_W3EntityControl.FindVisual(unitId);
  CW3Entity* b = g_W3EntityControl.FindVisual(buildingId);
  ASSERT_NE(u, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(u->m_Attachments.count, 1);
  const CW3EntityDummy* ua = static_cast<const CW3EntityDummy*>(u->m_Attachments.head);
  EXPECT_EQ(ua->Flags, kW3AttLoop | kW3AttIdle);
  EXPECT_EQ(ua->StartTime, 2900u);
  EXPECT_FLOAT_EQ(ua->fSpeed, 0.5f);
  EXPECT_EQ(ua->States.size(), 1u);
  EXPECT_TRUE(b->IsRemembered());
  ASSERT_EQ(b->m_Attachments.count, 1);
  const CW3EntityDummy* ba = static_cast<const CW3EntityDummy*>(b->m_Attachments.head);
  EXPECT_EQ(ba->Flags, kW3AttStage | kW3AttStopping);
  EXPECT_EQ(ba->Stage, 2);
  EXPECT_EQ(ba->Fade, 400u);
  // An attachment marked with a stage carries four states, a plain one like the unit's a single
  // state. The count comes from the record, so it has to survive the load.
  EXPECT_EQ(ba->States.size(), 4u);
  EXPECT_EQ(b->m_PhaseTimes, (std::vector<DWORD>{10, 20, 30}));
  EXPECT_EQ(b->m_iDamageStage, 1);
  ASSERT_EQ(g_W3EntityControl.GetDyingList().count, 1);
  const CW3Entity* c = static_cast<const CW3Entity*>(g_W3EntityControl.GetDyingList().head);
  EXPECT_TRUE(c->IsDying());
  ASSERT_EQ(c->m_Attachments.count, 1);
  const CW3EntityDummy* ca = static_cast<const CW3EntityDummy*>(c->m_Attachments.head);
  EXPECT_EQ(ca->TriggerUid, 17u);
  // Only the trigger's uid is restored here; the definition pointer stays null after the load.
  EXPECT_EQ(ca->pTriggerDef, nullptr);
  // The same records are written again (Init starts the frames afresh).
  const std::vector<BYTE> again = CW3TestGame::Save();
  EXPECT_EQ(std::vector<BYTE>(again.begin() + 8, again.end()), std::vector<BYTE>(bytes.begin() + 8, bytes.end()));
}

TEST(W3EntityRecord, GoneEntityAndMapAreSavedAsZerosAndSelfAsZero) {
  CW3TestGame game;
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  ASSERT_TRUE(building->IsRemembered());
  // Frees the server entity under the living visual, so m_Id names something that no longer
  // resolves when the entry is written.
  game.World().Manager().ReleaseEntitySlot(building->m_Id.Resolve());
  building->m_MapId = building->m_Id;  // a map id that is gone as well
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  // The static list's record follows the empty mobile list.
  const std::size_t at = 17 + 4 + 4;
  // The entity id fills the first 8 bytes of the record and the map id the 8 bytes at 22. Both are
  // written as zeros rather than as stale ids.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + at, bytes.begin() + at + 8), std::vector<BYTE>(8, 0));
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + at + 22, bytes.begin() + at + 30), std::vector<BYTE>(8, 0));
  // m_Self sits 5 bytes before the record's end, which is where the dying
  // list's count begins.
  const std::size_t dyingCountAt = W3rtDword(bytes, 9) - 4;
  EXPECT_EQ(W3rtDword(bytes, dyingCountAt - 5), 0u);
  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  const CW3Entity* loaded = static_cast<const CW3Entity*>(g_W3EntityControl.GetStaticList()->head);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_Id.wId, 0);
  // The zero written for m_Self is read back as the new visual's own address, not as null.
  EXPECT_EQ(loaded->m_Self, loaded);
}

TEST(W3EntityRecord, IdsAreMappedThroughTheLoadRemapTable) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  const EntityId oldId = soldier->m_Id;
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  SEntity* other = game.Spawn(TT_ARCHER);
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  // The table is indexed by the saved wId and gives the wId to use now; here the soldier's saved
  // id leads to the archer.
  remap[oldId.wId] = other->Id.wId;
  g_pLoadRemap = remap.data();
  const DWORD result = CW3TestGame::Load(bytes);
  // Reset before the assertion below: a failed ASSERT returns at once and would leave the global
  // pointing into the destroyed vector.
  g_pLoadRemap = nullptr;
  ASSERT_EQ(result, 0u);
  const CW3Entity* loaded = static_cast<const CW3Entity*>(g_W3EntityControl.GetMobileList().head);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_Id.wId, other->Id.wId);
  // The uqId is taken from the entity now in the slot, not from the entry, and that entity is
  // linked to the loaded visual.
  EXPECT_EQ(loaded->m_Id.uqId, other->Id.uqId);
  EXPECT_EQ(other->pVisual, loaded);
}

TEST(W3EntityRecord, OwnerSeenTwiceNoCellsAndNoType) {
  CW3TestGame game;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  const EntityId id = soldier->m_Id;
  SW3EntityView& view = soldier->m_Views[0];
  view.Cells.clear();
  view.pType = nullptr;
  view.OwnerSeen = 4;
  std::vector<BYTE> bytes = CW3TestGame::Save();
  // These asserts pin the offsets before bytes are patched, so a moved field fails here instead of
  // some other field being overwritten.
  ASSERT_EQ(bytes[kW3rtViewAt + 90], 4);
  ASSERT_EQ(bytes[kW3rtViewAt + 117], 4);
  ASSERT_EQ(W3rtDword(bytes, kW3rtViewAt + 41), 0u);  // cell count
  ASSERT_EQ(bytes[kW3rtViewAt + 118], 0);              // type present byte
  // The second byte is the one that stays.
  bytes[kW3rtViewAt + 90] = 6;
  // Two different values tell the copies apart: 6 at offset 90 is read first and then replaced by
  // the 9 at offset 117.
  bytes[kW3rtViewAt + 117] = 9;
  id.Resolve()->pVisual = nullptr;
  ASSERT_EQ(CW3TestGame::Load(bytes), 0u);
  const CW3Entity* loaded = g_W3EntityControl.FindVisual(id);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_Views[0].OwnerSeen, 9);
  EXPECT_TRUE(loaded->m_Views[0].Cells.empty());
  EXPECT_EQ(loaded->m_Views[0].pType, nullptr);
}

TEST(W3EntityRecord, CutOrCorruptEntryWithAttachmentsFailsWithACode) {
  CW3TestGame game;
  CW3Entity* unit = game.SpawnVisual(TT_SOLDIER);
  CW3Entity* building = game.SpawnVisual(TT_BUILDING);
  unit->NewAttachment(nullptr, 10, kW3AttLoop);
  building->NewAttachment(nullptr, 20, 0)->MarkDecoration(1);
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  const EntityId unitId = unit->m_Id;
  const EntityId buildingId = building->m_Id;
  // Tries every shorter length, from an empty entry to one lacking its last byte. Each must give
  // the read error and leave no mobile visual behind from the part that was readable.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    // Unlinks the server entities from earlier visuals, so each load starts from the same state.
    unitId.Resolve()->pVisual = nullptr;
    buildingId.Resolve()->pVisual = nullptr;
    EXPECT_EQ(CW3TestGame::Load(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut))),
              XXX_E_STREAMREAD);
    EXPECT_EQ(g_W3EntityControl.GetMobileList().count, 0);
  }
  // An attachment count beyond the bytes left.
  std::vector<BYTE> many = bytes;
  // The attachment count follows the 149 bytes of the view and 28 more of the entity. The assert
  // checks that the soldier's single attachment is found there.
  const std::size_t countAt = kW3rtViewAt + 149 + 26 + 2;
  ASSERT_EQ(W3rtDword(many, countAt), 1u);
  // Setting the highest byte turns the count 1 into 0x10000001, over 268 million attachments,
  // which must be refused by the bytes left.
  many[countAt + 3] = 0x10;
  EXPECT_EQ(CW3TestGame::Load(many), XXX_E_STREAMREAD);
  // Seeded corrupt copies end in the control's state or a result code.
  unsigned seed = 7;
  for (int round = 0; round < 300; ++round) {
    std::vector<BYTE> bad = bytes;
    for (int k = 0; k < 4; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The seed is fixed, so a failing round can be repeated. The | 1 keeps the mask from being
      // zero, so every step flips at least one bit: the first one has 204 in the top byte and uses
      // 205.
      bad[(seed >> 8) % bad.size()] ^= static_cast<BYTE>(seed >> 24 | 1);
    }
    unitId.Resolve()->pVisual = nullptr;
    buildingId.Resolve()->pVisual = nullptr;
    const DWORD code = CW3TestGame::Load(bad);
    // Success is accepted too, since a changed byte may just give another valid value, such as a
    // different time.
    EXPECT_TRUE(code == 0 || code == XXX_E_STREAMREAD || code == XXX_E_BADFORMAT) << std::hex << code;
  }
}

TEST(W3EntityRecord, MissingObjectLoadsFromLocationTwoOnTheThirdRetry) {
  CW3TestGame game;
  SW3TestObject saved(29);
  SW3TestObject found(29);
  g_pW3rtFound = &found;
  g_W3ObjectSource.pfnLoad = &W3rtLoad;
  CW3Entity* soldier = game.SpawnVisual(TT_SOLDIER);
  const EntityId id = soldier->m_Id;
  // The 3 is the instance's user value; it must come back although the object itself is found by a
  // different load.
  CW3ObjectInstance anim{&saved.object, 3};
  soldier->m_Views[0].pAnim = &anim;
  const std::vector<BYTE> bytes = CW3TestGame::Save();
  // The entry is already written, so the view lets go of the local instance before the loads
  // replace the visual.
  soldier->m_Views[0].pAnim = nullptr;

  struct Case {
    const char* name;
    bool known;
    std::size_t loads;
  };
  // Names with a parent step, a drive or a leading slash never reach the loader, even when the
  // name check would accept them.
  const Case cases[] = {{"test object", true, 4},  {"test object", false, 0}, {"..\\secret", true, 0},
                        {"C:tower.gobj", true, 0}, {"\\tower.gobj", true, 0},  {"/tower.gobj", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_W3ObjectSource.pfnKnownName = c.known ? &W3rtKnown : nullptr;
    // The name in the string table at the entry's end (same length or the
    // table rewritten).
    std::vector<BYTE> entry(bytes.begin(), bytes.begin() + W3rtDword(bytes, 9));
    const std::string name = c.name;
    SW3rtBytes table;
    table.u32(1);
    table.u32(static_cast<DWORD>(name.size()));
    for (char ch : name) table.u8(static_cast<BYTE>(ch));
    entry.insert(entry.end(), table.b.begin(), table.b.end());
    const DWORD length = static_cast<DWORD>(table.b.size());
    std::memcpy(entry.data() + 13, &length, 4);
    g_W3rtLoads.clear();
    id.Resolve()->pVisual = nullptr;
    ASSERT_EQ(CW3TestGame::Load(entry), 0u);
    EXPECT_EQ(g_W3rtLoads.size(), c.loads);
    const CW3Entity* loaded = g_W3EntityControl.FindVisual(id);
    ASSERT_NE(loaded, nullptr);
    // A refused name does not fail the load: the entity is there, only without its animation.
    if (c.loads == 0) {
      EXPECT_EQ(loaded->m_Views[0].pAnim, nullptr);
      continue;
    }
    // First its own locations (none: 4 and 4), then 0, 1 and 2 with 1.
    EXPECT_EQ(g_W3rtLoads, (std::vector<std::string>{"test object:4,4,0", "test object:0,1,0", "test object:1,1,0",
                                                     "test object:2,1,0"}));
    ASSERT_NE(loaded->m_Views[0].pAnim, nullptr);
    EXPECT_EQ(loaded->m_Views[0].pAnim->pObject, &found.object);
    EXPECT_EQ(loaded->m_Views[0].pAnim->lUserValue, 3);
  }
  // Ends the game while the local objects still exist, then removes the load hook so that later
  // tests do not call it.
  g_W3EntityControl.EndGame();
  g_W3ObjectSource = SW3ObjectSource();
}
