// The effect script compiler. An effect's script is a list of statements
// 'name = expression;' and layer statements 'Name = Type(BlendMode);'.
// Compiling turns them into the effect's node table (named expression
// trees) and its layers, binds every layer parameter to the tree of its
// full name and applies the effect settings the script gives. Expressions
// are read by operator precedence: equal precedences group from the right
// ('a-b-c' is a-(b-c)), commas separate nothing, blanks vanish.
//
// One compiler serves the program (g_PmsCompiler); compiling is not
// re-entrant. An error is one line "PMS: (ERROR) ..." in the error text
// (and the log); the effect is then left without layers.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Types.h"

class CParticleEffect;
class CPmsNode;

enum EPmsToken {
  PMS_TOKEN_END,
  PMS_TOKEN_STATEMENT_END,
  PMS_TOKEN_NAME,
  PMS_TOKEN_CALL,
  PMS_TOKEN_NUMBER,
  PMS_TOKEN_TEXT,
  PMS_TOKEN_ASSIGN,
  PMS_TOKEN_OPEN,
  PMS_TOKEN_CLOSE,
  PMS_TOKEN_COMMA,
  PMS_TOKEN_DOT,
  PMS_TOKEN_PLUS,
  PMS_TOKEN_MINUS,
  PMS_TOKEN_STAR,
  PMS_TOKEN_SLASH,
  PMS_TOKEN_INVALID,
};

class CPmsCompiler {
 public:
  // Entries of the output queue and pending operators of one statement.
  static constexpr std::size_t kMaxQueued = 200;
  static constexpr std::size_t kMaxOperators = 100;
  // The most nodes one evaluation of a bound tree may visit.
  static constexpr std::size_t kMaxEvaluationNodes = 65536;

  // False at once (no message) without an effect or without script text.
  // Otherwise compiles; false with the message in the error text.
  bool Compile(CParticleEffect* pEffect);
  // Frees the prepared text, the token and everything queued.
  void Reset();
  const char* GetErrorText() const { return m_szError; }
  // Puts back an error text kept across a nested compile (an effect that
  // loads an effect object while it is bound); cut to the text's room.
  void SetErrorText(const char* pszText);

  // The steps, public for the tests.
  // Outside double quotes: drops blanks, CR, LF and comments and puts CR LF
  // after each ";". Quoted text is copied as it stands.
  void PrepareSource(const char* pszText);
  const std::string& GetSource() const { return m_strSource; }
  // The next token of the prepared text; its text in GetToken.
  EPmsToken NextToken();
  const std::string& GetToken() const { return m_strToken; }
  void RegisterBuiltins();

 private:
  struct SQueued {
    bool bOperator;
    int iCode;         // operator entries
    CPmsNode* pNode;   // operand entries
  };

  bool HandleToken(EPmsToken token);
  bool HandleName();
  bool HandleCall();
  bool HandleLayerStatement(int typeIndex);
  bool HandleStatementEnd();
  bool Queue(const SQueued& entry);
  bool PushOperator(int code);
  // False when it met an open bracket (which stays pending).
  bool FlushOperators();
  bool ReduceExpression();
  CPmsNode* BuildNode(const SQueued& entry);
  // A replaced node forwards to its replacement until Settle, which puts
  // the replacements into every child slot and parameter and destroys the
  // replaced nodes: each replacement costs the same however large the
  // table is.
  CPmsNode* Resolve(CPmsNode* pNode);
  void ResolveChildren(CPmsNode* pNode);
  void Retire(CPmsNode* pOld, CPmsNode* pNew);
  void Settle();
  void ResolveAll();
  void ResolveNode(int index);
  // Cycles among the table's trees, then trees too large to evaluate.
  bool CheckCycles();
  bool CheckTree(CPmsNode* pRoot, const std::string& name);
  bool CheckComplexity();
  bool ApplySettings();
  bool ReportError(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));

  CParticleEffect* m_pEffect = nullptr;
  std::string m_strSource;
  std::string m_strToken;
  std::size_t m_nPosition = 0;
  int m_nLine = 1;
  bool m_bAssignSeen = false;
  bool m_bOverflow = false;  // the queue was full
  char m_szError[256] = {};
  std::vector<SQueued> m_Queue;
  std::vector<int> m_Operators;
  // Sizes of evaluated trees, by node (0 while a node's size is open).
  std::unordered_map<const CPmsNode*, std::size_t> m_Sizes;
  std::unordered_map<CPmsNode*, CPmsNode*> m_Forward;
  std::vector<CPmsNode*> m_Retired;
};

extern CPmsCompiler g_PmsCompiler;
