// The vertex-shader variant library: the variant list, the macros and
// registers of a build, the cache, and what the built-in texts compute on
// the shader interpreter, for vertex shaders 1.1 and 2.0.
#include "engine/shaders/W3ShaderLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/shaders/W3ShaderTexts.h"
#include "engine/shaders/tests/W3ShaderTestLayouts.h"
#include "platform/d3d9/ShaderInterpreter.h"

namespace {

using Codes = std::array<signed char, W3_VS_STAGES>;
// Stage 0 has code 0; -1 marks a stage that writes no coordinates.
constexpr Codes kOneDefaultStage = {0, -1, -1, -1, -1, -1, -1, -1};

// Counts assembler calls across a test. The fixture resets it, so a count that stands still proves
// that a handle came from the cache.
int s_nAssemblies = 0;
std::string s_Messages;

// The assembler, counted, with its messages kept for the failure text.
HRESULT CountingAssembler(LPCSTR text, UINT length, const D3DXMACRO* macros, ID3DXInclude* include, DWORD flags,
                          ID3DXBuffer** shader, ID3DXBuffer** errors) {
  ++s_nAssemblies;
  const HRESULT hr = D3DXAssembleShader(text, length, macros, include, flags, shader, errors);
  // The text is copied out while the buffer is still held. Without a message the string is
  // emptied, so a failure never prints the words of an earlier build.
  s_Messages = (errors != nullptr && *errors != nullptr) ? static_cast<const char*>((*errors)->GetBufferPointer()) : "";
  return hr;
}

// Gives the macros of the last build by name, so comparisons don't depend on the order in which
// the library defined them. It is a copy and must be taken again after the next build.
std::map<std::string, std::string> MacroMap(const CW3ShaderLibrary& library) {
  std::map<std::string, std::string> map;
  for (const auto& [name, value] : library.GetLastMacros()) map[name] = value;
  return map;
}

// The search resumes one character after each hit, so overlapping matches would count as well.
std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The name must be spelled exactly as in the table, case included. An unknown name gives an empty
// string, which is a prefix of any source, so the prefix checks below depend on the right
// spelling.
std::string BuiltInText(const char* name) {
  for (UINT i = 0; i < g_nW3ShaderTexts; ++i) {
    if (std::string(g_W3ShaderTexts[i].pszName) == name) {
      return std::string(g_W3ShaderTexts[i].pText, g_W3ShaderTexts[i].nLength);
    }
  }
  return {};
}

// A device whose caps report vertex shaders of the parameter's major
// version; the library is the device's own.
class W3ShaderLibraryTest : public W3DeviceFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    SXxxD3DNullConfig config = XxxD3DNullGetConfig();
    config.caps.VertexShaderVersion = GetParam() == 2 ? 0xFFFE0200u : 0xFFFE0101u;
    // The caps must be in place before the device is created, because the library takes its shader
    // version from them.
    XxxD3DNullConfigure(config);
    OpenAndCreate();
    m_pLibrary = m_pDevice->GetShaderLibrary();
    ASSERT_NE(m_pLibrary, nullptr);
    // The library starts empty: the material cache gives back its default
    // set, and the library forgets it.
    m_pDevice->GetMaterialStateCache()->Destroy();
    m_pLibrary->Clear();
    // Set only after device creation, so the default set is built by the ordinary assembler and is
    // not part of the count.
    m_pLibrary->SetAssembler(CountingAssembler);
    s_nAssemblies = 0;
  }

  // A successful call adds one reference, also when the handle comes from the cache, and needs its
  // own ReleaseVertexShader.
  SW3ShaderHandle* Build(INT flags, const Codes& codes) { return m_pLibrary->BuildVertexShader(flags, codes.data()); }

  // Runs the handle's tokens on one vertex.
  SShaderVertexOutput Run(const SW3ShaderHandle* handle, const std::vector<SShaderVertexInput>& inputs,
                          const SShaderConstants& constants) {
    SShaderVertexOutput out;
    // EXPECT rather than ASSERT: googletest's ASSERT returns without a value and so can't be used
    // in a function that returns one.
    EXPECT_EQ(ShaderRunVertex(handle->tokens.data(), handle->tokens.size(), inputs, constants, out), D3D_OK);
    return out;
  }

  // Belongs to the device; the tests only borrow it.
  CW3ShaderLibrary* m_pLibrary = nullptr;
};

void SetRow(SShaderConstants& constants, int reg, float x, float y, float z, float w) {
  constants.f[reg][0] = x;
  constants.f[reg][1] = y;
  constants.f[reg][2] = z;
  constants.f[reg][3] = w;
}

// Identity rows at reg, reg + 1, reg + 2 (and reg + 3 when four).
void SetIdentity(SShaderConstants& constants, int reg, int rows) {
  // The comparisons turn into 1 or 0. With three rows the fourth column is all 0, so the matrix
  // moves nothing.
  for (int i = 0; i < rows; ++i) SetRow(constants, reg + i, i == 0, i == 1, i == 2, i == 3);
}

// The constants every variant reads: identity transforms, light along +z,
// ambient 0.25, diffuse 0.5, specular 0.125, c8 = (0, 1, 9999, 1).
SShaderConstants BaseConstants() {
  // Registers 0 to 8 have fixed uses. Variants without skinning also keep 9 to 11, which is why
  // their optional constants start at 12 in the tests below; skinned ones start theirs at 9.
  SShaderConstants constants;
  SetIdentity(constants, 0, 4);
  SetRow(constants, 4, 0, 0, 1, 1);
  SetRow(constants, 5, 0.25f, 0.25f, 0.25f, 1);
  SetRow(constants, 6, 0.5f, 0.5f, 0.5f, 0.75f);
  SetRow(constants, 7, 0.125f, 0.125f, 0.125f, 1);
  SetRow(constants, 8, 0, 1, 9999, 1);
  SetIdentity(constants, 9, 3);
  return constants;
}

// Position is element 0 and normal element 1, an order the variant cases rely on when they
// overwrite them. The position's w of 1 lets the fourth column of a matrix act as a translation.
std::vector<SShaderVertexInput> PlainVertex(float x, float y, float z, float nx, float ny, float nz) {
  return {{D3DDECLUSAGE_POSITION, 0, {x, y, z, 1}},
          {D3DDECLUSAGE_NORMAL, 0, {nx, ny, nz, 1}},
          {D3DDECLUSAGE_TEXCOORD, 0, {0.5f, 0.25f, 0, 1}}};
}

TEST(W3ShaderLibraryVariants, SixtyOneVariantsWithTheFogCopiesAtTheEnd) {
  CW3ShaderLibrary library;
  ASSERT_EQ(library.Init(nullptr), XXX_OK);
  EXPECT_FALSE(library.HasVS20());
  const std::vector<SW3ShaderVariant>& variants = library.GetVariants();
  ASSERT_EQ(variants.size(), 61u);
  int alpha = 0, height = 0, both = 0;
  for (const SW3ShaderVariant& variant : variants) {
    const bool a = (variant.nFlags & W3_VS_FOGINALPHA) != 0, h = (variant.nFlags & W3_VS_HEIGHTFOG) != 0;
    // The three counters exclude one another, so a variant adds to one of them at most. 3 * 11 =
    // 33 variants carry a fog switch, which leaves 28 without and puts the first copy at index 28.
    alpha += a && !h;
    height += h && !a;
    both += a && h;
    if (a || h) {
      EXPECT_TRUE(variant.nFlags & W3_VS_WITHFOG) << variant.pszName;
    }
  }
  EXPECT_EQ(alpha, 11);
  EXPECT_EQ(height, 11);
  EXPECT_EQ(both, 11);
  EXPECT_STREQ(variants[0].pszName, "Bone");
  EXPECT_EQ(variants[0].pElements, g_W3SkinnedElements);
  EXPECT_STREQ(variants[28].pszName, "Bone_WithFog");
  EXPECT_EQ(variants[28].nFlags, 9 | W3_VS_FOGINALPHA);
  EXPECT_EQ(variants[60].nFlags, 88 | W3_VS_FOGINALPHA | W3_VS_HEIGHTFOG);
  EXPECT_EQ(variants[60].pElements, g_W3ColourMapElements);
}

TEST(W3ShaderLibraryVariants, TheIncludeHandlerFindsTextsWithoutCaseAndExtension) {
  CW3ShaderInclude include;
  LPCVOID data = nullptr;
  UINT bytes = 0;
  ASSERT_EQ(include.Open(D3DXINC_LOCAL, "NORMAL_fogandheighttable_WITHFOG.vsh", nullptr, &data, &bytes), S_OK);
  EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), BuiltInText("normal_FogAndHeightTable_WithFog"));
  // Only a name that matches without its extension is found: the extra ".old" is not cut off to
  // reach normal_WithFog.
  EXPECT_EQ(include.Open(D3DXINC_LOCAL, "normal_WithFog.old.vsh", nullptr, &data, &bytes), E_FAIL);
  EXPECT_EQ(include.Open(D3DXINC_LOCAL, "nothing", nullptr, &data, &bytes), E_FAIL);
  EXPECT_EQ(include.Close(data), S_OK);
  EXPECT_EQ(g_nW3ShaderTexts, 43u);
  // Each text says first what it computes.
  for (UINT i = 0; i < g_nW3ShaderTexts; ++i) {
    const std::string text(g_W3ShaderTexts[i].pText, g_W3ShaderTexts[i].nLength);
    // rfind from position 0 can match only at the very start, so a result of 0 means that the text
    // begins with this string.
    EXPECT_EQ(text.rfind(std::string("; ") + g_W3ShaderTexts[i].pszName + ":", 0), 0u) << g_W3ShaderTexts[i].pszName;
  }
}

TEST_P(W3ShaderLibraryTest, PlainFlagsWithOneDefaultStageBuildNormal) {
  SW3ShaderHandle* handle = Build(0, kOneDefaultStage);
  ASSERT_NE(handle, nullptr) << s_Messages;
  EXPECT_EQ(handle->pElements, g_W3PlainElements);
  ASSERT_FALSE(handle->tokens.empty());
  EXPECT_EQ(handle->tokens.front(), GetParam() == 2 ? 0xFFFE0200u : 0xFFFE0101u);
  EXPECT_EQ(handle->tokens.back(), W3_SHADER_END_TOKEN);
  // The source is the feature's text with the stage blocks after it, so only its beginning is
  // compared.
  EXPECT_EQ(m_pLibrary->GetLastSource().rfind(BuiltInText("normal"), 0), 0u);
  // The whole map is compared, which also proves that no register macro is defined when no
  // optional constant is in use.
  const std::map<std::string, std::string> expected = {{"DVersion", std::to_string(GetParam())}};
  EXPECT_EQ(MacroMap(*m_pLibrary), expected);
  EXPECT_EQ(Occurrences(m_pLibrary->GetLastSource(), "; tex_default:"), 1u);
  // Together with the line before, this shows that the default block is the only stage block.
  EXPECT_EQ(Occurrences(m_pLibrary->GetLastSource(), "; tex_"), 1u);
  for (SHORT reg : {handle->nDistanceFogReg, handle->nFogAndHeightTableReg, handle->nHeightAlphaReg,
                    handle->nViewMatrixReg, handle->nShadowDirReg, handle->nCameraDirReg}) {
    // -1 means that the build gave this constant no register.
    EXPECT_EQ(reg, -1);
  }
  for (SHORT reg : handle->nTexMatrixReg) EXPECT_EQ(reg, -1);
  // The palette register is set even for a variant without skinning.
  EXPECT_EQ(handle->nBonePaletteReg, 9);
  EXPECT_EQ(handle->nRefs, 1);
  ASSERT_NE(handle->pShader, nullptr);
  EXPECT_TRUE(handle->pShader->IsCreated());
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, SkinnedFogWithATextureMatrixPlacesThePaletteAfterIt) {
  SW3ShaderHandle* handle = Build(9, {1, -1, -1, -1, -1, -1, -1, -1});
  ASSERT_NE(handle, nullptr) << s_Messages;
  // Registers are handed out from 9 upwards: the fog takes 9, the three rows of the texture matrix
  // 10 to 12, and the palette begins at 13.
  const std::map<std::string, std::string> expected = {{"DVersion", std::to_string(GetParam())},
                                                       {"_cDistanceFog", "9"},
                                                       {"_cTexMatrix0", "10"},
                                                       {"VS_NUMOFBONES", "2"}};
  EXPECT_EQ(MacroMap(*m_pLibrary), expected);
  EXPECT_EQ(handle->nDistanceFogReg, 9);
  EXPECT_EQ(handle->nTexMatrixReg[0], 10);
  EXPECT_EQ(handle->nBonePaletteReg, 13);
  EXPECT_EQ(handle->pElements, g_W3SkinnedElements);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, FlagsWithoutAVariantAndBadStageCodesGiveNull) {
  // There is no variant with flags 41. The next two calls have valid flags but a code that is
  // refused, once in stage 0 and once after a good stage 0.
  EXPECT_EQ(Build(41, kOneDefaultStage), nullptr);
  EXPECT_EQ(Build(0, {2, -1, -1, -1, -1, -1, -1, -1}), nullptr);
  EXPECT_EQ(Build(0, {0, 7, -1, -1, -1, -1, -1, -1}), nullptr);
  // The refusal comes before any assembling and leaves no entry behind.
  EXPECT_EQ(s_nAssemblies, 0);
  EXPECT_EQ(m_pLibrary->GetCachedCount(), 0);
}

TEST_P(W3ShaderLibraryTest, FogCopiesUseTheFogTextWithTheirSwitches) {
  // 264 is 8 + 256, fog with its value in alpha; 776 below adds 512, the height switch. Neither
  // bit picks a text of its own: both builds start from normal_WithFog and differ in their macros.
  SW3ShaderHandle* alpha = Build(264, kOneDefaultStage);
  ASSERT_NE(alpha, nullptr) << s_Messages;
  EXPECT_EQ(m_pLibrary->GetLastSource().rfind(BuiltInText("normal_WithFog"), 0), 0u);
  std::map<std::string, std::string> macros = MacroMap(*m_pLibrary);
  EXPECT_EQ(macros["DDistanceFogInAlpha"], "1");
  // Absence is tested with count, since operator[] would insert the missing name.
  EXPECT_EQ(macros.count("DHeightFogSwitch"), 0u);
  EXPECT_EQ(macros["_cDistanceFog"], "12");

  SW3ShaderHandle* height = Build(776, kOneDefaultStage);
  ASSERT_NE(height, nullptr) << s_Messages;
  EXPECT_EQ(m_pLibrary->GetLastSource().rfind(BuiltInText("normal_WithFog"), 0), 0u);
  macros = MacroMap(*m_pLibrary);
  EXPECT_EQ(macros["DDistanceFogInAlpha"], "1");
  EXPECT_EQ(macros["DHeightFogSwitch"], "1");
  EXPECT_NE(alpha, height);
  m_pLibrary->ReleaseVertexShader(alpha);
  m_pLibrary->ReleaseVertexShader(height);
}

TEST_P(W3ShaderLibraryTest, OnlyTheFirstEnvironmentStageGetsTheViewMatrix) {
  // Stages 0 and 2 both use code 3. Stage 0 takes 12 to 14 for its matrix and 15 to 17 for the
  // view matrix; stage 2 shares that view matrix and needs only 18 to 20.
  SW3ShaderHandle* handle = Build(0, {3, -1, 3, -1, -1, -1, -1, -1});
  ASSERT_NE(handle, nullptr) << s_Messages;
  std::map<std::string, std::string> macros = MacroMap(*m_pLibrary);
  EXPECT_EQ(macros["_cTexMatrix0"], "12");
  EXPECT_EQ(macros["_cViewMatrix"], "15");
  EXPECT_EQ(macros["_cTexMatrix2"], "18");
  // DVersion, two texture matrices and one view matrix: a second view matrix would make five.
  EXPECT_EQ(macros.size(), 4u);
  EXPECT_EQ(handle->nViewMatrixReg, 15);
  EXPECT_EQ(handle->nTexMatrixReg[2], 18);
  // The view-space normal is worked out once, and both environment blocks use it.
  EXPECT_EQ(Occurrences(m_pLibrary->GetLastSource(), "; tex_vnormal:"), 1u);
  EXPECT_EQ(Occurrences(m_pLibrary->GetLastSource(), "; tex_mat_env:"), 2u);
  // The output keeps the number of its stage: stage 2 writes oT2 although stage 1 is unused.
  EXPECT_NE(m_pLibrary->GetLastSource().find("\n#define _OutTex oT2\n"), std::string::npos);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, TheSameKeyIsOneHandleAndComesBackFromItsTokens) {
  SW3ShaderHandle* first = Build(16, kOneDefaultStage);
  ASSERT_NE(first, nullptr) << s_Messages;
  SW3ShaderHandle* second = Build(16, kOneDefaultStage);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->nRefs, 2);
  EXPECT_EQ(s_nAssemblies, 1);
  CW3VertexShader* shader = first->pShader;
  ASSERT_NE(shader, nullptr);
  // The two requests are counted on the handle; the shader object itself holds a single reference.
  EXPECT_EQ(shader->GetRefCount(), 1);
  CW3ShaderManager* manager = m_pDevice->GetShaderManager();
  const std::size_t listed = manager->GetVertexShaders().size();

  m_pLibrary->ReleaseVertexShader(first);
  EXPECT_NE(first->pShader, nullptr);
  m_pLibrary->ReleaseVertexShader(first);
  // The last release drops the shader object and takes it off the manager's list. The handle stays
  // in the library with its tokens, so the pointer may still be read here.
  EXPECT_EQ(first->pShader, nullptr);
  EXPECT_EQ(manager->GetVertexShaders().size(), listed - 1);

  SW3ShaderHandle* again = Build(16, kOneDefaultStage);
  EXPECT_EQ(again, first);
  // The shader is created again from the kept tokens, with no second assembly.
  EXPECT_EQ(s_nAssemblies, 1);
  ASSERT_NE(again->pShader, nullptr);
  EXPECT_EQ(again->nRefs, 1);
  EXPECT_EQ(again->pShader->GetKind(), W3_SHADER_FROMTOKENS);
  EXPECT_TRUE(std::equal(again->tokens.begin(), again->tokens.end(), again->pShader->GetCode()));
  EXPECT_EQ(m_pLibrary->GetCachedCount(), 1);
  m_pLibrary->ReleaseVertexShader(again);
  // Releasing a null handle is allowed.
  m_pLibrary->ReleaseVertexShader(nullptr);
}

TEST_P(W3ShaderLibraryTest, EveryVariantAssemblesCleanlyWithEveryStageBlock) {
  for (const SW3ShaderVariant& variant : m_pLibrary->GetVariants()) {
    for (const Codes& codes : kW3TestStageLayouts) {
      SW3ShaderHandle* handle = Build(variant.nFlags, codes);
      // The message names flags and stage code because fog copies can share a name, and it prints
      // the assembler's own words.
      ASSERT_NE(handle, nullptr) << variant.pszName << " flags " << variant.nFlags << " stage 0 code "
                                 << int(codes[0]) << ":\n"
                                 << s_Messages;
      EXPECT_NE(handle->pShader, nullptr) << variant.pszName;
      m_pLibrary->ReleaseVertexShader(handle);
    }
  }
  // 305 keys: the table grew past its first 127 buckets and still finds
  // every one without assembling again.
  const int built = s_nAssemblies;
  // 61 variants times five layouts. The handles were all released, yet their entries still count.
  EXPECT_EQ(m_pLibrary->GetCachedCount(), 305);
  for (const SW3ShaderVariant& variant : m_pLibrary->GetVariants()) {
    for (const Codes& codes : kW3TestStageLayouts) {
      SW3ShaderHandle* handle = Build(variant.nFlags, codes);
      ASSERT_NE(handle, nullptr);
      // Flags and codes are compared as well, so a lookup that returned the entry of another key
      // would not pass.
      EXPECT_EQ(handle->nFlags, variant.nFlags);
      EXPECT_TRUE(std::equal(codes.begin(), codes.end(), handle->stageCodes));
      m_pLibrary->ReleaseVertexShader(handle);
    }
  }
  EXPECT_EQ(s_nAssemblies, built);
  EXPECT_EQ(m_pLibrary->GetCachedCount(), 305);
  m_pLibrary->Clear();
  EXPECT_EQ(m_pLibrary->GetCachedCount(), 0);
}

TEST_P(W3ShaderLibraryTest, NormalPlacesTheVertexAndLightsIt) {
  SW3ShaderHandle* handle = Build(0, kOneDefaultStage);
  ASSERT_NE(handle, nullptr) << s_Messages;
  SShaderConstants constants = BaseConstants();
  // c0-c3: a translation by (10, 20, 30), transposed; w passes through.
  SetRow(constants, 0, 1, 0, 0, 10);
  SetRow(constants, 1, 0, 1, 0, 20);
  SetRow(constants, 2, 0, 0, 1, 30);
  // The position becomes (1 + 10, 2 + 20, 3 + 30). The normal points along the light, so the
  // diffuse colour counts in full: 0.25 + 0.5 = 0.75.
  const SShaderVertexOutput facing = Run(handle, PlainVertex(1, 2, 3, 0, 0, 1), constants);
  EXPECT_FLOAT_EQ(facing.oPos[0], 11);
  EXPECT_FLOAT_EQ(facing.oPos[1], 22);
  EXPECT_FLOAT_EQ(facing.oPos[2], 33);
  EXPECT_FLOAT_EQ(facing.oPos[3], 1);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(facing.oD[0][i], 0.75f);  // ambient + diffuse
  // The alpha comes from the diffuse colour's fourth component, which happens to equal the lit
  // colour here.
  EXPECT_FLOAT_EQ(facing.oD[0][3], 0.75f);
  EXPECT_FLOAT_EQ(facing.oT[0][0], 0.5f);
  EXPECT_FLOAT_EQ(facing.oT[0][1], 0.25f);

  // With the normal turned round, the product with the light is -1 and must be cut off at 0;
  // otherwise diffuse would be subtracted from ambient.
  const SShaderVertexOutput away = Run(handle, PlainVertex(1, 2, 3, 0, 0, -1), constants);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(away.oD[0][i], 0.25f);  // ambient only
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(away.oD[1][i], 0.0f);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, TwoHalfInfluencesGiveTheMidpoint) {
  SW3ShaderHandle* handle = Build(1, kOneDefaultStage);
  ASSERT_NE(handle, nullptr) << s_Messages;
  SShaderConstants constants = BaseConstants();
  const int palette = handle->nBonePaletteReg;
  // Entry 2 moves by (10, 0, 0), entry 5 by (0, 10, 0).
  SetRow(constants, palette + 6, 1, 0, 0, 10);
  SetRow(constants, palette + 7, 0, 1, 0, 0);
  SetRow(constants, palette + 8, 0, 0, 1, 0);
  SetRow(constants, palette + 15, 1, 0, 0, 0);
  SetRow(constants, palette + 16, 0, 1, 0, 10);
  SetRow(constants, palette + 17, 0, 0, 1, 0);
  std::vector<SShaderVertexInput> inputs = PlainVertex(1, 1, 1, 0, 0, 1);
  inputs.push_back({D3DDECLUSAGE_BLENDINDICES, 0, {2, 5, 0, 0}});
  inputs.push_back({D3DDECLUSAGE_BLENDWEIGHT, 0, {0.5f, 0.5f, 0, 0}});
  const SShaderVertexOutput out = Run(handle, inputs, constants);
  // Entry 2 puts x at 11 and entry 5 leaves it at 1: half of each gives 6. For y the two swap
  // roles.
  EXPECT_FLOAT_EQ(out.oPos[0], 6);
  EXPECT_FLOAT_EQ(out.oPos[1], 6);
  EXPECT_FLOAT_EQ(out.oPos[2], 1);
  EXPECT_FLOAT_EQ(out.oPos[3], 1);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, FogIsFirstLessDepthTimesSecond) {
  SW3ShaderHandle* handle = Build(W3_VS_WITHFOG, kOneDefaultStage);
  ASSERT_NE(handle, nullptr) << s_Messages;
  SShaderConstants constants = BaseConstants();
  SetRow(constants, handle->nDistanceFogReg, 2.0f, 0.25f, 0, 0);
  const SShaderVertexOutput out = Run(handle, PlainVertex(0, 0, 6, 0, 0, 1), constants);
  // With identity transforms the depth is the vertex's z, 6, so the fog is 2 - 1.5 = 0.5.
  EXPECT_FLOAT_EQ(out.oFog, 2.0f - 6.0f * 0.25f);
  EXPECT_FLOAT_EQ(out.oD[0][3], 0.75f);  // the alpha keeps its value without the switch
  m_pLibrary->ReleaseVertexShader(handle);

  SW3ShaderHandle* inAlpha = Build(W3_VS_WITHFOG | W3_VS_FOGINALPHA, kOneDefaultStage);
  ASSERT_NE(inAlpha, nullptr) << s_Messages;
  // The constants are used again unchanged, which works because both variants keep the fog in the
  // same register.
  const SShaderVertexOutput alpha = Run(inAlpha, PlainVertex(0, 0, 6, 0, 0, 1), constants);
  EXPECT_FLOAT_EQ(alpha.oFog, 0.5f);
  // The switch multiplies the alpha by the fog value, 0.75 * 0.5 = 0.375, and still writes oFog.
  EXPECT_FLOAT_EQ(alpha.oD[0][3], 0.75f * 0.5f);
  m_pLibrary->ReleaseVertexShader(inAlpha);
}

TEST_P(W3ShaderLibraryTest, TheTableVariantReadsTheRegisterOfItsCell) {
  SW3ShaderHandle* handle = Build(W3_VS_FOGANDHEIGHTTABLE, kOneDefaultStage);
  ASSERT_NE(handle, nullptr) << s_Messages;
  ASSERT_EQ(handle->nFogAndHeightTableReg, 12);
  EXPECT_EQ(handle->pElements, g_W3TableElements);
  SShaderConstants constants = BaseConstants();
  // All cells first get visibility 1 and height 0, which change nothing, so an effect can come
  // only from the one cell set next.
  for (int cell = 0; cell < W3_VS_TABLE_REGISTERS; ++cell) SetRow(constants, 12 + cell, 1, 0, 0, 1);
  SetRow(constants, 12 + 37, 0.5f, 4, 0, 1);  // visibility 0.5, raised by 4
  std::vector<SShaderVertexInput> inputs = PlainVertex(1, 2, 3, 0, 0, 1);
  // The second coordinate set carries the cell number as a float; the shader adds it to the
  // table's first register, 12 + 37 = 49.
  inputs.push_back({D3DDECLUSAGE_TEXCOORD, 1, {37, 0, 0, 1}});
  const SShaderVertexOutput out = Run(handle, inputs, constants);
  // The vertex's y of 2 is raised by the cell's 4, and the lit colour 0.75 is scaled by the cell's
  // visibility.
  EXPECT_FLOAT_EQ(out.oPos[1], 6);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(out.oD[0][i], 0.75f * 0.5f);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, TexMatAppliesTheThreeMatrixRows) {
  SW3ShaderHandle* handle = Build(0, {-1, 1, -1, -1, -1, -1, -1, -1});
  ASSERT_NE(handle, nullptr) << s_Messages;
  const int reg = handle->nTexMatrixReg[1];
  // Stage 0 is unused and takes no registers, so the matrix of stage 1 gets the first free one.
  ASSERT_EQ(reg, 12);
  SShaderConstants constants = BaseConstants();
  SetRow(constants, reg, 2, 0, 0.5f, 0);
  SetRow(constants, reg + 1, 0, 3, 0.25f, 0);
  SetRow(constants, reg + 2, 1, 1, 1, 0);
  const SShaderVertexOutput out = Run(handle, PlainVertex(0, 0, 0, 0, 0, 1), constants);  // (u, v) = (0.5, 0.25)
  // The rows are applied to (u, v, 1), although the vertex supplies 0 as its third coordinate: 1 +
  // 0.5 = 1.5 here, 1 in the second row and 1.75 in the third.
  EXPECT_FLOAT_EQ(out.oT[1][0], 2 * 0.5f + 0.5f);
  EXPECT_FLOAT_EQ(out.oT[1][1], 3 * 0.25f + 0.25f);
  EXPECT_FLOAT_EQ(out.oT[1][2], 0.5f + 0.25f + 1);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST_P(W3ShaderLibraryTest, ThePaletteFollowsEveryOtherConstantOfASkinnedVariant) {
  // Fog 9, camera direction 10, texture matrix 0 at 11, texture matrix 1
  // at 14, the view matrix at 17: the palette starts at 20.
  SW3ShaderHandle* handle = Build(137, {1, 3, -1, -1, -1, -1, -1, -1});
  ASSERT_NE(handle, nullptr) << s_Messages;
  ASSERT_EQ(handle->nBonePaletteReg, 20);
  EXPECT_EQ(handle->nCameraDirReg, 10);
  EXPECT_EQ(handle->nTexMatrixReg[1], 14);
  EXPECT_EQ(handle->nViewMatrixReg, 17);
  SShaderConstants constants = BaseConstants();
  SetRow(constants, 20, 1, 0, 0, 1);  // entry 0 moves by (1, 0, 0)
  SetRow(constants, 21, 0, 1, 0, 0);
  SetRow(constants, 22, 0, 0, 1, 0);
  SetRow(constants, 23, 1, 0, 0, 0);  // entry 1 moves by (0, 7, 0)
  SetRow(constants, 24, 0, 1, 0, 7);
  SetRow(constants, 25, 0, 0, 1, 0);
  std::vector<SShaderVertexInput> inputs = PlainVertex(2, 3, 4, 0, 0, 1);
  // The first influence is entry 1 with weight 0.25, the second entry 0 with 0.75. The order is
  // reversed on purpose of the check: mixing up indices and weights would give other sums.
  inputs.push_back({D3DDECLUSAGE_BLENDINDICES, 0, {1, 0, 0, 0}});
  inputs.push_back({D3DDECLUSAGE_BLENDWEIGHT, 0, {0.25f, 0.75f, 0, 0}});
  const SShaderVertexOutput out = Run(handle, inputs, constants);
  // x gains 0.75 * 1 and y gains 0.25 * 7, so (2, 3) becomes (2.75, 4.75).
  EXPECT_FLOAT_EQ(out.oPos[0], 2.75f);
  EXPECT_FLOAT_EQ(out.oPos[1], 4.75f);
  EXPECT_FLOAT_EQ(out.oPos[2], 4);
  m_pLibrary->ReleaseVertexShader(handle);
}

// What one variant computes for one vertex, against the base constants and
// a vertex at (0, 4, 6) with its normal along +z unless the case says.
struct SVariantCase {
  const char* pszWhat;
  INT nFlags;
  Codes codes;
  // Runs after the base constants and the plain vertex are filled in, so it overrides only what
  // its case needs. A plain function pointer is enough, since the lambdas capture nothing.
  void (*setUp)(SShaderConstants& constants, std::vector<SShaderVertexInput>& inputs);
  void (*check)(const SShaderVertexOutput& out);
};

// The cases write their constants to fixed registers from 12 on. That holds only while a case is
// unskinned and uses one optional feature; combining features moves the later registers up.
const SVariantCase kVariantCases[] = {
    {"height alpha: a quarter of the way from lower 0 to upper 4", W3_VS_HEIGHTALPHA, kOneDefaultStage,
     [](SShaderConstants& c, std::vector<SShaderVertexInput>& in) {
       // The factor is 1 - y * 0.25. With y = 1 it is 0.75, which scales the diffuse alpha of 0.75
       // to 0.5625.
       SetRow(c, 12, 1.0f, 0.25f, 1, 1);
       in[0].value[1] = 1;
     },
     [](const SShaderVertexOutput& out) { EXPECT_FLOAT_EQ(out.oD[0][3], 0.75f * 0.75f); }},
    {"invisibility: a face towards the camera vanishes", W3_VS_INVISIBLE, kOneDefaultStage,
     [](SShaderConstants& c, std::vector<SShaderVertexInput>&) { SetRow(c, 12, 0, 0, 1, 0.6f); },
     [](const SShaderVertexOutput& out) { EXPECT_FLOAT_EQ(out.oD[0][3], 0.0f); }},
    {"invisibility: a face across the camera keeps its outline", W3_VS_INVISIBLE, kOneDefaultStage,
     [](SShaderConstants& c, std::vector<SShaderVertexInput>& in) {
       // The camera direction is along z and the normal along x, so their product is 0 and the
       // alpha is the full 0.6 from the register's fourth component.
       SetRow(c, 12, 0, 0, 1, 0.6f);
       in[1] = {D3DDECLUSAGE_NORMAL, 0, {1, 0, 0, 1}};
     },
     [](const SShaderVertexOutput& out) { EXPECT_FLOAT_EQ(out.oD[0][3], 0.6f); }},
    {"flat colour of the shadow pass", W3_VS_FORSHADOW, kOneDefaultStage,
     [](SShaderConstants& c, std::vector<SShaderVertexInput>&) { SetRow(c, 5, 0.5f, 0.25f, 0.125f, 1); },
     [](const SShaderVertexOutput& out) {
       // The vertex faces the light, so lighting would have added the diffuse 0.5; getting c5 back
       // unchanged shows that none is applied.
       EXPECT_FLOAT_EQ(out.oD[0][0], 0.5f);
       EXPECT_FLOAT_EQ(out.oD[0][1], 0.25f);
       EXPECT_FLOAT_EQ(out.oD[0][2], 0.125f);
       EXPECT_FLOAT_EQ(out.oD[1][0], 0.0f);
     }},
    {"shadow map: the facing of the shadow light in alpha", W3_VS_FORSSHADOW, kOneDefaultStage,
     [](SShaderConstants& c, std::vector<SShaderVertexInput>& in) {
       // The unit normal (0, 0, 1) gives 0.8 with this direction. Without normalising, the length
       // of 2 would give 1.6.
       SetRow(c, 12, 0, 0.6f, 0.8f, 1);
       in[1] = {D3DDECLUSAGE_NORMAL, 0, {0, 0, 2, 1}};  // not unit: the text normalises
     },
     [](const SShaderVertexOutput& out) {
       EXPECT_FLOAT_EQ(out.oD[0][3], 0.8f);
       // The colour is ambient alone, although the vertex faces the ordinary light.
       EXPECT_FLOAT_EQ(out.oD[0][0], 0.25f);
     }},
    {"vertex colours", W3_VS_CMAP, kOneDefaultStage,
     [](SShaderConstants&, std::vector<SShaderVertexInput>& in) {
       in.push_back({D3DDECLUSAGE_COLOR, 0, {0.5f, 1, 0, 1}});
       in.push_back({D3DDECLUSAGE_COLOR, 1, {0.25f, 0, 0, 0}});
       in.push_back({D3DDECLUSAGE_TEXCOORD, 1, {0, 0, 0, 1}});
     },
     [](const SShaderVertexOutput& out) {
       // The first vertex colour multiplies the lit 0.75 per channel, and the second is added to
       // the specular 0.125.
       EXPECT_FLOAT_EQ(out.oD[0][0], 0.75f * 0.5f);
       EXPECT_FLOAT_EQ(out.oD[0][1], 0.75f);
       EXPECT_FLOAT_EQ(out.oD[0][2], 0.0f);
       EXPECT_FLOAT_EQ(out.oD[1][0], 0.125f + 0.25f);
     }},
    {"height fog", W3_VS_WITHFOG | W3_VS_HEIGHTFOG, kOneDefaultStage,
     [](SShaderConstants& c, std::vector<SShaderVertexInput>&) { SetRow(c, 12, 2, 0.25f, 0, 0); },
     [](const SShaderVertexOutput& out) { EXPECT_FLOAT_EQ(out.oFog, 2.0f - 4.0f * 0.25f); }},
    {"environment mapping of a normal across the view", 0, {3, -1, -1, -1, -1, -1, -1, -1},
     [](SShaderConstants& c, std::vector<SShaderVertexInput>& in) {
       SetIdentity(c, 12, 3);  // texture matrix
       SetIdentity(c, 15, 3);  // view matrix
       // The normal is mapped from -1..1 to 0..1 by n * 0.5 + 0.5: x = 1 gives 1 and y = 0 gives
       // 0.5. The third coordinate is 1.
       in[1] = {D3DDECLUSAGE_NORMAL, 0, {1, 0, 0, 1}};
     },
     [](const SShaderVertexOutput& out) {
       EXPECT_FLOAT_EQ(out.oT[0][0], 1.0f);
       EXPECT_FLOAT_EQ(out.oT[0][1], 0.5f);
       EXPECT_FLOAT_EQ(out.oT[0][2], 1.0f);
     }},
    {"projected texture", 0, {5, -1, -1, -1, -1, -1, -1, -1},
     [](SShaderConstants& c, std::vector<SShaderVertexInput>&) {
       // The input is the position, not the texture coordinate: (0, 4, 6) moved by (1, 2, 3) gives
       // (1, 6, 9).
       SetRow(c, 12, 1, 0, 0, 1);
       SetRow(c, 13, 0, 1, 0, 2);
       SetRow(c, 14, 0, 0, 1, 3);
     },
     [](const SShaderVertexOutput& out) {
       EXPECT_FLOAT_EQ(out.oT[0][0], 1.0f);
       EXPECT_FLOAT_EQ(out.oT[0][1], 6.0f);
       EXPECT_FLOAT_EQ(out.oT[0][2], 9.0f);
     }},
};

TEST_P(W3ShaderLibraryTest, TheTextsComputeTheirFeatures) {
  for (const SVariantCase& test : kVariantCases) {
    // The checks are shared lambdas, so the trace is what tells which case failed.
    SCOPED_TRACE(test.pszWhat);
    SW3ShaderHandle* handle = Build(test.nFlags, test.codes);
    ASSERT_NE(handle, nullptr) << s_Messages;
    SShaderConstants constants = BaseConstants();
    std::vector<SShaderVertexInput> inputs = PlainVertex(0, 4, 6, 0, 0, 1);
    // Must come before Run, as it changes both the constants and the vertex that Run reads.
    test.setUp(constants, inputs);
    test.check(Run(handle, inputs, constants));
    m_pLibrary->ReleaseVertexShader(handle);
  }
}

// The real assembler with one warning added to whatever it says.
HRESULT WarningAssembler(LPCSTR text, UINT length, const D3DXMACRO* macros, ID3DXInclude* include, DWORD flags,
                         ID3DXBuffer** shader, ID3DXBuffer** errors) {
  ++s_nAssemblies;
  const HRESULT hr = D3DXAssembleShader(text, length, macros, include, flags, shader, errors);
  // A message that is already there is left alone. The result code and the tokens stay those of
  // the real assembler, so a rejected build can be due only to the message. errors must not be
  // null.
  if (*errors == nullptr) {
    static const char kWarning[] = "memory(1): warning: made up";
    // sizeof counts the closing zero, so the buffer can be read as a C string.
    D3DXCreateBuffer(sizeof kWarning, errors);
    std::memcpy((*errors)->GetBufferPointer(), kWarning, sizeof kWarning);
  }
  return hr;
}

TEST_P(W3ShaderLibraryTest, AnyAssemblerMessageRejectsTheBuildAndCachesNothing) {
  m_pLibrary->SetAssembler(WarningAssembler);
  EXPECT_EQ(Build(0, kOneDefaultStage), nullptr);
  EXPECT_EQ(m_pLibrary->GetCachedCount(), 0);
  // A later request tries again.
  m_pLibrary->SetAssembler(CountingAssembler);
  SW3ShaderHandle* handle = Build(0, kOneDefaultStage);
  ASSERT_NE(handle, nullptr) << s_Messages;
  // One rejected build and one good one: the failure was not remembered, so the same key reached
  // the assembler again.
  EXPECT_EQ(s_nAssemblies, 2);
  m_pLibrary->ReleaseVertexShader(handle);
}

TEST(W3ShaderLibraryVariants, WithoutADeviceTheHandleIsCachedWithoutAShader) {
  CW3ShaderLibrary library;
  ASSERT_EQ(library.Init(nullptr), XXX_OK);
  // Without a device there are no caps to read and no shader object to create, but the tokens are
  // still assembled and kept.
  SW3ShaderHandle* handle = library.BuildVertexShader(8, kOneDefaultStage.data());
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->pShader, nullptr);
  EXPECT_EQ(handle->nRefs, 1);
  EXPECT_EQ(handle->tokens.front(), 0xFFFE0101u);  // vertex shaders 1.1 without a device
  EXPECT_EQ(library.GetCachedCount(), 1);
  // A handle without a shader object is still a valid cache entry, so the second request finds it
  // and the count stays at 1.
  EXPECT_EQ(library.BuildVertexShader(8, kOneDefaultStage.data()), handle);
  EXPECT_EQ(library.GetCachedCount(), 1);
}

// The whole fixture runs twice, with GetParam() as major version 1 and 2. The suffix uses only
// letters and digits, as googletest requires of test names.
INSTANTIATE_TEST_SUITE_P(ShaderVersions, W3ShaderLibraryTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) { return "DVersion" + std::to_string(info.param); });

}  // namespace
