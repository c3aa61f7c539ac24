/*
 * Evaluates, stores and prints a trigger's condition tree. A group folds the truth values of its
 * children in list order, while a line works out its two expressions and compares them. Saving
 * walks the tree through the virtual Serialize. Loading creates nodes from the kind bytes in the
 * stream and hangs them under a temporary group, so the real group changes only after its section
 * has been read. The tree object owns the root and can also append ready-made lines, such as a
 * deadline worked out from the current clock.
 */
#include "triggers/elements/TriggerConditions.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/TriggerRegistry.h"
#include "world/math/WorldIds.h"

namespace {

// A stored text as readers take it: a count (negative or above the limit
// refused), then that many bytes, of which the text runs to the first zero.
void ReadStoredText(CXxxMemStream& stream, CXxxString& text) {
  LONG count = 0;
  SerializeTriggerLong(stream, count);
  if (count < 0 || count > kTriggerStoredTextLimit) throw CXxxException(XXX_E_BADFORMAT);
  // One byte more than the limit: a count of 1,024 fills buffer[0] to buffer[1023] and the zero
  // goes into buffer[1024].
  char buffer[kTriggerStoredTextLimit + 1];
  stream.Read(buffer, static_cast<DWORD>(count));
  buffer[count] = '\0';
  text.Assign(buffer, static_cast<int>(std::strlen(buffer)));
}

// The string record of a group: a count n (the text, its zero and any
// spare bytes), then n bytes. A text longer than the limit is cut so that
// the record can be read again.
void SerializeStringRecord(CXxxMemStream& stream, CXxxString& text) {
  if (!stream.IsSaving()) {
    ReadStoredText(stream, text);
    return;
  }
  int length = text.GetLength();
  // The zero counts towards the limit here. A text of 2,000 characters is stored as 1,023
  // characters and a zero, count 1,024, which ReadStoredText still accepts.
  if (length > kTriggerStoredTextLimit - 1) length = kTriggerStoredTextLimit - 1;
  LONG count = length + 1;
  SerializeTriggerLong(stream, count);
  stream.Write(text.GetText(), static_cast<DWORD>(length));
  const BYTE zero = 0;
  stream.Write(&zero, 1);
}

// The text of a line: a 32-bit length, then the characters (cut at the
// limit).
void SerializeLineText(CXxxMemStream& stream, CXxxString& text) {
  if (!stream.IsSaving()) {
    ReadStoredText(stream, text);
    return;
  }
  int length = text.GetLength();
  // No zero is stored in this form, so all 1,024 bytes may be characters; an empty text is just
  // the count 0.
  if (length > kTriggerStoredTextLimit) length = kTriggerStoredTextLimit;
  LONG count = length;
  SerializeTriggerLong(stream, count);
  if (count > 0) stream.Write(text.GetText(), static_cast<DWORD>(count));
}

// Reads the base part into the node when its kind is the node's own.
void ReadBasePart(CXxxMemStream& stream, TriggerCondNode& node) {
  BYTE logic = 0;
  BYTE kind = 0;
  SerializeTriggerByte(stream, logic);
  SerializeTriggerByte(stream, kind);
  // Checked before the logic code is stored, so a mismatch leaves the node unchanged.
  if (kind != node.m_Kind) throw CXxxException(XXX_E_BADFORMAT);
  node.m_Logic = logic;
}

}  // namespace

void TriggerCondNode::Serialize(CXxxMemStream& stream) {
  if (!stream.IsSaving()) {
    ReadBasePart(stream, *this);
    return;
  }
  SerializeTriggerByte(stream, m_Logic);
  SerializeTriggerByte(stream, m_Kind);
}

// ---- Groups ---------------------------------------------------------------

void TriggerCondGroup::Serialize(CXxxMemStream& stream) { SerializeAt(stream, 1); }

// The depth matters only while reading. The root is 1, so a group at depth 63 may still hold a
// group, and one at depth 64 may hold only lines.
void TriggerCondGroup::SerializeAt(CXxxMemStream& stream, int depth) {
  if (stream.IsSaving()) {
    TriggerCondNode::Serialize(stream);
    SerializeStringRecord(stream, m_strText);
    for (CXxxLinkItem* link = GetChildren().GetHead(); link != nullptr; link = link->next) {
      TriggerCondNode* child = static_cast<TriggerCondNode*>(link);
      BYTE kind = child->m_Kind;
      // The kind is written twice: here, so that the reader knows which class to create, and again
      // in the child's base part, where ReadBasePart checks it. The closing 0 cannot be confused
      // with a child, as the kinds are 1 and 2.
      SerializeTriggerByte(stream, kind);
      child->Serialize(stream);
    }
    BYTE end = 0;
    SerializeTriggerByte(stream, end);
    return;
  }
  // Read into a group of its own; this group takes its values and children
  // only once the whole section has been read.
  TriggerCondGroup read;
  ReadBasePart(stream, read);
  SerializeStringRecord(stream, read.m_strText);
  for (;;) {
    BYTE kind = 0;
    SerializeTriggerByte(stream, kind);
    if (kind == 0) break;
    if (kind == kKindGroup) {
      if (depth >= kMaxSavedDepth) throw CXxxException(XXX_E_BADFORMAT);
      TriggerCondGroup* group = new TriggerCondGroup;
      // Linked before its section is read, so that if the read throws, the destructor of the
      // temporary group deletes the half-read child too.
      read.AddChild(group);
      group->SerializeAt(stream, depth + 1);
    } else if (kind == kKindLine) {
      TriggerCondLine* line = new TriggerCondLine;
      read.AddChild(line);
      line->Serialize(stream);
    } else {
      throw CXxxException(XXX_E_BADFORMAT);
    }
  }
  // Nothing below reads the stream any more. The loop takes the head each time and relies on
  // AddChild unlinking it from the temporary group, which keeps the order and leaves that group
  // empty when it is destroyed.
  m_Logic = read.m_Logic;
  m_strText = read.m_strText;
  while (CXxxLinkItem* link = read.GetChildren().GetHead()) AddChild(static_cast<CXxxTreeNode*>(link));
}

void TriggerCondGroup::Dump(std::string& text) {
  // A group prints nothing of its own, neither its text nor its logic code, so nested lines appear
  // in one flat list.
  for (CXxxLinkItem* link = GetChildren().GetHead(); link != nullptr; link = link->next) {
    static_cast<TriggerCondNode*>(link)->Dump(text);
  }
}

bool TriggerCondGroup::Evaluate() {
  bool result = true;
  for (CXxxLinkItem* link = GetChildren().GetHead(); link != nullptr; link = link->next) {
    TriggerCondNode* child = static_cast<TriggerCondNode*>(link);
    const bool value = child->Evaluate();
    // Strictly left to right, with no precedence between the codes. For a false child with AND,
    // then a true child with OR: true AND false is false, then false OR true is true.
    result = CombineTriggerConditions(result, child->m_Logic, value);
  }
  return result;
}

// ---- Lines ----------------------------------------------------------------

void TriggerCondLine::Serialize(CXxxMemStream& stream) {
  // The helpers work in both directions, so this one sequence fixes the layout for saving and
  // loading alike.
  TriggerCondNode::Serialize(stream);
  SerializeTriggerByte(stream, m_Compare);
  SerializeLineText(stream, m_strText);
  m_Left.Serialize(stream);
  m_Right.Serialize(stream);
}

void TriggerCondLine::Dump(std::string& text) {
  // Printing really evaluates both expressions, in the same order as Evaluate.
  const float right = m_Right.Evaluate();
  const float left = m_Left.Evaluate();
  AppendDumpString(text, "    ");
  AppendDumpString(text, m_strText.GetText());
  AppendDumpString(text, "\n");
  AppendDumpString(text, "               ");
  AppendDumpFloat(text, left);
  AppendDumpString(text, "  ");
  AppendDumpString(text, TriggerOperatorText(m_Compare));
  AppendDumpString(text, "  ");
  AppendDumpFloat(text, right);
  AppendDumpString(text, "\n");
}

bool TriggerCondLine::Evaluate() {
  // Two separate statements fix the order, since C++ leaves open in which order function arguments
  // are evaluated.
  const float right = m_Right.Evaluate();
  const float left = m_Left.Evaluate();
  return CompareTriggerValues(left, m_Compare, right);
}

// ---- The tree -------------------------------------------------------------

TriggerConditionTree::TriggerConditionTree() { m_Tree.SetRoot(new TriggerCondGroup); }

// Deleting the root removes the whole tree, because each group deletes its children in its
// destructor.
TriggerConditionTree::~TriggerConditionTree() { m_Tree.DeleteRoot(); }

bool TriggerConditionTree::AddBuiltIn(LONG leftType, BYTE compare, LONG rightType, float constant) {
  ValueLine* left = CreateTriggerValue(leftType);
  ValueLine* right = CreateTriggerValue(rightType);
  if (left == nullptr || right == nullptr) {
    // One of the two may have been made; deleting the null one does nothing.
    delete left;
    delete right;
    return false;
  }
  // The type id is what makes the cast valid. For a right side of another type the constant is
  // ignored.
  if (rightType == TrigValueNumber::kTypeId) static_cast<TrigValueNumber*>(right)->m_fValue = constant;
  if (rightType == TrigValueCheck::kTypeId) static_cast<TrigValueCheck*>(right)->m_fValue = constant;
  TriggerCondLine* line = new TriggerCondLine;
  line->m_Logic = kTrigOpAnd;
  line->m_Compare = compare;
  line->m_Left.Append(left, kTrigOpAssign);
  line->m_Right.Append(right, kTrigOpAssign);
  // Appended last, so its AND applies to the combined result of everything already under the root.
  GetRoot()->AddNode(line);
  return true;
}

void TriggerConditionTree::AddGameTimeDelay(LONG delay, bool seconds) {
  const DWORD now = GetTriggerGameTimeMs();
  // Both forms give a deadline in seconds, fixed at the time of the call. With the clock at 10,000
  // ms, a delay of 5 seconds gives 10.0 + 5 = 15.0, and a delay of 5,000 ms gives 15,000 ms, also
  // 15.0.
  const float deadline = seconds ? TriggerMsToSeconds(now) + static_cast<float>(delay)
                                 : TriggerMsToSeconds(now + static_cast<DWORD>(delay));
  AddBuiltIn(TrigValueGameTimeExact::kTypeId, kTrigOpGreaterEqual, TrigValueNumber::kTypeId, deadline);
}

void TriggerConditionTree::AddRealTimeDelay(LONG delay) {
  // Counts on the total time clock instead of the game time clock: at 60,000 ms, a delay of 2,500
  // gives 62.5.
  const float deadline = TriggerMsToSeconds(GetTriggerTotalTimeMs() + static_cast<DWORD>(delay));
  AddBuiltIn(TrigValueRealTimeExact::kTypeId, kTrigOpGreaterEqual, TrigValueNumber::kTypeId, deadline);
}

void TriggerConditionTree::AddEndGameCondition() {
  AddBuiltIn(39, kTrigOpEqual, TrigValueCheck::kTypeId, 1.0f);
}

void TriggerConditionTree::AddAntiHideTheFarmCondition() {
  AddBuiltIn(48, kTrigOpEqual, TrigValueCheck::kTypeId, 1.0f);
}
