/*
 * Turns shader assembly text into a list of macro-expanded lines, each tagged with its file name
 * and line number. Run starts RunFile on the main text; RunFile joins and strips each line, then
 * hands it to Directive or expands and appends it. Directive calls RunFile again for an include,
 * so nested files share one macro table, one byte total and one message log, while each file keeps
 * its own stack of open conditions. Conditions pass through Expand before CExpression evaluates
 * them. A bad line is logged and the rest still read, so one pass can report several errors.
 */
#include "platform/d3d9/D3DXShaderPreprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstring>

void CShaderMessages::Add(const std::string& strFile, int nLine, const char* pszKind, const std::string& strText) {
  m_strText += strFile + "(" + std::to_string(nLine) + "): " + pszKind + ": " + strText + "\n";
}

// Only errors are counted. Run compares this count before and after its work, so a warning never
// makes it fail.
void CShaderMessages::Error(const std::string& strFile, int nLine, const std::string& strText) {
  Add(strFile, nLine, "error", strText);
  ++m_nErrors;
}

void CShaderMessages::Warning(const std::string& strFile, int nLine, const std::string& strText) {
  Add(strFile, nLine, "warning", strText);
}

namespace {

// The cast matters: a char above 0x7F can be negative, and passing a negative value other than EOF
// to the cctype functions is undefined.
bool IsNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Recursive-descent evaluation; arithmetic wraps as unsigned so that no
// input overflows.
class CExpression {
 public:
  CExpression(std::string_view text, bool bZero) : m_text(text), m_bZero(bZero) {}

  // Succeeds only if the whole text was consumed: "1 2" parses the 1 and then fails on the '2'.
  // After a failure value is meaningless, so callers must test the result first.
  bool Evaluate(long long& value, std::string& strError) {
    value = Binary(0);
    Skip();
    if (m_strError.empty() && m_pos != m_text.size()) m_strError = "unexpected '" + std::string(1, m_text[m_pos]) + "' in expression";
    strError = m_strError;
    return m_strError.empty();
  }

 private:
  void Skip() {
    while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
  }
  bool Accept(std::string_view op) {
    Skip();
    if (m_text.substr(m_pos, op.size()) != op) return false;
    m_pos += op.size();
    return true;
  }
  // Keeps the first error and jumps to the end of the text, so every pending loop up the recursion
  // finds no more operators and unwinds. The 0 it returns can cause a follow-on complaint, such as
  // division by zero, which the first-error rule hides.
  long long Fail(const std::string& strError) {
    if (m_strError.empty()) m_strError = strError;
    m_pos = m_text.size();
    return 0;
  }

  long long Primary() {
    // Parentheses and unary operators recurse through here, so this count bounds the stack used by
    // input such as a long run of '(' or '!'. SLeave lowers it again on each return path below.
    if (++m_nDepth > 256) return Fail("expression nested too deeply");
    struct SLeave {
      int& n;
      ~SLeave() { --n; }
    } leave{m_nDepth};
    Skip();
    if (m_pos >= m_text.size()) return Fail("expression expected");
    const char c = m_text[m_pos];
    if (Accept("(")) {
      // Restarts at the lowest precedence, so any operator may stand inside the parentheses.
      const long long value = Binary(0);
      if (!Accept(")")) return Fail("')' expected");
      return value;
    }
    // Unary operators take a Primary as operand and so bind tighter than every binary one: "!0 ==
    // 1" is (!0) == 1, which gives 1.
    if (Accept("!")) return Primary() == 0 ? 1 : 0;
    if (Accept("~")) return static_cast<long long>(~static_cast<unsigned long long>(Primary()));
    if (Accept("-")) return static_cast<long long>(0ull - static_cast<unsigned long long>(Primary()));
    if (Accept("+")) return Primary();
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = m_pos;
      while (end < m_text.size() && IsNameChar(m_text[end])) ++end;
      // The token is taken whole, letters included, so that a bad digit is reported with its full
      // number. Suffixes go first: "0x1FUL" becomes "0x1F", base 16, value 31. "010" is octal 8,
      // and "08" fails because the digit 8 is not below the base.
      std::string number(m_text.substr(m_pos, end - m_pos));
      while (!number.empty() && (number.back() == 'u' || number.back() == 'U' || number.back() == 'l' || number.back() == 'L')) number.pop_back();
      unsigned long long value = 0;
      int base = 10;
      std::size_t i = 0;
      if (number.size() > 1 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X')) {
        base = 16;
        i = 2;
        if (number.size() == 2) return Fail("malformed number '" + number + "'");
      } else if (number.size() > 1 && number[0] == '0') {
        base = 8;
        i = 1;
      }
      for (; i < number.size(); ++i) {
        const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(number[i])));
        // 99 is above every base, so a character that is no digit fails the same test as a digit
        // too large for the base.
        int digit = std::isdigit(static_cast<unsigned char>(d)) ? d - '0' : (d >= 'a' && d <= 'f' ? d - 'a' + 10 : 99);
        if (digit >= base) return Fail("malformed number '" + number + "'");
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
      }
      m_pos = end;
      return static_cast<long long>(value);
    }
    if (IsNameStart(c)) {
      std::size_t end = m_pos;
      while (end < m_text.size() && IsNameChar(m_text[end])) ++end;
      const std::string name(m_text.substr(m_pos, end - m_pos));
      m_pos = end;
      // Macros were replaced before evaluation, so a name still here is undefined. In #if and
      // #elif it counts as 0, as in C.
      if (m_bZero) return 0;
      return Fail("unknown name '" + name + "' in expression");
    }
    return Fail("unexpected '" + std::string(1, c) + "' in expression");
  }

  // Binary operators by precedence level, lowest first.
  long long Binary(int level) {
    static const std::vector<std::vector<const char*>> levels = {
        {"||"}, {"&&"}, {"|"}, {"^"}, {"&"}, {"==", "!="}, {"<=", ">=", "<", ">"}, {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};
    if (level == static_cast<int>(levels.size())) return Primary();
    long long left = Binary(level + 1);
    for (;;) {
      const char* pszFound = nullptr;
      for (const char* pszOp : levels[level]) {
        Skip();
        const std::string_view op(pszOp);
        if (m_text.substr(m_pos, op.size()) != op) continue;
        // '|' and '&' are not the first half of '||' and '&&', '<' not of '<<'.
        const std::size_t after = m_pos + op.size();
        // A lower level sees the text before a higher one has claimed a longer operator, so a
        // one-character match must look ahead. For "1 || 0" the '|' level sees "||" and leaves it
        // for level 0.
        if (op.size() == 1 && after < m_text.size() && (m_text[after] == op[0] || (op[0] == '<' && m_text[after] == '=') ||
                                                        (op[0] == '>' && m_text[after] == '='))) {
          continue;
        }
        if ((op == "<" || op == ">") && after < m_text.size() && (m_text[after] == '<' || m_text[after] == '>')) continue;
        pszFound = pszOp;
        m_pos = after;
        break;
      }
      // m_pos has moved past an operator only when pszFound is set, so returning here leaves any
      // other operator in place for the caller's level.
      if (!pszFound || !m_strError.empty()) return left;
      const long long right = Binary(level + 1);
      const std::string op(pszFound);
      const unsigned long long a = static_cast<unsigned long long>(left), b = static_cast<unsigned long long>(right);
      if (op == "||") left = (left || right) ? 1 : 0;
      else if (op == "&&") left = (left && right) ? 1 : 0;
      else if (op == "|") left = static_cast<long long>(a | b);
      else if (op == "^") left = static_cast<long long>(a ^ b);
      else if (op == "&") left = static_cast<long long>(a & b);
      else if (op == "==") left = left == right;
      else if (op == "!=") left = left != right;
      else if (op == "<=") left = left <= right;
      else if (op == ">=") left = left >= right;
      else if (op == "<") left = left < right;
      else if (op == ">") left = left > right;
      else if (op == "<<") left = static_cast<long long>(a << (b & 63));
      else if (op == ">>") left = left >> (b & 63);
      else if (op == "+") left = static_cast<long long>(a + b);
      else if (op == "-") left = static_cast<long long>(a - b);
      else if (op == "*") left = static_cast<long long>(a * b);
      else {
        if (right == 0) return Fail("division by zero in expression");
        // The smallest long long divided by -1 does not fit and can trap, so -1 is handled apart:
        // the quotient is a wrapping negation and the remainder is 0.
        if (right == -1) left = op == "/" ? static_cast<long long>(0ull - a) : 0;
        else left = op == "/" ? left / right : left % right;
      }
    }
  }

  std::string_view m_text;
  bool m_bZero;
  std::size_t m_pos = 0;
  int m_nDepth = 0;
  std::string m_strError;
};

// Removes ';' and '//' comments.
std::string StripComment(std::string_view line) {
  std::size_t end = line.size();
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A single '/' is kept, because it is the division operator in conditions.
    if (line[i] == ';' || (line[i] == '/' && i + 1 < line.size() && line[i + 1] == '/')) {
      end = i;
      break;
    }
  }
  return std::string(line.substr(0, end));
}

}  // namespace

// Returns a view into the caller's text, which must outlive the result.
std::string_view ShaderTrim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool ShaderCutAtZero(std::string_view& text, const std::string& strFile, CShaderMessages& messages) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string_view::npos) return true;
  const std::string_view rest = text.substr(nul);
  text = text.substr(0, nul);
  if (rest.find_first_not_of('\0') == std::string_view::npos) return true;
  const int nLine = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  messages.Error(strFile, nLine, "text after a zero byte");
  return false;
}

bool ShaderEvaluateExpression(std::string_view text, bool bIdentifiersAreZero, long long& value, std::string& strError) {
  CExpression expression(text, bIdentifiersAreZero);
  return expression.Evaluate(value, strError);
}

CD3DXShaderPreprocessor::CD3DXShaderPreprocessor(const D3DXMACRO* macros, ID3DXInclude* include,
                                                 CShaderMessages& messages)
    : m_pInclude(include), m_messages(messages) {
  // A null macros list defines nothing, and a null Definition gives an empty value. If a name
  // occurs twice, the later entry wins, through Define.
  for (; macros && macros->Name; ++macros) Define(macros->Name, macros->Definition ? macros->Definition : "");
}

// The pointer refers to an entry of m_macros, so do not hold it across Define or Undefine. Expand
// can hold one through its recursion because it is const and changes no macro.
const CD3DXShaderPreprocessor::SMacro* CD3DXShaderPreprocessor::FindMacro(std::string_view name) const {
  for (const SMacro& macro : m_macros) {
    if (macro.strName == name) return &macro;
  }
  return nullptr;
}

void CD3DXShaderPreprocessor::Define(const std::string& strName, const std::string& strValue) {
  // Removing the old entry first keeps one entry per name, so a redefinition replaces the value
  // without a message.
  Undefine(strName);
  m_macros.push_back({strName, std::string(ShaderTrim(strValue))});
}

void CD3DXShaderPreprocessor::Undefine(const std::string& strName) {
  std::erase_if(m_macros, [&](const SMacro& macro) { return macro.strName == strName; });
}

// Copies text to out token by token and replaces macro names by their own expansion. active lists
// the macros being expanded at this moment, outermost first. On failure out holds a partial result
// that must not be used.
bool CD3DXShaderPreprocessor::Expand(std::string_view text, std::vector<std::string>& active, std::string& out,
                                     std::string& strError) const {
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
      // A number with its suffixes and fraction is one token.
      std::size_t end = i + 1;
      while (end < text.size() && (IsNameChar(text[end]) || text[end] == '.')) ++end;
      out.append(text.substr(i, end - i));
      i = end;
    } else if (IsNameStart(c) && (i == 0 || text[i - 1] != '.')) {
      std::size_t end = i + 1;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      const std::string_view name = text.substr(i, end - i);
      const SMacro* pMacro = FindMacro(name);
      if (!pMacro) {
        out.append(name);
      } else {
        // Only a macro inside its own expansion is refused. With A defined as B and B as A,
        // expanding A fails at the inner A; "A A" is fine, since the name is popped after each
        // use.
        if (std::find(active.begin(), active.end(), name) != active.end()) {
          strError = "macro '" + std::string(name) + "' refers to itself";
          return false;
        }
        if (static_cast<int>(active.size()) >= kShaderMaxMacroDepth) {
          strError = "macro expansion nested too deeply";
          return false;
        }
        active.emplace_back(name);
        const bool bOk = Expand(pMacro->strValue, active, out, strError);
        active.pop_back();
        if (!bOk) return false;
      }
      i = end;
    } else if (IsNameStart(c)) {
      // A swizzle or mask after '.', never a macro.
      std::size_t end = i + 1;
      while (end < text.size() && IsNameChar(text[end])) ++end;
      out.append(text.substr(i, end - i));
      i = end;
    } else {
      out.push_back(c);
      ++i;
    }
    // out is shared by all nested calls, so this limits the total length and stops macros that
    // double their output at each level.
    if (out.size() > kShaderMaxLineLength) {
      strError = "macro expansion too long";
      return false;
    }
  }
  return true;
}

bool CD3DXShaderPreprocessor::Run(std::string_view text, const std::string& strName,
                                  std::vector<SShaderSourceLine>& lines) {
  // The result depends on errors added by this call alone, not on ones already in the log. Lines
  // gathered before an error stay in lines even when the result is false.
  const int nBefore = m_messages.GetErrorCount();
  RunFile(text, strName, 0, lines);
  return m_messages.GetErrorCount() == nBefore;
}

bool CD3DXShaderPreprocessor::RunFile(std::string_view text, const std::string& strName, int nDepth,
                                      std::vector<SShaderSourceLine>& lines) {
  // The total grows with each include and is not reset by Run, so a file included many times
  // counts each time.
  m_nSourceBytes += text.size();
  if (m_nSourceBytes > kShaderMaxSourceBytes) {
    m_messages.Error(strName, 1, "source longer than " + std::to_string(kShaderMaxSourceBytes) + " bytes with its includes");
    return false;
  }
  // Local to this file: an included file can neither close nor continue an #if of the file that
  // included it.
  std::vector<SCondition> conditions;
  std::size_t pos = 0;
  int nLine = 0;
  bool bOk = true;
  while (pos < text.size()) {
    // One logical line: physical lines joined where they end with '\'.
    std::string line;
    const int nFirst = nLine + 1;
    for (;;) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view part = text.substr(pos, end - pos);
      pos = end < text.size() ? end + 1 : end;
      ++nLine;
      // The '\r' must go before the test for '\', or continuations would not work in text with
      // CRLF endings.
      if (!part.empty() && part.back() == '\r') part.remove_suffix(1);
      // With no text left to join, a final '\' stays in the line as an ordinary character.
      if (!part.empty() && part.back() == '\\' && pos < text.size()) {
        part.remove_suffix(1);
        line.append(part);
        continue;
      }
      line.append(part);
      break;
    }
    // Comments are removed after joining, so a comment that ends in '\' also swallows the next
    // physical line.
    line = StripComment(line);
    const std::string_view trimmed = ShaderTrim(line);
    const bool bActive = conditions.empty() || conditions.back().bActive;
    if (!trimmed.empty() && trimmed.front() == '#') {
      // Directives are handled even in skipped text, because nested #if and #endif must still be
      // paired there.
      if (!Directive(std::string(trimmed.substr(1)), strName, nFirst, text.data(), nDepth, conditions, lines)) bOk = false;
      continue;
    }
    if (!bActive || trimmed.empty()) continue;
    std::string expanded;
    std::string strError;
    std::vector<std::string> active;
    if (!Expand(trimmed, active, expanded, strError)) {
      m_messages.Error(strName, nFirst, strError);
      bOk = false;
      continue;
    }
    lines.push_back({strName, nFirst, expanded});
  }
  if (!conditions.empty()) {
    m_messages.Error(strName, nLine, "#if without #endif");
    bOk = false;
  }
  return bOk;
}

bool CD3DXShaderPreprocessor::Directive(const std::string& strLine, const std::string& strName, int nLine,
                                        LPCVOID pText, int nDepth, std::vector<SCondition>& conditions,
                                        std::vector<SShaderSourceLine>& lines) {
  std::string_view rest = ShaderTrim(strLine);
  std::size_t nameEnd = 0;
  while (nameEnd < rest.size() && IsNameChar(rest[nameEnd])) ++nameEnd;
  const std::string directive(rest.substr(0, nameEnd));
  rest = ShaderTrim(rest.substr(nameEnd));
  const bool bActive = conditions.empty() || conditions.back().bActive;
  // Returns false so that callers can log and leave in one statement.
  auto error = [&](const std::string& strText) {
    m_messages.Error(strName, nLine, strText);
    return false;
  };
  // The name that follows #define, #undef, #ifdef and #ifndef.
  auto takeName = [&](std::string& strOut) {
    std::size_t end = 0;
    while (end < rest.size() && IsNameChar(rest[end])) ++end;
    strOut = std::string(rest.substr(0, end));
    rest = ShaderTrim(rest.substr(end));
    return !strOut.empty() && IsNameStart(strOut[0]);
  };
  // The value of an #if or #elif expression: defined first, then macros.
  auto condition = [&](bool& bValue) {
    std::string replaced;
    std::string_view text = rest;
    for (std::size_t i = 0; i < text.size();) {
      if (IsNameStart(text[i]) && (i == 0 || !IsNameChar(text[i - 1]))) {
        std::size_t end = i;
        while (end < text.size() && IsNameChar(text[end])) ++end;
        if (text.substr(i, end - i) == "defined") {
          std::size_t p = end;
          while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
          const bool bParen = p < text.size() && text[p] == '(';
          if (bParen) ++p;
          while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
          std::size_t nameStart = p;
          while (p < text.size() && IsNameChar(text[p])) ++p;
          if (p == nameStart) return error("name expected after 'defined'");
          const bool bDefined = FindMacro(text.substr(nameStart, p - nameStart)) != nullptr;
          while (p < text.size() && std::isspace(static_cast<unsigned char>(text[p]))) ++p;
          if (bParen) {
            if (p >= text.size() || text[p] != ')') return error("')' expected after 'defined'");
            ++p;
          }
          // The spaces keep the digit from merging with a neighbouring number or name.
          replaced += bDefined ? " 1 " : " 0 ";
          i = p;
          continue;
        }
        replaced.append(text.substr(i, end - i));
        i = end;
        continue;
      }
      replaced.push_back(text[i++]);
    }
    std::string expanded, strError;
    std::vector<std::string> active;
    if (!Expand(replaced, active, expanded, strError)) return error(strError);
    long long value = 0;
    if (!ShaderEvaluateExpression(expanded, true, value, strError)) return error(strError);
    bValue = value != 0;
    return true;
  };

  if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
    bool bValue = false;
    bool bOk = true;
    if (bActive) {
      if (directive == "if") {
        bOk = condition(bValue);
      } else {
        std::string strMacro;
        if (!takeName(strMacro)) bOk = error("#" + directive + " needs a name");
        bValue = (FindMacro(strMacro) != nullptr) == (directive == "ifdef");
      }
    }
    // Pushed even in skipped text or after a bad condition, so the matching #endif finds its
    // entry. In skipped text the parent is inactive, and no later branch can become active.
    conditions.push_back({bActive, bValue, bActive && bValue, false});
    return bOk;
  }
  if (directive == "elif" || directive == "else" || directive == "endif") {
    if (conditions.empty()) return error("#" + directive + " without #if");
    SCondition& top = conditions.back();
    if (directive == "endif") {
      conditions.pop_back();
      return true;
    }
    if (top.bElseSeen) return error("#" + directive + " after #else");
    if (directive == "else") {
      top.bElseSeen = true;
      // #else is live only if no earlier branch was. In "#if 0, #elif 1, #else" the #elif sets
      // bTaken, so the #else is skipped.
      top.bActive = top.bParentActive && !top.bTaken;
      top.bTaken = true;
      return true;
    }
    bool bValue = false;
    bool bOk = true;
    // After a branch has been taken, or in skipped text, the expression is not evaluated, so names
    // and syntax in it go unchecked.
    if (top.bParentActive && !top.bTaken) bOk = condition(bValue);
    top.bActive = top.bParentActive && !top.bTaken && bValue;
    top.bTaken = top.bTaken || top.bActive;
    return bOk;
  }
  // From here on directives take effect only in live text; in skipped text even an unknown one
  // passes silently.
  if (!bActive) return true;
  if (directive == "define") {
    std::string strMacro;
    if (!takeName(strMacro)) return error("#define needs a name");
    // takeName has trimmed the space after the name, so the original line decides: "F(x)" is a
    // macro with parameters, while "F (x)" defines F as "(x)".
    if (!rest.empty() && rest.front() == '(' && strLine.find(strMacro + "(") != std::string::npos) {
      return error("macros with parameters are not supported");
    }
    Define(strMacro, std::string(rest));
    return true;
  }
  if (directive == "undef") {
    std::string strMacro;
    if (!takeName(strMacro)) return error("#undef needs a name");
    Undefine(strMacro);
    return true;
  }
  if (directive == "include") {
    // The length test rejects a lone quote, which would match itself as both ends and make size()
    // - 2 wrap around below.
    if (rest.size() < 2 || !((rest.front() == '"' && rest.back() == '"') || (rest.front() == '<' && rest.back() == '>'))) {
      return error("#include needs \"name\" or <name>");
    }
    const D3DXINCLUDE_TYPE type = rest.front() == '"' ? D3DXINC_LOCAL : D3DXINC_SYSTEM;
    const std::string strFile(rest.substr(1, rest.size() - 2));
    // Tested before Open, so there is nothing to close on this path. It also ends the recursion of
    // a file that includes itself.
    if (nDepth + 1 > kShaderMaxIncludeDepth) return error("#include nested more than " + std::to_string(kShaderMaxIncludeDepth) + " deep: '" + strFile + "'");
    LPCVOID pData = nullptr;
    UINT nBytes = 0;
    // A null pointer with a size of 0 is accepted as an empty file.
    if (!m_pInclude || FAILED(m_pInclude->Open(type, strFile.c_str(), pText, &pData, &nBytes)) || (!pData && nBytes)) {
      return error("cannot open include file '" + strFile + "'");
    }
    std::string_view included(static_cast<const char*>(pData), pData ? nBytes : 0);
    const bool bOk = ShaderCutAtZero(included, strFile, m_messages) && RunFile(included, strFile, nDepth + 1, lines);
    // RunFile reads straight from pData, so Close has to wait until it returns, and it runs
    // whether or not the included text was good. Macros the file defined remain in force
    // afterwards.
    m_pInclude->Close(pData);
    return bOk;
  }
  return error("unknown directive '#" + directive + "'");
}
