// The keyword table and the factory of the trigger elements.
#include <gtest/gtest.h>

#include <memory>

#include "triggers/elements/TriggerElement.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

// The table links a keyword, a type id, a class name and a kind, and the factory makes elements
// from the ids. The tests go through the whole range of ids and compare what the table says with
// what the objects made answer. Ids without a maker are passed over there, so a class is checked
// as soon as it can be made. Keyword, name and id have to agree because parsing begins with the
// keyword, while the factory works with the id.
TEST(TriggerKeywords, KeywordsGiveTheirTypeIds) {
  // A number in place of a keyword gives type 2. Keywords ignore case but must match in full: a
  // letter missing or added gives 0. Two different keywords may lead to the same type, as with
  // 199, and a class name is not a keyword.
  const struct {
    const char* keyword;
    LONG type;
  } cases[] = {
      {"-5", 2},
      {"12", 2},
      {"3.5", 2},
      {"RNDNUMBER", 3},
      {"rndnumber", 3},
      {"STARTLIGHTSET", 199},
      {"STARTWEATHERSET", 199},
      {"PLAYEFFECT", 32},
      {"PLAYEFFECTONENTITIES", 111},
      {"WRITELANGUAGETEXT", 22},
      {"WRITELANGUAGETEXTDELAYED", 23},
      {"PERFORMTRANSMISSION", 232},
      {"NUMSELECTEDENTITY", 50},
      {"PLAYEFFECTONENTITIE", 0},
      {"PLAYEFFECTX", 0},
      {"UNKNOWN", 0},
      {"", 0},
      {"ActionCondLine", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TriggerKeywordToType(c.keyword), c.type) << c.keyword;
  EXPECT_EQ(TriggerKeywordToType(nullptr), 0);
}

TEST(TriggerKeywords, TableHoldsEveryClassOnceWithItsKind) {
  int actions = 0;
  int values = 0;
  // The loop runs past both ends, so ids below 2 and above 232 must give null, as must the three
  // gaps inside.
  for (LONG id = -1; id <= 240; ++id) {
    const STriggerElementInfo* info = GetTriggerElementInfo(id);
    const bool expected = id >= 2 && id <= 232 && id != 181 && id != 182 && id != 198;
    ASSERT_EQ(info != nullptr, expected) << id;
    if (info == nullptr) continue;
    EXPECT_EQ(info->iTypeId, id);
    // An entry may have no keyword. Where there is one, looking it up must lead back to the same
    // id.
    if (info->pszKeyword != nullptr) {
      EXPECT_EQ(TriggerKeywordToType(info->pszKeyword), id) << info->pszKeyword;
    }
    (info->byKind == kTriggerActionKind ? actions : values) += 1;
  }
  // The sums fit the range: 231 ids from 2 to 232 less three gaps make 228, which is 166 + 62.
  EXPECT_EQ(actions, 166);
  EXPECT_EQ(values, 62);
  EXPECT_STREQ(GetTriggerElementInfo(199)->pszName, "StartLightSet");
  // The class name need not match the keyword: type 50 is found as NUMSELECTEDENTITY.
  EXPECT_STREQ(GetTriggerElementInfo(50)->pszName, "NumSelectedUnit");
}

TEST(TriggerFactory, IdsWithoutAClassGiveNull) {
  for (LONG id : {0, 1, 181, 182, 198, 233, -1}) EXPECT_EQ(CreateTriggerElement(id), nullptr) << id;
}

TEST(TriggerFactory, EveryElementMadeAnswersItsIdNameAndKind) {
  int made = 0;
  for (LONG id = 2; id <= 232; ++id) {
    std::unique_ptr<TriggerElement> element(CreateTriggerElement(id));
    // A null here is not a failure, since a table entry alone does not mean that a maker is
    // present. The minimum count after the loop keeps the test from passing with nothing made.
    if (element == nullptr) continue;
    ++made;
    const STriggerElementInfo* info = GetTriggerElementInfo(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(element->GetTypeId(), id);
    EXPECT_STREQ(element->GetName(), info->pszName);
    EXPECT_EQ(element->IsValue(), info->byKind == kTriggerValueKind) << id;
  }
  // The constant and clock values at least.
  EXPECT_GE(made, 8);
  std::unique_ptr<TriggerElement> number(CreateTriggerElementFromKeyword("-5"));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetTypeId(), 2);
}

// GetSize is the length of the record a class writes, plus 4.
TEST(TriggerFactory, RecordsAreAsLongAsTheSizeSays) {
  for (LONG id = 2; id <= 232; ++id) {
    std::unique_ptr<TriggerElement> element(CreateTriggerElement(id));
    if (element == nullptr) continue;
    const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { element->SerializeFields(s); });
    // A field added to SerializeFields without a change to GetSize fails here, as the size must
    // stay 4 above the bytes written.
    EXPECT_EQ(bytes.size() + 4, element->GetSize()) << element->GetName();
  }
  ProbeAction probe;
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { probe.SerializeFields(s); }).size() + 4, probe.GetSize());
}

TEST(TriggerFactory, KindFiltersDeleteTheOtherKind) {
  ProbeActionMakers makers;
  // Id 6 is an action, so asking for a value gives null; asking for an action with the same id,
  // below, succeeds.
  std::unique_ptr<ValueLine> notValue(CreateTriggerValue(6));
  EXPECT_EQ(notValue, nullptr);
  std::unique_ptr<ActionLine> action(CreateTriggerAction(6));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetTypeId(), 6);
  std::unique_ptr<ActionLine> notAction(CreateTriggerAction(2));
  EXPECT_EQ(notAction, nullptr);
}

TEST(TriggerFactory, MakersOutsideTheIdRangeAreRefused) {
  // The cast gives the lambda the base pointer as its return type. The maker is never run, because
  // 1 and 233 lie just outside the ids from 2 to 232.
  auto maker = [] { return static_cast<TriggerElement*>(new ProbeAction(1)); };
  EXPECT_EQ(SetTriggerElementCreator(1, maker), nullptr);
  EXPECT_EQ(SetTriggerElementCreator(233, maker), nullptr);
  // The refused makers must not have been stored either, so both ids still create nothing.
  EXPECT_EQ(CreateTriggerElement(1), nullptr);
  EXPECT_EQ(CreateTriggerElement(233), nullptr);
}

}  // namespace
