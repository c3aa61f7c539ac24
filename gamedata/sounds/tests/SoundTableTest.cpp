// The scenario's sound-descriptor overlay and its custom sound files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory/XxxContainerAlloc.h"
#include "gamedata/sounds/CustomSound.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/sounds/SoundEventTable.h"

namespace {

// Builds a minimal wave file of 48 bytes: 12 for the RIFF header, 24 for the format chunk and 12
// for the data chunk. The extra chunk puts 12 more in front of the format.
std::vector<BYTE> Wave(WORD channels, DWORD rate, WORD bits, bool extraChunk = false) {
  std::vector<BYTE> bytes;
  auto put32 = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  auto put16 = [&](WORD v) {
    bytes.push_back(static_cast<BYTE>(v));
    bytes.push_back(static_cast<BYTE>(v >> 8));
  };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  tag("RIFF");
  // The RIFF size stays 0, so the accepted cases also show that the check doesn't depend on it.
  put32(0);
  tag("WAVE");
  if (extraChunk) {
    tag("LIST");
    // RIFF chunks are padded to an even length, so a size of 3 is followed by four bytes. A reader
    // that forgets the padding byte lands one byte early and misses the format chunk.
    put32(3);
    bytes.insert(bytes.end(), {1, 2, 3, 0});
  }
  tag("fmt ");
  put32(16);
  // Format tag 1 is plain PCM.
  put16(1);
  put16(channels);
  put32(rate);
  // For 44100 Hz, 2 channels and 16 bits this gives 176400 bytes per second, and the next field 4
  // bytes per sample frame.
  put32(rate * channels * bits / 8);
  put16(static_cast<WORD>(channels * bits / 8));
  put16(bits);
  tag("data");
  put32(4);
  put32(0);
  return bytes;
}

// The table frees its buffers with XxxFree, so a vector's memory can't be handed over; the bytes
// are copied into a block from the matching allocator.
BYTE* Owned(const std::vector<BYTE>& bytes) {
  BYTE* data = static_cast<BYTE*>(XxxContainerAlloc(bytes.size(), 0, 1, false));
  std::memcpy(data, bytes.data(), bytes.size());
  return data;
}

// Gives every test 40 game events with identifiers 100 to 139, each with one sound item numbered
// 5000 to 5039, so event i is found from either number.
class SoundTable : public ::testing::Test {
 protected:
  void SetUp() override {
    for (DWORD i = 0; i < 40; ++i) {
      SoundDesc desc;
      desc.dwUniqueId = 100 + i;
      SSoundItem item;
      item.dwUniqueId = 5000 + i;
      desc.AppendSound(item);
      events.Add(desc);
    }
  }
  CSoundEventTable events;
};

}  // namespace

// InitFromGameData is left out on purpose: the overlay is empty and must pass on the game's own
// records, at the same addresses.
TEST_F(SoundTable, WithoutOwnRecordsTheGameDataAnswers) {
  CSoundDescTable table(&events);
  EXPECT_EQ(table.GetByIndex(3), events.GetAt(3));
  EXPECT_EQ(table.FindByUniqueId(105), events.GetAt(5));
  EXPECT_EQ(table.FindIndexById(100), 1);
  EXPECT_EQ(table.FindIndexById(7), 0);
}

TEST_F(SoundTable, InitCopiesEveryEventAndIndexesTheSamples) {
  CSoundDescTable table(&events);
  table.InitFromGameData(nullptr);
  ASSERT_EQ(table.GetCount(), 40);
  for (int i = 0; i < 40; ++i) {
    // Different addresses but equal identifiers show that these are copies.
    EXPECT_NE(table.GetByIndex(i), events.GetAt(i));
    EXPECT_EQ(table.GetByIndex(i)->pTemplate, events.GetAt(i));
    EXPECT_EQ(table.GetByIndex(i)->dwUniqueId, events.GetAt(i)->dwUniqueId);
  }
  EXPECT_EQ(table.FindIndexById(100), 1);
  // The index must lead to the item in the game's record, not to the one in the copy.
  EXPECT_EQ(table.FindSample(5007), &events.GetAt(7)->sounds[0]);
  EXPECT_EQ(table.FindSample(1), nullptr);
  EXPECT_EQ(table.m_SampleIndex.GetBucketCount(), 127);
}

TEST_F(SoundTable, SampleIndexGrowsPast127Entries) {
  CSoundDescTable table(nullptr);
  SSoundItem item;
  // The entries share one item because the count alone matters here. Keys 0 to 127 make 128
  // entries, which still fit 127 buckets; the 129th makes the map grow to 255, twice 127 plus 1.
  for (DWORD i = 0; i < 128; ++i) table.m_SampleIndex.Set(i, &item);
  EXPECT_EQ(table.m_SampleIndex.GetBucketCount(), 127);
  table.m_SampleIndex.Set(500, &item);
  EXPECT_EQ(table.m_SampleIndex.GetBucketCount(), 255);
}

TEST_F(SoundTable, NewSoundsTakeTheNextIdentifiers) {
  CSoundDescTable table(&events);
  SoundDesc* first = table.CreateSound();
  SoundDesc* second = table.CreateSound();
  EXPECT_EQ(first->dwUniqueId, 1u);
  EXPECT_EQ(second->dwUniqueId, 2u);
  EXPECT_STREQ(first->pszName, "Unnamed sound");
  EXPECT_TRUE(first->bMadeInScenario);
  // Changed by hand, so the counter, now at 3, is out of date and has to be worked out again from
  // the records: the highest is 9, so 10 follows.
  first->dwUniqueId = 5;
  second->dwUniqueId = 9;
  table.UpdateNextId();
  EXPECT_EQ(table.m_dwNextId, 10u);
  EXPECT_TRUE(table.RemoveSound(first));
  EXPECT_EQ(table.GetByIndex(0), second);
  // Lives on the stack and was never added, so the table must refuse it without destroying it.
  SoundDesc stranger;
  EXPECT_FALSE(table.RemoveSound(&stranger));
  EXPECT_TRUE(table.RemoveSound(second));
  // With no scenario record left the highest identifier counts as 0, which gives 1.
  table.UpdateNextId();
  EXPECT_EQ(table.m_dwNextId, 1u);
}

TEST(SoundTableWave, AcceptedFormats) {
  struct Case {
    WORD channels;
    DWORD rate;
    WORD bits;
    bool accepted;
  } cases[] = {
      {2, 44100, 16, true}, {1, 22050, 16, true},  {2, 22050, 16, false},
      {1, 44100, 16, false}, {2, 44100, 8, false}, {1, 22050, 8, false},
  };
  for (const Case& c : cases) {
    // Mono cases carry the extra chunk, so the accepted one at 22050 Hz also proves that an
    // odd-sized chunk before the format is skipped properly.
    std::vector<BYTE> bytes = Wave(c.channels, c.rate, c.bits, c.channels == 1);
    EXPECT_EQ(IsAcceptedCustomSound(bytes.data(), static_cast<DWORD>(bytes.size())), c.accepted)
        << c.channels << " " << c.rate << " " << c.bits;
  }
}

TEST(SoundTableWave, TruncatedOrForeignDataIsRefused) {
  std::vector<BYTE> bytes = Wave(2, 44100, 16);
  // The format chunk ends at byte 36 (12 + 8 + 16), so every shorter prefix cuts into it or the
  // headers before it.
  for (DWORD cut = 0; cut < 36; ++cut) EXPECT_FALSE(IsAcceptedCustomSound(bytes.data(), cut)) << cut;
  std::vector<BYTE> huge = bytes;
  // Bytes 16 and 17 are the low half of the little-endian chunk size, which turns from 16 into
  // 65535 in a file of 48 bytes.
  huge[16] = 0xFF;  // a format chunk larger than the data
  huge[17] = 0xFF;
  EXPECT_FALSE(IsAcceptedCustomSound(huge.data(), static_cast<DWORD>(huge.size())));
  std::vector<BYTE> foreign = bytes;
  // Offset 8 holds the form type, so the file remains a RIFF container but no longer a wave.
  std::memcpy(foreign.data() + 8, "AVI ", 4);
  EXPECT_FALSE(IsAcceptedCustomSound(foreign.data(), static_cast<DWORD>(foreign.size())));
}

TEST_F(SoundTable, CustomFilesByNameIgnoringCase) {
  CSoundDescTable table(&events);
  const std::vector<BYTE> good = Wave(2, 44100, 16);
  EXPECT_TRUE(table.AddCustomSoundData("Boom.wav", Owned(good), static_cast<DWORD>(good.size())));
  ASSERT_NE(table.FindCustomSound("BOOM.WAV"), nullptr);
  EXPECT_EQ(table.FindCustomSound("boom.wav")->dwSize, good.size());
  // The same header check as a file: foreign data is refused (and freed).
  const std::vector<BYTE> bad = Wave(2, 22050, 16);
  EXPECT_FALSE(table.AddCustomSoundData("bad.wav", Owned(bad), static_cast<DWORD>(bad.size())));
  EXPECT_FALSE(table.AddCustomSoundData("none.wav", nullptr, 5));
  EXPECT_EQ(table.FindCustomSound("bad.wav"), nullptr);

  BYTE* data = nullptr;
  DWORD size = 0;
  EXPECT_TRUE(table.TakeCustomSound("boom.WAV", &data, &size));
  EXPECT_EQ(size, good.size());
  // Taking the sound made the test its owner. The node stays behind without bytes, so the next
  // take and find must treat the name as absent.
  XxxFree(data);
  EXPECT_FALSE(table.TakeCustomSound("boom.wav", &data, &size));
  EXPECT_EQ(table.FindCustomSound("boom.wav"), nullptr);

  EXPECT_TRUE(table.AddCustomSoundData("x.wav", Owned(good), static_cast<DWORD>(good.size())));
  // Replaces the entry stored as x.wav. One removal then leaves nothing, which shows that the two
  // spellings never made two entries.
  EXPECT_TRUE(table.AddCustomSoundData("X.WAV", Owned(good), static_cast<DWORD>(good.size())));
  EXPECT_TRUE(table.RemoveCustomSound("x.wav"));
  EXPECT_FALSE(table.RemoveCustomSound("x.wav"));
}

TEST_F(SoundTable, CustomSoundFilesAreReadAndChecked) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool accepted;
  } cases[] = {{"ok.wav", Wave(2, 44100, 16), true}, {"mono44.wav", Wave(1, 44100, 16), false}, {"empty.wav", {}, false}};
  // One table serves all cases, so ok.wav is still stored when InitFromGameData runs below and
  // must drop it.
  CSoundDescTable table(&events);
  for (const Case& c : cases) {
    const std::string path = dir + "/hq_" + c.name;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!c.bytes.empty()) std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
    std::fclose(f);
    EXPECT_EQ(table.AddCustomSoundFile(c.name, path.c_str()), c.accepted) << c.name;
    EXPECT_EQ(table.FindCustomSound(c.name) != nullptr, c.accepted) << c.name;
    std::remove(path.c_str());
  }
  // A file that can't be opened must come back as false, not as an exception.
  EXPECT_FALSE(table.AddCustomSoundFile("missing.wav", (dir + "/hq_no_such_file.wav").c_str()));
  table.InitFromGameData(nullptr);
  EXPECT_EQ(table.FindCustomSound("ok.wav"), nullptr);
}

namespace {

// Each field the editor compares with the game's record makes the copy
// modified on its own, and says so by its name; the name does not.
TEST(SoundDescModified, EachComparedFieldAloneMakesTheCopyModified) {
  SoundDesc game;
  SSoundItem item;
  item.dwUniqueId = 7;
  game.AppendSound(item);
  struct Case {
    const char* field;
    void (*change)(SoundDesc&);
  };
  const Case cases[] = {
      {"fVolume", [](SoundDesc& d) { d.fVolume = 0.5f; }},
      {"dwFadeIn", [](SoundDesc& d) { d.dwFadeIn = 1; }},
      {"dwFadeOut", [](SoundDesc& d) { d.dwFadeOut = 301; }},
      {"bLoop", [](SoundDesc& d) { d.bLoop = !d.bLoop; }},
      {"bLoopDependOnTime", [](SoundDesc& d) { d.bLoopDependOnTime = !d.bLoopDependOnTime; }},
      {"ChannelType", [](SoundDesc& d) { d.ChannelType = d.ChannelType + 1; }},
      {"fMinDistance", [](SoundDesc& d) { d.fMinDistance = 1.0f; }},
      {"fMaxDistance", [](SoundDesc& d) { d.fMaxDistance = 1.0f; }},
      {"fCutoffDistance", [](SoundDesc& d) { d.fCutoffDistance = 1.0f; }},
      {"bMuteAtMaxDistance", [](SoundDesc& d) { d.bMuteAtMaxDistance = !d.bMuteAtMaxDistance; }},
      {"sounds", [](SoundDesc& d) { d.sounds[0].dwUniqueId = 8; }},
      {"sounds", [](SoundDesc& d) { d.AppendSound(SSoundItem{}); }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.field);
    // A fresh copy for each case keeps one change from hiding that another goes unnoticed.
    SoundDesc copy = game;
    // Without this the copy would be compared with the static defaults instead of this game
    // record.
    copy.pTemplate = &game;
    copy.pszName = "Renamed";
    EXPECT_FALSE(copy.IsModified());
    test.change(copy);
    EXPECT_TRUE(copy.IsModified());
    EXPECT_TRUE(copy.IsFieldModified(test.field));
  }
}

}  // namespace
