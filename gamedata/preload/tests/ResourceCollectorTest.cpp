// The resource collector: requests by name (letter case aside), one load
// per distinct file, every slot filled, defaults for what does not load.
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "files/Console.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/preload/ResourceCollector.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameDataTables.h"

namespace {

// Each test registers requests with the Add methods and then calls LoadObjects, which loads each
// distinct name and writes the results into the items and texture pointers the callers passed in.
// Those targets must therefore stay alive and in place until LoadObjects returns. Fake services
// record the loads, texture levels and realised objects, and a recording progress keeps the phase
// lines. List indices count from 1, so objects 1 and 2 are the same knight in two spellings, 3 is
// the spark and 4 the oak.
class CResourceCollectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* path : {"units\\knight.gobj", "units\\KNIGHT.GOBJ", "fx_spark.gobj", "trees\\oak.gobj"})
      m_Tables.m_ObjectPaths.Add(CXxxString(path));
    for (const char* path : {"icons\\a.tga", "icons\\b.tga"}) m_Tables.m_TexturePaths.Add(CXxxString(path));
    m_Setup.pServices = &m_Services;
    m_Setup.pProgress = &m_Progress;
    m_Setup.pTables = &m_Tables;
    // The sources are only identities here: three addresses in a small char array that the tests
    // compare. There is no real source object behind them, so nothing may be read through these
    // pointers.
    m_Setup.pSeasonSource = reinterpret_cast<CResourceSource*>(&m_Sources[0]);
    m_Setup.pGuiSource = reinterpret_cast<CResourceSource*>(&m_Sources[1]);
    m_Setup.pParticleSource = reinterpret_cast<CResourceSource*>(&m_Sources[2]);
    // World and GUI levels differ from each other and from 1, the level set after loading, so a
    // mixed-up level shows in the results.
    m_Setup.iWorldLevel = 3;
    m_Setup.iGuiLevel = 5;
  }
  static SVisualItem Item(LONG iObject, LONG iAnim) {
    SVisualItem item;
    item.iW3ObjectIndex = iObject;
    item.iAnimIndex = iAnim;
    return item;
  }

  CGameDataTables m_Tables;
  CFakePreloadServices m_Services;
  CRecordingPreloadProgress m_Progress;
  SPreloadCollectorSetup m_Setup;
  char m_Sources[3] = {};
};

TEST_F(CResourceCollectorTest, OneNameInAnyCaseLoadsOnceAndEveryRequesterGetsItsOwnInstance) {
  CResourceCollector collector(m_Setup);
  SVisualItem first = Item(1, 0);
  SVisualItem second = Item(2, 2);
  collector.AddVisualItem(first, true, false);
  // This request differs from the first in spelling, animation and dynamic flag. It joins the
  // existing request, and its own dynamic flag is dropped.
  collector.AddVisualItem(second, true, true);
  ASSERT_EQ(collector.GetObjectRequestCount(), 1);
  const CResourceCollector::SObjectRequest* request = collector.FindObjectRequest("UNITS\\Knight.gobj");
  ASSERT_NE(request, nullptr);
  // The first request fixes the flag and the sources.
  EXPECT_FALSE(request->bDynamic);
  EXPECT_EQ(request->pSource, m_Setup.pSeasonSource);
  EXPECT_EQ(request->pSecondSource, m_Setup.pSeasonSource);
  EXPECT_EQ(request->pParticleSource, nullptr);

  // The count is stored under the first requester's spelling, the name the file is loaded by. With
  // three animations the valid indices are 0 to 2, so the second item's index 2 just fits.
  m_Services.m_AnimCounts["units\\knight.gobj"] = 3;
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  EXPECT_EQ(m_Services.CountObjectLoads("units\\knight.gobj"), 1);
  ASSERT_NE(first.pObject, nullptr);
  ASSERT_NE(second.pObject, nullptr);
  EXPECT_NE(first.pObject, second.pObject);
  EXPECT_EQ(first.pObject->pObject, m_Services.FakeObject("units\\knight.gobj"));
  EXPECT_EQ(second.pObject->pObject, first.pObject->pObject);
  EXPECT_EQ(first.pObject->lUserValue, 0);
  // The animation belongs to the instance, not to the shared object: each requester finds its own
  // index in lUserValue.
  EXPECT_EQ(second.pObject->lUserValue, 2);
  // Loaded at the world level, set back to 1 afterwards; realised once.
  EXPECT_EQ(m_Services.m_ObjectLoads[0].iTextureLevel, 3);
  EXPECT_EQ(m_Services.m_TextureLevels.back(), 1);
  EXPECT_EQ(m_Services.m_Realized, std::vector<std::string>{"units\\knight.gobj"});
}

TEST_F(CResourceCollectorTest, ObjectIndicesOutsideTheListRegisterNothing) {
  CResourceCollector collector(m_Setup);
  // The list holds four paths, so 5 is the first index past its end and 0 the last one before its
  // start.
  for (LONG index : {0L, -1L, 5L, 1000L}) {
    SVisualItem item = Item(index, 0);
    collector.AddVisualItem(item, true, false);
    // The index check comes before the load flag: with the flag off, a bad index does not even get
    // the default instance, and the slot stays null.
    collector.AddVisualItem(item, false, false);
    EXPECT_EQ(item.pObject, nullptr) << index;
  }
  EXPECT_EQ(collector.GetObjectRequestCount(), 0);
  // The last index of the list is taken.
  SVisualItem last = Item(4, 0);
  collector.AddVisualItem(last, true, false);
  EXPECT_NE(collector.FindObjectRequest("trees\\oak.gobj"), nullptr);
}

TEST_F(CResourceCollectorTest, WithoutTheLoadFlagTheItemGetsTheDefaultObjectAndNothingLoads) {
  CResourceCollector collector(m_Setup);
  SVisualItem item = Item(4, 1);
  collector.AddVisualItem(item, false, false);
  // The default instance is there as soon as the item is added, before LoadObjects runs, and no
  // request is made for it.
  EXPECT_EQ(item.pObject, m_Services.GetDefaultInstance());
  EXPECT_EQ(collector.GetObjectRequestCount(), 0);
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  EXPECT_TRUE(m_Services.m_ObjectLoads.empty());
}

TEST_F(CResourceCollectorTest, ParticleObjectsTakeTheParticleSourceAndSetsTakeSubItemsInOrder) {
  CResourceCollector collector(m_Setup);
  SVisualSet set;
  set.items.push_back(Item(3, 0));
  set.items[0].subItems.resize(1);
  // The sub-item names the oak. The vectors are sized before the set is added, because the
  // collector writes into these items later and a reallocation would move them.
  set.items[0].subItems[0].iW3ObjectIndex = 4;
  collector.AddVisualSet(set, true, true);
  const CResourceCollector::SObjectRequest* spark = collector.FindObjectRequest("fx_spark.gobj");
  ASSERT_NE(spark, nullptr);
  // Both items are added with the same flags in one call, so the object's name alone decides that
  // the spark gets the particle source and the oak does not.
  EXPECT_EQ(spark->pParticleSource, m_Setup.pParticleSource);
  EXPECT_TRUE(spark->bDynamic);
  const CResourceCollector::SObjectRequest* oak = collector.FindObjectRequest("trees\\oak.gobj");
  ASSERT_NE(oak, nullptr);
  EXPECT_EQ(oak->pParticleSource, nullptr);
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  EXPECT_NE(set.items[0].subItems[0].pObject, nullptr);
  // Dynamic objects are not realised.
  EXPECT_TRUE(m_Services.m_Realized.empty());
}

TEST_F(CResourceCollectorTest, AnAnimationIndexThatDoesNotFitGivesEveryRequesterTheDefaultObject) {
  // All requesters of a file share one outcome, so a single bad index also takes the real object
  // from the item that asked for animation 0. The check applies to objects that are not dynamic
  // and have at least one animation.
  struct SCase {
    LONG iAnimCount;
    LONG iBadIndex;
    bool bDynamic;
    bool bDefault;
  };
  const SCase cases[] = {
      {3, 3, false, true},   // one past the last animation
      {3, -1, false, true},  // negative
      {3, 2, false, false},  // the last animation
      {0, 7, false, false},  // an object without animations takes any
      {3, 3, true, false},   // dynamic requests are not checked
  };
  for (const SCase& c : cases) {
    // New services for each case keep the animation counts and recorded loads of one case out of
    // the next.
    CFakePreloadServices services;
    SPreloadCollectorSetup setup = m_Setup;
    setup.pServices = &services;
    services.m_AnimCounts["units\\knight.gobj"] = c.iAnimCount;
    CResourceCollector collector(setup);
    SVisualItem good = Item(1, 0);
    SVisualItem bad = Item(1, c.iBadIndex);
    collector.AddVisualItem(good, true, c.bDynamic);
    collector.AddVisualItem(bad, true, c.bDynamic);
    ASSERT_EQ(collector.LoadObjects(), XXX_OK);
    const std::string what = std::to_string(c.iAnimCount) + "/" + std::to_string(c.iBadIndex);
    CW3Object* expected = c.bDefault ? services.DefaultObject() : services.FakeObject("units\\knight.gobj");
    EXPECT_EQ(good.pObject->pObject, expected) << what;
    EXPECT_EQ(bad.pObject->pObject, expected) << what;
    // The default object's instances show animation 0.
    EXPECT_EQ(bad.pObject->lUserValue, c.bDefault ? 0 : c.iBadIndex) << what;
  }
}

TEST_F(CResourceCollectorTest, AMissingObjectFileGivesTheDefaultAndTheLoadGoesOn) {
  m_Services.m_MissingFiles.insert("units\\knight.gobj");
  CResourceCollector collector(m_Setup);
  // Animation 1 is asked for so that the 0 found after loading proves the index was reset for the
  // default object, not just carried over.
  SVisualItem missing = Item(1, 1);
  SVisualItem oak = Item(4, 0);
  collector.AddVisualItem(missing, true, false);
  collector.AddVisualItem(oak, true, false);
  // A missing file is not an error of the load, unlike a failing loader, whose code ends it.
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  EXPECT_EQ(missing.pObject->pObject, m_Services.DefaultObject());
  EXPECT_EQ(missing.pObject->lUserValue, 0);
  EXPECT_EQ(oak.pObject->pObject, m_Services.FakeObject("trees\\oak.gobj"));
}

TEST_F(CResourceCollectorTest, TheObjectLoadersFailureEndsTheLoadWithItsCode) {
  m_Services.m_dwLoaderFailure = 0x80049001u;
  m_Services.m_strLoaderFailureName = "units\\knight.gobj";
  CResourceCollector collector(m_Setup);
  SVisualItem item = Item(1, 0);
  CW3Texture* texture = nullptr;
  collector.AddVisualItem(item, true, false);
  // Objects are loaded before textures, so this request is still waiting when the knight fails.
  collector.AddTextureByIndex(1, &texture, m_Setup.pSeasonSource, false);
  EXPECT_EQ(collector.LoadObjects(), 0x80049001u);
  // Nothing after the failing request is loaded; the level is set back.
  EXPECT_TRUE(m_Services.m_TextureLoads.empty());
  // The slot keeps the null it was initialised with; after an aborted load it does not get the
  // default texture either.
  EXPECT_EQ(texture, nullptr);
  EXPECT_EQ(m_Services.m_TextureLevels.back(), 1);
}

TEST_F(CResourceCollectorTest, TextureIndicesOutsideTheListStoreNullAndRegisterNothing) {
  CResourceCollector collector(m_Setup);
  // A slot that is not null beforehand shows that the collector really writes null for a bad
  // index. For objects, a bad index leaves the slot alone.
  CW3Texture* marker = m_Services.FakeTexture("marker");
  // Only two textures are listed, so 3 is the first index past the end.
  for (LONG index : {0L, -4L, 3L, 99L}) {
    CW3Texture* slot = marker;
    collector.AddTextureByIndex(index, &slot, m_Setup.pGuiSource, true);
    EXPECT_EQ(slot, nullptr) << index;
  }
  EXPECT_EQ(collector.GetTextureRequestCount(), 0);
  CW3Texture* world = nullptr;
  CW3Texture* gui = nullptr;
  collector.AddTextureByIndex(1, &world, m_Setup.pSeasonSource, false);
  collector.AddTextureByIndex(2, &gui, m_Setup.pGuiSource, true);
  // The last argument of AddTextureByIndex picks the level: false takes the world's 3, true the
  // GUI's 5.
  EXPECT_EQ(collector.FindTextureRequest("icons\\a.tga")->iLevel, 3);
  EXPECT_EQ(collector.FindTextureRequest("icons\\b.tga")->iLevel, 5);
  EXPECT_TRUE(collector.FindTextureRequest("ICONS\\B.TGA")->bGui);
}

TEST_F(CResourceCollectorTest, ALaterTextureRequestKeepsTheFirstLevelSourceAndFlag) {
  CResourceCollector collector(m_Setup);
  CW3Texture* first = nullptr;
  CW3Texture* second = nullptr;
  collector.AddTexture("Terrain\\Grass.tga", 2, &first, m_Setup.pSeasonSource, false);
  collector.AddTexture("terrain\\grass.TGA", 7, &second, m_Setup.pGuiSource, true);
  // A null slot is allowed: the texture is requested, but there is no place to write the result.
  // That is why three calls leave only two slots in the request.
  collector.AddTexture("terrain\\grass.tga", 9, nullptr, m_Setup.pGuiSource, true);
  const CResourceCollector::STextureRequest* request = collector.FindTextureRequest("terrain\\grass.tga");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->iLevel, 2);
  EXPECT_EQ(request->pSource, m_Setup.pSeasonSource);
  EXPECT_FALSE(request->bGui);
  EXPECT_TRUE(request->bDefaultOnFailure);
  EXPECT_EQ(request->slots.size(), 2u);
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  ASSERT_EQ(m_Services.m_TextureLoads.size(), 1u);
  // The name passed to the loader keeps the letter case of the first request, although later
  // lookups ignore case.
  EXPECT_EQ(m_Services.m_TextureLoads[0].strName, "Terrain\\Grass.tga");
  EXPECT_EQ(m_Services.m_TextureLoads[0].iLevel, 2);
  EXPECT_EQ(first, m_Services.FakeTexture("Terrain\\Grass.tga"));
  EXPECT_EQ(second, first);
}

TEST_F(CResourceCollectorTest, ATextureThatFailsGetsTheDefaultAndTheLoopGoesOn) {
  m_Services.m_MissingFiles.insert("icons\\a.tga");
  CResourceCollector collector(m_Setup);
  CW3Texture* a = nullptr;
  CW3Texture* b = nullptr;
  collector.AddTextureByIndex(1, &a, m_Setup.pGuiSource, true);
  collector.AddTextureByIndex(2, &b, m_Setup.pGuiSource, true);
  EXPECT_EQ(collector.LoadObjects(), XXX_OK);
  // The failed attempt is recorded too, so 2 means that the second texture was still tried after
  // the first one failed.
  EXPECT_EQ(m_Services.m_TextureLoads.size(), 2u);
  EXPECT_EQ(a, m_Services.GetDefaultTexture());
  EXPECT_EQ(b, m_Services.FakeTexture("icons\\b.tga"));
}

TEST_F(CResourceCollectorTest, TheProgressSeesThePhasesWithTheirCounts) {
  CResourceCollector collector(m_Setup);
  SVisualItem knight = Item(1, 0);
  SVisualItem oak = Item(4, 0);
  CW3Texture* texture = nullptr;
  collector.AddVisualItem(knight, true, false);
  collector.AddVisualItem(oak, true, false);
  collector.AddTextureByIndex(1, &texture, m_Setup.pSeasonSource, false);
  ASSERT_EQ(collector.LoadObjects(), XXX_OK);
  const std::vector<std::string> expected = {"Loading objects 2", "Loading textures 1", "Finalizing objects 2"};
  EXPECT_EQ(m_Progress.m_Lines, expected);
  // Each object and texture loaded and each object finalized is one step: 2 + 1 + 2 = 5.
  EXPECT_EQ(m_Progress.m_iSteps, 5);
  // The texture detail is applied once, before the first object loads;
  // without registered settings compression is on while the textures load.
  EXPECT_EQ(m_Services.m_iTextureDetailApplied, 1);
  EXPECT_EQ(m_Services.m_iObjectLoadsBeforeDetail, 0);
  // The switch is set twice: on before the textures and off again after them.
  EXPECT_EQ(m_Services.m_Compress, (std::vector<bool>{true, false}));
}

TEST_F(CResourceCollectorTest, TheCompressionSwitchFollowsItsSettingWhileTheTexturesLoad) {
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  IConsole* console = GetGameConsole();
  int compress = -1;
  // The console stores the new variable's index in compress, and the loop below uses it to change
  // the value.
  console->RegisterVariable("gfx_CompressTextures", "1", 0, nullptr, nullptr, &compress);
  struct SCase {
    const char* pszValue;
    std::vector<bool> switches;
  };
  // The pairs are the switch before and after the textures. Any of the tested values other than 0
  // turns compression on, so "2" behaves like "1", and the second entry is off in each case.
  const SCase cases[] = {{"0", {false, false}}, {"1", {true, false}}, {"2", {true, false}}};
  for (const SCase& c : cases) {
    console->SetVariable(compress, "%s", c.pszValue);
    CFakePreloadServices services;
    SPreloadCollectorSetup setup = m_Setup;
    setup.pServices = &services;
    CResourceCollector collector(setup);
    // No texture is requested here, yet the switch is still set both times.
    ASSERT_EQ(collector.LoadObjects(), XXX_OK);
    EXPECT_EQ(services.m_Compress, c.switches) << c.pszValue;
  }
  // The console is global, so it is shut down here; otherwise the tests that expect the behaviour
  // without registered settings would find this one's variable.
  g_pConsole->Shutdown();
}

// Adds a table of three sound descriptors to the collector's setup. Positions count from 1 in the
// order added, so 1, 2 and 3 stand for the ids 10, 20 and 30. The base SetUp runs first and fills
// m_Setup, which then only needs its sound table.
class CCollectorSoundTest : public CResourceCollectorTest {
 protected:
  void SetUp() override {
    CResourceCollectorTest::SetUp();
    // Descriptor 10 with two variants of one file, 20 with the same file
    // and another, 30 without files.
    const char* files[3][2] = {{"hit.wav", "HIT.wav"}, {"hit.wav", "miss.wav"}, {"", nullptr}};
    const DWORD ids[3] = {10, 20, 30};
    for (int d = 0; d < 3; ++d) {
      SoundDesc desc;
      desc.dwUniqueId = ids[d];
      for (const char* file : files[d]) {
        // A null entry means there is no second variant, so descriptor 30 ends up with one item.
        if (file == nullptr) continue;
        SSoundItem* item = desc.sounds.Add(SSoundItem());
        item->iSoundIndex = file;
      }
      m_Events.Add(desc);
    }
    // The events have to be complete before this call, since the descriptors are looked up in
    // m_Sounds afterwards.
    m_Sounds.InitFromGameData(nullptr);
    m_Setup.pSounds = &m_Sounds;
  }
  CSoundEventTable m_Events;
  // Holds the address of m_Events, so the declaration order of these two members matters.
  CSoundDescTable m_Sounds{&m_Events};
};

TEST_F(CCollectorSoundTest, AFileRequestedDynamicallyAndNotLoadsNotDynamicallyWithOneReferencePerItem) {
  // For sounds the dynamic flag is combined over all requests, unlike objects and textures, where
  // the first request decides. The file loads dynamically only if every requester asks for that:
  // true with false gives false in either order, and only true with true gives true.
  struct SCase {
    bool bFirst;
    bool bSecond;
    bool bDynamic;
  };
  for (const SCase c : {SCase{true, false, false}, SCase{false, true, false}, SCase{true, true, true},
                        SCase{false, false, false}}) {
    CFakePreloadServices services;
    SPreloadCollectorSetup setup = m_Setup;
    setup.pServices = &services;
    CResourceCollector collector(setup);
    collector.AddSoundId(10, c.bFirst);
    collector.AddSoundId(20, c.bSecond);
    // Four items in two descriptors name only two distinct files, since "hit.wav" and "HIT.wav"
    // count as one.
    ASSERT_EQ(collector.GetSoundRequestCount(), 2);
    const CResourceCollector::SSoundRequest* hit = collector.FindSoundRequest("hit.wav");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->bDynamic, c.bDynamic);
    ASSERT_EQ(collector.LoadObjects(), XXX_OK);
    ASSERT_EQ(services.m_SampleLoads.size(), 2u);
    for (const CFakePreloadServices::SSampleLoad& load : services.m_SampleLoads) {
      if (load.strName == "hit.wav") {
        EXPECT_EQ(load.bDynamic, c.bDynamic);
      }
    }
    se::CSample* sample = services.FakeSample("hit.wav");
    // Each item that gets the sample holds its own reference: two variants in descriptor 10 and
    // one in descriptor 20 make 3, although the file was loaded once.
    EXPECT_EQ(services.m_SampleRefs[sample], 3);
    EXPECT_EQ(m_Sounds.FindByUniqueId(10)->sounds[0].pSample, sample);
    EXPECT_EQ(m_Sounds.FindByUniqueId(10)->sounds[1].pSample, sample);
    EXPECT_EQ(m_Sounds.FindByUniqueId(20)->sounds[0].pSample, sample);
    EXPECT_EQ(m_Sounds.FindByUniqueId(20)->sounds[1].pSample, services.FakeSample("miss.wav"));
  }
}

TEST_F(CCollectorSoundTest, IndicesAndIdentifiersWithoutADescriptorRegisterNothing) {
  CResourceCollector collector(m_Setup);
  // Positions run from 1 to 3 here, so 0 and 4 are the nearest ones outside the table.
  for (int index : {0, -1, 4, 100}) collector.AddSoundDesc(index, false);
  collector.AddSoundId(99, false);
  collector.AddSoundId(30, false);  // a descriptor whose item has no file
  EXPECT_EQ(collector.GetSoundRequestCount(), 0);
  // Position 3 is descriptor 30 again, reached by position instead of id, with the same result.
  collector.AddSoundDesc(3, false);
  EXPECT_EQ(collector.GetSoundRequestCount(), 0);
  // Position 2 is descriptor 20 with "hit.wav" and "miss.wav", so the count goes from 0 to 2. This
  // shows that the earlier zeros came from the input and not from a collector that ignores sounds.
  collector.AddSoundDesc(2, false);
  EXPECT_EQ(collector.GetSoundRequestCount(), 2);
}

}  // namespace
