// Vertex shaders translated to GLSL: the sprite shaders and a shader that
// uses every instruction of vertex shaders 1.1 and 2.0 compile and link
// with the pixel path; malformed tokens are refused.
#include <gtest/gtest.h>

#ifdef VORNA_HAVE_GL

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/ShaderInterpreter.h"
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/tests/SpriteShaderTexts.h"

namespace vorna_gl_test {
namespace {

// Returns the assembled shader as a plain token vector that outlives the D3DX buffers. A failed
// assembly is recorded as a non-fatal failure with the assembler's message and gives back whatever
// tokens there are, normally none, which is why callers that go on to run the tokens check for an
// empty result first.
std::vector<DWORD> Assemble(const char* text) {
  ID3DXBuffer* shader = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr =
      D3DXAssembleShader(text, static_cast<UINT>(std::string(text).size()), nullptr, nullptr, 0, &shader, &errors);
  std::vector<DWORD> tokens;
  EXPECT_EQ(hr, D3D_OK) << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
  if (shader != nullptr) {
    const auto* begin = static_cast<const DWORD*>(shader->GetBufferPointer());
    // GetBufferSize counts bytes, so the division turns it into a token count. The copy has to
    // come before the Release, after which the pointer may no longer be read.
    tokens.assign(begin, begin + shader->GetBufferSize() / sizeof(DWORD));
    shader->Release();
  }
  // Released apart from the token buffer, because either of the two can come back without the
  // other.
  if (errors != nullptr) errors->Release();
  return tokens;
}

// Every arithmetic instruction of vertex shaders 1.1, with negation,
// swizzles, write masks, a0-relative reads and every output.
constexpr const char* kEveryInstruction11 =
    "vs_1_1\n"
    "dcl_position v0\n"
    "dcl_normal v1\n"
    "dcl_color v2\n"
    "def c20, 0.5, -1.5, 2, 0.25\n"
    "m4x4 oPos, v0, c0\n"
    "mov a0.x, v2.x\n"
    "mov r0, c[a0.x + 4]\n"
    "add r1, r0, -v1.yzxw\n"
    "sub r1.xy, r1, c20\n"
    "mul r2, r1, c20.w\n"
    "mad r2.z, r1.x, c5, r2\n"
    "rcp r3.x, r2.w\n"
    "rsq r3.y, r2.z\n"
    "dp3 r3.z, r1, r2\n"
    "dp4 r3.w, r1, r2\n"
    "min r4, r3, r2\n"
    "max r4.yw, r3, c20\n"
    "slt r5, r4, r3\n"
    "sge r5.x, r4, r3\n"
    "exp r6, r5.x\n"
    "log r6.y, r2.w\n"
    "expp r7, r6.z\n"
    "logp r7.w, r6.w\n"
    "lit r8, r7\n"
    "dst r8, r7, r6\n"
    "frc r9, r8\n"
    "m4x3 r10.xyz, v1, c8\n"
    "m3x4 r11, v1, c8\n"
    "m3x3 r11.xyz, v1, c8\n"
    "m3x2 r11.xy, v1, c8\n"
    "mov oD0, r9\n"
    "mov oD1, r11\n"
    "mov oT0, r10\n"
    "mov oT7.xy, r4\n"
    "mov oFog, r3.w\n"
    "mov oPts, r3.x\n";

// The instructions and flow control of vertex shaders 2.0.
constexpr const char* kEveryInstruction20 =
    "vs_2_0\n"
    "dcl_position v0\n"
    "dcl_texcoord3 v5\n"
    "defi i1, 3, 0, 0, 0\n"
    "defb b2, true\n"
    "def c30, 0, 0, 0, 0\n"
    "dp4 oPos.x, v0, c0\n"
    "dp4 oPos.y, v0, c1\n"
    "dp4 oPos.z, v0, c2\n"
    "dp4 oPos.w, v0, c3\n"
    "mova a0.xy, v5\n"
    "mov r0, c[a0.y + 2]\n"
    "mov r1, c30\n"
    "rep i1\n"
    "add r1, r1, c[a0.x + 1]\n"
    "if b2\n"
    "mul r1, r1, c4\n"
    "else\n"
    "add r1, r1, c5\n"
    "endif\n"
    "endrep\n"
    "rep i0\n"
    "if b0\n"
    "add r1, r1, c6\n"
    "endif\n"
    "endrep\n"
    "pow r2, r0.x, r1.y\n"
    "abs r3, r1\n"
    "crs r4.xyz, r3, r0\n"
    "nrm r5, r4\n"
    "lrp r6, r5, r3, r0\n"
    "sincos r7.xy, r6.w, c10, c11\n"
    "mov oD0, r6\n"
    "mov oT1, r7\n"
    "mov oT2, r2\n";

// One parameter of the suite. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits and underscores, as gtest demands.
struct SShaderCase {
  const char* name;
  const char* text;
};

// Joins the device fixture with a shader parameter, so each TEST_P below runs once for every entry
// of the instantiation further down.
class D3D9GlShaderTest : public D3D9GlTest, public ::testing::WithParamInterface<SShaderCase> {};

// Translation is asserted because linking needs its text. The link is only expected, and on
// failure it prints the driver's log together with the GLSL, so that the log's positions can be
// looked up.
TEST_P(D3D9GlShaderTest, TranslatesCompilesAndLinks) {
  const std::vector<DWORD> tokens = Assemble(GetParam().text);
  ASSERT_FALSE(tokens.empty());
  SXxxGlTranslatedShader translated;
  ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated));
  std::string log;
  EXPECT_TRUE(XxxGlLinkTranslatedShader(translated.text, &log)) << log << "\n" << translated.text;
}

// The captured outputs equal the interpreter's within 1e-5 relative.
void ExpectSameOutputs(const SShaderVertexOutput& gl, const SShaderVertexOutput& cpu, const std::string& what) {
  // The tolerance is 1e-5 absolute up to magnitude 1 and relative above it: at 200 it is 0.002, so
  // 200 and 200.001 agree. NaN matches only NaN, and an infinity only the same infinity. Both must
  // be handled before the subtraction: for an infinity against a finite number, difference and
  // limit would both be infinite and the pair would pass.
  auto near = [](float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    if (std::isinf(a) || std::isinf(b)) return a == b;
    return std::fabs(a - b) <= 1e-5f * std::max({1.0f, std::fabs(a), std::fabs(b)});
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(near(gl.oPos[i], cpu.oPos[i])) << what << " oPos[" << i << "] " << gl.oPos[i] << " vs " << cpu.oPos[i];
    for (int d = 0; d < 2; ++d) {
      EXPECT_TRUE(near(gl.oD[d][i], cpu.oD[d][i])) << what << " oD" << d << "[" << i << "] " << gl.oD[d][i] << " vs "
                                                   << cpu.oD[d][i];
    }
    for (int t = 0; t < 8; ++t) {
      EXPECT_TRUE(near(gl.oT[t][i], cpu.oT[t][i])) << what << " oT" << t << "[" << i << "] " << gl.oT[t][i] << " vs "
                                                   << cpu.oT[t][i];
    }
  }
  EXPECT_TRUE(near(gl.oFog, cpu.oFog)) << what << " oFog " << gl.oFog << " vs " << cpu.oFog;
}

// Runs the same tokens and inputs through the CPU interpreter and through the translated shader on
// the GPU. The interpreter is the reference, so a change to how it computes an instruction moves
// what is expected here.
TEST_P(D3D9GlShaderTest, CapturedOutputsEqualTheInterpreters) {
  const std::vector<DWORD> tokens = Assemble(GetParam().text);
  ASSERT_FALSE(tokens.empty());
  SXxxGlTranslatedShader translated;
  ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated));
  // Constants of mixed signs and sizes; i0 = 2 loops, b0 on; a0 lands on
  // c2-c7 (v2.x and v5 below).
  SShaderConstants constants;
  for (int r = 0; r < 256; ++r) {
    // Gives multiples of 1/8 from -1.375 to 1.375, which floats hold exactly. For c2.x, 14 % 23 -
    // 11 is 3, so the value is 0.375.
    for (int c = 0; c < 4; ++c) constants.f[r][c] = static_cast<float>(((r * 7 + c * 13) % 23) - 11) / 8.0f;
  }
  // The 2.0 shader defines i1 and b2 itself but not i0 and b0, so its second loop and the branch
  // inside it depend on these two values.
  constants.i[0][0] = 2;
  constants.b[0] = TRUE;
  // Each vertex carries the semantics of all the shaders, and a shader picks its own by usage and
  // index. For the 2.0 shader mova rounds to the nearest integer: 3.2 and 4.7 give a0 = (3, 5),
  // which reads c4 and c7. The second vertex's -2 makes c[a0.x + 1] index -1, so the two must also
  // agree on a read below c0.
  const std::vector<std::vector<SShaderVertexInput>> vertices = {
      {{D3DDECLUSAGE_POSITION, 0, {0.5f, -0.25f, 0.75f, 1.0f}},
       {D3DDECLUSAGE_NORMAL, 0, {0.3f, 0.6f, -0.2f, 1.0f}},
       {D3DDECLUSAGE_COLOR, 0, {2.0f, 0.5f, 0.25f, 1.0f}},
       {D3DDECLUSAGE_TEXCOORD, 0, {0.25f, 0.75f, 0, 1}},
       {D3DDECLUSAGE_TEXCOORD, 3, {3.2f, 4.7f, 0, 1}}},
      {{D3DDECLUSAGE_POSITION, 0, {-1.5f, 2.0f, 0.125f, 1.0f}},
       {D3DDECLUSAGE_NORMAL, 0, {-0.7f, 0.1f, 0.4f, 0.0f}},
       {D3DDECLUSAGE_COLOR, 0, {1.0f, 0.0f, 1.0f, 0.5f}},
       {D3DDECLUSAGE_TEXCOORD, 0, {-0.5f, 0.5f, 0, 1}},
       {D3DDECLUSAGE_TEXCOORD, 3, {-2.0f, 1.2f, 0, 1}}},
  };
  for (size_t v = 0; v < vertices.size(); ++v) {
    SShaderVertexOutput cpu, gl;
    ASSERT_EQ(ShaderRunVertex(tokens.data(), tokens.size(), vertices[v], constants, cpu), D3D_OK);
    std::string log;
    ASSERT_TRUE(XxxGlRunTranslatedShader(translated, vertices[v], constants, &gl, &log)) << log;
    // The case compares numbers: the position and the fog are finite.
    for (float f : cpu.oPos) EXPECT_TRUE(std::isfinite(f)) << GetParam().name;
    // Needed because the comparison takes NaN as equal to NaN: without it, two runs that both came
    // to nothing would pass.
    EXPECT_TRUE(std::isfinite(cpu.oFog)) << GetParam().name;
    ExpectSameOutputs(gl, cpu, std::string(GetParam().name) + " vertex " + std::to_string(v));
  }
}

// Many translations in one program: each vertex runs its own shader on its
// own inputs and gives what that shader gives alone; the counts must agree.
TEST_F(D3D9GlTest, ManyTranslationsRunInOneProgramAsEachAlone) {
  // The index k ties everything together from here on: texts, tokens, translations, inputs and
  // results all use the same order.
  const char* const texts[] = {kDistanceFogShader, kHeightFogShader, kEveryInstruction11, kEveryInstruction20};
  std::vector<SXxxGlTranslatedShader> translated(4);
  std::vector<std::vector<DWORD>> tokens;
  for (int k = 0; k < 4; ++k) {
    tokens.push_back(Assemble(texts[k]));
    ASSERT_TRUE(XxxGlTranslateVertexShader(tokens[k].data(), tokens[k].size(), &translated[k])) << k;
  }
  SShaderConstants constants;
  for (int r = 0; r < 256; ++r) {
    // A pattern unlike that of the single-shader test: multiples of 1/4 from -2 to 2. All four
    // shaders share this one set of constants.
    for (int c = 0; c < 4; ++c) constants.f[r][c] = static_cast<float>(((r * 3 + c * 5) % 17) - 8) / 4.0f;
  }
  constants.i[0][0] = 3;
  constants.b[0] = TRUE;
  // Each shader its own vertex: the inputs differ per shader.
  std::vector<std::vector<SShaderVertexInput>> inputs;
  for (int k = 0; k < 4; ++k) {
    // s is 0.25, 0.5, 0.75 and 1 for the four shaders. A shader handed its neighbour's vertex
    // would therefore start from another position, for example (0.5, -0.5) instead of (0.25,
    // -0.25).
    const float s = 0.25f * static_cast<float>(k + 1);
    inputs.push_back({{D3DDECLUSAGE_POSITION, 0, {s, -s, 0.5f, 1.0f}},
                      {D3DDECLUSAGE_NORMAL, 0, {0.6f, -s, 0.2f, 0.0f}},
                      {D3DDECLUSAGE_COLOR, 0, {s, 0.5f, 1.0f - s, 1.0f}},
                      {D3DDECLUSAGE_TEXCOORD, 0, {s, 2.0f * s, 0, 1}},
                      {D3DDECLUSAGE_TEXCOORD, 3, {1.5f, -s, 0, 1}}});
  }
  std::vector<const SXxxGlTranslatedShader*> shaders;
  // These pointers refer to the elements of translated, so that vector must not grow or shrink
  // until the last run below.
  for (const SXxxGlTranslatedShader& shader : translated) shaders.push_back(&shader);
  std::vector<SShaderVertexOutput> together;
  std::string log;
  ASSERT_TRUE(XxxGlRunTranslatedShaders(shaders, inputs, constants, &together, &log)) << log;
  ASSERT_EQ(together.size(), 4u);
  for (int k = 0; k < 4; ++k) {
    SShaderVertexOutput cpu;
    // What a shader gives alone is taken from the interpreter rather than from a second GL run, so
    // a difference here can also come from the translation itself. The single-shader test tells
    // the two apart.
    ASSERT_EQ(ShaderRunVertex(tokens[k].data(), tokens[k].size(), inputs[k], constants, cpu), D3D_OK);
    ExpectSameOutputs(together[k], cpu, "shader " + std::to_string(k));
  }
  // One input set short: refused, the outputs untouched.
  std::vector<SShaderVertexOutput> untouched(1);
  // A marker value: with the size check it shows that a refused call neither cleared, resized nor
  // overwrote the caller's vector.
  untouched[0].oFog = 42.0f;
  // Leaves four shaders with three input sets.
  inputs.pop_back();
  EXPECT_FALSE(XxxGlRunTranslatedShaders(shaders, inputs, constants, &untouched, &log));
  ASSERT_EQ(untouched.size(), 1u);
  EXPECT_EQ(untouched[0].oFog, 42.0f);
  // An empty list is refused as well, although its two counts agree.
  EXPECT_FALSE(XxxGlRunTranslatedShaders({}, {}, constants, &untouched, &log));
}

// Adding a case here puts it through both TEST_P bodies. The program of many shaders above keeps
// its own list of texts and has to be extended separately.
INSTANTIATE_TEST_SUITE_P(Shaders, D3D9GlShaderTest,
                         ::testing::Values(SShaderCase{"SpriteDistanceFog", kDistanceFogShader},
                                           SShaderCase{"SpriteHeightFog", kHeightFogShader},
                                           SShaderCase{"EveryInstruction11", kEveryInstruction11},
                                           SShaderCase{"EveryInstruction20", kEveryInstruction20}),
                         [](const ::testing::TestParamInfo<SShaderCase>& info) { return info.param.name; });

// The tests of this suite that look only at translation use plain TEST, since they work on tokens
// and need no device.
TEST(D3D9GlShaderTranslate, TheInputsAreTheDeclarationsWithTheirRegisters) {
  const std::vector<DWORD> tokens = Assemble(kEveryInstruction20);
  SXxxGlTranslatedShader translated;
  ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated));
  EXPECT_TRUE(translated.version2);
  // Asserted, not expected, because the lines below index both entries.
  ASSERT_EQ(translated.inputs.size(), 2u);
  EXPECT_EQ(translated.inputs[0].usage, D3DDECLUSAGE_POSITION);
  EXPECT_EQ(translated.inputs[0].location, 0u);
  EXPECT_EQ(translated.inputs[1].usage, D3DDECLUSAGE_TEXCOORD);
  EXPECT_EQ(translated.inputs[1].usageIndex, 3);
  // The location is the number of the declared v register, not the place in the list: the second
  // input is declared as v5 and so sits at 5, not 1.
  EXPECT_EQ(translated.inputs[1].location, 5u);
}

// Which float constants make a shader's specular colour (oD1's red, green
// and blue) black whatever its inputs: register * 4 + component.
TEST(D3D9GlShaderTranslate, TheSpecularColourIsBlackWhereItsConstantsAre) {
  const std::vector<WORD> none;
  // c7 starts at 7 * 4 = 28, so its red, green and blue are 28, 29 and 30, and its alpha is 31.
  const std::vector<WORD> c7rgb = {28, 29, 30};
  const struct {
    const char* body;
    bool known;
    // Known with an empty list means black under any constants. The lists are compared as vectors,
    // so order and repeats count: they are ascending and without duplicates. The swizzled r8.zyxw
    // still gives 32, 33, 34, and c7.w, used for three channels, gives 31 once.
    std::vector<WORD> when;
  } cases[] = {
      // No write: oD1 stays zero.
      {"mov oD0, v1\n", true, none},
      {"mul oD1, v1, c7\n", true, c7rgb},
      {"mul oD1.xyz, c7, v1.x\n", true, c7rgb},
      // One component of the constant for every channel.
      {"mul oD1, v1, c7.w\n", true, {31}},
      // The lighting's pattern: through temporaries, alpha apart.
      {"dp3 r10.x, v1, c4\nmul r10.y, r10.x, r10.x\nmul r7.xyz, r10.y, c7\nmov r7.w, c7.w\nmov oD1, r7\n", true,
       c7rgb},
      // A sum is black only when both terms are.
      {"mov r8, c8\nmad oD1, v1, c7, r8\n", true, {28, 29, 30, 32, 33, 34}},
      {"mov r8, c8\nadd oD1, c7, -r8.zyxw\n", true, {28, 29, 30, 32, 33, 34}},
      {"dp3 oD1, v1, c7\n", true, c7rgb},
      {"m3x3 oD1.xyz, v1, c7\n", true, {28, 29, 30, 32, 33, 34, 36, 37, 38}},
      // Defined constants are what they are.
      {"def c9, 0, -0, 0, 1\nmul oD1, v1, c9\n", true, none},
      {"def c9, 0, 0.5, 0, 1\nmul oD1, v1, c9\n", false, none},
      // Inputs, relative reads, instructions it does not follow, a channel
      // written again from an input.
      {"mov oD1, v1\n", false, none},
      {"mov a0.x, v1.x\nmul oD1, v1, c[a0.x + 7]\n", false, none},
      {"rcp oD1, c7.x\n", false, none},
      {"mul oD1, v1, c7\nmov oD1.y, v1\n", false, none},
      // Written again where only alpha goes: still black.
      {"mul oD1, v1, c7\nmov oD1.w, v1\n", true, c7rgb},
  };
  for (const auto& c : cases) {
    // Every body shares this frame, in which v1 is an input of unknown value. A product with v1
    // can thus be proved black only through its other factor.
    const std::string text = std::string("vs_1_1\ndcl_position v0\ndcl_normal v1\nm4x4 oPos, v0, c0\n") + c.body;
    const std::vector<DWORD> tokens = Assemble(text.c_str());
    SXxxGlTranslatedShader translated;
    ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated)) << c.body;
    EXPECT_EQ(translated.specularZeroKnown, c.known) << c.body;
    // For an unknown case the list has no meaning and is not checked.
    if (c.known) {
      EXPECT_EQ(translated.specularZeroWhen, c.when) << c.body;
    }
  }
  // Flow control is not followed.
  const std::vector<DWORD> branch = Assemble(
      "vs_2_0\ndcl_position v0\ndefb b0, true\nm4x4 oPos, v0, c0\nif b0\nmul oD1, v0, c7\nendif\n");
  // The branch is refused even though defb fixes b0 to true: the mul inside it would otherwise be
  // the c7 case from the table.
  SXxxGlTranslatedShader translated;
  ASSERT_TRUE(XxxGlTranslateVertexShader(branch.data(), branch.size(), &translated));
  EXPECT_FALSE(translated.specularZeroKnown);
}

TEST(D3D9GlShaderTranslate, TheSpecularColourIsBlackOnlyWhileEveryListedConstantIsZero) {
  const std::vector<DWORD> tokens =
      Assemble("vs_1_1\ndcl_position v0\ndcl_normal v1\nm4x4 oPos, v0, c0\nmov r8, c8\nmad oD1, v1, c7, r8\n");
  SXxxGlTranslatedShader translated;
  ASSERT_TRUE(XxxGlTranslateVertexShader(tokens.data(), tokens.size(), &translated));
  std::vector<float> constants(256 * 4, 0.0f);
  // 31 is c7.w and 35 is c8.w. Neither is on the list, so a 1 there must not change the answer.
  constants[31] = constants[35] = 1.0f;  // the alphas do not count
  // Negative zero compares equal to zero and has to count as black.
  constants[30] = -0.0f;
  EXPECT_TRUE(XxxGlSpecularIsBlack(translated, constants.data()));
  for (const int component : {28, 29, 30, 32, 33, 34}) {
    // A fresh copy each round, so exactly one listed component differs from zero and each one is
    // shown to matter by itself.
    std::vector<float> lit = constants;
    lit[static_cast<std::size_t>(component)] = 0.001f;
    EXPECT_FALSE(XxxGlSpecularIsBlack(translated, lit.data())) << component;
    // NaN is not zero, so it must not count as black; a check written as greater or less than zero
    // would let it through.
    lit[static_cast<std::size_t>(component)] = std::nanf("");
    EXPECT_FALSE(XxxGlSpecularIsBlack(translated, lit.data())) << component;
  }
  // Without constants nothing can be proved, so the answer is the cautious one: not black.
  EXPECT_FALSE(XxxGlSpecularIsBlack(translated, nullptr));
  // Not known: never black.
  translated.specularZeroKnown = false;
  // The list and the zero constants are still those that gave true above, so the flag alone
  // decides here.
  EXPECT_FALSE(XxxGlSpecularIsBlack(translated, constants.data()));
}

TEST(D3D9GlShaderTranslate, MalformedTokensAreRefusedAndLeaveTheResultAlone) {
  const std::vector<DWORD> good = Assemble(kDistanceFogShader);
  // Guards the iterator arithmetic below, which takes the first three tokens and drops the last
  // one.
  ASSERT_GT(good.size(), 3u);
  SXxxGlTranslatedShader translated;
  // A marker that each refused call must leave in place.
  translated.text = "unchanged";
  // Without the end token, cut inside an instruction, a pixel-shader
  // version, an unknown opcode, a version past 2.0, an unclosed rep.
  std::vector<DWORD> noEnd(good.begin(), good.end() - 1);
  std::vector<DWORD> cut(good.begin(), good.begin() + 3);
  std::vector<DWORD> pixel = good;
  // Only the version token changes. The rest stays a valid vertex shader, so the refusal can come
  // from nothing but the version.
  pixel[0] = 0xFFFF0101u;
  std::vector<DWORD> unknown = {0xFFFE0101u, 0x00000063u, 0x0000FFFFu};
  std::vector<DWORD> version3 = {0xFFFE0300u, 0x0000FFFFu};
  std::vector<DWORD> openRep = {0xFFFE0200u, 0x01000026u, 0xF0E40000u, 0x0000FFFFu};
  for (const std::vector<DWORD>* tokens : {&noEnd, &cut, &pixel, &unknown, &version3, &openRep}) {
    EXPECT_FALSE(XxxGlTranslateVertexShader(tokens->data(), tokens->size(), &translated));
    EXPECT_EQ(translated.text, "unchanged");
  }
  EXPECT_FALSE(XxxGlTranslateVertexShader(nullptr, 0, &translated));
  // The same result object is used after all the refusals, so this also shows that a success
  // replaces the marker text.
  EXPECT_TRUE(XxxGlTranslateVertexShader(good.data(), good.size(), &translated));
  // The array size matches the 256 float registers that the tests fill in SShaderConstants.
  EXPECT_NE(translated.text.find("uniform vec4 uC[256];"), std::string::npos);
}

}  // namespace
}  // namespace vorna_gl_test

#else

// Keeps the suite visible as skipped in a build without OpenGL, instead of silently absent. It is
// a plain TEST because the fixture's header is included only in the other branch.
TEST(D3D9GlShaderTranslate, NotInThisBuild) {
  GTEST_SKIP() << "the OpenGL backend is not in this build (libepoxy was not found)";
}

#endif
