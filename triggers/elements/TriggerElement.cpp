/*
 * Evaluates, executes and stores the parts a trigger is built from: value elements chained into
 * expressions, and actions chained into lists. A value element works on a float that it binds on
 * first use, and an expression folds its elements into one number. An ActionCondLine evaluates
 * such an expression and assigns the result to the first element of its target. In a saved section
 * each record follows its type id and a 0 ends the list. Loading fills a private chain first and
 * hands it over at the end, so a failed read leaves the caller's chain as it was.
 */
#include "triggers/elements/TriggerElement.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/math/WorldIds.h"

// ExecuteTriggerActions sets this before each action and puts the earlier value back on leaving,
// so a nested run does not lose the outer action.
ActionLine* g_pExecutingTriggerAction = nullptr;

// ---- Record fields --------------------------------------------------------

void SerializeTriggerByte(CXxxMemStream& stream, BYTE& value) {
  if (stream.IsSaving()) {
    stream.Write(&value, 1);
  } else {
    stream.Read(&value, 1);
  }
}

void SerializeTriggerLong(CXxxMemStream& stream, LONG& value) {
  if (stream.IsSaving()) {
    // The cast keeps negative values intact: -1 is written as 0xFFFFFFFF and reads back as -1.
    XxxWriteDword(stream, static_cast<DWORD>(value));
  } else {
    value = static_cast<LONG>(XxxReadDword(stream));
  }
}

void SerializeTriggerText(CXxxMemStream& stream, CXxxString& text) {
  if (stream.IsSaving()) {
    int length = text.GetLength();
    if (length > kTriggerStoredTextLimit - 1) length = kTriggerStoredTextLimit - 1;
    LONG count = length + 1;
    SerializeTriggerLong(stream, count);
    if (length > 0) stream.Write(text.GetText(), static_cast<DWORD>(length));
    const BYTE zero = 0;
    stream.Write(&zero, 1);
    return;
  }
  LONG count = 0;
  SerializeTriggerLong(stream, count);
  // Must come before the read, because the count sets how much goes into the fixed buffer; as a
  // DWORD, -1 would ask for 4,294,967,295 bytes.
  if (count < 0 || count > kTriggerStoredTextLimit) throw CXxxException(XXX_E_BADFORMAT);
  char buffer[kTriggerStoredTextLimit + 1];
  stream.Read(buffer, static_cast<DWORD>(count));
  buffer[count] = '\0';
  text.Assign(buffer, static_cast<int>(std::strlen(buffer)));
}

void SerializeTriggerFloat(CXxxMemStream& stream, float& value) {
  if (stream.IsSaving()) {
    XxxWriteFloat(stream, value);
  } else {
    value = XxxReadFloat(stream);
  }
}

void SerializeTriggerChars(CXxxMemStream& stream, char* chars, int size) {
  // With size 0 the terminator below would land at chars[-1].
  if (size <= 0) return;
  if (stream.IsSaving()) {
    stream.Write(chars, static_cast<DWORD>(size));
  } else {
    // The size is not stored, so saving and loading must pass the same one. The last byte is then
    // forced to zero, which ends the text even if the stored block has no zero.
    stream.Read(chars, static_cast<DWORD>(size));
    chars[size - 1] = '\0';
  }
}

// ---- Values ---------------------------------------------------------------

void ValueLine::Assign(float x) {
  // BindStorage has to leave a valid pointer, as it is used right after. Compute gets the new
  // value here, and the stored one in Evaluate.
  if (m_pStorage == nullptr) BindStorage();
  *m_pStorage = Compute(x);
}

float ValueLine::Evaluate() {
  if (m_pStorage == nullptr) BindStorage();
  return Compute(*m_pStorage);
}

// A class that overrides neither this nor Evaluate reads as 0.0, whatever its storage holds.
float ValueLine::Compute(float) { return 0.0f; }

void ValueLine::SerializeFields(CXxxMemStream& stream) {
  SerializeTriggerByte(stream, m_byOperator);
  SerializeTriggerByte(stream, m_bRestored);
}

namespace {

// A counter instead of a flag, so that the end of a nested restore does not end the outer one.
int g_iRestoringValues = 0;

}  // namespace

bool IsRestoringTriggerValue() { return g_iRestoringValues != 0; }

void RestoreValueElement(ValueLine* element, float savedValue) {
  struct SRestoring {
    SRestoring() { ++g_iRestoringValues; }
    ~SRestoring() { --g_iRestoringValues; }
    SRestoring(const SRestoring&) = delete;
    SRestoring& operator=(const SRestoring&) = delete;
  } restoring;
  // Clearing the pointer makes ValueLine::Assign bind storage afresh. Assign is virtual, so an
  // element with its own version takes the saved value its own way, and can ask
  // IsRestoringTriggerValue whether this is a load.
  element->m_pStorage = nullptr;
  element->m_bRestored = 1;
  element->Assign(savedValue);
}

// ---- Expressions ----------------------------------------------------------

void TriggerExpression::Append(ValueLine* item, BYTE op) {
  // The element is itself the link of the chain, so it can be in only one expression at a time.
  item->m_byOperator = op;
  m_Items.AddTail(item);
}

float TriggerExpression::Evaluate() {
  float result = 0.0f;
  int previous = kTrigOpNone;
  float base = 0.0f;
  for (CXxxLinkItem* link = m_Items.GetHead(); link != nullptr; link = link->next) {
    ValueLine* item = static_cast<ValueLine*>(link);
    const int op = item->m_byOperator;
    const float value = item->Evaluate();
    // Gives "*" and "/" precedence without a stack. For 2 + 3 * 4, base is 2 and result 5 after
    // the "+"; the term is 5 - 2 = 3, becomes 12, and the result is 2 + 12 = 14. Base and previous
    // stay as they are, so a following / 6 works on the term 12 and gives 2 + 2 = 4.
    if ((previous == kTrigOpAdd || previous == kTrigOpSubtract) &&
        (op == kTrigOpMultiply || op == kTrigOpDivide)) {
      // Extends the term that the last "+" or "-" added.
      float term = previous == kTrigOpSubtract ? base - result : result - base;
      term = ApplyTriggerOperator(term, op, value);
      result = ApplyTriggerOperator(base, previous, term);
    } else {
      base = result;
      result = ApplyTriggerOperator(result, op, value);
      previous = op;
    }
  }
  m_fResult = result;
  return result;
}

void TriggerExpression::Serialize(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    for (CXxxLinkItem* link = m_Items.GetHead(); link != nullptr; link = link->next) {
      ValueLine* item = static_cast<ValueLine*>(link);
      LONG type = item->GetTypeId();
      SerializeTriggerLong(stream, type);
      // The flag is 1 only while the element is being written, so the record carries it and the
      // live element ends up with 0.
      item->m_bRestored = 1;
      item->SerializeFields(stream);
      float value = item->GetSavedValue();
      item->m_bRestored = 0;
      SerializeTriggerFloat(stream, value);
    }
    LONG end = 0;
    SerializeTriggerLong(stream, end);
    return;
  }
  // Read into a chain of its own, handed over whole once the section ends.
  CXxxLinkChain read;
  for (;;) {
    LONG type = 0;
    SerializeTriggerLong(stream, type);
    if (type == 0) break;
    ValueLine* item = CreateTriggerValue(type);
    // Records carry no length, so one of an unknown type cannot be skipped and the read has to
    // stop.
    if (item == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    read.AddTail(item);
    item->SerializeFields(stream);
    float value = 0.0f;
    SerializeTriggerFloat(stream, value);
    // Comes after the fields, since the element may need them to find the storage that receives
    // the value.
    RestoreValueElement(item, value);
  }
  m_Items.MoveAllFrom(read);
}

// ---- Actions --------------------------------------------------------------

void ActionLine::Serialize(CXxxMemStream& stream) { m_Expression.Serialize(stream); }

// Covers the flag and the fixed-size text only; m_Expression goes through Serialize.
void ActionLine::SerializeFields(CXxxMemStream& stream) {
  SerializeTriggerByte(stream, m_bRestored);
  SerializeTriggerChars(stream, m_szText, kTextSize);
}

void ActionLine::SetText(const char* text) {
  // Null counts as empty text. strncpy fills the rest of the array with zeros, so no old
  // characters get into a saved block, but it adds no zero when the text fills the space, hence
  // the next line.
  std::strncpy(m_szText, text != nullptr ? text : "", kTextSize - 1);
  m_szText[kTextSize - 1] = '\0';
}

void ActionCondLine::Execute() {
  float value = m_Value.Evaluate();
  // With an operator this is a compound assignment: a target of 10, subtract and a value of 3
  // assign 7. Without one the value is assigned as it is.
  if (m_Operator != kTrigOpNone) value = ApplyTriggerOperator(m_Target.Evaluate(), m_Operator, value);
  // Only the first target element receives the value; with an empty target nothing is assigned.
  if (ValueLine* target = m_Target.GetFirst()) target->Assign(value);
}

void ActionCondLine::SerializeRecord(CXxxMemStream& stream) {
  Serialize(stream);
  SerializeTriggerByte(stream, m_Operator);
  SerializeTriggerChars(stream, m_szText, kTextSize);
  m_Target.Serialize(stream);
  m_Value.Serialize(stream);
}

bool ExecuteTriggerActions(CXxxLinkChain& chain) {
  // The action being executed goes back to the outer one also when an
  // action throws.
  struct SRestore {
    ActionLine* outer = g_pExecutingTriggerAction;
    ~SRestore() { g_pExecutingTriggerAction = outer; }
  } restore;
  // The built-in iterator: an action may unlink the actions after it.
  chain.StartIteration();
  while (CXxxLinkItem* link = chain.Next()) {
    ActionLine* action = static_cast<ActionLine*>(link);
    g_pExecutingTriggerAction = action;
    action->Execute();
    const LONG type = action->GetTypeId();
    // These four types end the list, and the actions behind them do not run. The type is asked for
    // after Execute, so an action must still exist when its Execute returns.
    if (type == 10 || type == 11 || type == 23 || type == 24) break;
  }
  return true;
}

void SerializeTriggerActions(CXxxLinkChain& chain, CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    for (CXxxLinkItem* link = chain.GetHead(); link != nullptr; link = link->next) {
      ActionLine* action = static_cast<ActionLine*>(link);
      LONG type = action->GetTypeId();
      SerializeTriggerLong(stream, type);
      // This type has a record of its own with two expressions, so both directions treat it apart
      // from SerializeFields.
      if (type == ActionCondLine::kTypeId) {
        static_cast<ActionCondLine*>(action)->SerializeRecord(stream);
      } else {
        action->SerializeFields(stream);
      }
    }
    LONG end = 0;
    SerializeTriggerLong(stream, end);
    return;
  }
  CXxxLinkChain read;
  for (;;) {
    LONG type = 0;
    SerializeTriggerLong(stream, type);
    if (type == 0) break;
    if (type == ActionCondLine::kTypeId) {
      ActionCondLine* line = new ActionCondLine;
      read.AddTail(line);
      line->SerializeRecord(stream);
      continue;
    }
    ActionLine* action = CreateTriggerAction(type);
    if (action == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    read.AddTail(action);
    action->SerializeFields(stream);
    // Set after the fields, because ActionLine::SerializeFields loads the stored flag into the
    // same member.
    action->m_bRestored = 1;
  }
  chain.MoveAllFrom(read);
}

void DumpTriggerActions(CXxxLinkChain& chain, std::string& text) {
  for (CXxxLinkItem* link = chain.GetHead(); link != nullptr; link = link->next) {
    ActionLine* action = static_cast<ActionLine*>(link);
    AppendDumpString(text, "    ");
    AppendDumpString(text, action->m_szText);
    AppendDumpString(text, "\n");
    if (action->GetTypeId() != ActionCondLine::kTypeId) continue;
    ActionCondLine* line = static_cast<ActionCondLine*>(action);
    // Both sides are evaluated as they stand now, and nothing is assigned.
    const float target = line->m_Target.Evaluate();
    const float value = line->m_Value.Evaluate();
    AppendDumpString(text, "        ");
    AppendDumpFloat(text, target);
    AppendDumpString(text, "  ");
    // No operator is shown as "=", matching the plain assignment that Execute makes of it.
    AppendDumpString(text, line->m_Operator == kTrigOpNone ? "=" : TriggerOperatorText(line->m_Operator));
    AppendDumpString(text, "  ");
    AppendDumpFloat(text, value);
    AppendDumpString(text, "\n");
  }
}
