/*
 * Turns a Direct3D pixel shader token stream into GLSL statements by walking the same tokens
 * twice. Run reads the version word, lets Definitions collect the def constants, then goes over
 * the instructions again; there Source and Destination check and spell the operands and Write
 * forms the assignments. Registers, stages, inputs and samplers gather in members as operands are
 * met, so the variable declarations are put in front of the statements only at the end. A failed
 * check ends the walk with false, and the result is filled in only once the end token has been
 * reached.
 */
#include "platform/d3d9/gl/D3D9GlPixelShader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShaderTokens.h"

using namespace ShaderTokens;

namespace {

constexpr const char kGlComponents[] = "xyzw";

// A finite float as a GLSL literal that reads back as the same float.
std::string PixelLiteral(float value) {
  // Nine significant digits are enough for a float to read back bit for bit.
  char text[48];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  std::string out = text;
  // 1 prints as "1" and gets ".0" added; 1e+10 already has the form of a float and stays as it is.
  if (out.find_first_of(".e") == std::string::npos) out += ".0";
  return "float(" + out + ")";
}

// The state of one translation. Run does not reset the members, so an object serves for one call,
// and the tokens are borrowed and must outlive it.
class CPixelTranslator {
 public:
  CPixelTranslator(const DWORD* tokens, std::size_t count) : m_tokens(tokens), m_count(count) {}

  bool Run(SXxxGlPixelShader* out);

 private:
  bool Next(DWORD* token) {
    if (m_at >= m_count) return false;
    *token = m_tokens[m_at++];
    return true;
  }
  // The param bit tells an operand from an instruction, so a stream cut short inside an
  // instruction is refused here and its next opcode is not taken for a register.
  bool Param(DWORD* token) { return Next(token) && (*token & kParamBit) != 0; }
  bool Definitions();
  bool Source(DWORD token, std::string* text);
  bool Destination(DWORD token, std::string* name, DWORD* mask, DWORD* modifiers);
  // Checks the register's range, which also keeps the shift below 32, and marks it so that Run
  // declares it.
  bool TempNumber(DWORD number) {
    if (number >= (m_version2 ? 12u : 2u)) return false;
    m_tempsUsed |= 1u << number;
    return true;
  }
  void UseStage(DWORD stage) {
    if (stage + 1 > m_stages) m_stages = stage + 1;
  }
  // The statement writing value (a vec4 expression) through the result
  // modifiers and the write mask.
  std::string Write(const std::string& dest, DWORD mask, DWORD modifiers, std::string value) const;

  const DWORD* m_tokens;
  std::size_t m_count;
  std::size_t m_at = 0;
  // Set by Run before Definitions, because instruction lengths are found differently for the two
  // families.
  bool m_version2 = false;
  // Complete before the first Source call, so a def placed after its use still counts.
  std::map<DWORD, std::string> m_defs;  // defined constants as literals
  DWORD m_tempsUsed = 0;
  DWORD m_texturesLoaded = 0;  // 1.x: t registers written
  DWORD m_inputsDeclared = 0;  // 2.0: t (bits 0-7) and v (8-9)
  DWORD m_samplers = 0;        // 2.0: declared samplers
  UINT m_stages = 0;
};

// Every def, wherever it stands, holds for the whole shader.
bool CPixelTranslator::Definitions() {
  // The position just after the version word; it is put back at the end so that Run can walk the
  // instructions itself.
  const std::size_t start = m_at;
  DWORD token = 0;
  while (Next(&token)) {
    if (token == kEndToken) break;
    const WORD opcode = static_cast<WORD>(token & kOpcodeMask);
    if (opcode == OP_COMMENT) {
      // The word count of a comment stands in bits 16 to 30. The words are skipped unread, since
      // one of them could look like an opcode or the end token.
      const std::size_t words = (token >> 16) & 0x7FFF;
      // Compared with what is left and not by adding to m_at, so a large count cannot wrap round.
      if (words > m_count - m_at) return false;
      m_at += words;
      continue;
    }
    std::size_t length = 0;
    // 2.0 tokens carry their own length. 1.x tokens do not, so the operand count comes from the
    // opcode (mov r0, t0 has 2), and an opcode without a known length ends the walk, as the next
    // instruction could not be found.
    if (m_version2) {
      length = (token & kLengthMask) >> kLengthShift;
    } else {
      switch (opcode) {
        case OP_NOP: length = 0; break;
        case OP_TEX: case OP_TEXCOORD: length = 1; break;
        case OP_MOV: case OP_TEXBEM: length = 2; break;
        case OP_ADD: case OP_SUB: case OP_MUL: case OP_DP3: case OP_DP4: length = 3; break;
        case OP_MAD: case OP_LRP: case OP_CND: case OP_CMP: length = 4; break;
        case OP_DEF: length = 5; break;
        default: return false;
      }
    }
    if (length > m_count - m_at) return false;
    if (opcode == OP_DEF) {
      if (length != 5) return false;
      const DWORD reg = m_tokens[m_at];
      if ((reg & kParamBit) == 0 || RegisterType(reg) != REG_CONST) return false;
      std::string text = "vec4(";
      for (int i = 0; i < 4; ++i) {
        float value = 0.0f;
        // The operand holds the raw bits of a float: 0x3F800000 becomes 1 and is written as
        // float(1.0).
        std::memcpy(&value, &m_tokens[m_at + 1 + i], sizeof value);
        // Infinity and NaN have no GLSL literal.
        if (!std::isfinite(value)) return false;
        text += (i ? ", " : "") + PixelLiteral(value);
      }
      // A later def of the same register replaces an earlier one. The number is not checked here;
      // Source checks its range before the lookup.
      m_defs[RegisterNumber(reg)] = text + ")";
    }
    m_at += length;
  }
  m_at = start;
  return true;
}

// Spells one operand as a vec4 expression: the register, then its swizzle, then its modifier. text
// is written only on success.
bool CPixelTranslator::Source(DWORD token, std::string* text) {
  if ((token & kParamBit) == 0 || (token & kRelativeBit) != 0) return false;
  const DWORD type = RegisterType(token), number = RegisterNumber(token);
  std::string base;
  switch (type) {
    case REG_TEMP:
      // Reading marks the register too, so one that is read but not written is still declared, as
      // zero.
      if (!TempNumber(number)) return false;
      base = "r" + std::to_string(number);
      break;
    case REG_INPUT:
      if (number > 1) return false;
      if (m_version2 && (m_inputsDeclared & (1u << (8 + number))) == 0) return false;
      base = number == 0 ? "vDiffuse" : "vSpecular";
      break;
    case REG_CONST: {
      if (number >= (m_version2 ? XXX_GL_PIXEL_CONSTANTS : 8u)) return false;
      const auto found = m_defs.find(number);
      // A defined register hides the uniform of the same number, so a value uploaded for it has no
      // effect.
      base = found != m_defs.end() ? found->second : "uPC[" + std::to_string(number) + "]";
      break;
    }
    case REG_TEXTURE:
      if (m_version2) {
        if (number > 7 || (m_inputsDeclared & (1u << number)) == 0) return false;
        // A coordinate set read without a sampler counts as a stage as well, because the pixel
        // program declares vTexN per stage.
        UseStage(number);
        base = "vTex" + std::to_string(number);
      } else {
        if (number > 3 || (m_texturesLoaded & (1u << number)) == 0) return false;
        base = "t" + std::to_string(number);
      }
      break;
    default:
      return false;
  }
  const DWORD swizzle = (token >> kSwizzleShift) & 0xFF;
  std::string value = base;
  if (swizzle != kIdentitySwizzle) {
    value = "(" + base + ").";
    // Two bits for each component, the lowest pair first: 0x1B gives 3, 2, 1, 0 and so ".wzyx".
    for (int i = 0; i < 4; ++i) value += kGlComponents[(swizzle >> (2 * i)) & 3];
  }
  const DWORD modifier = (token >> kSrcModShift) & 0xF;
  if (m_version2 && modifier > kSrcModNegate) return false;
  // The modifiers put their own brackets round the term, so it stays whole inside a product. With
  // 0.75, bias gives 0.25, sign gives 0.5 and complement gives 0.25.
  switch (modifier) {
    case kSrcModNone: break;
    case kSrcModNegate: value = "(-" + value + ")"; break;
    case kSrcModBias: value = "(" + value + " - vec4(0.5))"; break;
    case kSrcModBiasNegate: value = "(vec4(0.5) - " + value + ")"; break;
    case kSrcModSign: value = "(2.0 * " + value + " - vec4(1.0))"; break;
    case kSrcModSignNegate: value = "(vec4(1.0) - 2.0 * " + value + ")"; break;
    case kSrcModComplement: value = "(vec4(1.0) - " + value + ")"; break;
    case kSrcModX2: value = "(2.0 * " + value + ")"; break;
    case kSrcModX2Negate: value = "(-2.0 * " + value + ")"; break;
    default: return false;
  }
  *text = value;
  return true;
}

// Checks a destination token and splits it up. modifiers keeps its bits where the token has them,
// so Write shifts them just as is done here; mask and modifiers may be written even when the
// answer is false.
bool CPixelTranslator::Destination(DWORD token, std::string* name, DWORD* mask, DWORD* modifiers) {
  if ((token & kParamBit) == 0 || (token & kRelativeBit) != 0) return false;
  const DWORD type = RegisterType(token), number = RegisterNumber(token);
  *mask = (token >> kMaskShift) & 0xF;
  *modifiers = token & 0x0FF00000u;
  if (*mask == 0) return false;
  // Result modifiers: saturate (and partial precision in 2.0); a scale
  // only in 1.x, of x2, x4, x8, d2, d4 or d8.
  const DWORD resultBits = (token >> kDstModShift) & 0xF;
  // A signed four-bit exponent: 1 to 3 multiply by 2, 4 and 8, while 13 to 15 stand for -3 to -1
  // and divide by 8, 4 and 2.
  const DWORD scale = (token >> kDstScaleShift) & 0xF;
  if ((resultBits & ~(m_version2 ? kDstModSaturate | 2u : kDstModSaturate)) != 0) return false;
  if (scale != 0 && (m_version2 || (scale > 3 && scale < 13))) return false;
  if (type == REG_TEMP) {
    if (!TempNumber(number)) return false;
    *name = "r" + std::to_string(number);
    return true;
  }
  if (type == REG_COLOROUT && m_version2 && number == 0) {
    *name = "oC0";
    return true;
  }
  return false;
}

// Scales, clamps and masks in that order. For r0 with mask 3, x2 and saturate, the value q0
// becomes "r0.xy = (clamp((q0) * 2.0, 0.0, 1.0)).xy;".
std::string CPixelTranslator::Write(const std::string& dest, DWORD mask, DWORD modifiers, std::string value) const {
  const DWORD scale = (modifiers >> kDstScaleShift) & 0xF;
  // The null entries are scales that Destination refuses, so a token must have passed it before
  // its modifiers come here.
  static const char* const kScales[16] = {nullptr, "2.0", "4.0", "8.0", nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, "0.125", "0.25", "0.5"};
  if (scale != 0) value = "(" + value + ") * " + kScales[scale];
  if ((modifiers >> kDstModShift) & kDstModSaturate) value = "clamp(" + value + ", 0.0, 1.0)";
  if (mask == 0xF) return dest + " = " + value + ";";
  std::string components;
  for (int i = 0; i < 4; ++i) {
    if (mask & (1u << i)) components += kGlComponents[i];
  }
  return dest + "." + components + " = (" + value + ")." + components + ";";
}

// Emits values and register writes separately: each arithmetic result goes into a fresh qN at
// once, and its write waits in pendingWrite until the group of co-issued instructions ends.
bool CPixelTranslator::Run(SXxxGlPixelShader* out) {
  DWORD version = 0;
  if (!Next(&version)) return false;
  if (version == PixelVersion(2, 0)) {
    m_version2 = true;
  } else if (version != PixelVersion(1, 1) && version != PixelVersion(1, 2) && version != PixelVersion(1, 3)) {
    return false;
  }
  if (!Definitions()) return false;
  std::string code;
  // Statements waiting for the end of a co-issued pair: both halves read
  // the registers as they were before the pair.
  std::string pendingWrite;
  int serial = 0;
  DWORD token = 0;
  bool ended = false;
  while (Next(&token)) {
    if (token == kEndToken) {
      ended = true;
      break;
    }
    const WORD opcode = static_cast<WORD>(token & kOpcodeMask);
    if (opcode == OP_COMMENT) {
      const std::size_t words = (token >> 16) & 0x7FFF;
      if (words > m_count - m_at) return false;
      m_at += words;
      continue;
    }
    const bool coIssue = (token & kCoIssueBit) != 0;
    if (m_version2 && coIssue) return false;
    // An instruction without the co-issue bit starts a new group, so the held writes go out before
    // its own reads. In a pair that writes r0.xyz and r0.w, q0 and q1 are both computed first and
    // only then stored.
    if (!coIssue && !pendingWrite.empty()) {
      code += pendingWrite;
      pendingWrite.clear();
    }
    const std::size_t length = (token & kLengthMask) >> kLengthShift;
    if (!m_version2 && (token & ~(kOpcodeMask | kCoIssueBit)) != 0) return false;
    if (m_version2 && (token & ~(kOpcodeMask | kLengthMask | kTexldProject)) != 0) return false;
    if (m_version2 && (token & kTexldProject) != 0 && opcode != OP_TEX) return false;
    // 1.x tokens were just required to have an empty length field, so only 2.0 has a length to
    // compare.
    const auto expectLength = [&](std::size_t operands) { return !m_version2 || length == operands; };
    if (opcode == OP_NOP) {
      if (!expectLength(0)) return false;
      continue;
    }
    if (opcode == OP_DEF) {
      if (!expectLength(5) || m_count - m_at < 5) return false;
      // Definitions has taken the constant already; only its operands are stepped over.
      m_at += 5;
      continue;
    }
    // Source and texld test these bits as they go, so a dcl has to stand before the first use of
    // its register.
    if (opcode == OP_DCL) {
      if (!m_version2 || !expectLength(2)) return false;
      DWORD declaration = 0, reg = 0;
      if (!Param(&declaration) || !Param(&reg)) return false;
      const DWORD type = RegisterType(reg), number = RegisterNumber(reg);
      if (type == REG_SAMPLER) {
        if (number > 15 || (declaration >> kSamplerTypeShift & 0xF) != kSamplerType2D) return false;
        m_samplers |= 1u << number;
      } else if (type == REG_TEXTURE && number <= 7) {
        m_inputsDeclared |= 1u << number;
      } else if (type == REG_INPUT && number <= 1) {
        m_inputsDeclared |= 1u << (8 + number);
      } else {
        return false;
      }
      continue;
    }
    if (!m_version2 && (opcode == OP_TEX || opcode == OP_TEXCOORD || opcode == OP_TEXBEM)) {
      if (coIssue) return false;
      DWORD reg = 0;
      if (!Param(&reg) || RegisterType(reg) != REG_TEXTURE) return false;
      const DWORD n = RegisterNumber(reg);
      // A t register is loaded at most once, and arithmetic can read it only after that.
      if (n > 3 || (m_texturesLoaded & (1u << n)) != 0) return false;
      const std::string s = std::to_string(n);
      UseStage(n);
      if (opcode == OP_TEX) {
        code += "  t" + s + " = texture(uSampler" + s + ", vTex" + s + ".xy);\n";
      } else if (opcode == OP_TEXCOORD) {
        code += "  t" + s + " = vec4(clamp(vTex" + s + ".xyz, 0.0, 1.0), 1.0);\n";
      } else {
        DWORD from = 0;
        if (!Param(&from) || RegisterType(from) != REG_TEXTURE) return false;
        const DWORD m = RegisterNumber(from);
        // The offsets must come from a lower stage that is already loaded, as its colour is read
        // in this statement.
        if (m >= n || (m_texturesLoaded & (1u << m)) == 0) return false;
        const std::string f = "t" + std::to_string(m);
        // The braces keep m and d local, so several texbem can follow one another. With the matrix
        // (0.1, 0, 0, 0.2) and d = (0.5, 0.5) the coordinates move by (0.05, 0.1).
        code += "  { vec4 m = uBumpMatrix[" + s + "]; vec2 d = " + f + ".rg;\n    t" + s + " = texture(uSampler" + s +
                ", vTex" + s + ".xy + vec2(m.x * d.x + m.z * d.y, m.y * d.x + m.w * d.y)); }\n";
      }
      m_texturesLoaded |= 1u << n;
      continue;
    }
    if (m_version2 && opcode == OP_TEX) {
      if (!expectLength(3)) return false;
      DWORD dest = 0, coordinate = 0, sampler = 0;
      if (!Param(&dest) || !Param(&coordinate) || !Param(&sampler)) return false;
      std::string name, coord;
      DWORD mask = 0, modifiers = 0;
      if (!Destination(dest, &name, &mask, &modifiers) || name == "oC0") return false;
      if (RegisterType(coordinate) != REG_TEXTURE && RegisterType(coordinate) != REG_TEMP) return false;
      // Only a plain register is taken, so that .xy and .w can be appended to its name below.
      if (((coordinate >> kSrcModShift) & 0xF) != 0 || ((coordinate >> kSwizzleShift) & 0xFF) != kIdentitySwizzle) {
        return false;
      }
      if (!Source(coordinate, &coord)) return false;
      const DWORD s = RegisterNumber(sampler);
      if (RegisterType(sampler) != REG_SAMPLER || s > 15 || (m_samplers & (1u << s)) == 0) return false;
      UseStage(s);
      // The projected form divides by w: (2, 4, 0, 2) samples at (1, 2).
      const std::string at = (token & kTexldProject) != 0 ? coord + ".xy / " + coord + ".w" : coord + ".xy";
      code += "  " + Write(name, mask, modifiers, "texture(uSampler" + std::to_string(s) + ", " + at + ")") + "\n";
      continue;
    }
    // Arithmetic.
    int sources = 0;
    switch (opcode) {
      case OP_MOV: sources = 1; break;
      case OP_ADD: case OP_SUB: case OP_MUL: case OP_DP3: case OP_DP4: sources = 2; break;
      case OP_MAD: case OP_LRP: case OP_CMP: sources = 3; break;
      case OP_CND: if (m_version2) return false; sources = 3; break;
      case OP_MIN: case OP_MAX: case OP_POW: if (!m_version2) return false; sources = 2; break;
      case OP_RCP: case OP_RSQ: case OP_EXP: case OP_LOG: case OP_ABS: case OP_NRM: case OP_FRC:
        if (!m_version2) return false;
        sources = 1;
        break;
      default: return false;
    }
    if (!expectLength(1 + static_cast<std::size_t>(sources))) return false;
    DWORD dest = 0;
    if (!Param(&dest)) return false;
    std::string a[3];
    // Each operand must be consumed in stream order, or the next instruction would be read from
    // the wrong place.
    for (int i = 0; i < sources; ++i) {
      DWORD source = 0;
      if (!Param(&source) || !Source(source, &a[i])) return false;
    }
    std::string name;
    DWORD mask = 0, modifiers = 0;
    if (!Destination(dest, &name, &mask, &modifiers)) return false;
    if (m_version2 && ((modifiers >> kDstScaleShift) & 0xF) != 0) return false;
    if (!m_version2 && (((modifiers >> kDstScaleShift) & 0xF) >= 4 && ((modifiers >> kDstScaleShift) & 0xF) < 13)) {
      return false;
    }
    std::string value;
    switch (opcode) {
      case OP_MOV: value = a[0]; break;
      case OP_ADD: value = a[0] + " + " + a[1]; break;
      case OP_SUB: value = a[0] + " - " + a[1]; break;
      case OP_MUL: value = a[0] + " * " + a[1]; break;
      case OP_MAD: value = a[0] + " * " + a[1] + " + " + a[2]; break;
      // The single number is spread over four components, so whichever the write mask picks has
      // it.
      case OP_DP3: value = "vec4(dot((" + a[0] + ").xyz, (" + a[1] + ").xyz))"; break;
      case OP_DP4: value = "vec4(dot(" + a[0] + ", " + a[1] + "))"; break;
      // The first source is the weight of the second: 0.25, 1 and 0 give 0.25. cnd and cmp use mix
      // as a switch with weights of 0 or 1; exactly 0.5 picks the third source in cnd, exactly 0
      // the second in cmp.
      case OP_LRP: value = "mix(" + a[2] + ", " + a[1] + ", " + a[0] + ")"; break;
      case OP_CND: value = "mix(" + a[2] + ", " + a[1] + ", vec4(greaterThan(" + a[0] + ", vec4(0.5))))"; break;
      case OP_CMP: value = "mix(" + a[2] + ", " + a[1] + ", vec4(greaterThanEqual(" + a[0] + ", vec4(0.0))))"; break;
      case OP_MIN: value = "min(" + a[0] + ", " + a[1] + ")"; break;
      case OP_MAX: value = "max(" + a[0] + ", " + a[1] + ")"; break;
      // The scalar operations read w, which holds the chosen component when the swizzle repeats
      // one in all four places.
      case OP_RCP: value = "vec4(1.0 / (" + a[0] + ").w)"; break;
      case OP_RSQ: value = "vec4(inversesqrt(abs((" + a[0] + ").w)))"; break;
      case OP_EXP: value = "vec4(exp2((" + a[0] + ").w))"; break;
      case OP_LOG: value = "vec4(log2(abs((" + a[0] + ").w)))"; break;
      case OP_POW: value = "vec4(pow(abs((" + a[0] + ").w), (" + a[1] + ").w))"; break;
      case OP_ABS: value = "abs(" + a[0] + ")"; break;
      case OP_NRM: value = "(" + a[0] + ") * inversesqrt(dot((" + a[0] + ").xyz, (" + a[0] + ").xyz))"; break;
      case OP_FRC: value = "fract(" + a[0] + ")"; break;
      default: return false;
    }
    // serial makes the name unique, since all these variables share the scope of main.
    const std::string q = "q" + std::to_string(serial++);
    code += "  vec4 " + q + " = " + value + ";\n";
    pendingWrite += "  " + Write(name, mask, modifiers, q) + "\n";
  }
  if (!ended) return false;
  // The writes of the last group are still held when the end token comes.
  code += pendingWrite;
  std::string body;
  for (DWORD r = 0; r < 12; ++r) {
    if (m_tempsUsed & (1u << r)) body += "  vec4 r" + std::to_string(r) + " = vec4(0.0);\n";
  }
  if (!m_version2) {
    body += "  vec4 t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n";
    // The closing statement reads r0 even if the shader has not named it; the test avoids
    // declaring it twice.
    if ((m_tempsUsed & 1u) == 0) body += "  vec4 r0 = vec4(0.0);\n";
  } else {
    body += "  vec4 oC0 = vec4(0.0);\n";
  }
  body += code;
  body += m_version2 ? "  current = clamp(oC0, 0.0, 1.0);\n" : "  current = clamp(r0, 0.0, 1.0);\n";
  out->version2 = m_version2;
  out->stages = m_stages;
  out->body = std::move(body);
  return true;
}

}  // namespace

bool XxxGlTranslatePixelShader(const DWORD* tokens, std::size_t count, SXxxGlPixelShader* out) {
  if (tokens == nullptr || out == nullptr || count == 0) return false;
  CPixelTranslator translator(tokens, count);
  return translator.Run(out);
}
