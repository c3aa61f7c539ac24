// The two kinds of trigger element and what holds them. Every action line of
// a trigger is an ActionLine; every operand of a condition or assignment
// line is a ValueLine, an item of a TriggerExpression. Both are link items
// with a common base that the factory (TriggerRegistry.h) answers.
//
// Saved records: an element's record is its fields after the links, in
// declaration order, written one by one in little-endian form (storage
// pointers left out, character arrays whole); GetSize answers the record's
// length plus 4 (the type id in front of it). docs/formats.md, "Trigger
// sections", gives the layouts.
#pragma once

#include <string>

#include "core/containers/XxxLinkChain.h"
#include "files/StringBuffer.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class ParamCursor;

class TriggerElement : public CXxxLinkItem {
 public:
  // Reads the element's parameters from the text after its keyword.
  virtual void ParseParams(ParamCursor& cursor) = 0;
  virtual const char* GetName() const = 0;
  // The record's length plus 4.
  virtual DWORD GetSize() const = 0;
  virtual LONG GetTypeId() const = 0;
  virtual bool IsValue() const = 0;
  // Writes (saving modes) or reads the record's fields.
  virtual void SerializeFields(CXxxMemStream& stream) = 0;
};

// An operand of a trigger expression.
class ValueLine : public TriggerElement {
 public:
  // Binds the storage when it is unbound, then stores Compute(x) in it.
  virtual void Assign(float x);
  // Binds the storage when it is unbound, then answers Compute of it.
  virtual float Evaluate();
  // The base answers 0.
  virtual float Compute(float x);
  // Points the storage at the float the class reads and writes.
  virtual void BindStorage() = 0;
  // The value a save stores behind the record: Evaluate, unless reading
  // the value would change the game (a random number answers its last
  // draw, so that saving draws nothing).
  virtual float GetSavedValue() { return Evaluate(); }

  bool IsValue() const final { return true; }
  DWORD GetSize() const override { return 4 + kBaseRecordSize; }
  // The operator code and the restored flag; a class with fields of its own
  // writes these first, then its own.
  void SerializeFields(CXxxMemStream& stream) override;

  static constexpr DWORD kBaseRecordSize = 2;

  BYTE m_byOperator = 0;
  float* m_pStorage = nullptr;
  BYTE m_bRestored = 0;
};

// Clears the storage pointer, sets the restored flag and hands the saved
// value to Assign, in this order: what a reader does with every value it
// reads back. While it runs IsRestoringTriggerValue answers true, so that
// an Assign with an effect on game state does not repeat what the saved
// state already holds (a saved game, or the copy that starts a trigger).
void RestoreValueElement(ValueLine* element, float savedValue);
bool IsRestoringTriggerValue();

// A sequence of operands, each joined to what came before by its operator.
class TriggerExpression {
 public:
  TriggerExpression() = default;
  TriggerExpression(const TriggerExpression&) = delete;
  TriggerExpression& operator=(const TriggerExpression&) = delete;
  ~TriggerExpression() = default;

  // The item goes to the tail with the operator.
  void Append(ValueLine* item, BYTE op);
  ValueLine* GetFirst() const { return static_cast<ValueLine*>(m_Items.GetHead()); }
  int GetCount() const { return m_Items.GetCount(); }
  CXxxLinkChain& GetItems() { return m_Items; }
  void Clear() { m_Items.DeleteAll(); }

  // Items in order; "*" and "/" bind tighter than a "+" or "-" directly
  // before them, everything else runs left to right. The result is also
  // kept in m_fResult.
  float Evaluate();
  // The expression section: per item its type id, its record and its saved
  // value; a type id 0 ends it. Reading appends what it reads; a type id
  // that names no value class fails with 0x80048811, a section that ends
  // early with 0x80048005, and nothing read is kept after a failure.
  void Serialize(CXxxMemStream& stream);

  CXxxLinkChain m_Items;
  CStringBuffer m_Keyword;
  CStringBuffer m_strSecond;
  float m_fResult = 0.0f;
};

// An action of a trigger's action chain.
class ActionLine : public TriggerElement {
 public:
  static constexpr int kTextSize = 256;
  static constexpr DWORD kBaseRecordSize = 1 + kTextSize;

  ActionLine() = default;
  ~ActionLine() override = default;

  // Writes or reads m_Expression (an expression section).
  virtual void Serialize(CXxxMemStream& stream);
  virtual void Execute() = 0;
  const char* GetName() const override { return "ActionLine"; }
  DWORD GetSize() const override { return 4 + kBaseRecordSize; }
  bool IsValue() const final { return false; }
  // The restored byte and the text; a class with fields of its own writes
  // these first, then its own.
  void SerializeFields(CXxxMemStream& stream) override;

  // The line's text, cut at 255 characters.
  void SetText(const char* text);

  TriggerExpression m_Expression;
  BYTE m_bRestored = 0;
  char m_szText[kTextSize] = {};
};

// The assignment line: the first item of the target receives the value,
// combined with the target's present value by the operator (0 assigns).
class ActionCondLine : public ActionLine {
 public:
  static constexpr LONG kTypeId = 1;

  void ParseParams(ParamCursor&) override {}
  void Execute() override;
  const char* GetName() const override { return "ActionCondLine"; }
  // The fixed part of its record (the operator and the text); the
  // expressions follow in sections of their own.
  DWORD GetSize() const override { return 4 + 1 + kTextSize; }
  LONG GetTypeId() const override { return kTypeId; }
  // The record: m_Expression, the operator, the text (256 bytes), the
  // target and the value expressions.
  void SerializeRecord(CXxxMemStream& stream);

  BYTE m_Operator = 0;
  TriggerExpression m_Target;
  TriggerExpression m_Value;
};

// The action being executed by ExecuteTriggerActions (null outside a run).
extern ActionLine* g_pExecutingTriggerAction;

// Executes the chain's actions in order; stops after an action of type 10,
// 11, 23 or 24. Always true.
bool ExecuteTriggerActions(CXxxLinkChain& chain);
// The action-chain section: per action its type id and its record; a type
// id 0 ends it. Reading appends the actions it reads (plain ones with their
// restored byte set); a type id that names no action class fails with
// 0x80048811, a section that ends early with 0x80048005, and nothing read
// is kept after a failure.
void SerializeTriggerActions(CXxxLinkChain& chain, CXxxMemStream& stream);
// The listing of the chain: per action 4 blanks, its text and a line feed;
// an assignment line adds 8 blanks, the target's value, its operator ("="
// for 0) and the value's value ("%f (0x%x)" each, 2 blanks between) and a
// line feed. Both expressions are evaluated for it.
void DumpTriggerActions(CXxxLinkChain& chain, std::string& text);

// Field helpers of the records (saving modes write, others read).
void SerializeTriggerByte(CXxxMemStream& stream, BYTE& value);
void SerializeTriggerLong(CXxxMemStream& stream, LONG& value);
void SerializeTriggerFloat(CXxxMemStream& stream, float& value);
// A stored text: a count n (the text and its zero), then n bytes; a reader
// takes the text up to the first zero. A longer text is cut to the
// stored-text limit when written; a count that is negative or above the
// limit is refused with XXX_E_BADFORMAT.
void SerializeTriggerText(CXxxMemStream& stream, CXxxString& text);
// A character array whole; a read array ends with a zero in its last place.
void SerializeTriggerChars(CXxxMemStream& stream, char* chars, int size);
