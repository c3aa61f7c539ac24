/*
 * Shows the trigger editor as a modal dialog over one TriggerEditorData: its texts become trees,
 * the trees are edited, and the result is written back as text. One visible scenario tree shows
 * the current tab, while a hidden tree per tab keeps each group; tab changes, Ok and picks copy
 * the visible tree back before anything else relies on the hidden ones. Opening builds images,
 * tabs and trees in that order, fills them and then splits the group folders onto the tabs; ending
 * merges them again. Cancel ignores the trees and reloads the text kept at opening. While open,
 * the dialog also takes the text editor's identifier renames into its lines.
 */
#include "editor/dialogs/TriggerEditorDlg.h"

#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "editor/controls/LineWordEditor.h"
#include "editor/controls/TreeDragDrop.h"
#include "editor/controls/TriggerTree.h"
#include "editor/controls/TriggerTreeDrop.h"
#include "editor/controls/TriggerSharedEditing.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "editor/controls/TriggerValueChecks.h"
#include "editor/dialogs/TextEditorDlg.h"
#include "editor/shell/EditorWorld.h"
#include "editor/triggereditor/TriggerEditorServices.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32Desktop.h"
#include "platform/win32/Win32Fonts.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32TabControl.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {
namespace trigdlg {

// Replaces the search in the entity world when set; null means FindLiveEntity does the work.
PFNFINDTRIGGERENTITY g_pfnFindEntity = nullptr;

// The editor's entity world (the game's table where there is none): the
// live entity with the unique number.
bool FindLiveEntity(DWORD uniqueId, std::string* typeName, int* cellX, int* cellY) {
  // Number 0 stands for no entity and is answered without a search.
  if (uniqueId == 0) return false;
  const SEntity* entity = nullptr;
  if (g_pEditorWorld != nullptr) {
    entity = g_pEditorWorld->FindById(uniqueId);
  } else if (uniqueId <= 0x7FFFFFFFu) {
    // The cast to LONG is why the branch is limited to 0x7FFFFFFF: a larger number would turn
    // negative. Such a number leaves entity null here and counts as not found.
    entity = FindEntityByUniqueNumber(static_cast<LONG>(uniqueId)).Resolve();
  }
  // The three results are written after this test, so on false the caller's variables keep what
  // they held. An entity without a type still counts as found, with an empty type name.
  if (entity == nullptr) return false;
  *typeName = entity->pType != nullptr ? entity->pType->szName.GetText() : "";
  *cellX = entity->spPos.x;
  *cellY = entity->spPos.y;
  return true;
}

bool FindEntity(DWORD uniqueId, std::string* typeName, int* cellX, int* cellY) {
  return g_pfnFindEntity != nullptr ? g_pfnFindEntity(uniqueId, typeName, cellX, cellY)
                                    : FindLiveEntity(uniqueId, typeName, cellX, cellY);
}

// The message with its one argument, in a string that grows; the box shows
// its first bytes (the trigger editor's boxes).
void ShowExclamation(const char* format, const std::string& argument) {
  ShowTriggerEditorWarning(FormatTriggerMessage(format, argument));
}

// The characters go through unsigned char because std::toupper is undefined for negative values,
// which a plain char above 127 can have.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Drops one leading star: "*TriggerGroup1" and "TriggerGroup1" both give "TriggerGroup1", so names
// can be compared without regard to it.
std::string WithoutStar(const std::string& name) { return !name.empty() && name[0] == '*' ? name.substr(1) : name; }

// The star counts as part of a name, so that searching for "Group1" does not hit the end of
// "*Group1".
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '*'; }

// Every whole-name occurrence of oldName in text becomes newName.
bool ReplaceName(std::string& text, const std::string& oldName, const std::string& newName) {
  // An empty name would be found at every position, so it is refused before the loop.
  if (oldName.empty()) return false;
  bool changed = false;
  std::size_t from = 0;
  for (std::size_t at = text.find(oldName, from); at != std::string::npos; at = text.find(oldName, from)) {
    const std::size_t end = at + oldName.size();
    // A match must not continue a longer name on either side. Replacing "Group1" in "Group12
    // *Group1 Group1" changes the last one only: the first is followed by "2", the second preceded
    // by the star. An old name that starts with a star brings its own beginning, so what stands
    // before it does not matter.
    const bool before = at == 0 || !IsNameChar(text[at - 1]) || oldName[0] == '*';
    const bool after = end >= text.size() || !IsNameChar(text[end]);
    if (before && after) {
      text.replace(at, oldName.size(), newName);
      // Continues behind the inserted name. If the new name contains the old one, searching it
      // again would replace it over and over.
      from = at + newName.size();
      changed = true;
    } else {
      // Moves on by one character and not by the whole name, so that a match overlapping the
      // rejected one is still found.
      from = at + 1;
    }
  }
  return changed;
}

// The start group names with the line that reads oldName replaced (the
// first such line).
void ReplaceGroupLine(CXxxString& names, const std::string& oldName, const std::string& newName) {
  std::string text(names.GetText(), static_cast<std::size_t>(names.GetLength()));
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    const std::size_t stop = end == std::string::npos ? text.size() : end;
    // The comparison covers the whole line, so "Group1" leaves a line "Group12" alone. The second
    // condition concerns an empty old name: the empty rest behind the final newline is not a line
    // and must not be replaced, while an empty line in the middle may be.
    if (text.compare(start, stop - start, oldName) == 0 && !(oldName.empty() && stop == text.size())) {
      text.replace(start, stop - start, newName);
      names = text.c_str();
      return;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

std::string ItemText(CTreeCtrl& tree, HTREEITEM item) { return tree.GetItemText(item).GetString(); }

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// A root closed while many items go in below it (each insertion under an
// open root lays every row out again) and opened again afterwards.
class CClosedRoot {
 public:
  // Remembers the root's state and clears the expanded bit alone. A null root, or one that was
  // already closed, is left untouched here and in the destructor.
  CClosedRoot(CTreeCtrl& tree, HTREEITEM root) : m_Tree(tree), m_Root(root) {
    if (m_Root == nullptr) return;
    m_State = m_Tree.GetItemState(m_Root, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    if ((m_State & TVIS_EXPANDED) != 0) m_Tree.SetItemState(m_Root, 0, TVIS_EXPANDED);
  }
  // Puts the remembered state back, so the root item must still exist when the scope ends. A
  // caller that deletes or rebuilds the root has to do so outside this object's lifetime.
  ~CClosedRoot() {
    if (m_Root != nullptr && (m_State & TVIS_EXPANDED) != 0)
      m_Tree.SetItemState(m_Root, m_State, TVIS_EXPANDED | TVIS_EXPANDEDONCE);
  }
  // A copy would restore the state a second time, so copying is ruled out.
  CClosedRoot(const CClosedRoot&) = delete;
  CClosedRoot& operator=(const CClosedRoot&) = delete;

 private:
  CTreeCtrl& m_Tree;
  HTREEITEM m_Root;
  UINT m_State = 0;
};

}  // namespace trigdlg
}  // namespace

// Null brings back the search in the entity world. RenewTriggerUnitReferences is what uses the
// lookup.
void SetTriggerEntityLookup(PFNFINDTRIGGERENTITY find) { trigdlg::g_pfnFindEntity = find; }

// Computes the four rectangles without touching a window; s is the scenario tree's share of the
// width, from 0 to 1. For a client of 1000 by 600 at 0,0 and s = 0.5, the scenario tree spans x 0
// to 497, the splitter 496 to 504, the command tree 504 to 1000, these three from y 50 to 560, and
// the tabs x 0 to 496 from y 29 to 50.
STriggerEditorLayout ComputeTriggerEditorLayout(const RECT& client, double s) {
  const int left = client.left;
  const int top = client.top;
  const int right = client.right;
  const int bottom = client.bottom;
  const double W = right - left;
  STriggerEditorLayout layout;
  const int scenarioWidth = static_cast<int>(W * s - 4) + 1;
  layout.scenarioTree = RECT{left, top + 50, left + scenarioWidth, top + 50 + (bottom - 90)};
  const int commandX = static_cast<int>(left + W * s + 4);
  layout.commandTree = RECT{commandX, top + 50, commandX + static_cast<int>((1 - s) * W - 4), top + 50 + (bottom - 90)};
  const int splitterX = static_cast<int>(left + W * s - 4);
  layout.splitter = RECT{splitterX, top + 50, splitterX + 8, top + 50 + (bottom - top - 90)};
  layout.tabs = RECT{left, top + 29, left + static_cast<int>(W * s - 4), top + 29 + 21};
  return layout;
}

// Removes a marker when a quote or ">" follows it directly. The same characters elsewhere, or at
// the very end of the text, are ordinary text and stay.
std::string WithoutActiveItemMarkers(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = sizeof(kTriggerActiveItemMarker) - 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, n, kTriggerActiveItemMarker) == 0 && i + n < text.size() &&
        (text[i + n] == '\'' || text[i + n] == '>')) {
      // Skips the marker alone; the quote or ">" behind it is copied by the next round.
      i += n;
      continue;
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Rebuilds each unit reference from the entity's present type and place. "<12-Tower at 3,4>"
// becomes "<12-Big_Tower at 7,9>" when entity 12 is now a "Big Tower" at 7,9, and "<UnitTypes>"
// when entity 12 is not found. Text outside the angle brackets is copied unchanged.
std::string RenewTriggerUnitReferences(const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('<', at);
    if (open == std::string::npos) break;
    const std::size_t close = text.find('>', open + 1);
    // A comparison ("< 5", "<= 5") opens no reference.
    const char next = open + 1 < text.size() ? text[open + 1] : ' ';
    // The "<" is copied as ordinary text and the search goes on right behind it, so a real
    // reference later in the same line is still renewed. The same happens to a "<" that no ">"
    // follows.
    if (close == std::string::npos || next == ' ' || next == '=') {
      out.append(text, at, open + 1 - at);
      at = open + 1;
      continue;
    }
    out.append(text, at, open - at);
    const std::string inner = text.substr(open + 1, close - open - 1);
    // The old inner text is thrown away, so the marker has to be remembered here to be written
    // again at the end of the renewed reference.
    const bool marked = inner.find(kTriggerActiveItemMarker) != std::string::npos;
    // The number before the first "-": unsigned, 32 bits.
    const std::size_t dash = inner.find('-');
    std::uint64_t number = 0;
    // A 32-bit number has ten digits at most, which also keeps the 64-bit sum below from
    // overflowing. No dash, or a dash in first place, means no number; "<UnitTypes>" itself takes
    // this way and comes out as it was.
    bool readable = dash != std::string::npos && dash > 0 && dash <= 10;
    for (std::size_t i = 0; readable && i < dash; ++i) {
      // The character is still added to the sum in this round, but the loop then ends and the
      // number is not used.
      if (inner[i] < '0' || inner[i] > '9') readable = false;
      number = number * 10 + static_cast<std::uint64_t>(inner[i] - '0');
    }
    // Ten digits can exceed 32 bits: 4294967295 passes, 4294967296 does not. Without the test the
    // cast to DWORD would cut the number and name another entity.
    if (number > 0xFFFFFFFFu) readable = false;
    std::string type;
    int x = 0;
    int y = 0;
    if (readable && trigdlg::FindEntity(static_cast<DWORD>(number), &type, &x, &y)) {
      // Spaces in the type name become underscores, so number and type stay one word in front of "
      // at ".
      for (char& c : type)
        if (c == ' ') c = '_';
      out += "<" + std::to_string(static_cast<unsigned>(number)) + "-" + type + " at " + std::to_string(x) + "," +
             std::to_string(y);
      if (marked) out += kTriggerActiveItemMarker;
      out += ">";
    } else {
      out += "<UnitTypes>";
    }
    at = close + 1;
  }
  // Copies what follows the last reference, or the whole text when there was none. When the text
  // ends with a reference, nothing is left.
  if (at < text.size()) out.append(text, at, std::string::npos);
  return out;
}

// ---------------------------------------------------------------------------

XXX_BEGIN_MESSAGE_TABLE(CTriggerEditorDlg, CDialog)
XXX_ON_WM_DESTROY()
XXX_ON_WM_PAINT()
XXX_ON_WM_SIZE()
XXX_ON_WM_MOUSEMOVE()
XXX_ON_MESSAGE(WM_MOVE, OnMoveMessage)
XXX_ON_WM_LBUTTONDOWN()
XXX_ON_WM_LBUTTONUP()
XXX_ON_BN_CLICKED(kTriggerEditorTextEditorButton, OnTextEditor)
XXX_ON_BN_CLICKED(kTriggerEditorFindButton, OnFind)
XXX_ON_NOTIFY(TCN_SELCHANGE, kTriggerEditorGroupTabs, OnGroupTabChange)
XXX_ON_NOTIFY(NM_RCLICK, kTriggerEditorGroupTabs, OnGroupTabRightClick)
XXX_END_MESSAGE_TABLE()

CTriggerEditorDlg::CTriggerEditorDlg(TriggerEditorData* data, CWnd* parent)
    : CDialog(kTriggerEditorDialog, parent), m_pData(data) {
  // Points at a member of this object, which is therefore valid as long as the dialog object is.
  // EndPick later passes its block on to the data.
  scenarioText = &m_EditedLine;
  // The window's icon is a picture of the editor's resources; a build
  // without them leaves the dialog without one.
  m_hIcon = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kTriggerEditorIcon));
}

// The measuring DC and the icon belong to the object and not to the window, so they outlive each
// closing and go here. The trees are normally gone already; DeleteTrees finds null pointers then
// and does nothing to them.
CTriggerEditorDlg::~CTriggerEditorDlg() {
  DeleteTrees();
  if (m_hMeasureDC != nullptr) DeleteDC(m_hMeasureDC);
  if (m_hIcon != nullptr) DeleteObject(m_hIcon);
}

// Binds the members to the dialog's controls. FillGroupTabs, OnFind and the layout work through
// these members, so the exchange has to come before them.
void CTriggerEditorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTriggerEditorGroupTabs, m_Tabs);
  DDX_Control(dx, IDOK, m_Ok);
  DDX_Control(dx, IDCANCEL, m_Cancel);
  DDX_Control(dx, kTriggerEditorScenarioLabel, m_ScenarioLabel);
  DDX_Control(dx, kTriggerEditorElementsLabel, m_ElementsLabel);
  DDX_Control(dx, kTriggerEditorTextEditorButton, m_TextEditorButton);
  DDX_Control(dx, kTriggerEditorFindButton, m_FindButton);
  DDX_Control(dx, kTriggerEditorFindEdit, m_FindEdit);
}

// The share is stored as a whole percentage: 37 gives 0.37. A value that cannot be read, or one
// above 100, gives an even split.
double CTriggerEditorDlg::SplitterShare() {
  DWORD percent = 0;
  if (TriggerEditorSettings::ReadDword(kTriggerEditorSplitterPos, &percent) != 0 || percent > 100) return 0.5;
  return static_cast<double>(percent) / 100.0;
}

// Clears the drag record and the splitter's drag flag together. Handlers that end the dialog or
// open another window call it first, so that no drag outlives them.
void CTriggerEditorDlg::EndTreeDrag() {
  TheTreeDragDrop().Reset();
  CSplitterBar::SetTreeDragging(false);
}

// ------------------------------------------------------------ opening

BOOL CTriggerEditorDlg::OnInitDialog() {
  EndTreeDrag();
  DWORD values[5] = {};
  const char* names[5] = {kTriggerEditorDlgPosX, kTriggerEditorDlgPosY, kTriggerEditorDlgSizeX, kTriggerEditorDlgSizeY,
                          kTriggerEditorDlgSizeType};
  bool all = true;
  // Reading stops at the first value that fails, and the placement is used when all five are
  // there. Otherwise the window stays where the dialog template put it.
  for (int i = 0; i < 5; ++i) all = all && TriggerEditorSettings::ReadDword(names[i], &values[i]) == 0;
  if (all) {
    CRect window;
    GetWindowRect(&window);
    // The window's present rectangle provides the values ReadTriggerEditorPlacement may fall back
    // on.
    STriggerEditorPlacement defaults;
    defaults.x = window.left;
    defaults.y = window.top;
    defaults.width = window.Width();
    defaults.height = window.Height();
    // The initial rectangle serves when the system call fails to supply the work area.
    RECT work{0, 0, 1280, 1024};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const STriggerEditorPlacement placed = ReadTriggerEditorPlacement(defaults, work);
    // Comes before CreateTrees on purpose: OnSize and OnMoveMessage store a placement once the
    // scenario tree exists, so this move is not written back as if the user had made it.
    MoveWindow(placed.x, placed.y, placed.width, placed.height);
  }
  CDialog::OnInitDialog();
  if (m_hIcon != nullptr) {
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
  }
  // The order matters: MakeTree needs the shared font and the image list made here,
  // SplitGroupsToTabs needs the tab names and the group trees, and LayOut does nothing until
  // CreateTrees has made the splitter.
  BuildImageList();
  FillGroupTabs();
  CreateTrees();
  if (m_pCommandTree != nullptr) {
    // The DC is kept from one opening to the next, while the shared font is made again each time
    // and so has to be set again.
    if (m_hMeasureDC == nullptr) m_hMeasureDC = CreateCompatibleDC(nullptr);
    TheTriggerTextMeasure().SetFont(GetTriggerSharedFont(0));
    TheTriggerTextMeasure().SetDC(m_hMeasureDC);
  }
  LayOut();
  FillTrees();
  // The modified mark stays clear while the triggers are as they were
  // when the dialog was last opened.
  const char* stored = m_pData->TriggerStoreText();
  // Copied at once, as the code below still needs this text after the stored one may have moved
  // on.
  const std::string now = stored != nullptr ? stored : "";
  TriggerEditorDialogTexts* texts = m_pData->GetDialog();
  // Compares with the snapshot of the previous opening, taken without its markers, so a pick that
  // changed nothing else does not count as an edit. If the texts differ, the mark stays as it was.
  if (texts != nullptr && now == WithoutActiveItemMarkers(m_OpeningSnapshot.GetText())) texts->modified = false;
  // From here on this is the text Cancel goes back to. It is taken before the references are
  // renewed, so Cancel undoes the renewal as well.
  m_OpeningSnapshot = now.c_str();
  // Runs before the split, while every group is still inside the one scenario tree and a single
  // walk reaches them all.
  RenewUnitReferences();
  SplitGroupsToTabs();
  // The line the designer was working on before a pick: on its tab and
  // selected, its marker gone.
  HTREEITEM marked = nullptr;
  // Stays -1 when no line carries a marker. The current tab is searched in the visible tree, the
  // others in their hidden trees, and the first tab with a marker wins.
  int markedTab = -1;
  for (int i = 0; i < kTriggerEditorGroupCount && markedTab < 0; ++i) {
    CTriggerTreeCtrl* tree = i == m_CurrentTab ? m_pScenarioTree : m_pGroupTrees[i];
    if (tree == nullptr) continue;
    for (HTREEITEM item = tree->FirstTreeItem(); item != nullptr; item = tree->NextTreeItem()) {
      const std::string text = trigdlg::ItemText(*tree, item);
      if (trigdlg::Contains(text, "{ActiveItem}'") || trigdlg::Contains(text, "{ActiveItem}>")) {
        markedTab = i;
        break;
      }
    }
  }
  // Setting the selection by code sends no change notification, so the handler is called directly
  // to exchange the trees. Tab 0 needs no change, because FillGroupTabs has just made it current.
  if (markedTab > 0 && markedTab != m_CurrentTab) {
    m_Tabs.SetCurSel(markedTab);
    OnGroupTabChange(nullptr, nullptr);
  }
  if (m_pScenarioTree != nullptr) {
    for (HTREEITEM item = m_pScenarioTree->FirstTreeItem(); item != nullptr; item = m_pScenarioTree->NextTreeItem()) {
      const std::string text = trigdlg::ItemText(*m_pScenarioTree, item);
      if (!trigdlg::Contains(text, "{ActiveItem}'") && !trigdlg::Contains(text, "{ActiveItem}>")) continue;
      // Each marked line of the visible tree loses its marker; if there are several, the last one
      // is selected. Selecting waits until the walk is over.
      m_pScenarioTree->SetItemText(item, WithoutActiveItemMarkers(text).c_str());
      marked = item;
    }
    if (marked != nullptr) m_pScenarioTree->SelectItem(marked);
  }
  // The pick is over once the dialog is open again, so a pick mode left by EndPick is reset.
  if (inlineEditState == kTriggerEditModePickLocation || inlineEditState == kTriggerEditModePickUnits)
    inlineEditState = kInlineEditNone;
  m_Renames.clear();
  // Kept so that DeleteTrees can hand renames back to whoever carried them before. It can be this
  // dialog itself, which DeleteTrees and CarryRename both check for.
  m_pPreviousCarrier = &GetTextRenameCarrier();
  SetTextRenameCarrier(this);
  return TRUE;
}

void CTriggerEditorDlg::BuildImageList() {
  // The font set and the line word row it shares with the text editor,
  // made again after a closing destroyed them.
  CreateSharedEditingObjects();
  // The image list is made once per dialog object, unlike the shared objects above. The flag is
  // set before the attempt, so a failure shows its message once and is not tried again.
  if (m_bImagesBuilt) return;
  m_bImagesBuilt = true;
  if (!m_Images.Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1)) {
    AfxMessageBox(kTriggerEditorImageListFailed, MB_OK | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
    return;
  }
  struct SStrip {
    UINT id;
    COLORREF mask;
  };
  // The order fixes the image numbers the tree items use, so a new strip belongs at the end.
  // Pixels in the strip's mask colour, white or green, become transparent.
  static const SStrip strips[] = {{336, 0x00FFFFFF}, {337, 0x00FFFFFF}, {339, 0x0000FF00}, {340, 0x00FFFFFF},
                                  {341, 0x00FFFFFF}, {342, 0x00FFFFFF}, {348, 0x0000FF00}, {352, 0x00FFFFFF},
                                  {353, 0x00FFFFFF}, {354, 0x00FFFFFF}};
  for (const SStrip& strip : strips) {
    CBitmap bitmap;
    if (bitmap.LoadBitmap(strip.id)) m_Images.Add(&bitmap, strip.mask);
  }
}

// Returns null when the object or its window cannot be made, after freeing a half-made tree;
// callers have to test for it. The tree belongs to the dialog and is freed through DestroyTree.
CTriggerTreeCtrl* CTriggerEditorDlg::MakeTree(const char* name, UINT id, int role) {
  auto* tree = new (std::nothrow) CTriggerTreeCtrl(name);
  if (tree == nullptr) return nullptr;
  if (!tree->Create(this, id, role)) {
    delete tree;
    return nullptr;
  }
  if (HFONT font = GetTriggerSharedFont(0)) tree->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  if (m_Images.GetSafeHandle() != nullptr) tree->SetImageList(&m_Images, TVSIL_NORMAL);
  return tree;
}

void CTriggerEditorDlg::CreateTrees() {
  window = this;
  for (int i = 0; i < kTriggerEditorGroupCount; ++i) {
    // Trees that exist are kept, so a further call makes only those still missing. One that fails
    // stays null, which the later loops over the groups allow for.
    if (m_pGroupTrees[i] != nullptr) continue;
    m_pGroupTrees[i] = MakeTree("ScenarioTree", kTriggerEditorScenarioTreeId, kTriggerRoleTriggers);
    if (m_pGroupTrees[i] == nullptr) continue;
    m_pGroupTrees[i]->ShowWindow(SW_HIDE);
    HTREEITEM root = m_pGroupTrees[i]->InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, kTriggerImageFolder,
                                                      kTriggerImageFolder, kTriggerItemFolder);
    // (Open as a split group's root is: an empty group writes alike
    // whether it came from a folder or not.)
    m_pGroupTrees[i]->Expand(root, TVE_EXPAND);
  }
  // A confirmed variable's rename reaches the hidden group trees too.
  CTreeCtrlEx* groups[kTriggerEditorGroupCount] = {};
  for (int i = 0; i < kTriggerEditorGroupCount; ++i) groups[i] = m_pGroupTrees[i];
  SetTriggerGroupTrees(groups, kTriggerEditorGroupCount);
  if (m_pScenarioTree == nullptr) {
    m_pScenarioTree = MakeTree("ScenarioTree", kTriggerEditorScenarioTreeId, kTriggerRoleTriggers);
    if (m_pScenarioTree != nullptr)
      m_hScenarioRoot = m_pScenarioTree->InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, kTriggerImageFolder,
                                                        kTriggerImageFolder, kTriggerItemFolder);
  }
  if (m_pCommandTree == nullptr) {
    m_pCommandTree = MakeTree(kCommandTreeName, kTriggerEditorCommandTreeId, kTriggerRoleCommands);
    // The four roots part the tree into the command catalogue and three libraries. CollectTexts
    // writes the libraries back by these handles but leaves the catalogue alone.
    if (m_pCommandTree != nullptr) {
      m_hCatalogueRoot = m_pCommandTree->InsertTreeItem(TVI_ROOT, kTriggerCatalogueRoot, TVI_LAST, kTriggerImageFolder,
                                                        kTriggerImageFolder, kTriggerItemCatalogueRoot);
      m_hUserDefinedRoot = m_pCommandTree->InsertTreeItem(TVI_ROOT, kTriggerUserDefinedRoot, TVI_LAST,
                                                          kTriggerImageFolder, kTriggerImageFolder, kTriggerItemLibraryRoot);
      m_hMeleeRoot = m_pCommandTree->InsertTreeItem(TVI_ROOT, kTriggerMeleeRoot, TVI_LAST, kTriggerImageFolder,
                                                    kTriggerImageFolder, kTriggerItemLibraryRoot);
      m_hCampaignRoot = m_pCommandTree->InsertTreeItem(TVI_ROOT, kTriggerCampaignRoot, TVI_LAST, kTriggerImageFolder,
                                                       kTriggerImageFolder, kTriggerItemLibraryRoot);
    }
  }
  // Holds copied items for MayPaste. It is a real tree window, because items are copied between
  // tree controls, but has no size and is hidden.
  if (clipboardTree == nullptr) {
    clipboardTree = MakeTree("copytree", kTriggerEditorClipboardTreeId, kTriggerRoleTriggers);
    if (clipboardTree != nullptr) {
      clipboardTree->MoveWindow(0, 0, 0, 0);
      clipboardTree->ShowWindow(SW_HIDE);
    }
  }
  // Needs both panes to attach to. If it cannot be made, the pointer is null again and LayOut
  // leaves the controls where they are.
  if (m_pSplitter == nullptr && m_pScenarioTree != nullptr && m_pCommandTree != nullptr) {
    m_pSplitter = new (std::nothrow) CSplitterBar();
    if (m_pSplitter != nullptr && m_pSplitter->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                                                      kTriggerEditorSplitterId)) {
      m_pSplitter->AttachPanes(m_pScenarioTree, m_pCommandTree);
    } else {
      delete m_pSplitter;
      m_pSplitter = nullptr;
    }
  }
  // These pointers own nothing; they repeat the two members, and DeleteTrees clears them when the
  // trees go.
  scenarioTree = m_pScenarioTree;
  commandTree = m_pCommandTree;
}

void CTriggerEditorDlg::FillTrees() {
  TriggerEditorDialogTexts* texts = m_pData->GetDialog();
  if (texts == nullptr) return;
  if (m_pCommandTree != nullptr) {
    // Old children go first, so filling again replaces the branch and does not double it.
    // m_Commands is emptied with it, since reading the catalogue collects the commands there.
    m_pCommandTree->DeleteChildItems(m_hCatalogueRoot);
    m_Commands.Clear();
    if (!texts->catalogue.IsEmpty()) {
      CTreeBuildCursor catalogue(m_pCommandTree, &m_Commands, &m_pData->GetArgumentMenus());
      catalogue.ReadText(m_hCatalogueRoot, texts->catalogue.GetText());
    }
    // The word editor works on this dialog's own list, so DeleteTrees takes it away again before
    // the dialog can go.
    TheLineWordEditor().SetCommands(&m_Commands);
    // This cursor gets no command list and no argument menus, unlike the catalogue's, so reading
    // library lines adds nothing to m_Commands.
    CTreeBuildCursor libraries(m_pCommandTree);
    const std::pair<HTREEITEM, const CXxxString*> branches[] = {
        {m_hUserDefinedRoot, &texts->userDefined}, {m_hMeleeRoot, &texts->melee}, {m_hCampaignRoot, &texts->campaign}};
    for (const auto& [root, text] : branches) {
      m_pCommandTree->DeleteChildItems(root);
      if (!text->IsEmpty()) libraries.ReadText(root, text->GetText());
    }
    for (HTREEITEM root : {m_hCatalogueRoot, m_hUserDefinedRoot, m_hMeleeRoot, m_hCampaignRoot})
      m_pCommandTree->Expand(root, TVE_EXPAND);
    m_pCommandTree->SelectSetFirstVisible(m_hCatalogueRoot);
  }
  if (m_pScenarioTree != nullptr) {
    m_pScenarioTree->DeleteChildItems(m_hScenarioRoot);
    if (!texts->scenario.IsEmpty()) m_pScenarioTree->GetBuildCursor().ReadText(m_hScenarioRoot, texts->scenario.GetText());
    m_pScenarioTree->Expand(m_hScenarioRoot, TVE_EXPAND);
  }
}

void CTriggerEditorDlg::RenewUnitReferences() {
  if (m_pScenarioTree == nullptr) return;
  for (HTREEITEM item = m_pScenarioTree->FirstTreeItem(); item != nullptr; item = m_pScenarioTree->NextTreeItem()) {
    const std::string text = trigdlg::ItemText(*m_pScenarioTree, item);
    // Lines without "<" hold no reference and are passed over; the text is set only where it
    // really changed, which spares the tree needless updates.
    if (text.find('<') == std::string::npos) continue;
    const std::string renewed = RenewTriggerUnitReferences(text);
    if (renewed != text) m_pScenarioTree->SetItemText(item, renewed.c_str());
  }
}

// ------------------------------------------------------------ layout and placement

void CTriggerEditorDlg::LayOut() {
  // Size messages can arrive before CreateTrees has run or after DeleteTrees; without the splitter
  // there is nothing to arrange.
  if (m_pSplitter == nullptr) return;
  CRect client;
  GetClientRect(&client);
  const double s = SplitterShare();
  const STriggerEditorLayout layout = ComputeTriggerEditorLayout(client, s);
  auto move = [](CWnd* control, const RECT& r) {
    if (control != nullptr && control->GetSafeHwnd() != nullptr)
      control->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  };
  move(m_pScenarioTree, layout.scenarioTree);
  move(m_pCommandTree, layout.commandTree);
  move(m_pSplitter, layout.splitter);
  move(&m_Tabs, layout.tabs);
  // The right limit is 8 pixels short, the splitter's own width, so that it cannot be dragged out
  // of the window.
  m_pSplitter->SetRange(client.left, client.right - 8);
  const int right = client.right;
  const int bottom = client.bottom;
  // Moves a control and keeps its size. GetWindowRect gives screen coordinates, so only width and
  // height are taken from it.
  auto place = [this](int id, int x, int y) {
    if (CWnd* control = GetDlgItem(id)) {
      CRect r;
      control->GetWindowRect(&r);
      control->MoveWindow(x, y, r.Width(), r.Height());
    }
  };
  place(IDOK, right / 2 - 130, bottom - 30);
  place(IDCANCEL, right / 2 - 40, bottom - 30);
  place(kTriggerEditorTextEditorButton, right / 2 + 50, bottom - 30);
  place(kTriggerEditorFindButton, right / 2 + 140, bottom - 30);
  // The edit box takes the rest of the row up to 20 pixels from the right edge: in a client 1000
  // wide it starts at 730 and is 250 wide. At a width of 500 nothing is left for it.
  if (CWnd* find = GetDlgItem(kTriggerEditorFindEdit)) find->MoveWindow(right / 2 + 230, bottom - 30, right / 2 - 250, 20);
  const double W = client.Width();
  for (int id : {kTriggerEditorScenarioLabel, kTriggerEditorElementsLabel}) {
    CWnd* label = GetDlgItem(id);
    if (label == nullptr) continue;
    CRect r;
    label->GetWindowRect(&r);
    // Each label moves within its own half of the window as the splitter share changes. With a
    // client 1000 wide, labels 100 wide and s = 0.5, they start at 200 and at 700.
    const double base = id == kTriggerEditorScenarioLabel ? 0.0 : W / 2;
    label->MoveWindow(static_cast<int>(base + (W / 2 - r.Width()) * s), client.top + 10, r.Width(), r.Height());
    label->ShowWindow(SW_SHOW);
  }
}

void CTriggerEditorDlg::OnSize(UINT type, int cx, int cy) {
  // The tree's existence tells a size change by the user from those during opening and closing,
  // which must not be stored.
  if (m_pScenarioTree != nullptr) StoreTriggerEditorSize(type, cx, cy);
  Default();
  LayOut();
}

LRESULT CTriggerEditorDlg::OnMoveMessage(WPARAM, LPARAM lParam) {
  if (m_pScenarioTree != nullptr) {
    // The position comes as two signed 16-bit halves. On a screen left of the main one x can be
    // -100, which LOWORD alone would read as 65436.
    const int x = static_cast<short>(LOWORD(lParam));
    const int y = static_cast<short>(HIWORD(lParam));
    StoreTriggerEditorMove(x, y);
  }
  return Default();
}

void CTriggerEditorDlg::OnPaint() {
  if (!IsIconic(GetSafeHwnd()) || m_hIcon == nullptr) {
    Default();
    return;
  }
  // Minimised, the client area shows the icon in its middle.
  SXxxGdiPixels picture{};
  // Asked before BeginPaint, because that call validates the area and would leave Default nothing
  // to paint.
  if (!XxxGdiBitmapPixels(m_hIcon, &picture)) {
    Default();
    return;
  }
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(GetSafeHwnd(), &paint);
  RECT client{};
  ::GetClientRect(GetSafeHwnd(), &client);
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(source, m_hIcon);
  // Half of the difference in size centres the picture: 32 pixels in a client of 160 start at 64.
  BitBlt(dc, (client.right - client.left - static_cast<int>(picture.width)) / 2,
         (client.bottom - client.top - static_cast<int>(picture.height)) / 2, static_cast<int>(picture.width),
         static_cast<int>(picture.height), source, 0, 0, SRCCOPY);
  // The bitmap must be out of the DC before the DC is deleted, since m_hIcon is used again for the
  // next painting.
  SelectObject(source, old);
  DeleteDC(source);
  EndPaint(GetSafeHwnd(), &paint);
}

void CTriggerEditorDlg::OnMouseMove(UINT, CPoint) {
  TheTreeDragDrop().ShowCursor(TheTreeDragDrop().IsDragging() ? ETreeDragCursor::Drag : ETreeDragCursor::Arrow);
  Default();
}

void CTriggerEditorDlg::OnLButtonDown(UINT, CPoint) {
  EndTreeDrag();
  Default();
}

void CTriggerEditorDlg::OnLButtonUp(UINT, CPoint) {
  EndTreeDrag();
  Default();
}

void CTriggerEditorDlg::OnDestroy() {
  EndTreeDrag();
  // The trees go before the shared objects because they display with the shared font, and the text
  // measure lets go of font and DC before the font is destroyed. After Ok or Cancel the trees are
  // already gone; after a pick this call is the one that removes them.
  DeleteTrees();
  TheTriggerTextMeasure().SetFont(nullptr);
  TheTriggerTextMeasure().SetDC(nullptr);
  DestroySharedEditingObjects();
  Default();
}

// ------------------------------------------------------------ group tabs

std::string CTriggerEditorDlg::TabText(int i) const {
  // An empty string stands for a missing control or a tab that cannot be read; longer names are
  // cut to fit the buffer.
  char text[256] = "";
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = static_cast<int>(sizeof text);
  if (m_Tabs.GetSafeHwnd() == nullptr || !m_Tabs.GetItem(i, &item)) return {};
  return text;
}

void CTriggerEditorDlg::SetTabText(int i, const std::string& text) {
  // A copy is needed because the item structure takes a pointer to writable characters.
  std::string copy = text;
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = copy.data();
  item.cchTextMax = 100;
  m_Tabs.SetItem(i, &item);
}

void CTriggerEditorDlg::FillGroupTabs() {
  CXxxString& names = m_pData->GetStartGroupNames();
  m_Tabs.DeleteAllItems();
  std::vector<std::string> tabs;
  if (names.IsEmpty()) {
    std::string made;
    for (int i = 0; i < kTriggerEditorGroupCount; ++i) {
      tabs.push_back(i == 0 ? std::string("Common") : "*TriggerGroup" + std::to_string(i));
      made += tabs.back() + "\n";
    }
    // The names made up for an empty list are stored in the data as well, one per line: "Common",
    // "*TriggerGroup1" and so on. ReplaceGroupLine later finds a tab's name by such a line.
    names = made.c_str();
  } else {
    const std::string text(names.GetText(), static_cast<std::size_t>(names.GetLength()));
    std::size_t position = 0;
    // Yields exactly one entry per tab, which the insertion loop below depends on when it indexes
    // the list. A piece without a newline behind it is the last one of the text.
    for (int i = 0; i < kTriggerEditorGroupCount; ++i) {
      const std::size_t end = text.find('\n', position);
      if (end == std::string::npos) {
        tabs.push_back(text.substr(position));
        position = 0;
      } else {
        tabs.push_back(text.substr(position, end - position));
        position = end + 1;
      }
    }
  }
  for (int i = 0; i < kTriggerEditorGroupCount; ++i) {
    std::string copy = tabs[static_cast<std::size_t>(i)];
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = copy.data();
    item.cchTextMax = 100;
    m_Tabs.InsertItem(i, &item);
  }
  m_CurrentTab = 0;
  m_Tabs.SetCurSel(0);
}

void CTriggerEditorDlg::SplitGroupsToTabs() {
  if (m_pScenarioTree == nullptr) return;
  // The inner roots in the order a walk from the top meets them (a group
  // folder's subtree is passed over once its inner root is found: the walk
  // again from the top after each move would meet the next one first).
  std::vector<HTREEITEM> inners;
  // The limit leaves out tab 0, which holds the common triggers, so the tab numbers counted up
  // below stay inside m_pGroupTrees.
  for (HTREEITEM item = m_pScenarioTree->FirstTreeItem(); item != nullptr && inners.size() + 1 < kTriggerEditorGroupCount;
       item = m_pScenarioTree->NextTreeItem()) {
    if (item == m_hScenarioRoot) continue;
    int image = -1;
    int selected = -1;
    m_pScenarioTree->GetItemImage(item, image, selected);
    // A group is stored as a folder under the scenario root holding an inner root, and the
    // triggers lie below that. The inner root is known by image 0, the root folder's name in any
    // letter case, and a parent other than the scenario root.
    if (image != 0 || selected != 0) continue;
    if (strcasecmp(trigdlg::ItemText(*m_pScenarioTree, item).c_str(), kTriggerRootFolder) != 0) continue;
    HTREEITEM folder = m_pScenarioTree->GetParentItem(item);
    if (folder == nullptr || folder == m_hScenarioRoot) continue;
    inners.push_back(item);
    // On behind the group's folder: its last descendant is where the walk
    // goes on from.
    HTREEITEM last = folder;
    // Steps to the last child, then to that one's last child, until an item has none: the last
    // item of the folder in walking order.
    for (HTREEITEM child = m_pScenarioTree->GetChildItem(last); child != nullptr;
         child = m_pScenarioTree->GetChildItem(last)) {
      last = child;
      while (HTREEITEM next = m_pScenarioTree->GetNextSiblingItem(last)) last = next;
    }
    m_pScenarioTree->StartWalkAt(last);
  }
  int tab = 1;
  // The folders can be deleted one after the other because the walk skipped each folder's whole
  // subtree, so no collected handle lies inside another group's folder.
  for (HTREEITEM inner : inners) {
    HTREEITEM folder = m_pScenarioTree->GetParentItem(inner);
    const std::string name = trigdlg::ItemText(*m_pScenarioTree, folder);
    // The line is found by the tab's old name, so this must happen before SetTabText changes it.
    trigdlg::ReplaceGroupLine(m_pData->GetStartGroupNames(), TabText(tab), name);
    SetTabText(tab, name);
    CTriggerTreeCtrl* group = m_pGroupTrees[tab];
    if (group != nullptr) {
      HTREEITEM root = group->GetRootItem();
      {
        trigdlg::CClosedRoot closed(*group, root);
        group->DeleteChildItems(root);
        if (HTREEITEM first = m_pScenarioTree->GetChildItem(inner)) CopyTreeItems(*m_pScenarioTree, first, *group, root);
      }
      group->Expand(root, TVE_EXPAND);
    }
    {
      trigdlg::CClosedRoot closed(*m_pScenarioTree, m_hScenarioRoot);
      // Once its triggers are in the group tree the folder leaves the visible tree. What remains
      // after the loop is the common part, which goes to tab 0.
      m_pScenarioTree->DeleteItem(folder);
    }
    ++tab;
  }
  // (More group folders than tabs stay among the common triggers.)
  if (m_pGroupTrees[0] != nullptr) CopyTree(*m_pScenarioTree, *m_pGroupTrees[0]);
  if (m_pGroupTrees[m_CurrentTab] != nullptr) CopyTree(*m_pGroupTrees[m_CurrentTab], *m_pScenarioTree);
  // CopyTree has filled the visible tree anew, so the root handle has to be read again.
  m_hScenarioRoot = m_pScenarioTree->GetRootItem();
  m_Tabs.SetCurFocus(m_CurrentTab);
}

void CTriggerEditorDlg::MergeGroupsFromTabs() {
  if (m_pScenarioTree == nullptr) return;
  const int selected = m_Tabs.GetCurSel();
  // The hidden tree of the selected tab is out of date while the tab is shown. Without this copy
  // the edits made since the last tab change would be lost in the merge.
  if (selected >= 0 && selected < kTriggerEditorGroupCount && m_pGroupTrees[selected] != nullptr)
    CopyTree(*m_pScenarioTree, *m_pGroupTrees[selected]);
  m_pScenarioTree->DeleteAllItems();
  if (m_pGroupTrees[0] != nullptr) CopyTree(*m_pGroupTrees[0], *m_pScenarioTree);
  m_hScenarioRoot = m_pScenarioTree->GetRootItem();
  if (m_hScenarioRoot == nullptr)
    m_hScenarioRoot = m_pScenarioTree->InsertTreeItem(TVI_ROOT, kTriggerRootFolder, TVI_LAST, kTriggerImageFolder,
                                                      kTriggerImageFolder, kTriggerItemFolder);
  // Stays closed until the function returns, so that all insertions below profit from it.
  trigdlg::CClosedRoot closed(*m_pScenarioTree, m_hScenarioRoot);
  // Each tab after the first gets its folder, even when its group is empty, so the next split
  // finds them in the same order. The group's root is copied along with its children and becomes
  // the inner root SplitGroupsToTabs looks for.
  for (int i = 1; i < kTriggerEditorGroupCount; ++i) {
    // (A folder item as the tree's own makes it, without selecting it: a
    // selection would open the root again.)
    HTREEITEM folder = m_pScenarioTree->InsertTreeItem(m_hScenarioRoot, TabText(i).c_str(), TVI_LAST, kTriggerImageFolder,
                                                       kTriggerImageFolder, kTriggerItemFolder);
    if (folder != nullptr && m_pGroupTrees[i] != nullptr)
      CopyTreeItem(*m_pGroupTrees[i], m_pGroupTrees[i]->GetRootItem(), *m_pScenarioTree, folder);
  }
}

void CTriggerEditorDlg::OnGroupTabChange(NMHDR*, LRESULT* result) {
  if (result != nullptr) *result = 0;
  if (m_pScenarioTree == nullptr) return;
  TreeDragDrop& drag = TheTreeDragDrop();
  if (drag.IsDragging()) {
    // The tab control has already switched when the notification comes, so refusing the change
    // means setting the old tab again. The same holds when CloseInlineEditor answers true.
    m_Tabs.SetCurSel(m_CurrentTab);
    EndTreeDrag();
    return;
  }
  if (m_pScenarioTree->CloseInlineEditor()) {
    m_Tabs.SetCurSel(m_CurrentTab);
    return;
  }
  const int next = m_Tabs.GetCurSel();
  if (next < 0 || next >= kTriggerEditorGroupCount || m_pGroupTrees[next] == nullptr) return;
  m_pScenarioTree->ClearTreeSelection();
  // m_CurrentTab still names the tab being left, so the visible tree is stored there before the
  // next group overwrites it. It is changed only after both copies.
  if (m_pGroupTrees[m_CurrentTab] != nullptr) CopyTree(*m_pScenarioTree, *m_pGroupTrees[m_CurrentTab]);
  CopyTree(*m_pGroupTrees[next], *m_pScenarioTree);
  m_CurrentTab = next;
  m_hScenarioRoot = m_pScenarioTree->GetRootItem();
  if (m_hScenarioRoot != nullptr) m_pScenarioTree->EnsureVisible(m_hScenarioRoot);
}

void CTriggerEditorDlg::OnGroupTabRightClick(NMHDR*, LRESULT* result) {
  if (result != nullptr) *result = 0;
  if (TheTreeDragDrop().IsDragging()) return;
  if (m_pScenarioTree != nullptr && m_pScenarioTree->CloseInlineEditor()) return;
  POINT screen{};
  GetCursorPos(&screen);
  POINT point = screen;
  m_Tabs.ScreenToClient(&point);
  int tab = -1;
  // Compares the horizontal position alone, as the click is already known to be on the tab
  // control.
  for (int i = 0; i < kTriggerEditorGroupCount; ++i) {
    RECT r{};
    if (m_Tabs.GetItemRect(i, &r) && r.left < point.x && point.x < r.right) {
      tab = i;
      break;
    }
  }
  // The first tab holds the common triggers and has no group menu; -1 means the click hit no tab.
  if (tab <= 0) return;
  const std::string name = TabText(tab);
  m_pData->GetTriggerGroupName() = name.c_str();
  std::string newName;
  const int command = ShowTriggerGroupMenu(screen.x, screen.y, name.c_str(), &newName);
  ApplyGroupCommand(tab, command, newName);
}

void CTriggerEditorDlg::ApplyGroupCommand(int tab, int command, const std::string& newName) {
  if (tab <= 0 || tab >= kTriggerEditorGroupCount || command == 0) return;
  // A rename is refused when its name without the star equals a tab's, ignoring letter case. The
  // tab itself is included, so renaming "*Scouts" to "scouts" changes nothing. Other commands skip
  // this test and may change the star alone.
  if (command == kGroupMenuRename) {
    const std::string bare = trigdlg::WithoutStar(newName);
    for (int i = 0; i < kTriggerEditorGroupCount; ++i)
      if (strcasecmp(bare.c_str(), trigdlg::WithoutStar(TabText(i)).c_str()) == 0) return;
  }
  const std::string oldName = TabText(tab);
  if (oldName == newName) return;
  trigdlg::ReplaceGroupLine(m_pData->GetStartGroupNames(), oldName, newName);
  m_pData->GetTriggerGroupName() = newName.c_str();
  SetTabText(tab, newName);
  // The visible tree is changed as well as the hidden ones, because it later overwrites the hidden
  // tree of its own tab and would bring the old name back.
  if (m_pScenarioTree != nullptr) RenameStartTriggerGroup(*m_pScenarioTree, oldName.c_str(), newName.c_str());
  for (CTriggerTreeCtrl* group : m_pGroupTrees)
    if (group != nullptr) RenameStartTriggerGroup(*group, oldName.c_str(), newName.c_str());
}

void CTriggerEditorDlg::RenameStartTriggerGroup(CTreeCtrlEx& tree, const char* oldName, const char* newName) {
  static constexpr char kWord[] = "StartTriggerGroup";
  for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem()) {
    std::string text = trigdlg::ItemText(tree, item);
    const std::size_t n = sizeof(kWord) - 1;
    // The line must begin with the command, in any letter case, followed by a space or by nothing.
    // "StartTriggerGroup *Scouts" is examined, "StartTriggerGroups *Scouts" is not.
    if (text.size() < n || strncasecmp(text.c_str(), kWord, n) != 0 || (text.size() > n && text[n] != ' ')) continue;
    if (trigdlg::ReplaceName(text, oldName, newName)) tree.SetItemText(item, text.c_str());
  }
}

// ------------------------------------------------------------ checks

bool CTriggerEditorDlg::CheckTreeLines(CTriggerTreeCtrl& tree) {
  // The spaces belong to the operators, so "a>b" does not count as a comparison.
  static const char* const kOperators[] = {" > ", " >= ", " == ", " != ", " <= ", " < ",
                                           " = ", " += ", " -= ", " *= ", " /= "};
  std::string names;
  // Starts the walk at the root, which is not checked itself: the loop begins with the item after
  // it.
  HTREEITEM root = tree.FirstTreeItem();
  for (HTREEITEM item = tree.NextTreeItem(); item != nullptr; item = tree.NextTreeItem()) {
    // Continuation items are judged together with their parent line below, since alone they would
    // look incomplete.
    if (tree.GetItemKind(item) == kTriggerItemContinuation) continue;
    const std::string text = trigdlg::ItemText(tree, item);
    // Collects the trigger names for the duplicate check. The name of a new trigger is left out,
    // so several unnamed ones may stand side by side.
    if (trigdlg::Contains(text, "Trigger:") && strcasecmp(text.c_str(), kTriggerNewTrigger) != 0)
      names += text + "\n";
    if (trigdlg::Contains(text, "(")) {
      // A line can be spread over child items, so they are joined before the test: "Count(1" with
      // the child "2) > 3" gives "Count(1 2) > 3" and passes. A line with both brackets but no
      // operator is refused.
      std::string line = text;
      for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child))
        line += " " + trigdlg::ItemText(tree, child);
      bool complete = false;
      for (const char* op : kOperators) complete = complete || trigdlg::Contains(line, op);
      if (trigdlg::Contains(line, ")") && !complete) {
        trigdlg::ShowExclamation(kTriggerEditorInvalidLine, line);
        return false;
      }
    }
    // "<UnitTypes>" between spaces is a unit argument without a unit, which
    // RenewTriggerUnitReferences also writes for units it cannot find. The two transmission
    // commands accept it; elsewhere it stops the check.
    if (trigdlg::Contains(text, " <UnitTypes> ") && !trigdlg::Contains(text, "TransmissionSignalFrom ") &&
        !trigdlg::Contains(text, "TransmissionHighlight ")) {
      trigdlg::ShowExclamation(kTriggerEditorInvalidLine, text);
      return false;
    }
  }
  (void)root;
  return !CheckDuplicateTriggers(tree, names);
}

// Answers true when two lines of names are equal, letter case included, and reports the first such
// name. It sees one tree's names at a time, so equal names in different groups pass.
bool CTriggerEditorDlg::CheckDuplicateTriggers(CTriggerTreeCtrl& tree, const std::string& names) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = names.find('\n'); end != std::string::npos; end = names.find('\n', start)) {
    lines.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    bool repeated = false;
    for (std::size_t j = i + 1; j < lines.size() && !repeated; ++j) repeated = lines[j] == lines[i];
    if (!repeated) continue;
    // Each item with the name is selected in turn, which leaves the last of them selected when the
    // message appears.
    for (HTREEITEM item = tree.FirstTreeItem(); item != nullptr; item = tree.NextTreeItem())
      if (trigdlg::ItemText(tree, item) == lines[i]) tree.SelectItem(item);
    trigdlg::ShowExclamation(kTriggerEditorSameTrigger, lines[i]);
    return true;
  }
  return false;
}

// ------------------------------------------------------------ find and the text editor

void CTriggerEditorDlg::OnFind() {
  EndTreeDrag();
  if (m_pScenarioTree == nullptr) return;
  CString typed;
  m_FindEdit.GetWindowText(typed);
  if (typed.IsEmpty()) return;
  const std::string wanted = trigdlg::Upper(typed.GetString());
  CTriggerTreeCtrl& tree = *m_pScenarioTree;
  // Each text read into one buffer and compared in upper case in place.
  std::vector<char> buffer(4096);
  auto matches = [&](HTREEITEM item) {
    // Reading into one shared buffer avoids making a string for each item of a large tree.
    TVITEMA fields{};
    fields.mask = TVIF_TEXT;
    fields.hItem = item;
    fields.pszText = buffer.data();
    fields.cchTextMax = static_cast<int>(buffer.size());
    buffer[0] = '\0';
    if (!tree.GetItem(&fields)) return false;
    std::size_t length = std::strlen(buffer.data());
    // (A text that fills the buffer is read whole.)
    if (length + 1 >= buffer.size()) {
      const std::string whole = trigdlg::ItemText(tree, item);
      return trigdlg::Upper(whole).find(wanted) != std::string::npos;
    }
    // Ends early when the wanted text is longer than the line; the loop condition below then keeps
    // every index inside the text.
    if (wanted.size() > length) return false;
    for (std::size_t at = 0; at + wanted.size() <= length; ++at) {
      std::size_t i = 0;
      while (i < wanted.size() &&
             std::toupper(static_cast<unsigned char>(buffer[at + i])) == static_cast<unsigned char>(wanted[i]))
        ++i;
      if (i == wanted.size()) return true;
    }
    return false;
  };
  HTREEITEM hit = nullptr;
  if (HTREEITEM selected = tree.GetSelectedItem()) {
    // The walk starts behind the selected item, so pressing the button again goes on to the next
    // hit.
    tree.StartWalkAt(selected);
    for (HTREEITEM item = tree.NextTreeItem(); item != nullptr && hit == nullptr; item = tree.NextTreeItem())
      if (matches(item)) hit = item;
  }
  if (hit == nullptr) {
    // Second pass from the top, which makes the search wrap around. It skips the root but includes
    // the selected item, so a single hit is found again.
    tree.FirstTreeItem();
    for (HTREEITEM item = tree.NextTreeItem(); item != nullptr && hit == nullptr; item = tree.NextTreeItem())
      if (matches(item)) hit = item;
  }
  if (hit == nullptr) {
    // Without a hit the selection goes to the root, and the next search therefore starts from the
    // top.
    tree.SelectItem(tree.GetRootItem());
    trigdlg::ShowExclamation(kTriggerEditorNotFound, typed.GetString());
    return;
  }
  TheLineWordEditor().HideAll();
  tree.SelectItem(hit);
  POINT point{};
  GetCursorPos(&point);
  tree.ScreenToClient(&point);
  // Tells the tree the pointer's position as if the mouse had moved, since the selection changed
  // without it.
  tree.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

void CTriggerEditorDlg::OnTextEditor() {
  EndTreeDrag();
  // An open inline editor still holds an unfinished line, so the text editor does not start until
  // it is closed.
  if (InlineEditorOpen()) return;
  RunTextEditorDialog("", this);
}

void CTriggerEditorDlg::CarryRename(const char* oldId, const char* newId) {
  const char* catalogue = m_pData->GetCommandCatalogueText().GetText();
  // The hidden group trees and the visible tree are both changed, because either may be copied
  // over the other later. Null entries are possible and skipped.
  std::vector<CTriggerTreeCtrl*> trees(std::begin(m_pGroupTrees), std::end(m_pGroupTrees));
  trees.push_back(m_pScenarioTree);
  bool any = false;
  for (CTriggerTreeCtrl* tree : trees) {
    if (tree == nullptr) continue;
    any = true;
    for (HTREEITEM item = tree->FirstTreeItem(); item != nullptr; item = tree->NextTreeItem()) {
      CXxxString text;
      text = tree->GetItemText(item).GetString();
      if (CarryTextRenameIntoLines(text, catalogue, oldId, newId)) tree->SetItemText(item, text.GetText());
    }
  }
  // Without trees this dialog has no lines to change, so the rename goes to the earlier carrier.
  // The comparison with this prevents an endless call to itself.
  if (!any && m_pPreviousCarrier != nullptr && m_pPreviousCarrier != this)
    m_pPreviousCarrier->CarryRename(oldId, newId);
  // The text editor has renamed its texts for good: a Cancel here, which
  // takes the triggers back to the opening, carries the rename again.
  if (any) m_Renames.emplace_back(oldId != nullptr ? oldId : "", newId != nullptr ? newId : "");
}

// ------------------------------------------------------------ the trees' owner

bool CTriggerEditorDlg::MayPaste(CTriggerTreeCtrl& target, HTREEITEM item) {
  // The first item of the clipboard tree stands for its contents; an empty clipboard means nothing
  // can be pasted.
  if (clipboardTree == nullptr) return false;
  HTREEITEM first = clipboardTree->GetRootItem();
  return first != nullptr && AcceptsTreeDrop(clipboardTree, first, &target, item, kTreeDropTriggerTrees);
}

void CTriggerEditorDlg::InsertItems(CTriggerTreeCtrl& source, HTREEITEM sourceItem, CTriggerTreeCtrl& target,
                                    HTREEITEM item, bool /*paste*/) {
  if (sourceItem == nullptr || item == nullptr) return;
  // Asked again here although MayPaste may have agreed before, because drops reach this method
  // too.
  if (!AcceptsTreeDrop(&source, sourceItem, &target, item, kTreeDropTriggerTrees)) return;
  InsertDropped(source, sourceItem, target, item);
}

void CTriggerEditorDlg::ShowContextMenu(CTriggerTreeCtrl& tree, HTREEITEM item, int, POINT point) {
  ShowItemMenu(point.x, point.y, tree, item);
}

// ------------------------------------------------------------ ending

void CTriggerEditorDlg::CollectTexts() {
  // Expects MergeGroupsFromTabs to have run: the scenario is written from the visible tree alone,
  // which holds a single tab until then.
  TriggerEditorDialogTexts* texts = m_pData->GetDialog();
  if (texts == nullptr) return;
  // (The catalogue's tree shows each command's default line, not its
  // signature: the catalogue text is kept as it was read.)
  if (m_pCommandTree != nullptr) {
    const std::pair<HTREEITEM, CXxxString*> branches[] = {
        {m_hUserDefinedRoot, &texts->userDefined}, {m_hMeleeRoot, &texts->melee}, {m_hCampaignRoot, &texts->campaign}};
    for (const auto& [root, text] : branches) {
      TriggerText rebuilt;
      TreeToText(rebuilt, *m_pCommandTree, root);
      *text = rebuilt.text;
    }
  }
  if (m_pScenarioTree != nullptr) {
    // The old text is compared without its markers, so that a marker left by a pick does not count
    // as a change. The mark is only ever set here; OnInitDialog is where it is cleared.
    const std::string before = WithoutActiveItemMarkers(texts->scenario.GetText());
    TriggerText rebuilt;
    TreeToText(rebuilt, *m_pScenarioTree, m_pScenarioTree->GetRootItem());
    if (strcasecmp(rebuilt.GetText(), before.c_str()) != 0) texts->modified = true;
    texts->scenario = rebuilt.text;
  }
}

// The window goes before its object, and the pointer is set to null so that a second call does
// nothing.
void CTriggerEditorDlg::DestroyTree(CTriggerTreeCtrl*& tree) {
  if (tree == nullptr) return;
  if (tree->GetSafeHwnd() != nullptr) tree->DestroyWindow();
  delete tree;
  tree = nullptr;
}

void CTriggerEditorDlg::DeleteTrees() {
  // Hands the carrier back only if this dialog still holds it; one set by others in the meantime
  // stays. When the previous carrier was this dialog too, null is set.
  if (&GetTextRenameCarrier() == this) SetTextRenameCarrier(m_pPreviousCarrier == this ? nullptr : m_pPreviousCarrier);
  const bool any = m_pScenarioTree != nullptr || m_pCommandTree != nullptr;
  if (any) {
    TheLineWordEditor().HideAll();
    // Takes back the pointer to m_Commands that FillTrees handed over.
    TheLineWordEditor().SetCommands(nullptr);
  }
  // The list of group trees is withdrawn before the trees in it are deleted.
  SetTriggerGroupTrees(nullptr, 0);
  for (CTriggerTreeCtrl*& tree : m_pGroupTrees) DestroyTree(tree);
  DestroyTree(m_pScenarioTree);
  DestroyTree(m_pCommandTree);
  DestroyTree(clipboardTree);
  if (m_pSplitter != nullptr) {
    if (m_pSplitter->GetSafeHwnd() != nullptr) m_pSplitter->DestroyWindow();
    delete m_pSplitter;
    m_pSplitter = nullptr;
  }
  scenarioTree = nullptr;
  commandTree = nullptr;
  // The handles belong to the deleted trees; the next opening sets them again.
  m_hScenarioRoot = m_hCatalogueRoot = m_hUserDefinedRoot = m_hMeleeRoot = m_hCampaignRoot = nullptr;
}

void CTriggerEditorDlg::OnOK() {
  EndTreeDrag();
  if (InlineEditorOpen() || m_pScenarioTree == nullptr) return;
  const int selected = m_Tabs.GetCurSel();
  // Brings the selected tab's hidden tree up to date, so that the check below covers the latest
  // edits by looking at the hidden trees alone.
  if (selected >= 0 && selected < kTriggerEditorGroupCount && m_pGroupTrees[selected] != nullptr)
    CopyTree(*m_pScenarioTree, *m_pGroupTrees[selected]);
  // The first failing group has shown its message by now, and returning here keeps the dialog open
  // with nothing written to the data.
  for (CTriggerTreeCtrl* group : m_pGroupTrees)
    if (group != nullptr && !CheckTreeLines(*group)) return;
  // Merging and collecting both read the trees, so the trees can be deleted only afterwards.
  MergeGroupsFromTabs();
  CollectTexts();
  DeleteTrees();
  EndDialog(kTriggerEditorEndClosed);
}

void CTriggerEditorDlg::OnCancel() {
  EndTreeDrag();
  if (InlineEditorOpen()) return;
  std::string snapshot = m_OpeningSnapshot.GetText();
  const std::string quote = std::string(kTriggerActiveItemMarker) + "'";
  const std::string angle = std::string(kTriggerActiveItemMarker) + ">";
  // The marker before a quote is looked for first, the one before ">" only if there is none. One
  // marker is erased and the character behind it stays.
  std::size_t at = snapshot.find(quote);
  if (at == std::string::npos) at = snapshot.find(angle);
  if (at != std::string::npos) snapshot.erase(at, sizeof(kTriggerActiveItemMarker) - 1);
  m_pData->TriggerLoadText(snapshot.c_str());
  if (auto* textEditor = dynamic_cast<TextEditorDlg*>(m_pData->GetTextEditorPart())) textEditor->EmptyEditText();
  // Must come before the renames are carried: it gives the carrier back, so the loop below reaches
  // the previous one. Through this dialog, CarryRename could add to m_Renames while the loop runs
  // over it.
  DeleteTrees();
  ITextRenameCarrier& texts = GetTextRenameCarrier();
  // Carried in the order they were made, so a rename of an already renamed identifier finds its
  // old name.
  for (const auto& [oldId, newId] : m_Renames) texts.CarryRename(oldId.c_str(), newId.c_str());
  m_Renames.clear();
  EndDialog(kTriggerEditorEndClosed);
}

void CTriggerEditorDlg::EndPick(int mode, int code) {
  // Unlike Ok, a pick does not check the lines: the one being worked on is usually unfinished, and
  // has to survive until the dialog opens again.
  MergeGroupsFromTabs();
  inlineEditState = mode;
  CollectTexts();
  if (TriggerEditorDialogTexts* texts = m_pData != nullptr ? m_pData->GetDialog() : nullptr)
    texts->scenarioBlock = m_EditedLine.block;
  // The trees go when the window does: the click that asked for the pick
  // is still being handled by one of them.
  EndDialog(code);
}

void CTriggerEditorDlg::PickLocation() { EndPick(kTriggerEditModePickLocation, kTriggerEditorEndPickLocation); }

void CTriggerEditorDlg::PickUnits() { EndPick(kTriggerEditModePickUnits, kTriggerEditorEndPickUnits); }

// ------------------------------------------------------------ the editor's one

namespace {
namespace trigdlg {

// Keeps the dialog together with the data it was made for, so that a change of data can be
// noticed.
struct SEditorDialog {
  TriggerEditorData* data = nullptr;
  std::unique_ptr<CTriggerEditorDlg> dialog;
};

SEditorDialog& EditorDialog() {
  static SEditorDialog one;
  return one;
}

}  // namespace trigdlg
}  // namespace

// Makes the dialog when first asked and keeps it across openings, which is how the snapshot and
// the image list last. Without data the dialog is destroyed; for other data a new one replaces it,
// so callers should not hold on to the pointer.
CTriggerEditorDlg* TheTriggerEditorDlg() {
  TriggerEditorData* data = g_pTriggerEditorData;
  trigdlg::SEditorDialog& one = trigdlg::EditorDialog();
  if (data == nullptr) {
    one.dialog.reset();
    one.data = nullptr;
    return nullptr;
  }
  if (one.dialog == nullptr || one.data != data) {
    one.dialog = std::make_unique<CTriggerEditorDlg>(data);
    one.data = data;
  }
  return one.dialog.get();
}

// Answers -1 without opening anything when the data is not the editor's current one. Otherwise the
// result is the code given to EndDialog: the same for Ok and Cancel, and one of its own for each
// kind of pick.
int RunTriggerEditorDialog(TriggerEditorData& data) {
  CTriggerEditorDlg* dialog = TheTriggerEditorDlg();
  if (dialog == nullptr || dialog->GetData() != &data) return -1;
  return static_cast<int>(dialog->DoModal());
}
