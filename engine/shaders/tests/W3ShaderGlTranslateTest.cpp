// Every built-in vertex-shader variant, with the stage layouts the library's
// own tests build, translated for the OpenGL backend: each translation
// compiles and links with the pixel path, for shader versions 1.1 and 2.0.
#include <gtest/gtest.h>

#ifdef VORNA_HAVE_GL

#include <array>
#include <set>
#include <string>
#include <vector>

#include "core/ResultCodes.h"
#include "engine/shaders/W3ShaderLibrary.h"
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
  const Codes layouts[] = {
      {0, -1, -1, -1, -1, -1, -1, -1},
      {1, 3, -1, -1, -1, -1, -1, -1},
      {5, -1, 0, 3, -1, -1, -1, -1},
      {1, 3, 5, 0, 1, 3, 5, 0},
      {-1, -1, -1, -1, -1, -1, -1, -1},
  };
  s_nVersion = GetParam();
  CW3ShaderLibrary library;
  ASSERT_EQ(library.Init(nullptr), XXX_OK);
  library.SetAssembler(VersionedAssembler);
  ASSERT_EQ(library.GetVariants().size(), 61u);
  const DWORD expectedVersion = GetParam() == 2 ? 0xFFFE0200u : 0xFFFE0101u;
  // Some keys assemble to the same tokens; each stream is linked once.
  std::set<std::vector<DWORD>> linked;
  for (const SW3ShaderVariant& variant : library.GetVariants()) {
    for (const Codes& codes : layouts) {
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
      EXPECT_TRUE(XxxGlLinkTranslatedShader(translated.text, &log))
          << variant.pszName << " stage 0 code " << int(codes[0]) << ": " << log << "\n"
          << translated.text;
    }
  }
  EXPECT_GT(linked.size(), 61u);
}

INSTANTIATE_TEST_SUITE_P(ShaderVersions, W3ShaderGlTranslateTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "DVersion" + std::to_string(info.param); });

}  // namespace

#else

TEST(W3ShaderGlTranslateTest, NotInThisBuild) {
  GTEST_SKIP() << "the OpenGL backend is not in this build (libepoxy was not found)";
}

#endif
