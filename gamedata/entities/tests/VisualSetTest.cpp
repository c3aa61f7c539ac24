/*
 * Checks SVisualSet from several sides: weighted picking, look-ups, resizing, its two storage
 * forms and the queueing of sets for loading. Picking depends on a replaceable random function
 * shared by all sets, so the tests that need a given source install it through RandomSource, which
 * restores the earlier one on exit. Sets are built by Weights or SampleVisualSet, sent through a
 * keyed archive or a memory stream, and compared value by value with what comes back. The stream
 * form also needs a table object set globally around the call, because reading it loads objects by
 * name.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/entities/tests/ShellSamples.h"

namespace {

// A random source that hands out a fixed sequence.
int g_NextRandom = 0;
int FixedRandom() { return g_NextRandom; }

// Scope guard for the random function shared by all sets. SetVisualSetRandom returns the function
// it replaces, and the destructor puts that back, so a test that leaves early through a failed
// ASSERT does not pass its source on to the next one.
class RandomSource {
 public:
  explicit RandomSource(PFN_VisualSetRandom pfn) : m_Old(SetVisualSetRandom(pfn)) {}
  ~RandomSource() { SetVisualSetRandom(m_Old); }

 private:
  PFN_VisualSetRandom m_Old;
};

SVisualSet Weights(std::initializer_list<float> weights) {
  SVisualSet set;
  set.ResizeItems(static_cast<int>(weights.size()), false);
  int i = 0;
  for (float w : weights) set.items[static_cast<size_t>(i++)].fChance = w;
  return set;
}

TEST(VisualSet, PickRandomFollowsTheWeightsAndNeverPicksAZeroWeight) {
  RandomSource source(&VisualSetDefaultRandom);
  SeedVisualSetRandom(12345);
  SVisualSet set = Weights({1, 0, 3});
  int counts[3] = {0, 0, 0};
  // Weights 1 and 3 should give about 2000 and 6000 of the 8000 picks, a ratio near 3. The fixed
  // seed makes the counts the same on each run.
  for (int i = 0; i < 8000; ++i) ++counts[set.PickRandom()];
  EXPECT_EQ(counts[1], 0);
  const double ratio = static_cast<double>(counts[2]) / counts[0];
  EXPECT_GT(ratio, 2.7);
  EXPECT_LT(ratio, 3.3);
}

TEST(VisualSet, PickRandomThresholdsFromTheRandomValue) {
  RandomSource source(&FixedRandom);
  SVisualSet set = Weights({1, 0, 3});
  struct Case {
    int random;
    int expected;
  };
  // threshold = r / 32767 * 4: up to 1 picks item 0, above it item 2.
  for (const Case& c : {Case{0, 0}, Case{8191, 0}, Case{8192, 2}, Case{32767, 2}}) {
    g_NextRandom = c.random;
    EXPECT_EQ(set.PickRandom(), c.expected) << c.random;
  }
  g_NextRandom = 20000;
  // When all weights are zero the first item is picked, and only a set without items gives -1, so
  // a caller has to expect -1 as an index.
  EXPECT_EQ(Weights({0, 0}).PickRandom(), 0);
  EXPECT_EQ(SVisualSet().PickRandom(), -1);
}

TEST(VisualSet, DefaultSourceStaysWithinTheCRuntimeRange) {
  SeedVisualSetRandom(1);
  int high = 0;
  for (int i = 0; i < 100000; ++i) {
    const int r = VisualSetDefaultRandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
    high = std::max(high, r);
  }
  // With 100000 draws the largest has to come near the top of the range; a generator that covers
  // only part of it fails here even though each draw is within bounds.
  EXPECT_GT(high, 32000);
}

TEST(VisualSet, LookUpsAndChooseIndex) {
  RandomSource source(&FixedRandom);
  // The highest random value puts the threshold at the total weight, so a random choice between
  // two equal items lands on the last one. That lets ChooseIndex show below whether it drew at
  // all.
  g_NextRandom = 32767;
  SVisualSet set = Weights({1, 1});
  // Made-up addresses that serve only to be compared; no object stands behind them.
  auto* a = reinterpret_cast<CW3ObjectInstance*>(0x10);
  auto* b = reinterpret_cast<CW3ObjectInstance*>(0x20);
  set.items[0].pObject = a;
  set.items[1].pObject = b;
  set.items[1].dwUniqueId = 55;
  set.items[1].iAnimIndex = 4;
  EXPECT_EQ(set.GetFirst(), a);
  EXPECT_EQ(set.GetItem(1), b);
  // An index past the end falls back to the first item, and gives null only when the set has none.
  EXPECT_EQ(set.GetItem(5), a);
  EXPECT_EQ(SVisualSet().GetItem(0), nullptr);
  EXPECT_EQ(SVisualSet().GetFirst(), nullptr);
  EXPECT_EQ(set.FindItemByUniqueId(55), 1);
  EXPECT_EQ(set.FindItemByUniqueId(56), -1);
  EXPECT_EQ(set.FindItemByAnimIndex(4), 1);
  EXPECT_EQ(set.FindItemByAnimIndex(9), -1);
  EXPECT_EQ(set.ChooseIndex(0), 0);
  // Without this flag ChooseIndex returned the index it was given; with it the argument gives way
  // to a random pick.
  set.dwFlags = SVisualSet::kRandomItem;
  EXPECT_EQ(set.ChooseIndex(0), 1);
}

TEST(VisualSet, ResizeKeepsTheFirstItemsOnlyWhenAsked) {
  SVisualSet set = Weights({2, 3, 4});
  set.ResizeItems(2, true);
  ASSERT_EQ(set.GetCount(), 2);
  EXPECT_EQ(set.items[1].fChance, 3.0f);
  // Item 0 weighed 2 before this call. Without keeping, even the items that fit are made anew and
  // have the default weight 1.
  set.ResizeItems(4, false);
  EXPECT_EQ(set.items[0].fChance, 1.0f);
  set.ResizeItems(0, true);
  EXPECT_EQ(set.GetCount(), 0);
}

class VisualSetForms : public ::testing::TestWithParam<EArchiveForm> {};
INSTANTIATE_TEST_SUITE_P(Forms, VisualSetForms, ::testing::Values(EArchiveForm::kBinary, EArchiveForm::kXml),
                         [](const auto& info) { return std::string(FormName(info.param)); });

TEST_P(VisualSetForms, KeyedFormRoundTripsEveryValue) {
  SShellFixture f;
  SVisualSet in = SampleVisualSet(f, 300);
  SVisualSet out;
  f.RoundTrip(GetParam(), in, out);
  EXPECT_EQ(out.iLightSource, 3);
  EXPECT_EQ(out.dwFlags, SVisualSet::kRandomItem);
  ASSERT_EQ(out.GetCount(), 2);
  const SVisualItem& item = out.items[0];
  EXPECT_EQ(item.ucFlags, 4);
  EXPECT_EQ(item.fChance, 2.5f);
  EXPECT_EQ(item.dwUniqueId, 300u);
  // Items hold an index into the name tables, so the check goes through the tables to the name
  // itself.
  EXPECT_STREQ(f.tables.GetObjectName(item.iW3ObjectIndex), "units\\knight.w3o");
  EXPECT_EQ(item.iAnimIndex, 7);
  EXPECT_STREQ(item.strAnimName, "walk cycle");
  ASSERT_EQ(item.subItems.size(), 1u);
  EXPECT_STREQ(f.tables.GetObjectName(item.subItems[0].iW3ObjectIndex), "units\\sword.w3o");
  EXPECT_EQ(item.subItems[0].iAnimIndex, 2);
  EXPECT_STREQ(item.subItems[0].strAnimName, "swing");
  EXPECT_EQ(out.items[1].dwUniqueId, 301u);
  EXPECT_EQ(out.items[1].fChance, 1.0f);
}

TEST(VisualSet, KeyedFormLeavesDefaultsOut) {
  SShellFixture f;
  EXPECT_EQ(f.Keys([](SShellArchive& ar) { SVisualSet().WriteKeyed(ar); }), "");
  SVisualSet one;
  one.ResizeItems(1, false);
  // A default item still writes the item count and its dwUniqueId; the other values are left out
  // because they equal their defaults.
  EXPECT_EQ(f.Keys([&](SShellArchive& ar) { one.WriteKeyed(ar); }), "iNumItems Animation{dwUniqueId}");
}

// The game data of the memory-stream form: names by position, objects
// "loaded" as records of their name and animation.
struct SObjectTables : CShellNameLists {
  struct SLoaded {
    std::string name;
    LONG anim;
  };
  // A deque does not move its elements on push_back, so the pointers handed out as instances stay
  // valid while more objects are loaded.
  std::deque<SLoaded> loaded;
  CW3ObjectInstance* LoadObjectInstance(const char* pszName, LONG iAnimIndex) override {
    loaded.push_back({pszName, iAnimIndex});
    return reinterpret_cast<CW3ObjectInstance*>(&loaded.back());
  }
};

// Serialize runs in the direction of the stream's mode, so the set is taken by non-const reference
// even for writing. The bytes are copied out because the stream ends with this function.
std::vector<BYTE> Saved(SVisualSet& set) {
  CXxxMemStream w;
  w.Open(CXxxMemStream::kModeWrite, 4096, nullptr);
  set.Serialize(w);
  return std::vector<BYTE>(w.GetBase(), w.GetBase() + w.GetPosition());
}

TEST(VisualSet, MemoryStreamRestoresWeightsFlagsCountsAndObjects) {
  SObjectTables tables;
  SetVisualSetTables(&tables);
  SShellFixture f;
  SVisualSet in = SampleVisualSet(f, 1);
  // The sample numbered its names in the fixture's tables, but the stream works with the tables
  // set above, so both names are entered there and the indexes replaced.
  in.items[0].iW3ObjectIndex = tables.AddObjectName("units\\knight.w3o");
  in.items[0].subItems[0].iW3ObjectIndex = tables.AddObjectName("units\\sword.w3o");
  const std::vector<BYTE> bytes = Saved(in);
  // Starts with three items of weight 9, so the test also shows that reading replaces old contents
  // and count.
  SVisualSet out = Weights({9, 9, 9});
  CXxxMemStream r;
  std::vector<BYTE> data = bytes;
  r.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(data.size()), data.data());
  out.Serialize(r);
  // The tables are a local object, so the global pointer is cleared before the first ASSERT that
  // could leave the test.
  SetVisualSetTables(nullptr);
  EXPECT_EQ(r.GetRemaining(), 0u);
  EXPECT_EQ(out.iLightSource, 3);
  EXPECT_EQ(out.dwFlags, SVisualSet::kRandomItem);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(out.items[0].fChance, 2.5f);
  EXPECT_EQ(out.items[0].ucFlags, 4);
  EXPECT_EQ(out.items[0].dwUniqueId, 0u) << "not part of the stream";
  EXPECT_TRUE(out.items[0].strAnimName.IsEmpty());
  ASSERT_NE(out.items[0].pObject, nullptr);
  // One load for the first item and one for its sub-item, in that order.
  ASSERT_EQ(tables.loaded.size(), 2u);
  EXPECT_EQ(tables.loaded[0].name, "units\\knight.w3o");
  EXPECT_EQ(tables.loaded[0].anim, 7);
  EXPECT_EQ(tables.loaded[1].name, "units\\sword.w3o");
  EXPECT_EQ(out.items[0].subItems.size(), 1u);
  EXPECT_EQ(out.items[1].pObject, nullptr) << "an item without a name loads nothing";
}

TEST(VisualSet, TruncatedOrOverlongMemoryStreamThrowsReadPastEnd) {
  SShellFixture f;
  SVisualSet in = SampleVisualSet(f, 1);
  const std::vector<BYTE> bytes = Saved(in);
  // Cut the stream short, and claim a billion items.
  std::vector<BYTE> cut(bytes.begin(), bytes.end() - 3);
  std::vector<BYTE> huge(bytes.begin(), bytes.begin() + 12);
  // Bytes 8 to 11 hold the item count, low byte first: 00 CA 9A 3B is 0x3B9ACA00, or 1000000000,
  // with no item data behind it.
  huge[8] = 0;
  huge[9] = 0xCA;
  huge[10] = 0x9A;
  huge[11] = 0x3B;
  for (std::vector<BYTE>* data : {&cut, &huge}) {
    SVisualSet out;
    CXxxMemStream r;
    r.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(data->size()), data->data());
    try {
      out.Serialize(r);
      // Reached only if Serialize returned without throwing.
      ADD_FAILURE();
    } catch (CXxxException& e) {
      EXPECT_EQ(e.GetCode(), XXX_E_STREAMREAD);
    }
  }
}

TEST(VisualSet, SetSingleAndCopyToQueueTheirSetsForLoading) {
  struct SPending : CShellNameLists {
    std::vector<SVisualSet*> pending;
    bool loaded = false;
    void AddPendingVisualSet(SVisualSet* pSet) override { pending.push_back(pSet); }
    bool AreObjectsLoaded() const override { return loaded; }
  } tables;
  SVisualSet set = Weights({1, 1});
  set.SetSingle(tables, "", 1, "x");
  EXPECT_EQ(set.GetCount(), 2) << "an empty name changes nothing";
  // The season prefix is cut from the stored name, and the two items give way to a single one.
  set.SetSingle(tables, "SEASON OBJECTS\\fx\\glow.w3o", 3, "pulse");
  ASSERT_EQ(set.GetCount(), 1);
  EXPECT_EQ(set.items[0].iAnimIndex, 3);
  EXPECT_STREQ(set.items[0].strAnimName, "pulse");
  EXPECT_STREQ(tables.GetObjectName(set.items[0].iW3ObjectIndex), "fx\\glow.w3o");
  SVisualSet copy;
  set.CopyTo(copy, &tables);
  tables.loaded = true;
  SVisualSet late;
  set.CopyTo(late, &tables);
  // The set is queued once, as the call with the empty name stopped early. The copy is queued
  // under its own address, and the late copy is not queued because the objects already count as
  // loaded.
  EXPECT_EQ(tables.pending, (std::vector<SVisualSet*>{&set, &copy}));
  EXPECT_EQ(copy.GetCount(), 1);
  EXPECT_EQ(copy.items[0].iW3ObjectIndex, set.items[0].iW3ObjectIndex);
}

}  // namespace
