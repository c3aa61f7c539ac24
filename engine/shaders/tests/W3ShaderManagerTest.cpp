// The shader manager: shader objects made from text or tokens, their
// references, and their Direct3D objects around a device reset.
#include "engine/shaders/W3ShaderManager.h"

#include <gtest/gtest.h>

#include "engine/device/tests/W3DeviceFixture.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXShader.h"

namespace {

// Exercises how the shader manager makes, lists, reference-counts and destroys shader objects,
// against a recording Direct3D backend that can be told to fail a chosen call. A shader comes from
// assembler text or ready tokens, joins the end of the manager's list, and leaves it when its last
// reference goes. A device reset, or a release and restore of the device data, replaces the
// Direct3D objects inside while the shader pointer stays valid. Each test gives back the shaders
// it made, since the backend reports objects still alive when the device goes.
const D3DVERTEXELEMENT9 kElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};

constexpr char kVertexText[] = "vs_1_1\ndcl_position v0\nmov oPos, v0\n";
// r0 is read before anything wrote it: a warning, not an error.
constexpr char kWarningText[] = "vs_1_1\ndcl_position v0\nadd oPos, v0, r0\n";
// There is no register q7, so the assembler rejects this text before any device call is needed.
constexpr char kBrokenText[] = "vs_1_1\nmov oPos, q7\n";
// A version token and the end token with no instructions between them.
constexpr DWORD kPixelTokens[] = {0xFFFF0101u, 0x0000FFFFu};

class W3ShaderManagerTest : public W3DeviceFixture {
 protected:
  // The capabilities must be configured before OpenAndCreate, because the device is made from that
  // configuration. A failed assertion here makes the test framework skip the test body, so the
  // tests use m_pManager unchecked.
  void SetUp() override {
    W3DeviceFixture::SetUp();
    // The manager's pixel shaders need a device that takes them (the
    // recording backend reports none by default).
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    XxxD3DNullConfigure(config);
    OpenAndCreate();
    m_pManager = m_pDevice->GetShaderManager();
    ASSERT_NE(m_pManager, nullptr);
    // The list already holds the sprite batch's shaders, so tests compare with this count instead
    // of with zero.
    m_nBaseVertexShaders = m_pManager->GetVertexShaders().size();
  }

  // Borrowed from the device: the tests never release it.
  CW3ShaderManager* m_pManager = nullptr;
  std::size_t m_nBaseVertexShaders = 0;
};

TEST_F(W3ShaderManagerTest, VersionAndEndTokenAloneCopyAsTwoTokens) {
  // The third value lies past the end token. The count of 2 includes the end token and shows that
  // counting stops there.
  const DWORD tokens[] = {0xFFFE0101u, 0x0000FFFFu, 0xDEADBEEFu};
  CW3VertexShader* shader = nullptr;
  ASSERT_EQ(m_pManager->CreateVertexShaderFromTokens(&shader, tokens, kElements), XXX_OK);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(W3ShaderTokenCount(tokens), 2u);
  EXPECT_EQ(shader->GetKind(), W3_SHADER_FROMTOKENS);
  // The tokens are copied, so the caller's array need not outlive the shader.
  EXPECT_NE(shader->GetCode(), tokens);
  EXPECT_EQ(shader->GetCode()[0], 0xFFFE0101u);
  EXPECT_EQ(shader->GetCode()[1], 0x0000FFFFu);
  EXPECT_EQ(shader->GetRefCount(), 1);
  EXPECT_TRUE(shader->IsCreated());
  // The element array is kept by pointer, not copied, so it must live as long as the shader.
  // kElements does, being at namespace scope.
  EXPECT_EQ(shader->GetElements(), kElements);
  EXPECT_EQ(m_pManager->GetVertexShaders().back(), shader);
  shader->Release();
}

TEST_F(W3ShaderManagerTest, AShaderWithTwoReferencesIsDestroyedOnTheSecondRelease) {
  CW3VertexShader* shader = nullptr;
  // A shader made through the device lands in the same manager's list, as the size check below
  // shows.
  ASSERT_EQ(m_pDevice->CreateVertexShader(&shader, kVertexText, kElements), XXX_OK);
  EXPECT_EQ(shader->GetKind(), W3_SHADER_FROMTEXT);
  EXPECT_EQ(shader->AddRef(), 2);
  EXPECT_EQ(shader->Release(), 1);
  // The first Release only lowers the count from 2 to 1; the shader is still listed and keeps its
  // Direct3D objects.
  ASSERT_EQ(m_pManager->GetVertexShaders().size(), m_nBaseVertexShaders + 1);
  EXPECT_TRUE(shader->IsCreated());
  EXPECT_EQ(shader->Release(), 0);
  EXPECT_EQ(m_pManager->GetVertexShaders().size(), m_nBaseVertexShaders);
  // A second destruction would release the Direct3D objects twice, which
  // the backend reports (checked when the fixture tears down).
}

TEST_F(W3ShaderManagerTest, AResetGivesEveryShaderNewDirect3DObjectsAndKeepsItsIdentity) {
  CW3VertexShader* vertex = nullptr;
  CW3PixelShader* pixel = nullptr;
  ASSERT_EQ(m_pManager->CreateVertexShader(&vertex, kVertexText, kElements), XXX_OK);
  ASSERT_EQ(m_pManager->CreatePixelShaderFromTokens(&pixel, kPixelTokens), XXX_OK);
  // Ids are noted before the reset because the old objects are gone after it; a differing id then
  // proves a new object.
  const DWORD oldShader = XxxD3DNullObjectId(vertex->GetShader());
  const DWORD oldDeclaration = XxxD3DNullObjectId(vertex->GetDeclaration());
  const DWORD oldPixel = XxxD3DNullObjectId(pixel->GetShader());

  ASSERT_EQ(m_pDevice->ResetDevice(nullptr), XXX_OK);

  ASSERT_EQ(m_pManager->GetVertexShaders().back(), vertex);
  ASSERT_EQ(m_pManager->GetPixelShaders().back(), pixel);
  EXPECT_TRUE(vertex->IsCreated());
  EXPECT_TRUE(pixel->IsCreated());
  EXPECT_NE(XxxD3DNullObjectId(vertex->GetShader()), oldShader);
  EXPECT_NE(XxxD3DNullObjectId(vertex->GetDeclaration()), oldDeclaration);
  EXPECT_NE(XxxD3DNullObjectId(pixel->GetShader()), oldPixel);
  // An id of 0 would also differ from the old one, so this rules out a missing shader.
  EXPECT_NE(XxxD3DNullObjectId(vertex->GetShader()), 0u);
  // Every sprite-batch shader came back too.
  for (CW3VertexShader* shader : m_pManager->GetVertexShaders()) EXPECT_TRUE(shader->IsCreated());
  vertex->Release();
  pixel->Release();
}

TEST_F(W3ShaderManagerTest, AShaderThatCannotBeMadeAgainStaysListedUntilTheNextRestore) {
  CW3VertexShader* shader = nullptr;
  ASSERT_EQ(m_pManager->CreateVertexShader(&shader, kVertexText, kElements), XXX_OK);
  // Drops the Direct3D objects but keeps the shader in the list, so RestoreDeviceData can find it
  // again.
  m_pManager->ReleaseDeviceData();
  // The sprite batch's two shaders come first in the list.
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexShader", static_cast<int>(m_nBaseVertexShaders) + 1,
                     D3DERR_OUTOFVIDEOMEMORY);
  // One shader failing does not fail the restore. With two shaders ahead in the list, the forced
  // failure hits creation call 2 + 1 = 3, which is this test's shader.
  EXPECT_EQ(m_pManager->RestoreDeviceData(), XXX_OK);
  EXPECT_FALSE(shader->IsCreated());
  EXPECT_EQ(shader->GetShader(), nullptr);
  EXPECT_EQ(m_pManager->GetVertexShaders().back(), shader);
  // The forced failure covered one call only, so this second restore makes the missing shader.
  EXPECT_EQ(m_pManager->RestoreDeviceData(), XXX_OK);
  EXPECT_TRUE(shader->IsCreated());
  shader->Release();
}

TEST_F(W3ShaderManagerTest, TextWithAWarningStillMakesAShader) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  // The size leaves out the string's closing zero. Assembling directly first proves that the text
  // yields messages; otherwise the manager's success below would show nothing about warnings.
  ASSERT_EQ(D3DXAssembleShader(kWarningText, sizeof kWarningText - 1, nullptr, nullptr, 0, &code, &messages), S_OK);
  ASSERT_NE(messages, nullptr);  // the text does warn
  code->Release();
  messages->Release();

  CW3VertexShader* shader = nullptr;
  ASSERT_EQ(m_pManager->CreateVertexShader(&shader, kWarningText, kElements), XXX_OK);
  ASSERT_NE(shader, nullptr);
  EXPECT_TRUE(shader->IsCreated());
  shader->Release();
}

TEST_F(W3ShaderManagerTest, FailuresLeaveNoShaderBehind) {
  // Starts as a non-null junk pointer, so the null check below proves that the failing call itself
  // cleared it.
  CW3VertexShader* shader = reinterpret_cast<CW3VertexShader*>(1);
  // An assembler error comes back unchanged, whereas failed device calls are turned into the
  // engine's own codes: a lost device gets W3_E_DEVICELOST, the out-of-memory cases W3_E_D3DCALL.
  EXPECT_EQ(m_pManager->CreateVertexShader(&shader, kBrokenText, kElements), static_cast<DWORD>(D3DXERR_INVALIDDATA));
  EXPECT_EQ(shader, nullptr);

  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexDeclaration", 1, D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(m_pManager->CreateVertexShader(&shader, kVertexText, kElements), W3_E_D3DCALL);
  EXPECT_EQ(shader, nullptr);
  XxxD3DNullFailCall("IDirect3DDevice9::CreateVertexShader", 1, D3DERR_DEVICELOST);
  EXPECT_EQ(m_pManager->CreateVertexShaderFromTokens(&shader, kPixelTokens, kElements), W3_E_DEVICELOST);
  EXPECT_EQ(shader, nullptr);
  // None of the three failed vertex shaders stayed listed, where a later restore would have tried
  // to make it.
  EXPECT_EQ(m_pManager->GetVertexShaders().size(), m_nBaseVertexShaders);

  CW3PixelShader* pixel = nullptr;
  XxxD3DNullFailCall("IDirect3DDevice9::CreatePixelShader", 1, D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(m_pManager->CreatePixelShaderFromTokens(&pixel, kPixelTokens), W3_E_D3DCALL);
  EXPECT_EQ(pixel, nullptr);
  EXPECT_TRUE(m_pManager->GetPixelShaders().empty());
  // The half-made shader gave back its Direct3D shader: the backend would
  // report it alive when the device goes.
}

TEST_F(W3ShaderManagerTest, TheDeviceBindsDeclarationThenShader) {
  CW3VertexShader* shader = nullptr;
  ASSERT_EQ(m_pDevice->CreateVertexShader(&shader, kVertexText, kElements), XXX_OK);
  // Empties the call log, so that the calls made while creating the shader are not counted as
  // binding.
  XxxD3DNullClearCalls();
  EXPECT_FALSE(XxxFailed(m_pDevice->SetVertexShaderPair(shader)));
  // The prefix catches both binding calls, so the count of two also shows that no other SetVertex
  // call was made.
  const std::vector<SXxxD3DCall> calls = CallsStartingWith("IDirect3DDevice9::SetVertex");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "IDirect3DDevice9::SetVertexDeclaration");
  EXPECT_EQ(calls[0].args[0], XxxD3DNullObjectId(shader->GetDeclaration()));
  EXPECT_EQ(calls[1].method, "IDirect3DDevice9::SetVertexShader");
  EXPECT_EQ(calls[1].args[0], XxxD3DNullObjectId(shader->GetShader()));

  XxxD3DNullFailCall("IDirect3DDevice9::SetVertexDeclaration", 1, D3DERR_INVALIDCALL);
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_pDevice->SetVertexShaderPair(shader), W3_E_D3DCALL);
  // A failed declaration ends the binding early: the shader is not set, so it never runs with a
  // declaration that was refused.
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::SetVertexShader").empty());
  shader->Release();
}

}  // namespace
