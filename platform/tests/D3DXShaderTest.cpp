/*
 * Drives D3DXAssembleShader with short shader texts and compares the tokens or messages it
 * returns. Assemble wraps the call and copies both result buffers into an SAssembly, so a test can
 * be one call and a few comparisons. Tables cover encodings and errors case by case, while further
 * tests take up slot limits, warnings, reference counts, the preprocessor and source limits.
 * Include tests pass a CCountingInclude, which serves texts from memory and shows whether opens
 * and closes balance. Line numbers in expected messages count from one within the text named
 * before them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"
#include "platform/tests/SpriteShaderTexts.h"

namespace {

// Starts as a failure with nothing in it: tokens stays empty when no shader buffer came back, and
// strMessages when no error buffer did.
struct SAssembly {
  HRESULT hr = E_FAIL;
  std::vector<DWORD> tokens;
  std::string strMessages;
};

SAssembly Assemble(const std::string& strText, const D3DXMACRO* macros = nullptr, ID3DXInclude* include = nullptr) {
  SAssembly result;
  ID3DXBuffer* pShader = nullptr;
  ID3DXBuffer* pErrors = nullptr;
  // The length is passed apart from the pointer, so zero bytes inside strText reach the assembler
  // instead of ending the text.
  result.hr = D3DXAssembleShader(strText.c_str(), static_cast<UINT>(strText.size()), macros, include, 0, &pShader, &pErrors);
  if (pShader) {
    // GetBufferSize counts bytes, hence the division. The tokens are copied before Release, and
    // its result of 0 shows that the caller held the one reference.
    const DWORD* pTokens = static_cast<const DWORD*>(pShader->GetBufferPointer());
    result.tokens.assign(pTokens, pTokens + pShader->GetBufferSize() / sizeof(DWORD));
    EXPECT_EQ(pShader->Release(), 0u);
  }
  if (pErrors) {
    result.strMessages = static_cast<const char*>(pErrors->GetBufferPointer());
    // The message buffer ends in a NUL that its size includes; a zero byte inside the messages
    // would make the two lengths differ.
    EXPECT_EQ(pErrors->GetBufferSize(), result.strMessages.size() + 1);
    EXPECT_EQ(pErrors->Release(), 0u);
  }
  return result;
}

TEST(D3DXShaderTest, SpriteShaderTokensByHand) {
  const SAssembly result = Assemble(kDistanceFogShader);
  ASSERT_EQ(result.hr, S_OK) << result.strMessages;
  EXPECT_EQ(result.strMessages, "");
  // Destination tokens hold the write mask in bits 16 to 19: x, y, z and w are 1, 2, 4 and 8, as
  // in C0010000 to C0080000 for oPos. Source tokens hold a swizzle in bits 16 to 23, two bits per
  // component: E4 is .xyzw, while 00, 55 and AA repeat x, y and z. In 81AA0000 the 1 after the 8
  // negates r0.z.
  const std::vector<DWORD> expected = {
      0xFFFE0101,
      0x0000001F, 0x80000000, 0x900F0000,              // dcl_position v0
      0x0000001F, 0x8000000A, 0x900F0001,              // dcl_color v1
      0x0000001F, 0x80000005, 0x900F0002,              // dcl_texcoord0 v2
      0x00000009, 0xC0010000, 0x90E40000, 0xA0E40000,  // dp4 oPos.x, v0, c0
      0x00000009, 0xC0020000, 0x90E40000, 0xA0E40001,
      0x00000009, 0xC0080000, 0x90E40000, 0xA0E40003,
      0x00000009, 0x80040000, 0x90E40000, 0xA0E40002,  // dp4 r0.z, v0, c2
      0x00000001, 0xC0040000, 0x80AA0000,              // mov oPos.z, r0.z
      0x00000001, 0xD00F0000, 0x90E40001,              // mov oD0, v1
      0x00000001, 0xE00F0000, 0x90E40002,              // mov oT0, v2
      0x00000004, 0xC00F0001, 0x81AA0000, 0xA0550004, 0xA0000004,  // mad oFog, -r0.z, c4.y, c4.x
      0x0000FFFF};
  EXPECT_EQ(result.tokens, expected);
}

// pszLine may hold several source lines, because declarations, def constants or texture loads must
// come before the instruction that needs them; their tokens then belong to the expected list too.
struct SEncodingCase {
  const char* pszVersion;
  const char* pszLine;
  std::vector<DWORD> tokens;  // between the version token and the end token
};

// Register types above 7 do not fit bits 28 to 30, so their upper part goes to bits 11 and 12: b1
// is type 14 = 6 + 8 and reads E00F0801, s1 is type 10 = 2 + 8 and reads A00F0801. In pixel
// shaders a result shift sits in bits 24 to 27 of the destination as a signed number, 1 for _x2, 2
// for _x4 and F for _d2; _sat sets bit 20, and a leading '+' sets bit 30 of the instruction token.
TEST(D3DXShaderTest, SingleInstructionEncodings) {
  // Worked case: -c[1 + a0.x + 2].z gives A1AA2003. The constants fold to index 3, the 2 before it
  // flags relative addressing, AA repeats z and the 1 negates. In vs_2_0 a token for the address
  // register follows, B0000000 for a0.x or B0550000 for a0.y, and bits 24 to 27 of an instruction
  // token give the number of tokens after it, so this mov starts with 03000001.
  const SEncodingCase cases[] = {
      {"vs_1_1", "mov r0, v0", {0x00000001, 0x800F0000, 0x90E40000}},
      {"vs_1_1", "dcl_position v0\nadd oPos.xy, -v0.yzwx, c3", {0x0000001F, 0x80000000, 0x900F0000, 0x00000002, 0xC0030000, 0x91390000, 0xA0E40003}},
      {"vs_1_1", "mov oD0, c[a0.x + 3]", {0x00000001, 0xD00F0000, 0xA0E42003}},
      {"vs_1_1", "mov oD0, -c[1 + a0.x + 2].z", {0x00000001, 0xD00F0000, 0xA1AA2003}},
      {"vs_1_1", "mov oD0, c2[a0.x]", {0x00000001, 0xD00F0000, 0xA0E42002}},
      {"vs_2_0", "mov oD0, c[a0.x + 3]", {0x03000001, 0xD00F0000, 0xA0E42003, 0xB0000000}},
      {"vs_2_0", "mov oD1, c[2 + a0.y]", {0x03000001, 0xD00F0001, 0xA0E42002, 0xB0550000}},
      {"vs_2_0", "def c0, 0, 0, 0, 0\nmova a0.x, c0.x", {0x05000051, 0xA00F0000, 0, 0, 0, 0, 0x0200002E, 0xB0010000, 0xA0000000}},
      {"vs_1_1", "mov a0.x, v0.x", {0x00000001, 0xB0010000, 0x90000000}},
      {"vs_1_1", "dcl_texcoord1 v2", {0x0000001F, 0x80010005, 0x900F0002}},
      {"vs_2_0", "dcl_position v0", {0x0200001F, 0x80000000, 0x900F0000}},
      {"vs_1_1", "def c5, 1.0, -2.0, 0.5, 0", {0x00000051, 0xA00F0005, 0x3F800000, 0xC0000000, 0x3F000000, 0x00000000}},
      {"vs_2_0", "def c5, 1.0, -2.0, 0.5, 0", {0x05000051, 0xA00F0005, 0x3F800000, 0xC0000000, 0x3F000000, 0x00000000}},
      {"vs_1_1", "m4x3 oT1.xyz, v0, c4", {0x00000015, 0xE0070001, 0x90E40000, 0xA0E40004}},
      {"vs_1_1", "dp4 oT7.w, v15, c255", {0x00000009, 0xE0080007, 0x90E4000F, 0xA0E400FF}},
      {"vs_1_1", "rcp oFog.x, v1.w", {0x00000006, 0xC0010001, 0x90FF0001}},
      {"vs_1_1", "expp oPts, v1.z", {0x0000004E, 0xC00F0002, 0x90AA0001}},
      {"vs_2_0", "defi i2, 1, -1, 3, 4", {0x05000030, 0xF00F0002, 1, 0xFFFFFFFF, 3, 4}},
      {"vs_2_0", "defb b1, true", {0x0200002F, 0xE00F0801, 1}},
      {"vs_2_0", "rep i0\nendrep", {0x01000026, 0xF0E40000, 0x00000027}},
      {"vs_2_0", "if b3\nelse\nendif", {0x01000028, 0xE0E40803, 0x0000002A, 0x0000002B}},
      {"vs_2_0", "pow oFog, v0.x, v1.y", {0x03000020, 0xC00F0001, 0x90000000, 0x90550001}},
      {"ps_1_1", "tex t0", {0x00000042, 0xB00F0000}},
      {"ps_1_1", "tex t0\ntexbem t1, t0", {0x00000042, 0xB00F0000, 0x00000043, 0xB00F0001, 0xB0E40000}},
      {"ps_1_1", "texcoord t3", {0x00000040, 0xB00F0003}},
      {"ps_1_1", "tex t0\nmul_x2_sat r0, t0_bx2, v0.a", {0x00000042, 0xB00F0000, 0x00000005, 0x811F0000, 0xB4E40000, 0x90FF0000}},
      {"ps_1_1", "mov r0.rgb, c0\n+mov r0.a, 1 - c1", {0x00000001, 0x80070000, 0xA0E40000, 0x40000001, 0x80080000, 0xA6E40001}},
      {"ps_1_1", "dp3 r1, -c0_bias, c1.b", {0x00000008, 0x800F0001, 0xA3E40000, 0xA0AA0001}},
      {"ps_1_1", "sub_d2 r0, -c0_bx2, c1", {0x00000003, 0x8F0F0000, 0xA5E40000, 0xA0E40001}},
      {"ps_1_1", "mov_x4 r0, c0", {0x00000001, 0x820F0000, 0xA0E40000}},
      {"ps_1_1", "mov r0, c0\ncnd r1, r0.a, c1, c2", {0x00000001, 0x800F0000, 0xA0E40000, 0x00000050, 0x800F0001, 0x80FF0000, 0xA0E40001, 0xA0E40002}},
      {"ps_1_2", "cmp r0, v0, c1, c2", {0x00000058, 0x800F0000, 0x90E40000, 0xA0E40001, 0xA0E40002}},
      {"ps_1_3", "dp4 r0, c0, c1", {0x00000009, 0x800F0000, 0xA0E40000, 0xA0E40001}},
      {"ps_2_0", "dcl t0.xy", {0x0200001F, 0x80000000, 0xB0030000}},
      {"ps_2_0", "dcl_2d s1", {0x0200001F, 0x90000000, 0xA00F0801}},
      {"ps_2_0", "dcl_cube s15", {0x0200001F, 0x98000000, 0xA00F080F}},
      {"ps_2_0", "dcl t0\ndcl_2d s0\ntexld r1, t0, s0",
       {0x0200001F, 0x80000000, 0xB00F0000, 0x0200001F, 0x90000000, 0xA00F0800, 0x03000042, 0x800F0001, 0xB0E40000, 0xA0E40800}},
      {"ps_2_0", "dcl t7\ndcl_2d s2\ntexldp r0.xy, t7, s2",
       {0x0200001F, 0x80000000, 0xB00F0007, 0x0200001F, 0x90000000, 0xA00F0802, 0x03010042, 0x80030000, 0xB0E40007, 0xA0E40802}},
      {"ps_2_0", "dcl v1\nmov_sat oC0, v1.zxyw", {0x0200001F, 0x80000000, 0x900F0001, 0x02000001, 0x801F0800, 0x90D20001}},
      {"ps_2_0", "def c3, 2, -1, 0, 0\nnrm r0, -c3", {0x05000051, 0xA00F0003, 0x40000000, 0xBF800000, 0, 0, 0x02000024, 0x800F0000, 0xA1E40003}},
      {"ps_2_0", "mul_pp r11.w, c31.x, c0", {0x03000005, 0x8028000B, 0xA000001F, 0xA0E40000}},
      {"ps_2_0", "cmp r0, c0, c1, c2", {0x04000058, 0x800F0000, 0xA0E40000, 0xA0E40001, 0xA0E40002}},
      {"ps_2_0", "pow r0, c0.x, c1.y", {0x03000020, 0x800F0000, 0xA0000000, 0xA0550001}},
  };
  for (const SEncodingCase& test : cases) {
    const SAssembly result = Assemble(std::string(test.pszVersion) + "\n" + test.pszLine + "\n");
    ASSERT_EQ(result.hr, S_OK) << test.pszLine << ": " << result.strMessages;
    // The body range below runs from begin() + 1 to end() - 1 and needs both a version and an end
    // token.
    ASSERT_GE(result.tokens.size(), 2u);
    EXPECT_EQ(result.tokens.back(), 0x0000FFFFu);
    // The upper half tells the kind, FFFE for vertex and FFFF for pixel shaders. The version
    // number in the lower half is not compared here.
    EXPECT_EQ(result.tokens.front() & 0xFFFF0000u, test.pszVersion[0] == 'v' ? 0xFFFE0000u : 0xFFFF0000u);
    const std::vector<DWORD> body(result.tokens.begin() + 1, result.tokens.end() - 1);
    EXPECT_EQ(body, test.tokens) << test.pszLine;
  }
  EXPECT_EQ(Assemble("vs_2_0\n").tokens, (std::vector<DWORD>{0xFFFE0200, 0x0000FFFF}));
}

struct SErrorCase {
  const char* pszText;
  const char* pszMessage;  // the whole message text
};

TEST(D3DXShaderTest, ErrorsNameTheirLineAndGiveNoTokens) {
  const SErrorCase cases[] = {
      {"vs_1_1\nmov r0, v0\nfoo r0, v0\n", "memory(3): error: unknown instruction 'foo'\n"},
      {"vs_1_1\nmov r12, v0\n", "memory(2): error: register 'r12' is out of range (r0 to r11)\n"},
      {"vs_1_1\nmov r0, c256\n", "memory(2): error: register 'c256' is out of range (c0 to c255)\n"},
      {"vs_1_1\nmov r0, v16\n", "memory(2): error: register 'v16' is out of range (v0 to v15)\n"},
      {"vs_1_1\nmov oT8, v0\n", "memory(2): error: register 'oT8' is out of range (oT0 to oT7)\n"},
      {"vs_1_1\nmova a0.x, v0.x\n", "memory(2): error: 'mova' is not an instruction of vs_1_1\n"},
      {"vs_2_0\nmov a0.x, v0.x\n", "memory(2): error: a0 is written only by mova in vs_2_0\n"},
      {"vs_1_1\nadd r0, c1, c2\n", "memory(2): error: an instruction of vs_1_1 reads one constant register only\n"},
      {"vs_1_1\nmov v0, r0\n", "memory(2): error: register 'v0' cannot be written\n"},
      {"vs_1_1\nmov r0, oPos\n", "memory(2): error: register 'oPos' cannot be read\n"},
      {"vs_1_1\nm4x3 r0, v0, c0\n", "memory(2): error: 'm4x3' needs the write mask .xyz\n"},
      {"vs_1_1\nmov r0.yx, v0\n", "memory(2): error: malformed write mask 'yx'\n"},
      {"vs_1_1\nmov r0\n", "memory(2): error: 'mov' needs 2 operands\n"},
      {"mov r0, v0\n", "memory(1): error: shader version expected (vs_1_1, vs_2_0, ps_1_1, ps_1_2, ps_1_3 or ps_2_0), found 'mov r0, v0'\n"},
      {"", "memory(1): error: shader version expected, the text is empty\n"},
      {"vs_2_0\nrep i0\n", "memory(2): error: flow control not closed\n"},
      {"vs_2_0\nrep i0\nelse\nendrep\n", "memory(3): error: else without if\n"},
      {"vs_2_0\nif b0\nendrep\nendif\n", "memory(3): error: 'endrep' without rep\n"},
      {"vs_2_0\nrep i0\nrep i0\nrep i0\nrep i0\nrep i0\n", "memory(6): error: flow control nested more than 4 deep\n"
                                                             "memory(6): error: flow control not closed\n"},
      {"vs_1_1\nmov r0, c[a0.y]\n", "memory(2): error: vs_1_1 addresses constants through a0.x only\n"},
      {"vs_1_1\nmov r0, c[3 / 0]\n", "memory(2): error: division by zero in expression in 'c[3 / 0]'\n"},
      {"ps_1_1\ntex t0\ntex t0\n", "memory(3): error: 't0' is loaded twice\n"},
      {"ps_1_1\nmov r0, t1\n", "memory(2): error: 't1' is read but never loaded\n"},
      {"ps_1_1\nmov r0, c0\ntex t0\n", "memory(3): error: texture instructions come before the arithmetic ones in ps_1_x\n"},
      {"ps_1_1\ntex t1\ntexbem t0, t1\n", "memory(3): error: texbem reads a texture register loaded before its own\n"},
      {"ps_1_1\ntexbem t1, t0\n", "memory(2): error: texbem reads a texture register loaded before its own\n"},
      {"ps_1_1\n+mov r0, c0\n", "memory(2): error: '+' needs an arithmetic instruction before it\n"},
      {"ps_1_1\nmov r0.rgb, c0\n+mov r0.a, c0\n+mov r1, c0\n", "memory(4): error: '+' needs an arithmetic instruction before it\n"},
      {"ps_1_1\nmov r0, c0.g\n", "memory(2): error: ps_1_x swizzles only .a and .b, found 'g'\n"},
      {"ps_1_1\nmov_x8 r0, c0\n", "memory(2): error: unknown instruction modifier '_x8'\n"},
      {"ps_1_1\nmov_x2_x4 r0, c0\n", "memory(2): error: unknown instruction modifier '_x4'\n"},
      {"ps_1_1\ndp4 r0, c0, c1\n", "memory(2): error: unknown instruction 'dp4'\n"},
      {"ps_1_1\nmad r0, c0, c1, c2\n", "memory(2): error: an instruction of ps_1_x reads two constant registers at most\n"},
      {"ps_1_1\nmov r2, c0\n", "memory(2): error: register 'r2' is out of range (r0 to r1)\n"},
      {"ps_1_1\nmov r0, c[a0.x]\n", "memory(2): error: pixel shaders read no constant through a0 in 'c[a0.x]'\n"},
      {"ps_1_1\nmov r0, c0_x2\n", "memory(2): error: _x2 is no source modifier of this shader version\n"},
      {"ps_1_1\nmov r0, 1 - c0_bx2\n", "memory(2): error: '1 -' takes no other modifier in 'c0_bx2'\n"},
      {"ps_1_1\ndcl t0\n", "memory(2): error: ps_1_x has no declarations\n"},
      {"ps_1_1\ntex_sat t0\n", "memory(2): error: 'tex' takes no instruction modifier\n"},
      {"ps_2_0\nmov r0, t0\n", "memory(2): error: 't0' is not declared\n"},
      {"ps_2_0\nmov r0, v0\n", "memory(2): error: 'v0' is not declared\n"},
      {"ps_2_0\ndcl t0\ntexld r0, t0, s0\n", "memory(3): error: sampler 's0' is not declared\n"},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld r0, t0.x, s0\n", "memory(4): error: 'texld' reads its coordinate from a whole t# or r#\n"},
      {"ps_2_0\ndcl t0\ndcl_2d s0\ntexld t1, t0, s0\n", "memory(4): error: 'texld' writes a temporary register r#\n"},
      {"ps_2_0\nmov r0, c0_bx2\n", "memory(2): error: ps_2_0 takes no source modifier but '-' in 'c0_bx2'\n"},
      {"ps_2_0\nmov r0, c32\n", "memory(2): error: register 'c32' is out of range (c0 to c31)\n"},
      {"ps_2_0\nmov r0, s0\n", "memory(2): error: register 's0' cannot be read\n"},
      {"ps_2_0\nmov t0, c0\n", "memory(2): error: register 't0' cannot be written\n"},
      {"ps_2_0\ndcl_2d s0\ndcl_2d s0\n", "memory(3): error: 's0' is declared twice\n"},
      {"ps_2_0\ndcl_1d s0\n", "memory(2): error: unknown declaration 'dcl_1d'\n"},
      {"ps_2_0\ndcl_2d t0\n", "memory(2): error: dcl_2d declares a sampler s#\n"},
      {"ps_2_0\ntex t0\n", "memory(2): error: 'tex' is not an instruction of this shader version\n"},
      {"ps_2_0\nmov_x2 r0, c0\n", "memory(2): error: unknown instruction modifier '_x2'\n"},
      {"ps_2_0\nmov r0, c0\n+mov r1, c0\n", "memory(3): error: ps_2_0 has no co-issued instructions\n"},
      {"ps_1_1\nnop_sat\n", "memory(2): error: 'nop' writes nothing to modify\n"},
  };
  for (const SErrorCase& test : cases) {
    const SAssembly result = Assemble(test.pszText);
    EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA) << test.pszText;
    EXPECT_TRUE(result.tokens.empty()) << test.pszText;
    EXPECT_EQ(result.strMessages, test.pszMessage) << test.pszText;
  }
}

TEST(D3DXShaderTest, InstructionLimitIsAtTheSlotCount) {
  for (const auto& [pszVersion, nSlots] : {std::pair{"vs_1_1", 128}, std::pair{"vs_2_0", 256}}) {
    std::string strText = std::string(pszVersion) + "\n";
    for (int i = 0; i < nSlots; ++i) strText += "mov oD0, v0\n";
    EXPECT_EQ(Assemble(strText).hr, S_OK) << pszVersion;
    const SAssembly over = Assemble(strText + "mov oD0, v0\n");
    EXPECT_EQ(over.hr, D3DXERR_INVALIDDATA) << pszVersion;
    EXPECT_EQ(over.strMessages, "memory(" + std::to_string(nSlots + 2) + "): error: too many instructions: more than " +
                                    std::to_string(nSlots) + " slots\n");
  }
}

TEST(D3DXShaderTest, PixelShaderLimitsAreAtTheirSlotCounts) {
  struct SLimit {
    const char* pszHead;        // the version and what the repeated lines need
    const char* pszLine;        // one slot's worth
    int nSlots;
    const char* pszMessage;     // past the limit, with %d for its line
  };
  // ps_2_0 counts arithmetic and texture instructions apart: 64 mov lines fit, yet the 33rd texld
  // is refused with a message of its own.
  const SLimit limits[] = {
      {"ps_1_1\n", "mov r0, c0\n", 8, "error: too many instructions: more than 8 slots"},
      // A co-issued pair takes one slot.
      {"ps_1_1\n", "mov r0.rgb, c0\n+mov r0.a, c1\n", 8, "error: too many instructions: more than 8 slots"},
      {"ps_2_0\n", "mov r0, c0\n", 64, "error: too many instructions: more than 64 slots"},
      {"ps_2_0\ndcl t0\ndcl_2d s0\n", "texld r0, t0, s0\n", 32, "error: too many texture instructions: more than 32"},
  };
  for (const SLimit& limit : limits) {
    std::string strText = limit.pszHead;
    for (int i = 0; i < limit.nSlots; ++i) strText += limit.pszLine;
    const SAssembly at = Assemble(strText);
    EXPECT_EQ(at.hr, S_OK) << limit.pszLine << at.strMessages;
    const std::string strOver = strText + "mov r1, c1\n";
    // For the co-issued pair only mov r0.rgb, c0 is added; that half alone already needs a ninth
    // slot, and the error must fall on its line.
    std::string strPast = strText;
    // One more of the line's first instruction.
    strPast += std::string(limit.pszLine).substr(0, std::string(limit.pszLine).find('\n') + 1);
    const SAssembly over = Assemble(strPast);
    EXPECT_EQ(over.hr, D3DXERR_INVALIDDATA) << limit.pszLine;
    int nLine = 1;
    for (char c : strPast) nLine += c == '\n' ? 1 : 0;
    EXPECT_EQ(over.strMessages, "memory(" + std::to_string(nLine - 1) + "): " + limit.pszMessage + "\n") << limit.pszLine;
  }
  // ps_1_x has four texture registers: t3 is the last.
  EXPECT_EQ(Assemble("ps_1_1\ntex t0\ntex t1\ntex t2\ntex t3\n").hr, S_OK);
  EXPECT_EQ(Assemble("ps_1_1\ntex t4\n").strMessages, "memory(2): error: register 't4' is out of range (t0 to t3)\n");
}

TEST(D3DXShaderTest, ReadBeforeWriteIsAWarningWithTokens) {
  // Without a swizzle, add reads all four components of r0, but only x and y were written. The
  // warning names just the missing ones and comes with S_OK, so hr alone does not show whether
  // there are messages.
  const SAssembly result = Assemble("vs_1_1\nmov r0.xy, v0\nadd oD0, r0, v0\n");
  EXPECT_EQ(result.hr, S_OK);
  EXPECT_EQ(result.strMessages, "memory(3): warning: r0.zw is read before it is written\n");
  ASSERT_FALSE(result.tokens.empty());
  EXPECT_EQ(result.tokens.back(), 0x0000FFFFu);
  // Reading only what was written is clean, as is a dot product of written parts.
  EXPECT_EQ(Assemble("vs_1_1\nmov r0.xyz, v0\ndp3 oD0, r0, v0\nmov oD1, r0.xyzz\n").strMessages, "");
}

TEST(D3DXShaderTest, BadArgumentsAreRefused) {
  ID3DXBuffer* pShader = nullptr;
  // The fifth argument, 1, is what gets this refused: the same six characters assemble below when
  // it is 0. The output pointer stays null after the refusal.
  EXPECT_EQ(D3DXAssembleShader("vs_1_1", 6, nullptr, nullptr, 1, &pShader, nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(pShader, nullptr);
  EXPECT_EQ(D3DXAssembleShader(nullptr, 6, nullptr, nullptr, 0, &pShader, nullptr), D3DERR_INVALIDCALL);
  // The length ends the text even without a NUL.
  EXPECT_EQ(D3DXAssembleShader("vs_1_1\nfoo", 6, nullptr, nullptr, 0, &pShader, nullptr), S_OK);
  ASSERT_NE(pShader, nullptr);
  // Two tokens of four bytes, version and end: foo lies past the given length of 6 and is not
  // assembled. The call also shows that the error pointer may be null.
  EXPECT_EQ(pShader->GetBufferSize(), 8u);
  pShader->AddRef();
  EXPECT_EQ(pShader->Release(), 1u);
  EXPECT_EQ(pShader->Release(), 0u);
}

// Serves named texts and counts its calls.
class CCountingInclude : public ID3DXInclude {
 public:
  // Maps an include name to its contents. Open gives out pointers into these strings, so an entry
  // must not change between its Open and its Close.
  std::map<std::string, std::string> texts;
  int nOpens = 0;
  int nCloses = 0;
  std::vector<D3DXINCLUDE_TYPE> types;

  // Unknown names return E_FAIL with both outputs untouched and nothing counted. Otherwise the
  // text is handed over without a copy, and its length leaves out the NUL, so the reader must go
  // by the byte count.
  HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID, LPCVOID* data, UINT* bytes) override {
    const auto found = texts.find(name);
    if (found == texts.end()) return E_FAIL;
    ++nOpens;
    types.push_back(type);
    *data = found->second.data();
    *bytes = static_cast<UINT>(found->second.size());
    return S_OK;
  }
  HRESULT Close(LPCVOID) override {
    ++nCloses;
    return S_OK;
  }
};

TEST(D3DXShaderTest, IncludesGoThroughTheHandler) {
  CCountingInclude include;
  // The include name is also an instruction name: after #include it must reach the handler as a
  // name, while the same word in the inner text assembles as a declaration.
  include.texts["dcl_normal"] = "dcl_position v0\n#include <inner>\n";
  include.texts["inner"] = "dcl_normal v3\n";
  const SAssembly result = Assemble("vs_1_1\n#include \"dcl_normal\"\nmov oD0, v3\n", nullptr, &include);
  ASSERT_EQ(result.hr, S_OK) << result.strMessages;
  EXPECT_EQ(include.nOpens, 2);
  EXPECT_EQ(include.nCloses, 2);
  // Quotes ask for D3DXINC_LOCAL and angle brackets for D3DXINC_SYSTEM, listed here in the order
  // of opening.
  EXPECT_EQ(include.types, (std::vector<D3DXINCLUDE_TYPE>{D3DXINC_LOCAL, D3DXINC_SYSTEM}));
  const std::vector<DWORD> expected = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x0000001F, 0x80000003,
                                       0x900F0003, 0x00000001, 0xD00F0000, 0x90E40003, 0x0000FFFF};
  EXPECT_EQ(result.tokens, expected);

  // An error inside an included text names that text and its line.
  include.texts["bad"] = "\n\nfoo r0\n";
  EXPECT_EQ(Assemble("vs_1_1\n#include \"bad\"\n", nullptr, &include).strMessages, "bad(3): error: unknown instruction 'foo'\n");
  // A text that cannot be opened is reported at the #include line of the text asking for it.
  // Having no handler at all, as in the next check, gives the same message.
  EXPECT_EQ(Assemble("vs_1_1\n#include \"missing\"\n", nullptr, &include).strMessages,
            "memory(2): error: cannot open include file 'missing'\n");
  EXPECT_EQ(Assemble("vs_1_1\n#include \"dcl_normal\"\n").strMessages,
            "memory(2): error: cannot open include file 'dcl_normal'\n");
}

TEST(D3DXShaderTest, IncludeOfItselfEndsAtTheDepthLimit) {
  CCountingInclude include;
  include.texts["self"] = "#include \"self\"\n";
  const SAssembly result = Assemble("vs_1_1\n#include \"self\"\n", nullptr, &include);
  EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA);
  // The main text opens the first copy, and the sixteenth copy asks for a seventeenth, which is
  // refused before the handler is called: hence 16 opens. Those already open must still be closed
  // after the error.
  EXPECT_EQ(result.strMessages, "self(1): error: #include nested more than 16 deep: 'self'\n");
  EXPECT_EQ(include.nOpens, 16);
  EXPECT_EQ(include.nCloses, 16);
}

TEST(D3DXShaderTest, MacrosReplaceNamesInRegisterIndices) {
  const D3DXMACRO macros[] = {{"_cTexMatrix0", "10"}, {"_OutTex", "oT3"}, {nullptr, nullptr}};
  // Expansion is repeated: _cTexMatrix becomes _cTexMatrix0 and then 10, so the index is 10 + 2 =
  // 12, the 0C in A0E4000C. _OutTex is replaced although a mask follows it, giving oT3.y,
  // E0020003.
  const SAssembly result = Assemble(
      "vs_1_1\ndcl_position v0\n#define _cTexMatrix _cTexMatrix0\ndp4 _OutTex.y, v0, c[_cTexMatrix + 2]\n"
      "#undef _cTexMatrix\n",
      macros);
  ASSERT_EQ(result.hr, S_OK) << result.strMessages;
  const std::vector<DWORD> expected = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000009,
                                       0xE0020003, 0x90E40000, 0xA0E4000C, 0x0000FFFF};
  EXPECT_EQ(result.tokens, expected);
  // After #undef the name is no longer a number.
  EXPECT_EQ(Assemble("vs_1_1\n#define K 2\n#undef K\nmov oD0, c[K]\n").strMessages,
            "memory(4): error: unknown name 'K' in expression in 'c[K]'\n");
}

TEST(D3DXShaderTest, ConditionsChooseTheVersionBranch) {
  const char* const pszText =
      "#if DVersion == 2\n"
      "vs_2_0\n"
      "#elif defined(DVersion) && DVersion == 1\n"
      "vs_1_1\n"
      "#else\n"
      "#if 1\n"
      "not a shader\n"
      "#endif\n"
      "#endif\n"
      "#ifdef DHeightFogSwitch\n"
      "mov oD1, v1\n"
      "#endif\n"
      "#ifndef DHeightFogSwitch\n"
      "mov oD0, v0\n"
      "#endif\n";
  const D3DXMACRO version2[] = {{"DVersion", "2"}, {nullptr, nullptr}};
  const D3DXMACRO version1[] = {{"DVersion", "1"}, {"DHeightFogSwitch", "1"}, {nullptr, nullptr}};
  // DVersion picks the version line and DHeightFogSwitch, independently, the mov: undefined gives
  // oD0 from v0, defined gives oD1 from v1.
  EXPECT_EQ(Assemble(pszText, version2).tokens, (std::vector<DWORD>{0xFFFE0200, 0x02000001, 0xD00F0000, 0x90E40000, 0x0000FFFF}));
  EXPECT_EQ(Assemble(pszText, version1).tokens, (std::vector<DWORD>{0xFFFE0101, 0x00000001, 0xD00F0001, 0x90E40001, 0x0000FFFF}));
  const SAssembly none = Assemble(pszText);
  EXPECT_EQ(none.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(none.strMessages.substr(0, 22), "memory(7): error: shad");
}

TEST(D3DXShaderTest, PreprocessorErrors) {
  const SErrorCase cases[] = {
      {"#define A A\nvs_1_1\nmov oD0, c[A]\n", "memory(3): error: macro 'A' refers to itself\n"},
      {"#define A B\n#define B A\nvs_1_1\nmov oD0, A\n", "memory(4): error: macro 'A' refers to itself\n"},
      {"#if 1\nvs_1_1\n", "memory(2): error: #if without #endif\n"},
      {"vs_1_1\n#endif\n", "memory(2): error: #endif without #if\n"},
      {"vs_1_1\n#if 1\n#else\n#else\n#endif\n", "memory(4): error: #else after #else\n"},
      {"vs_1_1\n#pragma once\n", "memory(2): error: unknown directive '#pragma'\n"},
      {"vs_1_1\n#if (1\n#endif\n", "memory(2): error: ')' expected\n"},
      {"vs_1_1\n#define F(x) x\n", "memory(2): error: macros with parameters are not supported\n"},
  };
  for (const SErrorCase& test : cases) {
    const SAssembly result = Assemble(test.pszText);
    EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA) << test.pszText;
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_EQ(result.strMessages, test.pszMessage) << test.pszText;
  }
  // A macro doubling itself 64 times stops at the length limit.
  std::string strText = "#define M0 x\n";
  for (int i = 1; i <= 40; ++i) strText += "#define M" + std::to_string(i) + " M" + std::to_string(i - 1) + " M" + std::to_string(i - 1) + "\n";
  const SAssembly result = Assemble(strText + "vs_1_1\nmov oD0, M40\n");
  EXPECT_EQ(result.strMessages, "memory(43): error: macro expansion too long\n");
}

TEST(D3DXShaderTest, SourceWithItsIncludesIsBounded) {
  CCountingInclude include;
  // Each level includes the next twice: 2^15 copies of the last.
  for (int i = 0; i < 15; ++i) include.texts["t" + std::to_string(i)] = "#include \"t" + std::to_string(i + 1) + "\"\n#include \"t" + std::to_string(i + 1) + "\"\n";
  // t0 is opened at depth 1 and t15 at depth 16, just within the nesting limit, so the size limit
  // is what stops this. In full, 32768 copies of 101 bytes would make 3309568 bytes, over three
  // times the 1048576 allowed.
  include.texts["t15"] = std::string(100, ' ') + "\n";
  const SAssembly result = Assemble("vs_1_1\n#include \"t0\"\n", nullptr, &include);
  EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA);
  // The name and line in front are left out of the comparison, as they depend on where the total
  // passes the limit.
  EXPECT_NE(result.strMessages.find("error: source longer than 1048576 bytes with its includes"), std::string::npos);
  EXPECT_EQ(include.nOpens, include.nCloses);
}

}  // namespace

namespace {

TEST(D3DXShaderTest, TextAfterAZeroByteAndValuesBeyondTheFloatRangeAreErrorsWithTheirLine) {
  using namespace std::string_literals;
  // The s suffix makes std::string objects that keep zero bytes; a plain literal converted to
  // std::string would end at the first one. Zero bytes at the very end are accepted, and only
  // something after them is an error. Among the numbers, 3.4028234e38 still fits a float and
  // 3.5e38 does not, 1e-45 is accepted though tiny, and a def with several bad values reports just
  // the first.
  struct SCase {
    std::string strText;
    const char* pszMessages;  // null: assembles
  } cases[] = {
      {"vs_1_1\n\0mov oPos, v0\n"s, "memory(2): error: text after a zero byte\n"},
      {"vs_1_1\nmov oPos, v0\n\0\0x"s, "memory(3): error: text after a zero byte\n"},
      {"vs_1_1\nmov oPos, v0\n\0\0\0"s, nullptr},
      {"vs_1_1\ndef c0, 1e999, 0, 0, 0\n", "memory(2): error: value out of range: '1e999'\n"},
      {"vs_1_1\n\ndef c0, 1, nan, 0, 0\n", "memory(3): error: value out of range: 'nan'\n"},
      {"vs_1_1\ndef c0, 1, 0, -inf, 0\n", "memory(2): error: value out of range: '-inf'\n"},
      {"vs_1_1\ndef c0, 1e999, nan, -inf, 0\n", "memory(2): error: value out of range: '1e999'\n"},
      {"vs_1_1\ndef c0, 3.4028234e38, -3.4028234e38, 1e-45, 0\n", nullptr},
      {"vs_1_1\ndef c0, 3.5e38, 0, 0, 0\n", "memory(2): error: value out of range: '3.5e38'\n"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.strText);
    const SAssembly result = Assemble(c.strText);
    if (c.pszMessages == nullptr) {
      EXPECT_EQ(result.hr, S_OK) << result.strMessages;
      EXPECT_FALSE(result.tokens.empty());
      continue;
    }
    EXPECT_EQ(result.hr, D3DXERR_INVALIDDATA);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_EQ(result.strMessages, c.pszMessages);
  }
  // The same rule holds inside an included text, at its own line.
  CCountingInclude include;
  // The handler passes size(), which counts the zero byte and what follows it, so the assembler
  // can see the rest; the error then names tail and its second line.
  include.texts["tail"] = "dcl_position v0\n\0mov oPos, v0\n"s;
  const SAssembly included = Assemble("vs_1_1\n#include \"tail\"\n", nullptr, &include);
  EXPECT_EQ(included.hr, D3DXERR_INVALIDDATA);
  EXPECT_EQ(included.strMessages, "tail(2): error: text after a zero byte\n");
  EXPECT_EQ(include.nCloses, include.nOpens);
}

}  // namespace
