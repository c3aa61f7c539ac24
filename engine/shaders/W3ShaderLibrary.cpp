/*
 * Turns a set of variant flags and eight stage codes into a vertex shader handle, building a
 * combination from text once and then answering from a hash table. Init must run first, since it
 * fills the variant list that requests are matched against. On a miss, BuildVertexShader calls
 * Assemble, which hands out constant registers as macros, joins the text blocks, runs the
 * assembler and passes the finished handle to Insert. The table owns the handles until Clear,
 * while the shader manager owns the Direct3D side. Releasing the last user drops the shader but
 * keeps its tokens, so a later request recreates it without assembling.
 */
#include "engine/shaders/W3ShaderLibrary.h"

#include <cstring>
#include <strings.h>

#include "core/memory/MemoryControl.h"
#include "engine/device/W3Device.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/shaders/W3ShaderTexts.h"

namespace {

// Fixes stream 0 and the default method. Offsets are in bytes and follow from the sizes before
// them: a normal at 12 takes three 4-byte floats, so the texture coordinates start at 24.
constexpr D3DVERTEXELEMENT9 Element(WORD offset, D3DDECLTYPE type, D3DDECLUSAGE usage, BYTE index) {
  return {0, offset, type, D3DDECLMETHOD_DEFAULT, usage, index};
}

}  // namespace

const D3DVERTEXELEMENT9 g_W3SkinnedElements[] = {
    Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0),
    Element(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0),
    Element(24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),
    Element(32, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDINDICES, 0),
    Element(48, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BLENDWEIGHT, 0),
    D3DDECL_END()};
const D3DVERTEXELEMENT9 g_W3PlainElements[] = {
    Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0),
    Element(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0),
    Element(24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),
    D3DDECL_END()};
const D3DVERTEXELEMENT9 g_W3TableElements[] = {
    Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0),
    Element(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0),
    Element(24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),
    Element(32, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 1),
    D3DDECL_END()};
// A D3DCOLOR takes 4 bytes, so the second colour sits at 36 and the float at 40. Assemble compares
// layouts by address, so a copy of this array with equal contents would not get the
// DVD_VertexColor macro.
const D3DVERTEXELEMENT9 g_W3ColourMapElements[] = {
    Element(0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0),
    Element(12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0),
    Element(24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0),
    Element(32, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0),
    Element(36, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1),
    Element(40, D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_TEXCOORD, 1),
    D3DDECL_END()};

namespace {

// Flags are sums of the W3_VS bits: 137 is 128 + 8 + 1. Bit 1 goes with the skinned layout, bit 16
// with the colour-map layout even when bit 32 is also set, bit 32 without 16 with the table
// layout, and the rest with the plain one.
const SW3ShaderVariant kNamedVariants[] = {
    {"Bone", 1, g_W3SkinnedElements},
    {"Bone_ForInvisible", 129, g_W3SkinnedElements},
    {"Bone_ForShadow", 3, g_W3SkinnedElements},
    {"Bone_ForSShadow", 5, g_W3SkinnedElements},
    {"Bone_WithFog", 9, g_W3SkinnedElements},
    {"Bone_WithFog_ForInvisible", 137, g_W3SkinnedElements},
    {"normal", 0, g_W3PlainElements},
    {"normal_cmap", 16, g_W3ColourMapElements},
    {"normal_fogandheighttable", 32, g_W3TableElements},
    {"normal_fogandheighttable_cmap", 48, g_W3ColourMapElements},
    {"normal_fogandheighttable_ForShadow", 34, g_W3TableElements},
    {"normal_fogandheighttable_ForSShadow", 36, g_W3TableElements},
    {"normal_fogandheighttable_WithFog", 40, g_W3TableElements},
    {"normal_fogandheighttable_WithFog_cmap", 56, g_W3ColourMapElements},
    {"Normal_ForShadow", 2, g_W3PlainElements},
    {"Normal_ForSShadow", 4, g_W3PlainElements},
    {"Normal_WithFog", 8, g_W3PlainElements},
    {"Normal_WithFog_CMap", 24, g_W3ColourMapElements},
    {"normal_invisible", 128, g_W3PlainElements},
    {"Normal_Invisible_WithFog", 136, g_W3PlainElements},
    {"normal_heightalpha", 64, g_W3PlainElements},
    {"normal_cmap_heightalpha", 80, g_W3ColourMapElements},
    {"normal_fogandheighttable_heightalpha", 96, g_W3TableElements},
    {"normal_fogandheighttable_cmap_heightalpha", 112, g_W3ColourMapElements},
    {"normal_fogandheighttable_WithFog_heightalpha", 104, g_W3TableElements},
    {"normal_fogandheighttable_WithFog_cmap_heightalpha", 120, g_W3ColourMapElements},
    {"Normal_WithFog_heightalpha", 72, g_W3PlainElements},
    {"Normal_WithFog_CMap_heightalpha", 88, g_W3ColourMapElements},
};

// The stage block of a stage code; null for a code without one.
const char* StageBlockName(int code) {
  // Bit 1 of a code asks for a texture matrix and bit 2 for the view matrix, so 3 has both. Other
  // non-negative codes, such as 2 or 4, give null, and Assemble then gives up on the whole shader.
  switch (code) {
    case 0: return "tex_default";
    case 1: return "tex_mat";
    case 3: return "tex_mat_env";
    case 5: return "tex_mat_proj";
    default: return nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The include handler

CW3ShaderInclude::~CW3ShaderInclude() { XxxFree(m_pBuffer); }

HRESULT CW3ShaderInclude::Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) {
  if (name == nullptr || data == nullptr || bytes == nullptr) return E_FAIL;
  std::string wanted(name);
  // Just the last extension goes: "a.b.vsh" is looked up as "a.b".
  const std::size_t dot = wanted.rfind('.');
  if (dot != std::string::npos) wanted.resize(dot);
  for (UINT i = 0; i < g_nW3ShaderTexts; ++i) {
    const SW3ShaderText& text = g_W3ShaderTexts[i];
    if (strcasecmp(text.pszName, wanted.c_str()) != 0) continue;
    // A block of the right size is reused. The members are cleared before the new allocation, so
    // the destructor cannot free the old block again if that call throws.
    if (m_pBuffer == nullptr || m_nSize != text.nLength) {
      XxxFree(m_pBuffer);
      m_pBuffer = nullptr;
      m_nSize = 0;
      m_pBuffer = static_cast<char*>(XxxAlloc(text.nLength > 0 ? text.nLength : 1, 0, __FILE__, __LINE__, nullptr, nullptr));
      m_nSize = text.nLength;
    }
    // Copied even when the block is reused, since it may hold another text of the same length. The
    // next Open overwrites it, so callers must copy what they want to keep.
    std::memcpy(m_pBuffer, text.pText, text.nLength);
    *data = m_pBuffer;
    *bytes = m_nSize;
    return S_OK;
  }
  return E_FAIL;
}

// Nothing to free here: the buffer belongs to the handler and serves the next Open.
HRESULT CW3ShaderInclude::Close(LPCVOID) { return S_OK; }

// ---------------------------------------------------------------------------
// The library

CW3ShaderLibrary::~CW3ShaderLibrary() { Clear(); }

DWORD CW3ShaderLibrary::Init(CW3Device* device) {
  m_pDevice = device;
  m_Variants.assign(std::begin(kNamedVariants), std::end(kNamedVariants));
  // Two passes give each fog variant all four combinations of the added bits: 9 yields 265 (9 +
  // 256) in the first pass, then 521 and 777 in the second. Variants without fog get neither bit,
  // so asking for 256 alone finds nothing.
  for (INT added : {W3_VS_FOGINALPHA, W3_VS_HEIGHTFOG}) {
    // The count is taken before the loop because the list grows inside it; copies made in this
    // pass must not be visited again.
    const std::size_t count = m_Variants.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (m_Variants[i].nFlags & W3_VS_WITHFOG) {
        // A copy by value, since push_back may move the list's storage.
        SW3ShaderVariant copy = m_Variants[i];
        copy.nFlags |= added;
        m_Variants.push_back(copy);
      }
    }
  }
  m_bHasVS20 = device != nullptr && device->HasVertexShaders2();
  return XXX_OK;
}

CW3ShaderLibrary::SEntry* CW3ShaderLibrary::Find(INT flags, const signed char codes[W3_VS_STAGES]) const {
  if (m_Buckets.empty()) return nullptr;
  // The hash is the flags alone, so entries that differ just in their stage codes share a chain
  // and are told apart by the comparison below. Insert must store the same hash.
  const DWORD hash = static_cast<DWORD>(flags);
  for (SEntry* entry = m_Buckets[hash % m_Buckets.size()]; entry != nullptr; entry = entry->pNext) {
    if (entry->nFlags == flags && std::memcmp(entry->codes, codes, W3_VS_STAGES) == 0) return entry;
  }
  return nullptr;
}

// Does not look for duplicates; BuildVertexShader gets here through Assemble only after Find has
// missed.
void CW3ShaderLibrary::Insert(SW3ShaderHandle* handle) {
  // The table starts with 127 buckets and grows to 255 once it holds more than 127 entries. The
  // entries are relinked, not copied, so handles keep their addresses.
  if (m_Buckets.empty() || m_nEntries > static_cast<INT>(m_Buckets.size())) {
    std::vector<SEntry*> buckets(m_Buckets.empty() ? 127 : 2 * m_Buckets.size() + 1, nullptr);
    for (SEntry* head : m_Buckets) {
      while (head != nullptr) {
        SEntry* next = head->pNext;
        SEntry*& slot = buckets[head->dwHash % buckets.size()];
        head->pNext = slot;
        slot = head;
        head = next;
      }
    }
    m_Buckets.swap(buckets);
  }
  SEntry* entry = new SEntry;
  entry->nFlags = handle->nFlags;
  std::memcpy(entry->codes, handle->stageCodes, W3_VS_STAGES);
  entry->pHandle = handle;
  entry->dwHash = static_cast<DWORD>(handle->nFlags);
  SEntry*& slot = m_Buckets[entry->dwHash % m_Buckets.size()];
  entry->pNext = slot;
  slot = entry;
  ++m_nEntries;
}

SW3ShaderHandle* CW3ShaderLibrary::BuildVertexShader(INT flags, const signed char codes[W3_VS_STAGES]) {
  if (SEntry* entry = Find(flags, codes)) {
    SW3ShaderHandle* handle = entry->pHandle;
    // The handle counts its users; the shader object holds one reference
    // for all of them, given up when the last user goes.
    if (handle->pShader != nullptr) {
      ++handle->nRefs;
    } else {
      // The last user had gone, so the shader is made again from the cached tokens. Without a
      // manager the handle is still returned, with pShader null.
      CW3ShaderManager* manager = m_pDevice != nullptr ? m_pDevice->GetShaderManager() : nullptr;
      if (manager != nullptr) {
        manager->CreateVertexShaderFromTokens(&handle->pShader, handle->tokens.data(), handle->pElements);
      }
      handle->nRefs = 1;
    }
    return handle;
  }
  // Flags must match exactly; no nearest variant is chosen.
  for (const SW3ShaderVariant& variant : m_Variants) {
    if (variant.nFlags == flags) return Assemble(variant, flags, codes);
  }
  return nullptr;
}

SW3ShaderHandle* CW3ShaderLibrary::Assemble(const SW3ShaderVariant& variant, INT flags,
                                            const signed char codes[W3_VS_STAGES]) {
  LPCVOID data = nullptr;
  UINT bytes = 0;
  if (FAILED(m_Include.Open(D3DXINC_LOCAL, variant.pszName, nullptr, &data, &bytes))) return nullptr;
  // Copied at once, because the Open calls below reuse the handler's buffer.
  std::string source(static_cast<const char*>(data), bytes);

  SW3ShaderHandle handle;
  handle.nFlags = flags;
  std::vector<std::pair<std::string, std::string>> macros;
  auto add = [&macros](std::string name, int value) { macros.emplace_back(std::move(name), std::to_string(value)); };
  // r is the next free constant register, and the order of the steps below fixes the layout. With
  // flags 40 and code 1 in stage 0, the fog gets 12, the table 13 to 76 and texture matrix 0 gets
  // 77 to 79.
  int r = (flags & W3_VS_BONE) ? 9 : 12;
  add("DVersion", m_bHasVS20 ? 2 : 1);
  if (flags & W3_VS_WITHFOG) {
    handle.nDistanceFogReg = static_cast<SHORT>(r);
    add("_cDistanceFog", r);
    r += 1;
  }
  if (flags & W3_VS_FOGANDHEIGHTTABLE) {
    handle.nFogAndHeightTableReg = static_cast<SHORT>(r);
    add("_cFogAndHeightTable", r);
    r += W3_VS_TABLE_REGISTERS;
  }
  if (flags & W3_VS_HEIGHTALPHA) {
    handle.nHeightAlphaReg = static_cast<SHORT>(r);
    add("_cHeightAlpha", r);
    r += 1;
  }
  if (flags & W3_VS_FORSSHADOW) {
    handle.nShadowDirReg = static_cast<SHORT>(r);
    add("_cShadowDir", r);
    r += 1;
  }
  if (flags & W3_VS_INVISIBLE) {
    handle.nCameraDirReg = static_cast<SHORT>(r);
    add("_cCameraDir", r);
    r += 1;
  }
  if (flags & W3_VS_FOGINALPHA) add("DDistanceFogInAlpha", 1);
  if (flags & W3_VS_HEIGHTFOG) add("DHeightFogSwitch", 1);
  bool wantsViewNormal = false;
  for (int j = 0; j < W3_VS_STAGES; ++j) {
    // Stored before the skip, since negative codes for unused stages are part of the cache key
    // too.
    handle.stageCodes[j] = codes[j];
    if (codes[j] < 0) continue;
    if (codes[j] & 1) {
      handle.nTexMatrixReg[j] = static_cast<SHORT>(r);
      add("_cTexMatrix" + std::to_string(j), r);
      r += 3;
    }
    // All stages share one view matrix, so only the first that needs it takes three registers.
    if ((codes[j] & 2) && handle.nViewMatrixReg < 0) {
      handle.nViewMatrixReg = static_cast<SHORT>(r);
      add("_cViewMatrix", r);
      r += 3;
    }
    wantsViewNormal = wantsViewNormal || (codes[j] & 2) != 0;
  }
  // The palette comes last, after everything else has its registers. With flags 9 and code 3 in
  // stage 0, fog is at 9, the texture matrix at 10, the view matrix at 13 and the palette at 16.
  handle.nBonePaletteReg = static_cast<SHORT>((flags & W3_VS_BONE) ? r : 9);
  if (flags & W3_VS_BONE) add("VS_NUMOFBONES", 2);

  // Added once and ahead of the stage blocks, however many stages have bit 2.
  if (wantsViewNormal) {
    if (FAILED(m_Include.Open(D3DXINC_LOCAL, "tex_vnormal", nullptr, &data, &bytes))) return nullptr;
    source.append(static_cast<const char*>(data), bytes);
  }
  for (int l = 0; l < W3_VS_STAGES; ++l) {
    if (codes[l] < 0) continue;
    const char* block = StageBlockName(codes[l]);
    if (block == nullptr || FAILED(m_Include.Open(D3DXINC_LOCAL, block, nullptr, &data, &bytes))) return nullptr;
    const std::string stage = std::to_string(l);
    // The blocks are written with generic names; these defines tie them to one stage's output and
    // matrix, and the undefs let the next stage bind them anew.
    source += "\n#define _OutTex oT" + stage + "\n";
    source += "\n#define _cTexMatrix _cTexMatrix" + stage + "\n";
    source.append(static_cast<const char*>(data), bytes);
    source += "\n#undef _cTexMatrix";
    source += "\n#undef _OutTex\n";
  }
  if (variant.pElements == g_W3TableElements) add("DVD_Indexed", 1);
  if (variant.pElements == g_W3ColourMapElements) add("DVD_VertexColor", 1);

  std::vector<D3DXMACRO> list;
  // The list points into the strings of macros, so it is built only after the last add; a later
  // one could move them.
  for (const auto& [name, value] : macros) list.push_back({name.c_str(), value.c_str()});
  list.push_back({nullptr, nullptr});
  m_LastSource = source;
  m_LastMacros = macros;
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  const HRESULT hr = m_pfnAssemble(source.c_str(), static_cast<UINT>(source.size()), list.data(), &m_Include, 0,
                                   &code, &messages);
  // Any message counts as a failure, even when the assembler reports success.
  const bool clean = SUCCEEDED(hr) && messages == nullptr && code != nullptr;
  if (clean) {
    const DWORD* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    handle.tokens.assign(tokens, tokens + code->GetBufferSize() / sizeof(DWORD));
  }
  if (code != nullptr) code->Release();
  if (messages != nullptr) messages->Release();
  // The end token must be there because W3ShaderTokenCount later scans for it without a length. A
  // failed build is not cached, so the same request assembles again.
  if (!clean || handle.tokens.empty() || handle.tokens.back() != W3_SHADER_END_TOKEN) return nullptr;

  SW3ShaderHandle* built = new SW3ShaderHandle(std::move(handle));
  built->pElements = variant.pElements;
  CW3ShaderManager* manager = m_pDevice != nullptr ? m_pDevice->GetShaderManager() : nullptr;
  if (manager != nullptr) {
    manager->CreateVertexShaderFromTokens(&built->pShader, built->tokens.data(), built->pElements);
  }
  built->nRefs = 1;
  Insert(built);
  return built;
}

void CW3ShaderLibrary::ReleaseVertexShader(SW3ShaderHandle* handle) {
  if (handle == nullptr) return;
  // The count is of handle users; the shader object holds a single reference for them all, which
  // is why one Release is enough.
  --handle->nRefs;
  if (handle->nRefs <= 0 && handle->pShader != nullptr) {
    handle->pShader->Release();
    handle->pShader = nullptr;
  }
}

void CW3ShaderLibrary::Clear() {
  for (SEntry*& head : m_Buckets) {
    while (head != nullptr) {
      SEntry* next = head->pNext;
      // One Release per handle, whatever its user count. Handles still held by callers are
      // dangling afterwards, but the variant list stays, so new requests can be built.
      if (head->pHandle->pShader != nullptr) head->pHandle->pShader->Release();
      delete head->pHandle;
      delete head;
      head = next;
    }
  }
  m_Buckets.clear();
  m_nEntries = 0;
}
