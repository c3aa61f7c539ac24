/*
 * Runs a vertex shader on the CPU for a single vertex. The token stream is first decoded into a
 * vector of instructions, with operand counts checked and the jumps of if, else and rep resolved
 * to indices in that vector. A machine holding the registers and its own copy of the constants is
 * then filled from the definitions, the declarations and the vertex inputs. The main loop reads
 * the sources, computes a four-component result and writes it through the destination's mask; the
 * outputs reach the caller only when the program runs to its end.
 */
#include "platform/d3d9/ShaderInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/d3d9/D3DXShaderTokens.h"

using namespace ShaderTokens;

namespace {

using SParam = SShaderParam;
using SInstruction = SShaderInstruction;

// Starts as all zeros, which is what an unreadable register yields and what components an
// instruction leaves unset hold.
struct SVec {
  float v[4] = {};
};

// The register file of one run. Temporaries, inputs and the address register start at zero, so a
// shader that reads before writing gets a repeatable result.
class CMachine {
 public:
  CMachine(bool bV2, const SShaderConstants& constants) : m_bV2(bV2), m_constants(constants) {}

  float r[32][4] = {};
  float v[16][4] = {};
  int a0[4] = {};
  SShaderVertexOutput out;
  bool m_bV2;
  // A copy, because the shader's own def, defi and defb values overwrite entries that the caller
  // must keep unchanged.
  SShaderConstants m_constants;

  // The offset that a0 adds to a constant's number, or 0 for an operand without relative
  // addressing.
  int Relative(const SParam& param) const {
    if (!(param.token & kRelativeBit)) return 0;
    // Version 2.0 names the a0 component in the swizzle of an extra token; its lowest two bits are
    // enough. Version 1.1 has no such token and uses x.
    const int component = m_bV2 ? static_cast<int>((param.relToken >> kSwizzleShift) & 3) : 0;
    return a0[component];
  }

  // Fetches a source with swizzle and negation applied. rowOffset steps through the consecutive
  // registers of a matrix: with c4 as the operand, row 2 reads c6. A register that does not exist
  // reads as zeros.
  SVec Read(const SParam& param, int rowOffset = 0) const {
    const DWORD type = RegisterType(param.token);
    const long long number = static_cast<long long>(RegisterNumber(param.token)) + rowOffset;
    SVec raw;
    const float* pSource = nullptr;
    if (type == REG_TEMP && number < 32) pSource = r[number];
    else if (type == REG_INPUT && number < 16) pSource = v[number];
    else if (type == REG_CONST) {
      // Signed arithmetic, since a0 may be negative: c2 with a0 = -3 gives index -1, which fails
      // the range test and reads as zeros instead of memory before the array.
      const long long index = number + Relative(param);
      if (index >= 0 && index < kShaderFloatConstants) pSource = m_constants.f[index];
    }
    if (pSource) std::memcpy(raw.v, pSource, sizeof(raw.v));
    SVec value;
    // Two bits for each result component, x lowest. 0xE4 gives 0, 1, 2, 3 and leaves the order
    // alone; 0xFF puts w in all four.
    const DWORD swizzle = (param.token >> kSwizzleShift) & 0xFF;
    const bool bNegate = ((param.token >> kSrcModShift) & 0xF) == kSrcModNegate;
    for (int i = 0; i < 4; ++i) {
      const float f = raw.v[(swizzle >> (2 * i)) & 3];
      value.v[i] = bNegate ? -f : f;
    }
    return value;
  }

  // Stores the components chosen by the write mask and leaves the others as they were. A write to
  // a register not handled here is dropped without an error.
  void Write(const SParam& param, const SVec& value, bool bRoundAddress) {
    const DWORD type = RegisterType(param.token);
    const DWORD number = RegisterNumber(param.token);
    const DWORD mask = (param.token >> kMaskShift) & 0xF;
    float* pTarget = nullptr;
    // Fog, point size and a0 are not float[4] registers, so their values land here first and are
    // converted below, only for components in the mask.
    float scalar[4] = {};
    if (type == REG_TEMP && number < 32) pTarget = r[number];
    else if (type == REG_ATTROUT && number < 2) pTarget = out.oD[number];
    else if (type == REG_TEXCRDOUT && number < 8) pTarget = out.oT[number];
    else if (type == REG_RASTOUT && number == kRastPosition) pTarget = out.oPos;
    else if (type == REG_RASTOUT || type == REG_ADDR) pTarget = scalar;
    if (!pTarget) return;
    for (int i = 0; i < 4; ++i) {
      if (mask & (1u << i)) pTarget[i] = value.v[i];
    }
    if (type == REG_RASTOUT && number == kRastFog && (mask & 1)) out.oFog = scalar[0];
    if (type == REG_RASTOUT && number == kRastPointSize && (mask & 1)) out.oPts = scalar[0];
    if (type == REG_ADDR) {
      for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        // mova rounds to nearest while mov rounds down: 1.7 becomes 2 with mova and 1 with mov.
        const float f = bRoundAddress ? std::floor(scalar[i] + 0.5f) : std::floor(scalar[i]);
        // Clamped before the cast, because converting a float outside int's range is undefined;
        // infinity and NaN become 0.
        a0[i] = std::isfinite(f) ? static_cast<int>(std::clamp(f, -65536.0f, 65536.0f)) : 0;
      }
    }
  }
};

float Dot(const SVec& a, const SVec& b, int n) {
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += a.v[i] * b.v[i];
  return sum;
}

SVec Splat(float f) { return SVec{{f, f, f, f}}; }

}  // namespace

// Turns tokens into instructions, accepting versions 1.1 and 2.0 only. False for truncated,
// unknown or badly nested code; program may then hold a partial result and must not be run.
bool ShaderDecodeVertex(const DWORD* tokens, std::size_t count, bool& bV2, std::vector<SShaderInstruction>& program) {
  if (!tokens || count < 2) return false;
  const DWORD version = tokens[0];
  if ((version & 0xFFFF0000) != kVertexVersionBase) return false;
  if (version != VertexVersion(1, 1) && version != VertexVersion(2, 0)) return false;
  bV2 = version == VertexVersion(2, 0);
  std::size_t pos = 1;
  // Indices of the rep, if and else instructions still waiting for their end, innermost last.
  std::vector<std::size_t> open;
  for (;;) {
    if (pos >= count) return false;
    const DWORD token = tokens[pos++];
    if (token == kEndToken) break;
    SInstruction instruction;
    instruction.opcode = static_cast<WORD>(token & kOpcodeMask);
    if (instruction.opcode == OP_COMMENT) {
      // Comment length in DWORDs. Comparing with what remains, rather than adding to pos first,
      // keeps the test free of overflow.
      const std::size_t skip = (token >> 16) & 0x7FFF;
      if (skip > count - pos) return false;
      pos += skip;
      continue;
    }
    const std::size_t start = pos;
    // Every operand is fetched through this, so a stream that stops in the middle of an
    // instruction is rejected, not read past its end.
    auto take = [&](DWORD& out) {
      if (pos >= count) return false;
      out = tokens[pos++];
      return true;
    };
    switch (instruction.opcode) {
      case OP_DCL:
        if (!take(instruction.extra[0]) || !take(instruction.params[0].token)) return false;
        instruction.nParams = 1;
        break;
      case OP_DEF:
      case OP_DEFI:
      case OP_DEFB: {
        if (!take(instruction.params[0].token)) return false;
        instruction.nParams = 1;
        const int values = instruction.opcode == OP_DEFB ? 1 : 4;
        for (int i = 0; i < values; ++i) {
          if (!take(instruction.extra[i])) return false;
        }
        break;
      }
      default: {
        instruction.pOp = FindOp(instruction.opcode);
        if (!instruction.pOp) return false;
        instruction.nParams = instruction.pOp->nDst + instruction.pOp->nSrc;
        for (int i = 0; i < instruction.nParams; ++i) {
          SParam& param = instruction.params[i];
          if (!take(param.token) || !(param.token & kParamBit)) return false;
          // The additional token exists only in version 2.0 and only for a relative source: mov
          // r0, c[a0.x+2] has three operand tokens there but two in 1.1.
          if (i >= instruction.pOp->nDst && (param.token & kRelativeBit) && bV2 && !take(param.relToken)) return false;
        }
      }
    }
    // Version 2.0 states the operand length in the instruction token. It must equal what was
    // consumed, 4 for a plain mad, or the decoder and the stream disagree about where the next
    // instruction starts.
    if (bV2 && ((token & kLengthMask) >> kLengthShift) != pos - start) return false;
    if (instruction.opcode == OP_REP || instruction.opcode == OP_IF) open.push_back(program.size());
    // if jumps to its else or endif, else to its endif, rep past its endrep.
    if (instruction.opcode == OP_ELSE) {
      // The else takes the place of its if on the stack, so a second else finds no OP_IF there and
      // is refused.
      if (open.empty() || program[open.back()].opcode != OP_IF) return false;
      program[open.back()].jump = program.size();
      open.back() = program.size();
    }
    if (instruction.opcode == OP_ENDREP || instruction.opcode == OP_ENDIF) {
      if (open.empty()) return false;
      const WORD opening = program[open.back()].opcode;
      // endrep must close a rep, and endif an if or an else; crossed nesting fails here.
      if ((instruction.opcode == OP_ENDREP) != (opening == OP_REP)) return false;
      program[open.back()].jump = program.size();
      open.pop_back();
    }
    program.push_back(instruction);
  }
  return open.empty();
}


// D3DERR_INVALIDCALL when the tokens do not decode, E_FAIL when the instruction limit is exceeded;
// out is left untouched in both cases.
HRESULT ShaderRunVertex(const DWORD* tokens, std::size_t count, const std::vector<SShaderVertexInput>& inputs,
                        const SShaderConstants& constants, SShaderVertexOutput& out) {
  bool bV2 = false;
  std::vector<SInstruction> program;
  if (!ShaderDecodeVertex(tokens, count, bV2, program)) return D3DERR_INVALIDCALL;
  CMachine m(bV2, constants);
  // Definitions hold for the whole run, whatever their place.
  for (const SInstruction& in : program) {
    const DWORD number = RegisterNumber(in.params[0].token);
    // The extra tokens hold the bit patterns of the floats, so they are copied as bytes, not
    // converted. A value defined in the shader replaces the caller's constant of the same number.
    if (in.opcode == OP_DEF && number < kShaderFloatConstants) std::memcpy(m.m_constants.f[number], in.extra, sizeof(float) * 4);
    if (in.opcode == OP_DEFI && number < kShaderIntConstants) std::memcpy(m.m_constants.i[number], in.extra, sizeof(int) * 4);
    if (in.opcode == OP_DEFB && number < kShaderBoolConstants) m.m_constants.b[number] = in.extra[0] != 0;
    if (in.opcode == OP_DCL && RegisterType(in.params[0].token) == REG_INPUT && number < 16) {
      const DWORD usage = in.extra[0] & 0x1F, index = (in.extra[0] >> 16) & 0xF;
      const float defaults[4] = {0, 0, 0, 1};
      // A declared input with no matching vertex element reads as (0, 0, 0, 1). When several
      // elements match, the last one wins.
      std::memcpy(m.v[number], defaults, sizeof(defaults));
      for (const SShaderVertexInput& input : inputs) {
        if (input.usage == usage && input.usageIndex == index) std::memcpy(m.v[number], input.value, sizeof(input.value));
      }
    }
  }
  struct SLoop {
    std::size_t start;
    int left;
  };
  std::vector<SLoop> loops;
  int executed = 0;
  for (std::size_t pc = 0; pc < program.size(); ++pc) {
    // Nested rep blocks multiply their counts, so the total of steps is bounded here. Each step
    // counts, dcl and def included.
    if (++executed > kShaderMaxExecutedInstructions) return E_FAIL;
    const SInstruction& in = program[pc];
    if (!in.pOp) continue;  // dcl and def
    const SParam* p = in.params;
    const SParam* src = in.params + in.pOp->nDst;
    auto s = [&](int i) { return m.Read(src[i]); };
    SVec result;
    switch (in.opcode) {
      case OP_NOP: continue;
      case OP_REP: {
        const DWORD number = RegisterNumber(src[0].token);
        // The count is the x component of an integer constant; a negative count or a register out
        // of range gives no passes.
        const int n = number < kShaderIntConstants ? std::clamp(m.m_constants.i[number][0], 0, 255) : 0;
        // Jumping lands on the endrep and the for loop's increment steps past it, so no loop entry
        // is popped that was never pushed.
        if (n == 0) pc = in.jump;
        else loops.push_back({pc, n});
        continue;
      }
      case OP_ENDREP:
        // Going back to the rep's index resumes at the instruction after it, so the count is not
        // reloaded. With 3 passes, left goes 2, 1, 0 and the third endrep drops the entry.
        if (!loops.empty() && --loops.back().left > 0) pc = loops.back().start;
        else if (!loops.empty()) loops.pop_back();
        continue;
      case OP_IF: {
        const DWORD number = RegisterNumber(src[0].token);
        const bool bTrue = number < kShaderBoolConstants && m.m_constants.b[number];
        if (!bTrue) pc = in.jump;  // to else (runs on from it) or endif
        continue;
      }
      // Reached only by running off the end of the true branch, since a false if continues after
      // the else; the false branch is skipped.
      case OP_ELSE: pc = in.jump; continue;
      case OP_ENDIF: continue;
      case OP_MOV: case OP_MOVA: result = s(0); break;
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_MIN: case OP_MAX: case OP_SLT: case OP_SGE: {
        // Both sources are read in full before anything is written, so the destination may also be
        // a source.
        const SVec a = s(0), b = s(1);
        for (int i = 0; i < 4; ++i) {
          const float x = a.v[i], y = b.v[i];
          switch (in.opcode) {
            case OP_ADD: result.v[i] = x + y; break;
            case OP_SUB: result.v[i] = x - y; break;
            case OP_MUL: result.v[i] = x * y; break;
            // Comparisons with NaN are false, so min and max both return the second operand if
            // either one is NaN.
            case OP_MIN: result.v[i] = x < y ? x : y; break;
            case OP_MAX: result.v[i] = x >= y ? x : y; break;
            case OP_SLT: result.v[i] = x < y ? 1.0f : 0.0f; break;
            default: result.v[i] = x >= y ? 1.0f : 0.0f; break;
          }
        }
        break;
      }
      case OP_MAD: case OP_LRP: {
        const SVec a = s(0), b = s(1), c = s(2);
        for (int i = 0; i < 4; ++i) {
          // lrp blends from c to b by a: with a = 0.25, b = 8 and c = 4 the result is 5.
          result.v[i] = in.opcode == OP_MAD ? a.v[i] * b.v[i] + c.v[i] : a.v[i] * (b.v[i] - c.v[i]) + c.v[i];
        }
        break;
      }
      case OP_DP3: result = Splat(Dot(s(0), s(1), 3)); break;
      case OP_DP4: result = Splat(Dot(s(0), s(1), 4)); break;
      case OP_RCP: {
        // Scalar instructions take their input from w after the swizzle, so a replicated swizzle
        // such as .x has put the chosen component there. Zero gives an infinity.
        const float x = s(0).v[3];
        result = Splat(x == 1.0f ? 1.0f : 1.0f / x);
        break;
      }
      case OP_RSQ: {
        // The sign is dropped first, so a negative input gives no NaN.
        const float x = std::fabs(s(0).v[3]);
        result = Splat(x == 1.0f ? 1.0f : 1.0f / std::sqrt(x));
        break;
      }
      case OP_EXP: result = Splat(std::exp2(s(0).v[3])); break;
      case OP_LOG: {
        const float x = std::fabs(s(0).v[3]);
        result = Splat(x == 0.0f ? -INFINITY : std::log2(x));
        break;
      }
      case OP_EXPP: {
        const float w = s(0).v[3], f = std::floor(w);
        // For w = 2.5 this is (4, 0.5, about 5.66, 1): the power of the whole part, the fraction,
        // the full power and 1.
        result = SVec{{std::exp2(f), w - f, std::exp2(w), 1.0f}};
        break;
      }
      case OP_LOGP: {
        const float x = std::fabs(s(0).v[3]);
        if (x == 0.0f) {
          result = SVec{{-INFINITY, 1.0f, -INFINITY, 1.0f}};
        } else {
          int exponent = 0;
          const float mantissa = std::frexp(x, &exponent);  // x = mantissa * 2^exponent, mantissa in [0.5, 1)
          // frexp's mantissa starts at 0.5, so it is doubled and the exponent lowered by one. For
          // 10, frexp gives 0.625 and 4, and the result is (3, 1.25, about 3.32, 1).
          result = SVec{{static_cast<float>(exponent - 1), mantissa * 2.0f, std::log2(x), 1.0f}};
        }
        break;
      }
      case OP_POW: result = Splat(std::pow(std::fabs(s(0).v[3]), s(1).v[3])); break;
      case OP_LIT: {
        const SVec a = s(0);
        const float power = std::clamp(a.v[3], -128.0f, 128.0f);
        result = SVec{{1.0f, 0.0f, 0.0f, 1.0f}};
        // y and z stay 0 unless x is positive, and z also needs a positive y, which keeps pow away
        // from zero and negative bases.
        if (a.v[0] > 0.0f) {
          result.v[1] = a.v[0];
          if (a.v[1] > 0.0f) result.v[2] = std::pow(a.v[1], power);
        }
        break;
      }
      case OP_DST: {
        const SVec a = s(0), b = s(1);
        result = SVec{{1.0f, a.v[1] * b.v[1], a.v[2], b.v[3]}};
        break;
      }
      case OP_FRC: {
        const SVec a = s(0);
        // Subtracting the floor keeps negative inputs positive: -0.25 gives 0.75.
        for (int i = 0; i < 4; ++i) result.v[i] = a.v[i] - std::floor(a.v[i]);
        break;
      }
      case OP_ABS: {
        const SVec a = s(0);
        for (int i = 0; i < 4; ++i) result.v[i] = std::fabs(a.v[i]);
        break;
      }
      case OP_CRS: {
        const SVec a = s(0), b = s(1);
        result = SVec{{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2], a.v[0] * b.v[1] - a.v[1] * b.v[0], 0.0f}};
        break;
      }
      case OP_NRM: {
        const SVec a = s(0);
        // The length covers x, y and z only, but w is divided by it too: (3, 0, 4, 10) becomes
        // (0.6, 0, 0.8, 2). A zero length gives zeros instead of a division by zero.
        const float length = std::sqrt(Dot(a, a, 3));
        for (int i = 0; i < 4; ++i) result.v[i] = length == 0.0f ? 0.0f : a.v[i] / length;
        break;
      }
      case OP_SINCOS: {
        // The angle is in radians; cosine goes to x and sine to y. The other two sources are
        // decoded but not read.
        const float x = s(0).v[3];
        result = SVec{{std::cos(x), std::sin(x), 0.0f, 0.0f}};
        break;
      }
      case OP_M4x4: case OP_M4x3: case OP_M3x4: case OP_M3x3: case OP_M3x2: {
        const SVec a = s(0);
        // The first digit of the name is the width of each dot product, the second the number of
        // rows: m4x3 makes three four-component products and leaves w of the result at 0.
        const int width = (in.opcode == OP_M4x4 || in.opcode == OP_M4x3) ? 4 : 3;
        for (int row = 0; row < in.pOp->matrixRows; ++row) result.v[row] = Dot(a, m.Read(src[1], row), width);
        break;
      }
      // Every opcode in the table has a case above; one added to the table alone would end here.
      default: return D3DERR_INVALIDCALL;
    }
    // Only mova asks for rounding, which matters just when the destination is the address
    // register.
    if (in.pOp->nDst) m.Write(p[0], result, in.opcode == OP_MOVA);
  }
  out = m.out;
  return D3D_OK;
}
