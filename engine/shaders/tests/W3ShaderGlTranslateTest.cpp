// Every built-in vertex-shader variant, with the stage layouts the library's
// own tests build, translated for the OpenGL backend: each translation
// compiles and links with the pixel path, and computes what the interpreter
// computes, for shader versions 1.1 and 2.0.
#include <gtest/gtest.h>

#ifdef VORNA_HAVE_GL

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/ResultCodes.h"
#include "engine/shaders/W3ShaderLibrary.h"
#include "engine/shaders/tests/W3ShaderTestLayouts.h"
#include "platform/d3d9/ShaderInterpreter.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

int s_nVersion = 1;

// The assembler with DVersion set to the test's version, so that a library
// without a device builds the texts of either version.
HRESULT VersionedAssembler(LPCSTR text, UINT length, const D3DXMACRO* macros, ID3DXInclude* include, DWORD flags,
                           ID3DXBuffer** shader, ID3DXBuffer** errors) {
  std::vector<D3DXMACRO> changed;
  const std::string version = std::to_string(s_nVersion);
  for (const D3DXMACRO* macro = macros; macro != nullptr && macro->Name != nullptr; ++macro) {
    changed.push_back(std::string(macro->Name) == "DVersion" ? D3DXMACRO{macro->Name, version.c_str()} : *macro);
  }
  changed.push_back(D3DXMACRO{nullptr, nullptr});
  return D3DXAssembleShader(text, length, changed.data(), include, flags, shader, errors);
}

class W3ShaderGlTranslateTest : public vorna_gl_test::D3D9GlTest, public ::testing::WithParamInterface<int> {};

TEST_P(W3ShaderGlTranslateTest, EveryVariantWithEveryStageLayoutTranslatesAndLinks) {
  using Codes = std::array<signed char, W3_VS_STAGES>;
  s_nVersion = GetParam();
  CW3ShaderLibrary library;
  ASSERT_EQ(library.Init(nullptr), XXX_OK);
  library.SetAssembler(VersionedAssembler);
  ASSERT_EQ(library.GetVariants().size(), 61u);
  const DWORD expectedVersion = GetParam() == 2 ? 0xFFFE0200u : 0xFFFE0101u;
  // Some keys assemble to the same tokens; each stream is linked once.
  std::set<std::vector<DWORD>> linked;
  // The pixel path is the same for every link: compiled once.
  std::string pixelLog;
  const unsigned int pixel = XxxGlCompileLinkPixelShader(&pixelLog);
  ASSERT_NE(pixel, 0u) << pixelLog;
  for (const SW3ShaderVariant& variant : library.GetVariants()) {
    for (const Codes& codes : kW3TestStageLayouts) {
      SW3ShaderHandle* handle = library.BuildVertexShader(variant.nFlags, codes.data());
      ASSERT_NE(handle, nullptr) << variant.pszName << " stage 0 code " << int(codes[0]);
      const std::vector<DWORD> tokens = handle->tokens;
      library.ReleaseVertexShader(handle);
      ASSERT_FALSE(tokens.empty());
      ASSERT_EQ(tokens.front(), expectedVersion) << variant.pszName;
      if (!linked.insert(tokens).second) continue;
      SXxxGlTranslatedShader translated;
      ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated))
          << variant.pszName << " stage 0 code " << int(codes[0]);
      EXPECT_FALSE(translated.inputs.empty()) << variant.pszName;
      std::string log;
      EXPECT_TRUE(XxxGlLinkTranslatedShader(translated.text, &log, pixel))
          << variant.pszName << " stage 0 code " << int(codes[0]) << ": " << log << "\n"
          << translated.text;
    }
  }
  XxxGlDeleteShader(pixel);
  EXPECT_GT(linked.size(), 61u);
}

// The forms of a shader's instructions: the opcode and each parameter's
// token without its register number (type, write mask or swizzle,
// modifiers, relative addressing).
std::set<std::vector<DWORD>> W3GlInstructionForms(const std::vector<DWORD>& tokens) {
  std::set<std::vector<DWORD>> forms;
  bool version2 = false;
  std::vector<SShaderInstruction> program;
  if (!ShaderDecodeVertex(tokens.data(), tokens.size(), version2, program)) return forms;
  for (const SShaderInstruction& in : program) {
    std::vector<DWORD> form = {in.opcode};
    for (int p = 0; p < in.nParams; ++p) {
      form.push_back(in.params[p].token & ~0x7FFu);
      form.push_back(in.params[p].relToken & ~0x7FFu);
    }
    forms.insert(form);
  }
  return forms;
}

// The interpreter's outputs and the translation's, captured with transform
// feedback, agree within 1e-5 relative for one vertex per variant that has
// an instruction form no variant before it has (each variant's program
// costs about a tenth of a second to build under a software renderer; the
// translation writes each form the same way wherever it stands).
TEST_P(W3ShaderGlTranslateTest, EveryInstructionFormsOutputsEqualTheInterpreters) {
  s_nVersion = GetParam();
  CW3ShaderLibrary library;
  ASSERT_EQ(library.Init(nullptr), XXX_OK);
  library.SetAssembler(VersionedAssembler);
  const signed char codes[W3_VS_STAGES] = {1, 3, -1, -1, -1, -1, -1, -1};
  SShaderConstants constants;
  for (int r = 0; r < 256; ++r) {
    for (int c = 0; c < 4; ++c) constants.f[r][c] = static_cast<float>(((r * 5 + c * 11) % 19) - 9) / 8.0f;
  }
  const std::vector<SShaderVertexInput> vertex = {
      {D3DDECLUSAGE_POSITION, 0, {0.75f, -0.5f, 1.25f, 1.0f}},
      {D3DDECLUSAGE_NORMAL, 0, {0.48f, 0.6f, -0.64f, 1.0f}},
      {D3DDECLUSAGE_TEXCOORD, 0, {0.25f, 0.625f, 0.0f, 1.0f}},
      {D3DDECLUSAGE_TEXCOORD, 1, {0.5f, 0.125f, 0.0f, 1.0f}},
      {D3DDECLUSAGE_BLENDINDICES, 0, {0.0f, 1.0f, 0.0f, 0.0f}},
      {D3DDECLUSAGE_BLENDWEIGHT, 0, {0.25f, 0.75f, 0.0f, 0.0f}},
      {D3DDECLUSAGE_COLOR, 0, {0.5f, 0.25f, 1.0f, 0.75f}},
  };
  auto near = [](float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::fabs(a - b) <= 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)});
  };
  std::set<std::vector<DWORD>> compared;
  for (const SW3ShaderVariant& variant : library.GetVariants()) {
    SW3ShaderHandle* handle = library.BuildVertexShader(variant.nFlags, codes);
    ASSERT_NE(handle, nullptr) << variant.pszName;
    const std::vector<DWORD> tokens = handle->tokens;
    library.ReleaseVertexShader(handle);
    const std::set<std::vector<DWORD>> forms = W3GlInstructionForms(tokens);
    ASSERT_FALSE(forms.empty()) << variant.pszName;
    const std::size_t before = compared.size();
    compared.insert(forms.begin(), forms.end());
    if (compared.size() == before) continue;
    SXxxGlTranslatedShader translated;
    ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated)) << variant.pszName;
    SShaderVertexOutput cpu, gl;
    ASSERT_EQ(ShaderRunVertex(tokens.data(), tokens.size(), vertex, constants, cpu), D3D_OK) << variant.pszName;
    std::string log;
    ASSERT_TRUE(XxxGlRunTranslatedShader(translated, vertex, constants, &gl, &log)) << variant.pszName << ": " << log;
    const std::string what = std::string(variant.pszName) + " flags " + std::to_string(variant.nFlags);
    for (int i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(cpu.oPos[i])) << what;
      EXPECT_TRUE(near(gl.oPos[i], cpu.oPos[i])) << what << " oPos[" << i << "] " << gl.oPos[i] << " vs " << cpu.oPos[i];
      for (int d = 0; d < 2; ++d) {
        EXPECT_TRUE(near(gl.oD[d][i], cpu.oD[d][i]))
            << what << " oD" << d << "[" << i << "] " << gl.oD[d][i] << " vs " << cpu.oD[d][i];
      }
      for (int t = 0; t < 2; ++t) {
        EXPECT_TRUE(near(gl.oT[t][i], cpu.oT[t][i]))
            << what << " oT" << t << "[" << i << "] " << gl.oT[t][i] << " vs " << cpu.oT[t][i];
      }
    }
    EXPECT_TRUE(near(gl.oFog, cpu.oFog)) << what << " oFog " << gl.oFog << " vs " << cpu.oFog;
  }
}

INSTANTIATE_TEST_SUITE_P(ShaderVersions, W3ShaderGlTranslateTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "DVersion" + std::to_string(info.param); });

}  // namespace

#else

TEST(W3ShaderGlTranslateTest, NotInThisBuild) {
  GTEST_SKIP() << "the OpenGL backend is not in this build (libepoxy was not found)";
}

#endif
