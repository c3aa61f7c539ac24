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

#include "core/errors/ResultCodes.h"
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

// The interpreter's outputs and the translation's, captured with transform
// feedback, agree within 1e-5 relative for every variant. The translations
// run 16 to a GL program: under a software renderer a program's first draw
// costs about half a second however small it is, and a program of all 61
// costs more than four of 16.
TEST_P(W3ShaderGlTranslateTest, EveryVariantsOutputsEqualTheInterpreters) {
  using Codes = std::array<signed char, W3_VS_STAGES>;
  s_nVersion = GetParam();
  CW3ShaderLibrary library;
  ASSERT_EQ(library.Init(nullptr), XXX_OK);
  library.SetAssembler(VersionedAssembler);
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
  struct SCase {
    std::string what;
    std::vector<DWORD> tokens;
    SXxxGlTranslatedShader translated;
  };
  // The stage layouts vary only the coordinate code of the stages, which
  // the link test above covers for every layout: one layout here.
  const Codes kCompareLayouts[] = {{1, 3, -1, -1, -1, -1, -1, -1}};
  std::vector<SCase> cases;
  std::set<std::vector<DWORD>> seen;
  std::set<DWORD> variantsSeen;
  for (const SW3ShaderVariant& variant : library.GetVariants()) {
    for (const Codes& codes : kCompareLayouts) {
      SW3ShaderHandle* handle = library.BuildVertexShader(variant.nFlags, codes.data());
      ASSERT_NE(handle, nullptr) << variant.pszName;
      std::vector<DWORD> tokens = handle->tokens;
      library.ReleaseVertexShader(handle);
      if (!seen.insert(tokens).second) continue;
      SCase c;
      c.what = std::string(variant.pszName) + " flags " + std::to_string(variant.nFlags) + " stage 0 code " +
               std::to_string(codes[0]) + " stage 2 code " + std::to_string(codes[2]);
      ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &c.translated)) << c.what;
      c.tokens = std::move(tokens);
      cases.push_back(std::move(c));
      variantsSeen.insert(variant.nFlags);
    }
  }
  EXPECT_EQ(variantsSeen.size(), 61u);
  constexpr std::size_t kPerProgram = 16;
  for (std::size_t first = 0; first < cases.size(); first += kPerProgram) {
    const std::size_t end = std::min(cases.size(), first + kPerProgram);
    std::vector<const SXxxGlTranslatedShader*> shaders;
    for (std::size_t k = first; k < end; ++k) shaders.push_back(&cases[k].translated);
    std::vector<SShaderVertexOutput> gl;
    std::string log;
    ASSERT_TRUE(XxxGlRunTranslatedShaders(shaders, std::vector<std::vector<SShaderVertexInput>>(shaders.size(), vertex),
                                          constants, &gl, &log))
        << log;
    ASSERT_EQ(gl.size(), shaders.size());
    for (std::size_t k = first; k < end; ++k) {
      const SCase& c = cases[k];
      const SShaderVertexOutput& out = gl[k - first];
      SShaderVertexOutput cpu;
      ASSERT_EQ(ShaderRunVertex(c.tokens.data(), c.tokens.size(), vertex, constants, cpu), D3D_OK) << c.what;
      for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(cpu.oPos[i])) << c.what;
        EXPECT_TRUE(near(out.oPos[i], cpu.oPos[i])) << c.what << " oPos[" << i << "] " << out.oPos[i] << " vs "
                                                    << cpu.oPos[i];
        for (int d = 0; d < 2; ++d) {
          EXPECT_TRUE(near(out.oD[d][i], cpu.oD[d][i]))
              << c.what << " oD" << d << "[" << i << "] " << out.oD[d][i] << " vs " << cpu.oD[d][i];
        }
        for (int t = 0; t < 8; ++t) {
          EXPECT_TRUE(near(out.oT[t][i], cpu.oT[t][i]))
              << c.what << " oT" << t << "[" << i << "] " << out.oT[t][i] << " vs " << cpu.oT[t][i];
        }
      }
      EXPECT_TRUE(near(out.oFog, cpu.oFog)) << c.what << " oFog " << out.oFog << " vs " << cpu.oFog;
    }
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
