/*
 * Turns trigger text into tree items and tree items back into text, and holds helpers that walk,
 * change and copy trees. CTreeBuildCursor takes the text line by line: a start word adds a block
 * below m_Current and makes it current, an end word climbs to the parent, and other lines are
 * treated by m_Mode. TreeToText goes the other way. The letter case of a block's keyword carries
 * its open or closed state, and lines too long for one item are cut on reading and joined on
 * writing, so reader and writer must change together.
 */
#include "editor/controls/TriggerTree.h"

#include <strings.h>

#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

#include "core/errors/XxxLog.h"

namespace {

// Borrowed handles: SetTriggerEditorFonts fills them, CColorLabel::SetFont copies from them, and
// nothing here deletes them.
HFONT g_TriggerFonts[2] = {nullptr, nullptr};

// A cursor that has climbed above the top level holds null, and its next items then go in at the
// top of the tree.
HTREEITEM OrRoot(HTREEITEM item) { return item != nullptr ? item : TVI_ROOT; }

// The first two words of a line (white space separated) and where the
// first one ends.
void FirstTwoWords(const std::string& line, std::string& first, std::string& second, std::size_t& firstEnd) {
  static const char* const kBlank = " \t\n\r\v\f";
  const std::size_t a = line.find_first_not_of(kBlank);
  first.clear();
  second.clear();
  // A blank line leaves firstEnd at the line's size, so a caller taking the text after it gets
  // nothing.
  firstEnd = line.size();
  if (a == std::string::npos) return;
  // The last word has no blank after it; the minimum turns npos into the line's size.
  const std::size_t b = std::min(line.find_first_of(kBlank, a), line.size());
  first = line.substr(a, b - a);
  firstEnd = b;
  const std::size_t c = line.find_first_not_of(kBlank, b);
  if (c == std::string::npos) return;
  const std::size_t d = std::min(line.find_first_of(kBlank, c), line.size());
  second = line.substr(c, d - c);
}

// Reads the value of a menu choice: -1.0 when the word is missing or no
// number.
double WordValue(const std::string& word) {
  if (word.empty()) return -1.0;
  char* end = nullptr;
  const double value = std::strtod(word.c_str(), &end);
  // strtod leaves end at the start of the word when it reads no number. A number with something
  // after it still counts: "12x" gives 12.
  return end == word.c_str() ? -1.0 : value;
}

std::string WithoutCarriageReturns(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != '\0'; ++p) {
    // Without this, text with "\r\n" line ends would carry a "\r" at the end of each caption.
    if (*p != '\r') out.push_back(*p);
  }
  return out;
}

template <typename F>
void ForEachLine(const std::string& text, F&& take) {
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    // Empty lines are skipped, and a last line without "\n" is still taken: "a\n\nb" gives "a" and
    // "b".
    if (end > from) take(text.substr(from, end - from));
    from = end + 1;
  }
}

std::string LowerText(std::string text) {
  // The unsigned char keeps letters above 127 from reaching tolower as negative values, for which
  // it is undefined.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Null means that the kind is no block and its caption is written as a plain line. The image alone
// tells a disabled block from an enabled one, as the kind is the same for both.
const char* ItemKeyword(int kind, int image) {
  switch (kind) {
    case kTriggerItemTrigger:
      return image == kTriggerImageDisabledTrigger ? "DISABLEDTRIGGER" : "TRIGGER";
    case kTriggerItemCondition:
      return image == kTriggerImageDisabledCondition ? "DISABLEDCONDITION" : "CONDITION";
    case kTriggerItemAction:
      return image == kTriggerImageDisabledAction ? "DISABLEDACTION" : "ACTION";
    case kTriggerItemFolder:
      return "FOLDER";
    default:
      return nullptr;
  }
}

// Appends first, its following siblings and everything below them to out. A block writes its start
// line, then its children, then the end line kept in open.
void WriteItems(std::string& out, CTreeCtrl& tree, HTREEITEM first) {
  // Depth first without recursion, so that a deep tree cannot exhaust the
  // stack: each level keeps the item whose end line is still to come.
  struct SOpen {
    HTREEITEM item;
    std::string endLine;
  };
  std::vector<SOpen> open;
  HTREEITEM item = first;
  while (item != nullptr || !open.empty()) {
    // A level has run out: its parent's end line is due, and the walk goes on with the parent's
    // next sibling. That sibling must be fetched before pop_back drops the entry.
    if (item == nullptr) {
      out += open.back().endLine;
      item = tree.GetNextSiblingItem(open.back().item);
      open.pop_back();
      continue;
    }
    // One request for the item's fields; a text that may have been cut
    // to the buffer is asked for on its own.
    char buffer[1024];
    TVITEMA fields{};
    fields.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_CHILDREN;
    fields.hItem = item;
    fields.stateMask = 0xFFu;
    fields.pszText = buffer;
    fields.cchTextMax = static_cast<int>(sizeof(buffer));
    buffer[0] = '\0';
    if (!tree.GetItem(&fields)) break;
    const int kind = static_cast<int>(fields.lParam);
    std::string caption(buffer);
    if (caption.size() + 1 >= sizeof(buffer)) caption = tree.GetItemText(item).GetString();
    // Apart from the selection, the low state byte must hold just these two bits; a bold or cut
    // item would count as closed. IsTriggerItemExpanded makes the same test and has to stay in
    // step.
    const bool expanded = (fields.state & 0xFFu & ~static_cast<UINT>(TVIS_SELECTED)) == (TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if (kind == kTriggerItemContinuation) {
      // Undoes AddLine's cut: the line end just written is taken back and the dropped blank is put
      // in its place, so "Foo(a)" and "Bar(b)" become "Foo(a) Bar(b)" again.
      if (!out.empty() && out.back() == '\n') out.pop_back();
      out.push_back(' ');
      out += caption;
      out.push_back('\n');
    } else if (const char* keyword = ItemKeyword(kind, fields.iImage)) {
      std::string word(keyword);
      // An open block is written with a lower case keyword, a closed one in upper case; ReadLine
      // restores the state from that.
      if (expanded) word = LowerText(word);
      const bool upper = word[0] != LowerText(word.substr(0, 1))[0];
      out += word + (upper ? "_START " : "_start ") + caption + "\n";
      open.push_back({item, word + (upper ? "_END " : "_end ") + caption + "\n"});
      // For a block without children this is null, and the next turn writes its end line at once.
      item = tree.GetChildItem(item);
      continue;
    } else {
      out += caption;
      out.push_back('\n');
    }
    // A line's continuation pieces are its children.
    if (HTREEITEM child = fields.cChildren != 0 ? tree.GetChildItem(item) : nullptr) {
      // The empty end line adds nothing to the text; the entry only brings the walk back to this
      // item's next sibling.
      open.push_back({item, std::string()});
      item = child;
      continue;
    }
    item = tree.GetNextSiblingItem(item);
  }
}

}  // namespace

bool IsTriggerItemExpanded(CTreeCtrl& tree, HTREEITEM item) {
  const UINT state = tree.GetItemState(item, 0xFFu) & 0xFFu & ~static_cast<UINT>(TVIS_SELECTED);
  return state == (TVIS_EXPANDED | TVIS_EXPANDEDONCE);
}

void TreeToText(TriggerText& text, CTreeCtrl& tree, HTREEITEM parent) {
  std::string out;
  // The parent itself is not written, only what is below it.
  WriteItems(out, tree, tree.GetChildItem(parent));
  text.text = out.c_str();
}


// ---------------------------------------------------------------------------
// The tree control base

HTREEITEM CTreeCtrlEx::InsertTreeItem(HTREEITEM parent, const char* text, HTREEITEM after, int selectedImage, int image,
                                      LPARAM data) {
  // Mind the order: this method takes the selected image before the normal one, while InsertItem
  // wants the normal one first.
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, data,
                    OrRoot(parent), after);
}

// The tree has a single walk cursor, so a second walk started before the first has ended takes
// over its place.
HTREEITEM CTreeCtrlEx::FirstTreeItem() {
  m_WalkCursor = GetRootItem();
  return m_WalkCursor;
}

// Goes on from the item returned last, which must therefore still exist: first to its first child,
// then to its next sibling, then to the next sibling of the nearest ancestor that has one. At the
// end the cursor becomes null, and further calls keep returning null.
HTREEITEM CTreeCtrlEx::NextTreeItem() {
  HTREEITEM cursor = m_WalkCursor;
  if (cursor == nullptr) return nullptr;
  HTREEITEM next = GetChildItem(cursor);
  if (next == nullptr) next = GetNextSiblingItem(cursor);
  const HTREEITEM top = GetRootItem();
  while (next == nullptr) {
    if (cursor == top) break;
    HTREEITEM parent = GetParentItem(cursor);
    if (parent == nullptr) break;
    cursor = parent;
    next = GetNextSiblingItem(cursor);
  }
  m_WalkCursor = next;
  return next;
}

void CTreeCtrlEx::DeleteChildItems(HTREEITEM item) {
  while (HTREEITEM child = GetChildItem(item)) {
    // A child that cannot be deleted would come back as the first child forever, so the loop gives
    // up on it.
    if (!DeleteItem(child)) break;
  }
}

// The code applies to item alone; everything below it is opened with TVE_EXPAND. The pending list
// replaces recursion, so the depth of the tree does not use up the stack.
void CTreeCtrlEx::ExpandAll(HTREEITEM item, UINT code) {
  if (item == nullptr) return;
  Expand(item, code);
  std::vector<HTREEITEM> pending;
  for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) pending.push_back(child);
  while (!pending.empty()) {
    HTREEITEM at = pending.back();
    pending.pop_back();
    Expand(at, TVE_EXPAND);
    for (HTREEITEM child = GetChildItem(at); child != nullptr; child = GetNextSiblingItem(child)) pending.push_back(child);
  }
}

// Works on first, its following siblings and all items below them, in no particular reading order,
// since pending is taken from its end.
void CTreeCtrlEx::ReplaceInItemTexts(HTREEITEM first, const char* oldText, const char* newText) {
  const std::string from(oldText != nullptr ? oldText : "");
  const std::string to(newText != nullptr ? newText : "");
  // An empty search text is found at every position, so the replacing loop below would not end.
  if (from.empty()) return;
  std::vector<HTREEITEM> pending;
  for (HTREEITEM item = first; item != nullptr; item = GetNextSiblingItem(item)) pending.push_back(item);
  while (!pending.empty()) {
    HTREEITEM item = pending.back();
    pending.pop_back();
    const CString text = GetItemText(item);
    std::string changed(text.GetString());
    bool replaced = false;
    // The search goes on behind the inserted text, so a new text that contains the old one is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t at = changed.find(from); at != std::string::npos; at = changed.find(from, at + to.size())) {
      changed.replace(at, from.size(), to);
      replaced = true;
    }
    if (replaced) SetItemText(item, changed.c_str());
    for (HTREEITEM child = GetChildItem(item); child != nullptr; child = GetNextSiblingItem(child)) pending.push_back(child);
  }
}

// Finds the last item of the first unbroken run of children with this data. With children of data
// 4, 4, 5, asking for 4 gives the second child, asking for 5 gives null because the run reaches
// the end, and asking for 7 gives the first child. Null is also the result when there are no
// children.
HTREEITEM CTreeCtrlEx::FindChildRunEnd(HTREEITEM parent, DWORD_PTR data) {
  HTREEITEM first = GetChildItem(parent);
  HTREEITEM item = first;
  while (item != nullptr && GetItemData(item) != data) item = GetNextSiblingItem(item);
  if (item == nullptr) return first;
  for (;;) {
    HTREEITEM next = GetNextSiblingItem(item);
    if (next == nullptr) return nullptr;
    if (GetItemData(next) != data) return item;
    item = next;
  }
}

// Copies the item as the last child of targetParent, with everything below it. It and
// CopyTreeItems call each other, one round for each level of the tree. The item data goes over
// unchanged, so data that refers to something refers to the same thing in both trees.
void CopyTreeItem(CTreeCtrl& source, HTREEITEM item, CTreeCtrl& target, HTREEITEM targetParent) {
  if (item == nullptr) return;
  const CString text = source.GetItemText(item);
  // The images, the state, the data and whether there are children, in
  // one request.
  TVITEMA info{};
  info.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM | TVIF_CHILDREN;
  info.hItem = item;
  info.stateMask = 0xFFu;
  // An item whose fields cannot be read is left out together with its children.
  if (!source.GetItem(&info)) return;
  const UINT state = info.state;
  // An item without children and neither selected nor the drop target
  // takes its state with its insertion: it opens no rows.
  const bool plain = info.cChildren == 0 && (state & (TVIS_SELECTED | TVIS_DROPHILITED)) == 0;
  HTREEITEM copy = target.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | (plain ? TVIF_STATE : 0u),
                                     text.GetString(), info.iImage, info.iSelectedImage, plain ? state : 0u,
                                     plain ? 0xFFu : 0u, info.lParam, OrRoot(targetParent), TVI_LAST);
  if (copy == nullptr || plain) return;
  // The state (open or closed) once the children are in: while the copy
  // is closed its children are no rows of the tree yet, which keeps each
  // insertion from laying out every row again.
  if (HTREEITEM child = source.GetChildItem(item)) CopyTreeItems(source, child, target, copy);
  target.SetItemState(copy, state, 0xFFu);
}

void CopyTreeItems(CTreeCtrl& source, HTREEITEM first, CTreeCtrl& target, HTREEITEM targetParent) {
  for (HTREEITEM item = first; item != nullptr; item = source.GetNextSiblingItem(item))
    CopyTreeItem(source, item, target, targetParent);
}

// The target is emptied first, so source and target must be different trees.
void CopyTree(CTreeCtrl& source, CTreeCtrl& target) {
  target.DeleteAllItems();
  CopyTreeItems(source, source.GetRootItem(), target, TVI_ROOT);
}

// ---------------------------------------------------------------------------
// The tree text reader

CTreeBuildCursor::CTreeBuildCursor(CTreeCtrl* tree, TriggerCommandList* commands, ITriggerArgumentMenus* menus)
    : m_pTree(tree), m_pCommands(commands), m_pMenus(menus) {}

// Adds a block as the last child of parent and makes it the current one, so the lines that follow
// go below it. A failed insertion leaves the cursor where it was.
HTREEITEM CTreeBuildCursor::AddBlockItem(HTREEITEM parent, const char* text, int kind, int image, bool expand) {
  // Inserted open or closed at once, as an expand request would leave it.
  const UINT open = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  HTREEITEM item = m_pTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE | TVIF_STATE, text, image,
                                       image, expand ? open : 0u, open, kind, OrRoot(parent), TVI_LAST);
  if (item == nullptr) return nullptr;
  // The depth can be carried on only when the new block goes below the current one; anywhere else
  // it becomes -1, unknown, and Depth counts it. This has to run before m_Current changes.
  m_Depth = parent == m_Current && m_Depth >= 0 ? m_Depth + 1 : -1;
  m_Current = item;
  m_Expand = expand;
  return item;
}

HTREEITEM CTreeBuildCursor::AddFolder(HTREEITEM parent, const char* text, bool expand) {
  return AddBlockItem(parent, text, kTriggerItemFolder, kTriggerImageFolder, expand);
}
HTREEITEM CTreeBuildCursor::AddTrigger(HTREEITEM parent, const char* text, bool expand) {
  return AddBlockItem(parent, text, kTriggerItemTrigger, kTriggerImageTrigger, expand);
}
HTREEITEM CTreeBuildCursor::AddConditionBlock(HTREEITEM parent, const char* text, bool expand) {
  return AddBlockItem(parent, text, kTriggerItemCondition, kTriggerImageCondition, expand);
}
HTREEITEM CTreeBuildCursor::AddActionBlock(HTREEITEM parent, const char* text, bool expand) {
  return AddBlockItem(parent, text, kTriggerItemAction, kTriggerImageAction, expand);
}
// The disabled blocks go below the current item, unlike the enabled ones, whose parent the caller
// names.
HTREEITEM CTreeBuildCursor::AddDisabledTrigger(const char* text, bool expand) {
  return AddBlockItem(m_Current, text, kTriggerItemTrigger, kTriggerImageDisabledTrigger, expand);
}
HTREEITEM CTreeBuildCursor::AddDisabledConditionBlock(const char* text, bool expand) {
  return AddBlockItem(m_Current, text, kTriggerItemCondition, kTriggerImageDisabledCondition, expand);
}
HTREEITEM CTreeBuildCursor::AddDisabledActionBlock(const char* text, bool expand) {
  return AddBlockItem(m_Current, text, kTriggerItemAction, kTriggerImageDisabledAction, expand);
}

// At the top level the parent is null, and a further call leaves it so. A depth of 0 cannot be
// lowered and becomes unknown.
void CTreeBuildCursor::GoUp() {
  if (m_Current != nullptr) m_Current = m_pTree->GetParentItem(m_Current);
  m_Expand = false;
  m_Depth = m_Depth > 0 ? m_Depth - 1 : -1;
}

// Uses the carried depth while it is known and otherwise counts the current item and its
// ancestors. The count stops one past the limit, which is enough for the callers, who only compare
// with it.
int CTreeBuildCursor::Depth() const {
  if (m_Depth >= 0) return m_Depth;
  int depth = 0;
  for (HTREEITEM at = m_Current; at != nullptr && depth <= kTriggerTreeDepthLimit; at = m_pTree->GetParentItem(at))
    ++depth;
  return depth;
}

// Adds one line below the current block, cut into pieces when it is too long. Kind -1 stands for
// an ordinary line, whose kind follows from its text: one with a "(" is a condition line, one
// without is an action line. With a given kind, the command list builds the text to show, using
// the menus read so far.
void CTreeBuildCursor::AddLine(const std::string& given, int kind) {
  std::string line = given;
  if (kind == -1) {
    kind = line.find('(') != std::string::npos ? kTriggerItemConditionLine : kTriggerItemActionLine;
  } else if (m_pCommands != nullptr) {
    line = m_pCommands->BuildCommand(line, kind, m_MenuNames);
  }
  const int image = kind == kTriggerItemConditionLine ? kTriggerImageConditionLine
                    : kind == kTriggerItemActionLine  ? kTriggerImageActionLine
                                                      : 0;
  const UINT mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE;
  const HTREEITEM parent = OrRoot(m_Current);
  if (static_cast<int>(line.size()) <= kTriggerLinePieceLimit) {
    m_pTree->InsertItem(mask, line.c_str(), image, image, 0, 0, kind, parent, TVI_LAST);
  } else {
    // The first piece becomes the line's own item and the others its children, which is where
    // WriteItems looks for them.
    HTREEITEM first = nullptr;
    std::string rest = line;
    bool firstPiece = true;
    // A piece ends at a ")" followed by a blank (or ending the line): the
    // blank is dropped and the writer puts it back when it joins the pieces,
    // so a cut anywhere else would lose the character after it.
    const auto cutsAt = [&rest](std::size_t at) {
      return rest[at] == ')' && (at + 1 == rest.size() || rest[at + 1] == ' ');
    };
    while (!rest.empty()) {
      std::size_t cut = std::string::npos;
      // A rest within the limit, or without a ")" at or after it, is not cut and goes in whole as
      // the last piece.
      if (rest.size() > static_cast<std::size_t>(kTriggerLinePieceLimit) &&
          rest.find(')', kTriggerLinePieceLimit) != std::string::npos) {
        const std::size_t scanFrom = firstPiece ? 1 : 0;
        // Runs backwards from the last position within the limit, so the piece is as long as the
        // limit allows. The test comes before the decrement, so scanFrom itself is still tried.
        for (std::size_t at = kTriggerLinePieceLimit; at-- > scanFrom;) {
          if (cutsAt(at)) {
            cut = at;
            break;
          }
        }
        // No such ")" among the first 200: the piece runs to the next one.
        for (std::size_t at = kTriggerLinePieceLimit; cut == std::string::npos && at < rest.size(); ++at)
          if (cutsAt(at)) cut = at;
      }
      const std::string piece = cut == std::string::npos ? rest : rest.substr(0, cut + 1);
      if (firstPiece) {
        first = m_pTree->InsertItem(mask, piece.c_str(), image, image, 0, 0, kind, parent, TVI_LAST);
        // Without the first piece there is no parent for the others; they would end up at the top
        // of the tree.
        if (first == nullptr) return;
      } else {
        m_pTree->InsertItem(mask, piece.c_str(), kTriggerImageContinuation, kTriggerImageContinuation, 0, 0,
                            kTriggerItemContinuation, first, TVI_LAST);
      }
      firstPiece = false;
      if (cut == std::string::npos) break;
      // Drops the piece and the blank after it: in "Foo(a) Bar(b)" a cut at 5 removes 7 characters
      // and leaves "Bar(b)". The minimum covers a ")" that ends the line, with no blank to drop.
      rest.erase(0, std::min(rest.size(), cut + 2));
      if (rest.find(')') == std::string::npos) {
        // Cutting stops here; what is left goes on as the last piece.
        if (!rest.empty())
          m_pTree->InsertItem(mask, rest.c_str(), kTriggerImageContinuation, kTriggerImageContinuation, 0, 0,
                              kTriggerItemContinuation, first, TVI_LAST);
        break;
      }
    }
    // The pieces are children, so they show only while the line's item is open.
    m_pTree->Expand(first, TVE_EXPAND);
  }
  // Current shows open or closed as its start line asked. It is not
  // selected: a selection opens every item above it, which would lose the
  // collapsed state of the trigger around a block.
  if (m_Current != nullptr && (m_Current != m_Shown || m_Expand != m_ShownOpen)) {
    m_pTree->Expand(m_Current, m_Expand ? TVE_EXPAND : TVE_COLLAPSE);
    m_Shown = m_Current;
    m_ShownOpen = m_Expand;
  }
}

// Tries the line as a block start or end, then as a menu start or end, then as a comment, and only
// then as content for the current mode. A keyword is therefore recognised in each mode, and
// content that begins with one is not taken as content.
void CTreeBuildCursor::ReadLine(const std::string& line, HTREEITEM root) {
  std::string first, second;
  std::size_t firstEnd = 0;
  FirstTwoWords(line, first, second, firstEnd);
  if (first.empty()) return;
  // Only one blank after the first word is dropped; further ones belong to the caption, so
  // "trigger  A" gives " A".
  const std::string rest = firstEnd + 1 < line.size() ? line.substr(firstEnd + 1) : std::string();

  struct SStart {
    const char* lower;
    const char* upper;
    int kind;
    int image;
    // What m_Mode becomes at this start: 1 for condition lines, 2 for action lines, -1 to leave it
    // as it is.
    int mode;
  };
  static const SStart kStarts[] = {
      {"folder", "FOLDER", kTriggerItemFolder, kTriggerImageFolder, -1},
      {"trigger", "TRIGGER", kTriggerItemTrigger, kTriggerImageTrigger, -1},
      {"disabledtrigger", "DISABLEDTRIGGER", kTriggerItemTrigger, kTriggerImageDisabledTrigger, -1},
      {"condition", "CONDITION", kTriggerItemCondition, kTriggerImageCondition, 1},
      {"disabledcondition", "DISABLEDCONDITION", kTriggerItemCondition, kTriggerImageDisabledCondition, 1},
      {"action", "ACTION", kTriggerItemAction, kTriggerImageAction, 2},
      {"disabledaction", "DISABLEDACTION", kTriggerItemAction, kTriggerImageDisabledAction, 2},
  };
  // The keywords of each start: plain, with its start and with its end
  // ending, in both cases.
  struct SWords {
    std::string lower, lowerStart, lowerEnd, upper, upperStart, upperEnd;
  };
  // Built on the first call only and in the order of kStarts, because the loop below uses one
  // index for both.
  static const std::vector<SWords> kWords = [] {
    std::vector<SWords> words;
    for (const SStart& start : kStarts) {
      const std::string lower(start.lower), upper(start.upper);
      words.push_back({lower, lower + "_start", lower + "_end", upper, upper + "_START", upper + "_END"});
    }
    return words;
  }();
  for (std::size_t i = 0; i < std::size(kStarts); ++i) {
    const SStart& start = kStarts[i];
    const SWords& words = kWords[i];
    // Lower case opens the block and upper case leaves it closed, matching what WriteItems writes.
    // Mixed case is no keyword here.
    const bool expanded = first == words.lower || first == words.lowerStart;
    const bool collapsed = first == words.upper || first == words.upperStart;
    if (expanded || collapsed) {
      if (Depth() >= kTriggerTreeDepthLimit) {
        if (!m_DepthLogged) {
          XxxLog("trigger tree: items nested deeper than %d are read as lines", kTriggerTreeDepthLimit);
          m_DepthLogged = true;
        }
        // Leaves the keyword loop but not the method, so the line goes on to be read as content
        // under the current mode.
        break;
      }
      const bool disabledAction = start.image == kTriggerImageDisabledAction;
      AddBlockItem(m_Current, disabledAction ? second.c_str() : rest.c_str(), start.kind, start.image, expanded);
      if (start.mode > 0) m_Mode = start.mode;
      return;
    }
    if (first == words.lowerEnd || first == words.upperEnd) {
      // An end word climbs one level whatever block is current; its kind and caption are not
      // compared with the start.
      GoUp();
      return;
    }
  }
  if (strcasecmp(first.c_str(), "MENU") == 0) {
    // Without a menu maker, menus are numbered in the order they come, each taking the next free
    // place in m_MenuNames.
    m_Menu = m_pMenus != nullptr ? m_pMenus->CreateMenu(second) : static_cast<int>(m_MenuNames.size());
    // A negative number means there is no menu: no name is kept, and the entries that follow are
    // passed over further down.
    if (m_Menu >= 0) {
      if (static_cast<std::size_t>(m_Menu) >= m_MenuNames.size()) m_MenuNames.resize(static_cast<std::size_t>(m_Menu) + 1);
      m_MenuNames[static_cast<std::size_t>(m_Menu)] = {second, std::string()};
    }
    m_Mode = 3;
    return;
  }
  // Outside a menu this word has no special meaning and the line is read on as content.
  if (m_Mode == 3 && strcasecmp(first.c_str(), "MENU_END") == 0) {
    m_Mode = 0;
    return;
  }
  // Only a "//" standing alone as the first word marks a comment; "//text" is treated as content.
  if (first == "//") return;

  if (root != m_CheckedRoot) {
    // The root's text is compared once and the answer kept, which saves a request to the tree for
    // each line. ReadText forgets the checked root, so a root whose text has changed is looked at
    // again.
    m_CheckedRoot = root;
    m_CatalogueRoot = root != nullptr && m_pTree->GetItemText(root) == CString(kTriggerCatalogueRoot);
  }
  const bool catalogue = m_CatalogueRoot;
  if (catalogue) {
    if (m_Mode == 1) {
      AddLine(line, kTriggerItemConditionLine);
    } else if (m_Mode == 2) {
      AddLine(line, kTriggerItemActionLine);
    } else if (m_Mode == 3) {
      if (m_Menu >= 0) {
        // A menu line is a name and a value; a missing or unreadable value is passed on as -1.0.
        if (m_pMenus != nullptr) m_pMenus->AddEntry(m_Menu, first, 1, WordValue(second));
        TriggerArgumentMenuName& menu = m_MenuNames[static_cast<std::size_t>(m_Menu)];
        // Later entries leave the first one in place; AddLine hands it to BuildCommand along with
        // the menu's name.
        if (menu.firstEntry.empty()) menu.firstEntry = first;
      }
    }
    return;
  }
  if (m_Mode == 1 || m_Mode == 2) {
    // Outside the catalogue the mode only says that a block has begun. The kind is worked out from
    // the line itself, so a line with "(" becomes a condition line in an action block too.
    AddLine(line, -1);
  } else if (line.rfind("EDITOR", 0) == 0) {
    // A line before the first block that names the group of the folder
    // after it (the game reads "EDITOR... <group>" so): kept where it
    // stands, or the group would be lost when the tree is written back.
    AddLine(line, -1);
  }
}

namespace {

// The root stays closed while a text is read into it, so that the items
// going in below it are not laid out one by one; it is opened again after.
class CClosedWhileReading {
 public:
  CClosedWhileReading(CTreeCtrl& tree, HTREEITEM root) : m_Tree(tree), m_Root(root) {
    if (m_Root == nullptr) return;
    // Both bits are kept, because closing and opening the root may change them.
    m_State = m_Tree.GetItemState(m_Root, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if ((m_State & TVIS_EXPANDED) != 0) m_Tree.Expand(m_Root, TVE_COLLAPSE);
  }
  ~CClosedWhileReading() {
    // The selection is cleared even without a root, so nothing is selected after a read.
    m_Tree.SelectItem(nullptr);
    if (m_Root == nullptr) return;
    if ((m_State & TVIS_EXPANDED) != 0) m_Tree.Expand(m_Root, TVE_EXPAND);
    // Setting the bits directly as well brings back the saved state whatever Expand has made of
    // it.
    m_Tree.SetItemState(m_Root, m_State, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  }

 private:
  CTreeCtrl& m_Tree;
  HTREEITEM m_Root;
  UINT m_State = 0;
};

}  // namespace

// Starts afresh at root, in mode 0, where content other than "EDITOR" lines is ignored until a
// block or menu begins. The menu names are not cleared, so menus from an earlier text stay known
// to later lines.
void CTreeBuildCursor::ReadText(HTREEITEM root, const char* text) {
  m_Current = root;
  m_Mode = 0;
  m_Depth = 0;
  m_CheckedRoot = nullptr;
  m_Shown = nullptr;
  const std::string whole = WithoutCarriageReturns(text);
  // Has to exist before the first line is read; its destructor reopens the root once the last one
  // is in.
  CClosedWhileReading closed(*m_pTree, root);
  ForEachLine(whole, [&](const std::string& line) { ReadLine(line, root); });
}

// Reads a plain text tree, in which only folders have structure. The cursor starts as open, so
// lines directly below the root leave it open.
void CTreeBuildCursor::ReadTextTree(HTREEITEM root, const char* text) {
  m_Current = root;
  m_Expand = true;
  m_Depth = 0;
  m_Shown = nullptr;
  const std::string whole = WithoutCarriageReturns(text);
  CClosedWhileReading closed(*m_pTree, root);
  ForEachLine(whole, [&](const std::string& line) { ReadTextTreeLine(line); });
}

void CTreeBuildCursor::ReadTextTreeLine(const std::string& line) {
  std::string first, second;
  std::size_t firstEnd = 0;
  FirstTwoWords(line, first, second, firstEnd);
  // A line of blanks only is not empty and becomes a text item, whereas ReadLine drops it.
  if (line.empty()) return;
  const std::string rest = firstEnd + 1 < line.size() ? line.substr(firstEnd + 1) : std::string();
  const bool expanded = first == "folder" || first == "folder_start";
  const bool collapsed = first == "FOLDER" || first == "FOLDER_START";
  // A folder start beyond the depth limit fails this test and is added as a text item, keyword
  // included.
  if ((expanded || collapsed) && Depth() < kTriggerTreeDepthLimit) {
    AddFolder(m_Current, rest.c_str(), expanded);
    return;
  }
  if (first == "folder_end" || first == "FOLDER_END") {
    GoUp();
    return;
  }
  m_pTree->InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_SELECTEDIMAGE, line.c_str(), kTriggerImageTextItem,
                      kTriggerImageTextItem, 0, 0, kTriggerItemActionLine, OrRoot(m_Current), TVI_LAST);
  // (Asked again for the same item the same way, it would change nothing.)
  if (m_Current != nullptr && (m_Current != m_Shown || m_Expand != m_ShownOpen)) {
    m_pTree->Expand(m_Current, m_Expand ? TVE_EXPAND : TVE_COLLAPSE);
    m_Shown = m_Current;
    m_ShownOpen = m_Expand;
  }
}

// ---------------------------------------------------------------------------
// The coloured label

XXX_BEGIN_MESSAGE_TABLE(CColorLabel, CStatic)
XXX_ON_WM_CTLCOLOR_REFLECT()
XXX_END_MESSAGE_TABLE()

CColorLabel::CColorLabel() { m_BackBrush.CreateSolidBrush(0x00C0C0C0); }

// Other numbers leave the font as it was. The handle is copied now, so fonts set later reach the
// label only through another call.
void CColorLabel::SetFont(int which) {
  if (which == 0 || which == 1) m_Font = g_TriggerFonts[which];
}

// The control paints its background with the returned brush, so the brush is a member and outlives
// this call. The text's own background is set apart, or it would stand out from the rest.
HBRUSH CColorLabel::CtlColor(CDC* dc, UINT) {
  if (m_Font != nullptr) dc->SelectObject(static_cast<HGDIOBJ>(m_Font));
  dc->SetTextColor(m_TextColor);
  dc->SetBkColor(m_BackColor);
  return m_BackBrush;
}

// Stores the handles without taking them over; whoever made the fonts deletes them, and passes
// null here first.
void SetTriggerEditorFonts(HFONT first, HFONT second) {
  g_TriggerFonts[0] = first;
  g_TriggerFonts[1] = second;
}

// Visits the items from top to bottom until the visitor returns false. It moves the tree's own
// walk cursor, so the visitor must neither start another walk on that tree nor delete the item it
// is given.
void CTriggerMenuTree::VisitItems(const std::function<bool(const std::string& text, int image)>& visitor) {
  // A tree whose window does not exist yet, or no longer, has no items to ask for.
  if (m_pTree == nullptr || m_pTree->GetSafeHwnd() == nullptr) return;
  for (HTREEITEM item = m_pTree->FirstTreeItem(); item != nullptr; item = m_pTree->NextTreeItem()) {
    int image = 0;
    int selected = 0;
    m_pTree->GetItemImage(item, image, selected);
    if (!visitor(m_pTree->GetItemText(item).GetString(), image)) return;
  }
}
