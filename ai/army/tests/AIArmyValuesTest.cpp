// The values that armies and military blocks keep: the owned text with its
// save, and the group centre of a chain of unit elements.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ai/army/AIMassCenter.h"
#include "ai/army/AIString.h"
#include "ai/objects/AIE.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/tests/AITestWorld.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

// Saves the text through a write stream and hands back the raw bytes. The array is declared
// outside the inner block, so it outlives the stream, and it is read once the stream has been
// destroyed.
std::vector<BYTE> StringBytes(CAIString& text) {
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    text.Serialize(stream);
  }
  return std::vector<BYTE>(array.GetItems(), array.GetItems() + array.GetCount());
}

// Turns a thrown CXxxException into its code, so a caller can compare one number: 0 means
// Serialize returned normally. The bytes come by value, which gives the stream a buffer of its own
// to work on, and an empty vector is passed as a null pointer.
DWORD ReadString(CAIString& text, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    text.Serialize(stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return 0;
}

// Writes the length low byte first, so 257 becomes 1, 1, 0, 0. It is taken as given and not
// checked against rest, which lets the cases below claim a length that the bytes don't have.
std::vector<BYTE> LengthThen(DWORD length, const std::vector<BYTE>& rest) {
  std::vector<BYTE> bytes = {static_cast<BYTE>(length), static_cast<BYTE>(length >> 8), static_cast<BYTE>(length >> 16),
                             static_cast<BYTE>(length >> 24)};
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

// Capacity counts the terminating zero: 7 characters need 8 bytes, the shorter "ab" leaves those 8
// in place, and the 8 characters of "12Th MEB" raise it to 9.
TEST(AIString, ABufferGrowsOnlyForALongerTextAndEmptyClears) {
  CAIString text;
  EXPECT_STREQ(text.GetText(), "");
  text.Set("7Th MEB");
  EXPECT_STREQ(text.GetText(), "7Th MEB");
  EXPECT_EQ(text.GetLength(), 7u);
  EXPECT_EQ(text.GetCapacity(), 8u);
  text.Set("ab");
  EXPECT_STREQ(text.GetText(), "ab");
  EXPECT_EQ(text.GetCapacity(), 8u);
  text.SetFormat("%dTh MEB", 12);
  EXPECT_STREQ(text.GetText(), "12Th MEB");
  EXPECT_EQ(text.GetCapacity(), 9u);
  CAIString copy = text;
  EXPECT_STREQ(copy.GetText(), "12Th MEB");
  // Different pointers show that the copy has its own buffer, so clearing the first text next
  // can't change it.
  EXPECT_NE(copy.GetText(), text.GetText());
  text.Set("");
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_EQ(text.GetCapacity(), 0u);
  // A null pointer acts as an empty text, and GetText still returns a readable "" afterwards.
  copy.Set(nullptr);
  EXPECT_STREQ(copy.GetText(), "");
}

// The saved length includes the zero: "Blue" gives 5 and an empty text gives 1, so a length of 0
// is not something a save produces.
TEST(AIString, ATextIsSavedWithItsLengthAndZero) {
  CAIString text;
  text.Set("Blue");
  EXPECT_EQ(StringBytes(text), LengthThen(5, {'B', 'l', 'u', 'e', 0}));
  CAIString empty;
  EXPECT_EQ(StringBytes(empty), LengthThen(1, {0}));
  CAIString read;
  ASSERT_EQ(ReadString(read, LengthThen(5, {'B', 'l', 'u', 'e', 0})), 0u);
  EXPECT_STREQ(read.GetText(), "Blue");
  // Read over the "Blue" of the step before, so an empty record has to clear what the object
  // already holds.
  ASSERT_EQ(ReadString(read, LengthThen(1, {0})), 0u);
  EXPECT_TRUE(read.IsEmpty());
}

TEST(AIString, BadSavedTextsAreRefusedAndKeepTheText) {
  struct SCase {
    const char* pszWhat;
    std::vector<BYTE> bytes;
    DWORD dwCode;
  };
  // 255 characters and the zero make 256 bytes, the longest record accepted. One more character
  // makes 257; its length agrees with its bytes, so the limit alone can refuse it.
  std::vector<BYTE> longest(255, 'x');
  longest.push_back(0);
  std::vector<BYTE> tooLong(256, 'x');
  tooLong.push_back(0);
  const SCase cases[] = {
      {"length 0", LengthThen(0, {}), XXX_E_BADFORMAT},
      {"no terminating zero", LengthThen(3, {'a', 'b', 'c'}), XXX_E_BADFORMAT},
      {"length past the bytes", LengthThen(9, {'a', 0}), XXX_E_BADFORMAT},
      {"length 257", LengthThen(257, tooLong), XXX_E_BADFORMAT},
      {"length 256", LengthThen(256, longest), 0},
      {"no length", {1, 0}, 0x80048005u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    CAIString text;
    text.Set("kept");
    EXPECT_EQ(ReadString(text, c.bytes), c.dwCode);
    // A refused read must leave the earlier text whole. The accepted case replaces it, so it is
    // left out of this check.
    if (c.dwCode != 0) EXPECT_STREQ(text.GetText(), "kept");
  }
}

// ---- The group centre

class AIMassCenterTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InitFastMathTables();
    InitDistanceTable();
  }
  // The links sit inside the elements, so the chain is emptied before they are deleted; otherwise
  // it would still point into freed memory. The base class comes last because the elements belong
  // to its players.
  void TearDown() override {
    m_Members.UnlinkAll();
    for (CAIE* element : m_Elements) element->Delete();
    m_Elements.clear();
    AITest::TearDown();
  }
  // A member element of a unit whose xm cell is (x, y).
  CAIE* Member(CAIPlayer& player, SHORT x, SHORT y) {
    // Spawn cells step by 3 in x (4, 7, 10), so no two members spawn on the same cell; the wanted
    // position is written afterwards.
    SEntity* entity = world.SpawnOf(12, kAITestEnemySlot, static_cast<SHORT>(4 + 3 * m_Elements.size()), 5);
    EXPECT_NE(entity, nullptr);
    entity->spPos = CellPos{x, y, 0};
    SAIEntity* record = player.GetEntityRecord(entity);
    record->Bind(&player, entity);
    auto* element = AINew<CAIE>(&player);
    element->m_pRecord = record;
    element->m_pEntity = entity;
    // MemberOf reads this pointer to get from a link back to its element, so it is set before the
    // link joins the chain.
    element->m_PartLink.m_pElement = element;
    m_Members.AddTail(&element->m_PartLink);
    m_Elements.push_back(element);
    return element;
  }
  // The cast holds because Member adds nothing but CAIElementLink nodes to the chain.
  static CAIE* MemberOf(const _VElement* node) { return static_cast<const CAIElementLink*>(node)->m_pElement; }

  CAITestWorld world;
  CAILinkChain m_Members;
  std::vector<CAIE*> m_Elements;
};

// Bounds of 10 to 20 and 10 to 30 give the centre (15, 20), where an average would give y near
// 16.7. The first two members lie 11.18 away and the third 10.05, so the third is the nearest
// while the radius comes from the others.
TEST_F(AIMassCenterTest, TheCentreIsTheMiddleOfTheBoundsAndTheRadiusReachesTheFarthest) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  Member(player, 10, 10);
  Member(player, 20, 10);
  CAIE* nearest = Member(player, 14, 30);
  CAIMassCenter centre;
  centre.Bind(&player, &m_Members, &MemberOf, 500);
  centre.Recompute();
  EXPECT_EQ(centre.m_Center.x, 15);
  EXPECT_EQ(centre.m_Center.y, 20);
  EXPECT_EQ(centre.m_lMinX, 10);
  EXPECT_EQ(centre.m_lMaxY, 30);
  EXPECT_EQ(centre.GetNearest(), nearest->GetRecord());
  // sqrt(5^2 + 10^2) / 2 plus the member's own radius.
  EXPECT_NEAR(centre.m_fRadius, 0.5f * 11.1803f + nearest->xmGetRadius(), 0.01f);
  MapPos pos;
  EXPECT_TRUE(centre.m_NearestPos.Equals(*nearest->GetMapPos(&pos)));
}

TEST_F(AIMassCenterTest, NoMembersGiveAZeroCentre) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  CAIMassCenter centre;
  centre.Bind(&player, &m_Members, &MemberOf, 500);
  // A stale radius shows that Recompute resets the value when the chain is empty, and doesn't just
  // return early.
  centre.m_fRadius = 3.0f;
  centre.Recompute();
  EXPECT_EQ(centre.m_fRadius, 0.0f);
  EXPECT_EQ(centre.GetNearest(), nullptr);
  EXPECT_EQ(centre.m_Center.x, 0);
}

TEST_F(AIMassCenterTest, TheCentreSavesAndReadsBack) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  Member(player, 4, 8);
  Member(player, 12, 2);
  CAIMassCenter centre;
  centre.Bind(&player, &m_Members, &MemberOf, 500);
  centre.Recompute();
  // Set after Recompute, so the saved value is sure to be this one and can't match a fresh timer
  // by chance.
  centre.m_Timer.m_dwLast = 1234;
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    centre.Serialize(stream);
  }
  // Timer 12, centre 6, map position 28, entity id 8, radius 4, bounds 16.
  EXPECT_EQ(array.GetCount(), 74);
  std::vector<BYTE> bytes(array.GetItems(), array.GetItems() + array.GetCount());
  CAIMassCenter read;
  // The chain and the callback are not among the saved bytes, so the reading object is bound anew.
  read.Bind(&player, &m_Members, &MemberOf, 500);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  // The record holds an entity id, while GetNearest must return the same record pointer as before,
  // so the player is tied to the stream before reading. The tie is cleared afterwards because the
  // stream is a local.
  AISetStreamPlayer(&stream, &player);
  read.Serialize(stream);
  AISetStreamPlayer(nullptr, nullptr);
  EXPECT_EQ(read.m_Timer.m_dwLast, 1234u);
  EXPECT_EQ(read.m_Center.x, centre.m_Center.x);
  EXPECT_EQ(read.m_Center.y, centre.m_Center.y);
  EXPECT_EQ(read.m_fRadius, centre.m_fRadius);
  EXPECT_EQ(read.m_lMaxX, 12);
  EXPECT_EQ(read.GetNearest(), centre.GetNearest());
  EXPECT_TRUE(read.m_NearestPos.Equals(centre.m_NearestPos));
}

}  // namespace
