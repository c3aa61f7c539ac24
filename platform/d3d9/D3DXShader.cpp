/*
 * Turns Direct3D 9 shader assembly text into the DWORD token stream the runtime takes, and hands
 * it out in reference-counted buffers. The text first goes through the preprocessor, which yields
 * source lines; the assembler then reads the first as the version and the others as one
 * instruction or declaration apiece. The version line has to come first, because it fills the
 * register table and slot limits that the later parsing checks against. Errors and warnings gather
 * in one shared message list while assembly goes on, so a single run can report several mistakes.
 * Tokens leave the assembler only when it has added no error to that list.
 */
#include "platform/d3d9/D3DXShader.h"

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShaderPreprocessor.h"
#include "platform/d3d9/D3DXShaderTokens.h"

using namespace ShaderTokens;

namespace {

// A fixed-size byte block with a COM reference count. It deletes itself in Release, so it must be
// created with new, and the count starts at 1 for the creator.
class CD3DXBuffer final : public ID3DXBuffer {
 public:
  explicit CD3DXBuffer(DWORD size) : m_bytes(size, 0) {}
  ULONG AddRef() override { return ++m_nRefs; }
  ULONG Release() override {
    // The count is taken into a local because the member no longer exists once delete has run.
    const ULONG nLeft = --m_nRefs;
    if (nLeft == 0) delete this;
    return nLeft;
  }
  LPVOID GetBufferPointer() override { return m_bytes.data(); }
  DWORD GetBufferSize() override { return static_cast<DWORD>(m_bytes.size()); }

 private:
  // Sized once in the constructor and never resized, so the address from GetBufferPointer holds
  // until the last Release.
  std::vector<unsigned char> m_bytes;
  std::atomic<ULONG> m_nRefs{1};
};

// Creates a buffer through D3DXCreateBuffer and copies the data in. Sizes that do not fit a DWORD
// are refused before the cast could cut them short; with size 0 nothing is copied, so pData is not
// read.
HRESULT MakeBuffer(const void* pData, std::size_t size, ID3DXBuffer** ppBuffer) {
  if (size > 0xFFFFFFFFu) return E_OUTOFMEMORY;
  const HRESULT hr = D3DXCreateBuffer(static_cast<DWORD>(size), ppBuffer);
  if (SUCCEEDED(hr) && size) std::memcpy((*ppBuffer)->GetBufferPointer(), pData, size);
  return hr;
}

// Lowers byte by byte, so the result has the length of the input. ParseRegister and ParseSource
// rely on this: positions found in the lowered copy are used on the original text.
std::string LowerShaderText(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which bytes above 127 would become where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Accepts the xyzw and the rgba letters in either case, giving 0 to 3, or -1 for any other
// character. Callers use the negative result to detect malformed masks and swizzles.
int ComponentIndex(char c) {
  switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// One register as written: type, number and, for a constant, relative
// addressing through a0.
struct SRegister {
  DWORD type = REG_TEMP;
  // For a relative constant this is the fixed part of the index: c[a0.x+2] gives 2 here, and a0 is
  // added when the shader runs.
  DWORD number = 0;
  bool bRelative = false;
  // Component of a0, 0 to 3 for x to w; it has a meaning only while bRelative is set.
  int relComponent = 0;
};

// The registers of one version: name, type, count.
struct SRegisterKind {
  const char* pszPrefix;  // lower case, as matched
  DWORD type;
  DWORD count;
  const char* pszShown;  // as messages spell it
};

// Assembles one shader. The members carry state from line to line (slots used, registers written,
// open blocks) and are not reset, and Assemble moves the tokens out at the end, so each shader
// needs a new object.
class CAssembler {
 public:
  CAssembler(CShaderMessages& messages) : m_messages(messages) {}

  bool Assemble(const std::vector<SShaderSourceLine>& lines, std::vector<DWORD>& tokens);

 private:
  bool Version(const SShaderSourceLine& line);
  bool Instruction(const SShaderSourceLine& line);
  // Returns false so that a parsing method can report and leave in one statement. It reads
  // m_pLine, which must therefore point at the current line.
  bool Error(const std::string& strText) {
    m_messages.Error(m_pLine->strFile, m_pLine->nLine, strText);
    return false;
  }
  bool ParseRegister(std::string_view text, SRegister& reg, bool bSource);
  bool ParseDestination(std::string_view text, SRegister& reg, DWORD& mask);
  bool ParseSource(std::string_view text, SRegister& reg, DWORD& swizzle, DWORD& modifier);
  const SOpInfo* PixelOp(const std::string& name) const;
  bool PixelDeclaration(const std::string& name, const std::vector<std::string_view>& operands);
  bool TextureInstruction(const std::string& name, const std::vector<std::string_view>& operands, DWORD modifiers,
                          bool bCoIssue);
  DWORD VertexCount(DWORD type) const;
  bool IsVertex() const { return m_bVertex; }

  CShaderMessages& m_messages;
  // Set by Assemble before it handles a line; it points into the caller's vector, which has to
  // stay unchanged during assembly.
  const SShaderSourceLine* m_pLine = nullptr;
  std::vector<DWORD> m_tokens;
  bool m_bVertex = true;
  int m_major = 0, m_minor = 0;
  // Slots taken by arithmetic instructions. The ps_2_0 texture instructions are counted apart in
  // m_texSlots, since they have a limit of their own.
  int m_slots = 0;
  int m_texSlots = 0;
  DWORD m_texLoaded = 0;        // ps_1_x: texture registers loaded so far
  bool m_bCanCoIssue = false;  // the instruction before was arithmetic
  DWORD m_declared = 0;         // ps_2_0: t# declared (bits 0-7), v# (8-9), s# (16-31)
  // Maps a register to its bit in m_declared: t7 gives bit 7, v1 gives bit 9, s3 gives bit 19. The
  // groups cannot overlap as long as the ps_2_0 counts in m_kinds stay at 8, 2 and 16.
  static DWORD DeclaredBit(const SRegister& reg) {
    return 1u << (reg.number + (reg.type == REG_SAMPLER ? 16 : (reg.type == REG_INPUT ? 8 : 0)));
  }
  // Arithmetic slot limit, chosen by Version.
  int m_maxSlots = 0;
  std::vector<WORD> m_flow;  // open rep, if and else
  // One mask per temporary register, bit 0 for x to bit 3 for w, of the components written so far.
  // It serves the warnings about reading before writing.
  std::vector<DWORD> m_tempWritten;
  // Filled by Version; ParseRegister accepts no register outside this table except the named
  // vertex outputs.
  std::vector<SRegisterKind> m_kinds;
};

// Compares the whole trimmed line, so further text after the version name makes it unknown. On a
// match it pushes the version token, which must be the first of the stream, and sets the limits
// for everything that follows.
bool CAssembler::Version(const SShaderSourceLine& line) {
  const std::string text = LowerShaderText(ShaderTrim(line.strText));
  struct SVersion {
    const char* pszName;
    bool bVertex;
    int major, minor;
  };
  static const SVersion versions[] = {{"vs_1_1", true, 1, 1}, {"vs.1.1", true, 1, 1}, {"vs_2_0", true, 2, 0},
                                      {"vs.2.0", true, 2, 0}, {"ps_1_1", false, 1, 1}, {"ps.1.1", false, 1, 1},
                                      {"ps_1_2", false, 1, 2}, {"ps.1.2", false, 1, 2}, {"ps_1_3", false, 1, 3},
                                      {"ps.1.3", false, 1, 3}, {"ps_2_0", false, 2, 0}, {"ps.2.0", false, 2, 0}};
  for (const SVersion& version : versions) {
    if (text != version.pszName) continue;
    m_bVertex = version.bVertex;
    m_major = version.major;
    m_minor = version.minor;
    if (m_bVertex) {
      m_tokens.push_back(VertexVersion(m_major, m_minor));
      m_maxSlots = m_major == 1 ? 128 : 256;
      // Prefixes are compared whole, so the order of the entries does not matter. The count gives
      // the valid numbers: 12 temporaries mean r0 to r11.
      m_kinds = {{"r", REG_TEMP, 12, "r"},        {"v", REG_INPUT, 16, "v"},         {"c", REG_CONST, 256, "c"},
                 {"a", REG_ADDR, 1, "a"},         {"od", REG_ATTROUT, 2, "oD"},      {"ot", REG_TEXCRDOUT, 8, "oT"}};
      if (m_major >= 2) {
        m_kinds.push_back({"i", REG_CONSTINT, 16, "i"});
        m_kinds.push_back({"b", REG_CONSTBOOL, 16, "b"});
      }
    } else {
      m_tokens.push_back(PixelVersion(m_major, m_minor));
      if (m_major >= 2) {
        // 64 arithmetic and 32 texture slots.
        m_maxSlots = 64;
        m_kinds = {{"r", REG_TEMP, 12, "r"},     {"t", REG_TEXTURE, 8, "t"},  {"v", REG_INPUT, 2, "v"},
                   {"c", REG_CONST, 32, "c"},    {"s", REG_SAMPLER, 16, "s"}, {"oc", REG_COLOROUT, 4, "oC"}};
      } else {
        // 8 arithmetic slots; texture instructions are bounded by t0-t3.
        m_maxSlots = 8;
        m_kinds = {{"r", REG_TEMP, 2, "r"}, {"t", REG_TEXTURE, 4, "t"}, {"v", REG_INPUT, 2, "v"}, {"c", REG_CONST, 8, "c"}};
      }
    }
    // 32 entries are more than the 12 temporaries of the largest version, so a register number
    // that passed ParseRegister can index this directly.
    m_tempWritten.assign(32, 0);
    return true;
  }
  return Error("shader version expected (vs_1_1, vs_2_0, ps_1_1, ps_1_2, ps_1_3 or ps_2_0), found '" + std::string(ShaderTrim(line.strText)) + "'");
}

// Reads a register without its mask or swizzle: a letter prefix, digits, and for constants an
// index in brackets. The digits and the index add up, so c4[a0.x+2] becomes number 6, relative
// through a0.x. bSource is false for destinations, which may not be relative.
bool CAssembler::ParseRegister(std::string_view text, SRegister& reg, bool bSource) {
  text = ShaderTrim(text);
  const std::string lower = LowerShaderText(text);
  if (m_bVertex) {
    // These outputs share one register type and differ by number alone. They carry no digits, so
    // they have to be matched before the prefix-and-number parsing, which would refuse them.
    static const struct {
      const char* pszName;
      DWORD number;
    } rast[] = {{"opos", kRastPosition}, {"ofog", kRastFog}, {"opts", kRastPointSize}};
    for (const auto& entry : rast) {
      if (lower == entry.pszName) {
        reg = {REG_RASTOUT, entry.number, false, 0};
        return true;
      }
    }
  }
  std::size_t prefixEnd = 0;
  while (prefixEnd < lower.size() && std::isalpha(static_cast<unsigned char>(lower[prefixEnd]))) ++prefixEnd;
  const std::string prefix = lower.substr(0, prefixEnd);
  const SRegisterKind* pKind = nullptr;
  for (const SRegisterKind& kind : m_kinds) {
    if (prefix == kind.pszPrefix) pKind = &kind;
  }
  if (!pKind) return Error("unknown register '" + std::string(text) + "'");
  std::string_view rest = text.substr(prefixEnd);
  long long number = 0;
  // Overwrites all fields, so nothing from an earlier use of reg survives, above all the relative
  // flag.
  reg = {pKind->type, 0, false, 0};
  const std::size_t bracket = rest.find('[');
  std::string_view digits = rest.substr(0, bracket);
  if (!digits.empty()) {
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return Error("malformed register '" + std::string(text) + "'");
    }
    // At most six digits keep the number far inside long long, also after an index of up to 100000
    // is added below.
    if (digits.size() > 6) return Error("register number too large in '" + std::string(text) + "'");
    number = std::atoll(std::string(digits).c_str());
  } else if (bracket == std::string_view::npos) {
    // A bare prefix such as "r" ends here, while "c[5]" passes: its number starts at 0 and the
    // brackets supply the rest.
    return Error("register '" + std::string(text) + "' needs a number");
  }
  if (bracket != std::string_view::npos) {
    // Brackets are for float constants, and the closing one must be the last character; the substr
    // below depends on that to cut out the inner text.
    if (pKind->type != REG_CONST || rest.back() != ']') return Error("malformed register '" + std::string(text) + "'");
    std::string inner(rest.substr(bracket + 1, rest.size() - bracket - 2));
    // An a0.c term adds the address register; the rest is a constant expression.
    const std::string innerLower = LowerShaderText(inner);
    std::size_t at = std::string::npos;
    // Looks for a0 as a word of its own: a letter, digit or underscore before it, or a letter or
    // digit after it, means it is part of a longer name. The first match is taken.
    for (std::size_t i = 0; i + 1 < innerLower.size(); ++i) {
      if (innerLower[i] == 'a' && innerLower[i + 1] == '0' && (i == 0 || (!std::isalnum(static_cast<unsigned char>(innerLower[i - 1])) && innerLower[i - 1] != '_')) &&
          (i + 2 >= innerLower.size() || !std::isalnum(static_cast<unsigned char>(innerLower[i + 2])))) {
        at = i;
        break;
      }
    }
    if (at != std::string::npos) {
      if (!m_bVertex) return Error("pixel shaders read no constant through a0 in '" + std::string(text) + "'");
      if (!bSource) return Error("relative addressing is only for source registers");
      std::size_t end = at + 2;
      int component = 0;
      if (end < inner.size() && inner[end] == '.') {
        if (end + 1 >= inner.size() || ComponentIndex(inner[end + 1]) < 0) return Error("malformed address register in '" + std::string(text) + "'");
        component = ComponentIndex(inner[end + 1]);
        // Steps over the dot and the component letter, so that the whole "a0.x" is cut out below.
        // From vs_2_0 on a bare a0 is accepted and means a0.x.
        end += 2;
      } else if (m_major < 2) {
        return Error("the address register needs '.x' in '" + std::string(text) + "'");
      }
      if (m_major < 2 && component != 0) return Error("vs_1_1 addresses constants through a0.x only");
      std::size_t before = at;
      while (before > 0 && std::isspace(static_cast<unsigned char>(inner[before - 1]))) --before;
      // Whatever stands before a0, spaces aside, must be a plus sign or nothing, since the token
      // can only express adding the register.
      if (before > 0 && inner[before - 1] == '-') return Error("the address register cannot be subtracted");
      if (before > 0 && inner[before - 1] != '+') return Error("malformed relative address in '" + std::string(text) + "'");
      // The plus that joined a0 is blanked together with it, so that the rest is still a valid
      // expression: "2+a0.x" leaves "2", and "3+a0.x+2" leaves "3  +2", which is 5.
      if (before > 0) inner[before - 1] = ' ';
      inner.replace(at, end - at, " ");
      // "+ " left at the start or "a0.x +" left at the end.
      std::string_view remaining = ShaderTrim(inner);
      std::string cleaned(remaining);
      if (!cleaned.empty() && cleaned.front() == '+') cleaned.erase(0, 1);
      if (!cleaned.empty() && cleaned.back() == '+') cleaned.pop_back();
      inner = cleaned;
      reg.bRelative = true;
      reg.relComponent = component;
    }
    // An index made of a0 alone leaves nothing to evaluate and keeps the offset at 0. Brackets
    // with nothing in them at all are an error.
    if (!ShaderTrim(inner).empty()) {
      long long offset = 0;
      std::string strError;
      if (!ShaderEvaluateExpression(inner, false, offset, strError)) return Error(strError + " in '" + std::string(text) + "'");
      // Bounds the offset before the addition, so that the sum cannot overflow; the real register
      // range is checked below.
      if (offset < -100000 || offset > 100000) return Error("register index out of range in '" + std::string(text) + "'");
      number += offset;
    } else if (!reg.bRelative) {
      return Error("empty register index in '" + std::string(text) + "'");
    }
  }
  // Checked on the sum of digits and index, so c10[-2] is c8 and valid, while c[-1] is refused.
  // For a relative register this covers the fixed part alone, as a0 has no value yet.
  if (number < 0 || number >= static_cast<long long>(pKind->count)) {
    return Error("register '" + std::string(text) + "' is out of range (" + pKind->pszShown + "0 to " + pKind->pszShown +
                 std::to_string(pKind->count - 1) + ")");
  }
  reg.number = static_cast<DWORD>(number);
  return true;
}

// Splits off a write mask, leaves the rest to ParseRegister and returns the mask with bit 0 for x
// to bit 3 for w: r0.xz gives 0x5. Without a mask all four components are written.
bool CAssembler::ParseDestination(std::string_view text, SRegister& reg, DWORD& mask) {
  text = ShaderTrim(text);
  const std::size_t dot = text.rfind('.');
  // A dot with a closing bracket after it belongs to the index, as in c[a0.x], and starts no mask.
  const bool bMask = dot != std::string_view::npos && text.find(']', dot) == std::string_view::npos;
  if (!ParseRegister(bMask ? text.substr(0, dot) : text, reg, false)) return false;
  mask = 0xF;
  if (bMask) {
    mask = 0;
    int last = -1;
    const std::string_view letters = text.substr(dot + 1);
    if (letters.empty() || letters.size() > 4) return Error("malformed write mask '" + std::string(letters) + "'");
    for (char c : letters) {
      const int index = ComponentIndex(c);
      // The letters must rise strictly from x to w. Since last starts at -1, this one test refuses
      // unknown letters (-1), repeated ones (.xx) and wrong order (.yx).
      if (index <= last) return Error("malformed write mask '" + std::string(letters) + "'");
      mask |= 1u << index;
      last = index;
    }
  }
  return true;
}

// Peels an operand from the outside in: a leading minus, "1 -", a modifier suffix, the swizzle,
// and last the register. For "-r0_bias.a" ParseRegister sees "r0", the swizzle is 0xFF and the
// modifier is the negated bias.
bool CAssembler::ParseSource(std::string_view text, SRegister& reg, DWORD& swizzle, DWORD& modifier) {
  text = ShaderTrim(text);
  const bool bNegate = !text.empty() && text.front() == '-';
  if (bNegate) text = ShaderTrim(text.substr(1));
  modifier = bNegate ? kSrcModNegate : kSrcModNone;
  // Pixel shaders: "1 - r0" complements, and a suffix _bias, _bx2 or _x2
  // (before or after the swizzle) scales and shifts.
  bool bComplement = false;
  // No register name starts with a digit, so a leading 1 followed by a minus can only be the
  // complement.
  if (!m_bVertex && text.size() > 1 && text[0] == '1' && ShaderTrim(text.substr(1)).substr(0, 1) == "-") {
    bComplement = true;
    text = ShaderTrim(ShaderTrim(text.substr(1)).substr(1));
  }
  // A copy is needed because the suffix may stand in the middle: "r0_bx2.a" has to become "r0.a"
  // before the swizzle is split off.
  std::string plain(text);
  DWORD suffix = kSrcModNone;
  if (!m_bVertex) {
    const std::string lower = LowerShaderText(plain);
    static const struct {
      const char* pszSuffix;
      DWORD modifier;
    } suffixes[] = {{"_bias", kSrcModBias}, {"_bx2", kSrcModSign}, {"_x2", kSrcModX2}};
    for (const auto& entry : suffixes) {
      const std::size_t at = lower.find(entry.pszSuffix);
      if (at == std::string::npos) continue;
      const std::size_t length = std::strlen(entry.pszSuffix);
      const std::size_t end = at + length;
      // The suffix counts only at the end of the operand or right before a dot, so a longer word
      // that begins the same way is left in place and fails as a register.
      if (end != lower.size() && lower[end] != '.') continue;
      suffix = entry.modifier;
      plain.erase(at, length);
      break;
    }
    if (suffix == kSrcModX2 && !(m_major == 1 && m_minor >= 4)) return Error("_x2 is no source modifier of this shader version");
    if ((suffix != kSrcModNone || bComplement) && m_major >= 2) return Error("ps_2_0 takes no source modifier but '-' in '" + std::string(text) + "'");
    if (bComplement && (bNegate || suffix != kSrcModNone)) return Error("'1 -' takes no other modifier in '" + std::string(text) + "'");
    if (bComplement) modifier = kSrcModComplement;
    // The token holds a single modifier code, so the minus and the suffix are merged into one
    // combined value here instead of being stored separately.
    if (suffix == kSrcModBias) modifier = bNegate ? kSrcModBiasNegate : kSrcModBias;
    if (suffix == kSrcModSign) modifier = bNegate ? kSrcModSignNegate : kSrcModSign;
    if (suffix == kSrcModX2) modifier = bNegate ? kSrcModX2Negate : kSrcModX2;
  }
  const std::string_view body = plain;
  const std::size_t dot = body.rfind('.');
  const bool bSwizzle = dot != std::string_view::npos && body.find(']', dot) == std::string_view::npos;
  if (!ParseRegister(bSwizzle ? body.substr(0, dot) : body, reg, true)) return false;
  swizzle = kIdentitySwizzle;
  if (bSwizzle) {
    const std::string_view letters = body.substr(dot + 1);
    if (letters.empty() || letters.size() > 4) return Error("malformed swizzle '" + std::string(letters) + "'");
    int components[4];
    // A short swizzle repeats its last letter: .xy is read as x, y, y, y and packs to 0x54, two
    // bits per component with the first one lowest. A full .xyzw packs to 0xE4.
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = letters[i < letters.size() ? i : letters.size() - 1];
      components[i] = ComponentIndex(c);
      if (components[i] < 0) return Error("malformed swizzle '" + std::string(letters) + "'");
    }
    swizzle = static_cast<DWORD>(components[0] | (components[1] << 2) | (components[2] << 4) | (components[3] << 6));
    // ps_1_x reads a register whole or one replicated component (.b from
    // ps_1_1, alpha everywhere).
    if (!m_bVertex && m_major < 2 && swizzle != kIdentitySwizzle && swizzle != 0xFF && swizzle != 0xAA) {
      return Error("ps_1_x swizzles only .a and .b, found '" + std::string(letters) + "'");
    }
  }
  return true;
}

// The components of a source that an instruction reads, as a mask over the
// source's own components (after the swizzle).
DWORD ChannelsRead(const SOpInfo& op, int source, DWORD destMask) {
  // The mask names positions of the operand as the instruction sees it, after swizzling;
  // SwizzledComponents translates them to components of the register. The result feeds the
  // warnings about unwritten temporaries and does not change the tokens.
  switch (op.kind) {
    case KIND_VECTOR: return destMask;
    // Scalar instructions take the last position. With a replicated swizzle such as r1.x that
    // position is x, so the warning looks at the right component.
    case KIND_SCALAR: return 0x8;
    case KIND_DP3: return 0x7;
    case KIND_DP4: return 0xF;
    // The vector operand is read in xyzw by the m4x forms and in xyz by the m3x forms. The matrix
    // operand gives 0, because Instruction requires it to be a constant and constants are not
    // tracked.
    case KIND_MATRIX: return source == 0 ? (op.opcode == OP_M4x4 || op.opcode == OP_M4x3 ? 0xF : 0x7) : 0;
    case KIND_SPECIAL:
      if (op.opcode == OP_LIT) return 0xB;
      // dst reads y and z of its first source, y and w of its second.
      if (op.opcode == OP_DST) return source == 0 ? 0x6 : 0xA;
      if (op.opcode == OP_SINCOS) return source == 0 ? 0x8 : 0xF;
      return 0x7;
    case KIND_FLOW: return 0;
  }
  return 0xF;
}

// Follows the swizzle for the positions in channels. With .xyyy (0x54) and the positions xyz
// (0x7), the register's x and y are read, giving 0x3.
DWORD SwizzledComponents(DWORD swizzle, DWORD channels) {
  DWORD components = 0;
  for (int i = 0; i < 4; ++i) {
    if (channels & (1u << i)) components |= 1u << ((swizzle >> (2 * i)) & 3);
  }
  return components;
}

// Cuts at commas outside brackets. The views point into text, which must outlive them. Blank text
// gives no operands, but a trailing comma adds an empty one, so "r0, r1," counts as three and
// fails the operand check of the caller.
std::vector<std::string_view> SplitOperands(std::string_view text) {
  std::vector<std::string_view> operands;
  if (ShaderTrim(text).empty()) return operands;
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '[') ++depth;
    else if (text[i] == ']') --depth;
    else if (text[i] == ',' && depth == 0) {
      operands.push_back(ShaderTrim(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  operands.push_back(ShaderTrim(text.substr(start)));
  return operands;
}

// The arithmetic instructions of the pixel-shader version (the texture
// ones have their own layout), or null.
const SOpInfo* CAssembler::PixelOp(const std::string& name) const {
  // These entries and the name lists below decide what a pixel shader may use: a name that FindOp
  // knows for vertex shaders is still refused unless it is listed here. They are static because
  // their addresses are returned.
  static const SOpInfo kCnd = {"cnd", OP_CND, 1, 3, 1, 1, KIND_VECTOR, 0};
  static const SOpInfo kCmp = {"cmp", OP_CMP, 1, 3, 1, 1, KIND_VECTOR, 0};
  if (m_major < 2) {
    if (name == "cnd") return &kCnd;
    // cmp and dp4 start with ps_1_2; in ps_1_1 the null result is reported as an unknown
    // instruction.
    if (name == "cmp" || name == "dp4") return m_minor >= 2 ? (name == "cmp" ? &kCmp : FindOp("dp4")) : nullptr;
    static const char* const ops[] = {"nop", "mov", "add", "sub", "mul", "mad", "dp3", "lrp"};
    for (const char* pszOp : ops) {
      if (name == pszOp) return FindOp(pszOp);
    }
    return nullptr;
  }
  if (name == "cmp") return &kCmp;
  // None of the flow control names is listed, so rep and if, along with the nesting rules for
  // them, concern vertex shaders alone.
  static const char* const ops[] = {"nop", "mov", "add", "sub", "mul", "mad", "dp3", "dp4", "lrp", "min", "max",
                                    "rcp", "rsq", "exp", "log", "pow", "abs", "nrm", "frc"};
  for (const char* pszOp : ops) {
    if (name == pszOp) return FindOp(pszOp);
  }
  return nullptr;
}

// ps_2_0 declarations: "dcl t#[.mask]" and "dcl v#[.mask]" for the inputs,
// "dcl_2d", "dcl_cube" and "dcl_volume" for the samplers.
bool CAssembler::PixelDeclaration(const std::string& name, const std::vector<std::string_view>& operands) {
  if (m_major < 2) return Error("ps_1_x has no declarations");
  if (operands.size() != 1) return Error(name + " needs one register");
  SRegister reg;
  DWORD mask = 0;
  // Parsed as a destination because an input declaration may carry a mask, as in "dcl t0.xy".
  if (!ParseDestination(operands[0], reg, mask)) return false;
  DWORD declaration = kParamBit;
  if (name == "dcl") {
    if (reg.type != REG_TEXTURE && reg.type != REG_INPUT) return Error("dcl declares an input register t# or v#");
  } else {
    DWORD type = 0;
    if (name == "dcl_2d") type = kSamplerType2D;
    if (name == "dcl_cube") type = kSamplerTypeCube;
    if (name == "dcl_volume") type = kSamplerTypeVolume;
    if (type == 0) return Error("unknown declaration '" + name + "'");
    // Sampler declarations take the whole register, so any mask short of xyzw is refused.
    if (reg.type != REG_SAMPLER || mask != 0xF) return Error(name + " declares a sampler s#");
    declaration |= type << kSamplerTypeShift;
  }
  const DWORD bit = DeclaredBit(reg);
  if (m_declared & bit) return Error("'" + std::string(operands[0]) + "' is declared twice");
  m_declared |= bit;
  // The length counts the tokens after this one: the declaration and the register.
  m_tokens.push_back(OP_DCL | (2u << kLengthShift));
  m_tokens.push_back(declaration);
  m_tokens.push_back(RegisterToken(reg.type, reg.number) | (mask << kMaskShift));
  return true;
}

// The texture instructions: ps_1_x "tex tN", "texcoord tN" and
// "texbem tN, tM" (M < N), each loading tN once; ps_2_0 "texld" and
// "texldp" (r#, a t# or r# coordinate, a declared s#).
bool CAssembler::TextureInstruction(const std::string& name, const std::vector<std::string_view>& operands,
                                    DWORD modifiers, bool bCoIssue) {
  if (bCoIssue) return Error("'" + name + "' cannot be co-issued");
  if (modifiers) return Error("'" + name + "' takes no instruction modifier");
  const bool bV2Name = name == "texld" || name == "texldp";
  // One comparison refuses both mismatches: texld and texldp before ps_2_0, and tex, texcoord and
  // texbem from ps_2_0 on.
  if (bV2Name != (m_major >= 2)) return Error("'" + name + "' is not an instruction of this shader version");
  const std::size_t wanted = name == "texbem" ? 2 : (bV2Name ? 3 : 1);
  if (operands.size() != wanted) return Error("'" + name + "' needs " + std::to_string(wanted) + " operands");
  SRegister dest;
  DWORD mask = 0;
  if (!ParseDestination(operands[0], dest, mask)) return false;
  if (bV2Name) {
    // The message is given at the 33rd instruction and not again for later ones; that one error is
    // enough to make Assemble fail.
    if (++m_texSlots > 32) {
      if (m_texSlots == 33) Error("too many texture instructions: more than 32");
      return false;
    }
    if (dest.type != REG_TEMP) return Error("'" + name + "' writes a temporary register r#");
    SRegister coordinate, sampler;
    DWORD swizzle = 0, modifier = 0;
    if (!ParseSource(operands[1], coordinate, swizzle, modifier)) return false;
    // The coordinate token is written below with the identity swizzle and no modifier, so an
    // operand that asks for either has to be refused here or it would be lost silently.
    if ((coordinate.type != REG_TEXTURE && coordinate.type != REG_TEMP) || swizzle != kIdentitySwizzle || modifier) {
      return Error("'" + name + "' reads its coordinate from a whole t# or r#");
    }
    if (coordinate.type == REG_TEXTURE && !(m_declared & DeclaredBit(coordinate))) {
      return Error("'" + std::string(operands[1]) + "' is not declared");
    }
    if (!ParseSource(operands[2], sampler, swizzle, modifier)) return false;
    if (sampler.type != REG_SAMPLER || swizzle != kIdentitySwizzle || modifier) return Error("'" + name + "' samples through an s#");
    // The same bit that DeclaredBit gives for a sampler.
    if (!(m_declared & (1u << (16 + sampler.number)))) return Error("sampler '" + std::string(operands[2]) + "' is not declared");
    // This check comes before the destination is marked as written, so "texld r0, r0, s0" with an
    // unwritten r0 still warns. Marking the coordinate as written afterwards keeps the warning
    // from repeating.
    if (coordinate.type == REG_TEMP && (m_tempWritten[coordinate.number] & 0xF) != 0xF) {
      m_messages.Warning(m_pLine->strFile, m_pLine->nLine, "r" + std::to_string(coordinate.number) + " is read before it is written");
      m_tempWritten[coordinate.number] = 0xF;
    }
    m_tempWritten[dest.number] |= mask;
    // texldp shares its opcode with texld and differs by the project flag. The length of 3 stands
    // for destination, coordinate and sampler.
    m_tokens.push_back(OP_TEX | (3u << kLengthShift) | (name == "texldp" ? kTexldProject : 0));
    m_tokens.push_back(RegisterToken(dest.type, dest.number) | (mask << kMaskShift));
    m_tokens.push_back(RegisterToken(coordinate.type, coordinate.number) | (kIdentitySwizzle << kSwizzleShift));
    m_tokens.push_back(RegisterToken(sampler.type, sampler.number) | (kIdentitySwizzle << kSwizzleShift));
    return true;
  }
  if (dest.type != REG_TEXTURE || mask != 0xF) return Error("'" + name + "' writes a whole texture register t#");
  // m_slots leaves zero once an arithmetic instruction has taken a slot, and texture instructions
  // of ps_1_x do not raise it, so it tells whether the arithmetic part has begun.
  if (m_slots > 0) return Error("texture instructions come before the arithmetic ones in ps_1_x");
  if (m_texLoaded & (1u << dest.number)) return Error("'" + std::string(operands[0]) + "' is loaded twice");
  const WORD opcode = name == "tex" ? OP_TEX : (name == "texcoord" ? OP_TEXCOORD : OP_TEXBEM);
  DWORD source = 0;
  if (opcode == OP_TEXBEM) {
    SRegister from;
    DWORD swizzle = 0, modifier = 0;
    if (!ParseSource(operands[1], from, swizzle, modifier)) return false;
    // "texbem t1, t0" needs an earlier instruction that loaded t0; the lower number and the loaded
    // bit are both required.
    if (from.type != REG_TEXTURE || swizzle != kIdentitySwizzle || modifier || from.number >= dest.number ||
        !(m_texLoaded & (1u << from.number))) {
      return Error("texbem reads a texture register loaded before its own");
    }
    source = RegisterToken(from.type, from.number) | (kIdentitySwizzle << kSwizzleShift);
  }
  // Marked after all checks have passed, so a refused instruction does not count as a load.
  m_texLoaded |= 1u << dest.number;
  // Version 1 instruction tokens carry no length, so the opcode stands alone here.
  m_tokens.push_back(opcode);
  m_tokens.push_back(RegisterToken(dest.type, dest.number) | (0xFu << kMaskShift));
  // Zero means the instruction has no source operand. A real source token cannot be zero, as it
  // contains the identity swizzle.
  if (source) m_tokens.push_back(source);
  return true;
}

// Handles one line after the version. It strips a co-issue plus and the result modifiers from the
// name, then branches to declarations, constant definitions, texture instructions or the
// table-driven arithmetic path. An error leaves the line early; Assemble goes on with the next
// one.
bool CAssembler::Instruction(const SShaderSourceLine& line) {
  std::string_view text = ShaderTrim(line.strText);
  // ps_1_x: "+" issues the instruction together with the one before.
  bool bCoIssue = false;
  if (!m_bVertex && !text.empty() && text.front() == '+') {
    if (m_major >= 2) return Error("ps_2_0 has no co-issued instructions");
    if (!m_bCanCoIssue) return Error("'+' needs an arithmetic instruction before it");
    bCoIssue = true;
    text = ShaderTrim(text.substr(1));
  }
  std::size_t nameEnd = 0;
  while (nameEnd < text.size() && !std::isspace(static_cast<unsigned char>(text[nameEnd]))) ++nameEnd;
  std::string name = LowerShaderText(text.substr(0, nameEnd));
  const std::vector<std::string_view> operands = SplitOperands(text.substr(nameEnd));
  const bool bV2 = m_major >= 2;
  // Builds the instruction token. The length, counted in parameter tokens after it, is written
  // from version 2 on; in version 1 that field stays 0.
  auto instruction = [&](DWORD opcode, std::size_t length) {
    return static_cast<DWORD>(opcode | (bV2 ? (static_cast<DWORD>(length) << kLengthShift) & kLengthMask : 0) |
                              (bCoIssue ? kCoIssueBit : 0));
  };
  // Cleared once the check for a plus is done. Declarations, definitions, texture instructions and
  // refused lines thus leave it false, and only an accepted arithmetic instruction sets it again
  // at the end.
  m_bCanCoIssue = false;
  // Pixel-shader result modifiers written after the name: _sat everywhere,
  // _x2, _x4 and _d2 in ps_1_x, _pp in ps_2_0.
  DWORD resultModifier = 0, resultScale = 0;
  // Declarations are left out because their underscore belongs to the name, as in dcl_2d.
  if (!m_bVertex && name.rfind("dcl", 0) != 0) {
    std::size_t at = name.find('_');
    const std::string modifiers = at == std::string::npos ? std::string() : name.substr(at);
    if (at != std::string::npos) name.resize(at);
    // Walks the parts between underscores: "mul_x2_sat" leaves the name "mul" and yields "x2",
    // then "sat". Each pass moves i to the next underscore or to the end.
    for (std::size_t i = 0; i < modifiers.size();) {
      std::size_t next = modifiers.find('_', i + 1);
      if (next == std::string::npos) next = modifiers.size();
      const std::string modifier = modifiers.substr(i + 1, next - i - 1);
      if (modifier == "sat") {
        resultModifier |= kDstModSaturate;
      } else if (modifier == "pp" && m_major >= 2) {
        resultModifier |= 2;
      } else if ((modifier == "x2" || modifier == "x4" || modifier == "d2") && m_major < 2 && resultScale == 0) {
        // The scale is a power of two in a signed four-bit field: 1 doubles, 2 gives four times,
        // and 15 is -1, which halves. A second scale on the same instruction falls through to the
        // error below.
        resultScale = modifier == "x2" ? 1 : (modifier == "x4" ? 2 : 15);
      } else {
        return Error("unknown instruction modifier '_" + modifier + "'");
      }
      i = next;
    }
  }

  if (name.rfind("dcl", 0) == 0 && m_bVertex) {
    // The position in this list is the usage code put into the token, in the order of D3DDECLUSAGE
    // (position 0, texcoord 5, color 10). Reordering or inserting names would change the output.
    static const char* const usages[] = {"position", "blendweight", "blendindices", "normal", "psize", "texcoord",
                                         "tangent", "binormal", "tessfactor", "positiont", "color", "fog", "depth", "sample"};
    if (name.size() < 5 || name[3] != '_') return Error("dcl needs a usage, as in dcl_position");
    std::string usage = name.substr(4);
    DWORD index = 0;
    // Trailing digits are the usage index: "texcoord3" splits into "texcoord" and 3, and a usage
    // without digits has index 0. Two digits at most are let through to atoi, and values above 15
    // are refused.
    std::size_t digits = usage.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(usage[digits - 1]))) --digits;
    if (digits < usage.size()) {
      if (usage.size() - digits > 2) return Error("usage index too large in '" + name + "'");
      index = static_cast<DWORD>(std::atoi(usage.c_str() + digits));
      if (index > 15) return Error("usage index too large in '" + name + "'");
      // Cut off after the index has been read, since atoi works on the same string.
      usage.resize(digits);
    }
    // A value that no usage has, as the list ends at 13, so it can mark an unknown name.
    DWORD usageCode = 0xFF;
    for (DWORD i = 0; i < sizeof(usages) / sizeof(usages[0]); ++i) {
      if (usage == usages[i]) usageCode = i;
    }
    if (usageCode == 0xFF) return Error("unknown declaration usage '" + usage + "'");
    if (operands.size() != 1) return Error(name + " needs one register");
    SRegister reg;
    DWORD mask = 0;
    if (!ParseDestination(operands[0], reg, mask)) return false;
    if (reg.type != REG_INPUT) return Error(name + " declares an input register v#");
    m_tokens.push_back(instruction(OP_DCL, 2));
    m_tokens.push_back(DeclToken(usageCode, index));
    m_tokens.push_back(RegisterToken(reg.type, reg.number) | (mask << kMaskShift));
    return true;
  }
  if (name.rfind("dcl", 0) == 0) return PixelDeclaration(name, operands);
  // def puts four floats into a c#, defi four integers into an i#, defb one boolean into a b#. The
  // values follow the register token directly in the stream.
  if (name == "def" || name == "defi" || name == "defb") {
    const bool bFloat = name == "def", bInt = name == "defi";
    const std::size_t values = name == "defb" ? 1 : 4;
    if (!bFloat && !bV2) return Error("'" + name + "' is not an instruction of this shader version");
    if (operands.size() != values + 1) return Error(name + " needs a register and " + std::to_string(values) + " values");
    SRegister reg;
    DWORD mask = 0;
    if (!ParseDestination(operands[0], reg, mask)) return false;
    const DWORD wanted = bFloat ? REG_CONST : (bInt ? REG_CONSTINT : REG_CONSTBOOL);
    if (reg.type != wanted || mask != 0xF) return Error(name + " defines a register of the wrong kind: '" + std::string(operands[0]) + "'");
    // Tokens are pushed before the values are parsed. If a value then fails, a partial instruction
    // stays in m_tokens, but Assemble hands out no tokens after an error.
    m_tokens.push_back(instruction(bFloat ? OP_DEF : (bInt ? OP_DEFI : OP_DEFB), values + 1));
    m_tokens.push_back(RegisterToken(reg.type, reg.number) | (0xFu << kMaskShift));
    for (std::size_t i = 1; i <= values; ++i) {
      const std::string value(operands[i]);
      char* pEnd = nullptr;
      DWORD token = 0;
      if (bFloat) {
        // An f after the number is accepted, so 1.0f and 1.0 are equal. What remains after that
        // must be the end of the text, which the shared check below tests.
        const float f = std::strtof(value.c_str(), &pEnd);
        if (pEnd && (*pEnd == 'f' || *pEnd == 'F')) ++pEnd;
        // Infinities, NaNs and values beyond the float range are no constants.
        if (!std::isfinite(f)) return Error("value out of range: '" + value + "'");
        // The token is the bit pattern of the float, not a converted number: 1.0 becomes
        // 0x3F800000.
        std::memcpy(&token, &f, 4);
      } else if (bInt) {
        // Base 10 only: "0x10" stops at the x and is refused below as malformed.
        const long v = std::strtol(value.c_str(), &pEnd, 10);
        if (v < -2147483647L - 1 || v > 2147483647L) return Error("value out of range: '" + value + "'");
        token = static_cast<DWORD>(static_cast<std::int32_t>(v));
      } else {
        const std::string lower = LowerShaderText(value);
        if (lower != "true" && lower != "false") return Error("defb needs true or false, found '" + value + "'");
        token = lower == "true" ? 1 : 0;
        // Points at the terminating zero, so that the check shared with the numeric kinds passes.
        pEnd = const_cast<char*>(value.c_str()) + value.size();
      }
      if (value.empty() || !pEnd || *pEnd != '\0') return Error("malformed value '" + value + "'");
      m_tokens.push_back(token);
    }
    return true;
  }

  const SOpInfo* pOp = nullptr;
  if (m_bVertex) {
    pOp = FindOp(name.c_str());
    if (!pOp) return Error("unknown instruction '" + name + "'");
    // Pixel shaders need no such test, since PixelOp already chooses by version.
    if (pOp->minMajor > m_major) return Error("'" + name + "' is not an instruction of vs_1_1");
  } else {
    pOp = PixelOp(name);
    if (!pOp && (name == "tex" || name == "texcoord" || name == "texbem" || name == "texld" || name == "texldp")) {
      return TextureInstruction(name, operands, resultModifier | resultScale, bCoIssue);
    }
    if (!pOp) return Error("unknown instruction '" + name + "'");
  }
  // The count must match before going on, because operands is indexed below without further
  // checks.
  if (operands.size() != static_cast<std::size_t>(pOp->nDst + pOp->nSrc)) {
    return Error("'" + name + "' needs " + std::to_string(pOp->nDst + pOp->nSrc) + " operands");
  }
  const int nSlots = bCoIssue ? 0 : pOp->slots;  // a co-issued pair takes one slot
  m_slots += nSlots;
  if (m_slots > m_maxSlots) {
    const int nBefore = m_slots - nSlots;
    // Reported by the instruction that crosses the limit and not by later ones. With 8 slots, a
    // ninth one-slot instruction has 8 before it and reports; a tenth has 9 before it and just
    // fails.
    if (nBefore <= m_maxSlots) Error("too many instructions: more than " + std::to_string(m_maxSlots) + " slots");
    return false;
  }

  // Collected apart from m_tokens, because the instruction token stands in front and needs the
  // final number of parameters.
  std::vector<DWORD> body;
  DWORD destMask = 0xF;
  SRegister dest;
  if (pOp->nDst) {
    if (!ParseDestination(operands[0], dest, destMask)) return false;
    const bool bAddr = m_bVertex && dest.type == REG_ADDR;
    const bool bWritable = dest.type == REG_TEMP || (!m_bVertex && dest.type == REG_COLOROUT) ||
                           (m_bVertex && (dest.type == REG_RASTOUT || dest.type == REG_ATTROUT ||
                                          dest.type == REG_TEXCRDOUT || bAddr));
    if (!bWritable) return Error("register '" + std::string(operands[0]) + "' cannot be written");
    if (bAddr && m_major < 2 && pOp->opcode != OP_MOV) return Error("a0 is written only by mov in vs_1_1");
    if (bAddr && m_major >= 2 && pOp->opcode != OP_MOVA) return Error("a0 is written only by mova in vs_2_0");
    if (pOp->opcode == OP_MOVA && !bAddr) return Error("mova writes the address register a0");
    if (bAddr && m_major < 2 && destMask != 0x1) return Error("vs_1_1 writes a0.x only");
    if (pOp->kind == KIND_MATRIX) {
      // The mask has one component per matrix row, as each row yields one result: m3x2 needs .xy,
      // m4x3 and m3x3 need .xyz, the others .xyzw.
      const DWORD wanted = pOp->opcode == OP_M3x2 ? 0x3 : ((pOp->opcode == OP_M4x3 || pOp->opcode == OP_M3x3) ? 0x7 : 0xF);
      if (destMask != wanted) return Error("'" + name + "' needs the write mask ." + std::string("xyzw").substr(0, pOp->matrixRows));
    }
    body.push_back(RegisterToken(dest.type, dest.number) | (destMask << kMaskShift) | (resultModifier << kDstModShift) |
                   (resultScale << kDstScaleShift));
  } else if (resultModifier || resultScale) {
    return Error("'" + name + "' writes nothing to modify");
  }
  std::vector<SRegister> constants;  // distinct constant registers read
  for (int s = 0; s < pOp->nSrc; ++s) {
    SRegister reg;
    DWORD swizzle = 0;
    DWORD modifier = kSrcModNone;
    if (!ParseSource(operands[pOp->nDst + s], reg, swizzle, modifier)) return false;
    if (pOp->kind == KIND_FLOW) {
      // rep takes its count from an integer constant, the if instruction its condition from a
      // boolean one. These kinds are refused as operands of ordinary instructions by the check
      // below.
      const DWORD wanted = pOp->opcode == OP_REP ? REG_CONSTINT : REG_CONSTBOOL;
      if (reg.type != wanted || modifier != kSrcModNone) return Error("'" + name + "' needs " + (pOp->opcode == OP_REP ? "an i#" : "a b#") + " register");
    } else {
      const bool bReadable = reg.type == REG_TEMP || reg.type == REG_INPUT || reg.type == REG_CONST || (!m_bVertex && reg.type == REG_TEXTURE);
      if (!bReadable) return Error("register '" + std::string(operands[pOp->nDst + s]) + "' cannot be read");
      if (!m_bVertex && m_major < 2 && reg.type == REG_TEXTURE && !(m_texLoaded & (1u << reg.number))) {
        return Error("'" + std::string(operands[pOp->nDst + s]) + "' is read but never loaded");
      }
      if (!m_bVertex && m_major >= 2 && (reg.type == REG_TEXTURE || reg.type == REG_INPUT) && !(m_declared & DeclaredBit(reg))) {
        return Error("'" + std::string(operands[pOp->nDst + s]) + "' is not declared");
      }
      if (pOp->kind == KIND_MATRIX && s == 1 && reg.type != REG_CONST) {
        return Error("'" + name + "' reads its matrix from constant registers");
      }
      // The rows lie in consecutive constants, so the last must still exist: four rows from c252
      // end at c255 and pass, from c253 they do not. A relative start is not checked, as it
      // depends on a0.
      if (pOp->kind == KIND_MATRIX && s == 1 && !reg.bRelative && reg.number + pOp->matrixRows > 256) {
        return Error("matrix rows beyond the last constant register");
      }
    }
    if (reg.type == REG_CONST) {
      bool bSeen = false;
      for (const SRegister& seen : constants) {
        // c1 and c[a0.x+1] count as two registers. The component of a0 is not compared; the limits
        // that use this list apply to version 1, where it can only be x.
        bSeen = bSeen || (seen.number == reg.number && seen.bRelative == reg.bRelative);
      }
      if (!bSeen) constants.push_back(reg);
    }
    if (reg.type == REG_TEMP) {
      // Looks only at what the instruction really reads: "mov r0.x, r1.y" needs just r1.y, so an
      // unwritten r1.x gives no warning.
      const DWORD wanted = SwizzledComponents(swizzle, ChannelsRead(*pOp, s, destMask));
      const DWORD missing = wanted & ~m_tempWritten[reg.number];
      if (missing) {
        std::string components;
        for (int i = 0; i < 4; ++i) {
          if (missing & (1u << i)) components += "xyzw"[i];
        }
        m_messages.Warning(m_pLine->strFile, m_pLine->nLine,
                           "r" + std::to_string(reg.number) + "." + components + " is read before it is written");
        m_tempWritten[reg.number] |= missing;  // warn once
      }
    }
    body.push_back(RegisterToken(reg.type, reg.number) | (swizzle << kSwizzleShift) | (modifier << kSrcModShift) |
                   (reg.bRelative ? kRelativeBit : 0));
    // From version 2 on a relative operand is followed by a token naming a0 and its component,
    // replicated over the swizzle (y gives 0x55). It is part of body and so counts in the length.
    // Version 1 has the flag alone, with a0.x implied.
    if (reg.bRelative && bV2) {
      const DWORD c = static_cast<DWORD>(reg.relComponent);
      body.push_back(RegisterToken(REG_ADDR, 0) | ((c | (c << 2) | (c << 4) | (c << 6)) << kSwizzleShift));
    }
  }
  if (m_bVertex && m_major < 2 && constants.size() > 1) return Error("an instruction of vs_1_1 reads one constant register only");
  // Marked after the sources have been looked at, so "add r0, r0, c0" still warns about an r0 that
  // was not written before.
  if (pOp->nDst && dest.type == REG_TEMP) m_tempWritten[dest.number] |= destMask;
  if (pOp->opcode == OP_REP || pOp->opcode == OP_IF) {
    // rep and if share one stack, so the limit of 4 covers both mixed together.
    if (m_flow.size() >= 4) return Error("flow control nested more than 4 deep");
    m_flow.push_back(pOp->opcode);
  }
  if (pOp->opcode == OP_ELSE) {
    if (m_flow.empty() || m_flow.back() != OP_IF) return Error("else without if");
    // Replaces the if instead of adding a level, so the matching endif closes both parts and a
    // second else finds no if.
    m_flow.back() = OP_ELSE;
  }
  if (pOp->opcode == OP_ENDREP || pOp->opcode == OP_ENDIF) {
    const bool bRep = pOp->opcode == OP_ENDREP;
    // endrep needs an open rep; endif accepts an open if or else. The test for an empty stack has
    // to come first, because back() is undefined on an empty vector.
    if (m_flow.empty() || (m_flow.back() == OP_REP) != bRep) return Error("'" + name + "' without " + (bRep ? "rep" : "if"));
    m_flow.pop_back();
  }
  if (!m_bVertex && m_major < 2 && constants.size() > 2) return Error("an instruction of ps_1_x reads two constant registers at most");
  m_tokens.push_back(instruction(pOp->opcode, body.size()));
  m_tokens.insert(m_tokens.end(), body.begin(), body.end());
  // The next line may start with a plus only after an arithmetic instruction that was not itself
  // co-issued, so pairs cannot grow to three. nop does not open a pair.
  m_bCanCoIssue = !m_bVertex && m_major < 2 && !bCoIssue && pOp->opcode != OP_NOP;
  return true;
}

// Runs the lines in order and writes to tokens only on success; otherwise the caller's vector is
// left as it was.
bool CAssembler::Assemble(const std::vector<SShaderSourceLine>& lines, std::vector<DWORD>& tokens) {
  // The message list is shared with the preprocessor and may not be empty, so success means that
  // the count has not risen since this point.
  const int nBefore = m_messages.GetErrorCount();
  bool bVersion = false;
  for (const SShaderSourceLine& line : lines) {
    m_pLine = &line;
    if (!bVersion) {
      // Without a version there is no register table to parse against, so this error ends the run
      // at once.
      if (!Version(line)) return false;
      bVersion = true;
      continue;
    }
    // The result is ignored on purpose: the error count decides at the end, and the remaining
    // lines still get their messages.
    Instruction(line);
  }
  if (!bVersion) {
    m_messages.Error(lines.empty() ? "memory" : lines.back().strFile, lines.empty() ? 1 : lines.back().nLine,
                     "shader version expected, the text is empty");
    return false;
  }
  // A rep or if still open has no line of its own to report, so the last line is named. There is
  // one at this point, as the version has been read.
  if (!m_flow.empty()) m_messages.Error(lines.back().strFile, lines.back().nLine, "flow control not closed");
  if (m_messages.GetErrorCount() != nBefore) return false;
  m_tokens.push_back(kEndToken);
  tokens = std::move(m_tokens);
  return true;
}

}  // namespace

// Returns a zero-filled buffer with one reference, owned by the caller. On failure *buffer is
// null.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // If allocating the bytes throws inside the constructor, the language frees the object itself
  // and *buffer keeps its null.
  try {
    *buffer = new CD3DXBuffer(size);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Both outputs are optional and set to null before any check. Flags other than 0, or a length
// without text, give D3DERR_INVALIDCALL. Source that does not assemble gives D3DXERR_INVALIDDATA,
// with the reasons in errors. The caller releases the buffers it receives.
HRESULT D3DXAssembleShader(LPCSTR text, UINT length, const D3DXMACRO* macros, ID3DXInclude* include, DWORD flags,
                           ID3DXBuffer** shader, ID3DXBuffer** errors) {
  if (shader) *shader = nullptr;
  if (errors) *errors = nullptr;
  if ((!text && length) || flags != 0) return D3DERR_INVALIDCALL;
  std::string_view source(text ? text : "", text ? length : 0);

  CShaderMessages messages;
  std::vector<SShaderSourceLine> lines;
  std::vector<DWORD> tokens;
  bool bOk = false;
  try {
    CD3DXShaderPreprocessor preprocessor(macros, include, messages);
    // The assembler runs only if both steps before it succeed; otherwise bOk stays false and the
    // messages collected so far explain why.
    if (ShaderCutAtZero(source, "memory", messages) && preprocessor.Run(source, "memory", lines)) {
      CAssembler assembler(messages);
      bOk = assembler.Assemble(lines, tokens);
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Done before the result is looked at, so a failing call still delivers its messages, and a
  // successful one can return S_OK with warnings in errors.
  if (errors && !messages.IsEmpty()) {
    const std::string& strText = messages.GetText();
    // The extra byte copies the terminating zero, so the buffer can be read as a C string.
    const HRESULT hr = MakeBuffer(strText.c_str(), strText.size() + 1, errors);
    if (FAILED(hr)) return hr;
  }
  if (!bOk) return D3DXERR_INVALIDDATA;
  if (shader) {
    const HRESULT hr = MakeBuffer(tokens.data(), tokens.size() * sizeof(DWORD), shader);
    if (FAILED(hr)) {
      // The message buffer may already exist here. It is released and nulled, so that a call
      // failing for lack of memory leaves the caller nothing to release.
      if (errors && *errors) {
        (*errors)->Release();
        *errors = nullptr;
      }
      return hr;
    }
  }
  return S_OK;
}
