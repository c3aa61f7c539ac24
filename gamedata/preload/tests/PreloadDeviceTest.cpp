// The preload on the recording 3-D device and a sample store without a
// sound device: each distinct object and sound file is read once, every
// requester gets an instance or the shared sample with its reference.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/objects/W3ObjectManager.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/preload/PreloadDevice.h"
#include "gamedata/preload/ResourceCollector.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameDataTables.h"
#include "sound/engine/SampleStore.h"

namespace {

// A mono 16-bit PCM WAV file of `samples` silent samples at 22,050 Hz,
// written from the byte layout.
std::vector<BYTE> SilentWave(DWORD samples) {
  std::vector<BYTE> bytes;
  auto text = [&bytes](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
  auto word = [&bytes](DWORD v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  const DWORD data = samples * 2;
  text("RIFF");
  word(36 + data, 4);
  text("WAVE");
  text("fmt ");
  word(16, 4);
  word(1, 2);          // PCM
  word(1, 2);          // channels
  word(22050, 4);      // rate
  word(22050 * 2, 4);  // bytes per second
  word(2, 2);          // block
  word(16, 2);         // bits
  text("data");
  word(data, 4);
  bytes.resize(bytes.size() + data, 0);
  return bytes;
}

class CPreloadDeviceTest : public W3ObjectFixture {
 protected:
  void SetUp() override {
    W3ObjectFixture::SetUp();
    m_Main.Put("knight.gobj", ObjectFileOf(ModelWithValue(1)));
    m_Tables.m_ObjectPaths.Add(CXxxString("knight.gobj"));
    m_Tables.m_ObjectPaths.Add(CXxxString("missing.gobj"));
    m_Main.Put("default.gobj", ObjectFileOf(ModelWithValue(2)));
    ASSERT_EQ(m_pDevice->LoadObject(&m_pDefault, &m_Main, "default.gobj", true, 0, false, nullptr), XXX_OK);
    m_pDefaultInstance = m_pDefault->AddInstance();
  }
  SPreloadCollectorSetup CollectorSetup(IPreloadServices* services) {
    SPreloadCollectorSetup setup;
    setup.pServices = services;
    setup.pTables = &m_Tables;
    setup.pSeasonSource = &m_Main;
    return setup;
  }

  CGameDataTables m_Tables;
  CW3Object* m_pDefault = nullptr;
  CW3ObjectInstance* m_pDefaultInstance = nullptr;
};

TEST_F(CPreloadDeviceTest, TwoTypesNamingOneObjectGetTwoInstancesOfOneLoad) {
  CDevicePreloadServices services(m_pDevice, nullptr, nullptr, m_pDefaultInstance);
  CResourceCollector collector(CollectorSetup(&services));
  SVisualItem first;
  SVisualItem second;
  SVisualItem missing;
  first.iW3ObjectIndex = second.iW3ObjectIndex = 1;
  missing.iW3ObjectIndex = 2;
  collector.AddVisualItem(first, true, false);
  collector.AddVisualItem(second, true, false);
  collector.AddVisualItem(missing, true, false);
  const int readsBefore = m_Main.m_nReads;
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  EXPECT_EQ(m_Main.m_nReads - readsBefore, 1);
  ASSERT_NE(first.pObject, nullptr);
  ASSERT_NE(second.pObject, nullptr);
  EXPECT_NE(first.pObject, second.pObject);
  ASSERT_NE(first.pObject->pObject, nullptr);
  EXPECT_EQ(first.pObject->pObject, second.pObject->pObject);
  EXPECT_NE(first.pObject->pObject, m_pDefault);
  EXPECT_TRUE(first.pObject->pObject->IsRealized());
  // The file the source lacks shows the default object.
  ASSERT_NE(missing.pObject, nullptr);
  EXPECT_EQ(missing.pObject->pObject, m_pDefault);
  // The device's texture level is back at 1.
  EXPECT_EQ(m_pDevice->m_nTextureDetail, 1);
}

// The game's files lie in the data folder, not under the season's folders
// the records' source looks in: a record's object, dynamic or not, is read
// from the folder once, its instance is there at once, and a later load
// of the name (the world's own binding) gets the same working object.
TEST_F(CPreloadDeviceTest, AnObjectOnlyTheDataFolderHasIsPreloadedFromTheFolder) {
  CObjectFileSource season;
  CObjectFileSource folder;
  folder.Put("knight.gobj", ObjectFileOf(ModelWithValue(3)));
  m_Tables.m_ObjectPaths.Add(CXxxString("head.gobj"));
  folder.Put("head.gobj", ObjectFileOf(ModelWithValue(4)));
  CDevicePreloadServices services(m_pDevice, nullptr, nullptr, nullptr, &folder);
  SPreloadCollectorSetup setup = CollectorSetup(&services);
  setup.pSeasonSource = &season;
  CResourceCollector collector(setup);
  SVisualItem body;
  SVisualItem head;
  body.iW3ObjectIndex = 1;
  head.iW3ObjectIndex = 3;
  collector.AddVisualItem(body, true, false);
  collector.AddVisualItem(head, true, true);
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  for (SVisualItem* item : {&body, &head}) {
    ASSERT_NE(item->pObject, nullptr);
    ASSERT_NE(item->pObject->pObject, nullptr);
    EXPECT_TRUE(item->pObject->pObject->IsLoaded());
    EXPECT_FALSE(item->pObject->pObject->HasLoadFailed());
  }
  EXPECT_EQ(folder.m_nReads, 2);
  EXPECT_EQ(season.m_nReads, 0);
  CW3Object* again = nullptr;
  ASSERT_EQ(m_pDevice->LoadObject(&again, &season, "head.gobj", true, 0, false, &folder), XXX_OK);
  EXPECT_EQ(again, head.pObject->pObject);
  EXPECT_NE(again->AddInstance(), nullptr);
  EXPECT_EQ(folder.m_nReads, 2);
}

TEST_F(CPreloadDeviceTest, ADeviceWithoutItsObjectManagerEndsThePreloadWithTheCode) {
  CDevicePreloadServices services(nullptr, nullptr, nullptr, m_pDefaultInstance);
  CResourceCollector collector(CollectorSetup(&services));
  SVisualItem item;
  item.iW3ObjectIndex = 1;
  collector.AddVisualItem(item, true, false);
  EXPECT_EQ(collector.LoadObjects(), 0x80049001u);
}

// The largest texture size comes from the graphics settings' own rule: the
// detail clamped into 0 .. 2 and written back, 256, 512 or 2048 texels.
TEST_F(CPreloadDeviceTest, TheDevicesLargestTextureSizeFollowsTheGraphicsSettings) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ASSERT_EQ(g_W3Config.RegisterVariables(), XXX_OK);
  const int detail = g_pConsole->FindVariable("gfx_TextureDetail");
  ASSERT_GT(detail, 0);
  struct SCase {
    const char* pszValue;
    DWORD dwSize;
    const char* pszAfter;
  };
  const SCase cases[] = {{"-1", 256, "0"}, {"0", 256, "0"}, {"1", 512, "1"}, {"2", 2048, "2"}, {"3", 2048, "2"}};
  CDevicePreloadServices services(m_pDevice, nullptr, nullptr, m_pDefaultInstance);
  for (const SCase& c : cases) {
    ASSERT_EQ(g_pConsole->SetVariableText(detail, c.pszValue), 0u);
    m_pDevice->m_dwMaxTextureSize = 1;
    CResourceCollector collector(CollectorSetup(&services));
    ASSERT_EQ(collector.LoadObjects(), XXX_OK);
    EXPECT_EQ(m_pDevice->m_dwMaxTextureSize, c.dwSize) << c.pszValue;
    EXPECT_STREQ(g_pConsole->GetVariableString(detail), c.pszAfter) << c.pszValue;
  }
  g_W3Config.Reset();
  g_pConsole->Shutdown();
}

TEST_F(CPreloadDeviceTest, ASoundFileOfManyItemsLoadsOnceWithOneReferencePerItem) {
  m_Main.Put("horn.wav", SilentWave(2205));
  se::CSampleStore store;
  ASSERT_EQ(store.Init(nullptr, &m_Main), XXX_OK);
  CSoundEventTable events;
  for (DWORD id : {5u, 6u}) {
    SoundDesc desc;
    desc.dwUniqueId = id;
    desc.sounds.Add(SSoundItem())->iSoundIndex = "horn.wav";
    if (id == 5) desc.sounds.Add(SSoundItem())->iSoundIndex = "HORN.wav";
    events.Add(desc);
  }
  CSoundDescTable sounds(&events);
  sounds.InitFromGameData(nullptr);
  CDevicePreloadServices services(m_pDevice, &store, nullptr, m_pDefaultInstance);
  SPreloadCollectorSetup setup = CollectorSetup(&services);
  setup.pSounds = &sounds;
  {
    CResourceCollector collector(setup);
    collector.AddSoundId(5, true);
    collector.AddSoundId(6, false);
    ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  }
  EXPECT_EQ(store.GetEntryCount(), 1u);
  se::CSample* sample = sounds.FindByUniqueId(5)->sounds[0].pSample;
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sounds.FindByUniqueId(5)->sounds[1].pSample, sample);
  EXPECT_EQ(sounds.FindByUniqueId(6)->sounds[0].pSample, sample);
  EXPECT_EQ(sample->m_nRefs, 3);
  // Not dynamic: read at once, for the running game.
  EXPECT_FALSE(sample->m_bDeferred);
  EXPECT_TRUE(sample->IsLoaded());
  EXPECT_EQ(sample->m_iScope, 1);
  EXPECT_EQ(sample->GetDuration(), 100u);
}

}  // namespace
