// Vertex-shader tokens as the OpenGL backend gets them from a device's
// CreateVertexShader: the token stream translated into a GLSL vertex
// program (no GL context is needed for the translation itself). The input
// is the token stream, 4 bytes a token. What translates must also be a
// shader the token interpreter decodes, and what the interpreter decodes
// must translate: the two readers of the same tokens agree.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/ShaderInterpreter.h"
#include "platform/d3d9/gl/D3D9GlPixelShader.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"

namespace {

// Pixel-shader tokens: what translates names only stages 0-7 and reads
// its constants from uPC[0-31].
bool ReadPixel(const std::vector<DWORD>& tokens) {
  SXxxGlPixelShader shader;
  if (!XxxGlTranslatePixelShader(tokens.data(), tokens.size(), &shader)) return false;
  if (shader.stages > 8 || shader.body.empty()) std::abort();
  if (shader.version2 != (tokens[0] == 0xFFFF0200u)) std::abort();
  for (std::size_t at = shader.body.find("uPC["); at != std::string::npos; at = shader.body.find("uPC[", at + 1)) {
    if (std::atoi(shader.body.c_str() + at + 4) >= 32) std::abort();
  }
  return true;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  std::vector<DWORD> tokens(size / sizeof(DWORD));
  if (!tokens.empty()) std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
  if (!tokens.empty() && (tokens[0] & 0xFFFF0000u) == 0xFFFF0000u) return ReadPixel(tokens);
  SXxxGlTranslatedShader shader;
  const bool translated = XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &shader);
  bool bV2 = false;
  std::vector<SShaderInstruction> program;
  const bool decoded = ShaderDecodeVertex(tokens.data(), tokens.size(), bV2, program);
  if (!translated) return false;
  if (!decoded || shader.text.empty() || shader.version2 != bV2) std::abort();
  for (const SXxxGlShaderInput& input : shader.inputs) {
    if (input.location >= 16) std::abort();
  }
  // The specular shortcut may only name float constant components.
  for (WORD component : shader.specularZeroWhen) {
    if (component >= kShaderFloatConstants * 4) std::abort();
  }
  // The devices' program with the constants split (every other register
  // per draw): no register is left in uC unless the shader reads
  // relatively, and the per-draw ones are registers it reads, ascending.
  const std::uint64_t hot[4] = {0x5555555555555555ull, 0x5555555555555555ull, 0x5555555555555555ull,
                                0x5555555555555555ull};
  std::vector<UINT> hotRegisters;
  const std::string split = XxxGlDrawProgramText(shader, hot, &hotRegisters);
  if (split.find("uniform vec4 uViewport;") != std::string::npos) std::abort();
  if (!shader.relativeConstants && split.find("uC[") != std::string::npos) std::abort();
  for (std::size_t i = 0; i < hotRegisters.size(); ++i) {
    const UINT reg = hotRegisters[i];
    if (reg >= 256 || (i > 0 && reg <= hotRegisters[i - 1])) std::abort();
    if (((shader.constantsRead[reg / 64] & hot[reg / 64]) >> (reg % 64) & 1u) == 0) std::abort();
  }
  return true;
}

// Assembled by the project's own assembler: what the engine's shader
// library hands the device.
const char* const kSeedTexts[] = {
    "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord0 v2\ndp4 oPos.x, v0, c0\ndp4 oPos.y, v0, c1\n"
    "dp4 oPos.z, v0, c2\ndp4 oPos.w, v0, c3\nmov oD0, v1\nmov oD1, c5\nmov oT0, v2\nmad oFog, -v0.z, c4.y, c4.x\n",
    "vs_1_1\ndcl_position v0\ndcl_normal v1\ndcl_blendweight v2\ndcl_blendindices v3\nmov a0.x, v3.x\n"
    "m4x3 r0.xyz, v0, c[a0.x + 10]\nmov r0.w, c4.w\nm4x4 oPos, r0, c0\nm3x3 r1.xyz, v1, c[a0.x + 10]\n"
    "dp3 r2.x, r1, c5\nmax r2.x, r2.x, c4.x\nmul oD0, r2.x, c6\nexpp r3, v2.x\nlogp r4, v2.y\nlit oD1, r2\n",
    "vs_2_0\ndcl_position v0\ndcl_texcoord0 v1\ndef c10, 2.5, 1, 0.5, 0\ndefi i0, 3, 0, 0, 0\ndefb b0, true\n"
    "mova a0.x, c10.x\nmov r0, c[a0.x + 3]\nrep i0\nadd r0, r0, c10.y\nendrep\nif b0\nnrm r1, r0\nelse\n"
    "mov r1, r0\nendif\nm4x4 oPos, v0, c0\nsincos r2.xy, r0.x, c11, c12\npow r3, r0.x, r1.y\n"
    "crs r4.xyz, r0, r1\nlrp oT0, r2.x, v1, r3\nabs oD0, r4.xyzz\nfrc oT1, -r1\nsge oT2, r0, r1\n",
    // Pixel shaders: every translated instruction, modifier and texture form.
    "ps_1_1\ndef c7, 0.5, 0.25, 1, 1\ntex t0\ntexcoord t1\ntex t2\ntexbem t3, t2\nadd r0, t0_bx2, t1_bias\n"
    "dp3_sat r1, r0, c0\nmad_x2 r0, c2, r1, 1 - v1\nmul_d2 r1, -c3, r1\nlrp_x4 r0.rgb, r1, v0.a, r0\n+mov r0.a, c7.b\n"
    "cnd r0, r0.a, t3, -t1_bx2\nsub r0, r0, -c1_bias\n",
    "ps_1_3\ntex t0\ncmp r0, t0, c0, c1\ndp4 r1, r0, v0\n",
    "ps_2_0\ndef c6, 2, -1, 0.04, 0\ndcl t0.xy\ndcl t3\ndcl v0\ndcl v1\ndcl_2d s0\ndcl_2d s3\ntexld r0, t0, s0\n"
    "mad r0, r0, c6.x, c6.y\nnrm r1, r0\ndp3_sat r2, r1, c0\nmad r3, r2.x, c6.z, t3\ntexldp r3, r3, s3\n"
    "rcp r4, r3.w\nrsq r5, r4.x\nexp r6, r5.w\nlog r7, r6.z\npow r8, r7.x, r6.y\nabs r9, -r8\nfrc r10, r9\n"
    "min r11, r10, c31\nmax r11, r11, v0\ncmp r0, r11, r3, v1\nlrp r1, r0, r2, r3\ndp4 r2, r1, c5\n"
    "sub r0, r1, r2\nmul_sat oC0, r0, c1\n",
};

}  // namespace

VORNA_FUZZ_TARGET(shader_translate) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(shader_translate) {
  FuzzSeeds seeds;
  for (const char* text : kSeedTexts) {
    ID3DXBuffer* tokens = nullptr;
    if (FAILED(D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &tokens,
                                  nullptr))) {
      std::abort();
    }
    const auto* bytes = static_cast<const std::uint8_t*>(tokens->GetBufferPointer());
    seeds.emplace_back(bytes, bytes + tokens->GetBufferSize());
    tokens->Release();
  }
  return seeds;
}
