// The game-message records: their byte layout against records made by hand,
// and the refusals of cut, oversized and damaged records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/NetGameMessages.h"

namespace {

// Checks that game-message records have exact bytes and that broken ones are refused. A record is
// one kind byte followed by its payload, with numbers stored low byte first. The tests build
// records by hand with small helpers and compare them with what NetEncode writes, or hand them to
// NetDecode and NetCheckRecord. Those answer 0 for a good record, kNetRecordCut when bytes are
// missing and kNetRecordBad when a value is out of range or bytes are left over.
std::vector<BYTE> Bytes(std::initializer_list<int> values) {
  std::vector<BYTE> out;
  for (int v : values) out.push_back(static_cast<BYTE>(v));
  return out;
}

void Append(std::vector<BYTE>& out, const std::vector<BYTE>& more) { out.insert(out.end(), more.begin(), more.end()); }

// A hand-made Complexid of kind 2: padding, entity id (kind, pad, slot,
// unique number), map position (map id, cell x, y, level, pad, x, y, z).
std::vector<BYTE> HandTarget() {
  // The parts add up to 4 + 8 + 8 + 8 + 12 = 40 bytes, the size that the offsets in the tests
  // below count on.
  std::vector<BYTE> out = Bytes({2, 0, 0, 0});
  // Slot and unique number have different digits in each byte, so a wrong byte order shows: 34 12
  // reads as 0x1234.
  Append(out, Bytes({1, 0, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12}));
  Append(out, Bytes({1, 0, 2, 0, 9, 0, 0, 0}));
  // The level is signed: FF FF reads as -1. The last two bytes are padding before the floats.
  Append(out, Bytes({5, 0, 6, 0, 0xFF, 0xFF, 0, 0}));
  // The floats 5, 6 and -1 as IEEE 754 singles, low byte first: 5.0 is 0x40A00000 and so ends in
  // A0 40.
  Append(out, Bytes({0, 0, 0xA0, 0x40, 0, 0, 0xC0, 0x40, 0, 0, 0x80, 0xBF}));
  return out;
}

TEST(NetGameMessages, MoveRecordMatchesItsByteLayout) {
  std::vector<BYTE> hand = Bytes({kNetMsgMove});
  Append(hand, HandTarget());
  Append(hand, Bytes({0x05, 0x04, 0, 0}));  // flags 1 | 1024
  Append(hand, Bytes({2, 0, 0, 0}));        // formation 2
  // Guards the hand-made bytes themselves: 1 + 40 + 8 = 49. A slip in the helper would otherwise
  // look like a decoding error.
  ASSERT_EQ(hand.size(), 1 + kNetComplexidBytes + 8);

  SNetMsgMove move;
  ASSERT_EQ(NetDecode(hand.data(), static_cast<DWORD>(hand.size()), move), 0u);
  EXPECT_EQ(move.target.kind, Complexid::KIND_MAPPOS);
  EXPECT_EQ(move.target.eid.wId, 0x1234);
  EXPECT_EQ(move.target.eid.uqId, 0x12345678u);
  EXPECT_EQ(move.target.mpPos.eidMap.wId, 2);
  EXPECT_EQ(move.target.mpPos.eidMap.uqId, 9u);
  EXPECT_EQ(move.target.mpPos.sp.x, 5);
  EXPECT_EQ(move.target.mpPos.sp.y, 6);
  EXPECT_EQ(move.target.mpPos.sp.level, -1);
  EXPECT_EQ(move.target.mpPos.fp.x, 5.0f);
  EXPECT_EQ(move.target.mpPos.fp.y, 6.0f);
  EXPECT_EQ(move.target.mpPos.fp.z, -1.0f);
  // The bytes 05 04 read as 0x405, which is 1 + 4 + 1024.
  EXPECT_EQ(move.dwFlags, 0x405u);
  EXPECT_EQ(move.iFormation, 2);
  // Encoding the decoded record must give back each byte, so the padding has to be written as
  // zeros too.
  EXPECT_EQ(NetEncode(move), hand);
}

TEST(NetGameMessages, RecordsOfSeveralKindsMatchTheirHandMadeBytes) {
  struct SCase {
    const char* name;
    std::vector<BYTE> encoded;
    std::vector<BYTE> hand;
  };
  SNetMsgSelection selection;
  // Each id takes 8 bytes: kind, pad, slot in two bytes, unique number in four. The first one
  // becomes 1 0 7 0 100 0 0 0, after a four-byte count of 2.
  selection.ids = {EntityId{1, 7, 100}, EntityId{1, 8, 200}};
  SNetMsgSave save;
  // A text goes out as one length byte and its characters, with no closing zero: "A.sav" becomes 5
  // and five letters.
  save.strName = "A.sav";
  // Data1 to Data3 are numbers and go out low byte first, so 0x01020304 becomes 4 3 2 1. Data4 is
  // a plain byte array and keeps its order, 9 to 16.
  save.uuid.Data1 = 0x01020304;
  save.uuid.Data2 = 0x0506;
  save.uuid.Data3 = 0x0708;
  for (int i = 0; i < 8; ++i) save.uuid.Data4[i] = static_cast<BYTE>(9 + i);
  SNetMsgChat chat;
  chat.dwRecipient = 253;
  chat.strText = "hi";
  SNetMsgGiveResources gift;
  gift.ucReceiver = 3;
  gift.ucResource = 1;
  // 500 is 0x1F4, so the four bytes are F4 1 0 0.
  gift.iAmount = 500;
  SNetMsgProduce produce;
  produce.dwTypeIndex = 4;
  produce.dwUniqueId = 0x0cb88ad1;
  produce.dwFlags = 4;
  SNetMsgPause pause;
  pause.bRequest = 1;
  pause.ucReason = 7;
  const SCase cases[] = {
      {"selection", NetEncode(selection),
       Bytes({9, 2, 0, 0, 0, 1, 0, 7, 0, 100, 0, 0, 0, 1, 0, 8, 0, 200, 0, 0, 0})},
      {"save", NetEncode(save),
       Bytes({4, 5, 'A', '.', 's', 'a', 'v', 4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16})},
      {"chat", NetEncode(chat), Bytes({39, 253, 0, 0, 0, 2, 'h', 'i'})},
      {"gift", NetEncode(gift), Bytes({44, 3, 1, 0xF4, 1, 0, 0})},
      {"produce", NetEncode(produce), Bytes({17, 4, 0, 0, 0, 0xd1, 0x8a, 0xb8, 0x0c, 4, 0, 0, 0})},
      {"pause", NetEncode(pause), Bytes({1, 1, 7})},
      {"stop", NetEncode(SNetMsgStop{}), Bytes({12})},
      {"observer", NetEncode(SNetMsgObserver{}), Bytes({37})},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.encoded, c.hand);
    EXPECT_EQ(NetCheckRecord(c.hand.data(), static_cast<DWORD>(c.hand.size())), 0u);
  }
}

// An unload of two units at a place: the group after the flags holds the
// count and always 15 places, the 13 unused ones zero.
TEST(NetGameMessages, AnUnloadOfTwoUnitsKeepsAllFifteenPlacesOfItsGroup) {
  std::vector<BYTE> hand = Bytes({kNetMsgUnGarrison});
  Append(hand, HandTarget());
  Append(hand, Bytes({4, 0, 0, 0}));  // flags: queue
  Append(hand, Bytes({2, 0, 0, 0}));  // two units
  Append(hand, Bytes({1, 0, 7, 0, 100, 0, 0, 0}));
  Append(hand, Bytes({1, 0, 8, 0, 200, 0, 0, 0}));
  // The unused places are part of the record whatever the count says: 1 + 40 + 4 + 4 + 15 * 8 =
  // 169 bytes.
  hand.resize(hand.size() + 13 * 8, 0);
  ASSERT_EQ(hand.size(), 169u);

  SNetMsgUnGarrison unload;
  ASSERT_EQ(NetDecode(hand.data(), static_cast<DWORD>(hand.size()), unload), 0u);
  EXPECT_EQ(unload.target.kind, Complexid::KIND_MAPPOS);
  EXPECT_EQ(unload.target.mpPos.sp.x, 5);
  EXPECT_EQ(unload.dwFlags, 4u);
  // Decoding yields as many units as the count says, not the 15 places; the zero places do not
  // become units.
  ASSERT_EQ(unload.units.size(), 2u);
  EXPECT_EQ(unload.units[0].wId, 7);
  EXPECT_EQ(unload.units[0].uqId, 100u);
  EXPECT_EQ(unload.units[1].wId, 8);
  EXPECT_EQ(unload.units[1].uqId, 200u);
  EXPECT_EQ(NetEncode(unload), hand);

  // Unloading every unit: an empty group, still of 15 zero places.
  SNetMsgUnGarrison all;
  std::vector<BYTE> empty = Bytes({kNetMsgUnGarrison});
  // Kind byte, target, flags, count and 15 places of 8 bytes. A message left at its defaults must
  // encode to zeros after the kind byte.
  empty.resize(1 + 40 + 4 + 4 + 15 * 8, 0);
  EXPECT_EQ(NetEncode(all), empty);
}

// A unit list longer than its kind allows goes out cut to the kind's
// maximum, the first units kept, so that the record is one a peer accepts.
TEST(NetGameMessages, AUnitListLongerThanItsKindAllowsIsSentCutToItsMaximum) {
  auto units = [](int n) {
    std::vector<EntityId> ids;
    // Both numbers tell the unit's place in the list: the third has slot 3 and unique number 1002.
    // A list cut at the front or reordered therefore fails in expectFirst.
    for (int i = 0; i < n; ++i) ids.push_back(EntityId{1, static_cast<WORD>(i + 1), static_cast<DWORD>(1000 + i)});
    return ids;
  };
  auto expectFirst = [&](const std::vector<EntityId>& read, size_t count) {
    // In a lambda ASSERT_EQ leaves only the lambda, not the test. That is enough here to keep the
    // loop from reading past a list that came out too short.
    ASSERT_EQ(read.size(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(static_cast<size_t>(read[i].wId), i + 1) << i;
      EXPECT_EQ(static_cast<size_t>(read[i].uqId), 1000 + i) << i;
    }
  };
  auto countOf = [](const std::vector<BYTE>& record) {
    // Works for kinds whose count directly follows the kind byte, as in selections and active
    // lists. An unload has its target and flags in between.
    return static_cast<DWORD>(record[1] | record[2] << 8 | record[3] << 16 | record[4] << 24);
  };
  {
    SCOPED_TRACE("selection of 16");
    SNetMsgSelection selection;
    selection.ids = units(16);
    const std::vector<BYTE> record = NetEncode(selection);
    EXPECT_EQ(countOf(record), 15u);
    // The length must shrink with the count: 125 bytes for 15 ids. A cut count with 16 ids behind
    // it would leave bytes over and be refused.
    EXPECT_EQ(record.size(), 1u + 4 + 15 * 8);
    SNetMsgSelection read;
    ASSERT_EQ(NetDecode(record.data(), static_cast<DWORD>(record.size()), read), 0u);
    expectFirst(read.ids, 15);
  }
  {
    SCOPED_TRACE("active list of 121");
    SNetMsgActiveList active;
    active.ids = units(121);
    const std::vector<BYTE> record = NetEncode(active);
    EXPECT_EQ(countOf(record), 120u);
    EXPECT_EQ(record.size(), 1u + 4 + 120 * 8);
    SNetMsgActiveList read;
    ASSERT_EQ(NetDecode(record.data(), static_cast<DWORD>(record.size()), read), 0u);
    expectFirst(read.ids, 120);
  }
  {
    SCOPED_TRACE("unload of 16");
    SNetMsgUnGarrison unload;
    unload.units = units(16);
    const std::vector<BYTE> record = NetEncode(unload);
    ASSERT_EQ(record.size(), 169u);
    // The low byte of the count, after the kind byte, the 40 bytes of target and the 4 of flags.
    // The size alone would not show the cut, as an unload has 169 bytes for two units as well.
    EXPECT_EQ(record[1 + 44], 15);
    SNetMsgUnGarrison read;
    ASSERT_EQ(NetDecode(record.data(), static_cast<DWORD>(record.size()), read), 0u);
    expectFirst(read.units, 15);
  }
}

// Each kind's whole record with its fields at zero.
std::vector<BYTE> ZeroRecord(BYTE kind, DWORD payload) {
  std::vector<BYTE> out(1 + payload, 0);
  out[0] = kind;
  return out;
}

TEST(NetGameMessages, EveryKindHasItsLengthAndIsRefusedCutOrOversized) {
  // With zero fields, lists and texts are empty, so these are the shortest payloads: kind 4 has 17
  // bytes, a text length of 0 and a 16-byte uuid. Kind 45 has a test of its own below, since its
  // code must not be 0 and a zero record would be refused.
  const struct {
    BYTE kind;
    DWORD payload;
  } kinds[] = {{1, 2},  {2, 4},  {3, 8},  {4, 17}, {9, 4},  {10, 4}, {11, 48}, {12, 0}, {13, 48}, {14, 50},
               {15, 46}, {16, 89}, {17, 12}, {18, 12}, {20, 44}, {21, 168}, {22, 44}, {23, 10}, {24, 1},
               {25, 8},  {26, 8},  {27, 1},  {28, 0},  {29, 44}, {30, 1},  {31, 49}, {32, 44}, {35, 2},
               {36, 2},  {37, 0},  {38, 1},  {39, 5},  {41, 2},  {42, 2},  {43, 2},  {44, 6}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(static_cast<int>(k.kind));
    std::vector<BYTE> record = ZeroRecord(k.kind, k.payload);
    EXPECT_TRUE(NetIsKnownKind(k.kind));
    EXPECT_EQ(NetCheckRecord(record.data(), static_cast<DWORD>(record.size())), 0u);
    // Kinds without a payload are left out: one byte less would leave no record at all, the case
    // at the end of this test.
    if (k.payload > 0) EXPECT_EQ(NetCheckRecord(record.data(), static_cast<DWORD>(record.size() - 1)), kNetRecordCut);
    // One byte too many is answered as bad, not as cut, because further bytes could not repair it.
    record.push_back(0);
    EXPECT_EQ(NetCheckRecord(record.data(), static_cast<DWORD>(record.size())), kNetRecordBad);
  }
  // An unknown kind has no length to measure against, so it is bad whatever follows it.
  for (int kind : {0, 5, 8, 19, 33, 34, 40, 46, 255}) {
    const BYTE record[] = {static_cast<BYTE>(kind), 0, 0};
    EXPECT_FALSE(NetIsKnownKind(static_cast<BYTE>(kind)));
    EXPECT_EQ(NetCheckRecord(record, sizeof(record)), kNetRecordBad) << kind;
  }
  EXPECT_EQ(NetCheckRecord(nullptr, 0), kNetRecordCut);
}

TEST(NetGameMessages, DamagedFieldsAreRefused) {
  struct SCase {
    const char* name;
    std::vector<BYTE> record;
    DWORD code;
  };
  std::vector<BYTE> fifteen = Bytes({9, 15, 0, 0, 0});
  fifteen.resize(fifteen.size() + 15 * 8, 0);
  std::vector<BYTE> sixteen = Bytes({9, 16, 0, 0, 0});
  sixteen.resize(sixteen.size() + 16 * 8, 0);
  // No ids follow, yet the answer is bad and not cut: a count over the limit is refused before
  // missing bytes matter.
  std::vector<BYTE> hugeCount = Bytes({10, 0xFF, 0xFF, 0xFF, 0xFF});
  std::vector<BYTE> badTarget = ZeroRecord(20, 44);
  // The low byte of the target's kind, directly after the record's own kind byte.
  badTarget[1] = 3;
  std::vector<BYTE> nanFloat = ZeroRecord(20, 44);
  const float nan = __builtin_nanf("");
  // Byte 29 is the start of the position's x: 1 for the record kind, 4 for the target kind, 8 for
  // the entity id and 16 for map id and cell. It is not aligned for a float, hence the memcpy.
  std::memcpy(&nanFloat[1 + 4 + 8 + 16], &nan, 4);
  std::vector<BYTE> activeLimit = Bytes({10, 120, 0, 0, 0});
  activeLimit.resize(activeLimit.size() + 120 * 8, 0);
  std::vector<BYTE> activeOver = Bytes({10, 121, 0, 0, 0});
  activeOver.resize(activeOver.size() + 121 * 8, 0);
  // Kind 21: the target, the flags and a group of always 15 ids.
  auto unload = [](BYTE count) {
    std::vector<BYTE> out = ZeroRecord(21, 44 + 124);
    out[1 + 44] = count;
    return out;
  };
  std::vector<BYTE> unloadCut = unload(1);
  // Drops the last of the 15 places. The one counted id is still there, but the record is cut all
  // the same because the group has a fixed size.
  unloadCut.resize(unloadCut.size() - 8);
  // Limits come in pairs, the last good value and the first bad one: 15 and 16 selected units, 120
  // and 121 active ones, players 27 and 28. A text that claims five characters and has two is cut,
  // while a zero byte inside a text is bad.
  const SCase cases[] = {
      {"unload group of 15", unload(15), 0},
      {"unload group of 16", unload(16), kNetRecordBad},
      {"unload group cut in its ids", unloadCut, kNetRecordCut},
      {"selection of 15", fifteen, 0},
      {"selection of 16", sixteen, kNetRecordBad},
      {"selection of 2 with one id", Bytes({9, 2, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}), kNetRecordCut},
      {"active list at its limit", activeLimit, 0},
      {"active list past its limit", activeOver, kNetRecordBad},
      {"a count of 2^32-1", hugeCount, kNetRecordBad},
      {"player 27", Bytes({41, 27, 0}), 0},
      {"player 28", Bytes({41, 28, 0}), kNetRecordBad},
      {"impersonating 255", Bytes({38, 255}), kNetRecordBad},
      {"gift to player 200", Bytes({44, 200, 0, 1, 0, 0, 0}), kNetRecordBad},
      {"target kind 3", badTarget, kNetRecordBad},
      {"a position that is not a number", nanFloat, kNetRecordBad},
      {"text longer than its record", Bytes({39, 255, 0, 0, 0, 5, 'a', 'b'}), kNetRecordCut},
      {"text with a zero", Bytes({39, 255, 0, 0, 0, 2, 'a', 0}), kNetRecordBad},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NetCheckRecord(c.record.data(), static_cast<DWORD>(c.record.size())), c.code);
  }
}

TEST(NetGameMessages, ChatRecipients) {
  // The valid codes have a gap at 12 and 13. 256 shows that the whole number is checked: cut down
  // to a byte it would be 0, which is valid.
  const struct {
    DWORD code;
    bool valid;
  } cases[] = {{0, true}, {11, true}, {12, false}, {13, false}, {14, true}, {253, true}, {255, true}, {256, false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidChatRecipient(c.code), c.valid) << c.code;
}

// ---- Kind 45, the AI chat message: its byte block checked field by field.

std::vector<BYTE> AIChatHead(int ai, int answerTo, int code) {
  // Each argument fills only the low byte of its four-byte field, so values must stay below 256.
  // The head is 13 bytes long, the kind byte and three numbers.
  return Bytes({kNetMsgAIChat, ai, 0, 0, 0, answerTo, 0, 0, 0, code, 0, 0, 0});
}

// The length is given apart from the bytes that follow, so that a case can claim a length its text
// does not have. The caller adds the closing zero itself.
std::vector<BYTE> AIChatName(int kind, DWORD length, const std::vector<BYTE>& rest) {
  std::vector<BYTE> out = AIChatHead(1, 0, 6);
  Append(out, Bytes({kind, 0, 0, 0}));
  // Low byte first: 1,023 is 0x3FF and becomes FF 3 0 0.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(length >> (8 * i)));
  Append(out, rest);
  return out;
}

TEST(NetGameMessages, AIChatRecordsAreCheckedFieldByField) {
  // The first vector is taken by value, so the shared parts such as longName stay unchanged when a
  // case extends them.
  auto with = [](std::vector<BYTE> v, const std::vector<BYTE>& more) {
    Append(v, more);
    return v;
  };
  const std::vector<BYTE> longName(1023, 'a');
  const std::vector<BYTE> tooLong(1024, 'a');
  // A name needs its length plus one closing zero. "Rush" and its zero are five bytes: length 4
  // fits, length 9 needs ten bytes and is cut, and length 2 needs three, which leaves two over and
  // is bad.
  const struct {
    const char* what;
    std::vector<BYTE> record;
    DWORD code;
  } cases[] = {
      {"leader", with(AIChatHead(14, 14, 1), Bytes({14, 0, 0, 0})), 0},
      {"leader 15", with(AIChatHead(1, 0, 1), Bytes({15, 0, 0, 0})), kNetRecordBad},
      {"leader cut short", with(AIChatHead(1, 0, 1), Bytes({3, 0})), kNetRecordCut},
      {"follow", AIChatHead(1, 0, 2), 0},
      {"follow with a byte after", with(AIChatHead(1, 0, 2), Bytes({0})), kNetRecordBad},
      {"computer player 15", AIChatHead(15, 0, 2), kNetRecordBad},
      {"answer to 15", AIChatHead(1, 15, 2), kNetRecordBad},
      {"code 0", AIChatHead(1, 0, 0), kNetRecordBad},
      {"code 18", AIChatHead(1, 0, 18), kNetRecordBad},
      {"head cut short", Bytes({kNetMsgAIChat, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}), kNetRecordCut},
      {"siege", with(AIChatHead(1, 0, 4), Bytes({1})), 0},
      {"siege 2", with(AIChatHead(1, 0, 4), Bytes({2})), kNetRecordBad},
      {"siege without its byte", AIChatHead(1, 0, 4), kNetRecordCut},
      {"tell anti-air", with(AIChatHead(1, 0, 5), Bytes({2, 0, 0, 0})), 0},
      {"tell kind 3", with(AIChatHead(1, 0, 5), Bytes({3, 0, 0, 0})), kNetRecordBad},
      {"fly", with(AIChatHead(1, 0, 17), Bytes({0})), 0},
      {"gate enter", AIChatHead(1, 0, 14), 0},
      {"name", AIChatName(3, 4, Bytes({'R', 'u', 's', 'h', 0})), 0},
      {"empty name", AIChatName(1, 0, Bytes({0})), 0},
      {"name of 1,023", AIChatName(1, 1023, with(longName, Bytes({0}))), 0},
      {"name of 1,024", AIChatName(1, 1024, with(tooLong, Bytes({0}))), kNetRecordBad},
      {"name past the record", AIChatName(1, 9, Bytes({'R', 'u', 's', 'h', 0})), kNetRecordCut},
      {"bytes after the name", AIChatName(1, 2, Bytes({'R', 'u', 's', 'h', 0})), kNetRecordBad},
      {"no zero at the end", AIChatName(1, 3, Bytes({'R', 'u', 's', 'h'})), kNetRecordBad},
      {"a zero inside", AIChatName(1, 4, Bytes({'R', 0, 's', 'h', 0})), kNetRecordBad},
      {"name kind 4", AIChatName(4, 4, Bytes({'R', 'u', 's', 'h', 0})), kNetRecordBad},
      // No map stands: a position is on none.
      {"signal off every map", with(AIChatHead(1, 0, 8), std::vector<BYTE>(kNetMapPosBytes, 0)), kNetRecordBad},
      {"signal cut short", with(AIChatHead(1, 0, 8), std::vector<BYTE>(kNetMapPosBytes - 1, 0)), kNetRecordCut},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new message for each case, so that no payload from the case before can pass for this
    // one's.
    SNetMsgAIChat message;
    EXPECT_EQ(NetDecode(c.record.data(), static_cast<DWORD>(c.record.size()), message), c.code);
    // The check without a message must give the same answer as decoding.
    EXPECT_EQ(NetCheckRecord(c.record.data(), static_cast<DWORD>(c.record.size())), c.code);
    if (c.code == 0) {
      // The block is the record after its kind, and written back whole.
      EXPECT_EQ(message.payload, std::vector<BYTE>(c.record.begin() + 1, c.record.end()));
      EXPECT_EQ(NetEncode(message), c.record);
    }
  }
  EXPECT_TRUE(NetIsKnownKind(kNetMsgAIChat));
}

}  // namespace
