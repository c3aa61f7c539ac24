// Vertex and pixel shaders that outlive device resets: each shader object
// keeps what it was made from (the assembler's output or its own copy of the
// tokens) and makes its Direct3D objects again after a reset. The manager
// owns them all, lists them in order of creation and, as a device resource,
// releases and restores their Direct3D objects around a reset.
#pragma once

#include <vector>

#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Interfaces.h"

class CW3Device;
class CW3ShaderManager;
struct ID3DXBuffer;

// What a shader was made from.
enum EW3ShaderKind : INT {
  W3_SHADER_FROMTEXT = 0,    // keeps the assembler's output buffer
  W3_SHADER_FROMTOKENS = 1,  // keeps its own copy of the tokens
};

// The end token of a token list.
inline constexpr DWORD W3_SHADER_END_TOKEN = 0x0000FFFFu;

// The number of tokens up to and including the end token.
UINT W3ShaderTokenCount(const DWORD* tokens);

// What vertex and pixel shaders share: the code they were made from, the
// reference count and whether their Direct3D objects exist.
class CW3ShaderCode : public SW3Allocated {
 public:
  CW3ShaderCode(CW3Device* device, CW3ShaderManager* manager) : m_pDevice(device), m_pManager(manager) {}
  CW3ShaderCode(const CW3ShaderCode&) = delete;
  CW3ShaderCode& operator=(const CW3ShaderCode&) = delete;

  LONG AddRef() { return ++m_nRefs; }
  bool IsCreated() const { return m_bCreated; }
  EW3ShaderKind GetKind() const { return m_Kind; }
  LONG GetRefCount() const { return m_nRefs; }
  // The tokens the Direct3D shader is made from.
  const DWORD* GetCode() const;

 protected:
  ~CW3ShaderCode() { FreeCode(); }

  // Keeps the assembler's output for text (kind 0, one reference); on an
  // assembly failure the assembler's code and nothing kept.
  DWORD KeepAssembly(const char* text);
  // Keeps a copy of the tokens up to and including the end token (kind 1,
  // one reference).
  DWORD KeepTokens(const DWORD* tokens);
  void FreeCode();
  // One reference less, never below 0; the count left.
  LONG DropReference();
  IDirect3DDevice9* D3D() const;

  CW3Device* m_pDevice;
  CW3ShaderManager* m_pManager;
  bool m_bCreated = false;

 private:
  EW3ShaderKind m_Kind = W3_SHADER_FROMTEXT;
  LONG m_nRefs = 0;
  ID3DXBuffer* m_pBuffer = nullptr;  // kind 0
  DWORD* m_pTokens = nullptr;        // kind 1, a block of the memory control
};

class CW3VertexShader final : public CW3ShaderCode {
 public:
  using CW3ShaderCode::CW3ShaderCode;
  ~CW3VertexShader() { Destroy(); }

  // The assembler's code on an assembly failure, the mapped Direct3D error
  // when the Direct3D objects cannot be made (nothing is kept then).
  DWORD Assemble(const char* text, const D3DVERTEXELEMENT9* elements);
  DWORD CreateFromTokens(const DWORD* tokens, const D3DVERTEXELEMENT9* elements);
  DWORD CreateDeviceObjects();
  void ReleaseDeviceObjects();
  // Releases the Direct3D objects and the code.
  void Destroy();
  // At 0 the manager destroys the shader; the answer is the count left.
  LONG Release();

  const D3DVERTEXELEMENT9* GetElements() const { return m_pElements; }
  IDirect3DVertexDeclaration9* GetDeclaration() const { return m_pDeclaration; }
  IDirect3DVertexShader9* GetShader() const { return m_pShader; }

 private:
  const D3DVERTEXELEMENT9* m_pElements = nullptr;  // not owned
  IDirect3DVertexDeclaration9* m_pDeclaration = nullptr;
  IDirect3DVertexShader9* m_pShader = nullptr;
};

class CW3PixelShader final : public CW3ShaderCode {
 public:
  using CW3ShaderCode::CW3ShaderCode;
  ~CW3PixelShader() { Destroy(); }

  DWORD Assemble(const char* text);
  DWORD CreateFromTokens(const DWORD* tokens);
  DWORD CreateDeviceObjects();
  void ReleaseDeviceObjects();
  void Destroy();
  LONG Release();

  IDirect3DPixelShader9* GetShader() const { return m_pShader; }

 private:
  IDirect3DPixelShader9* m_pShader = nullptr;
};

class CW3ShaderManager final : public CW3DeviceResource, public SW3Allocated {
 public:
  CW3ShaderManager() = default;
  // Unregisters, then drops every listed shader one reference at a time
  // until the lists are empty.
  ~CW3ShaderManager();

  // Registers with the device without restoring anything.
  DWORD Attach(CW3Device* device);

  // Each answers a result code; on failure *shader is null and no shader
  // object remains.
  DWORD CreateVertexShader(CW3VertexShader** shader, const char* text, const D3DVERTEXELEMENT9* elements);
  DWORD CreateVertexShaderFromTokens(CW3VertexShader** shader, const DWORD* tokens, const D3DVERTEXELEMENT9* elements);
  DWORD CreatePixelShader(CW3PixelShader** shader, const char* text);
  DWORD CreatePixelShaderFromTokens(CW3PixelShader** shader, const DWORD* tokens);
  // Takes the shader off its list, destroys and frees it.
  void ReleaseVertexShader(CW3VertexShader* shader);
  void ReleasePixelShader(CW3PixelShader* shader);

  DWORD ReleaseDeviceData() override;
  // Individual failures leave that shader without Direct3D objects; the
  // answer is always 0x00048000.
  DWORD RestoreDeviceData() override;

  const std::vector<CW3VertexShader*>& GetVertexShaders() const { return m_VertexShaders; }
  const std::vector<CW3PixelShader*>& GetPixelShaders() const { return m_PixelShaders; }

 private:
  CW3Device* m_pDevice = nullptr;
  std::vector<CW3VertexShader*> m_VertexShaders;
  std::vector<CW3PixelShader*> m_PixelShaders;
};
