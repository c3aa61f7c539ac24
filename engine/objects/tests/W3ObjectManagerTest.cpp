/*
 * Checks how the device's object calls and the manager behind them share, count, reload and
 * destroy CW3Object instances. A test puts file bytes on a CObjectFileSource, loads through the
 * device, then reads entry and use counts, object state and the device's resource list. The
 * provider's open count tells a table hit from a fresh read. Name and group together identify an
 * entry, and an empty group optional addresses all groups. Loaded objects belong to the manager,
 * so once it destroys one its pointer may be compared but not followed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/objects/W3ObjectManager.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

class W3ObjectManagerTest : public W3ObjectFixture {
 protected:
  // Asked of the device on each call, because RecreateObjectManager replaces the manager and
  // Shutdown leaves the device with none.
  CW3ObjectManager* Manager() { return m_pDevice->GetObjectManager(); }
  // Each successful call adds one use to the entry of this name and group. With deferred set the
  // file is not opened yet, so a name without a file loads too.
  CW3Object* Load(const char* name, INT_PTR group, bool deferred = false) {
    CW3Object* object = nullptr;
    EXPECT_EQ(m_pDevice->LoadObject(&object, &m_Main, name, true, group, deferred, nullptr), XXX_OK) << name;
    return object;
  }
  // Progress callback for the passes; context has to be the address of a std::vector<float>, since
  // the cast is unchecked.
  static void Record(void* context, float progress) {
    static_cast<std::vector<float>*>(context)->push_back(progress);
  }
};

TEST_F(W3ObjectManagerTest, DeviceInitMakesTheManagerAsAResource) {
  ASSERT_NE(Manager(), nullptr);
  EXPECT_TRUE(InResourceList(Manager()));
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  // With an empty table both calls have to count as success.
  EXPECT_EQ(Manager()->ReleaseDeviceData(), XXX_OK);
  EXPECT_EQ(Manager()->RestoreDeviceData(), XXX_OK);
}

TEST_F(W3ObjectManagerTest, OneNameTwiceIsOneObjectUntilItsLastRelease) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  CW3Object* first = Load("a.gobj", 1);
  CW3Object* second = Load("a.gobj", 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_EQ(Manager()->GetUseCount(first), 2);
  // One open for two loads: the second was answered from the table.
  EXPECT_EQ(m_Main.m_nOpens, 1);
  // Release on the object and ReleaseObject on the device lower the same count: 2 to 1 here, then
  // 1 to 0, which removes the entry and destroys the object.
  EXPECT_EQ(first->Release(), XXX_OK);
  EXPECT_EQ(Manager()->GetUseCount(first), 1);
  EXPECT_EQ(Manager()->GetEntryCount(), 1);
  EXPECT_EQ(m_pDevice->ReleaseObject(second), XXX_OK);
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  // The object is gone by now; InResourceList compares addresses without following the one it is
  // given.
  EXPECT_FALSE(InResourceList(first));
  CW3Object* third = Load("a.gobj", 1);
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(m_Main.m_nOpens, 2);
  EXPECT_EQ(Manager()->GetUseCount(third), 1);
}

TEST_F(W3ObjectManagerTest, GroupsAndCaseMakeDifferentObjects) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  // Differs from the first name in case alone and has its own value, so a lookup that ignored case
  // would show in GetModelValue.
  m_Main.Put("A.gobj", ObjectFileOf(ModelWithValue(2)));
  CW3Object* inOne = Load("a.gobj", 1);
  CW3Object* inTwo = Load("a.gobj", 2);
  CW3Object* upper = Load("A.gobj", 1);
  EXPECT_NE(inOne, inTwo);
  EXPECT_NE(inOne, upper);
  EXPECT_EQ(Manager()->GetEntryCount(), 3);
  EXPECT_EQ(inTwo->GetGroup(), 2);
  EXPECT_EQ(upper->GetModelValue(), 2);
}

TEST_F(W3ObjectManagerTest, DeleteGroupRemovesItsObjectsWhateverTheirCount) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  m_Main.Put("b.gobj", ObjectFileOf(ModelWithValue(2)));
  for (int i = 0; i < 3; ++i) Load("a.gobj", 1);
  Load("b.gobj", 1);
  CW3Object* kept = Load("a.gobj", 2);
  // (a, 1), (b, 1) and (a, 2): repeated loads add uses, not entries. The deletion below must not
  // wait for the three uses of (a, 1).
  ASSERT_EQ(Manager()->GetEntryCount(), 3);
  EXPECT_EQ(m_pDevice->DeleteObjectGroup(1, nullptr, nullptr), XXX_OK);
  EXPECT_EQ(Manager()->GetEntryCount(), 1);
  EXPECT_EQ(Manager()->GetUseCount(kept), 1);
  EXPECT_EQ(kept->GetModelValue(), 1);
  EXPECT_EQ(m_pDevice->DeleteObjectGroup(std::nullopt, nullptr, nullptr), XXX_OK);
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  EXPECT_FALSE(InResourceList(kept));
}

TEST_F(W3ObjectManagerTest, PassesReportProgressPerEntryVisited) {
  for (const char* name : {"a", "b", "c", "d"}) Load(name, 1, true);
  std::vector<float> steps;
  m_pDevice->DeleteObjectGroup(1, Record, &steps);
  // One 0 for the start, then i / 4 for entry i = 0 to 3, then 1 for the end, hence the two zeros.
  EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
  // Entries of another group count as visited but report nothing: "c" of
  // group 0 lies in bucket 99, behind "a", "b" and "d" of group 1 (buckets
  // 67, 69 and 73).
  for (const char* name : {"a", "b", "c", "d"}) Load(name, std::string(name) == "c" ? 0 : 1, true);
  steps.clear();
  // "c" is entry 3 of the 4 in bucket order, so its report is 3 / 4 = 0.75 between the start and
  // the end.
  m_pDevice->LoadAllObjects(0, Record, &steps);
  EXPECT_EQ(steps, (std::vector<float>{0.0f, 0.75f, 1.0f}));
}

TEST_F(W3ObjectManagerTest, FailedInitLeavesNothingInTheTable) {
  // A non-null start value, never followed, shows that LoadObject itself sets the output to null
  // on failure.
  CW3Object* object = reinterpret_cast<CW3Object*>(this);
  EXPECT_EQ(m_pDevice->LoadObject(&object, &m_Main, "missing.gobj", true, 1, false, nullptr), 0x80048806u);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  // Only the device's own resources remain listed.
  for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
    // The empty table alone would not prove this, since an object can be in the resource list
    // without having an entry.
    EXPECT_EQ(dynamic_cast<CW3Object*>(r), nullptr);
  }
}

TEST_F(W3ObjectManagerTest, ExceptionWhileLoadingLeavesNothingInTheTable) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  // Open now throws instead of answering null, so the failure leaves LoadObject as an exception
  // and not as a result code.
  m_Main.m_dwThrowCode = 0x80048123u;
  CW3Object* object = nullptr;
  DWORD code = 0;
  try {
    m_pDevice->LoadObject(&object, &m_Main, "a.gobj", true, 1, false, nullptr);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, 0x80048123u);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
    EXPECT_EQ(dynamic_cast<CW3Object*>(r), nullptr);
  }
  m_Main.m_dwThrowCode = 0;
  // The same name loads normally afterwards, so the failed try left nothing behind that blocks it.
  EXPECT_NE(Load("a.gobj", 1), nullptr);
}

TEST_F(W3ObjectManagerTest, ReloadThenLoadDeferred) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  m_Main.Put("b.gobj", ObjectFileOf(ModelWithValue(2)));
  CW3Object* a = Load("a.gobj", 1);
  CW3Object* b = Load("b.gobj", 2);
  // Reloading drops the data of group 1 without reading it again: a goes back to the deferred
  // state, while b in group 2 stays loaded.
  EXPECT_EQ(m_pDevice->ReloadObjectGroup(1, nullptr, nullptr), XXX_OK);
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_TRUE(a->IsDeferred());
  EXPECT_TRUE(b->IsLoaded());
  // The provider copies new bytes into an entry only when nobody uses it, so the 5 read below also
  // shows that a had given back its reference.
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(5)));
  EXPECT_EQ(m_pDevice->LoadAllObjects(std::nullopt, nullptr, nullptr), XXX_OK);
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_FALSE(a->IsReloading());
  EXPECT_EQ(a->GetModelValue(), 5);
}

TEST_F(W3ObjectManagerTest, TempUnloadAllObjectsEmptiesEveryGroupUntilLoadAllObjects) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  m_Main.Put("b.gobj", ObjectFileOf(ModelWithValue(2)));
  CW3Object* a = Load("a.gobj", 1);
  CW3Object* b = Load("b.gobj", 2);
  // Unlike a group deletion this keeps the objects themselves, so a and b stay valid pointers and
  // are filled again by LoadAllObjects.
  EXPECT_EQ(m_pDevice->TempUnloadAllObjects(), XXX_OK);
  EXPECT_FALSE(a->IsLoaded());
  EXPECT_FALSE(b->IsLoaded());
  EXPECT_EQ(Manager()->GetEntryCount(), 2) << "the objects stay registered";
  EXPECT_EQ(m_pDevice->LoadAllObjects(std::nullopt, nullptr, nullptr), XXX_OK);
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_TRUE(b->IsLoaded());
  EXPECT_EQ(b->GetModelValue(), 2);
}

TEST_F(W3ObjectManagerTest, ChangeSourceGivesTheGroupTheNewProvider) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  CObjectFileSource update;
  update.Put("a.gobj", ObjectFileOf(ModelWithValue(9)));
  CW3Object* inOne = Load("a.gobj", 1);
  CW3Object* inTwo = Load("a.gobj", 2);
  // The object of group 1 answers with the new provider's value with no LoadAllObjects in between;
  // group 2 stays with m_Main.
  EXPECT_EQ(m_pDevice->ChangeObjectSource(&update, 1), XXX_OK);
  EXPECT_EQ(inOne->GetModelValue(), 9);
  EXPECT_EQ(inTwo->GetModelValue(), 1);
  // update dies with this test body while the device lives on in the fixture, so objects that read
  // from it have to go first.
  m_pDevice->DeleteObjectGroup(std::nullopt, nullptr, nullptr);
}

TEST_F(W3ObjectManagerTest, UnmanagedObjectsGoAtOnceAndUnknownManagedOnesStay) {
  // Held by a plain pointer and not a unique_ptr, because Release destroys this object.
  auto* fromModel = new CW3Object;
  ASSERT_EQ(fromModel->InitFromModel(m_pDevice, &m_Main, "m", ModelWithValue(1), {}, true, 0, nullptr), XXX_OK);
  EXPECT_EQ(fromModel->Release(), XXX_OK);
  EXPECT_FALSE(InResourceList(fromModel));

  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  DWORD result = 0;
  // Init is called on the object directly, so the manager has no entry for it. Release must leave
  // it alone: the unique_ptr still owns it, and destroying it there would free it twice.
  auto outside = NewObject("a.gobj", &result);
  EXPECT_EQ(outside->Release(), XXX_OK);
  EXPECT_TRUE(InResourceList(outside.get()));
  EXPECT_EQ(outside->GetModelValue(), 1);
}

TEST_F(W3ObjectManagerTest, ShutdownDestroysTheObjectsBeforeTheirTextures) {
  CW3ModelData model;
  CW3Material material;
  material.m_iLayerCount = 1;
  material.m_Layers[0].strTexture = "rock.gtex";
  model.m_Materials = {material};
  m_Main.Put("rock.gobj", ObjectFileOf(model));
  m_Main.Put("rock.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)}));
  CW3Object* object = Load("rock.gobj", 1);
  // Realize fetches the layer's texture; without a live pTexture, Shutdown would have no reference
  // to give back and the order would go untested.
  ASSERT_EQ(object->Realize(), XXX_OK);
  ASSERT_NE(object->GetModel().m_Materials[0].m_Layers[0].pTexture, nullptr);
  // The object's texture references are given back while the textures
  // still exist (the address checker watches the order).
  m_pDevice->Shutdown();
  EXPECT_EQ(m_pDevice->GetObjectManager(), nullptr);
}

TEST_F(W3ObjectManagerTest, HashOfNameAndGroup) {
  // The hash runs over the characters as h = 5h + c: 97, then 5 * 97 + 98 = 583. The group then
  // shifts it left, so group 1 gives 1166.
  EXPECT_EQ(CW3ObjectManager::Hash("ab", 0), 98u + 5u * 97u);
  EXPECT_EQ(CW3ObjectManager::Hash("ab", 1), (98u + 5u * 97u) << 1);
  // The shift count is taken modulo 32, so group 33 shifts by 1; a plain C++ shift of a 32-bit
  // value by 33 would be undefined.
  EXPECT_EQ(CW3ObjectManager::Hash("ab", 33), (98u + 5u * 97u) << 1);
  // Bytes above 127 count as negative.
  EXPECT_EQ(CW3ObjectManager::Hash("\xE9", 0), 0xFFFFFFE9u);
}

TEST_F(W3ObjectManagerTest, TableGrowsWhenItHoldsMoreEntriesThanBuckets) {
  // 128 entries leave the 127 buckets as they are. The next insertion finds more entries than
  // buckets and grows the table to 2 * 127 + 1 = 255.
  for (int i = 0; i < 128; ++i) Load(("obj" + std::to_string(i)).c_str(), 1, true);
  EXPECT_EQ(Manager()->GetBucketCount(), 127);
  CW3Object* last = Load("obj128", 1, true);
  EXPECT_EQ(Manager()->GetBucketCount(), 255);
  EXPECT_EQ(Manager()->GetEntryCount(), 129);
  // Growing moves entries to other buckets; if one were lost on the way, this load would make a
  // second object.
  EXPECT_EQ(Load("obj128", 1, true), last);
  EXPECT_EQ(Load("obj5", 1, true), Load("obj5", 1, true));
  EXPECT_EQ(m_Main.m_nOpens, 0);
}

// An object made from a model in memory is not in the table and goes with
// its release; the model is copied.
TEST_F(W3ObjectManagerTest, AnObjectFromAModelStaysOutOfTheTable) {
  CW3Object* object = nullptr;
  ASSERT_EQ(m_pDevice->CreateObjectFromModel(&object, &m_Main, "made", ModelWithValue(4), {}), XXX_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->GetModelValue(), 4);
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  // Zero is the answer for an object without an entry.
  EXPECT_EQ(Manager()->GetUseCount(object), 0);
  EXPECT_TRUE(InResourceList(object));
  EXPECT_EQ(m_pDevice->ReleaseObject(object), XXX_OK);
  EXPECT_FALSE(InResourceList(object));
}

// The preview pass lights the scene with one white directional light and
// draws every object that can be drawn once; one whose file is missing is
// passed over.
TEST_F(W3ObjectManagerTest, ThePreviewPassDrawsEveryObjectOnceUnderAWhiteLight) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  m_Main.Put("b.gobj", ObjectFileOf(ModelWithValue(2)));
  Load("a.gobj", 1);
  Load("b.gobj", 2);
  // Deferred: the missing file shows only when the pass reads it.
  CW3Object* missing = nullptr;
  EXPECT_EQ(m_pDevice->LoadObject(&missing, &m_Main, "none.gobj", true, 1, true, nullptr), XXX_OK);
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  ASSERT_EQ(d3d->BeginScene(), D3D_OK);
  // -1 cannot be a count, so the number checked below was written by the pass.
  int drawn = -1;
  EXPECT_EQ(m_pDevice->PreviewObjects(&drawn), XXX_OK);
  ASSERT_EQ(d3d->EndScene(), D3D_OK);
  EXPECT_EQ(drawn, 2);
  D3DLIGHT9 light{};
  ASSERT_EQ(d3d->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(light.Diffuse.r, 1.0f);
  EXPECT_EQ(light.Diffuse.g, 1.0f);
  EXPECT_EQ(light.Diffuse.b, 1.0f);
  BOOL enabled = FALSE;
  ASSERT_EQ(d3d->GetLightEnable(0, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
}

// A new manager: every object of the old one is destroyed, the new one is
// empty, in the resource list, and loads anew.
TEST_F(W3ObjectManagerTest, RecreatingTheManagerDestroysEveryObject) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  CW3Object* old = Load("a.gobj", 1);
  // A second use, so the old object has to go although two uses are outstanding.
  Load("a.gobj", 1);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(CountResourcesOf<CW3Object>(), 1);
  ASSERT_EQ(CountResourcesOf<CW3ObjectManager>(), 1);
  ASSERT_EQ(m_pDevice->RecreateObjectManager(), XXX_OK);
  ASSERT_NE(Manager(), nullptr);
  // Counted by kind, not compared by address: the new manager may well be
  // made where the old one was.
  EXPECT_EQ(CountResourcesOf<CW3Object>(), 0);
  EXPECT_EQ(CountResourcesOf<CW3ObjectManager>(), 1);
  EXPECT_TRUE(InResourceList(Manager()));
  EXPECT_EQ(Manager()->GetEntryCount(), 0);
  CW3Object* again = Load("a.gobj", 1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Manager()->GetUseCount(again), 1);
  EXPECT_EQ(m_Main.m_nOpens, 2);
}

TEST_F(W3ObjectManagerTest, DeviceWithoutManagerRefuses) {
  // This device was never set up, so it has no object manager.
  CW3Device bare;
  CW3Object* object = nullptr;
  EXPECT_EQ(bare.LoadObject(&object, &m_Main, "a.gobj", true, 1, false, nullptr), W3_E_NODEVICEOBJECT);
  EXPECT_EQ(bare.ReleaseObject(nullptr), W3_E_NODEVICEOBJECT);
  // Deleting succeeds here, as there is nothing to delete, while the other calls report the
  // missing manager.
  EXPECT_EQ(bare.DeleteObjectGroup(1, nullptr, nullptr), XXX_OK);
  EXPECT_EQ(bare.LoadAllObjects(1, nullptr, nullptr), W3_E_NODEVICEOBJECT);
  int drawn = -1;
  EXPECT_EQ(bare.PreviewObjects(&drawn), W3_E_NODEVICEOBJECT);
  // The count is set to 0 even when the call is refused.
  EXPECT_EQ(drawn, 0);
}

}  // namespace
