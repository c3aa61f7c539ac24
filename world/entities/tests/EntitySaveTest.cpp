// The entity table's save: the creation record, the entity's own fields,
// the entity section with its remap of old ids, and the storing of one
// entity that triggers use.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntitySave.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/math/WorldStream.h"
#include "world/tests/ByteFixture.h"
#include "world/tests/ShapeTableFixture.h"
#include "world/worldgrid/OnWorld.h"

namespace {

void SavePutU8(std::vector<BYTE>& out, BYTE value) { out.push_back(value); }
void SavePutU16(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}
void SavePutFloat(std::vector<BYTE>& out, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  PutU32(out, bits);
}
void SavePutVec(std::vector<BYTE>& out, float x, float y, float z) {
  SavePutFloat(out, x);
  SavePutFloat(out, y);
  SavePutFloat(out, z);
}
// An 8-byte id: kind, padding, slot, unique number.
void SavePutId(std::vector<BYTE>& out, signed char kind, WORD slot, DWORD unique) {
  out.push_back(static_cast<BYTE>(kind));
  out.push_back(0);
  SavePutU16(out, slot);
  PutU32(out, unique);
}

// A creation record by hand: kind 1, type 5, owner 2, world (3, 4, 0.5),
// centre (3.5, 4.5, 0.5), site 1, map position on the map 9/77 at cell
// (6, 8) and (6, 8, 0.5), world map 9/77; with area when asked.
std::vector<BYTE> SaveCreateRecordBytes(bool withArea) {
  std::vector<BYTE> b;
  SavePutU8(b, 1);
  SavePutU16(b, 5);
  SavePutU8(b, 2);
  SavePutVec(b, 3.0f, 4.0f, 0.5f);
  SavePutVec(b, 3.5f, 4.5f, 0.5f);
  SavePutU8(b, 1);
  SavePutId(b, 9, 9, 77);
  SavePutU16(b, 6);
  SavePutU16(b, 8);
  SavePutU16(b, 0);
  SavePutVec(b, 6.0f, 8.0f, 0.5f);
  SavePutId(b, 9, 9, 77);
  SavePutU8(b, withArea ? 1 : 0);
  if (withArea) {
    SavePutVec(b, 10.0f, 11.0f, 1.0f);
    SavePutFloat(b, 90.0f);
    SavePutFloat(b, 10.0f);
    PutU32(b, 3);
    SavePutFloat(b, 0.25f);
    SavePutU8(b, 2);
  }
  return b;
}

// Reads a creation record from the first n bytes; the exception's code, or 0.
DWORD SaveReadRecordCode(const std::vector<BYTE>& bytes, std::size_t n) {
  CWorldStream in(3, bytes.data(), n);
  SEntityCreateRecord record;
  try {
    record.Serialize(in);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

TEST(EntityCreateRecord, ReadsAndWritesItsBytesWithAndWithoutArea) {
  for (bool withArea : {false, true}) {
    const std::vector<BYTE> bytes = SaveCreateRecordBytes(withArea);
    ASSERT_EQ(bytes.size(), withArea ? 93u : 64u);
    CWorldStream in(3, bytes.data(), bytes.size());
    SEntityCreateRecord record;
    record.Serialize(in);
    EXPECT_EQ(in.GetPosition(), bytes.size());
    EXPECT_EQ(record.ucCreateKind, 1);
    EXPECT_EQ(record.wTypeIndex, 5);
    EXPECT_EQ(record.Owner, 2);
    EXPECT_EQ(record.fpPos.y, 4.0f);
    EXPECT_EQ(record.fpCenterPos.x, 3.5f);
    EXPECT_EQ(record.bSite, 1);
    EXPECT_EQ(record.mpPos.eidMap.wId, 9);
    EXPECT_EQ(record.mpPos.sp.y, 8);
    EXPECT_EQ(record.mpPos.fp.z, 0.5f);
    EXPECT_EQ(record.eidWorldMap.uqId, 77u);  // read as written: no remap table here
    EXPECT_EQ(record.bHasArea, withArea ? 1 : 0);
    if (withArea) {
      EXPECT_EQ(record.fpAreaPos.y, 11.0f);
      EXPECT_EQ(record.fAreaAngle, 90.0f);
      EXPECT_EQ(record.fAreaLength, 10.0f);
      EXPECT_EQ(record.lAreaKind, 3);
      EXPECT_EQ(record.fAreaSlope, 0.25f);
      EXPECT_EQ(record.ucAreaStyle, 2);
    }
    // Written again, the same bytes, but for the world map id (offset 55):
    // an id of no live entity is written as zeros.
    CWorldStream out(1);
    record.Serialize(out);
    std::vector<BYTE> expected = bytes;
    std::fill(expected.begin() + 55, expected.begin() + 63, BYTE{0});
    EXPECT_EQ(out.GetBuffer(), expected);
  }
}

TEST(EntityCreateRecord, EveryCutAndABadFlagByteAreRefused) {
  for (bool withArea : {false, true}) {
    const std::vector<BYTE> bytes = SaveCreateRecordBytes(withArea);
    for (std::size_t n = 0; n < bytes.size(); ++n) EXPECT_EQ(SaveReadRecordCode(bytes, n), XXX_E_STREAMREAD) << n;
  }
  // The site byte (offset 28) and the has-area byte (offset 63) take 0 or 1.
  for (std::size_t at : {28u, 63u}) {
    std::vector<BYTE> bytes = SaveCreateRecordBytes(false);
    bytes[at] = 2;
    EXPECT_EQ(SaveReadRecordCode(bytes, bytes.size()), XXX_E_BADFORMAT) << at;
  }
}

TEST(EntityCreateRecord, APlaceOnNoMapIsRefused) {
  // Offsets of a world position x, a centre y, a map float position z and
  // an area position x; at the limit 32767 and one step past it.
  for (std::size_t at : {4u, 20u, 51u, 64u}) {
    for (float value : {32767.0f, 32768.0f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), 2.0e21f}) {
      std::vector<BYTE> bytes = SaveCreateRecordBytes(true);
      std::memcpy(&bytes[at], &value, 4);
      EXPECT_EQ(SaveReadRecordCode(bytes, bytes.size()), value == 32767.0f ? 0u : XXX_E_BADFORMAT) << at << " " << value;
    }
  }
}

TEST(EntityCreateRecord, AnAreaIsAWallSegmentAPostOrAGate) {
  // The area kind (offset 84): 1 wall segment, 2 post, 3 gate.
  for (const auto& [kind, code] : {std::pair{0u, XXX_E_BADFORMAT}, std::pair{1u, 0u}, std::pair{3u, 0u},
                                   std::pair{4u, XXX_E_BADFORMAT}, std::pair{0xFFFFFFFFu, XXX_E_BADFORMAT}}) {
    std::vector<BYTE> bytes = SaveCreateRecordBytes(true);
    for (int i = 0; i < 4; ++i) bytes[84 + static_cast<std::size_t>(i)] = static_cast<BYTE>(kind >> (8 * i));
    EXPECT_EQ(SaveReadRecordCode(bytes, bytes.size()), code) << kind;
  }
}

TEST(EntityCreateRecord, NoEntityGivesAnEmptyRecord) {
  SEntityCreateRecord record;
  record.wTypeIndex = 4;
  record.bHasArea = 1;
  record.FromEntity(nullptr);
  EXPECT_EQ(record.wTypeIndex, 0);
  EXPECT_EQ(record.bHasArea, 0);
  CWorldStream out(1);
  record.Serialize(out);
  EXPECT_EQ(out.GetBuffer(), std::vector<BYTE>(64, 0));
}

class EntitySaveTest : public ::testing::Test {
 protected:
  EntitySaveTest() { EnsureShapeTable(); }

  static std::vector<BYTE> SaveSection() {
    CWorldStream out(1);
    g_pEntityManager->Serialize(out);
    return out.GetBuffer();
  }
  // A loaded game's map positions read the game's maps, as the server's
  // load sets up.
  static DWORD LoadSection(const std::vector<BYTE>& bytes, std::size_t* used = nullptr) {
    InstallGameMapSide();
    CWorldStream in(3, bytes.data(), bytes.size());
    try {
      g_pEntityManager->Serialize(in);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    if (used != nullptr) *used = in.GetPosition();
    return 0;
  }
  static SEntity* Place(CAttributeTestWorld& w, WORD type, SHORT x, SHORT y, BYTE owner) {
    return w.World().Manager().CreateEntityAt(1, w.World().MapEntity(), CellPos{x, y, 0}, type, owner, nullptr, 0,
                                              nullptr, 0.0f);
  }
  // An entity in the slot that a load leaves where it is (a soldier of
  // player 2 marked 0x80, which is not saved).
  static void Blocker(CAttributeTestWorld& w, WORD slot) {
    w.World().Manager().SetReservedId(EntityId{1, slot, 4000u + slot});
    SEntity* blocker = Place(w, TT_SOLDIER, 40, 40, 2);
    ASSERT_NE(blocker, nullptr);
    ASSERT_EQ(blocker->Id.wId, slot);
    blocker->dwFlags2 |= 0x80u;
  }
  // The living entity of the type and owner that is not a blocker.
  static SEntity* Find(CAttributeTestWorld& w, WORD type, BYTE owner) {
    for (WORD slot = 1; slot < kEntityTableSize; ++slot) {
      SEntity* e = w.World().Manager().GetTable() + slot;
      if (e->pType != nullptr && e->wTypeIndex == type && e->Owner == owner && (e->dwFlags2 & 0x80u) == 0) return e;
    }
    return nullptr;
  }
  // The state words of the active players in the test world: 3 x 11.
  static constexpr std::size_t kStateWordBytes = 3u * kTestTypeCount * 4u;
};

TEST_F(EntitySaveTest, NoSavedEntityWritesTheStateWordsAndEightZeroBytes) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  // Player 1's word of the last type (index count) is kept too.
  g_aPlayerRecords[1].adwTypeState[kTestTypeCount] = 0x01020304u;
  g_aPlayerRecords[1].adwTypeState[1] = 7;
  const std::vector<BYTE> bytes = SaveSection();
  ASSERT_EQ(bytes.size(), kStateWordBytes + 8);
  EXPECT_EQ(std::vector<BYTE>(bytes.end() - 8, bytes.end()), std::vector<BYTE>(8, 0));
  // Player 1's words follow player 0's: type 1 first, type 11 last.
  const std::size_t player1 = kTestTypeCount * 4u;
  EXPECT_EQ(bytes[player1], 7);
  EXPECT_EQ(bytes[player1 + (kTestTypeCount - 1) * 4], 0x04);
  EXPECT_EQ(bytes[player1 + (kTestTypeCount - 1) * 4 + 3], 0x01);
  g_aPlayerRecords[1].adwTypeState[kTestTypeCount] = 0;
  g_aPlayerRecords[1].adwTypeState[1] = 0;
  std::size_t used = 0;
  ASSERT_EQ(LoadSection(bytes, &used), 0u);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState[kTestTypeCount], 0x01020304u);
  EXPECT_EQ(g_aPlayerRecords[1].adwTypeState[1], 7u);
}

TEST_F(EntitySaveTest, ASavedEntityRecordHasItsIdCreationRecordAndItsFields) {
  std::vector<BYTE> bytes;
  EntityId id;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
    ASSERT_NE(soldier, nullptr);
    soldier->dwScenarioId = 0xABCD;
    soldier->BoreTime = 990;
    id = soldier->Id;
    bytes = SaveSection();
    ASSERT_EQ(bytes.size(), kStateWordBytes + 8 + 64 + kEntityFieldsSize + 8);
    ASSERT_EQ(kEntityFieldsSize, 138u);
    std::vector<BYTE> expectedId;
    SavePutId(expectedId, id.kind, id.wId, id.uqId);
    EXPECT_TRUE(std::equal(expectedId.begin(), expectedId.end(), bytes.begin() + kStateWordBytes));
    // The fields: owner, the two ratios, the hit points and their maximum,
    // and the scenario id at offset 89.
    const std::size_t fields = kStateWordBytes + 8 + 64;
    EXPECT_EQ(bytes[fields], 1);
    float hpRatio = 0.0f;
    std::memcpy(&hpRatio, &bytes[fields + 1], 4);
    EXPECT_EQ(hpRatio, 1.0f);
    DWORD word = 0;
    float hp = 0.0f;
    std::memcpy(&hp, &bytes[fields + 9], 4);
    EXPECT_EQ(hp, soldier->fHp);
    std::memcpy(&hp, &bytes[fields + 13], 4);
    EXPECT_EQ(hp, soldier->fMaxHp);
    std::memcpy(&word, &bytes[fields + 89], 4);
    EXPECT_EQ(word, 0xABCDu);
    std::memcpy(&word, &bytes[fields + 81], 4);
    EXPECT_EQ(word, 990u);
    // Its LastId (offset 122) is its own id; both lists are empty.
    EXPECT_TRUE(std::equal(expectedId.begin(), expectedId.end(), bytes.begin() + fields + 122));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + fields + 130, bytes.begin() + fields + 138), std::vector<BYTE>(8, 0));
  }
}

// The fields behind the second motion word, made by hand from the layout:
// the motion words 0, 2 and 3, the pause and freeze counts, the colour
// index, LastId and the two lists.
std::vector<BYTE> SaveStateBytes(const EntityId& last, const std::vector<EntityId>& listA,
                                 const std::vector<EntityId>& listB) {
  std::vector<BYTE> b;
  SavePutFloat(b, 1.5f);   // afMotion[0]: damage on its way
  SavePutFloat(b, 2.25f);  // afMotion[2]: pressure
  SavePutFloat(b, -4.0f);  // afMotion[3]
  PutU32(b, 2);            // PauseCount
  PutU32(b, 1);            // FreezeCount
  SavePutU8(b, 5);         // cColorIndex
  SavePutId(b, last.kind, last.wId, last.uqId);
  for (const std::vector<EntityId>* list : {&listA, &listB}) {
    PutU32(b, static_cast<DWORD>(list->size()));
    for (const EntityId& id : *list) SavePutId(b, id.kind, id.wId, id.uqId);
  }
  return b;
}

// A record made by hand: the entity takes the running game's fields, and
// the ids they hold name the entities the section made again.
TEST_F(EntitySaveTest, TheRunningGamesFieldsReadFromAHandMadeRecord) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
  SEntity* archer = Place(w, TT_ARCHER, 22, 24, 2);
  ASSERT_NE(archer, nullptr);
  CWorldStream out(1);
  SerializeEntity(*soldier, out, false);
  std::vector<BYTE> bytes(out.GetBuffer().begin(), out.GetBuffer().begin() + 101);
  const std::vector<BYTE> state = SaveStateBytes(archer->Id, {archer->Id}, {archer->Id, soldier->Id});
  ASSERT_EQ(state.size(), 37u + 8u + 16u);
  bytes.insert(bytes.end(), state.begin(), state.end());
  CWorldStream in(3, bytes.data(), bytes.size());
  SerializeEntity(*soldier, in, false);
  EXPECT_EQ(in.GetPosition(), bytes.size());
  EXPECT_EQ(soldier->afMotion[0], 1.5f);
  EXPECT_EQ(soldier->afMotion[2], 2.25f);
  EXPECT_EQ(soldier->afMotion[3], -4.0f);
  EXPECT_EQ(soldier->PauseCount, 2);
  EXPECT_EQ(soldier->FreezeCount, 1);
  EXPECT_EQ(soldier->cColorIndex, 5);
  EXPECT_TRUE(soldier->LastId.SameEntity(archer->Id));
  ASSERT_EQ(soldier->ListA.GetCount(), 1);
  EXPECT_EQ(soldier->ListA.GetHead()->m_Id.Resolve(), archer);
  ASSERT_EQ(soldier->ListB.GetCount(), 2);
  EXPECT_EQ(CEntityList::NextOf(soldier->ListB.GetHead())->m_Id.Resolve(), soldier);
  // Written again: the same bytes.
  CWorldStream again(1);
  SerializeEntity(*soldier, again, false);
  EXPECT_EQ(again.GetBuffer(), bytes);
}

// Two saved entities whose records name each other (the later one in the
// earlier one's record): loaded into other slots, each names the other's
// new entity, whatever the order the section made them in.
TEST_F(EntitySaveTest, IdsInTheRecordsNameTheEntitiesMadeAgain) {
  std::vector<BYTE> bytes;
  EntityId oldSoldier;
  EntityId oldArcher;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Manager().SetReservedId(EntityId{1, 700, 5000});
    SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
    w.World().Manager().SetReservedId(EntityId{1, 900, 5001});
    SEntity* archer = Place(w, TT_ARCHER, 22, 24, 2);
    ASSERT_EQ(archer->Id.wId, 900);
    oldSoldier = soldier->Id;
    oldArcher = archer->Id;
    // A shot of the archer's on its way to the soldier.
    soldier->ListB.AddEntity(archer);
    soldier->afMotion[2] = 3.0f;
    archer->LastId = soldier->Id;
    archer->ListA.AddEntity(soldier);
    soldier->PauseCount = 1;
    bytes = SaveSection();
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  // Slot 700 holds an entity the save does not replace: the soldier is made
  // elsewhere, the archer takes back its free slot.
  Blocker(w, 700);
  ASSERT_EQ(LoadSection(bytes), 0u);
  SEntity* soldier = Find(w, TT_SOLDIER, 1);
  SEntity* archer = Find(w, TT_ARCHER, 2);
  ASSERT_NE(soldier, nullptr);
  ASSERT_NE(archer, nullptr);
  ASSERT_NE(soldier->Id.wId, oldSoldier.wId);
  EXPECT_TRUE(archer->Id.SameEntity(oldArcher));
  EXPECT_EQ(soldier->afMotion[2], 3.0f);
  EXPECT_EQ(soldier->PauseCount, 1);
  ASSERT_EQ(soldier->ListB.GetCount(), 1);
  EXPECT_TRUE(soldier->ListB.GetHead()->m_Id.SameEntity(archer->Id));
  EXPECT_TRUE(soldier->LastId.SameEntity(soldier->Id));
  EXPECT_TRUE(archer->LastId.SameEntity(soldier->Id));
  ASSERT_EQ(archer->ListA.GetCount(), 1);
  EXPECT_EQ(archer->ListA.GetHead()->m_Id.Resolve(), soldier);
}

// Counts out of their range are refused with the save's codes and leave
// the entity as it was: a list of 16,001 ids, a list longer than the bytes
// left, a negative pause or freeze count. A list of 16,000 ids is read.
TEST_F(EntitySaveTest, BadCountsOfTheRunningGamesFieldsAreRefused) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
  CWorldStream out(1);
  SerializeEntity(*soldier, out, false);
  const std::vector<BYTE> head(out.GetBuffer().begin(), out.GetBuffer().begin() + 101);
  const EntityId own = soldier->Id;
  auto read = [&](const std::vector<BYTE>& bytes) {
    CWorldStream in(3, bytes.data(), bytes.size());
    try {
      SerializeEntity(*soldier, in, false);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0u;
  };
  // A list of n ids (all naming the soldier) in list A or B, the other
  // empty, with pause and freeze counts.
  auto record = [&](bool inB, DWORD n, DWORD idsWritten, DWORD pause, DWORD freeze) {
    std::vector<BYTE> b = head;
    for (int i = 0; i < 3; ++i) SavePutFloat(b, 0.0f);
    PutU32(b, pause);
    PutU32(b, freeze);
    SavePutU8(b, 3);
    SavePutId(b, own.kind, own.wId, own.uqId);
    if (inB) PutU32(b, 0);
    PutU32(b, n);
    for (DWORD i = 0; i < idsWritten; ++i) SavePutId(b, own.kind, own.wId, own.uqId);
    if (!inB) PutU32(b, 0);
    return b;
  };
  struct SCase {
    bool inB;
    DWORD n, written, pause, freeze;
    DWORD code;
  } const cases[] = {
      {false, 16001, 16001, 0, 0, XXX_E_BADFORMAT}, {true, 16001, 16001, 0, 0, XXX_E_BADFORMAT},
      {false, 3, 2, 0, 0, XXX_E_STREAMREAD},        {true, 3, 2, 0, 0, XXX_E_STREAMREAD},
      {false, 0, 0, 0xFFFFFFFFu, 0, XXX_E_BADFORMAT}, {false, 0, 0, 0, 0x80000000u, XXX_E_BADFORMAT},
      {true, 16000, 16000, 7, 0, 0},
  };
  for (const SCase& c : cases) {
    soldier->ListA.Clear();
    soldier->ListB.Clear();
    soldier->PauseCount = 0;
    EXPECT_EQ(read(record(c.inB, c.n, c.written, c.pause, c.freeze)), c.code) << c.n << " " << c.pause;
    if (c.code != 0) {
      EXPECT_EQ(soldier->ListA.GetCount() + soldier->ListB.GetCount(), 0);
      EXPECT_EQ(soldier->PauseCount, 0);
      EXPECT_EQ(soldier->cColorIndex, -1);
    } else {
      EXPECT_EQ(soldier->ListB.GetCount(), 16000);
      EXPECT_EQ(soldier->PauseCount, 7);
      EXPECT_EQ(soldier->cColorIndex, 3);
    }
  }
}

TEST_F(EntitySaveTest, DamagedFieldsAreRefusedAndLeaveTheEntityAsItWas) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
  ASSERT_NE(soldier, nullptr);
  CWorldStream out(1);
  SerializeEntity(*soldier, out, false);
  ASSERT_EQ(out.GetBuffer().size(), kEntityFieldsSize);
  const Vec3 place = soldier->fpPos;
  // The world position's x (offset 35), the heading (59), the hit-point
  // ratio (1), the hit points (9), the mana's maximum (21).
  for (std::size_t at : {35u, 59u, 1u, 9u, 21u}) {
    std::vector<BYTE> bytes = out.GetBuffer();
    const float bad = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(&bytes[at], &bad, 4);
    CWorldStream in(3, bytes.data(), bytes.size());
    DWORD code = 0;
    try {
      SerializeEntity(*soldier, in, false);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, XXX_E_BADFORMAT) << at;
    EXPECT_EQ(soldier->fpPos.x, place.x) << at;
    EXPECT_FALSE(std::isnan(soldier->Dir)) << at;
    EXPECT_FALSE(std::isnan(soldier->fHp)) << at;
  }
  // A cut leaves the fields too.
  std::vector<BYTE> bytes = out.GetBuffer();
  const float far = 9000.0f;
  std::memcpy(&bytes[35], &far, 4);
  CWorldStream in(3, bytes.data(), 40);
  EXPECT_THROW(SerializeEntity(*soldier, in, false), CXxxException);
  EXPECT_EQ(soldier->fpPos.x, place.x);
}

TEST_F(EntitySaveTest, AnEntityWhoseSlotIsTakenIsMadeElsewhereAndTakesItsOldIds) {
  std::vector<BYTE> bytes;
  EntityId oldId;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Manager().SetReservedId(EntityId{1, 700, 5000});
    SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
    ASSERT_NE(soldier, nullptr);
    ASSERT_EQ(soldier->Id.wId, 700);
    oldId = soldier->Id;
    bytes = SaveSection();
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  Blocker(w, 700);
  ASSERT_EQ(LoadSection(bytes), 0u);
  SEntity* loaded = Find(w, TT_SOLDIER, 1);
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->Id.wId, 700);
  // Every id of slot 700 read from now on is the new entity's.
  CWorldStream idOut(1);
  EntityId saved = oldId;
  SerializeEntityIdRaw(idOut, saved);
  CWorldStream idIn(3, idOut.GetBuffer().data(), idOut.GetBuffer().size());
  EntityId read;
  read.Serialize(idIn);
  EXPECT_TRUE(read.SameEntity(loaded->Id));
  EXPECT_EQ(read.Resolve(), loaded);
  // The scenario's own entities keep their slots: the map id reads as it is.
  EXPECT_EQ(loaded->mpPos.eidMap.Resolve(), w.World().MapEntity());
}

// A saved entity whose slot is free takes it back with its unique number,
// so that the entity made next takes the slot it takes in the game that
// was saved (what is spread by slot, such as the targeting thinkers' first
// wake, then goes on alike).
TEST_F(EntitySaveTest, AnEntityMadeAgainTakesBackItsFreeSlotAndTheNextOneTheSameSlotAsBefore) {
  std::vector<BYTE> bytes;
  EntityId oldSoldier;
  WORD nextSlot = 0;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Manager().SetReservedId(EntityId{1, 700, 5000});
    SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
    ASSERT_NE(soldier, nullptr);
    oldSoldier = soldier->Id;
    bytes = SaveSection();
    SEntity* next = Place(w, TT_ARCHER, 24, 24, 1);
    ASSERT_NE(next, nullptr);
    nextSlot = next->Id.wId;
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  ASSERT_EQ(LoadSection(bytes), 0u);
  SEntity* soldier = Find(w, TT_SOLDIER, 1);
  ASSERT_NE(soldier, nullptr);
  EXPECT_TRUE(soldier->Id.SameEntity(oldSoldier));
  SEntity* next = Place(w, TT_ARCHER, 24, 24, 1);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->Id.wId, nextSlot);
  // No later entity takes the unique number of one made again.
  EXPECT_GT(next->Id.uqId, oldSoldier.uqId);
}

// An entity made in a slot below an older entity's (a slot freed and taken
// again) thinks after it, and its owner's list gives it after it: a load
// keeps that order, and the section saved again is the one read.
TEST_F(EntitySaveTest, ALoadedGameThinksAndListsItsEntitiesInTheSavedOrder) {
  auto order = [](BYTE owner) {
    std::vector<DWORD> chain;
    for (const SEntityLink* link = g_pEntityManager->GetThinkChain().pHead; link != nullptr; link = link->pNext)
      if (link->pEntity->Owner == owner) chain.push_back(link->pEntity->Id.uqId);
    std::vector<DWORD> listed;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next()) listed.push_back(e->Id.uqId);
    return std::make_pair(chain, listed);
  };
  std::vector<BYTE> bytes;
  std::pair<std::vector<DWORD>, std::vector<DWORD>> saved;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Manager().SetReservedId(EntityId{1, 700, 5000});
    ASSERT_NE(Place(w, TT_SOLDIER, 20, 24, 1), nullptr);
    w.World().Manager().SetReservedId(EntityId{1, 600, 5001});
    ASSERT_NE(Place(w, TT_ARCHER, 24, 24, 1), nullptr);
    w.World().Manager().SetReservedId(EntityId{1, 650, 5002});
    ASSERT_NE(Place(w, TT_SOLDIER, 28, 24, 1), nullptr);
    saved = order(1);
    ASSERT_EQ(saved.first, (std::vector<DWORD>{5000, 5001, 5002}));
    ASSERT_EQ(saved.second, saved.first);
    bytes = SaveSection();
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  ASSERT_EQ(LoadSection(bytes), 0u);
  EXPECT_EQ(order(1), saved);
  EXPECT_EQ(SaveSection(), bytes);
}

TEST_F(EntitySaveTest, HitPointsComeBackAsTheirShareOfTheMaximumNow) {
  std::vector<BYTE> bytes;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Type(TT_SOLDIER).fP.MaxHp = 60.0f;
    w.World().Type(TT_SOLDIER).fP.Hp = 60.0f;
    SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
    ASSERT_NE(soldier, nullptr);
    soldier->fHp = 30.0f;
    bytes = SaveSection();
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  w.World().Type(TT_SOLDIER).fP.MaxHp = 90.0f;
  w.World().Type(TT_SOLDIER).fP.Hp = 90.0f;
  ASSERT_EQ(LoadSection(bytes), 0u);
  SEntitySlotIterator it(nullptr);
  SEntity* loaded = nullptr;
  while (SEntity* e = it.Next())
    if (e->wTypeIndex == TT_SOLDIER) loaded = e;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->fMaxHp, 90.0f);
  EXPECT_EQ(loaded->fHp, 45.0f);
}

// Under the maximum they were saved under, hit points come back exactly,
// also where their share times the maximum rounds to a neighbouring float.
TEST_F(EntitySaveTest, HitPointsComeBackExactlyUnderTheSameMaximum) {
  constexpr float kMax = 470.0f;
  float odd = 0.0f;
  for (float hp = 1.0f; hp < kMax && odd == 0.0f; hp = std::nextafter(hp, kMax))
    if ((hp / kMax) * kMax != hp) odd = hp;
  ASSERT_NE(odd, 0.0f);
  std::vector<BYTE> bytes;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    w.World().Type(TT_SOLDIER).fP.MaxHp = kMax;
    w.World().Type(TT_SOLDIER).fP.Hp = kMax;
    SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
    ASSERT_NE(soldier, nullptr);
    soldier->fHp = odd;
    bytes = SaveSection();
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  w.World().Type(TT_SOLDIER).fP.MaxHp = kMax;
  w.World().Type(TT_SOLDIER).fP.Hp = kMax;
  ASSERT_EQ(LoadSection(bytes), 0u);
  SEntitySlotIterator it(nullptr);
  SEntity* loaded = nullptr;
  while (SEntity* e = it.Next())
    if (e->wTypeIndex == TT_SOLDIER) loaded = e;
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->fHp, odd);
}

TEST_F(EntitySaveTest, AConstructionSiteComesBackAsASite) {
  std::vector<BYTE> bytes;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    SEntity* site = w.World().Manager().CreateBuildSite(1, w.World().MapEntity(), Vec3{30.0f, 30.0f, 0.0f},
                                                        TT_BUILDING, 2, nullptr);
    ASSERT_NE(site, nullptr);
    ASSERT_FALSE(g_pCAOnBuild->IsBuilt(site));
    SEntityCreateRecord record;
    record.FromEntity(site);
    EXPECT_EQ(record.bSite, 1);
    bytes = SaveSection();
  }
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  ASSERT_EQ(LoadSection(bytes), 0u);
  SEntitySlotIterator it(nullptr);
  SEntity* loaded = nullptr;
  while (SEntity* e = it.Next())
    if (e->wTypeIndex == TT_BUILDING) loaded = e;
  ASSERT_NE(loaded, nullptr);
  // Made with creation flag 2: its build progress is not forced to 100.
  EXPECT_FALSE(g_pCAOnBuild->IsBuilt(loaded));
  EXPECT_EQ(loaded->Owner, 2);
}

TEST_F(EntitySaveTest, WhichEntitiesAreSaved) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity* soldier = Place(w, TT_SOLDIER, 20, 24, 1);
  ASSERT_NE(soldier, nullptr);
  EXPECT_TRUE(IsSavedEntity(soldier));
  // The map entity (World and OnShelter data) and the root and player
  // entities (no map) are the scenario's.
  EXPECT_FALSE(IsSavedEntity(w.World().MapEntity()));
  EXPECT_FALSE(IsSavedEntity(w.World().Root()));
  EXPECT_FALSE(IsSavedEntity(nullptr));
  for (DWORD bit : {0x80u, 0x4000u}) {
    soldier->dwFlags2 |= bit;
    EXPECT_FALSE(IsSavedEntity(soldier)) << bit;
    soldier->dwFlags2 &= ~bit;
  }
  // OnShelter data that owns a level (an interior map or its grid): the
  // scenario's; without a level (a hall that shelters nothing but itself)
  // the entity is saved like any other.
  SOnShelterData shelter{};
  soldier->apData[ED_ONSHELTER] = &shelter;
  EXPECT_TRUE(IsSavedEntity(soldier));
  shelter.pShelterMap = reinterpret_cast<CMap*>(&shelter);
  EXPECT_FALSE(IsSavedEntity(soldier));
  shelter.pShelterMap = nullptr;
  shelter.pMapGrid = reinterpret_cast<CMapGrid*>(&shelter);
  EXPECT_FALSE(IsSavedEntity(soldier));
  soldier->apData[ED_ONSHELTER] = nullptr;
  // The always-saved type is saved with anything.
  const DWORD uniqueId = w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId;
  w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId = kAlwaysSavedTypeUniqueId;
  soldier->dwFlags2 |= 0x4000u;
  EXPECT_TRUE(IsSavedEntity(soldier));
  soldier->dwFlags2 &= ~0x4000u;
  w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId = uniqueId;
}

TEST_F(EntitySaveTest, ARecordThatCannotBeMadeAgainFailsTheLoad) {
  std::vector<BYTE> bytes;
  {
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    ASSERT_NE(Place(w, TT_SOLDIER, 20, 24, 1), nullptr);
    bytes = SaveSection();
  }
  const std::size_t record = kStateWordBytes + 8;
  struct SCase {
    const char* what;
    std::size_t at;
    BYTE value;
  };
  const SCase cases[] = {
      {"unknown type index", record + 1, 0x7F},
      {"owner 15 in the creation record", record + 3, 15},
      {"owner 15 in the fields", record + 64, 15},
      {"has-area byte 2", record + 63, 2},
  };
  for (const SCase& c : cases) {
    std::vector<BYTE> bad = bytes;
    bad[c.at] = c.value;
    CAttributeTestWorld w;
    w.Main()->MakeCurrent();
    EXPECT_EQ(LoadSection(bad), XXX_E_BADFORMAT) << c.what;
  }
  // Every cut of the section is refused as a short stream (each load
  // starts by removing what an earlier one made).
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  for (std::size_t n = 0; n < bytes.size(); n += (n < kStateWordBytes ? 4 : 1))
    EXPECT_EQ(LoadSection(std::vector<BYTE>(bytes.begin(), bytes.begin() + n)), XXX_E_STREAMREAD) << n;
  ASSERT_EQ(LoadSection(bytes), 0u);
  int soldiers = 0;
  SEntitySlotIterator it(nullptr);
  while (SEntity* e = it.Next()) soldiers += e->wTypeIndex == TT_SOLDIER ? 1 : 0;
  EXPECT_EQ(soldiers, 1);
}

TEST_F(EntitySaveTest, AStoredEntityIsPutBackElsewhereWithItsControllerData) {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  SEntity* site = w.World().Manager().CreateBuildSite(1, w.World().MapEntity(), Vec3{30.0f, 30.0f, 0.0f},
                                                      TT_BUILDING, 2, nullptr);
  ASSERT_NE(site, nullptr);
  g_pCAOnBuild->GetOnBuildPart(site)->Progress = 40.0f;
  site->fHp = 100.0f;
  const EntityId oldId = site->Id;
  CWorldStream out(1);
  w.World().Manager().SaveEntity(site, out, true);
  // Nothing is read from a reading stream.
  CWorldStream nothing(3, out.GetBuffer().data(), out.GetBuffer().size());
  w.World().Manager().SaveEntity(site, nothing, true);
  EXPECT_EQ(nothing.GetPosition(), 0u);
  g_pCADie->Remove(site, 0);
  InstallGameMapSide();
  MapPos there;
  there.eidMap = w.World().MapEntity()->Id;
  there.sp = {80, 90, 0};
  there.FloatFromCell();
  CWorldStream in(3, out.GetBuffer().data(), out.GetBuffer().size());
  SEntity* back = w.World().Manager().LoadEntityAt(in, there);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(in.GetPosition(), out.GetBuffer().size());
  EXPECT_EQ(back->wTypeIndex, TT_BUILDING);
  EXPECT_EQ(back->mpPos.sp.x, 80);
  EXPECT_EQ(back->mpPos.sp.y, 90);
  // It stands at the given position, not where it was stored from.
  EXPECT_EQ(back->fpPos.x, there.GetWorldPos().x);
  EXPECT_EQ(back->fpPos.y, there.GetWorldPos().y);
  EXPECT_EQ(back->fHp, 100.0f);
  EXPECT_EQ(g_pCAOnBuild->GetProgress(back), 40.0f);
  // The old id now reaches the entity put back.
  EntityId id = oldId;
  RemapEntityId(g_pLoadRemap, &id);
  EXPECT_EQ(id.Resolve(), back);
}

}  // namespace

namespace {

// The server's whole saved state of a small game: two units, a site and a
// wall post.
std::vector<BYTE> SmallGameServerSave() {
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  CTestWorld& world = w.World();
  world.Manager().CreateEntityAt(1, world.MapEntity(), CellPos{20, 24, 0}, TT_SOLDIER, 1, nullptr, 0, nullptr, 0.0f);
  world.Manager().CreateEntityAt(1, world.MapEntity(), CellPos{40, 30, 0}, TT_WORKER, 2, nullptr, 0, nullptr, 0.0f);
  world.Manager().CreateBuildSite(1, world.MapEntity(), Vec3{30.0f, 50.0f, 0.0f}, TT_BUILDING, 0, nullptr);
  Vec3 postPlace{31.0f, 101.0f, 0.0f};
  world.Manager().CreateEntityAt(
      1, world.MapEntity(), CellPos{31, 101, 0}, TT_TREE, kEntityOwnerNeutral, &postPlace, 0,
      CEntityArea::Create(GetEntityWorld(world.MapEntity()), postPlace.x, postPlace.y, 0.0f, 0.0f, 0.0f,
                          kEntityAreaPost, 0.0f, 0),
      0.0f);
  for (int i = 0; i < 3; ++i) w.Server()->Think();
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  w.Server()->Serialize(stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

}  // namespace

TEST_F(EntitySaveTest, EveryCutAndCorruptedCopyOfAServerSaveLoadsOrFailsWithACode) {
  const std::vector<BYTE> bytes = SmallGameServerSave();
  ASSERT_GT(bytes.size(), 100u);
  CAttributeTestWorld w;
  w.Main()->MakeCurrent();
  auto load = [&](std::vector<BYTE> copy) -> DWORD {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
    try {
      w.Server()->Serialize(stream);
    } catch (CXxxException& e) {
      return e.GetCode();
    }
    return 0;
  };
  ASSERT_EQ(load(bytes), 0u);
  // Every cut through the headers and the first records, then every 13th
  // (13 is prime to every field width, so the cuts still meet each field
  // at each of its byte offsets), and the last bytes one by one: a load
  // takes milliseconds under the sanitizers, and the save is 60 KB.
  const std::size_t kEveryCut = 4096;
  for (std::size_t n = 0; n < bytes.size();
       n += (n < kEveryCut || n + 64 >= bytes.size()) ? 1 : 13) {
    const DWORD code = load(std::vector<BYTE>(bytes.begin(), bytes.begin() + n));
    EXPECT_TRUE(code == XXX_E_STREAMREAD || code == XXX_E_BADFORMAT || code == XXX_E_BADVERSION) << n << " " << code;
  }
  // Corrupted copies: each a few bytes changed by a fixed generator.
  DWORD seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  int loaded = 0;
  for (int copyIndex = 0; copyIndex < 200; ++copyIndex) {
    std::vector<BYTE> copy = bytes;
    for (int k = 0; k < 3; ++k) copy[next() % copy.size()] = static_cast<BYTE>(next());
    const DWORD code = load(copy);
    loaded += code == 0 ? 1 : 0;
    EXPECT_TRUE(code == 0 || (code & 0x80000000u) != 0) << copyIndex;
  }
  EXPECT_GT(loaded, 0);
  // And the whole save still loads afterwards.
  EXPECT_EQ(load(bytes), 0u);
}
