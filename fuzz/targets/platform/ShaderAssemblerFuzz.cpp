// Shader assembly text through the preprocessor, the assembler and, when it
// assembles, the interpreter; the same bytes also run as shader tokens.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/ShaderInterpreter.h"

namespace {

// Serves a few fixed texts, and "input" as the fuzz input itself, so that
// includes nest, repeat and include themselves.
class CFuzzInclude : public ID3DXInclude {
 public:
  // The include keeps only a view of the fuzz input, so the bytes must outlive the object. The
  // target meets this by using both within one call.
  explicit CFuzzInclude(std::string_view input) : m_input(input) {}
  // Only the name decides what is served; the include type and the parent data are ignored. An
  // unknown name fails before the counter moves, so a failed Open owes no Close. The text is
  // handed out in place, from static strings or the input, so Close has nothing to free.
  HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    static const char* const kDeclarations = "dcl_position v0\ndcl_normal v1\ndcl_texcoord0 v2\n";
    // This text includes "dcl" itself, so a single include of "transform" already nests two levels
    // deep.
    static const char* const kTransform = "#include \"dcl\"\nm4x4 oPos, v0, c0\nmov oT0, v2\n";
    std::string_view text;
    if (std::strcmp(name, "dcl") == 0) text = kDeclarations;
    else if (std::strcmp(name, "transform") == 0) text = kTransform;
    else if (std::strcmp(name, "input") == 0) text = m_input;
    else return E_FAIL;
    ++m_nOpen;
    *data = text.data();
    *bytes = static_cast<UINT>(text.size());
    return S_OK;
  }
  HRESULT Close(LPCVOID) override {
    --m_nOpen;
    return S_OK;
  }
  // Opens that succeeded minus closes. It must be back at zero after assembly, also when assembly
  // fails.
  int m_nOpen = 0;

 private:
  std::string_view m_input;
};

// The third seed, with the target's macros, takes the vs_1_1 branch, and its c[_cTexMatrix + 2]
// goes through _cTexMatrix0 to c[10 + 2]. Its #elif compares 3 * 4 >> 1, which is 6, with 6, so
// without X no fog line remains. In the seed with A, B and C, C's arithmetic has a shift, a
// remainder, a hexadecimal and an octal number: by C rules 8 % 5 + 16 - 8 = 11.
const char* const kSeeds[] = {
    "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord0 v2\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\n"
    "dp4 oPos.w, v0, c3\ndp4 r0.z, v0, c2\nmov oPos.z, r0.z\nmov oD0, v1\nmov oT0, v2\nmad oFog, -r0.z, c4.y, c4.x\n",
    "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord0 v2\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\n"
    "dp4 oPos.w, v0, c3\ndp4 r0.z, v0, c2\nmov oPos.z, r0.z\nmov oD0, v1\nmov oT0, v2\nmad oFog, v0.y, c4.y, c4.x\n",
    "#if DVersion == 2\nvs_2_0\n#else\nvs_1_1\n#endif\n#include \"transform\"\n"
    "#define _cTexMatrix _cTexMatrix0\ndp4 oT1.x, v0, c[_cTexMatrix + 2] // texture\n#undef _cTexMatrix\n"
    "#ifdef DHeightFogSwitch\nmov oFog, v0.y\n#elif defined(X) || (3 * 4 >> 1) != 6\nmov oFog, v0.x\n#endif\n",
    "vs_2_0\ndef c10, 2.5, 1, 0.5, 0\ndefi i0, 3, 0, 0, 0\ndefb b0, true\nmova a0.x, c10.x\n"
    "mov r0, c[a0.x + 3]\nrep i0\nadd r0, r0, c10.y\nendrep\nif b0\nlit r1, r0\nelse\nnrm r1, r0\nendif\n"
    "pow r2, r0.x, r1.y\ncrs r3.xyz, r0, r1\nsincos r4.xy, r0.x, c10, c11\nlrp oD0, r0, r1, r2\n"
    "abs oD1, r3.xyzz\nexp oT2, r0.w\nlog oT3, r0.z\n",
    "vs_1_1\ndcl_normal v1\ndef c20, 1, 2, 3, 4\nmov a0.x, c20.x\nm3x3 r0.xyz, v1, c[a0.x + 4]\n"
    "m4x3 r1.xyz, v1, c4\nm3x4 r2, v1, c4\nm3x2 r3.xy, v1, c4\nrcp r4, r0.x\nrsq r4.y, r1.z\n"
    "min r5, r4, r2\nmax r6, r5, r3.xyyy\nslt r7, r6, c20\nsge r8, r7, c20\nexpp r9, r8.z\nlogp r10, r9.x\n"
    "lit r11, r10\ndst oD0, r11, r10\nfrc oT0, -r9\nsub oPts, r1.x, r2.y\nmul oT7, r3, c20\n",
    "#define A B\n#define B c[C]\n#define C (1 << 3) % 5 + 0x10 - 010\nvs_1_1\n#include <dcl>\nmov oD0, A\n",
    "ps_1_1\ntex t0\nmul r0, t0, v0\nmad r0, r0, c0, v1\n",
    "ps_1_1\ndef c7, 0.5, 0.25, 1, 1\ntex t0\ntex t1\ntex t2\ntexbem t3, t2\nadd r0, t0_bx2, t1_bx2\n"
    "dp3_sat r1, r0, c0\nmad r0, c2, r1, c1\nmul r1, c3, r1\nmad r0.rgb, r1, v0.a, r0\n+mov r0.a, c2.a\n"
    "mad_x2 r0.rgb, t3, v1, r0\n",
    "ps_1_3\ntexcoord t0\ntex t1\ncmp r0, t0_bias, t1, -c0\ncnd_d2 r1, r0.a, 1 - t1, c1.b\n"
    "lrp_x4 r0, r1, t0, v0\ndp4_sat r0.a, r0, c1\nsub_sat r0.rgb, -t0_bx2, r0\n",
    "ps_2_0\ndef c6, 2, -1, 0.04, 0\ndcl t0.xy\ndcl t1.xy\ndcl t2.xy\ndcl t3.xy\ndcl v0\ndcl v1\n"
    "dcl_2d s0\ndcl_2d s1\ndcl_2d s2\ndcl_2d s3\ntexld r0, t0, s0\ntexld r1, t1, s1\ntexld r2, t2, s2\n"
    "mad r0, r0, c6.x, c6.y\nmad r1, r1, c6.x, c6.y\nadd r0, r0, r1\nnrm r1, r0\ndp3_sat r2, r1, c0\n"
    "mad r3, r2.x, c6.z, t3\ntexldp r3, r3, s3\nmad r4, c2, r2, c1\nmul r5, c3, r2\nmad r4, r5, v0.a, r4\n"
    "mad r4.rgb, r3, v1, r4\nmov r4.a, c2.a\nmov_sat oC0, r4\n",
    "ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0, s0\nrcp r1.x, r0.x\nrsq r1.y, r0.y\nmin r2, r0, r1\nmax r3, r2, -r0\n"
    "exp r4, r0.w\nlog r5, r0.z\npow r6, r0.x, r0.y\nabs r7, r3\nfrc r8, r7\ncmp r9, r8, r0, r1\n"
    "lrp r10, r9, r8, r7\ndp4_pp r11, r10, c31\nmov oC0, r11\n",
};

}  // namespace

VORNA_FUZZ_TARGET(shader_assembler) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // The pair of null pointers ends the list. The two names are the ones the third seed tests and
  // expands.
  const D3DXMACRO macros[] = {{"DVersion", "1"}, {"_cTexMatrix0", "10"}, {nullptr, nullptr}};
  CFuzzInclude include(text);
  ID3DXBuffer* pShader = nullptr;
  ID3DXBuffer* pErrors = nullptr;
  // The length is passed along because the fuzz input has no terminating zero.
  const HRESULT hr = D3DXAssembleShader(text.data(), static_cast<UINT>(size), macros, &include, 0, &pShader, &pErrors);
  if (include.m_nOpen != 0) __builtin_trap();  // every Open has its Close
  if (SUCCEEDED(hr) != (pShader != nullptr)) __builtin_trap();
  if (pErrors) {
    const char* pszText = static_cast<const char*>(pErrors->GetBufferPointer());
    // The size is tested first, since size - 1 would wrap around for an empty buffer.
    if (pErrors->GetBufferSize() == 0 || pszText[pErrors->GetBufferSize() - 1] != '\0') __builtin_trap();
    pErrors->Release();
  }
  SShaderConstants constants;
  for (int i = 0; i < kShaderFloatConstants; ++i) {
    // Gives a mix of signs, zeros and fractions: c4 becomes 1, -1, -3, -5, and c8.y is 0.
    for (int j = 0; j < 4; ++j) constants.f[i][j] = static_cast<float>(i - 8 * j) * 0.25f;
  }
  // Only position and normal are supplied, so a shader that declares a colour or texture
  // coordinate runs without data for it. Both runs below share these inputs and the constants.
  const std::vector<SShaderVertexInput> inputs = {{D3DDECLUSAGE_POSITION, 0, {1, 2, 3, 1}}, {D3DDECLUSAGE_NORMAL, 0, {0, 1, 0, 0}}};
  SShaderVertexOutput out;
  if (pShader) {
    const DWORD* pTokens = static_cast<const DWORD*>(pShader->GetBufferPointer());
    const std::size_t count = pShader->GetBufferSize() / sizeof(DWORD);
    // Even the shortest result holds a version token and the end token. The count is tested first
    // so that count - 1 stays in range.
    if (count < 2 || pTokens[count - 1] != 0x0000FFFF) __builtin_trap();
    const HRESULT hrRun = ShaderRunVertex(pTokens, count, inputs, constants, out);
    // What the assembler makes, the interpreter runs (pixel shaders aside).
    if ((pTokens[0] & 0xFFFF0000) == 0xFFFE0000 && hrRun == D3DERR_INVALIDCALL) __builtin_trap();
    // pTokens points into this buffer, so the release has to follow the last read of it.
    pShader->Release();
    FuzzNoteAccepted();
  }
  // The same bytes as a token stream.
  std::vector<DWORD> tokens(size / sizeof(DWORD));
  // Copying gives aligned tokens and drops up to three trailing bytes: 10 bytes make 2 tokens. An
  // empty vector may have a null pointer, which memcpy must not get.
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
  // No trap on failure here, as arbitrary tokens may be rejected; only a full run counts as
  // accepted.
  if (ShaderRunVertex(tokens.data(), tokens.size(), inputs, constants, out) == D3D_OK) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(shader_assembler) {
  FuzzSeeds seeds;
  for (const char* pszSeed : kSeeds) seeds.push_back(FuzzBytesOf(pszSeed));
  // A token stream: version, dcl, m4x4 with a relative matrix, end.
  const DWORD tokens[] = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000014,
                          0xC00F0000, 0x90E40000, 0xA0E42000, 0x0000FFFF};
  // The nine tokens become 36 bytes in the machine's own byte order, which is the order the
  // target's memcpy reads back.
  const auto* pBytes = reinterpret_cast<const std::uint8_t*>(tokens);
  seeds.emplace_back(pBytes, pBytes + sizeof(tokens));
  return seeds;
}
