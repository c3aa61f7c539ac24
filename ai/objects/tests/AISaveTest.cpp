// The save helpers of the AI classes, pinned by hand: check words, values
// at their widths, texts, entity types and references, with the exact
// refusal of each bad field.
#include <gtest/gtest.h>

#include <cstring>

#include "ai/objects/tests/AITestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"

namespace {

using AISave = AITest;

std::vector<BYTE> AISaveFloatBytes(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  return {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits >> 16),
          static_cast<BYTE>(bits >> 24)};
}

void AISaveAppend(std::vector<BYTE>& to, const std::vector<BYTE>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// Runs the reader on the bytes; the code it threw, or 0.
template <typename F>
DWORD AISaveRead(std::vector<BYTE> bytes, F&& read) {
  // The stream reads from the vector passed by value, which lives until the function returns, so
  // the reader may use the buffer throughout and the caller's bytes stay as they were.
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    read(stream);
  } catch (CXxxCException& e) {
    // Only the program's own exception type becomes a code; anything else passes through and fails
    // the test.
    return e.GetCode();
  }
  // Bytes left over count as a failure, so XXX_OK means that the reader consumed the record
  // exactly. A reader that stops early gives XXX_E_FAIL.
  return stream.GetRemaining() == 0 ? XXX_OK : XXX_E_FAIL;
}

TEST_F(AISave, CheckWordsCountFromTheStartOfTheEntry) {
  const std::vector<BYTE> bytes = Bytes([](CXxxMemStream& stream) {
    // The counter must be reset here, because the first word written has to be 34712.9296875 and
    // each later one is greater by 1.
    AIResetCheckWords(stream);
    for (int i = 0; i < 3; ++i) WriteCheckWord(stream);
  });
  std::vector<BYTE> expected;
  // The comparison is by bits, which works because these values are exact in a float: the fraction
  // is 119/128, needing 7 bits beside the 16 of the whole part.
  for (float word : {34712.9296875f, 34713.9296875f, 34714.9296875f}) AISaveAppend(expected, AISaveFloatBytes(word));
  EXPECT_EQ(bytes, expected);
  // Read: four bytes each, never compared.
  std::vector<BYTE> other(12, 0xEE);
  // Despite its name, WriteCheckWord reads when the stream is a reading one. Three calls use up
  // the twelve bytes, and their wrong content is accepted.
  EXPECT_EQ(AISaveRead(other, [](CXxxMemStream& s) {
              for (int i = 0; i < 3; ++i) WriteCheckWord(s);
            }),
            XXX_OK);
}

TEST_F(AISave, ValuesKeepTheirWidths) {
  BYTE b = 0xAB;
  WORD w = 0x1234;
  DWORD d = 0x89ABCDEF;
  LONG l = -2;
  float f = 1.0f;
  BYTE range[3] = {7, 8, 9};
  const std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& s) {
    SerializeValue(s, b);
    SerializeValue(s, w);
    SerializeValue(s, d);
    SerializeValue(s, l);
    SerializeValue(s, f);
    // A range is given as begin and end and is saved without a count, so the reader must already
    // know how many elements there are.
    SerializeValue(s, range, range + 3);
  });
  // Values follow each other low byte first and without padding: 1 + 2 + 4 + 4 + 4 + 3 makes 18
  // bytes. The -2 is FE FF FF FF and 1.0f is 00 00 80 3F.
  EXPECT_EQ(bytes, (std::vector<BYTE>{0xAB, 0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
                                      0x80, 0x3F, 7, 8, 9}));
  BYTE b2 = 0;
  WORD w2 = 0;
  DWORD d2 = 0;
  LONG l2 = 0;
  float f2 = 0;
  BYTE range2[3] = {};
  // The same calls serve both directions, so the order here must repeat the order of writing
  // exactly.
  EXPECT_EQ(AISaveRead(bytes, [&](CXxxMemStream& s) {
              SerializeValue(s, b2);
              SerializeValue(s, w2);
              SerializeValue(s, d2);
              SerializeValue(s, l2);
              SerializeValue(s, f2);
              SerializeValue(s, range2, range2 + 3);
            }),
            XXX_OK);
  EXPECT_EQ(b2, b);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(l2, l);
  EXPECT_EQ(f2, f);
  EXPECT_EQ(range2[2], 9);
  // A value cut short.
  EXPECT_EQ(AISaveRead({1, 2, 3}, [&](CXxxMemStream& s) { SerializeValue(s, d2); }), XXX_E_STREAMREAD);
}

// A text as the helper writes it, by hand: check, length + 1, the bytes and
// the zero, check.
std::vector<BYTE> AISaveText(const std::string& text, DWORD length, bool zero) {
  std::vector<BYTE> b = AISaveFloatBytes(34712.9296875f);
  // The length is written as given and not taken from the text, so that callers can build records
  // whose length is wrong.
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(length >> (8 * i)));
  b.insert(b.end(), text.begin(), text.end());
  if (zero) b.push_back(0);
  AISaveAppend(b, AISaveFloatBytes(34713.9296875f));
  return b;
}

TEST_F(AISave, ACountIsCheckedAgainstItsLimitAndTheBytesLeft) {
  // When writing, the limit is not applied: 3 goes out although the limit is 2. Only reading
  // refuses a count.
  EXPECT_EQ(Bytes([](CXxxMemStream& stream) { (void)AISerializeCount(stream, 3, 2, 4); }),
            (std::vector<BYTE>{3, 0, 0, 0}));
  // A count of 3 entries of 4 bytes, with as many bytes behind it as given.
  auto counted = [](DWORD count, std::size_t behind) {
    // Only the low byte of the count is filled in, so the cases must stay below 256.
    std::vector<BYTE> bytes{static_cast<BYTE>(count), 0, 0, 0};
    bytes.resize(4 + behind, 0);
    return bytes;
  };
  // pastBytes is the code the caller wants when the entries cannot fit in what is left. With 3
  // entries of 4 bytes, 12 are needed; 11 give BADFORMAT or STREAMREAD as asked. A count of 0
  // needs nothing behind it.
  const struct {
    DWORD count;
    std::size_t behind;
    DWORD limit;
    DWORD pastBytes;
    DWORD code;
  } cases[] = {
      {3, 12, 3, XXX_E_BADFORMAT, XXX_OK},          // at the limit, the bytes all there
      {3, 12, 2, XXX_E_BADFORMAT, XXX_E_BADFORMAT},  // one past the limit
      {3, 11, 3, XXX_E_BADFORMAT, XXX_E_BADFORMAT},  // one byte short
      {3, 11, 3, XXX_E_STREAMREAD, XXX_E_STREAMREAD},
      {0, 0, 0, XXX_E_STREAMREAD, XXX_OK},
  };
  for (const auto& c : cases) {
    const DWORD code = AISaveRead(counted(c.count, c.behind), [&](CXxxMemStream& stream) {
      // The 0 passed in is not what comes back; the result is the count from the stream. A refused
      // count throws here, so neither the comparison nor the skip below is reached.
      EXPECT_EQ(AISerializeCount(stream, 0, c.limit, 4, c.pastBytes), c.count);
      // The entries are skipped because bytes left unread would turn a good case into XXX_E_FAIL.
      stream.Skip(static_cast<DWORD>(c.behind));
    });
    EXPECT_EQ(code, c.code) << c.count << " " << c.behind << " " << c.limit;
  }
}

TEST_F(AISave, TextsTravelWithTheirLengthAndZero) {
  std::string text = "Hold the ford";
  const std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& s) {
    AIResetCheckWords(s);
    SerializeText(s, text);
  });
  // The text has 13 characters and the saved length includes the closing zero, hence 14.
  EXPECT_EQ(bytes, AISaveText(text, 14, true));
  std::string read;
  EXPECT_EQ(AISaveRead(bytes, [&](CXxxMemStream& s) { SerializeText(s, read); }), XXX_OK);
  EXPECT_EQ(read, text);
  // The longest text and one past it; no length; no zero; cut short.
  const std::string longest(kAITextLimit - 1, 'x');
  // kAITextLimit also counts the zero, so the longest accepted text has one character fewer than
  // the limit.
  EXPECT_EQ(AISaveRead(AISaveText(longest, kAITextLimit, true), [&](CXxxMemStream& s) { SerializeText(s, read); }),
            XXX_OK);
  EXPECT_EQ(read.size(), kAITextLimit - 1);
  std::vector<BYTE> cut = AISaveText("ab", 3, true);
  // Nine bytes are the check word, the length and a single character. The length still claims 3,
  // so the record runs out inside the text.
  cut.resize(9);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"past the limit", AISaveText(longest + "x", kAITextLimit + 1, true), XXX_E_BADFORMAT},
      {"length 0", AISaveText("", 0, false), XXX_E_BADFORMAT},
      {"no zero", AISaveText("abc", 3, false), XXX_E_BADFORMAT},
      {"more than the bytes", cut, XXX_E_STREAMREAD},
  };
  for (const auto& k : cases)
    EXPECT_EQ(AISaveRead(k.bytes, [&](CXxxMemStream& s) { SerializeText(s, read); }), k.code) << k.name;
}

class AISaveTypes : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    m_Global.resize(4);
    // The vector has one element more than the count given, because entity types are numbered from
    // 1 and element 0 is no valid index. Count 3 thus allows the indexes 1 to 3; the player's
    // table below follows the same rule.
    SetGlobalEntityTypes(m_Global.data(), 3);
    m_Own.resize(3);
    g_aPlayerRecords[2].pEntityTypes = m_Own.data();
    g_aPlayerRecords[2].wEntityTypeCount = 2;
  }
  void TearDown() override {
    // The global tables point into this fixture's vectors, so they must be cleared before the
    // fixture is destroyed.
    g_aPlayerRecords[2].pEntityTypes = nullptr;
    SetGlobalEntityTypes(nullptr, 0);
    AITest::TearDown();
  }
  // The field by hand: check, present, index and table, check.
  static std::vector<BYTE> Field(BYTE present, DWORD index, DWORD table) {
    std::vector<BYTE> b = AISaveFloatBytes(34712.9296875f);
    b.push_back(present);
    // Index and table follow only a presence byte of 1. A present field is 17 bytes long, an
    // absent one 9.
    if (present == 1)
      for (DWORD word : {index, table})
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(word >> (8 * i)));
    AISaveAppend(b, AISaveFloatBytes(34713.9296875f));
    return b;
  }
  std::vector<SEntityType> m_Global;
  std::vector<SEntityType> m_Own;
};

TEST_F(AISaveTypes, AnEntityTypeIsItsIndexInItsTable) {
  const SEntityType* types[] = {&m_Global[3], &m_Own[2], nullptr};
  // The common table is saved under the number 28 and a player's table under the player's own
  // number, here 2. A null type is just the presence byte 0.
  const std::vector<BYTE> expected[] = {Field(1, 3, 28), Field(1, 2, 2), Field(0, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    const SEntityType* type = types[i];
    EXPECT_EQ(Bytes([&](CXxxMemStream& s) {
                AIResetCheckWords(s);
                SerializeEntityType(s, type);
              }),
              expected[i])
        << i;
    // Reading starts from a type that none of the three records names, so the null case passes
    // only if the reader really writes null.
    const SEntityType* read = &m_Global[1];
    EXPECT_EQ(AISaveRead(expected[i], [&](CXxxMemStream& s) { SerializeEntityType(s, read); }), XXX_OK);
    EXPECT_EQ(read, type);
  }
  // A table number above 14 reads from the common table.
  const SEntityType* read = nullptr;
  EXPECT_EQ(AISaveRead(Field(1, 2, 15), [&](CXxxMemStream& s) { SerializeEntityType(s, read); }), XXX_OK);
  EXPECT_EQ(read, &m_Global[2]);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
  } bad[] = {
      {"index past the common table", Field(1, 4, 28)},
      {"index past the player's table", Field(1, 3, 2)},
      {"index 0", Field(1, 0, 28)},
      {"presence byte 2", Field(2, 0, 0)},
  };
  // Index 4 is one past the common table's 3, and index 3 one past the player's 2. The same index
  // 3 is good in the common table, so the limit must come from the table named in the record.
  for (const auto& k : bad)
    EXPECT_EQ(AISaveRead(k.bytes, [&](CXxxMemStream& s) { SerializeEntityType(s, read); }), XXX_E_BADFORMAT)
        << k.name;
}

TEST_F(AISave, AReferenceIsAnIdTheTableGave) {
  CAIPlayer& player = NewPlayer(1);
  auto* module = AINew<CAITestModule>(&player, &player, 0u);
  CXxxObjectHandle handle = module->GetHandle();
  const std::vector<BYTE> bytes = Bytes([&](CXxxMemStream& s) { SerializeReference(s, handle); });
  EXPECT_EQ(bytes, (std::vector<BYTE>{static_cast<BYTE>(handle.id), 0, 0, 0}));
  auto read = [&](std::vector<BYTE> in, CXxxObjectHandle& out) {
    return AISaveRead(in, [&](CXxxMemStream& s) {
      AISetStreamPlayer(&s, &player);
      SerializeReference(s, out);
      AISetStreamPlayer(nullptr, nullptr);
    });
  };
  CXxxObjectHandle again;
  EXPECT_EQ(read(bytes, again), XXX_OK);
  EXPECT_EQ(AIObjectOf(again), module);
  // 0 is none; an id at or past the table's next one was never given.
  EXPECT_EQ(read({0, 0, 0, 0}, again), XXX_OK);
  // The handle still named the module from the read before, so the 0 has to clear it.
  EXPECT_FALSE(again.IsValid());
  const DWORD next = player.GetObjectIdTable().nextId;
  // The next id is the first one not yet given, so it is the exact boundary. This reader refuses
  // it, whereas CAIPReference::SerializeList loads such an id as a dead node.
  EXPECT_EQ(read({static_cast<BYTE>(next), 0, 0, 0}, again), XXX_E_BADFORMAT);
  // Outside a player's load no reference is read.
  EXPECT_EQ(AISaveRead(bytes, [&](CXxxMemStream& s) { SerializeReference(s, again); }), XXX_E_BADFORMAT);
  module->Delete();
}

}  // namespace
