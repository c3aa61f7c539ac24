// The item, value and condition elements on a context of their own, and the
// views of player records, count tables, entity types and damage tables
// that their handles name.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "spells/context/ActionContext.h"
#include "spells/elements/ItemElements.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/EntityTypes.h"

namespace item_elements_test {

// Counts its runs and answers a flag byte of its own.
class CProbe : public _TgActElement {
 public:
  // The counter belongs to the test and must outlive the probe; a null pointer means runs are not
  // counted.
  explicit CProbe(int* runs = nullptr, BYTE answer = 0) : m_pRuns(runs), m_bAnswer(answer) {}
  VORNA_ACTION_ELEMENT_CLASS(CProbe, "CProbe")
  DWORD Execute(SActionContext* pContext) override {
    if (m_pRuns != nullptr) ++*m_pRuns;
    // Only the result byte is written. The mark bResultByteSet is left alone, so a test that finds
    // it set knows another element did it.
    if (pContext != nullptr) pContext->bResultByte = m_bAnswer;
    return 0;
  }
  int* m_pRuns;
  BYTE m_bAnswer;
};

_TgActionChain* ChainOf(_TgActElement* element) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(element);
  return chain;
}

// Gives each test a zeroed context that elements address by byte offset. The array abItems begins
// at offset 8, so item 8 is abItems[0] and item 28 is abItems[20].
class ItemElementsTest : public ::testing::Test {
 protected:
  // Tests also call this inside their loops, so that no item, result byte or view from one case
  // reaches the next.
  void SetUp() override {
    ResetActionViews();
    std::memset(&context, 0, sizeof context);
    context.dwMode = 1;
  }
  void TearDown() override { ResetActionViews(); }

  DWORD Dword(DWORD offset) const {
    DWORD value = 0;
    // The offset counts bytes from the start of the context and is not range-checked. Copying with
    // memcpy lets it be unaligned and ignore the type of the member it falls in.
    std::memcpy(&value, reinterpret_cast<const BYTE*>(&context) + offset, sizeof value);
    return value;
  }
  void PutDword(DWORD offset, DWORD value) {
    std::memcpy(reinterpret_cast<BYTE*>(&context) + offset, &value, sizeof value);
  }
  void PutFloat(DWORD offset, float value) {
    std::memcpy(reinterpret_cast<BYTE*>(&context) + offset, &value, sizeof value);
  }
  BYTE Byte(DWORD offset) const { return reinterpret_cast<const BYTE*>(&context)[offset]; }

  SActionContext context;
};

TEST_F(ItemElementsTest, OperationsWrapAtTheirWidthAndKeepTheLeftValueWhereTheyCannotAct) {
  // The narrow results are taken modulo the width: 200 + 100 = 300 leaves 44, and 20 * 13 = 260
  // leaves 4. For dwords 3 - 5 becomes 2^32 - 2, and 0xFFFFFFFE / 2 gives 0x7FFFFFFF, where a
  // signed division of -2 would give 0xFFFFFFFF.
  struct Case {
    const char* what;
    DWORD operation;
    DWORD kind;
    DWORD left;
    _VValueElement* right;
    DWORD expected;
  } cases[] = {
      {"byte addition wraps at 256", kOperateAdd, kValueKindByte, 200, XxxNewStruct<_VBYTE>(0, BYTE{100}), 44},
      {"dword subtraction wraps at 2^32", kOperateSubtract, kValueKindDword, 3, XxxNewStruct<_VDWORD>(0, 5u),
       4294967294u},
      {"byte multiplication", kOperateMultiply, kValueKindByte, 20, XxxNewStruct<_VBYTE>(0, BYTE{13}), 4},
      {"dword division is unsigned", kOperateDivide, kValueKindDword, 0xFFFFFFFEu, XxxNewStruct<_VDWORD>(0, 2u),
       0x7FFFFFFFu},
      {"byte division by zero keeps the left", kOperateDivide, kValueKindByte, 77, XxxNewStruct<_VBYTE>(0, BYTE{0}),
       77},
      {"dword division by zero keeps the left", kOperateDivide, kValueKindDword, 9, XxxNewStruct<_VDWORD>(0, 0u), 9},
      {"operation 0 keeps the left", 0, kValueKindDword, 12, XxxNewStruct<_VDWORD>(0, 5u), 12},
      {"operation 5 keeps the left", 5, kValueKindDword, 12, XxxNewStruct<_VDWORD>(0, 5u), 12},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PutDword(8, c.left);
    // The pattern shows which bytes of the destination are written. It also shows that keeping the
    // left value means storing it: after a division by zero item 12 holds 77 or 9, not the
    // pattern.
    PutDword(12, 0xA5A5A5A5u);
    _TAE_Operate_Value_Direct element(c.operation, 8, 12, c.kind, c.right);
    element.Execute(&context);
    if (c.kind == kValueKindByte) {
      EXPECT_EQ(Byte(12), c.expected);
      EXPECT_EQ(Byte(13), 0xA5) << "only the byte is written";
    } else {
      EXPECT_EQ(Dword(12), c.expected);
    }
  }
}

TEST_F(ItemElementsTest, FloatOperationsAndKindsWithoutAnOperationWriteNothingElse) {
  PutFloat(8, 2.5f);
  // Item 8 is both operand and destination, so the operation must read before it writes. 2.5, 1.25
  // and 3.75 are exact in binary, which allows the plain equality check.
  _TAE_Operate_Value_Direct add(kOperateAdd, 8, 8, kValueKindFloat, XxxNewStruct<_VFLOAT>(0, 1.25f));
  add.Execute(&context);
  float out = 0.0f;
  std::memcpy(&out, reinterpret_cast<BYTE*>(&context) + 8, 4);
  EXPECT_EQ(out, 3.75f);
  // Word is no kind of the operation: nothing is written.
  PutDword(16, 0x01020304u);
  _TAE_Operate_Value_Direct word(kOperateAdd, 16, 16, kValueKindWord, XxxNewStruct<_VWORD>(0, WORD{1}));
  word.Execute(&context);
  // An addition would have turned the low byte 04 into 05, so the unchanged dword shows that the
  // element did not act.
  EXPECT_EQ(Dword(16), 0x01020304u);
}

TEST_F(ItemElementsTest, ComparisonsAreUnsignedOrOrderedAndUnknownCodesAndKindsAnswerZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // For the float kind leftBits is not a bit pattern but a switch: 0 puts NaN into item 8 and any
  // other value puts 0.5 there. For the other kinds it is the left operand itself.
  struct Case {
    const char* what;
    DWORD comparison;
    DWORD kind;
    DWORD leftBits;
    _VValueElement* right;
    BYTE expected;
  } cases[] = {
      {"NaN less than 1.0", kCompareLess, kValueKindFloat, 0, XxxNewStruct<_VFLOAT>(0, 1.0f), 0},
      {"NaN greater or equal 1.0", kCompareGreaterOrEqual, kValueKindFloat, 0, XxxNewStruct<_VFLOAT>(0, 1.0f), 0},
      {"0.5 less than 1.0", kCompareLess, kValueKindFloat, 1, XxxNewStruct<_VFLOAT>(0, 1.0f), 1},
      {"dword 0xFFFFFFFF greater than 1 (unsigned)", kCompareGreater, kValueKindDword, 0xFFFFFFFFu,
       XxxNewStruct<_VDWORD>(0, 1u), 1},
      {"word 7 equal 7", kCompareEqual, kValueKindWord, 7, XxxNewStruct<_VWORD>(0, WORD{7}), 1},
      {"word 6 greater or equal 7", kCompareGreaterOrEqual, kValueKindWord, 6, XxxNewStruct<_VWORD>(0, WORD{7}), 0},
      {"byte 200 less or equal 200", kCompareLessOrEqual, kValueKindByte, 200, XxxNewStruct<_VBYTE>(0, BYTE{200}), 1},
      {"code 4 answers 0", 4, kValueKindDword, 1, XxxNewStruct<_VDWORD>(0, 1u), 0},
      {"code 10 answers 0", 10, kValueKindDword, 1, XxxNewStruct<_VDWORD>(0, 1u), 0},
      {"kind 2 writes 0", kCompareEqual, 2, 1, XxxNewStruct<_VDWORD>(0, 1u), 0},
      {"kind 6 writes 0", kCompareEqual, 6, 1, XxxNewStruct<_VDWORD>(0, 1u), 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.kind == kValueKindFloat)
      PutFloat(8, c.leftBits == 0 ? nan : 0.5f);
    else
      PutDword(8, c.leftBits);
    // Preset to neither 0 nor 1, so an expected 0 proves that the element wrote its answer, even
    // for an unknown code or kind.
    context.bResultByte = 0x77;
    // The result offset 80 is where bResultByte lies in the context, which is why the check below
    // reads that member.
    _TAE_CC_Value_Direct element(c.comparison, 8, 80, c.kind, c.right);
    element.Execute(&context);
    EXPECT_EQ(context.bResultByte, c.expected);
  }
}

TEST_F(ItemElementsTest, TheTwoOperandComparisonKnowsBytesAndFloatsOnly) {
  // The left operand is smaller in each case, 1.0 against 2.0 or 3 against 4. An answer of 0
  // therefore means the kind is not supported, not that the comparison failed.
  struct Case {
    DWORD kind;
    BYTE expected;
  } cases[] = {{kValueKindFloat, 1}, {kValueKindByte, 1}, {kValueKindDword, 0}, {kValueKindWord, 0}};
  for (const Case& c : cases) {
    SetUp();
    if (c.kind == kValueKindFloat) {
      PutFloat(8, 1.0f);
      PutFloat(12, 2.0f);
    } else {
      PutDword(8, 3);
      PutDword(12, 4);
    }
    // abItems[20] is the result item 28; the preset 9 makes a written 0 distinguishable from no
    // write.
    context.abItems[20] = 9;
    _TAE_CC_Value element(kCompareLess, 8, 12, 28, c.kind);
    element.Execute(&context);
    EXPECT_EQ(context.abItems[20], c.expected) << c.kind;
  }
}

TEST_F(ItemElementsTest, StoringAValueByModeWritesThePayloadOrTheHandlesOfTheValue) {
  // Mode 1 with a word of 7 at item 8 changes exactly bytes 8 and 9.
  std::memset(&context, 0xEE, sizeof context);
  // Kept for a byte-by-byte comparison of the whole context, which also catches stray writes
  // outside the item. The word 7 is little-endian, so byte 8 becomes 7 and byte 9 becomes 0.
  const SActionContext before = context;
  _TAE_StItem_Static word(8, XxxNewStruct<_VWORD>(0, WORD{7}), 1);
  word.Execute(&context);
  for (DWORD i = 0; i < sizeof context; ++i) {
    const BYTE expected = i == 8 ? 7 : i == 9 ? 0 : reinterpret_cast<const BYTE*>(&before)[i];
    EXPECT_EQ(Byte(i), expected) << i;
  }
  SetUp();
  // Mode 3 stores the value's handle, mode 2 its payload's: the handle plus
  // 4, which reads the same bytes.
  _TAE_StItem_Static itself(8, XxxNewStruct<_VDWORD>(0, 0xDEADBEEFu), 3);
  itself.Execute(&context);
  const DWORD handle = Dword(8);
  ASSERT_NE(handle, 0u);
  // Takes a clone because each element deletes its own value; sharing the pointer would delete it
  // twice.
  _TAE_StItem_Static payload(12, itself.pValue->Clone(), 2);
  payload.Execute(&context);
  // The same object stored twice gets the same handle.
  _TAE_StItem_Static same(20, nullptr, 3);
  // Borrows the value of the other element just for this run. The pointer is cleared again before
  // the destructor runs, so that the value keeps a single owner.
  same.pValue = itself.pValue;
  same.Execute(&context);
  same.pValue = nullptr;
  EXPECT_EQ(Dword(20), handle);
  // The value's image is a four-byte type word followed by the payload, so adding 4 to the handle
  // skips the type word.
  PutDword(24, handle + 4);
  DWORD throughPayload = 0;
  DWORD throughHandlePlus4 = 0;
  // Starts with all bits set, so the zero checked below must have come from the read.
  DWORD typeWord = 0xFFFFFFFFu;
  EXPECT_TRUE(ReadActionItem(&context, 24 | kActionItemIndirect, &throughHandlePlus4, 4));
  EXPECT_TRUE(ReadActionItem(&context, 8 | kActionItemIndirect, &typeWord, 4));
  EXPECT_EQ(throughHandlePlus4, 0xDEADBEEFu);
  EXPECT_EQ(typeWord, 0u) << "the image begins with the zero type word";
  const DWORD payloadHandle = Dword(12);
  // The low 24 bits of a handle hold the byte offset inside the thing it names, which is why plain
  // addition moves a handle along.
  EXPECT_EQ(payloadHandle & 0x00FFFFFFu, 4u) << "a payload handle names offset 4 of its value";
  EXPECT_TRUE(ReadActionItem(&context, 12 | kActionItemIndirect, &throughPayload, 4));
  EXPECT_EQ(throughPayload, 0xDEADBEEFu);
  // Values are constants: a write through their handle changes nothing.
  const DWORD other = 1;
  EXPECT_FALSE(WriteActionItem(&context, 8 | kActionItemIndirect, &other, 4));
  // Mode 4 copies the payload to where the handle at the item points.
  PutDword(28, MakeContextItemHandle(40));
  _TAE_StItem_Static through(28, XxxNewStruct<_VBYTE>(0, BYTE{0x5A}), 4);
  through.Execute(&context);
  // Item 28 is only the pointer: its handle names context offset 40, so the byte lands there and
  // the handle itself stays as it was.
  EXPECT_EQ(Byte(40), 0x5A);
  EXPECT_EQ(Dword(28), MakeContextItemHandle(40));
  // Other modes do nothing.
  const SActionContext kept = context;
  _TAE_StItem_Static none(8, XxxNewStruct<_VDWORD>(0, 1u), 5);
  none.Execute(&context);
  EXPECT_EQ(std::memcmp(&kept, &context, sizeof context), 0);
}

TEST_F(ItemElementsTest, CopiesAddTheAddendToTheWordAndFollowingToTheValueRead) {
  // An array of dwords in the context from offset 16; item 8 holds its handle.
  for (DWORD i = 0; i < 4; ++i) PutDword(16 + 4 * i, 100 + i);
  PutDword(8, MakeContextItemHandle(16));
  // Adds 12 to the handle in item 8, giving a handle to offset 28. That is the fourth dword, 16 +
  // 3 * 4, and holds 103.
  _TAE_StItem_VsItem fourth(12, 8, 12);
  fourth.Execute(&context);
  EXPECT_EQ(Dword(12), MakeContextItemHandle(28));
  DWORD value = 0;
  ASSERT_TRUE(ReadActionItem(&context, 12 | kActionItemIndirect, &value, 4));
  EXPECT_EQ(value, 103u);
  // A handle to a dword 7: the addend goes to the value, not to the handle.
  PutDword(16, 7);
  struct Case {
    // The addend is signed: 7 - 8 gives -1, stored as 0xFFFFFFFF. Had 12 been added to the handle
    // instead, the read would have found the 103 at offset 28 rather than giving 19.
    LONG addend;
    DWORD expected;
  } cases[] = {{0, 7}, {12, 19}, {-8, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    _TAE_StpItem_VsItem follow(40, 8, c.addend);
    follow.Execute(&context);
    EXPECT_EQ(Dword(40), c.expected) << c.addend;
  }
  // The plain copy wraps.
  PutDword(44, 0xFFFFFFFFu);
  _TAE_StItem_VsItem wrap(44, 44, 2);
  wrap.Execute(&context);
  EXPECT_EQ(Dword(44), 1u);
}

TEST_F(ItemElementsTest, TheByteCallRunsItsElementOnlyWhenTheByteMatchesTheLowByte) {
  // Only the low byte of the expected dword counts: 0x105 matches a stored 5, and 0x100 matches a
  // stored 0.
  struct Case {
    BYTE stored;
    DWORD expected;
    int runs;
  } cases[] = {{5, 5, 1}, {5, 0x105, 1}, {5, 6, 0}, {0, 0x100, 1}, {255, 0xFF, 1}};
  for (const Case& c : cases) {
    int runs = 0;
    SetUp();
    context.abItems[0] = c.stored;
    _TAE_CC_Bool_CallAction call(8, c.expected, XxxNewStruct<CProbe>(0, &runs, BYTE{1}));
    call.Execute(&context);
    EXPECT_EQ(runs, c.runs) << int{c.stored} << " " << c.expected;
    // The element ran on the same context.
    EXPECT_EQ(context.bResultByte, c.runs);
  }
  _TAE_CC_Bool_CallAction empty(8, 0, nullptr);
  EXPECT_EQ(empty.Execute(&context), 0u);
}

TEST_F(ItemElementsTest, TheConditionPairEvaluatesBothTreesInEveryModeAndWritesTheByteAndItsMark) {
  // A missing right tree counts as true. With AND the left answer then decides alone, while with
  // OR the result is 1 even when the left answers 0.
  struct Case {
    DWORD combination;
    BYTE left;
    int right;  // -1: no right tree
    BYTE expected;
  } cases[] = {{kCombineAnd, 1, -1, 1}, {kCombineAnd, 0, -1, 0}, {kCombineAnd, 0, 1, 0}, {kCombineAnd, 1, 0, 0},
               {kCombineOr, 0, 1, 1},   {kCombineOr, 1, 0, 1},   {kCombineOr, 0, 0, 0},  {kCombineOr, 0, -1, 1}};
  for (DWORD mode : {1u, 2u}) {
    for (const Case& c : cases) {
      int leftRuns = 0;
      int rightRuns = 0;
      SetUp();
      context.dwMode = mode;
      // Trees are built anew for each case and mode, because the pair that receives them owns them
      // and goes away at the end of the iteration.
      _TgActElement* right = c.right < 0 ? nullptr : ChainOf(XxxNewStruct<CProbe>(0, &rightRuns, BYTE(c.right)));
      _TAE_CompareCondition pair(ChainOf(XxxNewStruct<CProbe>(0, &leftRuns, c.left)), right, c.combination);
      context.bResultByte = 0x33;
      pair.Execute(&context);
      EXPECT_EQ(context.bResultByte, c.expected) << mode << " " << c.combination << " " << int{c.left} << c.right;
      // The probes never set this mark, so it shows that the pair itself reported a result.
      EXPECT_EQ(context.bResultByteSet, 1);
      EXPECT_EQ(leftRuns, 1);
      // There is no short cut: for AND with a left answer of 0, or OR with a left answer of 1, the
      // right tree still runs once. Side effects in it can therefore be relied on.
      EXPECT_EQ(rightRuns, c.right < 0 ? 0 : 1) << "the right tree runs whatever the left answers";
    }
  }
  // Another combination writes nothing.
  SetUp();
  context.bResultByte = 0x33;
  _TAE_CompareCondition other(nullptr, nullptr, 12);
  other.Execute(&context);
  EXPECT_EQ(context.bResultByte, 0x33);
  EXPECT_EQ(context.bResultByteSet, 0);
}

TEST_F(ItemElementsTest, OwnedPartsAreClonedDeeplyAndTheConditionPairSearchesOnlyItsTrees) {
  int runs = 0;
  _TAE_CompareCondition pair(ChainOf(XxxNewStruct<CProbe>(0, &runs, BYTE{1})), nullptr, kCombineAnd);
  auto* copy = static_cast<_TAE_CompareCondition*>(pair.Clone());
  ASSERT_NE(copy->pLeft, nullptr);
  EXPECT_NE(copy->pLeft, pair.pLeft);
  EXPECT_EQ(copy->pRight, nullptr);
  EXPECT_NE(copy->FindByName("CProbe"), nullptr);
  // The search starts inside the trees and does not consider the pair itself, so its own class
  // name is not found.
  EXPECT_EQ(copy->FindByName("_TAE_CompareCondition"), nullptr);
  copy->Delete();
  _TAE_StItem_Static stored(8, XxxNewStruct<_VFLOAT>(0, 1.5f), 1);
  auto* storedCopy = static_cast<_TAE_StItem_Static*>(stored.Clone());
  // A shared pointer would be deleted once by the copy and again by the original on the stack.
  EXPECT_NE(storedCopy->pValue, stored.pValue);
  EXPECT_EQ(static_cast<_VFLOAT*>(storedCopy->pValue)->tValue, 1.5f);
  storedCopy->Delete();
}

// ---- the record views

class ItemViewsTest : public ItemElementsTest {
 protected:
  // Builds two type tables with equal indices and identifiers but different owner bytes and
  // resistances, so a test can tell whether a handle led to the player's copy or to the global
  // type. Two counters get recognisable values, one inside the count table and one at its very
  // end.
  void SetUp() override {
    ItemElementsTest::SetUp();
    ResetPlayerRecords();
    for (WORD i = 0; i <= kTypes; ++i) {
      global[i].etiIndex.index = i;
      global[i].etiIndex.dwUniqueId = 1000 + i;
      global[i].ucOwner = kGlobalTypeOwnerByte;
      own[i].etiIndex = global[i].etiIndex;
      own[i].ucOwner = 3;
      own[i].onDamage.SizeResistances(2);
    }
    SetGlobalEntityTypes(global, kTypes);
    SPlayerRecord& player = g_aPlayerRecords[3];
    player.pEntityTypes = own;
    player.wEntityTypeCount = kTypes;
    // The table has one row for each type index from 0 to kTypes, hence the extra row, and
    // kTypeCounterCount words in a row.
    player.awTypeCounters.assign((kTypes + 1) * kTypeCounterCount, 0);
    player.awTypeCounters[2 * kTypeCounterCount + 1] = 0x1234;
    player.awTypeCounters.back() = 0xBEEF;
  }
  void TearDown() override {
    // The global table pointer and the player record refer to arrays inside this fixture, so both
    // are dropped before the fixture is destroyed.
    SetGlobalEntityTypes(nullptr, 0);
    ResetPlayerRecords();
    ItemElementsTest::TearDown();
  }
  // Follows the player view to the count table as the count programs do.
  DWORD CountsHandle(BYTE slot) {
    // Follows two handles: the player view gives the data handle, and the data gives the handle of
    // the counts. Item 8 serves as the pointer for both steps, so its previous content is lost.
    DWORD player = MakePlayerItemHandle(slot);
    PutDword(8, player + kPlayerViewDataOffset);
    DWORD data = 0;
    ReadActionItem(&context, 8 | kActionItemIndirect, &data, 4);
    PutDword(8, data + kPlayerDataCountsOffset);
    DWORD counts = 0;
    ReadActionItem(&context, 8 | kActionItemIndirect, &counts, 4);
    return counts;
  }

  // The highest type index. Index 0 names no type, so the arrays have one entry more than there
  // are types.
  static constexpr WORD kTypes = 3;
  SEntityType global[kTypes + 1];
  SEntityType own[kTypes + 1];
};

TEST_F(ItemViewsTest, ThePlayerViewLeadsToTheCountTableWhichIsReadOnlyAndEndsAtItsLastCount) {
  PutDword(8, MakePlayerItemHandle(3));
  EXPECT_EQ(ReadActionItem(&context, 8 | kActionItemIndirect, &context.abItems[36], 1), true);
  EXPECT_EQ(context.abItems[36], 3) << "byte 0 of the player view is its slot";
  const DWORD counts = CountsHandle(3);
  ASSERT_NE(counts, 0u);
  // The cases use 30 bytes per type, that is 15 two-byte counters. The table thus has 4 * 30 = 120
  // bytes and its last count begins at 118; a two-byte read at 119 fails although its first byte
  // is inside.
  const DWORD tableBytes = (kTypes + 1) * kTypeCounterCount * 2;
  struct Case {
    const char* what;
    DWORD offset;
    DWORD size;
    bool reads;
    DWORD value;
  } cases[] = {
      {"count 1 of type 2", 2 * 30 + 2, 2, true, 0x1234},
      {"the last count", tableBytes - 2, 2, true, 0xBEEF},
      {"one byte past the table", tableBytes - 1, 2, false, 0},
      {"past the table", tableBytes, 1, false, 0},
  };
  for (const Case& c : cases) {
    PutDword(12, counts + c.offset);
    DWORD value = 0xFFFFFFFFu;
    EXPECT_EQ(ReadActionItem(&context, 12 | kActionItemIndirect, &value, c.size), c.reads) << c.what;
    // Reads touch only the requested bytes, so the upper ones still hold the preset and are masked
    // off. The 0 expected from a refused read shows that it clears the bytes it was asked for.
    if (c.size == 2) value &= 0xFFFF;
    if (c.size == 1) value &= 0xFF;
    EXPECT_EQ(value, c.value) << c.what;
  }
  // Writes into the count table are refused and change nothing.
  PutDword(12, counts);
  const WORD write = 9;
  EXPECT_FALSE(WriteActionItem(&context, 12 | kActionItemIndirect, &write, 2));
  EXPECT_EQ(g_aPlayerRecords[3].awTypeCounters[0], 0);
  // No player record outside the slots.
  EXPECT_EQ(MakePlayerItemHandle(kPlayerSlotCount), 0u);
  EXPECT_EQ(MakePlayerItemHandle(255), 0u);
}

TEST_F(ItemViewsTest, TypeHandlesNameThePlayersCopyItsDamageTableAndNeverAnEntity) {
  const DWORD typeHandle = MakeEntityTypeItemHandle(2, 3);
  ASSERT_NE(typeHandle, 0u);
  // Compares addresses, because the global type has the same index and identifier and would pass a
  // comparison of those.
  EXPECT_EQ(ResolveActionEntityType(typeHandle), &own[2]);
  EXPECT_EQ(ResolveActionEntity(typeHandle), nullptr);
  context.dwTarget = typeHandle;
  // A type handle in the target field must not be taken for an entity, so the lookup answers null.
  EXPECT_EQ(GetContextTarget(&context), nullptr);
  // Owner 255 selects the global table here, whereas as a player slot it names nothing.
  EXPECT_EQ(ResolveActionEntityType(MakeEntityTypeItemHandle(2, 255)), &global[2]);
  EXPECT_EQ(MakeEntityTypeItemHandle(0, 3), 0u);
  EXPECT_EQ(MakeEntityTypeItemHandle(kTypes + 1, 3), 0u);
  // Byte 0 is the table's owner byte; offset C holds the damage table.
  PutDword(8, typeHandle);
  BYTE owner = 0;
  ReadActionItem(&context, 8 | kActionItemIndirect, &owner, 1);
  EXPECT_EQ(owner, 3);
  PutDword(8, typeHandle + kEntityTypeDamageOffset);
  DWORD damage = 0;
  ASSERT_TRUE(ReadActionItem(&context, 8 | kActionItemIndirect, &damage, 4));
  // Damage type 1, armour (value 1): 12 + 4 bytes in; the table is writable.
  PutDword(12, damage + 16);
  const float armour = 2.5f;
  EXPECT_TRUE(WriteActionItem(&context, 12 | kActionItemIndirect, &armour, 4));
  // Each damage type takes 12 bytes in the view, with armour 4 bytes into its entry: offset 16 =
  // 12 + 4 is the armour of entry 1. The two entries end at 24, so a write of even one byte there
  // is refused.
  EXPECT_EQ(own[2].onDamage.resistances[1].fArmour, 2.5f);
  EXPECT_EQ(global[2].onDamage.resistances.size(), 0u);
  // One past the two damage types.
  PutDword(12, damage + 24);
  EXPECT_FALSE(WriteActionItem(&context, 12 | kActionItemIndirect, &armour, 1));
}

TEST_F(ItemViewsTest, HandlesOfAnEarlierRunNameNothing) {
  const DWORD handle = MakePlayerItemHandle(3);
  ResetActionViews();
  PutDword(8, handle);
  // Preset so that the 0 checked below proves the refused read cleared it.
  BYTE slot = 0xFF;
  EXPECT_FALSE(ReadActionItem(&context, 8 | kActionItemIndirect, &slot, 1));
  EXPECT_EQ(slot, 0);
  // The runner empties the table around an outermost run.
  const DWORD inside = MakePlayerItemHandle(3);
  // The handle was made after the last reset, so only this run can have invalidated it. Even
  // without a chain the runner clears the views, so a handle must not be kept across an outermost
  // run.
  RunActionChainOnHandles(nullptr, 0, 0, 1, nullptr, 1, 0, 0, 0, 0, 0, 0);
  PutDword(8, inside);
  EXPECT_FALSE(ReadActionItem(&context, 8 | kActionItemIndirect, &slot, 1));
  EXPECT_EQ(GetActionViewCount(), 0);
}

TEST_F(ItemViewsTest, LookUpElementsStoreHandlesOfPlayersAndTypes) {
  context.abItems[0] = 3;  // item 8: a player byte
  PutDword(12, 2);         // item 12: a type index
  _TAE_pPlayerByIx player(16, 8);
  player.Execute(&context);
  // Making a handle for the same player again yields the same value, so the stored one can be
  // compared directly.
  EXPECT_EQ(Dword(16), MakePlayerItemHandle(3));
  _TAE_pEntityTypeByPIxTIx type(20, 12, 8);
  type.Execute(&context);
  EXPECT_EQ(ResolveActionEntityType(Dword(20)), &own[2]);
  context.abItems[0] = 200;
  // Slot 200 does not exist. The element stores 0 over the earlier handle, so item 16 does not go
  // on naming player 3.
  player.Execute(&context);
  EXPECT_EQ(Dword(16), 0u);
}

}  // namespace item_elements_test
