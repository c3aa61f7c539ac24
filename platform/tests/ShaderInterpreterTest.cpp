/*
 * Assembles short vertex shaders with D3DXAssembleShader, runs them through ShaderRunVertex and
 * compares the output registers with values worked out by hand. AssembleOrFail turns text into
 * tokens and RunShader runs these with the constants and inputs a test has prepared, so a mistake
 * in either the assembler or the interpreter shows up here. The refusal test goes round both
 * helpers and passes raw tokens, so that it can break a stream in a chosen way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/d3d9/ShaderInterpreter.h"
#include "platform/tests/SpriteShaderTexts.h"

namespace {

// EXPECT rather than ASSERT, because a function that returns a value cannot use gtest's fatal
// checks. If no shader comes back the vector is empty, which ShaderRunVertex must refuse, so
// RunShader then fails as well.
std::vector<DWORD> AssembleOrFail(const std::string& strText) {
  ID3DXBuffer* pShader = nullptr;
  ID3DXBuffer* pErrors = nullptr;
  const HRESULT hr = D3DXAssembleShader(strText.c_str(), static_cast<UINT>(strText.size()), nullptr, nullptr, 0, &pShader, &pErrors);
  std::vector<DWORD> tokens;
  // The message lies in the pErrors buffer, so it has to be printed before the Release below.
  EXPECT_EQ(hr, S_OK) << (pErrors ? static_cast<const char*>(pErrors->GetBufferPointer()) : "");
  if (pErrors) pErrors->Release();
  if (pShader) {
    const DWORD* p = static_cast<const DWORD*>(pShader->GetBufferPointer());
    tokens.assign(p, p + pShader->GetBufferSize() / 4);
    pShader->Release();
  }
  return tokens;
}

void SetConstant(SShaderConstants& constants, int n, float x, float y, float z, float w) {
  constants.f[n][0] = x;
  constants.f[n][1] = y;
  constants.f[n][2] = z;
  constants.f[n][3] = w;
}

SShaderVertexOutput RunShader(const std::string& strText, const SShaderConstants& constants,
                        const std::vector<SShaderVertexInput>& inputs = {}) {
  const std::vector<DWORD> tokens = AssembleOrFail(strText);
  SShaderVertexOutput out;
  // The shader text tells which run failed, as the tests share this line. The output is returned
  // even then, so the caller's own checks still run.
  EXPECT_EQ(ShaderRunVertex(tokens.data(), tokens.size(), inputs, constants, out), D3D_OK) << strText;
  return out;
}

TEST(ShaderInterpreterTest, SpriteFogShaders) {
  SShaderConstants constants;
  // The transposed matrix, one row per register.
  SetConstant(constants, 0, 2, 0, 0, 1);
  SetConstant(constants, 1, 0, 3, 0, 2);
  SetConstant(constants, 2, 0, 0, 4, 3);
  SetConstant(constants, 3, 0, 0, 1, 0);
  SetConstant(constants, 4, 10, 0.5f, 0, 0);
  // The inputs stand in another order than the shader's declarations, so they must be found by
  // usage and index: the position is second here but feeds v0.
  const std::vector<SShaderVertexInput> inputs = {{D3DDECLUSAGE_TEXCOORD, 0, {0.25f, 0.75f, 0, 1}},
                                                  {D3DDECLUSAGE_POSITION, 0, {1, 2, 3, 1}},
                                                  {D3DDECLUSAGE_COLOR, 0, {0.1f, 0.2f, 0.3f, 0.4f}},
                                                  {D3DDECLUSAGE_TEXCOORD, 1, {9, 9, 9, 9}}};
  // With position (1, 2, 3, 1) the rows give x = 2 * 1 + 1 = 3, y = 3 * 2 + 2 = 8, z = 4 * 3 + 3 =
  // 15 and w = 3. Fog is 10 - 15 * 0.5 = 2.5.
  const SShaderVertexOutput distance = RunShader(kDistanceFogShader, constants, inputs);
  EXPECT_EQ(distance.oPos[0], 3.0f);
  EXPECT_EQ(distance.oPos[1], 8.0f);
  EXPECT_EQ(distance.oPos[2], 15.0f);
  EXPECT_EQ(distance.oPos[3], 3.0f);
  EXPECT_EQ(distance.oFog, 10.0f - 15.0f * 0.5f);
  EXPECT_EQ(distance.oD[0][2], 0.3f);
  EXPECT_EQ(distance.oT[0][1], 0.75f);
  // The shader does not write oT1, so the 9s of the second texture coordinate must not turn up in
  // it.
  EXPECT_EQ(distance.oT[1][0], 0.0f);

  const SShaderVertexOutput height = RunShader(kHeightFogShader, constants, inputs);
  EXPECT_EQ(height.oFog, 2.0f * 0.5f + 10.0f);
  EXPECT_EQ(height.oPos[2], 15.0f);
}

TEST(ShaderInterpreterTest, RelativeAddressingReadsTheNamedRegister) {
  SShaderConstants constants;
  for (int i = 0; i < 10; ++i) SetConstant(constants, i, static_cast<float>(i), 0, 0, 0);
  // c0 now holds the index source: 2.7 becomes 2 and reads c5 under vs_1_1, but becomes 3 and
  // reads c6 under mova. In y, 1.2 becomes 1 and reads c4.
  SetConstant(constants, 0, 2.7f, 1.2f, 0, 0);
  // vs_1_1 moves to a0 rounding down; mova rounds to the nearest.
  EXPECT_EQ(RunShader("vs_1_1\nmov a0.x, c0.x\nmov oD0, c[a0.x + 3]\n", constants).oD[0][0], 5.0f);
  EXPECT_EQ(RunShader("vs_2_0\nmova a0.x, c0.x\nmov oD0, c[a0.x + 3]\n", constants).oD[0][0], 6.0f);
  EXPECT_EQ(RunShader("vs_2_0\nmova a0.xy, c0\nmov oD0, c[a0.y + 3]\n", constants).oD[0][0], 4.0f);
  // A matrix read through a0 takes its rows from there on.
  SetConstant(constants, 0, 1, 0, 0, 0);
  // a0.x is 1, so the two rows are c5 and c6; the second gives oT0.y = 1 * 6 = 6.
  EXPECT_EQ(RunShader("vs_1_1\nmov a0.x, c0.x\ndcl_position v0\nm3x2 oT0.xy, v0, c[a0.x + 4]\n", constants,
                {{D3DDECLUSAGE_POSITION, 0, {1, 0, 0, 1}}}).oT[0][1], 6.0f);
  // Beyond the constants the read gives zeros.
  SetConstant(constants, 0, 300, 0, 0, 0);
  EXPECT_EQ(RunShader("vs_1_1\nmov a0.x, c0.x\nmov oD0, c[a0.x + 3]\n", constants).oD[0][0], 0.0f);
}

struct SSemanticsCase {
  const char* pszBody;  // after "vs_2_0\ndef c1, ...\ndef c2, ...\n"; writes oT0
  float expected[4];
};

TEST(ShaderInterpreterTest, InstructionSemantics) {
  const std::string strHead = "vs_2_0\ndef c1, 2, -0.5, 4, 0.25\ndef c2, 1, 3, -1, 8\ndefi i0, 3, 0, 0, 0\ndefb b0, true\n";
  // m4x4 reads four rows from c1 on, so c3 and c4 must be zero: 4 + 0.25 + 16 + 0.0625 = 20.3125,
  // then -1.5, 0, 0. The rep body doubles 2 three times to 16. lit with y = -0.5 gives z = 0,
  // while the swizzled one gives 4 to the power 2 = 16.
  const SSemanticsCase cases[] = {
      {"mov oT0, -c1.wzyx", {-0.25f, -4, 0.5f, -2}},
      {"add oT0, c1, c2", {3, 2.5f, 3, 8.25f}},
      {"sub oT0.xz, c1, c2\nmov oT0.yw, c2", {1, 3, 5, 8}},
      {"mad oT0, c1, c2, c1.x", {4, 0.5f, -2, 4}},
      {"dp3 oT0, c1, c2", {-3.5f, -3.5f, -3.5f, -3.5f}},
      {"dp4 oT0, c1, c2", {-1.5f, -1.5f, -1.5f, -1.5f}},
      {"min oT0, c1, c2", {1, -0.5f, -1, 0.25f}},
      {"max oT0, c1, c2", {2, 3, 4, 8}},
      {"slt oT0, c1, c2", {0, 1, 0, 1}},
      {"sge oT0, c1, c2", {1, 0, 1, 0}},
      {"rcp oT0, c1.w", {4, 4, 4, 4}},
      {"rsq oT0, c1.z", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"frc oT0, c1", {0, 0.5f, 0, 0.25f}},
      {"expp oT0, c2.w", {256, 0, 256, 1}},
      {"logp oT0, c1.z", {2, 1, 2, 1}},
      {"exp oT0, c2.y", {8, 8, 8, 8}},
      {"log oT0, c2.w", {3, 3, 3, 3}},
      {"lit oT0, c1", {1, 2, 0, 1}},
      {"lit oT0, c1.xzzx", {1, 2, 16, 1}},
      {"dst oT0, c1, c2", {1, -1.5f, 4, 8}},
      {"m4x4 oT0, c1, c1", {20.3125f, -1.5f, 0, 0}},
      {"abs oT0, c2", {1, 3, 1, 8}},
      {"pow oT0, c1.z, c1.y", {0.5f, 0.5f, 0.5f, 0.5f}},
      {"crs oT0.xyz, c2, c2\nmov oT0.w, c1.w", {0, 0, 0, 0.25f}},
      {"lrp oT0, c1.w, c2, c1", {1.75f, 0.375f, 2.75f, 2.1875f}},
      {"mov r0, c1.x\nrep i0\nadd r0, r0, r0\nendrep\nmov oT0, r0", {16, 16, 16, 16}},
      {"if b0\nmov oT0, c1\nelse\nmov oT0, c2\nendif", {2, -0.5f, 4, 0.25f}},
      {"if b1\nmov oT0, c1\nelse\nmov oT0, c2\nendif", {1, 3, -1, 8}},
  };
  SShaderConstants constants;
  SetConstant(constants, 3, 0, 0, 0, 0);
  SetConstant(constants, 4, 0, 0, 0, 0);
  for (const SSemanticsCase& test : cases) {
    const SShaderVertexOutput out = RunShader(strHead + test.pszBody + "\n", constants);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out.oT[0][i], test.expected[i]) << test.pszBody << " component " << i;
  }
}

TEST(ShaderInterpreterTest, MalformedTokensAreRefused) {
  // The first row is an empty vector, whose data() may be null, so the size has to be checked
  // before a token is read.
  const std::vector<std::vector<DWORD>> cases = {
      {},
      {0xFFFE0101},                                     // no end token
      {0xFFFF0101, 0x0000FFFF},                         // a pixel shader
      {0xFFFE0300, 0x0000FFFF},                         // a version it does not run
      {0xFFFE0101, 0x00000063, 0x0000FFFF},             // unknown opcode
      {0xFFFE0101, 0x00000001, 0x800F0000},             // truncated operands
      {0xFFFE0200, 0x01000001, 0x800F0000, 0x90E40000, 0x0000FFFF},  // length field wrong
      {0xFFFE0200, 0x00000027, 0x0000FFFF},             // endrep without rep
      {0xFFFE0200, 0x01000028, 0xE0E40800, 0x0000FFFF},  // if without endif
      {0xFFFE0101, 0x0000FFFE | (5u << 16), 0x0000FFFF},  // comment past the end
  };
  for (const std::vector<DWORD>& tokens : cases) {
    SShaderVertexOutput out;
    // A marker value: a refused shader must leave the output as it was.
    out.oFog = 7;
    EXPECT_EQ(ShaderRunVertex(tokens.data(), tokens.size(), {}, SShaderConstants{}, out), D3DERR_INVALIDCALL)
        << (tokens.size() > 1 ? tokens[1] : 0);
    EXPECT_EQ(out.oFog, 7.0f);
  }
  // A comment is skipped.
  const std::vector<DWORD> commented = {0xFFFE0101, 0x0000FFFE | (1u << 16), 0x12345678, 0x0000FFFF};
  SShaderVertexOutput out;
  // The count 1 in the comment token's high half covers the one word after it, so the next token
  // read is the end. The refused case above claims five words with one left.
  EXPECT_EQ(ShaderRunVertex(commented.data(), commented.size(), {}, SShaderConstants{}, out), D3D_OK);
}

TEST(ShaderInterpreterTest, MissingInputsReadAsZeroWithOneInW) {
  const SShaderVertexOutput out = RunShader("vs_1_1\ndcl_normal v3\nmov oD1, v3\n", SShaderConstants{});
  EXPECT_EQ(out.oD[1][0], 0.0f);
  EXPECT_EQ(out.oD[1][3], 1.0f);
}

}  // namespace
