// Parsing of action-element definitions and the build of their trees.
#include "gamedata/actions/ActionDefinition.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>

#include "core/objects/VirtualStruct.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"

namespace {

// Allocation sites of the parse nodes.
constexpr int kNodeAllocLine = 1;

// isspace takes a value in the unsigned char range; without the cast a character of 0x80 or above
// could reach it as a negative number, which is undefined.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Recursive parser over a text of known length. Positions are offsets into the text and are
// checked against m_iLength, so it does not rely on a terminating zero.
class CDefinitionParser {
 public:
  CDefinitionParser(const char* text, int length) : m_pText(text), m_iLength(length) {}

  // Parses the node that starts at pos (a "#") into node and answers the
  // position after it.
  int ParseNode(ActionTreeNode* node, int pos, int depth) {
    // The root has depth 0, so depth 32 still passes and 33 fails. The limit keeps a deeply nested
    // text from exhausting the stack through recursion.
    if (depth > kActionTreeMaxDepth) {
      Fail(pos, "nodes are nested deeper than %d levels", kActionTreeMaxDepth);
    }
    const int start = pos;
    node->iPosition = pos;
    ++pos;  // the "#"
    int id = 0;
    int count = 0;
    if (!ReadNumber(pos, id)) Fail(start, "\"#\" is not followed by an element identifier");
    SkipSpace(pos);
    if (!ReadNumber(pos, count)) Fail(start, "element %d has no child count", id);
    SkipSpace(pos);
    node->iId = id;
    // A count of 0 or below means no children, so "#12000 -3" is accepted as an element without
    // parameters.
    if (count < 1) return pos;
    if (count > kActionTreeMaxChildren) {
      Fail(start, "element %d has %d children; at most %d are allowed", id, count, kActionTreeMaxChildren);
    }
    for (int i = 0; i < count; ++i) {
      SkipSpace(pos);
      if (pos >= m_iLength) {
        Fail(pos, "the text ends before child %d of %d of element %d", i + 1, count, id);
      }
      ActionTreeNode* child = XxxNewStruct<ActionTreeNode>(kNodeAllocLine);
      try {
        // Until Add succeeds no list holds the child, so a failure has to destroy it here;
        // afterwards it is freed with the parent node.
        node->Children.Add(child);
      } catch (...) {
        child->~ActionTreeNode();
        XxxStructFree(child);
        throw;
      }
      if (m_pText[pos] == '#') {
        pos = ParseNode(child, pos, depth + 1);
      } else {
        pos = ParseWord(child, pos);
      }
    }
    return pos;
  }

 private:
  // Never returns. The format attribute counts the hidden object pointer as argument 1, which
  // makes format the third and lets the variable arguments start at the fourth.
  [[noreturn]] void Fail(int pos, const char* format, ...) __attribute__((format(printf, 3, 4))) {
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof(reason), format, args);
    va_end(args);
    ThrowActionDefinitionError("action definition: %s (at character %d)", reason, pos);
  }

  void SkipSpace(int& pos) const {
    while (pos < m_iLength && IsSpace(m_pText[pos])) ++pos;
  }

  // Optional whitespace, an optional sign and decimal digits that fit 32
  // bits.
  bool ReadNumber(int& pos, int& value) {
    // Works on a copy of the position so that pos and value stay untouched when no digits are
    // found, for instance after a lone sign.
    int p = pos;
    SkipSpace(p);
    bool negative = false;
    if (p < m_iLength && (m_pText[p] == '+' || m_pText[p] == '-')) {
      negative = m_pText[p] == '-';
      ++p;
    }
    const int digitsStart = p;
    std::int64_t magnitude = 0;
    while (p < m_iLength && m_pText[p] >= '0' && m_pText[p] <= '9') {
      magnitude = magnitude * 10 + (m_pText[p] - '0');
      // Testing after each digit keeps the 64-bit sum far from overflow. 2147483648 passes here
      // because -2147483648 is valid; the test below the loop then refuses it without a minus
      // sign.
      if (magnitude > 0x80000000ll) Fail(digitsStart, "the number is out of range");
      ++p;
    }
    if (p == digitsStart) return false;
    if (!negative && magnitude > 0x7FFFFFFFll) Fail(digitsStart, "the number is out of range");
    value = static_cast<int>(negative ? -magnitude : magnitude);
    pos = p;
    return true;
  }

  int ParseWord(ActionTreeNode* child, int pos) {
    const int start = pos;
    while (pos < m_iLength && !IsSpace(m_pText[pos])) ++pos;
    const int length = pos - start;
    // Must come before the copy: szText has room for 127 characters and the terminating zero.
    if (length > kActionWordMax) {
      Fail(start, "a word of %d characters is longer than %d", length, kActionWordMax);
    }
    std::memcpy(child->szText, m_pText + start, static_cast<size_t>(length));
    child->szText[length] = 0;
    child->iId = 0;
    child->bWord = true;
    child->iPosition = start;
    SkipSpace(pos);
    return pos;
  }

  const char* m_pText;
  int m_iLength;
};

void ResetNode(ActionTreeNode* node) {
  node->DeleteObject();
  node->iId = 0;
  node->szText[0] = 0;
  node->bWord = false;
  node->bBuilt = false;
  node->iPosition = 0;
}

}  // namespace

ActionTreeNode::~ActionTreeNode() {
  FreeChildren();
  DeleteObject();
}

void ActionTreeNode::FreeChildren() {
  // The nodes come from XxxNewStruct, so the destructor is called by hand and the memory goes back
  // through XxxStructFree.
  for (ActionTreeNode* child : Children) {
    child->~ActionTreeNode();
    XxxStructFree(child);
  }
  Children.DestroyAndFree();
}

void ActionTreeNode::DeleteObject() {
  if (pObject != nullptr) {
    _TgActElement* object = pObject;
    pObject = nullptr;
    object->Delete();
  }
}

int ParseActionTreeText(ActionTreeNode* node, const char* text) {
  return ParseActionTreeText(node, text, text != nullptr ? std::strlen(text) : 0);
}

int ParseActionTreeText(ActionTreeNode* node, const char* text, size_t length) {
  if (node == nullptr) return 0;
  ResetNode(node);
  if (text == nullptr) return 0;
  length = strnlen(text, length);
  if (length > 0x7FFFFFFFu) ThrowActionDefinitionError("action definition: the text is too long");
  if (length == 0 || text[0] != '#') return 0;
  CDefinitionParser parser(text, static_cast<int>(length));
  try {
    return parser.ParseNode(node, 0, 0);
  } catch (...) {
    node->FreeChildren();
    node->iId = 0;
    throw;
  }
}

void BuildActionTree(ActionTreeNode* node, _TgActionChain* parent) {
  if (node == nullptr) return;
  node->DeleteObject();
  try {
    _TgActionChain* chain = nullptr;
    // A chain is created before its children because they are appended to it. Other elements are
    // created after them, since the factory takes the children as parameters; chain is null then,
    // so the built objects stay in the child nodes.
    if (node->iId == kActionChainId) {
      chain = XxxNewStruct<_TgActionChain>(0);
      node->pObject = chain;
    }
    for (ActionTreeNode* child : node->Children) {
      if (!child->bWord && child->iId > kActionLastPlainId) BuildActionTree(child, chain);
    }
    if (node->iId != kActionChainId) node->pObject = CreateActionElement(node);
  } catch (...) {
    node->DeleteObject();
    node->FreeChildren();
    throw;
  }
  node->iId = kActionBuiltNodeId;
  node->bBuilt = true;
  node->FreeChildren();
  if (parent != nullptr) {
    // The chain owns the object from here on.
    parent->AddElement(node->pObject);
    // Otherwise the node's destructor would delete an object the chain owns.
    node->pObject = nullptr;
  }
}

_TgActElement* CActionTreeBuilder::BuildFromText(const char* text) {
  try {
    ParseActionTreeText(&m_Root, text);
    BuildActionTree(&m_Root, nullptr);
  } catch (...) {
    m_Root.FreeChildren();
    m_Root.DeleteObject();
    throw;
  }
  _TgActElement* result = m_Root.pObject;
  // Gives up ownership, so that neither a later parse nor the builder's destructor deletes the
  // caller's object.
  m_Root.pObject = nullptr;
  return result;
}
