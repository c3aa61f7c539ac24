// The library of vertex-shader variants that meshes are drawn with: each
// variant is a built-in assembly text for one combination of features
// (skinning, flat-colour and shadow-map passes, fog, vertex colours, the
// fog-and-height table, height alpha, invisibility); a request adds the
// macros of its constant registers and one code block per used texture
// stage, assembles the result once and caches it under its key.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/device/W3Allocated.h"
#include "platform/d3d9/D3DXShader.h"

class CW3Device;
class CW3VertexShader;

// Variant flag bits.
inline constexpr INT W3_VS_BONE = 0x001;
inline constexpr INT W3_VS_FORSHADOW = 0x002;
inline constexpr INT W3_VS_FORSSHADOW = 0x004;
inline constexpr INT W3_VS_WITHFOG = 0x008;
inline constexpr INT W3_VS_CMAP = 0x010;
inline constexpr INT W3_VS_FOGANDHEIGHTTABLE = 0x020;
inline constexpr INT W3_VS_HEIGHTALPHA = 0x040;
inline constexpr INT W3_VS_INVISIBLE = 0x080;
inline constexpr INT W3_VS_FOGINALPHA = 0x100;
inline constexpr INT W3_VS_HEIGHTFOG = 0x200;

inline constexpr int W3_VS_STAGES = 8;
// Registers the fog-and-height table takes.
inline constexpr int W3_VS_TABLE_REGISTERS = 64;

// The four vertex layouts of the variants, each ended by D3DDECL_END.
extern const D3DVERTEXELEMENT9 g_W3SkinnedElements[];
extern const D3DVERTEXELEMENT9 g_W3PlainElements[];
extern const D3DVERTEXELEMENT9 g_W3TableElements[];
extern const D3DVERTEXELEMENT9 g_W3ColourMapElements[];

struct SW3ShaderVariant {
  const char* pszName;
  INT nFlags;
  const D3DVERTEXELEMENT9* pElements;
};

struct SW3ShaderHandle : SW3Allocated {
  CW3VertexShader* pShader = nullptr;  // null while released
  INT nRefs = 0;
  std::vector<DWORD> tokens;
  const D3DVERTEXELEMENT9* pElements = nullptr;
  INT nFlags = 0;
  signed char stageCodes[W3_VS_STAGES] = {};
  // Constant registers, -1 where the shader has no such constant.
  SHORT nDistanceFogReg = -1;
  SHORT nFogAndHeightTableReg = -1;
  SHORT nHeightAlphaReg = -1;
  SHORT nViewMatrixReg = -1;
  SHORT nShadowDirReg = -1;
  SHORT nCameraDirReg = -1;
  SHORT nBonePaletteReg = -1;
  SHORT nTexMatrixReg[W3_VS_STAGES] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// Serves the built-in texts by name (without regard to case, the name cut
// at its last '.'), one text at a time from one buffer.
class CW3ShaderInclude final : public ID3DXInclude {
 public:
  CW3ShaderInclude() = default;
  CW3ShaderInclude(const CW3ShaderInclude&) = delete;
  CW3ShaderInclude& operator=(const CW3ShaderInclude&) = delete;
  ~CW3ShaderInclude();

  // E_FAIL when no built-in text has the name.
  HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes) override;
  HRESULT Close(LPCVOID data) override;

 private:
  char* m_pBuffer = nullptr;
  UINT m_nSize = 0;
};

using PFN_W3ASSEMBLESHADER = HRESULT (*)(LPCSTR text, UINT length, const D3DXMACRO* macros, ID3DXInclude* include,
                                         DWORD flags, ID3DXBuffer** shader, ID3DXBuffer** errors);

class CW3ShaderLibrary final : public SW3Allocated {
 public:
  CW3ShaderLibrary() = default;
  CW3ShaderLibrary(const CW3ShaderLibrary&) = delete;
  CW3ShaderLibrary& operator=(const CW3ShaderLibrary&) = delete;
  ~CW3ShaderLibrary();

  // device may be null: nothing can be created then, but sources still
  // build and assemble (for vertex shaders 1.1).
  DWORD Init(CW3Device* device);
  // A handle with one more reference, or null when no variant has exactly
  // these flags or its source cannot be built or assembled cleanly.
  SW3ShaderHandle* BuildVertexShader(INT flags, const signed char codes[W3_VS_STAGES]);
  // Drops one reference; the last one gives up the shader object but keeps
  // the handle and its tokens in the cache.
  void ReleaseVertexShader(SW3ShaderHandle* handle);
  // Gives up every shader object and frees every handle.
  void Clear();

  const std::vector<SW3ShaderVariant>& GetVariants() const { return m_Variants; }
  bool HasVS20() const { return m_bHasVS20; }
  INT GetCachedCount() const { return m_nEntries; }

  // The assembler (D3DXAssembleShader unless replaced).
  void SetAssembler(PFN_W3ASSEMBLESHADER assemble) { m_pfnAssemble = assemble; }
  // The source and macros of the last build that reached the assembler.
  const std::string& GetLastSource() const { return m_LastSource; }
  const std::vector<std::pair<std::string, std::string>>& GetLastMacros() const { return m_LastMacros; }

 private:
  struct SEntry : SW3Allocated {
    INT nFlags;
    signed char codes[W3_VS_STAGES];
    SW3ShaderHandle* pHandle;
    DWORD dwHash;
    SEntry* pNext;
  };

  SEntry* Find(INT flags, const signed char codes[W3_VS_STAGES]) const;
  void Insert(SW3ShaderHandle* handle);
  SW3ShaderHandle* Assemble(const SW3ShaderVariant& variant, INT flags, const signed char codes[W3_VS_STAGES]);

  std::vector<SW3ShaderVariant> m_Variants;
  CW3Device* m_pDevice = nullptr;
  std::vector<SEntry*> m_Buckets;
  INT m_nEntries = 0;
  bool m_bHasVS20 = false;
  CW3ShaderInclude m_Include;
  PFN_W3ASSEMBLESHADER m_pfnAssemble = D3DXAssembleShader;
  std::string m_LastSource;
  std::vector<std::pair<std::string, std::string>> m_LastMacros;
};
