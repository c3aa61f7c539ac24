// The sample store: one load per file shared by name with counted users,
// loads put off to the first use, lengths without a device, refused files
// and the name table; a file's length read from the file alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/XxxLog.h"

#include "sound/device/SampleData.h"
#include "sound/engine/SampleStore.h"
#include "sound/engine/tests/HandMadeSoundFiles.h"
#include "sound/engine/tests/SoundEngineFixture.h"

namespace {

using soundenginetest::OggTone;
using soundfiletest::HandMadeWave;
using soundenginetest::WaveTone;

// Checks the sample store through the counters around it: how often the source opened a file, how
// many references its block still has, and how many samples the device holds. Each test starts
// with two readable files and one unreadable one in the inherited source. It must call Init on the
// store itself, with a device or with null, before the first Load. The tests then drive Load,
// Find, GetData and Release, and compare the counters after each step.
class SampleStoreTest : public soundenginetest::SoundEngineTest {
 protected:
  // The base goes first because the files are added to its source. "junk.wav" begins with a RIFF
  // tag but has "nope" where "WAVE" belongs, so a check of the first four bytes alone would take
  // it.
  void SetUp() override {
    SoundEngineTest::SetUp();
    m_Source.Add("a.wav", WaveTone(500));
    m_Source.Add("b.ogg", OggTone(1500));
    m_Source.Add("junk.wav", std::vector<BYTE>{'R', 'I', 'F', 'F', 1, 2, 3, 4, 'n', 'o', 'p', 'e'});
  }
  // The store was given pointers to the fixture's device and source, so it lets go of its samples
  // before the base tears those down.
  void TearDown() override {
    m_Store.Release();
    SoundEngineTest::TearDown();
  }
  // An ASSERT that fails here leaves only this helper; the calling test carries on.
  void InitWithDevice() {
    ASSERT_EQ(InitDevice(), XXX_OK);
    ASSERT_EQ(m_Store.Init(&m_Device, &m_Source), XXX_OK);
  }

  se::CSampleStore m_Store;
};

TEST_F(SampleStoreTest, SameFileTwiceIsOneSampleWithTwoReferences) {
  InitWithDevice();
  se::CSample* first = m_Store.Load("a.wav", false, 1);
  ASSERT_NE(first, nullptr);
  // The scope of 0 passed here is ignored, since the name is already in the table; only the user
  // count goes up.
  se::CSample* second = m_Store.Load("a.wav", false, 0);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->m_nRefs, 2);
  EXPECT_EQ(first->m_iScope, 1);  // the first load's scope stays
  EXPECT_EQ(m_Source.Opens("a.wav"), 1);
  EXPECT_EQ(m_Source.References("a.wav"), 0);  // the block went back after the load
  EXPECT_EQ(m_Device.GetSampleCount(), 1);
  ASSERT_NE(first->GetData(), nullptr);
  EXPECT_EQ(first->GetDuration(), 500u);

  first->Release();
  EXPECT_EQ(m_Store.Find("a.wav"), first);
  EXPECT_EQ(m_Device.GetSampleCount(), 1);
  // Both pointers are the same sample: the first Release took the count from 2 to 1, and this one
  // takes it to 0, which removes the entry and the device's sample. Neither pointer may be used
  // afterwards.
  second->Release();
  EXPECT_EQ(m_Store.Find("a.wav"), nullptr);
  EXPECT_EQ(m_Store.GetEntryCount(), 0u);
  EXPECT_EQ(m_Device.GetSampleCount(), 0);
}

TEST_F(SampleStoreTest, AddRefsCountsVariantsAfterTheLoad) {
  InitWithDevice();
  struct Case {
    int n;
    bool kept;
    LONG refs;
  } cases[] = {{0, false, 0}, {1, true, 1}, {3, true, 3}};
  for (const Case& c : cases) {
    se::CSample* sample = m_Store.Load("a.wav", false, 1);
    ASSERT_NE(sample, nullptr);
    // Load already counted one user, so AddRefs adds n - 1: 3 gives 3 references, 1 changes
    // nothing, and 0 gives up the load's own reference and destroys the sample.
    se::CSample::AddRefs(sample, c.n);
    EXPECT_EQ(m_Store.Find("a.wav") != nullptr, c.kept) << c.n;
    EXPECT_EQ(m_Device.GetSampleCount(), c.kept ? 1 : 0) << c.n;
    // With n = 0 the sample is already gone, so its count must not be read.
    if (c.kept) {
      EXPECT_EQ(sample->m_nRefs, c.refs) << c.n;
      for (LONG i = 0; i < c.refs; ++i) sample->Release();
    }
    EXPECT_EQ(m_Store.Find("a.wav"), nullptr) << c.n;
  }
  se::CSample::AddRefs(nullptr, 2);  // a variant without a sample
}

TEST_F(SampleStoreTest, DeferredLoadWaitsForTheFirstUse) {
  InitWithDevice();
  se::CSample* sample = m_Store.Load("a.wav", true, 1);
  ASSERT_NE(sample, nullptr);
  EXPECT_TRUE(sample->m_bDeferred);
  EXPECT_EQ(sample->m_nRefs, 1);
  EXPECT_EQ(m_Source.Opens("a.wav"), 0);
  EXPECT_EQ(m_Device.GetSampleCount(), 0);
  // The first GetData opens the file and creates the device's sample. The call on the next line
  // returns the stored pointer, which is why the open count stays at 1.
  ASSERT_NE(sample->GetData(), nullptr);
  EXPECT_EQ(sample->GetData(), sample->m_pData);
  EXPECT_EQ(m_Source.Opens("a.wav"), 1);
  EXPECT_EQ(m_Device.GetSampleCount(), 1);
  sample->Release();
  EXPECT_EQ(m_Device.GetSampleCount(), 0);
}

TEST_F(SampleStoreTest, DeferredMissingFileLoadsButAsksAgainOnEveryUse) {
  InitWithDevice();
  se::CSample* sample = m_Store.Load("missing.wav", true, 1);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(m_Source.Opens("missing.wav"), 0);
  EXPECT_EQ(sample->GetData(), nullptr);
  EXPECT_EQ(m_Source.Opens("missing.wav"), 1);
  EXPECT_EQ(sample->GetData(), nullptr);
  EXPECT_EQ(m_Source.Opens("missing.wav"), 2);
  // Asking for the length is a use as well, so it tries the file a third time and gives 0.
  EXPECT_EQ(sample->GetDuration(), 0u);
  EXPECT_EQ(m_Source.Opens("missing.wav"), 3);
  EXPECT_EQ(m_Store.Find("missing.wav"), sample);  // stays in the table without data
  sample->Release();
}

TEST_F(SampleStoreTest, RefusedLoads) {
  // With and without a device: a missing file and a file of neither kind
  // give null, keep no entry and leave no reference on the block.
  for (bool withDevice : {true, false}) {
    if (withDevice) {
      InitWithDevice();
    } else {
      m_Device.Shutdown();
      ASSERT_EQ(m_Store.Init(nullptr, &m_Source), XXX_OK);
    }
    // The source's open count runs on through both passes, so each pass compares with the count at
    // its start.
    const int junkOpens = m_Source.Opens("junk.wav");
    EXPECT_EQ(m_Store.Load("missing.wav", false, 0), nullptr) << withDevice;
    EXPECT_EQ(m_Store.Load("junk.wav", false, 0), nullptr) << withDevice;
    EXPECT_EQ(m_Source.Opens("junk.wav"), junkOpens + 1) << withDevice;
    EXPECT_EQ(m_Source.References("junk.wav"), 0) << withDevice;
    EXPECT_EQ(m_Store.GetEntryCount(), 0u) << withDevice;
    EXPECT_EQ(m_Store.Find("junk.wav"), nullptr) << withDevice;
    EXPECT_EQ(m_Device.GetSampleCount(), 0) << withDevice;
  }
}

// How often the log holds the text after its first `from` bytes.
int LogCount(const std::string& text, std::size_t from) {
  // `from` must not be beyond the end of the log, or substr throws; callers take it from the log's
  // earlier size.
  const std::string log = XxxMainLogText().substr(from);
  int n = 0;
  for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

TEST_F(SampleStoreTest, AMissingOrUnreadableFileIsLoggedOnceAndPlaysNothing) {
  InitWithDevice();
  const std::string missing = "Sound: (WARNING) the sound file \"gone.wav\" is missing (0x80048801)";
  const std::string junk = "Sound: (WARNING) the sound file \"junk.wav\" cannot be read (0x80048001)";
  // Marks the end of the log so far, so that lines written before this point are not counted.
  const std::size_t from = XxxMainLogText().size();
  // A direct load twice, and a put-off one asked for data three times.
  EXPECT_EQ(m_Store.Load("gone.wav", false, 1), nullptr);
  EXPECT_EQ(m_Store.Load("gone.wav", false, 1), nullptr);
  se::CSample* later = m_Store.Load("junk.wav", true, 1);
  ASSERT_NE(later, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(later->GetData(), nullptr);
  // Each GetData tried the file again; only the warning is held back after the first failure.
  EXPECT_EQ(m_Source.Opens("junk.wav"), 3);
  EXPECT_EQ(LogCount(missing, from), 1);
  EXPECT_EQ(LogCount(junk, from), 1);
  EXPECT_EQ(m_Store.GetReported(), (std::vector<std::string>{"gone.wav", "junk.wav"}));
  // A readable file is never reported.
  se::CSample* good = m_Store.Load("a.wav", false, 1);
  ASSERT_NE(good, nullptr);
  EXPECT_EQ(m_Store.GetReported().size(), 2u);
  good->Release();
  later->Release();
}

TEST_F(SampleStoreTest, WithoutADeviceTheStoreKnowsLengths) {
  ASSERT_EQ(m_Store.Init(nullptr, &m_Source), XXX_OK);
  struct Case {
    const char* name;
    bool deferred;
    DWORD ms;
  } cases[] = {{"a.wav", false, 500}, {"b.ogg", false, 1500}, {"a.wav", true, 500}, {"b.ogg", true, 1500}};
  for (const Case& c : cases) {
    se::CSample* sample = m_Store.Load(c.name, c.deferred, 0);
    ASSERT_NE(sample, nullptr) << c.name;
    // For a put-off sample this call is the one that reads the file, as nothing was opened at
    // Load.
    EXPECT_EQ(sample->GetDuration(), c.ms) << c.name << c.deferred;
    EXPECT_EQ(sample->GetData(), nullptr) << c.name;
    EXPECT_EQ(m_Source.References(c.name), 0) << c.name;
    sample->Release();
    EXPECT_EQ(m_Store.Find(c.name), nullptr);
  }
  // One open for the direct case and one for the put-off case: the GetData that follows the length
  // opens nothing more, even though it returns null.
  EXPECT_EQ(m_Source.Opens("a.wav"), 2);
}

TEST_F(SampleStoreTest, AFilesLengthComesFromTheFileWhateverTheDevice) {
  // 33,600 bytes at 8 bytes a millisecond make 4,200 ms.
  m_Source.Add("speech.wav", HandMadeWave(33600));
  // A data chunk that claims more bytes than the file holds.
  std::vector<BYTE> cut = HandMadeWave(33600);
  // 33,500 of the 33,600 claimed bytes are left. The expected length is 0, not the roughly 4,187
  // ms that the remaining bytes would make.
  cut.resize(cut.size() - 100);
  m_Source.Add("cut.wav", cut);
  struct Case {
    const char* name;
    DWORD ms;
  } cases[] = {{"speech.wav", 4200}, {"b.ogg", 1500}, {"junk.wav", 0}, {"cut.wav", 0}, {"missing.wav", 0}};
  for (const Case& c : cases) {
    // Runs before the device and the store are initialised, so the length needs neither.
    EXPECT_EQ(se::ReadSampleFileDuration(&m_Source, c.name), c.ms) << c.name;
    EXPECT_LE(m_Source.References(c.name), 0) << c.name;
  }
  // The same length as the device's sample of the file.
  InitWithDevice();
  se::CSample* sample = m_Store.Load("speech.wav", false, 0);
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->GetDuration(), 4200u);
  sample->Release();
  EXPECT_EQ(se::ReadSampleFileDuration(nullptr, "speech.wav"), 0u);
  EXPECT_EQ(se::ReadSampleFileDuration(&m_Source, nullptr), 0u);
}

// The hash starts at 0 and takes each character as h = c + 5 * h in 32 bits, with c as a signed
// byte. "ab" gives 98 + 5 * 97 = 583 and "Ab" gives 423, so case matters. "\xe9t" gives -115 + 116
// = 1.
TEST_F(SampleStoreTest, NameHash) {
  struct Case {
    const char* name;
    std::uint32_t hash;
  } cases[] = {
      {"", 0u},
      {"a", 97u},
      {"ab", 98u + 5u * 97u},
      {"Ab", 98u + 5u * 65u},
      {"\x80", 0xFFFFFF80u},                  // a signed byte: -128
      {"a\xff", 0xFFFFFFFFu + 5u * 97u},      // -1 + 5 x 97, wrapping
      {"\xe9t", 116u + 5u * 0xFFFFFFE9u},     // -23 x 5 + 116
  };
  for (const Case& c : cases) EXPECT_EQ(se::CSampleStore::HashName(c.name), c.hash) << c.name;
  // Wrapping over many characters: 13 x 'z' computed the long way.
  std::uint64_t h = 0;
  // The 64-bit sum cannot overflow, and the mask cuts it to 32 bits at each step. The value first
  // passes 32 bits at the twelfth character, so a shorter name would not test the wrapping.
  for (int i = 0; i < 13; ++i) h = (122u + 5u * h) & 0xFFFFFFFFu;
  EXPECT_EQ(se::CSampleStore::HashName("zzzzzzzzzzzzz"), static_cast<std::uint32_t>(h));
}

TEST_F(SampleStoreTest, TableGrowsBeforeThe129thName) {
  ASSERT_EQ(m_Store.Init(nullptr, &m_Source), XXX_OK);
  // Init makes no buckets; the first Load does, as the check inside the loop shows from i = 0 on.
  EXPECT_EQ(m_Store.GetBucketCount(), 0u);
  std::vector<se::CSample*> samples;
  for (int i = 0; i < 128; ++i) {
    // Put-off loads open no file, so these names need not exist in the source.
    samples.push_back(m_Store.Load(("s" + std::to_string(i) + ".wav").c_str(), true, 1));
    EXPECT_EQ(m_Store.GetBucketCount(), 127u) << i;
  }
  EXPECT_EQ(m_Store.GetEntryCount(), 128u);
  // The table holds 128 names in 127 buckets, so some already share one. The next new name grows
  // it to 2 * 127 + 1 = 255.
  samples.push_back(m_Store.Load("s128.wav", true, 1));
  EXPECT_EQ(m_Store.GetBucketCount(), 255u);
  EXPECT_EQ(m_Store.GetEntryCount(), 129u);
  // Every name is still found after the move.
  for (int i = 0; i <= 128; ++i) {
    // Growing must move entries without moving the samples, since callers hold these pointers.
    EXPECT_EQ(m_Store.Find(("s" + std::to_string(i) + ".wav").c_str()), samples[i]) << i;
  }
  for (se::CSample* sample : samples) sample->Release();
  EXPECT_EQ(m_Store.GetEntryCount(), 0u);
}

TEST_F(SampleStoreTest, NamesDifferingInCaseAreTwoEntries) {
  InitWithDevice();
  m_Source.Add("Click.wav", WaveTone(100));
  // The different lengths show which of the two files each sample was read from.
  m_Source.Add("click.wav", WaveTone(200));
  se::CSample* upper = m_Store.Load("Click.wav", false, 0);
  se::CSample* lower = m_Store.Load("click.wav", false, 0);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(upper, lower);
  EXPECT_EQ(m_Store.GetEntryCount(), 2u);
  EXPECT_EQ(upper->GetDuration(), 100u);
  EXPECT_EQ(lower->GetDuration(), 200u);
  upper->Release();
  EXPECT_EQ(m_Store.Find("click.wav"), lower);
  EXPECT_EQ(m_Store.Find("Click.wav"), nullptr);
  lower->Release();
}

TEST_F(SampleStoreTest, ReleaseDestroysEverySample) {
  InitWithDevice();
  // The pointers are dropped on purpose: the store's Release has to destroy samples whose users
  // never released them.
  ASSERT_NE(m_Store.Load("a.wav", false, 0), nullptr);
  ASSERT_NE(m_Store.Load("b.ogg", false, 1), nullptr);
  ASSERT_NE(m_Store.Load("later.wav", true, 1), nullptr);
  // Two and not three, because the put-off "later.wav" has not been used and so has no sample on
  // the device.
  EXPECT_EQ(m_Device.GetSampleCount(), 2);
  m_Store.Release();
  EXPECT_EQ(m_Device.GetSampleCount(), 0);
  EXPECT_EQ(m_Store.GetEntryCount(), 0u);
  EXPECT_EQ(m_Store.GetBucketCount(), 0u);
  // Find has to work on a table with no buckets. TearDown then releases the store a second time,
  // so Release must also accept an empty one.
  EXPECT_EQ(m_Store.Find("a.wav"), nullptr);
}

}  // namespace
