/*
 * Creates shaders from text or tokens, keeps the code they came from, and uses it to rebuild their
 * Direct3D objects. The manager's create methods run through CreateListed, which lists a shader
 * only once its code is kept and its device objects exist. A new shader starts with one reference;
 * when Release brings the count to 0, the shader asks its manager to unlist and delete it. Around
 * a reset the manager calls ReleaseDeviceData and then RestoreDeviceData, which leave lists,
 * reference counts and kept code untouched.
 */
#include "engine/shaders/W3ShaderManager.h"

#include <algorithm>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3DXShader.h"

// The list must be non-null and contain the end token, as nothing else stops the scan. Three
// tokens followed by the end token give 4.
UINT W3ShaderTokenCount(const DWORD* tokens) {
  UINT count = 0;
  while (tokens[count] != W3_SHADER_END_TOKEN) ++count;
  return count + 1;
}

namespace {

// A copy of the token list in a block of the memory control.
DWORD* CopyTokens(const DWORD* tokens) {
  const UINT count = W3ShaderTokenCount(tokens);
  DWORD* copy = static_cast<DWORD*>(
      XxxAlloc(static_cast<DWORD>(count * sizeof(DWORD)), 0, __FILE__, __LINE__, nullptr, nullptr));
  std::memcpy(copy, tokens, count * sizeof(DWORD));
  return copy;
}

// The assembler's code buffer for text, or its failure; messages alone are
// dropped.
HRESULT AssembleText(const char* text, ID3DXBuffer** code) {
  ID3DXBuffer* messages = nullptr;
  // A null text is passed with length 0, because strlen cannot take null.
  const HRESULT hr = D3DXAssembleShader(text, text != nullptr ? static_cast<UINT>(std::strlen(text)) : 0, nullptr,
                                        nullptr, 0, code, &messages);
  if (messages != nullptr) messages->Release();
  // On failure no buffer is left to the caller, so KeepAssembly can return without releasing
  // anything.
  if (FAILED(hr) && *code != nullptr) {
    (*code)->Release();
    *code = nullptr;
  }
  return hr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shader code

const DWORD* CW3ShaderCode::GetCode() const {
  // The kind decides which of the two stores holds the code; the other stays null.
  if (m_Kind == W3_SHADER_FROMTOKENS) return m_pTokens;
  return m_pBuffer != nullptr ? static_cast<const DWORD*>(m_pBuffer->GetBufferPointer()) : nullptr;
}

DWORD CW3ShaderCode::KeepAssembly(const char* text) {
  ID3DXBuffer* code = nullptr;
  const HRESULT hr = AssembleText(text, &code);
  if (FAILED(hr)) return static_cast<DWORD>(hr);
  m_Kind = W3_SHADER_FROMTEXT;
  // Takes over the assembler's reference to the buffer, which FreeCode gives back.
  m_pBuffer = code;
  m_nRefs = 1;
  return XXX_OK;
}

DWORD CW3ShaderCode::KeepTokens(const DWORD* tokens) {
  if (tokens == nullptr) return W3_E_INVALIDARG;
  // The caller's list may go away after this call; the copy is what a later restore reads.
  m_pTokens = CopyTokens(tokens);
  m_Kind = W3_SHADER_FROMTOKENS;
  m_nRefs = 1;
  return XXX_OK;
}

// Clears both pointers, so the second call from the base destructor, after Destroy, frees nothing
// twice. The reference count is left alone.
void CW3ShaderCode::FreeCode() {
  if (m_pBuffer != nullptr) {
    m_pBuffer->Release();
    m_pBuffer = nullptr;
  }
  XxxFree(m_pTokens);
  m_pTokens = nullptr;
}

LONG CW3ShaderCode::DropReference() {
  if (m_nRefs > 0) --m_nRefs;
  return m_nRefs;
}

IDirect3DDevice9* CW3ShaderCode::D3D() const { return m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr; }

// ---------------------------------------------------------------------------
// Vertex shaders

DWORD CW3VertexShader::Assemble(const char* text, const D3DVERTEXELEMENT9* elements) {
  DWORD result = KeepAssembly(text);
  if (XxxFailed(result)) return result;
  // The pointer is kept, not the array, so the elements must outlive the shader: each restore
  // reads them again.
  m_pElements = elements;
  result = CreateDeviceObjects();
  if (XxxFailed(result)) FreeCode();
  return result;
}

DWORD CW3VertexShader::CreateFromTokens(const DWORD* tokens, const D3DVERTEXELEMENT9* elements) {
  const DWORD result = KeepTokens(tokens);
  if (XxxFailed(result)) return result;
  m_pElements = elements;
  // A failure here leaves the token copy in place; CreateListed then deletes the shader, and its
  // destructor frees the copy.
  return CreateDeviceObjects();
}

// Overwrites the object pointers without releasing them, so existing objects must go through
// ReleaseDeviceObjects first, as RestoreDeviceData does.
DWORD CW3VertexShader::CreateDeviceObjects() {
  m_bCreated = false;
  IDirect3DDevice9* d3d = D3D();
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  HRESULT hr = d3d->CreateVertexShader(GetCode(), &m_pShader);
  if (FAILED(hr)) {
    m_pShader = nullptr;
    return W3MapD3DError(hr);
  }
  // The shader goes back when its declaration cannot be made, also when
  // memory runs out on the way.
  try {
    hr = d3d->CreateVertexDeclaration(m_pElements, &m_pDeclaration);
  } catch (...) {
    m_pDeclaration = nullptr;
    m_pShader->Release();
    m_pShader = nullptr;
    throw;
  }
  if (FAILED(hr)) {
    m_pDeclaration = nullptr;
    m_pShader->Release();
    m_pShader = nullptr;
    return W3MapD3DError(hr);
  }
  // Set only when both objects exist. ReleaseDeviceObjects relies on this flag alone and releases
  // both without null checks, which is why the failure paths above clean up after themselves.
  m_bCreated = true;
  return XXX_OK;
}

void CW3VertexShader::ReleaseDeviceObjects() {
  if (!m_bCreated) return;
  m_pShader->Release();
  m_pShader = nullptr;
  m_pDeclaration->Release();
  m_pDeclaration = nullptr;
  m_bCreated = false;
}

void CW3VertexShader::Destroy() {
  ReleaseDeviceObjects();
  FreeCode();
}

LONG CW3VertexShader::Release() {
  const LONG left = DropReference();
  // At 0 this deletes the object, so only the local count may be used afterwards.
  if (left == 0) m_pManager->ReleaseVertexShader(this);
  return left;
}

// ---------------------------------------------------------------------------
// Pixel shaders

DWORD CW3PixelShader::Assemble(const char* text) {
  DWORD result = KeepAssembly(text);
  if (XxxFailed(result)) return result;
  result = CreateDeviceObjects();
  if (XxxFailed(result)) FreeCode();
  return result;
}

DWORD CW3PixelShader::CreateFromTokens(const DWORD* tokens) {
  const DWORD result = KeepTokens(tokens);
  if (XxxFailed(result)) return result;
  return CreateDeviceObjects();
}

// Follows the vertex shader's rules with one object less: no declaration means no half-made state
// to undo.
DWORD CW3PixelShader::CreateDeviceObjects() {
  m_bCreated = false;
  IDirect3DDevice9* d3d = D3D();
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  const HRESULT hr = d3d->CreatePixelShader(GetCode(), &m_pShader);
  if (FAILED(hr)) {
    m_pShader = nullptr;
    return W3MapD3DError(hr);
  }
  m_bCreated = true;
  return XXX_OK;
}

void CW3PixelShader::ReleaseDeviceObjects() {
  if (!m_bCreated) return;
  m_pShader->Release();
  m_pShader = nullptr;
  m_bCreated = false;
}

void CW3PixelShader::Destroy() {
  ReleaseDeviceObjects();
  FreeCode();
}

LONG CW3PixelShader::Release() {
  const LONG left = DropReference();
  // The shader is gone after this call, hence the answer from a local.
  if (left == 0) m_pManager->ReleasePixelShader(this);
  return left;
}

// ---------------------------------------------------------------------------
// The manager

CW3ShaderManager::~CW3ShaderManager() {
  // Unregistering is skipped if Attach never ran. The loops end because each Release lowers the
  // front shader's count and the last one takes it off the list: a shader with three references
  // needs three rounds.
  if (m_pDevice != nullptr) m_pDevice->RemoveResource(this);
  while (!m_VertexShaders.empty()) m_VertexShaders.front()->Release();
  while (!m_PixelShaders.empty()) m_PixelShaders.front()->Release();
}

DWORD CW3ShaderManager::Attach(CW3Device* device) {
  m_pDevice = device;
  device->AddResource(this);
  return XXX_OK;
}

namespace {

// Creates through make; a failure destroys the new object.
template <typename TShader, typename TMake>
DWORD CreateListed(CW3Device* device, CW3ShaderManager* manager, std::vector<TShader*>& list, TShader** out,
                   TMake make) {
  // Cleared first, so the caller sees null on a failure or an exception alike.
  if (out != nullptr) *out = nullptr;
  TShader* shader = new TShader(device, manager);
  DWORD result;
  try {
    result = make(shader);
  } catch (...) {
    delete shader;
    throw;
  }
  if (XxxFailed(result)) {
    delete shader;
    return result;
  }
  // A caller may pass a null out; the shader then stays listed and can be reached through the
  // manager's list.
  list.push_back(shader);
  if (out != nullptr) *out = shader;
  return result;
}

}  // namespace

DWORD CW3ShaderManager::CreateVertexShader(CW3VertexShader** shader, const char* text,
                                           const D3DVERTEXELEMENT9* elements) {
  return CreateListed(m_pDevice, this, m_VertexShaders, shader,
                      [&](CW3VertexShader* s) { return s->Assemble(text, elements); });
}

DWORD CW3ShaderManager::CreateVertexShaderFromTokens(CW3VertexShader** shader, const DWORD* tokens,
                                                     const D3DVERTEXELEMENT9* elements) {
  return CreateListed(m_pDevice, this, m_VertexShaders, shader,
                      [&](CW3VertexShader* s) { return s->CreateFromTokens(tokens, elements); });
}

DWORD CW3ShaderManager::CreatePixelShader(CW3PixelShader** shader, const char* text) {
  return CreateListed(m_pDevice, this, m_PixelShaders, shader, [&](CW3PixelShader* s) { return s->Assemble(text); });
}

DWORD CW3ShaderManager::CreatePixelShaderFromTokens(CW3PixelShader** shader, const DWORD* tokens) {
  return CreateListed(m_pDevice, this, m_PixelShaders, shader,
                      [&](CW3PixelShader* s) { return s->CreateFromTokens(tokens); });
}

// Deletes whatever the reference count is, so other holders are left with a dangling pointer; the
// usual way here is the shader's own Release at 0. A pointer that is not listed is ignored and
// never dereferenced.
void CW3ShaderManager::ReleaseVertexShader(CW3VertexShader* shader) {
  const auto it = std::find(m_VertexShaders.begin(), m_VertexShaders.end(), shader);
  if (it == m_VertexShaders.end()) return;
  m_VertexShaders.erase(it);
  delete shader;
}

void CW3ShaderManager::ReleasePixelShader(CW3PixelShader* shader) {
  const auto it = std::find(m_PixelShaders.begin(), m_PixelShaders.end(), shader);
  if (it == m_PixelShaders.end()) return;
  m_PixelShaders.erase(it);
  delete shader;
}

DWORD CW3ShaderManager::ReleaseDeviceData() {
  for (CW3VertexShader* shader : m_VertexShaders) shader->ReleaseDeviceObjects();
  for (CW3PixelShader* shader : m_PixelShaders) shader->ReleaseDeviceObjects();
  return XXX_OK;
}

DWORD CW3ShaderManager::RestoreDeviceData() {
  for (CW3VertexShader* shader : m_VertexShaders) {
    // Does nothing after ReleaseDeviceData, but keeps a restore without one from overwriting live
    // pointers.
    shader->ReleaseDeviceObjects();
    // The result is dropped so that one failing shader does not stop the rest; IsCreated tells
    // which ones came back.
    shader->CreateDeviceObjects();
  }
  for (CW3PixelShader* shader : m_PixelShaders) {
    shader->ReleaseDeviceObjects();
    shader->CreateDeviceObjects();
  }
  return XXX_OK;
}
