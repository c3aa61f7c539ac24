/*
 * Runs the device's state cache against a null Direct3D device that logs the calls it receives.
 * The cached setters record a value and a changed mark in the device's state frame, and a commit
 * turns the marks into Direct3D calls. The tests compare the log, as text, with the calls they
 * expect, and read the frame and the null device back where the text does not show enough. The
 * numbers in the expected texts are Direct3D's enum values in decimal, so 24 as a render state is
 * D3DRS_ALPHAREF.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "platform/d3d9/D3D9Formats.h"

namespace {

class W3StateCacheTest : public W3DeviceFixture {
 protected:
  // Without the commit here the preset's marks would still be pending, and the first commit of a
  // test would send them among the test's own calls. The clear comes last so that creation and the
  // preset leave nothing in the log.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
    // What creation recorded (the 3-D preset) reaches the device first.
    m_pDevice->CommitRenderStates();
    XxxD3DNullClearCalls();
  }
  // The state and transform calls since the last clear, as text.
  static std::vector<std::string> StateCalls() {
    // The texts keep the order of the log, so a comparison with them also checks the order of
    // sending. Draws, shader calls and the like are left out, which lets a test demand an exact
    // list.
    std::vector<std::string> texts;
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      if (call.method == "IDirect3DDevice9::SetRenderState" ||
          call.method == "IDirect3DDevice9::SetTextureStageState" ||
          call.method == "IDirect3DDevice9::SetSamplerState" || call.method == "IDirect3DDevice9::SetTransform") {
        texts.push_back(call.Text());
      }
    }
    return texts;
  }
  // Matrix(1.0f) is the identity. Any other value differs from it in _11 alone, so reading that
  // one element tells which matrix arrived.
  static D3DMATRIX Matrix(float first) {
    D3DMATRIX m;
    std::memset(&m, 0, sizeof m);
    m._11 = first;
    m._22 = m._33 = m._44 = 1.0f;
    return m;
  }
};

TEST_F(W3StateCacheTest, AValueTheDeviceHasIsNotSentAndItsMarkIsCleared) {
  // The test needs a value that is already applied. This stops it at once if the preset no longer
  // sets the cull mode it relies on.
  ASSERT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_CW);
  m_pDevice->SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_pDevice->SetSamplerStateCached(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  // A reference, not a copy: the same variable shows the marks before the commit and their
  // clearing after it.
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  // Marks are bits in 32-bit words. D3DRS_CULLMODE is 22, so its mark is bit 22 of word 0. It is
  // set although the value equals the applied one: the comparison with the device's value is left
  // to the commit.
  EXPECT_EQ(frame.renderChanged[D3DRS_CULLMODE / 32], 1u << (D3DRS_CULLMODE % 32));
  EXPECT_EQ(frame.stageChanged[0][0], 1u << D3DTSS_COLOROP);
  EXPECT_EQ(frame.samplerChanged[1], 1u << D3DSAMP_MINFILTER);
  EXPECT_EQ(m_pDevice->CommitRenderStates(), XXX_OK);
  EXPECT_TRUE(StateCalls().empty());
  EXPECT_EQ(frame.renderChanged[D3DRS_CULLMODE / 32], 0u);
  EXPECT_EQ(frame.stageChanged[0][0], 0u);
  EXPECT_EQ(frame.samplerChanged[1], 0u);
}

TEST_F(W3StateCacheTest, OnlyTheLastValueOfAStateIsSent) {
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 100);
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 200);
  // Stage 7 is the last stage, and D3DTSS_CONSTANT is 32, the first number that falls in the
  // second word of stage marks (32 / 32 = 1, bit 0).
  m_pDevice->SetTextureStageStateCached(7, D3DTSS_CONSTANT, 5);
  m_pDevice->SetTextureStageStateCached(7, D3DTSS_CONSTANT, 6);
  m_pDevice->SetSamplerStateCached(7, D3DSAMP_DMAPOFFSET, 3);
  m_pDevice->SetSamplerStateCached(7, D3DSAMP_DMAPOFFSET, 4);
  m_pDevice->CommitRenderStates();
  // One call for each state, with the later value. The commit sends render states first, then
  // stage states, then sampler states.
  EXPECT_THAT(StateCalls(), ::testing::ElementsAre("IDirect3DDevice9::SetRenderState(24, 200) -> 0x00000000",
                                                   "IDirect3DDevice9::SetTextureStageState(7, 32, 6) -> 0x00000000",
                                                   "IDirect3DDevice9::SetSamplerState(7, 13, 4) -> 0x00000000"));
  XxxD3DNullClearCalls();
  m_pDevice->CommitRenderStates();
  EXPECT_TRUE(StateCalls().empty());
  // The recorded value outlives the commit; only its mark is gone.
  DWORD value = 0;
  ASSERT_EQ(m_pDevice->GetRenderStateCached(D3DRS_ALPHAREF, &value), XXX_OK);
  EXPECT_EQ(value, 200u);
}

TEST_F(W3StateCacheTest, ChangedRenderStatesGoOutInAscendingOrderAcrossWords) {
  // Recorded from the highest number to the lowest, so that sending in the order of the setter
  // calls would fail the test. 209 lies in word 6 (209 / 32) at bit 17 (209 % 32).
  m_pDevice->SetRenderStateCached(D3DRS_BLENDOPALPHA, D3DBLENDOP_MAX);  // 209, the last word
  m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, TRUE);               // 28
  m_pDevice->SetRenderStateCached(D3DRS_FILLMODE, D3DFILL_WIREFRAME);   // 8
  m_pDevice->CommitRenderStates();
  EXPECT_THAT(StateCalls(), ::testing::ElementsAre("IDirect3DDevice9::SetRenderState(8, 2) -> 0x00000000",
                                                   "IDirect3DDevice9::SetRenderState(28, 1) -> 0x00000000",
                                                   "IDirect3DDevice9::SetRenderState(209, 5) -> 0x00000000"));
  // Reads the null device itself rather than the frame, to show that the value arrived there.
  DWORD value = 0;
  m_pDevice->GetD3DDevice()->GetRenderState(D3DRS_BLENDOPALPHA, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLENDOP_MAX));
}

// A state marked in any word of the frame (each render-state word, both
// stage-state words and the sampler word of every stage) reaches the device
// at the next commit, and only then.
TEST_F(W3StateCacheTest, StatesMarkedInEveryWordAreSentAtTheNextCommit) {
  // In ascending order, because the expected texts are built in the order of this list and the
  // commit sends by number. The states are 8, 57, 130, 158, 170, 194 and 209, in words 0, 1, 4, 4,
  // 5, 6 and 6.
  const DWORD renderStates[] = {D3DRS_FILLMODE, D3DRS_STENCILREF, D3DRS_WRAP2, D3DRS_POINTSCALE_A,
                                D3DRS_TWEENFACTOR, D3DRS_SRGBWRITEENABLE, D3DRS_BLENDOPALPHA};
  std::vector<std::string> expected;
  for (const DWORD state : renderStates) {
    // One more than the applied value is sure to differ from it, so the commit cannot drop the
    // state as unchanged.
    const DWORD value = m_pDevice->GetAppliedRenderState(static_cast<D3DRENDERSTATETYPE>(state)) + 1;
    m_pDevice->SetRenderStateCached(static_cast<D3DRENDERSTATETYPE>(state), value);
    expected.push_back("IDirect3DDevice9::SetRenderState(" + std::to_string(state) + ", " + std::to_string(value) +
                       ") -> 0x00000000");
  }
  for (DWORD stage = 0; stage < 8; ++stage) {
    m_pDevice->SetTextureStageStateCached(stage, D3DTSS_TEXCOORDINDEX, 20 + stage);  // word 0
    m_pDevice->SetTextureStageStateCached(stage, D3DTSS_CONSTANT, 30 + stage);       // word 1
    m_pDevice->SetSamplerStateCached(stage, D3DSAMP_MAXANISOTROPY, 40 + stage);
  }
  // The setters above mix stage and sampler states, but the commit sends the stage states of all
  // stages before the first sampler state, so the expectations need loops of their own. Within a
  // stage word 0 precedes word 1: stage 2 gives (2, 11, 22), then (2, 32, 32).
  for (DWORD stage = 0; stage < 8; ++stage) {
    const std::string s = std::to_string(stage);
    expected.push_back("IDirect3DDevice9::SetTextureStageState(" + s + ", 11, " + std::to_string(20 + stage) +
                       ") -> 0x00000000");
    expected.push_back("IDirect3DDevice9::SetTextureStageState(" + s + ", 32, " + std::to_string(30 + stage) +
                       ") -> 0x00000000");
  }
  for (DWORD stage = 0; stage < 8; ++stage) {
    expected.push_back("IDirect3DDevice9::SetSamplerState(" + std::to_string(stage) + ", 10, " +
                       std::to_string(40 + stage) + ") -> 0x00000000");
  }
  EXPECT_TRUE(StateCalls().empty()) << "nothing before the commit";
  m_pDevice->CommitRenderStates();
  EXPECT_EQ(StateCalls(), expected);
  XxxD3DNullClearCalls();
  // A second commit with nothing recorded in between must be silent, which shows that the first
  // one cleared the marks in all these words.
  m_pDevice->CommitRenderStates();
  EXPECT_TRUE(StateCalls().empty());
  // One more in a word committed before: sent alone.
  m_pDevice->SetSamplerStateCached(5, D3DSAMP_MAXANISOTROPY, 99);
  m_pDevice->CommitRenderStates();
  EXPECT_THAT(StateCalls(), ::testing::ElementsAre("IDirect3DDevice9::SetSamplerState(5, 10, 99) -> 0x00000000"));
}

// Unlike the other states, a transform is not compared with what the device has: setting it marks
// it, and the next commit sends it even when it is the same matrix. The mark still lasts for one
// commit only.
TEST_F(W3StateCacheTest, TransformsAreSentWheneverTheyAreSet) {
  const D3DMATRIX identity = Matrix(1.0f);
  m_pDevice->SetTransformCached(D3DTS_WORLD, &identity);  // what the device already has
  m_pDevice->CommitRenderStates();
  EXPECT_THAT(StateCalls(), ::testing::ElementsAre("IDirect3DDevice9::SetTransform(256, 1) -> 0x00000000"));
  XxxD3DNullClearCalls();
  m_pDevice->CommitRenderStates();
  EXPECT_TRUE(StateCalls().empty());
}

TEST_F(W3StateCacheTest, EveryTransformTypeHasItsSlot) {
  struct SCase {
    D3DTRANSFORMSTATETYPE type;
    int slot;
  } cases[] = {
      {D3DTS_VIEW, 2},
      {D3DTS_PROJECTION, 3},
      {D3DTS_TEXTURE0, 4},
      {D3DTS_TEXTURE5, 9},
      {D3DTS_TEXTURE7, 11},
      {D3DTS_WORLD, 16},
      {D3DTS_WORLD3, 19},
      {static_cast<D3DTRANSFORMSTATETYPE>(1), -1},
      {static_cast<D3DTRANSFORMSTATETYPE>(24), -1},
      {static_cast<D3DTRANSFORMSTATETYPE>(260), -1},
  };
  for (const SCase& c : cases) EXPECT_EQ(CW3Device::TransformSlot(c.type), c.slot) << c.type;

  const D3DMATRIX scaled = Matrix(3.0f);
  m_pDevice->SetTransformCached(D3DTS_TEXTURE5, &scaled);
  // The mark's bit is the slot, not the Direct3D type: type 21 sets bit 9.
  EXPECT_EQ(m_pDevice->GetStateFrame().transformChanged, 1u << 9);
  EXPECT_EQ(m_pDevice->GetStateFrame().transforms[9]._11, 3.0f);
  D3DMATRIX read;
  // The cached getter already answers with the recorded matrix before any commit.
  ASSERT_EQ(m_pDevice->GetTransformCached(D3DTS_TEXTURE5, &read), XXX_OK);
  EXPECT_EQ(std::memcmp(&read, &scaled, sizeof read), 0);
  m_pDevice->CommitRenderStates();
  // The logged text shows 1 for this matrix just as it does for the identity, so it cannot tell
  // which matrix was sent. The read from the device below does that.
  EXPECT_THAT(StateCalls(), ::testing::ElementsAre("IDirect3DDevice9::SetTransform(21, 1) -> 0x00000000"));
  ASSERT_EQ(m_pDevice->GetD3DDevice()->GetTransform(D3DTS_TEXTURE5, &read), D3D_OK);
  EXPECT_EQ(read._11, 3.0f);
}

TEST_F(W3StateCacheTest, AResetRecordsTheDefaultsAndThe3DPresetAgain) {
  // Change a spread of states and transforms, sent and unsent.
  m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, TRUE);
  m_pDevice->SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
  m_pDevice->SetTextureStageStateCached(3, D3DTSS_TEXCOORDINDEX, 0);
  m_pDevice->SetSamplerStateCached(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  m_pDevice->CommitRenderStates();
  // This view matrix and the point size after it stay uncommitted, so the reset meets pending
  // marks as well as applied values.
  const D3DMATRIX scaled = Matrix(2.0f);
  m_pDevice->SetTransformCached(D3DTS_VIEW, &scaled);
  m_pDevice->SetRenderStateCached(D3DRS_POINTSIZE_MIN, XxxD3DFloatBits(4.0f));

  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);
  const SW3StateFrame& frame = m_pDevice->GetStateFrame();
  // Each state is expected at its Direct3D default unless the preset overrides it. For
  // D3DRS_CULLMODE the default D3DCULL_CCW is replaced by D3DCULL_CW; D3DRS_FOGENABLE, set to TRUE
  // above, is back at its default.
  for (DWORD state = 0; state < XXX_D3DRS_COUNT; ++state) {
    DWORD expected = XxxD3DDefaultRenderState(state, nullptr);
    if (state == D3DRS_ZENABLE) expected = TRUE;
    if (state == D3DRS_POINTSIZE_MIN) expected = 0;  // 0.0, not the 1.0 of Direct3D
    if (state == D3DRS_CULLMODE) expected = D3DCULL_CW;
    if (state == D3DRS_SPECULARENABLE || state == D3DRS_COLORVERTEX || state == D3DRS_ALPHABLENDENABLE ||
        state == D3DRS_ALPHATESTENABLE || state == D3DRS_DITHERENABLE) {
      expected = TRUE;
    }
    if (state == D3DRS_SRCBLEND) expected = D3DBLEND_SRCALPHA;
    if (state == D3DRS_DESTBLEND) expected = D3DBLEND_INVSRCALPHA;
    if (state == D3DRS_ALPHAREF) expected = 8;
    if (state == D3DRS_ALPHAFUNC) expected = D3DCMP_GREATEREQUAL;
    if (state == D3DRS_LOCALVIEWER) expected = FALSE;
    EXPECT_EQ(frame.renderStates[state], expected) << "render state " << state;
  }
  // The default coordinate index of a stage is its own number, so stage 3 returns from 0 to 3.
  EXPECT_EQ(frame.stageStates[3][D3DTSS_TEXCOORDINDEX], 3u);
  EXPECT_EQ(frame.stageStates[0][D3DTSS_COLORARG0], static_cast<DWORD>(D3DTA_TEXTURE));
  EXPECT_EQ(frame.stageStates[0][D3DTSS_ALPHAOP], static_cast<DWORD>(D3DTOP_MODULATE));
  EXPECT_EQ(frame.samplerStates[2][D3DSAMP_ADDRESSU], static_cast<DWORD>(D3DTADDRESS_WRAP));
  EXPECT_EQ(frame.samplerStates[2][D3DSAMP_MINFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(frame.samplerStates[3][D3DSAMP_MAGFILTER], static_cast<DWORD>(D3DTEXF_LINEAR));
  EXPECT_EQ(frame.samplerStates[3][D3DSAMP_MAXANISOTROPY], 1u);
  const D3DMATRIX identity = Matrix(1.0f);
  // The pending view matrix is discarded: its slot is the identity again, and with no mark left
  // the next commit has no transform to send.
  for (const D3DMATRIX& m : frame.transforms) EXPECT_EQ(std::memcmp(&m, &identity, sizeof m), 0);
  EXPECT_EQ(frame.transformChanged, 0u);
  // The defaults went out with the reset and are the applied values; the
  // preset waits for the next commit.
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
  EXPECT_EQ(m_pDevice->GetAppliedRenderState(D3DRS_FOGENABLE), static_cast<DWORD>(FALSE));
  // Starts at 1 so that a read which leaves it untouched cannot pass for the expected 0.
  DWORD onDevice = 1;
  m_pDevice->GetD3DDevice()->GetRenderState(D3DRS_POINTSIZE_MIN, &onDevice);
  EXPECT_EQ(onDevice, 0u);
  XxxD3DNullClearCalls();
  m_pDevice->CommitRenderStates();
  m_pDevice->GetD3DDevice()->GetRenderState(D3DRS_CULLMODE, &onDevice);
  EXPECT_EQ(onDevice, static_cast<DWORD>(D3DCULL_CW));
  EXPECT_FALSE(StateCalls().empty());
}

TEST_F(W3StateCacheTest, The2DPresetAfterThe3DPresetSendsOnlyTheDifferences) {
  // The fixture has applied this preset already, so recording it again marks states but sends
  // nothing.
  m_pDevice->Set3DBlendStates();
  m_pDevice->CommitRenderStates();
  EXPECT_TRUE(StateCalls().empty());
  m_pDevice->Set2DStates();
  m_pDevice->CommitRenderStates();
  // Stage states 3 and 6 are the second color and alpha arguments, here D3DTA_DIFFUSE; sampler
  // states 5 and 6 are the magnifying and minifying filters, here D3DTEXF_POINT. What both presets
  // share is dropped by the comparison in the commit.
  EXPECT_THAT(StateCalls(),
              ::testing::ElementsAre("IDirect3DDevice9::SetRenderState(7, 0) -> 0x00000000",   // ZENABLE
                                     "IDirect3DDevice9::SetRenderState(22, 1) -> 0x00000000",  // CULLMODE none
                                     "IDirect3DDevice9::SetTextureStageState(0, 3, 0) -> 0x00000000",
                                     "IDirect3DDevice9::SetTextureStageState(0, 6, 0) -> 0x00000000",
                                     "IDirect3DDevice9::SetSamplerState(0, 5, 1) -> 0x00000000",
                                     "IDirect3DDevice9::SetSamplerState(0, 6, 1) -> 0x00000000"));
  // And back: the same states return.
  XxxD3DNullClearCalls();
  m_pDevice->Set3DBlendStates();
  m_pDevice->CommitRenderStates();
  EXPECT_EQ(StateCalls().size(), 6u);
}

TEST_F(W3StateCacheTest, MipFilteringSetsTheFirstTwoSamplers) {
  m_pDevice->SetMipFiltering(true, -0.5f);
  m_pDevice->CommitRenderStates();
  // The bias is a float passed through a DWORD, so the log shows its bit pattern as a decimal
  // number: -0.5f is 0xBF000000, or 3204448256.
  const std::string bias = std::to_string(XxxD3DFloatBits(-0.5f));
  EXPECT_THAT(StateCalls(),
              ::testing::ElementsAre("IDirect3DDevice9::SetSamplerState(0, 7, 2) -> 0x00000000",
                                     "IDirect3DDevice9::SetSamplerState(0, 8, " + bias + ") -> 0x00000000",
                                     "IDirect3DDevice9::SetSamplerState(1, 7, 2) -> 0x00000000",
                                     "IDirect3DDevice9::SetSamplerState(1, 8, " + bias + ") -> 0x00000000"));
  XxxD3DNullClearCalls();
  m_pDevice->SetMipFiltering(false, -0.5f);
  m_pDevice->CommitRenderStates();
  // Filter and bias change on both samplers, hence four calls. The bias is recorded as 0 when mip
  // filtering is off, although -0.5f is passed.
  EXPECT_EQ(StateCalls().size(), 4u);
  EXPECT_EQ(m_pDevice->GetStateFrame().samplerStates[1][D3DSAMP_MIPMAPLODBIAS], 0u);
}

TEST_F(W3StateCacheTest, DrawsCommitFirst) {
  m_pDevice->SetRenderStateCached(D3DRS_FOGENABLE, TRUE);
  // Three vertices of three floats, matching the stride of 12 bytes in the draw below.
  const float vertices[9] = {};
  m_pDevice->SetFvfNoShader(D3DFVF_XYZ);
  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  ASSERT_EQ(m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 12), XXX_OK);
  ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  std::vector<std::string> order;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) order.push_back(call.method);
  const auto state = std::find(order.begin(), order.end(), "IDirect3DDevice9::SetRenderState");
  const auto draw = std::find(order.begin(), order.end(), "IDirect3DDevice9::DrawPrimitiveUP");
  ASSERT_NE(draw, order.end());
  // If no render state was sent, state is the end of the list, which is not before the draw, so
  // this fails in that case too.
  EXPECT_LT(state, draw);
  EXPECT_THAT(CallTexts("IDirect3DDevice9::SetVertexShader"),
              ::testing::ElementsAre("IDirect3DDevice9::SetVertexShader(0) -> 0x00000000"));
}

TEST_F(W3StateCacheTest, CameraTransformsGoThroughTheCache) {
  CW3Camera camera;
  camera.SetPosition(10.0f, 5.0f, 20.0f);
  m_pDevice->SetCamera(&camera);
  // Setting the camera records the three transforms and sends none of them.
  EXPECT_TRUE(StateCalls().empty());
  D3DMATRIX view, projection, world;
  m_pDevice->GetTransformCached(D3DTS_VIEW, &view);
  m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection);
  m_pDevice->GetTransformCached(D3DTS_WORLD, &world);
  EXPECT_EQ(std::memcmp(&view, &camera.GetViewMatrix(), sizeof view), 0);
  // The projection depends on the viewport. An exact match for 640 by 480 means the device
  // computed its own with a rectangle that gives the same result.
  const RECT viewport{0, 0, 640, 480};
  EXPECT_EQ(std::memcmp(&projection, &camera.GetProjectionMatrix(&viewport), sizeof projection), 0);
  const D3DMATRIX identity = Matrix(1.0f);
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0);
  m_pDevice->CommitRenderStates();
  // The order follows the slots: view in 2, projection in 3, world in 16.
  EXPECT_THAT(StateCalls(), ::testing::ElementsAre("IDirect3DDevice9::SetTransform(2, 1) -> 0x00000000",
                                                   "IDirect3DDevice9::SetTransform(3, 1) -> 0x00000000",
                                                   "IDirect3DDevice9::SetTransform(256, 1) -> 0x00000000"));
}

TEST_F(W3StateCacheTest, ACopyOfTheStateFrameIsTheCallersOwn) {
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 77);
  // Taken while the change is still uncommitted, so the copy must carry the mark along with the
  // value 77. The later 78 reaches the device's frame only.
  SW3StateFrame* copy = m_pDevice->CopyStateFrame();
  m_pDevice->SetRenderStateCached(D3DRS_ALPHAREF, 78);
  EXPECT_EQ(copy->renderStates[D3DRS_ALPHAREF], 77u);
  EXPECT_NE(copy->renderChanged[0], 0u);
  // The caller frees the copy. The checks above are EXPECTs, which do not leave the test, so this
  // line runs even when one of them fails.
  XxxFree(copy);
}

TEST_F(W3StateCacheTest, OutOfRangeNumbersAreIgnored) {
  // A copy by value, so the comparison at the end covers values and marks alike.
  const SW3StateFrame before = m_pDevice->GetStateFrame();
  // Each number is the first one past its range: eight stages are numbered 0 to 7, and the texture
  // transforms end at type 23.
  m_pDevice->SetRenderStateCached(static_cast<D3DRENDERSTATETYPE>(XXX_D3DRS_COUNT), 1);
  m_pDevice->SetTextureStageStateCached(8, D3DTSS_COLOROP, 1);
  m_pDevice->SetTextureStageStateCached(0, static_cast<D3DTEXTURESTAGESTATETYPE>(XXX_D3DTSS_COUNT), 1);
  m_pDevice->SetSamplerStateCached(8, D3DSAMP_MINFILTER, 1);
  m_pDevice->SetSamplerStateCached(0, static_cast<D3DSAMPLERSTATETYPE>(XXX_D3DSAMP_COUNT), 1);
  const D3DMATRIX scaled = Matrix(2.0f);
  m_pDevice->SetTransformCached(static_cast<D3DTRANSFORMSTATETYPE>(24), &scaled);
  EXPECT_EQ(std::memcmp(&before, &m_pDevice->GetStateFrame(), sizeof before), 0);
}

}  // namespace
