/*
 * Checks the helpers that parse quoted action definitions, work out the hit-point change of a
 * chain, leave default values out of a chunk archive and choose footprint shapes. The parser and
 * hit-point tests compare results with values worked out by hand, the latter through two small
 * implementations of the chain interfaces. The archive test writes to memory and reads the chunks
 * back by id and size. The footprint test depends on the shared grid shapes, which must be set up
 * before the first lookup and freed after the last.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "files/MemoryStream.h"
#include "gamedata/actions/ActionDefinitionParser.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/tables/GameDataUtil.h"
#include "world/shapes/GridShape.h"

namespace {

TEST(ActionDefinitionParser, QuotedNameNumberAndTextWithEscapedSpaces) {
  const char* text = "  (\"_TAE?Heal?Area\",12,\"min?10?max?20\"), next";
  SActionDefEntry entry;
  // Blanks before the bracket are skipped, a '?' inside quotes becomes a space, and the returned
  // pointer stands behind the comma that closes the entry, where the next one begins.
  const char* end = entry.Parse(text);
  EXPECT_STREQ(entry.strName, "_TAE Heal Area");
  EXPECT_EQ(entry.iId, 12);
  EXPECT_STREQ(entry.strText, "min 10 max 20");
  EXPECT_STREQ(end, " next");
}

TEST(ActionDefinitionParser, EntriesThatEndEarlyKeepTheirDefaults) {
  struct Case {
    const char* text;
    const char* name;
    LONG id;
    const char* rest;
  };
  // Fields that are not reached stay empty or 0. A text without its closing quote is dropped whole
  // and uses up the input, so nothing is left over. In the first case both ')' and ']' are
  // consumed, which leaves "x".
  const Case cases[] = {
      {"(\"Name\")]x", "Name", 0, "x"},
      {"(\"Name\",7,\"open", "Name", 7, ""},
      {"(\"Unclosed", "", 0, ""},
      {"(\"Name\"", "Name", 0, ""},
  };
  for (const Case& c : cases) {
    SActionDefEntry entry;
    const char* end = entry.Parse(c.text);
    EXPECT_STREQ(entry.strName, c.name) << c.text;
    EXPECT_EQ(entry.iId, c.id) << c.text;
    EXPECT_TRUE(entry.strText.IsEmpty()) << c.text;
    EXPECT_STREQ(end, c.rest) << c.text;
  }
}

TEST(ActionDefinitionParser, EscapingAndRestoringSpaces) {
  // The length counts characters of the escaped source: 4 takes "a?b?" and leaves the second '?'
  // and the 'c' out.
  EXPECT_STREQ(ParseQuoted("a?b??c", 4), "a b ");
  EXPECT_STREQ(EscapeSpaces(CXxxString("one two  three")), "one?two??three");
  const CXxxString shared("x y");
  CXxxString escaped = EscapeSpaces(shared);
  EXPECT_STREQ(shared, "x y") << "the source is not changed";
}

struct SElement : IHpModifyElement {
  LONG kind;
  float min, max;
  SElement(LONG k, float a, float b) : kind(k), min(a), max(b) {}
  LONG GetKind() const override { return kind; }
  float GetMin() const override { return min; }
  float GetMax() const override { return max; }
};

// Elements and the called chain are held as plain pointers, so they must outlive this object. A
// called chain is found under kAreaCallClass alone; other names give null.
struct SChain : IHpModifyChain {
  std::map<std::string, const IHpModifyElement*> elements;
  const IHpModifyChain* called = nullptr;
  const IHpModifyElement* FindElement(const char* name) const override {
    auto it = elements.find(name);
    return it != elements.end() ? it->second : nullptr;
  }
  const IHpModifyChain* FindCalledChain(const char* name) const override {
    return std::string(name) == kAreaCallClass ? called : nullptr;
  }
};

TEST(GetHpModify, DirectElementAndAreaCall) {
  SElement heal(2, 10, 30);
  SChain direct;
  direct.elements[kHpModifyClass] = &heal;
  LONG kind = 0;
  float min = 0, max = 0, average = 0, perSecond = 0, area = 0;
  ASSERT_TRUE(GetHpModify(&direct, 1500, 500, &kind, &min, &max, &average, &perSecond, &area));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(min, 10.0f);
  EXPECT_EQ(max, 30.0f);
  EXPECT_EQ(average, 20.0f);
  // The two times add up as milliseconds: the average of 10 and 30 is 20, and 20 over 2000 ms is
  // 10 per second.
  EXPECT_FLOAT_EQ(perSecond, 10.0f);
  EXPECT_EQ(area, 1.0f);

  SChain outer;
  outer.called = &direct;
  ASSERT_TRUE(GetHpModify(&outer, 0, 0, nullptr, nullptr, nullptr, nullptr, &perSecond, &area));
  // The element sits in the called chain, and going through the area call raises the area from 1
  // to 2.
  EXPECT_EQ(area, 2.0f);
  EXPECT_EQ(perSecond, 0.0f) << "no time: no rate";
}

TEST(GetHpModify, ChainWithoutHitPointChangeAnswersFalse) {
  SChain empty;
  SChain outer;
  outer.called = &empty;
  float min = -1, area = 0;
  EXPECT_FALSE(GetHpModify(&empty, 1, 1, nullptr, &min, nullptr, nullptr, nullptr, &area));
  // A failed search leaves min at its old value but still sets the area, so callers must look at
  // the result before using the numbers.
  EXPECT_EQ(min, -1.0f);
  EXPECT_EQ(area, 1.0f);
  EXPECT_FALSE(GetHpModify(&outer, 1, 1, nullptr, &min, nullptr, nullptr, nullptr, &area));
  EXPECT_FALSE(GetHpModify(nullptr, 1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(WriteChunkIfChanged, WritesOnlyValuesAwayFromTheirDefault) {
  CMemoryStream s;
  s.OpenWrite(0, 64);
  s.Open(STREAM_WRITE);
  CChunkArchive a(&s);
  a.WriteHeader();
  WriteChunkIfChanged(a, 1, BYTE{0}, BYTE{0});
  WriteChunkIfChanged(a, 2, BYTE{1}, BYTE{0});
  WriteChunkIfChanged(a, 3, LONG{5}, LONG{5});
  WriteChunkIfChanged(a, 4, LONG{-2}, LONG{0});
  WriteChunkIfChanged(a, 5, 1.5f, 1.5f);
  WriteChunkIfChanged(a, 6, 2.5f, 0.0f);
  WriteChunkIfChanged(a, 7, CXxxString("same"), "same");
  WriteChunkIfChanged(a, 8, CXxxString("new"), "");
  a.Close();

  CMemoryStream r;
  r.OpenRead(s.GetBuffer(), s.GetSize());
  CChunkArchive b(&r);
  ASSERT_FALSE(b.ReadHeader());
  std::vector<std::pair<DWORD, DWORD>> chunks;
  DWORD size = 0;
  BYTE bytes[8] = {};
  // An id of 0 ends the archive. The buffer is overwritten by each chunk, so after the loop it
  // holds the data of chunk 8.
  for (DWORD id = b.ReadChunkHeader(&size); id != 0; id = b.ReadChunkHeader(&size)) {
    chunks.emplace_back(id, size);
    b.ReadDataTo(bytes, sizeof(bytes));
  }
  // The odd ids carried their default and left no chunk. The text takes 4 bytes, three letters and
  // the terminator.
  EXPECT_EQ(chunks, (std::vector<std::pair<DWORD, DWORD>>{{2, 1}, {4, 4}, {6, 4}, {8, 4}}));
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "new");
}

TEST(GetFootprintShape, NumberedShapesAndGeneratedBoxes) {
  InitGridShapes();
  SquareBaseShell base;
  base.cSizeId = 5;
  EXPECT_EQ(base.GetFootprintShape(45), GetGridShape(5));
  // Size 99 leads to a box generated from width and height instead of a numbered shape. Comparing
  // pointers shows that equal measures find the same shape again, for both kinds of shell.
  base.cSizeId = 99;
  base.iWidth = 3;
  base.iHeight = 5;
  CGridShape* box = base.GetFootprintShape(0);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box, FindOrAddGeneratedShape(0, 5, 3, false)) << "width = iHeight, depth = iWidth";
  OnWorldShell world;
  world.cSizeId = 99;
  world.iWidth = 3;
  world.iHeight = 5;
  EXPECT_EQ(world.GetFootprintShape(0), box);
  world.cSizeId = 250;
  EXPECT_EQ(world.GetFootprintShape(0), FindGridShape(250));
  FreeGridShapes();
}

}  // namespace
