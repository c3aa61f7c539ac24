/*
 * Turns a decoded Direct3D 9 vertex shader into GLSL 3.30 text, with helpers that compile, link
 * and run that text. Translation makes two passes over the instructions: one collects constants
 * and input declarations, the next writes the body and records the registers it touches, and the
 * declarations are then put together from those records. A separate walk over the same program
 * finds when the specular output must be black. A later step rewrites the finished text for
 * drawing by matching exact strings in it, so the emitted wording is shared between the two. The
 * run functions draw points with transform feedback and read the raw outputs back; they and the
 * compile helpers need a current GL context.
 */
#include "platform/d3d9/gl/D3D9GlShaderTranslate.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <type_traits>

#include "platform/d3d9/D3DXShaderTokens.h"
#include "platform/d3d9/gl/D3D9GlPrograms.h"
#include "platform/d3d9/gl/D3D9GlShaderDraw.h"

using namespace ShaderTokens;

namespace {

using SGlTokenParam = SShaderParam;
using SGlTokenInstruction = SShaderInstruction;

// A float as GLSL that gives back exactly its bits.
std::string GlFloatBits(DWORD bits) {
  // Going through the bits avoids decimal rounding and keeps the sign of -0.0; 1.0 becomes
  // uintBitsToFloat(0x3F800000u). The longest result is 28 characters and its terminator.
  char text[40];
  std::snprintf(text, sizeof text, "uintBitsToFloat(0x%08Xu)", static_cast<unsigned>(bits));
  return text;
}

std::string GlVecBits(const DWORD bits[4]) {
  return "vec4(" + GlFloatBits(bits[0]) + ", " + GlFloatBits(bits[1]) + ", " + GlFloatBits(bits[2]) + ", " +
         GlFloatBits(bits[3]) + ")";
}

// Non-finite values give 0, others are held to +-65536.
constexpr const char* kGlToAddress =
    "ivec4 ToAddress(vec4 f) {\n"
    "  bvec4 bad = bvec4(ivec4(isnan(f)) | ivec4(isinf(f)));\n"
    "  return ivec4(clamp(mix(f, vec4(0.0), bad), vec4(-65536.0), vec4(65536.0)));\n"
    "}\n";

// When a value of the shader is zero whatever its inputs: never known, or
// when every float constant component listed (register * 4 + component,
// ascending) is zero; an empty list is always.
struct SGlZeroWhen {
  // Takes precedence over the list. A default-constructed value has this false and no constants,
  // and so means always zero.
  bool never = false;
  // Must stay sorted because GlZeroBoth merges the lists with set_union. Component z of c5 is
  // entry 5 * 4 + 2 = 22.
  std::vector<WORD> constants;
};

// Lists longer than this count as never: the draws check each entry.
constexpr std::size_t kGlZeroListLimit = 16;

const SGlZeroWhen kGlZeroNever{true, {}};

// Zero when both are.
SGlZeroWhen GlZeroBoth(const SGlZeroWhen& a, const SGlZeroWhen& b) {
  // One side that can never be shown to be zero spoils the pair. Otherwise both lists must hold,
  // so they are merged without duplicates: {20, 21} and {21, 22} give {20, 21, 22}.
  if (a.never || b.never) return kGlZeroNever;
  SGlZeroWhen both;
  std::set_union(a.constants.begin(), a.constants.end(), b.constants.begin(), b.constants.end(),
                 std::back_inserter(both.constants));
  // Giving up here costs a missed black specular, not a wrong one.
  if (both.constants.size() > kGlZeroListLimit) return kGlZeroNever;
  return both;
}

// Zero when either is (a product): the shorter condition.
SGlZeroWhen GlZeroEither(const SGlZeroWhen& a, const SGlZeroWhen& b) {
  // The list can say "all of these" but not "this or that", so one of the two conditions is kept.
  // The result is therefore narrower than the real condition when both sides could be zero. On a
  // tie a is kept.
  if (a.never) return b;
  if (b.never) return a;
  return b.constants.size() < a.constants.size() ? b : a;
}

// Follows which components of the temporaries and of oD1 are zero whatever
// the inputs, instruction by instruction, as the translation computes them
// (registers start at zero). Conservative: every instruction it does not
// know, inputs, relative reads and flow control give never.
class CGlZeroTracker {
 public:
  // Keeps a reference to the definitions, so the map must outlive the tracker.
  explicit CGlZeroTracker(const std::map<DWORD, std::array<DWORD, 4>>& defs) : m_defs(defs) {}

  // The condition for oD1's red, green and blue after the program.
  SGlZeroWhen SpecularZero(const std::vector<SGlTokenInstruction>& program) {
    for (const SGlTokenInstruction& in : program) {
      if (in.pOp == nullptr) continue;
      // The walk runs straight down the program once, so it cannot tell which writes a branch or
      // loop would carry out.
      if (in.pOp->kind == KIND_FLOW) return kGlZeroNever;
      if (!Instruction(in)) return kGlZeroNever;
    }
    // Alpha is left out. If the program does not write oD1 at all, its components keep their
    // initial state and the result is always zero.
    return GlZeroBoth(GlZeroBoth(m_specular[0], m_specular[1]), m_specular[2]);
  }

 private:
  // Component c (0-3, after the swizzle) of a source, rowOffset registers on.
  SGlZeroWhen Source(const SGlTokenParam& param, int c, DWORD rowOffset = 0) const {
    // Two bits per component, x lowest: for .wzyx the field is 0x1B, and component 0 reads 0x1B &
    // 3 = 3, which is w. A negate modifier needs no handling, since a negated zero is still zero.
    const DWORD swizzle = (param.token >> kSwizzleShift) & 0xFF;
    const auto component = static_cast<DWORD>((swizzle >> (2 * c)) & 3);
    const DWORD number = RegisterNumber(param.token) + rowOffset;
    switch (RegisterType(param.token)) {
      case REG_TEMP:
        // Registers past the end count as always zero because the writer emits vec4(0.0) for them;
        // the two must agree, here and for inputs and constants.
        return number < 32 ? m_temps[number][component] : SGlZeroWhen{};
      case REG_INPUT:
        return number < 16 ? kGlZeroNever : SGlZeroWhen{};
      case REG_CONST: {
        if ((param.token & kRelativeBit) != 0) return kGlZeroNever;
        if (number >= 256) return SGlZeroWhen{};
        const auto def = m_defs.find(number);
        // A defined constant is known now, so no entry is listed for it. The mask drops the sign
        // bit, which lets -0.0 (0x80000000) count as zero.
        if (def != m_defs.end()) return (def->second[component] & 0x7FFFFFFFu) == 0 ? SGlZeroWhen{} : kGlZeroNever;
        return SGlZeroWhen{false, {static_cast<WORD>(number * 4 + component)}};
      }
      default:
        return kGlZeroNever;
    }
  }

  bool Instruction(const SGlTokenInstruction& in) {
    const SGlTokenParam* src = in.params + in.pOp->nDst;
    // Collected apart from the registers, since an instruction may read the register it writes, as
    // in mul r0, r0.wzyx, c1.
    std::array<SGlZeroWhen, 4> result;
    const auto dot = [&](int n, DWORD rowOffset) {
      SGlZeroWhen sum;
      // The sum starts as always zero, which leaves the other operand of GlZeroBoth unchanged. A
      // dot product is thus zero when each of its products is.
      for (int j = 0; j < n; ++j) sum = GlZeroBoth(sum, GlZeroEither(Source(src[0], j), Source(src[1], j, rowOffset)));
      return sum;
    };
    switch (in.opcode) {
      // These give zero for a zero input, component by component.
      case OP_MOV:
      case OP_MOVA:
      case OP_ABS:
      case OP_FRC:
        for (int i = 0; i < 4; ++i) result[i] = Source(src[0], i);
        break;
      case OP_ADD:
      case OP_SUB:
      case OP_MIN:
      case OP_MAX:
        for (int i = 0; i < 4; ++i) result[i] = GlZeroBoth(Source(src[0], i), Source(src[1], i));
        break;
      case OP_MUL:
        for (int i = 0; i < 4; ++i) result[i] = GlZeroEither(Source(src[0], i), Source(src[1], i));
        break;
      case OP_MAD:
        for (int i = 0; i < 4; ++i) {
          result[i] = GlZeroBoth(GlZeroEither(Source(src[0], i), Source(src[1], i)), Source(src[2], i));
        }
        break;
      case OP_DP3:
      case OP_DP4:
        result.fill(dot(in.opcode == OP_DP3 ? 3 : 4, 0));
        break;
      case OP_M4x4:
      case OP_M4x3:
      case OP_M3x4:
      case OP_M3x3:
      case OP_M3x2: {
        const int width = in.opcode == OP_M4x4 || in.opcode == OP_M4x3 ? 4 : 3;
        // Row n reads the register n places after the matrix's first. Rows not computed stay
        // always zero, like the "0.0" the writer puts there.
        for (int row = 0; row < in.pOp->matrixRows && row < 4; ++row) result[row] = dot(width, static_cast<DWORD>(row));
        break;
      }
      default:
        // Includes instructions that turn zeros into something else, such as SGE, which gives 1
        // for two zeros.
        result.fill(kGlZeroNever);
        break;
    }
    const DWORD type = RegisterType(in.params[0].token);
    const DWORD number = RegisterNumber(in.params[0].token);
    const DWORD mask = (in.params[0].token >> kMaskShift) & 0xF;
    std::array<SGlZeroWhen, 4>* written = nullptr;
    if (type == REG_TEMP && number < 32) written = &m_temps[number];
    // oD0 and the other outputs are not followed, because the answer concerns oD1 alone.
    if (type == REG_ATTROUT && number == 1) written = &m_specular;
    if (written == nullptr) return true;
    for (int i = 0; i < 4; ++i) {
      // Components outside the write mask keep the condition of the earlier write.
      if ((mask >> i) & 1u) (*written)[static_cast<std::size_t>(i)] = result[static_cast<std::size_t>(i)];
    }
    return true;
  }

  const std::map<DWORD, std::array<DWORD, 4>>& m_defs;
  // The default state, always zero, matches the vec4(0.0) with which the writer initialises its
  // temporaries.
  std::array<std::array<SGlZeroWhen, 4>, 32> m_temps{};
  std::array<SGlZeroWhen, 4> m_specular{};
};

// Writes the GLSL for one program. An object serves for one Write, because the register sets, the
// loop counter and the read bits build up while the body is translated. It refers to the program
// without copying it, so the program must outlive it.
class CGlShaderWriter {
 public:
  CGlShaderWriter(bool bV2, const std::vector<SGlTokenInstruction>& program) : m_bV2(bV2), m_program(program) {}

  bool Write(SXxxGlTranslatedShader* out) {
    // Definitions are gathered before any code is written, because a read of a defined register
    // becomes a literal. A later definition of the same register replaces an earlier one, while
    // the first declaration of an input wins.
    for (const SGlTokenInstruction& in : m_program) {
      const DWORD number = RegisterNumber(in.params[0].token);
      const DWORD type = RegisterType(in.params[0].token);
      if (in.opcode == OP_DEF && number < 256) std::memcpy(m_defs[number].data(), in.extra, sizeof(DWORD) * 4);
      if (in.opcode == OP_DEFI && number < 16) std::memcpy(m_defis[number].data(), in.extra, sizeof(DWORD) * 4);
      if (in.opcode == OP_DEFB && number < 16) m_defbs[number] = in.extra[0] != 0;
      if (in.opcode == OP_DCL && type == REG_INPUT && number < 16 && m_inputs.count(number) == 0) {
        SXxxGlShaderInput input;
        // The usage is in the low five bits and the index in bits 16 to 19: 0x80010005 gives usage
        // 5, a texture coordinate, with index 1.
        input.usage = static_cast<BYTE>(in.extra[0] & 0x1F);
        input.usageIndex = static_cast<BYTE>((in.extra[0] >> 16) & 0xF);
        input.location = number;
        m_inputs[number] = input;
      }
    }
    std::string body;
    int depth = 1;
    for (const SGlTokenInstruction& in : m_program) {
      if (!in.pOp) continue;
      // Closing lines step out before they are written and opening ones step in afterwards; else
      // does both, so it lines up with its if.
      if (in.opcode == OP_ENDREP || in.opcode == OP_ENDIF || in.opcode == OP_ELSE) --depth;
      std::string line;
      // One instruction that cannot be expressed refuses the whole shader, and out has not been
      // touched yet.
      if (!Instruction(in, &line)) return false;
      if (!line.empty()) body += std::string(static_cast<std::size_t>(depth) * 2, ' ') + line + "\n";
      if (in.opcode == OP_REP || in.opcode == OP_IF || in.opcode == OP_ELSE) ++depth;
    }

    std::string text = "#version 330 core\n";
    // The header is built after the body, since translating the body is what fills the sets of
    // registers used.
    for (const auto& entry : m_inputs) {
      text += "layout(location = " + std::to_string(entry.first) + ") in vec4 v" + std::to_string(entry.first) + ";\n";
    }
    // XxxGlDrawProgramText finds the uC line, the uViewport and uFogFromW pair, the test uFogFromW
    // != 0 and ReadC's last return by their exact text. A change of spacing or order in any of
    // them must be made there too, or the replacement silently does nothing.
    text +=
        "uniform vec4 uC[256];\n"
        "uniform ivec4 uI[16];\n"
        "uniform int uB[16];\n"
        "uniform vec4 uViewport;\n"
        "uniform int uFogFromW;\n"
        "out vec4 vDiffuse;\n"
        "out vec4 vSpecular;\n"
        "out float vFogDepth;\n";
    for (int t = 0; t < 8; ++t) text += "out vec4 vTex" + std::to_string(t) + ";\n";
    // The raw outputs, for comparing them with the interpreter's.
    text += "#ifdef XXX_CAPTURE\nout vec4 xPos;\nout vec4 xD0;\nout vec4 xD1;\n";
    for (int t = 0; t < 8; ++t) text += "out vec4 xT" + std::to_string(t) + ";\n";
    text += "out float xFog;\n#endif\n";
    // Relative reads: outside 0-255 read zero, defined registers their
    // values.
    std::string readC = "vec4 ReadC(int i) {\n  if (i < 0 || i > 255) return vec4(0.0);\n";
    // The shader's own definitions are tested ahead of the uniform, so a relative read gets the
    // defined value whatever was uploaded to that register.
    for (const auto& def : m_defs) {
      readC += "  if (i == " + std::to_string(def.first) + ") return " + GlVecBits(def.second.data()) + ";\n";
    }
    readC += "  return uC[i];\n}\n";
    text += readC;
    text += kGlToAddress;
    std::string locals;
    // Direct reads, relative or not, rely on zeroed temporaries: a register read before it is
    // written gives 0, which the zero tracker assumes as well.
    for (DWORD r : m_temps) locals += "  vec4 r" + std::to_string(r) + " = vec4(0.0);\n";
    locals +=
        "  ivec4 a0 = ivec4(0);\n"
        "  vec4 oPos = vec4(0.0);\n"
        "  vec4 oD0 = vec4(0.0);\n"
        "  vec4 oD1 = vec4(0.0);\n"
        "  float oFog = 0.0;\n"
        "  vec4 t;\n";
    for (int t = 0; t < 8; ++t) locals += "  vec4 oT" + std::to_string(t) + " = vec4(0.0);\n";
    // Inputs the shader reads without declaring them read 0.
    for (DWORD v : m_undeclared) locals += "  vec4 v" + std::to_string(v) + " = vec4(0.0);\n";
    text += "void main() {\n";
    text += locals;
    // The body works on Direct3D values throughout. The conversion to GL's conventions comes after
    // it and goes to other variables, so oPos still holds the raw position for the capture
    // outputs.
    text += body;
    // Direct3D's clip space to GL's: y flipped (targets are stored top row
    // first), depth [0, w] to [-w, w], and half a pixel towards the
    // top-left, since Direct3D 9 samples pixel (i, j) at (i, j).
    text +=
        "  gl_Position = vec4(oPos.x + oPos.w / uViewport.z, -oPos.y + oPos.w / uViewport.w,\n"
        "                     oPos.z * 2.0 - oPos.w, oPos.w);\n"
        "  vDiffuse = clamp(oD0, 0.0, 1.0);\n"
        "  vSpecular = clamp(oD1, 0.0, 1.0);\n"
        "  vFogDepth = uFogFromW != 0 ? oPos.w : oFog;\n";
    for (int t = 0; t < 8; ++t) text += "  vTex" + std::to_string(t) + " = oT" + std::to_string(t) + ";\n";
    // Copied from the registers themselves, so the captured colours are not clamped to 0 to 1 as
    // vDiffuse and vSpecular are.
    text += "#ifdef XXX_CAPTURE\n  xPos = oPos;\n  xD0 = oD0;\n  xD1 = oD1;\n  xFog = oFog;\n";
    for (int t = 0; t < 8; ++t) text += "  xT" + std::to_string(t) + " = oT" + std::to_string(t) + ";\n";
    text += "#endif\n}\n";

    out->text = std::move(text);
    out->readFunction = std::move(readC);
    // Locals and instructions without the closing conversion, so that XxxGlRunTranslatedShaders
    // can wrap them in a function of their own.
    out->body = locals + body;
    out->inputs.clear();
    for (const auto& entry : m_inputs) out->inputs.push_back(entry.second);
    out->version2 = m_bV2;
    out->relativeConstants = m_relative;
    std::copy(std::begin(m_read), std::end(m_read), out->constantsRead);
    // Runs on the same definitions the body used; they are complete since the first pass.
    const SGlZeroWhen specularZero = CGlZeroTracker(m_defs).SpecularZero(m_program);
    out->specularZeroKnown = !specularZero.never;
    out->specularZeroWhen = specularZero.constants;
    return true;
  }

 private:
  // Bit 0 is x and bit 3 is w, so mask 5 gives "xz".
  static const char* Components(DWORD mask) {
    static const char* const kMasks[16] = {"",   "x",   "y",   "xy",   "z",   "xz",   "yz",   "xyz",
                                           "w",  "xw",  "yw",  "xyw",  "zw",  "xzw",  "yzw",  "xyzw"};
    return kMasks[mask & 0xF];
  }

  // The register a source names, as a vec4 expression, before its swizzle;
  // rowOffset for the rows of matrix instructions.
  bool SourceRegister(const SGlTokenParam& param, DWORD rowOffset, std::string* expr) {
    const DWORD type = RegisterType(param.token);
    const DWORD number = RegisterNumber(param.token) + rowOffset;
    switch (type) {
      case REG_TEMP:
        if (number >= 32) {
          *expr = "vec4(0.0)";
          return true;
        }
        // Recorded so that Write declares the register as a local.
        m_temps.insert(number);
        *expr = "r" + std::to_string(number);
        return true;
      case REG_INPUT:
        if (number >= 16) {
          *expr = "vec4(0.0)";
          return true;
        }
        // Relies on the first pass having seen all declarations. Such a register becomes a zeroed
        // local instead of an attribute.
        if (m_inputs.count(number) == 0) m_undeclared.insert(number);
        *expr = "v" + std::to_string(number);
        return true;
      case REG_CONST:
        if (param.token & kRelativeBit) {
          // Before version 2 the address register has the x component alone; from version 2 the
          // relative token's swizzle picks the component.
          const int component = m_bV2 ? static_cast<int>((param.relToken >> kSwizzleShift) & 3) : 0;
          *expr = "ReadC(" + std::to_string(number) + " + a0." + "xyzw"[component] + ")";
          // The registers read this way are not known until the shader runs, so they are missing
          // from m_read; this flag tells the users of constantsRead that the set is incomplete.
          m_relative = true;
          return true;
        }
        // The row offset is already added, so a four-row matrix at c254 reads c254 and c255 and
        // then two rows of zeros.
        if (number >= 256) {
          *expr = "vec4(0.0)";
        } else if (m_defs.count(number) != 0) {
          *expr = GlVecBits(m_defs[number].data());
        } else {
          *expr = "uC[" + std::to_string(number) + "]";
          // One bit per register in four words: register 70 is bit 6 of word 1. Defined registers
          // are not marked, because no uniform is read for them.
          m_read[number / 64] |= std::uint64_t{1} << (number % 64);
        }
        return true;
      default:
        return false;
    }
  }

  bool Source(const SGlTokenParam& param, std::string* expr, DWORD rowOffset = 0) {
    std::string base;
    // false for a register type without a translation, which ends in the whole shader being
    // refused.
    if (!SourceRegister(param, rowOffset, &base)) return false;
    const DWORD swizzle = (param.token >> kSwizzleShift) & 0xFF;
    if (swizzle != kIdentitySwizzle) {
      base += ".";
      for (int i = 0; i < 4; ++i) base += "xyzw"[(swizzle >> (2 * i)) & 3];
    }
    // The parentheses keep the expression whole, since callers append ".w" or ".xyz" and place
    // operators around it. A negated r1 with swizzle wzyx becomes (-r1.wzyx).
    if (((param.token >> kSrcModShift) & 0xF) == kSrcModNegate) base = "(-" + base + ")";
    *expr = base;
    return true;
  }

  // The destination as the name of a vec4 (or the address register), with
  // its write mask; an empty name when the write goes nowhere.
  bool Destination(const SGlTokenParam& param, bool bAddressRound, const std::string& value, std::string* line) {
    // On success line holds complete statements, or is empty when nothing is to be written. Each
    // path shown returns true, so an unwritable destination drops the instruction and not the
    // shader.
    const DWORD type = RegisterType(param.token);
    const DWORD number = RegisterNumber(param.token);
    const DWORD mask = (param.token >> kMaskShift) & 0xF;
    std::string name;
    if (type == REG_TEMP && number < 32) {
      m_temps.insert(number);
      name = "r" + std::to_string(number);
    } else if (type == REG_ATTROUT && number < 2) {
      name = "oD" + std::to_string(number);
    } else if (type == REG_TEXCRDOUT && number < 8) {
      name = "oT" + std::to_string(number);
    } else if (type == REG_RASTOUT && number == kRastPosition) {
      name = "oPos";
    } else if (type == REG_RASTOUT && number == kRastFog) {
      *line = (mask & 1) ? "t = " + value + "; oFog = t.x;" : "";
      return true;
    } else if (type == REG_RASTOUT || type == REG_ATTROUT || type == REG_TEXCRDOUT || type == REG_TEMP) {
      line->clear();  // the point size and registers past the ends go nowhere
      return true;
    } else if (type == REG_ADDR) {
      if (mask == 0) {
        line->clear();
        return true;
      }
      const std::string c = Components(mask);
      // mova rounds to the nearest integer and other instructions round down: 1.6 becomes 2 with
      // mova and 1 with mov.
      const std::string rounded = bAddressRound ? "floor(t + vec4(0.5))" : "floor(t)";
      *line = "t = " + value + "; a0." + c + " = ToAddress(" + rounded + ")." + c + ";";
      return true;
    } else {
      line->clear();  // not a register an instruction can write: ignored
      return true;
    }
    if (mask == 0) {
      line->clear();
    } else if (mask == 0xF) {
      *line = name + " = " + value + ";";
    } else {
      // The value is computed in full into t and the masked components are copied from it: mask 5
      // on r0 gives "t = ...; r0.xz = t.xz;".
      const std::string c = Components(mask);
      *line = "t = " + value + "; " + name + "." + c + " = t." + c + ";";
    }
    return true;
  }

  bool Instruction(const SGlTokenInstruction& in, std::string* line) {
    // The parameters hold the destinations first, then the sources.
    const SGlTokenParam* src = in.params + in.pOp->nDst;
    std::string s[3];
    switch (in.opcode) {
      case OP_NOP:
        line->clear();
        return true;
      case OP_REP: {
        const DWORD number = RegisterNumber(src[0].token);
        std::string count = "0";
        if (number < 16) {
          // A count defined in the shader is written as a literal; otherwise the x component of
          // the integer uniform is read. The clamp in the loop makes a negative count run no
          // times.
          count = m_defis.count(number) != 0 ? std::to_string(static_cast<int>(m_defis[number][0]))
                                             : "uI[" + std::to_string(number) + "].x";
        }
        // Each loop gets its own variable name, so nested loops do not hide one another's
        // counters.
        const std::string loop = "rep" + std::to_string(m_loops++);
        *line = "for (int " + loop + " = clamp(" + count + ", 0, 255); " + loop + " > 0; --" + loop + ") {";
        return true;
      }
      case OP_ENDREP:
      case OP_ENDIF:
        *line = "}";
        return true;
      case OP_ELSE:
        *line = "} else {";
        return true;
      case OP_IF: {
        const DWORD number = RegisterNumber(src[0].token);
        std::string condition = "false";
        if (number < 16) {
          // As with loop counts, a boolean defined in the shader takes the place of the uniform.
          condition = m_defbs.count(number) != 0 ? (m_defbs[number] ? "true" : "false")
                                                  : "uB[" + std::to_string(number) + "] != 0";
        }
        *line = "if (" + condition + ") {";
        return true;
      }
      default:
        break;
    }
    // A matrix instruction's second source names several registers, so it is read row by row
    // further down.
    const int nSources = in.pOp->kind == KIND_MATRIX ? 1 : in.pOp->nSrc;
    for (int i = 0; i < nSources && i < 3; ++i) {
      if (!Source(src[i], &s[i])) return false;
    }
    std::string value;
    // Scalar instructions take the w component after the swizzle. A source written as r1.x carries
    // the swizzle xxxx, and r1.xxxx.w then yields x.
    const std::string w0 = s[0] + ".w", w1 = s[1] + ".w";
    switch (in.opcode) {
      case OP_MOV:
      case OP_MOVA: value = s[0]; break;
      case OP_ADD: value = "(" + s[0] + " + " + s[1] + ")"; break;
      case OP_SUB: value = "(" + s[0] + " - " + s[1] + ")"; break;
      case OP_MUL: value = "(" + s[0] + " * " + s[1] + ")"; break;
      case OP_MAD: value = "(" + s[0] + " * " + s[1] + " + " + s[2] + ")"; break;
      case OP_LRP: value = "(" + s[0] + " * (" + s[1] + " - " + s[2] + ") + " + s[2] + ")"; break;
      // mix with a boolean vector selects and does not blend. When a comparison with NaN is false
      // the second source is taken, here and in max; for equal values min gives the second source
      // and max the first, which shows with 0.0 and -0.0.
      case OP_MIN: value = "mix(" + s[1] + ", " + s[0] + ", lessThan(" + s[0] + ", " + s[1] + "))"; break;
      case OP_MAX: value = "mix(" + s[1] + ", " + s[0] + ", greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
      case OP_SLT: value = "vec4(lessThan(" + s[0] + ", " + s[1] + "))"; break;
      case OP_SGE: value = "vec4(greaterThanEqual(" + s[0] + ", " + s[1] + "))"; break;
      case OP_DP3: value = "vec4(dot(" + s[0] + ".xyz, " + s[1] + ".xyz))"; break;
      case OP_DP4: value = "vec4(dot(" + s[0] + ", " + s[1] + "))"; break;
      case OP_RCP: value = "vec4(RcpD(" + w0 + "))"; break;
      case OP_RSQ: value = "vec4(RsqD(" + w0 + "))"; break;
      case OP_EXP: value = "vec4(exp2(" + w0 + "))"; break;
      case OP_LOG: value = "vec4(LogD(" + w0 + "))"; break;
      case OP_EXPP: value = "ExppD(" + w0 + ")"; break;
      case OP_LOGP: value = "LogpD(" + w0 + ")"; break;
      // GLSL leaves pow undefined for a negative base, hence the absolute value.
      case OP_POW: value = "vec4(pow(abs(" + w0 + "), " + w1 + "))"; break;
      case OP_LIT: value = "LitD(" + s[0] + ")"; break;
      case OP_DST:
        value = "vec4(1.0, " + s[0] + ".y * " + s[1] + ".y, " + s[0] + ".z, " + s[1] + ".w)";
        break;
      case OP_FRC: value = "(" + s[0] + " - floor(" + s[0] + "))"; break;
      case OP_ABS: value = "abs(" + s[0] + ")"; break;
      case OP_CRS: value = "vec4(cross(" + s[0] + ".xyz, " + s[1] + ".xyz), 0.0)"; break;
      case OP_NRM: value = "NrmD(" + s[0] + ")"; break;
      case OP_SINCOS: value = "vec4(cos(" + w0 + "), sin(" + w0 + "), 0.0, 0.0)"; break;
      case OP_M4x4:
      case OP_M4x3:
      case OP_M3x4:
      case OP_M3x3:
      case OP_M3x2: {
        const bool wide = in.opcode == OP_M4x4 || in.opcode == OP_M4x3;
        // Rows the instruction does not have stay zero: an m4x3 at c8 uses c8, c9 and c10 for x, y
        // and z, and w is 0.0.
        std::string rows[4] = {"0.0", "0.0", "0.0", "0.0"};
        for (int row = 0; row < in.pOp->matrixRows && row < 4; ++row) {
          std::string matrixRow;
          if (!Source(src[1], &matrixRow, static_cast<DWORD>(row))) return false;
          rows[row] = wide ? "dot(" + s[0] + ", " + matrixRow + ")"
                           : "dot(" + s[0] + ".xyz, " + matrixRow + ".xyz)";
        }
        value = "vec4(" + rows[0] + ", " + rows[1] + ", " + rows[2] + ", " + rows[3] + ")";
        break;
      }
      // An opcode without a translation refuses the shader.
      default:
        return false;
    }
    return Destination(in.params[0], in.opcode == OP_MOVA, value, line);
  }

 public:
  // The helpers of the instructions whose edge cases GLSL leaves open.
  static const char* Helpers() {
    // log2(0) is undefined in GLSL, so minus infinity is given by its bits. LogpD corrects a log2
    // that lands just beside an integer: if log2(8) came out slightly under 3, e would be 2 and m
    // 2.0, and the adjustment makes them 3 and 1.0.
    return "float RcpD(float x) { return x == 1.0 ? 1.0 : 1.0 / x; }\n"
           "float RsqD(float x) { float a = abs(x); return a == 1.0 ? 1.0 : inversesqrt(a); }\n"
           "float LogD(float x) { float a = abs(x); return a == 0.0 ? uintBitsToFloat(0xFF800000u) : log2(a); }\n"
           "vec4 ExppD(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }\n"
           "vec4 LogpD(float x) {\n"
           "  float a = abs(x);\n"
           "  if (a == 0.0) return vec4(uintBitsToFloat(0xFF800000u), 1.0, uintBitsToFloat(0xFF800000u), 1.0);\n"
           "  float e = floor(log2(a));\n"
           "  float m = a / exp2(e);\n"
           "  if (m >= 2.0) { e += 1.0; m *= 0.5; }\n"
           "  if (m < 1.0) { e -= 1.0; m *= 2.0; }\n"
           "  return vec4(e, m, log2(a), 1.0);\n"
           "}\n"
           "vec4 LitD(vec4 a) {\n"
           "  float power = clamp(a.w, -128.0, 128.0);\n"
           "  vec4 r = vec4(1.0, 0.0, 0.0, 1.0);\n"
           "  if (a.x > 0.0) { r.y = a.x; if (a.y > 0.0) r.z = pow(a.y, power); }\n"
           "  return r;\n"
           "}\n"
           "vec4 NrmD(vec4 a) { float l = length(a.xyz); return l == 0.0 ? vec4(0.0) : a / l; }\n";
  }

 private:
  bool m_bV2;
  const std::vector<SGlTokenInstruction>& m_program;
  std::map<DWORD, std::array<DWORD, 4>> m_defs;
  std::map<DWORD, std::array<DWORD, 4>> m_defis;
  std::map<DWORD, bool> m_defbs;
  std::map<DWORD, SXxxGlShaderInput> m_inputs;
  std::set<DWORD> m_temps;
  std::set<DWORD> m_undeclared;
  // Numbers the loop variables across the whole program, not per nesting level.
  int m_loops = 0;
  bool m_relative = false;
  std::uint64_t m_read[4] = {};
};

}  // namespace

bool XxxGlTranslateVertexShader(const DWORD* tokens, std::size_t count, SXxxGlTranslatedShader* out) {
  if (out == nullptr) return false;
  bool bV2 = false;
  std::vector<SGlTokenInstruction> program;
  // Every failure returns before out is assigned, so the caller's object keeps its old contents.
  if (!ShaderDecodeVertex(tokens, count, bV2, program)) return false;
  CGlShaderWriter writer(bV2, program);
  SXxxGlTranslatedShader translated;
  if (!writer.Write(&translated)) return false;
  // The helpers go after the declarations, before main.
  const std::size_t main = translated.text.find("void main() {\n");
  translated.text.insert(main, CGlShaderWriter::Helpers());
  *out = std::move(translated);
  return true;
}

// constants must hold 256 registers of four floats. Entry 22 tests constants[22], the z of c5;
// -0.0 passes as zero and NaN does not. With an empty list the answer is true whatever the values.
bool XxxGlSpecularIsBlack(const SXxxGlTranslatedShader& shader, const float* constants) {
  if (!shader.specularZeroKnown || constants == nullptr) return false;
  for (const WORD component : shader.specularZeroWhen) {
    if (component >= 256 * 4 || constants[component] != 0.0f) return false;
  }
  return true;
}

// The functions here use unsigned int where GL has GLuint and GLenum; the build stops if those
// types differ.
static_assert(std::is_same_v<GLuint, unsigned int> && std::is_same_v<GLenum, unsigned int>);

// The caller owns the shader returned. On failure it is deleted, 0 is returned and log, if given,
// receives at most 2047 characters of the driver's message; on success log is left alone.
unsigned int XxxGlCompileShader(unsigned int kind, const std::string& text, std::string* log) {
  const GLuint shader = glCreateShader(kind);
  const char* source = text.c_str();
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    char message[2048] = {};
    glGetShaderInfoLog(shader, sizeof message, nullptr, message);
    if (log != nullptr) *log = message;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Attachments, output locations and feedback varyings must be set before this call, as they take
// effect at link time. On failure the program is deleted, so callers must replace their handle
// with the result.
unsigned int XxxGlLinkProgram(unsigned int program, std::string* log) {
  glLinkProgram(program);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return program;
  char message[2048] = {};
  glGetProgramInfoLog(program, sizeof message, nullptr, message);
  if (log != nullptr) *log = message;
  glDeleteProgram(program);
  return 0;
}

unsigned int XxxGlCompileLinkPixelShader(std::string* log) {
  // A single stage that selects its first argument, the diffuse colour, for both colour and alpha:
  // a plain partner for linking a vertex shader when the caller brings none.
  SXxxGlPixelKey key;
  key.stages = 1;
  key.stage[0].colourOp = D3DTOP_SELECTARG1;
  key.stage[0].colourArg[1] = D3DTA_DIFFUSE;
  key.stage[0].alphaOp = D3DTOP_SELECTARG1;
  key.stage[0].alphaArg[1] = D3DTA_DIFFUSE;
  return XxxGlCompileShader(GL_FRAGMENT_SHADER, XxxGlPixelProgram(key), log);
}

void XxxGlDeleteShader(unsigned int shader) { glDeleteShader(shader); }

// Only answers whether the text compiles and links; the program is deleted either way.
bool XxxGlLinkTranslatedShader(const std::string& vertexText, std::string* log, unsigned int pixelShader) {
  const GLuint vertex = XxxGlCompileShader(GL_VERTEX_SHADER, vertexText, log);
  // After a failed vertex compile no pixel shader is made, so log keeps the vertex message.
  const GLuint pixel = vertex == 0 ? 0 : pixelShader != 0 ? pixelShader : XxxGlCompileLinkPixelShader(log);
  GLuint program = 0;
  if (vertex != 0 && pixel != 0) {
    program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, pixel);
    // Has to precede the link to have any effect on it.
    glBindFragDataLocation(program, 0, "oColour");
    program = XxxGlLinkProgram(program, log);
  }
  if (vertex != 0) glDeleteShader(vertex);
  // A pixel shader passed in still belongs to the caller; only the one made here is deleted.
  if (pixel != 0 && pixel != pixelShader) glDeleteShader(pixel);
  if (program != 0) glDeleteProgram(program);
  return program != 0;
}

namespace {

// The order fixes the layout of the recorded floats, which GlCaptureOutputs reads back by fixed
// offsets. Change both together.
constexpr const char* kGlCaptured[12] = {"xPos", "xD0", "xD1", "xT0", "xT1", "xT2",
                                         "xT3",  "xT4", "xT5", "xT6", "xT7", "xFog"};
// Eleven vec4 outputs and the fog make 45 floats per vertex.
constexpr int kGlCapturedFloats = 11 * 4 + 1;
using GlCaptureVertex = std::array<float, 16 * 4>;  // the 16 input locations

// The capture program of a vertex text: the outputs named above recorded
// by transform feedback. 0 with the message in log when it does not build.
GLuint GlLinkCaptureProgram(const std::string& text, std::string* log) {
  const GLuint vertex = XxxGlCompileShader(GL_VERTEX_SHADER, text, log);
  if (vertex == 0) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  // Interleaved, so that all outputs of a vertex lie together in one buffer. The names must be
  // registered before linking.
  glTransformFeedbackVaryings(program, 12, kGlCaptured, GL_INTERLEAVED_ATTRIBS);
  const GLuint linked = XxxGlLinkProgram(program, log);
  // The program keeps the attached shader alive until it is itself deleted.
  glDeleteShader(vertex);
  return linked;
}

// One vertex's input locations: each declared input from the given value
// of its usage and index, everything else (0, 0, 0, 1).
GlCaptureVertex GlCaptureAttributes(const std::vector<SXxxGlShaderInput>& declared,
                                    const std::vector<SShaderVertexInput>& given) {
  GlCaptureVertex vertex{};
  for (UINT location = 0; location < 16; ++location) vertex[location * 4 + 3] = 1.0f;
  for (const SXxxGlShaderInput& input : declared) {
    // Keeps the copy below inside the sixteen locations.
    if (input.location >= 16) continue;
    for (const SShaderVertexInput& value : given) {
      // If the same usage and index is given twice, the later value wins; an input with no match
      // keeps (0, 0, 0, 1).
      if (value.usage == input.usage && value.usageIndex == input.usageIndex) {
        std::memcpy(&vertex[input.location * 4], value.value, sizeof value.value);
      }
    }
  }
  return vertex;
}

// Draws the vertices as points through the capture program (deleted
// here) with the constants, and reads back each vertex's outputs.
std::vector<SShaderVertexOutput> GlCaptureOutputs(GLuint program, const std::vector<GlCaptureVertex>& vertices,
                                                  const SShaderConstants& constants) {
  // The calls below change the program, vertex array and buffer bindings behind the devices'
  // backs, so they are told to send theirs again.
  XxxGlContextStateTouched();
  glUseProgram(program);
  // A uniform the shader does not use has location -1, which GL ignores. uViewport is not set
  // because the captured outputs do not depend on it.
  glUniform4fv(glGetUniformLocation(program, "uC"), 256, &constants.f[0][0]);
  glUniform4iv(glGetUniformLocation(program, "uI"), 16, &constants.i[0][0]);
  GLint bools[16];
  for (int i = 0; i < 16; ++i) bools[i] = constants.b[i] ? 1 : 0;
  glUniform1iv(glGetUniformLocation(program, "uB"), 16, bools);
  GLuint vao = 0, attributes = 0, captured = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &attributes);
  glBindBuffer(GL_ARRAY_BUFFER, attributes);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GlCaptureVertex)), vertices.data(),
               GL_STATIC_DRAW);
  for (GLuint location = 0; location < 16; ++location) {
    glEnableVertexAttribArray(location);
    glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, sizeof(GlCaptureVertex),
                          reinterpret_cast<const void*>(static_cast<std::size_t>(location) * 4 * sizeof(float)));
  }
  // A point produces one record per vertex, so three vertices need 3 * 45 floats, or 540 bytes.
  const auto bytes = static_cast<GLsizeiptr>(vertices.size() * kGlCapturedFloats * sizeof(float));
  glGenBuffers(1, &captured);
  glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, captured);
  glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, captured);
  // The capture program has no fragment shader and nothing is to be drawn, so the pipeline stops
  // after the feedback stage.
  glEnable(GL_RASTERIZER_DISCARD);
  // The mode must agree with that of the draw call.
  glBeginTransformFeedback(GL_POINTS);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(vertices.size()));
  glEndTransformFeedback();
  glDisable(GL_RASTERIZER_DISCARD);
  std::vector<float> floats(vertices.size() * kGlCapturedFloats);
  // Waits until the draw has finished writing the buffer.
  glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, bytes, floats.data());
  glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
  glDeleteBuffers(1, &captured);
  glDeleteBuffers(1, &attributes);
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
  // Leaves no program or vertex array bound; earlier bindings are not restored.
  glUseProgram(0);
  glDeleteProgram(program);
  std::vector<SShaderVertexOutput> outputs(vertices.size());
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const float* at = floats.data() + v * kGlCapturedFloats;
    std::memcpy(outputs[v].oPos, at, sizeof(float) * 4);
    // Eight floats fill both colours and the next copy fills all eight coordinate sets. The
    // offsets follow from the sizes: 4 + 8 + 32 = 44 is the fog.
    std::memcpy(outputs[v].oD, at + 4, sizeof(float) * 8);
    std::memcpy(outputs[v].oT, at + 12, sizeof(float) * 32);
    outputs[v].oFog = at[44];
  }
  return outputs;
}

// Every occurrence of from in text replaced by to.
std::string GlReplaced(std::string text, const std::string& from, const std::string& to) {
  // The search goes on after the inserted text, so a replacement that contains the sought string
  // is not replaced again. from must not be empty.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

// Makes the text used for drawing out of the plain translation. Constants are split between uH, an
// array holding the hot registers the shader reads, and uK in the draw block, which holds all 256.
// hotRegisters receives the register behind each uH element.
std::string XxxGlDrawProgramText(const SXxxGlTranslatedShader& shader, const std::uint64_t* hot,
                                 std::vector<UINT>* hotRegisters) {
  if (hotRegisters != nullptr) hotRegisters->clear();
  // Under std140 uViewport is at byte 0, uFogFlags at 16 and uK at 32, 4128 bytes in all; whoever
  // fills the block must use this layout.
  std::string text = GlReplaced(shader.text, "uniform vec4 uViewport;\nuniform int uFogFromW;\n",
                                std::string("layout(std140) uniform ") + XXX_GL_DRAW_BLOCK +
                                    " {\n  vec4 uViewport;\n  ivec4 uFogFlags;\n  vec4 uK[256];\n};\n");
  text = GlReplaced(text, "uFogFromW != 0", "uFogFlags.x != 0");
  // Without a split the constants stay in uC. A relative read can reach any register, so such a
  // shader is not split even when hot is given.
  if (hot == nullptr || shader.relativeConstants) return text;
  // Each register's place in uH (-1: read from the block).
  std::array<int, 256> slot;
  slot.fill(-1);
  int slots = 0;
  for (UINT reg = 0; reg < 256; ++reg) {
    const std::uint64_t bit = std::uint64_t{1} << (reg % 64);
    // A hot register the shader does not read by number gets no element.
    if ((shader.constantsRead[reg / 64] & hot[reg / 64] & bit) == 0) continue;
    // Elements are given in ascending register order: if c3, c7 and c20 qualify they become uH[0],
    // uH[1] and uH[2], and hotRegisters is {3, 7, 20}.
    slot[reg] = slots++;
    if (hotRegisters != nullptr) hotRegisters->push_back(reg);
  }
  // With no hot register the declaration is removed, since GLSL has no arrays of size zero.
  text = GlReplaced(text, "uniform vec4 uC[256];\n",
                    slots > 0 ? "uniform vec4 uH[" + std::to_string(slots) + "];\n" : std::string());
  // The relative read function is not called; it reads the block.
  text = GlReplaced(text, "return uC[i];", "return uK[i];");
  std::string result;
  result.reserve(text.size());
  std::size_t at = 0;
  for (;;) {
    // Copies the text up to each uC[n] and writes the new array name and index. With c7 in element
    // 1, uC[7] becomes uH[1]; the closing bracket is copied along with the text that follows.
    const std::size_t found = text.find("uC[", at);
    if (found == std::string::npos) break;
    std::size_t end = found + 3;
    UINT reg = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
      reg = reg * 10 + static_cast<UINT>(text[end++] - '0');
    }
    result.append(text, at, found - at);
    if (reg < 256 && slot[reg] >= 0) {
      result += "uH[" + std::to_string(slot[reg]);
    } else {
      result += "uK[" + std::to_string(reg);
    }
    at = end;
  }
  result.append(text, at, std::string::npos);
  return result;
}

bool XxxGlRunTranslatedShader(const SXxxGlTranslatedShader& shader, const std::vector<SShaderVertexInput>& inputs,
                              const SShaderConstants& constants, SShaderVertexOutput* out, std::string* log) {
  std::string text = shader.text;
  // Goes on the second line, because #version must come before any other directive.
  text.insert(text.find('\n') + 1, "#define XXX_CAPTURE 1\n");
  const GLuint program = GlLinkCaptureProgram(text, log);
  // From here on GlCaptureOutputs takes over the program and deletes it.
  if (program == 0) return false;
  *out = GlCaptureOutputs(program, {GlCaptureAttributes(shader.inputs, inputs)}, constants).front();
  return true;
}

// Runs many shaders, one vertex each, through a single program and draw call, which spares a
// compile and link per shader. All of them see the same constants, and out receives one result per
// shader in the order given.
bool XxxGlRunTranslatedShaders(const std::vector<const SXxxGlTranslatedShader*>& shaders,
                               const std::vector<std::vector<SShaderVertexInput>>& inputs,
                               const SShaderConstants& constants, std::vector<SShaderVertexOutput>* out,
                               std::string* log) {
  if (shaders.size() != inputs.size() || shaders.empty()) {
    if (log != nullptr) *log = "one input set per shader, at least one shader";
    return false;
  }
  // Every translation becomes a function of its own (its ReadC renamed);
  // main runs the one of the vertex's number.
  std::string text = "#version 330 core\n";
  // All locations are declared once for all shaders. An input that a shader reads without
  // declaring is a local in its function, hides the attribute of that name and still reads 0.
  for (int location = 0; location < 16; ++location) {
    text += "layout(location = " + std::to_string(location) + ") in vec4 v" + std::to_string(location) + ";\n";
  }
  text += "uniform vec4 uC[256];\nuniform ivec4 uI[16];\nuniform int uB[16];\n";
  text += "out vec4 xPos;\nout vec4 xD0;\nout vec4 xD1;\n";
  for (int t = 0; t < 8; ++t) text += "out vec4 xT" + std::to_string(t) + ";\n";
  text += "out float xFog;\n";
  text += kGlToAddress;
  text += CGlShaderWriter::Helpers();
  std::string calls;
  std::vector<GlCaptureVertex> vertices;
  for (std::size_t k = 0; k < shaders.size(); ++k) {
    const std::string n = std::to_string(k);
    const std::string readC = "ReadC" + n + "(";
    // Each translation has its own defined constants inside ReadC, so the functions cannot be
    // shared. Shader 2 gets ReadC2, and the calls in its body are renamed the same way.
    text += GlReplaced(shaders[k]->readFunction, "ReadC(", readC);
    text += "void Shader" + n + "() {\n" + GlReplaced(shaders[k]->body, "ReadC(", readC);
    text += "  xPos = oPos;\n  xD0 = oD0;\n  xD1 = oD1;\n  xFog = oFog;\n";
    for (int t = 0; t < 8; ++t) text += "  xT" + std::to_string(t) + " = oT" + std::to_string(t) + ";\n";
    text += "}\n";
    calls += "    case " + n + ": Shader" + n + "(); break;\n";
    // Vertex k must carry the inputs of shader k, so the vertices are added in the order of the
    // case numbers.
    vertices.push_back(GlCaptureAttributes(shaders[k]->inputs, inputs[k]));
  }
  // The draw starts at vertex 0, so gl_VertexID equals the shader's index. gl_Position is not
  // written, which is enough while rasterizing is off.
  text += "void main() {\n  switch (gl_VertexID) {\n" + calls + "  }\n}\n";
  const GLuint program = GlLinkCaptureProgram(text, log);
  if (program == 0) return false;
  *out = GlCaptureOutputs(program, vertices, constants);
  return true;
}
