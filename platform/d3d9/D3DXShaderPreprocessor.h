// The preprocessor of the shader assembler: object-like #define and #undef,
// #include through the caller's include handler, #if/#ifdef/#ifndef/#elif/
// #else/#endif with integer expressions and defined, macro substitution in
// the remaining lines, and ';' and '//' comments removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/d3d9/D3DXShader.h"

// The messages of one assembly, each "name(line): error|warning: text".
class CShaderMessages {
 public:
  void Error(const std::string& strFile, int nLine, const std::string& strText);
  void Warning(const std::string& strFile, int nLine, const std::string& strText);
  int GetErrorCount() const { return m_nErrors; }
  bool IsEmpty() const { return m_strText.empty(); }
  // Every message, one a line.
  const std::string& GetText() const { return m_strText; }

 private:
  void Add(const std::string& strFile, int nLine, const char* pszKind, const std::string& strText);
  std::string m_strText;
  int m_nErrors = 0;
};

// A line left for the assembler, with the file and line it came from.
struct SShaderSourceLine {
  std::string strFile;
  int nLine = 0;
  std::string strText;
};

// The text without its leading and trailing white space.
std::string_view ShaderTrim(std::string_view text);

// A text ends at its first zero byte; zero bytes may follow it, anything
// else after it is an error (reported at the zero byte's line of strFile).
// False after such an error; text is then cut at the zero byte.
bool ShaderCutAtZero(std::string_view& text, const std::string& strFile, CShaderMessages& messages);

// Evaluates an integer expression: decimal, hexadecimal (0x) and octal
// numbers, ( ), unary + - ! ~, * / %, + -, << >>, < <= > >=, == !=, &, ^, |,
// && and ||. With bIdentifiersAreZero a name counts as 0 (#if); else a name
// is an error. False with a reason in strError for malformed text or a
// division by zero.
bool ShaderEvaluateExpression(std::string_view text, bool bIdentifiersAreZero, long long& value, std::string& strError);

// Limits that keep hostile text from running away.
inline constexpr int kShaderMaxIncludeDepth = 16;
inline constexpr int kShaderMaxMacroDepth = 64;
inline constexpr std::size_t kShaderMaxLineLength = 65536;
inline constexpr std::size_t kShaderMaxSourceBytes = 1 << 20;  // the text and all it includes

class CD3DXShaderPreprocessor {
 public:
  // macros: a list ended by an entry with a null name, or null.
  CD3DXShaderPreprocessor(const D3DXMACRO* macros, ID3DXInclude* include, CShaderMessages& messages);

  // Runs the text; the lines that remain go to lines. False when an error
  // was reported.
  bool Run(std::string_view text, const std::string& strName, std::vector<SShaderSourceLine>& lines);

 private:
  struct SMacro {
    std::string strName;
    std::string strValue;
  };
  struct SCondition {
    bool bParentActive;
    bool bTaken;   // a branch of this group was taken already
    bool bActive;  // the current branch is taken
    bool bElseSeen;
  };

  bool RunFile(std::string_view text, const std::string& strName, int nDepth,
               std::vector<SShaderSourceLine>& lines);
  bool Directive(const std::string& strLine, const std::string& strName, int nLine, LPCVOID pText, int nDepth,
                 std::vector<SCondition>& conditions, std::vector<SShaderSourceLine>& lines);
  bool Expand(std::string_view text, std::vector<std::string>& active, std::string& out, std::string& strError) const;
  const SMacro* FindMacro(std::string_view name) const;
  void Define(const std::string& strName, const std::string& strValue);
  void Undefine(const std::string& strName);

  std::vector<SMacro> m_macros;
  std::size_t m_nSourceBytes = 0;
  ID3DXInclude* m_pInclude;
  CShaderMessages& m_messages;
};
