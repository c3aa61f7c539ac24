// The Direct3D 9 shader token format: the numbers of opcodes and register
// types, the bit fields of instruction and parameter tokens, and what each
// vertex-shader instruction reads and writes. Shared by the assembler and
// the interpreter.
#pragma once

#include "platform/win32/Win32Types.h"

namespace ShaderTokens {

inline constexpr DWORD kEndToken = 0x0000FFFF;
inline constexpr DWORD kVertexVersionBase = 0xFFFE0000;
inline constexpr DWORD kPixelVersionBase = 0xFFFF0000;
inline constexpr DWORD VertexVersion(DWORD major, DWORD minor) { return kVertexVersionBase | (major << 8) | minor; }
inline constexpr DWORD PixelVersion(DWORD major, DWORD minor) { return kPixelVersionBase | (major << 8) | minor; }

// Instruction token: opcode in bits 0-15, operand count (versions 2.0 and
// later) in bits 24-27.
inline constexpr DWORD kOpcodeMask = 0x0000FFFF;
inline constexpr int kLengthShift = 24;
inline constexpr DWORD kLengthMask = 0x0F000000;

enum EOpcode : WORD {
  OP_NOP = 0, OP_MOV = 1, OP_ADD = 2, OP_SUB = 3, OP_MAD = 4, OP_MUL = 5, OP_RCP = 6, OP_RSQ = 7,
  OP_DP3 = 8, OP_DP4 = 9, OP_MIN = 10, OP_MAX = 11, OP_SLT = 12, OP_SGE = 13, OP_EXP = 14, OP_LOG = 15,
  OP_LIT = 16, OP_DST = 17, OP_LRP = 18, OP_FRC = 19, OP_M4x4 = 20, OP_M4x3 = 21, OP_M3x4 = 22,
  OP_M3x3 = 23, OP_M3x2 = 24, OP_DCL = 31, OP_POW = 32, OP_CRS = 33, OP_ABS = 35, OP_NRM = 36,
  OP_SINCOS = 37, OP_REP = 38, OP_ENDREP = 39, OP_IF = 40, OP_ELSE = 42, OP_ENDIF = 43, OP_MOVA = 46,
  OP_DEFB = 47, OP_DEFI = 48, OP_TEXCOORD = 64, OP_TEX = 66, OP_TEXBEM = 67, OP_EXPP = 78, OP_LOGP = 79,
  OP_CND = 80, OP_DEF = 81, OP_CMP = 88,
  OP_COMMENT = 0xFFFE, OP_END = 0xFFFF,
};

// Register types: low three bits in 28-30, high two bits in 11-12.
enum ERegisterType : DWORD {
  REG_TEMP = 0, REG_INPUT = 1, REG_CONST = 2, REG_ADDR = 3, REG_TEXTURE = 3, REG_RASTOUT = 4,
  REG_ATTROUT = 5, REG_TEXCRDOUT = 6, REG_CONSTINT = 7, REG_COLOROUT = 8, REG_SAMPLER = 10, REG_CONSTBOOL = 14,
};
// Numbers of the RASTOUT registers.
inline constexpr DWORD kRastPosition = 0, kRastFog = 1, kRastPointSize = 2;

inline constexpr DWORD kParamBit = 0x80000000;
inline constexpr DWORD kRegNumberMask = 0x000007FF;
inline constexpr DWORD kRelativeBit = 0x00002000;
inline constexpr int kMaskShift = 16;      // destination write mask, bits 16-19
inline constexpr int kSwizzleShift = 16;   // source swizzle, bits 16-23
inline constexpr int kSrcModShift = 24;    // source modifier, bits 24-27
inline constexpr DWORD kSrcModNone = 0, kSrcModNegate = 1, kSrcModBias = 2, kSrcModBiasNegate = 3, kSrcModSign = 4,
                       kSrcModSignNegate = 5, kSrcModComplement = 6, kSrcModX2 = 7, kSrcModX2Negate = 8;
// Pixel shaders: the result modifiers of a destination (bits 20-23, _sat
// is 1), its scale as a signed shift (bits 24-27: 1 _x2, 2 _x4, 15 _d2),
// the co-issue bit of an instruction token (ps_1_x "+") and texld's
// projection bit.
inline constexpr int kDstModShift = 20;
inline constexpr DWORD kDstModSaturate = 1;
inline constexpr int kDstScaleShift = 24;
inline constexpr DWORD kCoIssueBit = 0x40000000;
inline constexpr DWORD kTexldProject = 0x00010000;
// Sampler declarations of ps_2_0 carry the texture type in bits 27-30.
inline constexpr DWORD kSamplerType2D = 2, kSamplerTypeCube = 3, kSamplerTypeVolume = 4;
inline constexpr int kSamplerTypeShift = 27;
inline constexpr DWORD kIdentitySwizzle = 0xE4;

inline constexpr DWORD RegisterToken(DWORD type, DWORD number) {
  return kParamBit | (number & kRegNumberMask) | ((type & 7) << 28) | ((type & 0x18) << 8);
}
inline constexpr DWORD RegisterType(DWORD token) { return ((token >> 28) & 7) | ((token >> 8) & 0x18); }
inline constexpr DWORD RegisterNumber(DWORD token) { return token & kRegNumberMask; }

// Declaration token of dcl in a vertex shader: usage in bits 0-4, usage
// index in bits 16-19.
inline constexpr DWORD DeclToken(DWORD usage, DWORD index) { return kParamBit | (usage & 0x1F) | ((index & 0xF) << 16); }

// How an instruction uses its operands.
enum EOpKind : BYTE {
  KIND_VECTOR,   // component-wise
  KIND_SCALAR,   // every source read as one component (the swizzle's last)
  KIND_DP3,
  KIND_DP4,
  KIND_MATRIX,   // second source names the first of several constant rows
  KIND_SPECIAL,  // lit, dst, sincos, crs, nrm: reads fixed components
  KIND_FLOW,     // rep, if, else, endrep, endif
};

struct SOpInfo {
  const char* pszName;
  WORD opcode;
  BYTE nDst;
  BYTE nSrc;
  BYTE slots;       // instruction slots counted against the version's limit
  BYTE minMajor;    // first vertex-shader version that has it
  EOpKind kind;
  BYTE matrixRows;  // matrix instructions: rows read; else 0
};

// The vertex-shader instruction table (not dcl and def, which have their own
// layout), or null for an unknown name or opcode.
const SOpInfo* FindOp(const char* pszLowerName);
const SOpInfo* FindOp(WORD opcode);

}  // namespace ShaderTokens
