// The element chain of a player part: the counters by the owner's
// relation (lowered by what was raised, whatever the relation is now), the
// marks, the owner queries, the detach; the element's queries of its
// entity; and the member lists a part saves and loads with the load's
// remap, pinned by bytes made by hand and refused when they are bad.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/player/tests/AIRecordTestSupport.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/tests/TestWorld.h"

namespace {

// A part that keeps the members it is handed as elements.
class CAITestMemberPart : public CAIP {
 public:
  explicit CAITestMemberPart(CAIPlayer* player) { Init(player); }
  static const char* AIClassName() { return "CAITestMemberPart"; }
  // Every call is logged in m_Handed before the null check, so a test can tell a member handed
  // over as null from one never handed over. Only a real record gets an element, since the code
  // below dereferences it.
  void AddMember(SAIEntity* record) override {
    m_Handed.push_back(record);
    if (record == nullptr) return;
    CAITestRoleElement* element = AIGiveTestElement(*GetAIPlayer(), *record, eAIElementShelter);
    AddElement(element);
  }
  std::vector<SAIEntity*> m_Handed;
};

// The fixture has one player of index 1 and an empty part of that player. Spawned entities belong
// to whichever owner a test names, and the tests set an owner's relation to this player in
// aucRelations[1] of the owner's record.
class AIElementChain : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    player = &NewPlayer(1);
    part = AINew<CAITestMemberPart>(player, player);
  }
  void TearDown() override {
    // The part goes first, then the player's records are released through the player, and the
    // base's TearDown runs last because the loop still needs the player.
    part->Delete();
    for (DWORD i = 0; i < kAIEntityRecordCount; ++i) player->GetEntityRecords()[i].ReleaseRecord();
    AITest::TearDown();
  }
  // Binds a record of the player to the entity and gives it a harvester element. The element is in
  // no part yet; a test adds it itself. Members that come through AddMember sit in the shelter
  // slot instead.
  CAITestRoleElement* ElementOf(SEntity* entity) {
    return AIGiveTestElement(*player, AIBindTestRecord(*player, entity), eAIElementHarvester);
  }
  // As a member of the fixture the world is destroyed after TearDown, so the spawned entities
  // outlive the records bound to them.
  CTestWorld world;
  CAIPlayer* player = nullptr;
  CAITestMemberPart* part = nullptr;
};

TEST_F(AIElementChain, CountersFollowWhatWasRaised) {
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  g_aPlayerRecords[0].aucRelations[1] = kRelationAlly;
  CAITestRoleElement* fighter = ElementOf(world.Spawn(TT_SOLDIER, 2, 10, 10));
  CAITestRoleElement* worker = ElementOf(world.Spawn(TT_WORKER, 0, 12, 10));
  part->AddElement(fighter);
  part->AddElement(worker);
  // The soldier of enemy player 2 raises the hostile counter. The worker belongs to allied player
  // 0 and yet raises the other counter, so the relation alone does not choose the counter.
  EXPECT_EQ(part->GetHostileCount(), 1u);
  EXPECT_EQ(part->GetOtherCount(), 1u);
  EXPECT_EQ(part->GetAlliedCount(), 0u);
  EXPECT_EQ(part->GetElements().count, 2);
  // An element in the chain already is not counted twice.
  part->AddElement(fighter);
  EXPECT_EQ(part->GetHostileCount(), 1u);
  // The allied fighter counts as allied, a neutral fighter as other.
  CAITestRoleElement* allied = ElementOf(world.Spawn(TT_ARCHER, 0, 14, 10));
  part->AddElement(allied);
  EXPECT_EQ(part->GetAlliedCount(), 1u);
  // The relation changes while they are in the chain: the counters lower
  // what they raised.
  g_aPlayerRecords[0].aucRelations[1] = kRelationEnemy;
  g_aPlayerRecords[2].aucRelations[1] = kRelationAlly;
  part->RemoveElement(fighter);
  part->RemoveElement(worker);
  part->RemoveElement(allied);
  EXPECT_EQ(part->GetHostileCount(), 0u);
  EXPECT_EQ(part->GetOtherCount(), 0u);
  EXPECT_EQ(part->GetAlliedCount(), 0u);
  EXPECT_EQ(part->GetElements().count, 0);
  // Removing an element that is not in the chain changes nothing.
  part->RemoveElement(fighter);
  EXPECT_EQ(part->GetOtherCount(), 0u);
}

TEST_F(AIElementChain, MarksOwnerQueriesAndDetach) {
  // An empty part answers its player's race and index.
  player->m_ucRace = 2;
  EXPECT_EQ(part->GetOwnerIndex(), 1);
  EXPECT_EQ(part->GetOwnerRace(), 2);
  CAITestRoleElement* first = ElementOf(world.Spawn(TT_WORKER, 0, 10, 10));
  part->AddElement(first);
  g_aPlayerRecords[0].iRaceNumber = 1;
  // Once there is a member, the answers come from the member's owner: index 0 and the race number
  // 1 in that player's record, no longer 1 and 2 from the part's own player.
  EXPECT_EQ(part->GetOwnerIndex(), 0);
  EXPECT_EQ(part->GetOwnerRace(), 1);
  part->MarkAll();
  EXPECT_EQ(first->GetRecord()->ucMarked, 1);
  // Added while marked: carries the mark at once.
  CAITestRoleElement* later = ElementOf(world.Spawn(TT_WORKER, 0, 12, 10));
  part->AddElement(later);
  EXPECT_EQ(later->GetRecord()->ucMarked, 1);
  part->UnmarkAll();
  EXPECT_EQ(first->GetRecord()->ucMarked, 0);
  EXPECT_EQ(later->GetRecord()->ucMarked, 0);
  // Detach leaves the chain and lowers the counter; a deleted element
  // leaves it too.
  later->Detach();
  EXPECT_EQ(later->GetPart(), nullptr);
  EXPECT_EQ(part->GetOtherCount(), 1u);
  // The record is fetched while the element still exists, and its pointer to the element is
  // cleared before the delete, so TearDown does not release a record that points at a deleted
  // element.
  SAIEntity* record = first->GetRecord();
  record->apElements[eAIElementHarvester] = nullptr;
  first->Delete();
  EXPECT_EQ(part->GetElements().count, 0);
  EXPECT_EQ(part->GetOtherCount(), 0u);
}

TEST_F(AIElementChain, AnElementAnswersItsEntitysQueries) {
  g_aPlayerRecords[2].aucRelations[1] = kRelationEnemy;
  SEntity* own = world.Spawn(TT_SOLDIER, 1, 10, 10);
  SEntity* foe = world.Spawn(TT_SOLDIER, 2, 12, 10);
  SEntity* neutral = world.Spawn(TT_TREE, kSpecialPlayerKindA, 14, 10);
  CAITestRoleElement* mine = ElementOf(own);
  CAITestRoleElement* theirs = ElementOf(foe);
  CAITestRoleElement* nature = ElementOf(neutral);
  EXPECT_EQ(mine->GetAIPlayer(), player);
  EXPECT_EQ(mine->GetEntity(), own);
  EXPECT_EQ(mine->GetOwnIndex(), 1);
  EXPECT_EQ(theirs->GetOwnerIndex(), 2);
  EXPECT_TRUE(mine->IsOwn());
  EXPECT_FALSE(theirs->IsOwn());
  EXPECT_TRUE(mine->IsFriend());
  EXPECT_FALSE(mine->IsEnemy());
  EXPECT_TRUE(theirs->IsEnemy());
  EXPECT_FALSE(theirs->IsFriend());
  EXPECT_TRUE(nature->IsOwnedByNeutral12());
  EXPECT_FALSE(mine->IsOwnedByNeutral12());
  EXPECT_EQ(mine->GetMapLayer(), own->ucLayer);
  EXPECT_EQ(mine->GetLand(), 0u);
  EXPECT_EQ(mine->GetTypeRecord(), nullptr);
  EXPECT_FALSE(mine->IsGone());
  // The entity stays where it is and only its unique number changes, which is how a slot given to
  // another entity looks to an element made earlier. The number is put back afterwards so the id
  // matches again.
  own->Id.uqId += 7;
  EXPECT_TRUE(mine->IsGone());
  own->Id.uqId -= 7;
}

TEST_F(AIElementChain, TheMemberFlagOfTheFirstMembersPlayer) {
  // The flag needs both a slot type of 2 or 7 and the bit 0x4. Flags of 0x3 set only other bits
  // and fail with type 2, while types 3 and 1 fail although the bit is set.
  const struct {
    DWORD type;
    DWORD flags;
    bool flag;
  } cases[] = {{2, 0x4, true}, {7, 0x4, true}, {2, 0x3, false}, {3, 0x4, false}, {1, 0x4, false}};
  CAITestRoleElement* member = ElementOf(world.Spawn(TT_WORKER, 0, 10, 10));
  part->AddElement(member);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    g_aPlayerRecords[0].dwSlotType = c.type;
    g_aPlayerRecords[0].dwFlags = c.flags;
    EXPECT_EQ(part->GetMemberPlayerFlag(), c.flag);
  }
  // Without members the player's own slot answers.
  part->RemoveElement(member);
  // The last case left player 0's record at type 1, which answers false, so the true expected here
  // can only come from player 1's own slot.
  g_aPlayerRecords[1].dwSlotType = 2;
  g_aPlayerRecords[1].dwFlags = 0x4;
  EXPECT_TRUE(part->GetMemberPlayerFlag());
}

// The bytes of a member list: check word, the byte, the count, each id.
std::vector<BYTE> AIMemberBytes(BYTE byte, DWORD count, const std::vector<EntityId>& ids) {
  // The check word is left at zero. The count is passed apart from the ids so that a test can make
  // the two disagree. A list takes 9 bytes and 8 more for each id, so three members make 33.
  std::vector<BYTE> bytes = {0, 0, 0, 0, byte};
  auto u32 = [&](DWORD v) {
    // Low byte first: a count of 3 becomes 3, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  u32(count);
  for (const EntityId& id : ids) {
    bytes.push_back(static_cast<BYTE>(id.kind));
    bytes.push_back(0);
    bytes.push_back(static_cast<BYTE>(id.wId));
    bytes.push_back(static_cast<BYTE>(id.wId >> 8));
    u32(id.uqId);
  }
  return bytes;
}

// Turns a load into one code: the code of the exception if the list is refused, XXX_E_FAIL if the
// load leaves bytes unread, otherwise XXX_OK. The bytes are taken by value because the stream is
// opened on a writable buffer, which must last until the reading is done.
DWORD AIReadMembers(CAIP& into, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    into.SerializeMembers(stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return stream.GetRemaining() == 0 ? XXX_OK : XXX_E_FAIL;
}

TEST_F(AIElementChain, AMemberWhoseSlotWasReusedIsNotRestored) {
  SEntity* units[3] = {world.Spawn(TT_WORKER, 1, 10, 10), world.Spawn(TT_WORKER, 1, 12, 10),
                       world.Spawn(TT_WORKER, 1, 14, 10)};
  for (SEntity* unit : units) part->AddElement(ElementOf(unit));
  part->m_ucMemberByte = 9;
  const std::vector<BYTE> saved = Bytes([&](CXxxMemStream& stream) { part->SerializeMembers(stream); });
  // The layout, made by hand.
  std::vector<EntityId> ids;
  for (SEntity* unit : units) ids.push_back(unit->Id);
  const std::vector<BYTE> expected = AIMemberBytes(9, 3, ids);
  // The sizes must agree before the bytes are compared, because std::equal reads as far into the
  // expected bytes as the saved ones go. The comparison skips the first four bytes, as the list
  // made by hand has no real check word.
  ASSERT_EQ(saved.size(), expected.size());
  EXPECT_TRUE(std::equal(saved.begin() + 4, saved.end(), expected.begin() + 4));
  // The second's slot given to a new entity before the load.
  units[1]->Id.uqId += 100;
  auto* loaded = AINew<CAITestMemberPart>(player, player);
  // The units get records bound after the id changed, so the null handed over for the second comes
  // from its saved id no longer matching, not from a unit without a record.
  for (SEntity* unit : units) player->GetEntityRecord(unit)->ReleaseRecord();
  for (SEntity* unit : units) AIBindTestRecord(*player, unit);
  EXPECT_EQ(AIReadMembers(*loaded, expected), XXX_OK);
  EXPECT_EQ(loaded->m_ucMemberByte, 9);
  // The lost member is still handed over, as null in its own place, so three calls leave two
  // elements.
  ASSERT_EQ(loaded->m_Handed.size(), 3u);
  EXPECT_EQ(loaded->m_Handed[0], player->GetEntityRecord(units[0]));
  EXPECT_EQ(loaded->m_Handed[1], nullptr);
  EXPECT_EQ(loaded->m_Handed[2], player->GetEntityRecord(units[2]));
  EXPECT_EQ(loaded->GetElements().count, 2);
  loaded->Delete();
}

TEST_F(AIElementChain, TheLoadMapsIdsThroughTheRemapTable) {
  SEntity* unit = world.Spawn(TT_WORKER, 1, 10, 10);
  AIBindTestRecord(*player, unit);
  // Saved in slot 40, made again in the unit's slot.
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  remap[40] = unit->Id.wId;
  DWORD* kept = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  EntityId saved = unit->Id;
  saved.wId = 40;
  // The unit is found through the remapped slot, whatever unique number was saved.
  saved.uqId = 12345;
  EXPECT_EQ(AIReadMembers(*part, AIMemberBytes(0, 1, {saved})), XXX_OK);
  // The global points into a local vector, so it is put back before the vector goes, and before
  // the ASSERT below, which can leave the test early.
  g_pLoadRemap = kept;
  ASSERT_EQ(part->m_Handed.size(), 1u);
  EXPECT_EQ(part->m_Handed[0], player->GetEntityRecord(unit));
}

TEST_F(AIElementChain, BadMemberListsAreRefusedWithTheirCodes) {
  EntityId id;
  id.kind = 1;
  id.wId = 15999;
  id.uqId = 1;
  EntityId past = id;
  past.wId = 16000;
  EntityId kind8 = id;
  kind8.kind = 8;
  EntityId kind9 = id;
  kind9.kind = 9;
  EntityId negative = id;
  negative.kind = -1;
  std::vector<BYTE> cut = AIMemberBytes(0, 2, {id, id});
  // Two ids make 25 bytes; dropping one cuts the last id's unique number short.
  cut.pop_back();
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    // An id out of range gives XXX_E_BADFORMAT, and bytes that run out give XXX_E_STREAMREAD. A
    // count of 2^31 times 8 bytes is 2^34, which is 0 in 32 bits, so a size check multiplied in a
    // DWORD would let it through.
    DWORD code;
    // Counts the calls of AddMember, null ones included. A refused list hands over nothing, even
    // when its first id is whole and valid.
    size_t handed;
  } cases[] = {
      {"the last slot", AIMemberBytes(0, 1, {id}), XXX_OK, 1},
      {"kind 8", AIMemberBytes(0, 1, {kind8}), XXX_OK, 1},
      {"no members", AIMemberBytes(0, 0, {}), XXX_OK, 0},
      {"the zero id", AIMemberBytes(0, 1, {EntityId()}), XXX_OK, 1},
      {"a slot past the table", AIMemberBytes(0, 1, {past}), XXX_E_BADFORMAT, 0},
      {"kind 9", AIMemberBytes(0, 1, {kind9}), XXX_E_BADFORMAT, 0},
      {"a negative kind", AIMemberBytes(0, 1, {negative}), XXX_E_BADFORMAT, 0},
      {"a count past the bytes", AIMemberBytes(0, 3, {id, id}), XXX_E_STREAMREAD, 0},
      {"a count of 2^31", AIMemberBytes(0, 0x80000000u, {id}), XXX_E_STREAMREAD, 0},
      {"cut in an id", cut, XXX_E_STREAMREAD, 0},
      {"cut in the count", std::vector<BYTE>{0, 0, 0, 0, 0, 1, 0}, XXX_E_STREAMREAD, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One part serves all the rows, so the calls of the row before must be cleared.
    part->m_Handed.clear();
    EXPECT_EQ(AIReadMembers(*part, c.bytes), c.code);
    EXPECT_EQ(part->m_Handed.size(), c.handed);
  }
}

TEST_F(AIElementChain, TheRawRecordRoutinesFollowTheStreamsMode) {
  BYTE twelve[12];
  BYTE sixteen[16];
  // The two patterns, 1 to 12 and 0x40 to 0x4F, share no value and hold no zero, so swapped
  // records or a read that leaves the zeroed buffers untouched would show.
  for (int i = 0; i < 16; ++i) {
    if (i < 12) twelve[i] = static_cast<BYTE>(i + 1);
    sixteen[i] = static_cast<BYTE>(0x40 + i);
  }
  const std::vector<BYTE> written = Bytes([&](CXxxMemStream& stream) {
    AISerializeRaw12(stream, twelve);
    AISerializeRaw16(stream, sixteen);
  });
  // 12 and 16 bytes with nothing before or between them. The size is asserted first because the
  // comparisons below read all 28.
  ASSERT_EQ(written.size(), 28u);
  EXPECT_EQ(std::memcmp(written.data(), twelve, 12), 0);
  EXPECT_EQ(std::memcmp(written.data() + 12, sixteen, 16), 0);
  BYTE back12[12] = {};
  BYTE back16[16] = {};
  std::vector<BYTE> bytes = written;
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  // The same calls now fill the buffers, since the stream was opened for reading. They must run in
  // the order of writing, as nothing in the bytes tells one record from the other.
  AISerializeRaw12(stream, back12);
  AISerializeRaw16(stream, back16);
  EXPECT_EQ(std::memcmp(back12, twelve, 12), 0);
  EXPECT_EQ(std::memcmp(back16, sixteen, 16), 0);
}

}  // namespace
