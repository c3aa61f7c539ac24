/*
 * Takes CW3Object through its whole life: loading from a main or a fallback provider, deferred
 * loading, realizing device data, a device reset, a change of source, reload and destruction. A
 * test puts model bytes under a name in a provider, makes an object for that name through
 * NewObject and checks what its getters answer. The providers' open and read counts show when a
 * file is really touched, and the null device's call log shows the same for buffers. GetModelValue
 * loads a deferred object, so checks on the unloaded state have to stand before it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/W3SourceLink.h"
#include "engine/device/W3BufferPool.h"
#include "engine/objects/W3EffectLink.h"
#include "engine/objects/tests/GobjSamples.h"
#include "engine/objects/tests/W3ObjectFixture.h"
#include "engine/texture/tests/W3TextureFixture.h"

namespace {

// Reported by the first load when neither provider has the file.
constexpr DWORD kObjectFileMissing = 0x80048806u;
// The general E_FAIL value. The first load reports its specific code; later calls on the failed
// object answer this one.
constexpr DWORD kObjectEFail = 0x80004005u;

class W3ObjectTest : public W3ObjectFixture {};

// The same name carries a different value in each provider, so the value read back tells which
// file was used.
TEST_F(W3ObjectTest, MainProviderFirstThenFallback) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  m_Fallback.Put("a.gobj", ObjectFileOf(ModelWithValue(2)));
  m_Fallback.Put("b.gobj", ObjectFileOf(ModelWithValue(3)));
  DWORD result = 0;
  // The third argument defers loading; false here, so the file is read before NewObject returns
  // and result holds the outcome of the load.
  auto both = NewObject("a.gobj", &result, false, &m_Fallback);
  ASSERT_EQ(result, XXX_OK);
  EXPECT_EQ(both->GetModelValue(), 1);
  auto fallbackOnly = NewObject("b.gobj", &result, false, &m_Fallback);
  ASSERT_EQ(result, XXX_OK);
  EXPECT_EQ(fallbackOnly->GetModelValue(), 3);
  // The object links itself to the entry of the provider that delivered the file, here the
  // fallback, not to the main provider it was created with.
  EXPECT_EQ(fallbackOnly->GetSourceLink().GetEntry(), m_Fallback.Entry("b.gobj"));
}

TEST_F(W3ObjectTest, NoProviderHasTheFileAndEveryQueryAnswersEmpty) {
  DWORD result = 0;
  auto object = NewObject("missing.gobj", &result, false, &m_Fallback);
  EXPECT_EQ(result, kObjectFileMissing);
  EXPECT_TRUE(object->HasLoadFailed());
  EXPECT_FALSE(object->IsLoaded());
  // One open on each provider: the main one was asked first, then the fallback. The same counts at
  // the end of the test prove that none of the queries in between tried the load again.
  EXPECT_EQ(m_Main.m_nOpens, 1);
  EXPECT_EQ(m_Fallback.m_nOpens, 1);
  // A failed object is not read again.
  EXPECT_EQ(object->EnsureLoaded(), kObjectEFail);
  EXPECT_EQ(object->GetModelValue(), 0);
  EXPECT_FALSE(object->IsShadowCaster());
  EXPECT_FALSE(object->HasFlag3());
  EXPECT_EQ(object->FindNamedTrack("camera"), nullptr);
  EXPECT_EQ(object->GetTerrainOverlaySet(0), nullptr);
  EXPECT_EQ(object->AddInstance(), nullptr);
  // A failed object still answers one frame here, while the effect length below is 0.
  EXPECT_EQ(object->GetAnimFrameCount(0), 1);
  EXPECT_EQ(object->GetEffectLength(), 0u);
  EXPECT_EQ(object->Realize(), kObjectEFail);
  EXPECT_EQ(m_Main.m_nOpens, 1);
  EXPECT_EQ(m_Fallback.m_nOpens, 1);
}

TEST_F(W3ObjectTest, DamagedFileFailsWithTheReadersCodeAndKeepsNothing) {
  std::vector<BYTE> bytes = ObjectFileOf(gobj_samples::SampleModel(), gobj_samples::SampleAnimSet());
  std::vector<BYTE> wrongMagic = bytes;
  // The magic is searched for rather than assumed at offset 0. Writing the bound as i + 4 <= size
  // keeps the four-byte compare inside the vector and cannot wrap: with 3 bytes, 0 + 4 <= 3 is
  // false and nothing is compared.
  for (std::size_t i = 0; i + 4 <= wrongMagic.size(); ++i) {
    if (std::memcmp(&wrongMagic[i], "GOBJ", 4) == 0) {
      // One changed byte is enough to spoil the magic, while the rest of the file stays valid, so
      // the failure can only come from the magic check.
      wrongMagic[i] = 'X';
      break;
    }
  }
  m_Main.Put("magic.gobj", wrongMagic);
  DWORD result = 0;
  auto object = NewObject("magic.gobj", &result);
  // The creating call passes on the reader's own code; EnsureLoaded below answers only the general
  // failure, since the object does not read the file a second time.
  EXPECT_EQ(result, XXX_E_BADFORMAT);
  EXPECT_TRUE(object->HasLoadFailed());
  EXPECT_TRUE(object->GetModel().m_Meshes.empty());
  EXPECT_EQ(object->EnsureLoaded(), kObjectEFail);
}

TEST_F(W3ObjectTest, DeferredObjectHoldsNoModelUntilTheFirstQuery) {
  m_Main.Put("late.gobj", ObjectFileOf(gobj_samples::SampleModel()));
  DWORD result = 0;
  auto object = NewObject("late.gobj", &result, true);
  ASSERT_EQ(result, XXX_OK);
  // Deferred creation succeeds without opening the file, so XXX_OK above says nothing yet about
  // whether the file exists or can be read.
  EXPECT_EQ(m_Main.m_nOpens, 0);
  EXPECT_FALSE(object->IsLoaded());
  EXPECT_TRUE(object->IsLoadPending());
  // GetModel hands out the data as it stands and starts no load, unlike GetModelValue on the next
  // line. Swapping the two would make this check fail.
  EXPECT_TRUE(object->GetModel().m_Meshes.empty());
  EXPECT_EQ(object->GetModelValue(), -5);
  EXPECT_EQ(m_Main.m_nOpens, 1);
  EXPECT_TRUE(object->IsLoaded());
  EXPECT_EQ(object->GetModel().m_Meshes.size(), 2u);
}

TEST_F(W3ObjectTest, EntryDataGoesWithItsLastUseAndIsReadAgainForTheNextObject) {
  m_Main.Put("shared.gobj", ObjectFileOf(ModelWithValue(7)));
  DWORD result = 0;
  auto first = NewObject("shared.gobj", &result);
  ASSERT_EQ(result, XXX_OK);
  SResourceData* entry = m_Main.Entry("shared.gobj");
  // Loading took a reference on the entry and gave it back once the model was read; with the last
  // reference gone the entry drops its bytes but remains itself.
  EXPECT_EQ(entry->references, 0);
  EXPECT_EQ(entry->data, nullptr);
  EXPECT_EQ(entry->size, 0);
  auto second = NewObject("shared.gobj", &result);
  ASSERT_EQ(result, XXX_OK);
  // Two reads for two objects, because the bytes were dropped after the first load.
  EXPECT_EQ(m_Main.m_nReads, 2);
  EXPECT_EQ(second->GetModelValue(), 7);
  // Both objects listen to the entry.
  EXPECT_EQ(first->GetSourceLink().GetEntry(), entry);
  EXPECT_EQ(second->GetSourceLink().GetEntry(), entry);
}

TEST_F(W3ObjectTest, EntryDataStaysWhileAnotherUserHoldsIt) {
  m_Main.Put("held.gobj", ObjectFileOf(ModelWithValue(7)));
  // This reference plays the other user. The object's load adds one and gives it back, so the
  // count returns to 1 and the data stays.
  SResourceData* held = m_Main.Open("held.gobj");
  DWORD result = 0;
  auto object = NewObject("held.gobj", &result);
  ASSERT_EQ(result, XXX_OK);
  EXPECT_EQ(held->references, 1);
  EXPECT_NE(held->data, nullptr);
  // The test gives back its own reference; the object does not know about it.
  held->Release();
}

TEST_F(W3ObjectTest, RealizeAllocatesTheVertexColourBufferAndTakesTheFirstLightSet) {
  CW3ModelData model = gobj_samples::SampleModel();
  // Two marked floats, near the start and further back, show that the set is taken over beyond its
  // first values.
  model.m_LightSets[0].af[0] = 0.25f;
  model.m_LightSets[0].af[21] = -1.0f;
  m_Main.Put("lit.gobj", ObjectFileOf(model));
  DWORD result = 0;
  auto object = NewObject("lit.gobj", &result, true);
  // The object is still deferred here, so Realize has to load the model before it can make device
  // data.
  ASSERT_EQ(object->Realize(), XXX_OK);
  EXPECT_TRUE(object->IsRealized());
  EXPECT_EQ(object->GetCurrentLightSet()[0], 0.25f);
  EXPECT_EQ(object->GetCurrentLightSet()[21], -1.0f);
  CW3VertexRange* range = object->GetVertexColorRange();
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(range->GetSize(), W3_VERTEX_COLOR_BYTES);
  EXPECT_EQ(range->GetStride(), W3_VERTEX_COLOR_STRIDE);
  EXPECT_EQ(range->GetBuffer()->GetUsage(), W3_VERTEX_COLOR_USAGE);
  // Realizing again succeeds without another attempt, as the count of 1 shows.
  EXPECT_EQ(object->Realize(), XXX_OK);
  EXPECT_EQ(object->GetRealizeAttempts(), 1);
  // A device reset takes the buffer and gives a new one.
  EXPECT_EQ(object->ReleaseDeviceData(), XXX_OK);
  EXPECT_EQ(object->GetVertexColorRange(), nullptr);
  EXPECT_EQ(object->RestoreDeviceData(), XXX_OK);
  EXPECT_NE(object->GetVertexColorRange(), nullptr);
  EXPECT_EQ(object->GetCurrentFrame(), -1);
}

TEST_F(W3ObjectTest, ModelWithoutLightSetsStartsFromAZeroedLightSet) {
  CW3ModelData model;
  CW3LightSet light;
  // Every float is nonzero, so any value left over from this model would show in the loop at the
  // end.
  for (float& f : light.af) f = 3.0f;
  model.m_LightSets = {light};
  m_Main.Put("lit.gobj", ObjectFileOf(model));
  DWORD result = 0;
  auto lit = NewObject("lit.gobj", &result);
  ASSERT_EQ(lit->Realize(), XXX_OK);
  EXPECT_EQ(lit->GetCurrentLightSet()[5], 3.0f);
  // The file changes to a model without light sets.
  CObjectFileSource other;
  other.Put("lit.gobj", ObjectFileOf(CW3ModelData()));
  ASSERT_EQ(lit->OnSourceChanged(&other), XXX_OK);
  // The change of source replaced the model, so the object is realized again; this is where the
  // light set has to be cleared rather than kept from the first model.
  ASSERT_EQ(lit->Realize(), XXX_OK);
  for (int i = 0; i < W3_LIGHT_SET_FLOATS; ++i) EXPECT_EQ(lit->GetCurrentLightSet()[i], 0.0f) << i;
}

TEST_F(W3ObjectTest, VertexColourBufferOnlyForMeshesThatFitIt) {
  // 11,915 corners of 44 bytes fit below 0x80000 bytes, 11,916 do not.
  for (const auto& [corners, expectRange] : {std::pair{11915u, true}, std::pair{11916u, false}}) {
    SCOPED_TRACE(corners);
    CW3ModelData model;
    model.m_Meshes.resize(1);
    model.m_Meshes[0].m_Corners.resize(corners);
    model.m_Meshes[0].m_Positions.resize(1);
    model.m_Meshes[0].m_Normals.resize(1);
    CW3Object object;
    // The model is handed over directly, so nothing needs to be put into m_Main under the name
    // "grid".
    ASSERT_EQ(object.InitFromModel(m_pDevice, &m_Main, "grid", model, {}, true, 0, nullptr), XXX_OK);
    // A mesh too large for the buffer is no error: Realize succeeds and the object simply has no
    // colour range.
    ASSERT_EQ(object.Realize(), XXX_OK);
    EXPECT_EQ(object.GetVertexColorRange() != nullptr, expectRange);
  }
}

TEST_F(W3ObjectTest, RealizeIsTriedTwiceThenAnswersTheCachedFailureWithoutTheDevice) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result);
  ASSERT_EQ(result, XXX_OK);
  // Each try makes one buffer; the two next ones fail.
  XxxD3DNullClearCalls();
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexBuffer", 1, D3DERR_OUTOFVIDEOMEMORY);
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexBuffer", 1, D3DERR_OUTOFVIDEOMEMORY);
  // The object reports this code of its own, not the D3DERR value the device call failed with.
  constexpr DWORD kObjectCallFailed = 0x80049002u;
  EXPECT_EQ(object->Realize(), kObjectCallFailed);
  EXPECT_FALSE(object->IsRealized());
  EXPECT_EQ(object->Realize(), kObjectCallFailed);
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::CreateVertexBuffer").size(), 2u);
  // With the log emptied, finding it still empty below proves that the third and fourth calls
  // never reached the device.
  XxxD3DNullClearCalls();
  EXPECT_EQ(object->Realize(), kObjectCallFailed);
  EXPECT_EQ(object->Realize(), kObjectCallFailed);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_FALSE(object->IsRealized());
  EXPECT_EQ(object->GetRealizeAttempts(), 2);
  // A reload starts the count again.
  object->Unload(false);
  ASSERT_EQ(object->EnsureLoaded(), XXX_OK);
  // Succeeds because both planned failures are used up and the reload allows new attempts; without
  // the unload the cached failure would be answered again.
  EXPECT_EQ(object->Realize(), XXX_OK);
}

TEST_F(W3ObjectTest, DeviceResetTakesTheBufferAndGivesANewOne) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result);
  ASSERT_EQ(object->Realize(), XXX_OK);
  ASSERT_NE(object->GetVertexColorRange(), nullptr);
  // Selects a frame first, so that the -1 after the reset is a real change and not just the
  // starting value.
  ASSERT_EQ(object->SetAnimFrame(0, 0, 0), XXX_OK);
  XxxD3DNullClearCalls();
  // The test calls only the device; the object's buffer is released and made again as part of the
  // reset.
  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  EXPECT_NE(object->GetVertexColorRange(), nullptr);
  EXPECT_EQ(object->GetCurrentFrame(), -1);
  EXPECT_EQ(CallTexts("IDirect3DDevice9::CreateVertexBuffer").size(), 3u);  // with the device's own two
  // The first number is the size, 524288 or 0x80000 bytes. The last is the pool: 0 is
  // D3DPOOL_DEFAULT, whose resources must be released before a reset and created again after it.
  EXPECT_THAT(CallTexts("IDirect3DDevice9::CreateVertexBuffer"),
              ::testing::Contains("IDirect3DDevice9::CreateVertexBuffer(524288, 520, 0, 0) -> 0x00000000"));
}

TEST_F(W3ObjectTest, RealizePreparesTheMaterialsWithTheObjectsTexturesAndGroup) {
  CW3ModelData model;
  CW3Material material;
  material.m_iLayerCount = 2;
  material.m_Layers[0].strTexture = "rock.gtex";
  // A name in angle brackets stands for a map supplied at draw time, so no file of that name is
  // put into the provider.
  material.m_Layers[1].strTexture = "<fogshadermap>";
  model.m_Materials = {material};
  m_Main.Put("rock.gobj", ObjectFileOf(model));
  m_Main.Put("rock.gtex", MakeGtex(D3DFMT_A8R8G8B8, 1, 4, 4, {PlainLevel(4, 4, 4, 0x80)}));
  auto object = std::make_unique<CW3Object>();
  // The arguments after the name ask for textures to be loaded, give group 3 and turn deferral
  // off.
  ASSERT_EQ(object->Init(m_pDevice, &m_Main, "rock.gobj", true, 3, false, nullptr), XXX_OK);
  // The model is loaded already, but the fog map layer is only recognised when Realize prepares
  // the materials.
  EXPECT_FALSE(object->HasFogMapLayer());
  ASSERT_EQ(object->Realize(), XXX_OK);
  EXPECT_TRUE(object->HasFogMapLayer());
  CW3Texture* texture = object->GetModel().m_Materials[0].m_Layers[0].pTexture;
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetGroup(), 3);
  // The layer and the flat-pass material hold it; a reload gives both
  // references back.
  EXPECT_EQ(texture->GetRefCount(), 2);
  // The extra reference keeps the texture alive through the reload so that its count can be read:
  // 2 + 1 = 3, and the reload gives back 2, leaving 1.
  texture->AddRef();
  ASSERT_EQ(object->Reload(), XXX_OK);
  EXPECT_EQ(texture->GetRefCount(), 1);
  texture->Release();

  // Without loading textures the layers stay empty.
  auto bare = std::make_unique<CW3Object>();
  ASSERT_EQ(bare->Init(m_pDevice, &m_Main, "rock.gobj", false, 3, false, nullptr), XXX_OK);
  ASSERT_EQ(bare->Realize(), XXX_OK);
  EXPECT_EQ(bare->GetModel().m_Materials[0].m_Layers[0].pTexture, nullptr);
}

TEST_F(W3ObjectTest, OnSourceChangedReadsTheFileFromTheNewProvider) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  CObjectFileSource update;
  update.Put("a.gobj", ObjectFileOf(ModelWithValue(2)));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result);
  ASSERT_EQ(object->GetModelValue(), 1);
  // The notice goes to the entry in the old provider, which the object listens to since it was
  // loaded from there.
  W3NotifySourceChanged(m_Main.Entry("a.gobj"), &update);
  EXPECT_TRUE(object->IsLoaded());
  // An object that is not deferred reads the new file at once, before any query asks for it.
  EXPECT_EQ(update.m_nOpens, 1);
  EXPECT_EQ(object->GetMainProvider(), &update);
  EXPECT_EQ(object->GetModelValue(), 2);
  // The link moves along with the file, so later notices have to come from the new provider's
  // entry.
  EXPECT_EQ(object->GetSourceLink().GetEntry(), update.Entry("a.gobj"));
}

TEST_F(W3ObjectTest, OnSourceChangedOfADeferredObjectWaitsForTheFirstQuery) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  CObjectFileSource update;
  update.Put("a.gobj", ObjectFileOf(ModelWithValue(2)));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result, true);
  // This query loads the object from m_Main, so the change below meets a deferred object that
  // already holds a model.
  ASSERT_EQ(object->GetModelValue(), 1);
  EXPECT_EQ(object->OnSourceChanged(&update), XXX_OK);
  EXPECT_FALSE(object->IsLoaded());
  // The old model is dropped, but the new provider is not opened until GetModelValue needs the
  // data.
  EXPECT_EQ(update.m_nOpens, 0);
  EXPECT_EQ(object->GetModelValue(), 2);
}

TEST_F(W3ObjectTest, ReloadLeavesTheObjectDeferredWithItsSettings) {
  m_Main.Put("a.gobj", ObjectFileOf(gobj_samples::SampleModel()));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result);
  ASSERT_EQ(object->Realize(), XXX_OK);
  ASSERT_EQ(object->Reload(), XXX_OK);
  EXPECT_FALSE(object->IsLoaded());
  EXPECT_FALSE(object->IsRealized());
  // The object was created without deferral; Reload turns it on, which is why the open count below
  // is still 1.
  EXPECT_TRUE(object->IsDeferred());
  EXPECT_TRUE(object->IsReloading());
  EXPECT_TRUE(object->IsManaged());
  EXPECT_EQ(object->GetVertexColorRange(), nullptr);
  EXPECT_TRUE(object->GetModel().m_Meshes.empty());
  EXPECT_EQ(m_Main.m_nOpens, 1);
  EXPECT_EQ(object->GetGroup(), 1);
  // Performs the postponed load, which also ends the reloading state.
  EXPECT_EQ(object->LoadPending(), XXX_OK);
  EXPECT_FALSE(object->IsReloading());
  EXPECT_EQ(m_Main.m_nOpens, 2);
  EXPECT_EQ(object->GetModelValue(), -5);
  EXPECT_TRUE(InResourceList(object.get()));
}

TEST_F(W3ObjectTest, ExceptionWhileLoadingPassesThroughUnchanged) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  m_Main.m_dwThrowCode = 0x80048123u;
  // Declared outside the try block so that its state can still be examined after the exception.
  CW3Object object;
  // Starts at 0, so an Init that returns without throwing fails the comparison below.
  DWORD code = 0;
  try {
    object.Init(m_pDevice, &m_Main, "a.gobj", true, 1, false, nullptr);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, 0x80048123u);
  EXPECT_TRUE(object.HasLoadFailed());
  EXPECT_FALSE(object.IsLoaded());
}

TEST_F(W3ObjectTest, InstancesBelongToTheObject) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result);
  // The test never deletes the instances, since the object owns them.
  CW3ObjectInstance* first = object->AddInstance();
  CW3ObjectInstance* second = object->AddInstance();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->pObject, object.get());
  EXPECT_EQ(first->lUserValue, 0);
}

TEST_F(W3ObjectTest, DestroyedObjectLeavesTheResourceListAndTheEntry) {
  m_Main.Put("a.gobj", ObjectFileOf(ModelWithValue(1)));
  DWORD result = 0;
  auto object = NewObject("a.gobj", &result);
  // After the reset this address no longer points to an object; it may be looked up in the list
  // but not followed.
  const CW3Object* pointer = object.get();
  EXPECT_TRUE(InResourceList(pointer));
  object.reset();
  EXPECT_FALSE(InResourceList(pointer));
  // An empty listener list shows that the object unlinked itself; a link left behind would lead
  // later notices to freed memory.
  EXPECT_EQ(m_Main.Entry("a.gobj")->pListeners, nullptr);
}

TEST_F(W3ObjectTest, FogIsIgnoredByModelsThatAskForIt) {
  CW3ModelData model = ModelWithValue(1);
  // The flag travels through the file with the model, and SetFog then leaves the fog disabled
  // whatever it is given.
  model.m_dwFlags = W3_MODEL_NO_FOG;
  m_Main.Put("nofog.gobj", ObjectFileOf(model));
  m_Main.Put("fog.gobj", ObjectFileOf(ModelWithValue(2)));
  SW3FogParams fog{10.0f, 20.0f, 1, 0.5f, true};
  for (const auto& [name, expectFog] : {std::pair{"nofog.gobj", false}, std::pair{"fog.gobj", true}}) {
    DWORD result = 0;
    auto object = NewObject(name, &result);
    object->SetFog(&fog);
    EXPECT_EQ(object->GetFog().iEnabled != 0, expectFog) << name;
    // Null switches fog off, which for the first model changes nothing.
    object->SetFog(nullptr);
    EXPECT_EQ(object->GetFog().iEnabled, 0) << name;
  }
}

}  // namespace
