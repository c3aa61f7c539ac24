// The action-element factory: turns one parsed node of a definition into
// the objects its element identifier stands for. Every identifier has a
// fixed list of parameters (one table, ActionFactory.cpp); the node's
// children are converted to those kinds and handed to the identifier's
// creator.
//
// The element classes register their creators here. An identifier whose
// creator is not registered builds what its table row says without the
// classes: nothing, an empty chain, or a chain holding one plain
// _TgActElement that keeps the identifier and the converted parameters.
#pragma once

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/actions/ActionElement.h"
#include "platform/win32/Win32Types.h"

struct ActionTreeNode;

enum EActionResult : BYTE {
  kActionResultNone,        // the identifier builds nothing
  kActionResultEmptyChain,  // an empty _TgActionChain
  kActionResultElements,    // a chain holding the element or elements
};

struct SActionElementInfo {
  int iId;
  // One letter per parameter, in child order: R reference, F float,
  // I integer, E element, T text.
  const char* pszParams;
  EActionResult eResult;
  // The classes of the objects the identifier builds, separated by spaces.
  const char* pszClasses;
  // The typed constants inside its expression elements.
  const char* pszValueElements;
  // Fixed operator code of a two-condition element (0 for none).
  int iOperatorCode;
  // The amount parameter is negated.
  bool bNegate;
};

// The creator of one identifier: receives the converted parameters (it may
// take the elements out of them; the rest is released by the caller) and
// returns a new chain, or null. The caller owns what it returns.
using PFN_ACTIONCREATOR = _TgActionChain* (*)(const SActionElementInfo& info, CActionParamList& params);

// The table row of an identifier, or null for one the factory does not know.
const SActionElementInfo* FindActionElementInfo(int iId);
// The whole table, in identifier order.
int GetActionElementInfoCount();
const SActionElementInfo* GetActionElementInfo(int index);

// Installs the creator of an identifier (null restores the plain build) and
// answers the previous one; false is not possible for unknown identifiers,
// which keep no creator: the answer is then null and nothing changes.
PFN_ACTIONCREATOR SetActionElementCreator(int iId, PFN_ACTIONCREATOR pfnCreator);

// What the identifier's creator (or the plain build) makes of parameters
// given as values: the builders that reuse other identifiers call it. Null
// for an identifier the factory does not know.
_TgActionChain* BuildActionElementFromParams(int iId, CActionParamList& params);
// The plain build of the identifier (its row without the classes), whatever
// creator is installed.
_TgActionChain* BuildPlainActionElement(int iId, CActionParamList& params);

// The objects for a node whose children are parsed and, where they are nodes
// above 9999, built. Returns null for identifiers that build nothing or are
// unknown. Throws CXxxException 0x80048811 when the node has fewer children
// than its identifier has parameters, or a child of the wrong form (a node
// where a number, reference or text is needed, or a word where an element
// is needed). Elements handed over as parameters are taken out of the child
// nodes.
// Identifiers whose installed creator's one-element chain is taken apart:
// the node yields the element itself (a parent chain holds it directly).
_TgActElement* CreateActionElement(ActionTreeNode* node);
bool ActionElementYieldsItself(int iId);

// The conversions of definition words. Each reads only the characters from
// pos up to end.
// Optional whitespace, sign and decimal digits; 0 when there are none. A
// value out of range keeps its low 32 bits after saturating at 64 bits.
int ActionParseInteger(const char* pos, const char* end, const char** next);
// A word read as a decimal floating-point number, narrowed to 32 bits; 0.0
// when nothing fits.
float ActionParseFloat(const char* word);
// A word of the form {dwUniqueId,value}: the reference (value, dwUniqueId);
// (0, 0) when the identifier is 9999 or the word does not start with a
// reference, (0, n) when only the identifier n was read.
SActionRef ActionParseReference(const char* word);

// The error of a definition that cannot be built: code 0x80048811 and a
// text that says what is wrong and where; the text stays when the code is
// asked for.
class CActionDefinitionException : public CXxxException {
 public:
  explicit CActionDefinitionException(const char* pszText);
  void UpdateText() override;
};

// Throws CActionDefinitionException with the formatted text.
[[noreturn]] void ThrowActionDefinitionError(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
