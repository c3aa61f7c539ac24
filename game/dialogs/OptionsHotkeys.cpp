// The options dialog's key editor: the rows of "Hotkeys" with their keys,
// the capture of a key in "Hotkey" and the commands it conflicts with,
// Assign and Default, and the bind and unbind lines that Apply runs.
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "core/containers/XxxDArray.h"
#include "files/Console.h"
#include "files/KeyBinding.h"
#include "game/dialogs/OptionsDialog.h"
#include "game/interface/HotkeyCommands.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gui/GuiFont.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"

namespace {

// The right Ctrl and Alt codes are the left ones plus 0x100, while right Shift has a code of its
// own. HotkeyModifiers tests the right-hand keys in decimal: 54, 285 and 312 are 0x36, 0x11D and
// 0x138.
constexpr DWORD kHotkeyScanLeftCtrl = 29;
constexpr DWORD kHotkeyScanRightCtrl = 0x11D;
constexpr DWORD kHotkeyScanLeftShift = 42;
constexpr DWORD kHotkeyScanRightShift = 0x36;
constexpr DWORD kHotkeyScanLeftAlt = 56;
constexpr DWORD kHotkeyScanRightAlt = 0x138;
constexpr DWORD kHotkeyScanLeftWindows = 0x15B;
constexpr DWORD kHotkeyScanRightWindows = 0x15C;
constexpr DWORD kHotkeyCaretLine = 999;
// Pixels between a shortened command name and its key.
constexpr INT kHotkeyColumnGap = 6;

// The search may match at position 0 only, so the rest of the text is not scanned. An empty prefix
// matches every text.
bool HotkeyStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Removes all leading plus signs, so "+S" gives "S" and a lone "+" gives an empty string.
std::string HotkeyWithoutPlus(const std::string& key) {
  std::size_t start = 0;
  while (start < key.size() && key[start] == '+') ++start;
  return key.substr(start);
}

// The release half of a hold-down command: its last two characters
// become " 0" ("set ui_CameraGoBack 1" -> "set ui_CameraGoBack 0").
std::string HotkeyReleaseHalf(const std::string& command) {
  return (command.size() >= 2 ? command.substr(0, command.size() - 2) : std::string()) + " 0";
}

// Looks at the first three letters only, in upper or lower case.
bool IsHotkeyHoldDown(const std::string& command) { return strncasecmp(command.c_str(), "Set", 3) == 0; }

// A word of a bind line: in quotes, or in the escaped quoted form when the
// text holds a quote or a backslash.
std::string HotkeyBindWord(const std::string& text) {
  // An ordinary word S becomes "S" in plain quotes. A single backslash takes the other path: an
  // escaped opening quote, the backslash doubled, and a plain closing quote.
  if (text.find_first_of("\"\\") == std::string::npos) return "\"" + text + "\"";
  std::string out = "\\\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Asks the console for a command's key within a group. Callers pass display as true for text to
// show and false for the name that goes into bind lines; defaultOnly asks for the default key.
// Without a console, a command or a result, the answer is empty, which callers read as no key.
std::string HotkeyCommandKey(const std::string& command, const std::string& group, bool display, bool defaultOnly) {
  if (g_pConsole == nullptr || command.empty()) return "";
  CXxxString out;
  g_pConsole->GetCommandKeyName(&out, command.c_str(), group.c_str(), display, defaultOnly);
  return out.GetText() != nullptr ? out.GetText() : "";
}

void EraseHotkeyEntry(std::vector<std::string>& list, const std::string& entry) {
  list.erase(std::remove(list.begin(), list.end(), entry), list.end());
}

// The modifiers of a parsed key that count: not the modifier key itself.
void HotkeyModifiers(DWORD key, DWORD flags, bool* ctrl, bool* alt, bool* shift) {
  *shift = (flags & BIND_SHIFT) != 0 && key != kHotkeyScanLeftShift && key != 54;
  *ctrl = (flags & BIND_CTRL) != 0 && key != kHotkeyScanLeftCtrl && key != 285;
  *alt = (flags & BIND_ALT) != 0 && key != kHotkeyScanLeftAlt && key != 312;
}

}  // namespace

// A row stores its place in m_aRowCommands plus one, so row data 1 means entry 0, and 0 means no
// command. The range test turns away a number beyond the present table.
CGuiItem* COptionsDialog::CommandItemOfRow(const CGuiItem* row) const {
  if (row == nullptr) return nullptr;
  const DWORD data = row->GetUserData();
  if (data == 0 || data > m_aRowCommands.size()) return nullptr;
  return m_aRowCommands[data - 1];
}

// Gives the console line and the bind group's name. The group is looked for on the console item,
// then on the sub-category, and is "common" if neither has a valid one. The pair joined as
// "group:command" is the key of the pending changes.
std::pair<std::string, std::string> COptionsDialog::GetHotkeyCommand(const CGuiItem* commandItem) const {
  std::string command;
  DWORD group = 0;
  if (commandItem != nullptr && commandItem->GetSubItemCount() > 0) {
    const CGuiItem* console = commandItem->GetSubItem(0);
    command = console->GetText().GetText();
    group = console->GetUserData();
  }
  if (group == 0 && commandItem != nullptr && commandItem->GetParent() != nullptr) {
    group = commandItem->GetParent()->GetUserData();
  }
  if (group == 0 || group > m_aGroupNames.size()) return {command, "common"};
  return {command, m_aGroupNames[group - 1]};
}

CXxxString COptionsDialog::KeyTextToDisplay(const char* text) const {
  if (text == nullptr) return CXxxString("");
  DWORD flags = 0;
  DWORD keys[2] = {0, 0};
  // Text that is not a key name, such as "<unassigned>", comes back unchanged, so callers can pass
  // such placeholders through here too.
  if (g_pConsole == nullptr || !g_pConsole->ParseKeyName(text, &flags, keys) || keys[0] == 0) return CXxxString(text);
  bool ctrl = false, alt = false, shift = false;
  HotkeyModifiers(keys[0], flags, &ctrl, &alt, &shift);
  return GuiGetKeyComboName(static_cast<INT>(keys[0]), ctrl, alt, shift);
}

void COptionsDialog::SetHotkeyBoxText(const std::string& text) {
  if (m_pHotkeyBox == nullptr) return;
  ui::SetControlText(m_pHotkeyBox, text.c_str(), 10);
  m_pHotkeyBox->SetCaretPos(0, kHotkeyCaretLine);
}

std::string COptionsDialog::HotkeyRowName(const char* name, const char* key) const {
  // The list draws the key at its right edge; a name that would reach it
  // ends in an ellipsis a gap before it.
  CXxxString fitted(name != nullptr ? name : "");
  if (m_pHotkeys == nullptr) return fitted.GetText();
  CW3Font* font = m_pListFont != nullptr ? m_pListFont : m_pHotkeys->GetFont();
  if (font == nullptr) font = GuiGetDefaultFont();
  if (font == nullptr) return fitted.GetText();
  const INT keyWidth = GuiMeasureText(font, key != nullptr ? key : "", -1, 0, 0).x;
  // What is left for the name once the key's column is taken off. In a list 300 wide with a margin
  // of 10 and a key of 40, that is 300 - 10 - 40 - 6 = 244.
  const INT width = m_pHotkeys->GetClientRect().Width() - CGuiItemView::RIGHT_COLUMN_MARGIN - keyWidth -
                    kHotkeyColumnGap;
  // If the key leaves no room at all, the name is returned at full length.
  if (width > 0) GuiFitText(fitted, width, font);
  return fitted.GetText();
}

// Rebuilds the command rows of one sub-category. The rows belong to m_HotkeyRoot, while
// m_aRowCommands only points to items of the sub-category tree, so that tree must outlive the
// rows. A null sub-category just empties the list.
INT COptionsDialog::OnHotkeySubCategorySelected(CGuiItemView*, CGuiItem* subCategory) {
  if (m_pHotkeys != nullptr) m_pHotkeys->SetRootItem(nullptr);
  while (m_HotkeyRoot.GetSubItemCount() > 0) {
    CGuiItem* last = m_HotkeyRoot.m_SubItems.back();
    m_HotkeyRoot.m_SubItems.pop_back();
    last->m_pParent = nullptr;
    delete last;
  }
  m_aRowCommands.clear();
  if (subCategory == nullptr) return 0;
  const std::string unassigned = OptionsUiText("Ui.Options.<unassigned>", "<unassigned>");
  const std::string missing = OptionsUiText("Ui.Options.<n/a>", "<n/a>");
  for (INT i = 0; i < subCategory->GetSubItemCount(); ++i) {
    CGuiItem* item = subCategory->GetSubItem(i);
    const auto [command, group] = GetHotkeyCommand(item);
    std::string key;
    // A change not yet applied wins over the console's binding. It may be an empty text, for a
    // command that has lost its key, and the row then shows "<unassigned>".
    if (const std::string* pending = m_mapPendingHotkeys.Find(group + ":" + command)) {
      key = *pending;
    } else {
      key = HotkeyCommandKey(command, group, true, false);
    }
    // A lone "+" is kept, as stripping it would make the row look unassigned.
    if (key != "+" && !key.empty()) key = HotkeyWithoutPlus(key);
    if (key.empty()) key = command.empty() ? missing : unassigned;
    const CXxxString shown = KeyTextToDisplay(key.c_str());
    // The tab divides the name from the key; OnHotkeySelected splits the row at it again.
    const std::string text = HotkeyRowName(item->GetText().GetText(), shown.GetText()) + "\t" + shown.GetText();
    CGuiItem* row = CGuiItemView::AddItem(&m_HotkeyRoot, text.c_str(), nullptr);
    m_aRowCommands.push_back(item);
    // Taken after the push, so the size is this row's index plus one.
    row->SetUserData(static_cast<DWORD>(m_aRowCommands.size()));
  }
  if (m_pHotkeys != nullptr) {
    m_pHotkeys->SetRootItem(&m_HotkeyRoot);
    if (m_HotkeyRoot.GetSubItemCount() > 0) m_pHotkeys->SelectItem(m_HotkeyRoot.GetSubItem(0));
  }
  return 1;
}

// Redraws the rows after a change and keeps the same command selected.
void COptionsDialog::RefreshHotkeyList() {
  if (m_pHotkeys == nullptr) return;
  if (m_pHotkeys->GetSelectedItem() == nullptr && m_pHotkeys->GetRowCount() > 0) m_pHotkeys->SelectRow(0);
  const CGuiItem* selected = m_pHotkeys->GetSelectedItem();
  if (selected == nullptr) return;
  // The command item is remembered rather than the row, because the rebuild deletes the rows, the
  // selected one included, while the command items stay.
  CGuiItem* command = CommandItemOfRow(selected);
  if (command == nullptr || command->GetParent() == nullptr) return;
  OnHotkeySubCategorySelected(m_pHotkeySubCategories, command->GetParent());
  // The row of the same command again: its text changes with its key.
  for (INT i = 0; i < m_HotkeyRoot.GetSubItemCount(); ++i) {
    CGuiItem* row = m_HotkeyRoot.GetSubItem(i);
    if (CommandItemOfRow(row) == command) {
      m_pHotkeys->SelectItem(row);
      break;
    }
  }
}

INT COptionsDialog::OnHotkeySelected(CGuiItemView*, CGuiItem*) {
  if (m_pHotkeys == nullptr) return 0;
  const CGuiItem* row = m_pHotkeys->GetSelectedItem();
  CGuiItem* item = CommandItemOfRow(row);
  if (item == nullptr) return 0;
  const auto [command, group] = GetHotkeyCommand(item);
  // The console's name for the key is kept for binding, and the box shows the text after the row's
  // tab. The two can differ, since the row may already show a pending key.
  m_strCapturedKey = HotkeyCommandKey(command, group, false, false);
  const std::string text = row->GetText().GetText();
  const std::size_t tab = text.find('\t');
  SetHotkeyBoxText(m_strCapturedKey.empty() || tab == std::string::npos ? std::string() : text.substr(tab + 1));
  return 1;
}

// Writes the text of the last captured key back over whatever was typed, so the box does not
// collect characters as an ordinary text box would.
INT COptionsDialog::OnHotkeyBoxChanged(CGuiTextBox*, const char*) {
  SetHotkeyBoxText(m_strCapturedKeyText);
  return 1;
}

// Captures a key press while the box has the focus. It leaves the name for bind lines in
// m_strCapturedKey and the shown text in m_strCapturedKeyText, then looks for conflicts. Nothing
// is assigned until AssignHotkey. A result of 0 means the event was not used.
INT COptionsDialog::OnHotkeyKeyEvent(SGuiKeyEvent event, INT down) {
  DWORD scan = event.wKey;
  // Releases, repeats and the Windows keys are refused, so holding a key down captures it once.
  if (!IsVisible() || m_pHotkeyBox == nullptr || GuiGetFocus() != m_pHotkeyBox || down == 0 || event.bRepeat != 0 ||
      scan == 0 || scan == kHotkeyScanLeftWindows || scan == kHotkeyScanRightWindows || g_pConsole == nullptr) {
    return 0;
  }
  // Right-hand modifiers are turned into the left ones, so either side gives the same key: 0x11D
  // becomes 29.
  if (scan == kHotkeyScanRightCtrl) scan = kHotkeyScanLeftCtrl;
  if (scan == kHotkeyScanRightShift) scan = kHotkeyScanLeftShift;
  if (scan == kHotkeyScanRightAlt) scan = kHotkeyScanLeftAlt;
  // The changed code goes back into the event, because TranslateKeyEvent works from the event.
  event.wKey = static_cast<WORD>(scan);
  DWORD key = 0;
  DWORD flags = 0;
  g_pConsole->TranslateKeyEvent(event, true, &key, &flags);
  // The name is always made for the press and not for a repeat, whatever the translation set.
  flags = (flags & ~BIND_REPEAT) | BIND_PRESS;
  char name[256];
  g_pConsole->KeyToName(key, flags, name);
  m_strCapturedKey = name;
  const CXxxString combo = GuiGetKeyComboName(static_cast<INT>(key), event.bCtrl != 0, event.bAlt != 0,
                                              event.bShift != 0);
  m_strCapturedKeyText = combo.GetText() != nullptr ? combo.GetText() : "";
  SetHotkeyBoxText(m_strCapturedKeyText);
  CGuiItem* item = m_pHotkeys != nullptr ? CommandItemOfRow(m_pHotkeys->GetSelectedItem()) : nullptr;
  // Conflicts are worked out only when a command is selected and the dialog has a list to show
  // them in.
  if (item != nullptr && !m_strCapturedKey.empty() && FindChild("HotkeyConflicts", true) != nullptr) {
    const auto [command, group] = GetHotkeyCommand(item);
    CXxxDArray<CXxxString> bound;
    g_pConsole->GetKeyBindings(&bound, key, flags);
    std::vector<std::string> list;
    for (int i = 0; i < bound.GetCount(); ++i) list.emplace_back(bound[i].GetText());
    ShowConflicts(command, group, std::move(list));
  }
  return 1;
}

// Takes the levels of the command's own production chain out of the list, so that they are not
// reported as conflicts with each other. The group must come with its trailing digits already
// stripped, as ShowConflicts passes it. Commands that produce nothing have no id and leave the
// list alone.
void COptionsDialog::RemoveChainLevels(std::vector<std::string>& list, const std::string& command,
                                       const std::string& group) const {
  const std::string* id = m_mapProducedTypeId.Find(command);
  CEntityTypeTable* table = ui::GetHotkeyEntityTypes();
  if (id == nullptr || table == nullptr) return;
  // The text was written with std::to_string in BuildEntityCommandNames, so it parses as a number.
  const DWORD wanted = static_cast<DWORD>(std::stoul(*id));
  const SEntityType* level = nullptr;
  for (int i = 0; i < table->GetCount() && level == nullptr; ++i) {
    const SEntityType* type = table->GetAt(i);
    if (type != nullptr && type->etiIndex.dwUniqueId == wanted) level = type;
  }
  // Back to the first level, then along the chain (each walk bounded by
  // the table's size, so a looping chain ends).
  for (int steps = 0; level != nullptr && level->etiLevelUpFrom.dwUniqueId != 0 && steps < table->GetCount(); ++steps) {
    const SEntityType* previous = table->Resolve(level->etiLevelUpFrom);
    if (previous == nullptr) break;
    level = previous;
  }
  for (int steps = 0; level != nullptr && steps <= table->GetCount(); ++steps) {
    CXxxString production;
    ui::GetProductionCommandName(level, &production);
    // The first level is bound in the bare group and later ones in the group plus their id, as in
    // AddEntityHotkeys: "Barracks:" for the first and "Barracks57:" for level 57, each followed by
    // its production command.
    const std::string number = steps > 0 ? std::to_string(level->etiIndex.dwUniqueId) : std::string();
    EraseHotkeyEntry(list, group + number + ":" + production.GetText());
    if (level->etiLevelUp.dwUniqueId == 0) break;
    level = table->Resolve(level->etiLevelUp);
  }
}

// Gives the place to show for a conflicting entry, or an empty string if the entry is not to be
// listed. The group is that of the command being edited, without trailing digits.
std::string COptionsDialog::ConflictLabel(const std::string& entry, const std::string& group) const {
  const std::size_t colon = entry.find(':');
  const std::string command = colon != std::string::npos ? entry.substr(colon + 1) : std::string();
  if (HotkeyStartsWith(entry, "Pause")) return "";
  if (HotkeyStartsWith(group, "FindCommands")) {
    // While a find key is edited, only entries of the prefix and find groups count.
    if (!HotkeyStartsWith(entry, "PrefixKeys") && !HotkeyStartsWith(entry, "FindCommands")) return "";
    const std::string* path = m_mapCommandPath.Find(command);
    return path != nullptr ? *path : "";
  }
  const bool buildGroup = HotkeyStartsWith(group, "BuildCommands");
  if (const std::string* path = m_mapCommandPath.Find(command)) {
    // The stored place serves directly, except for find commands and while a build group is
    // edited; those go on to be placed by the group.
    if (!buildGroup && !HotkeyStartsWith(command, "find_")) return *path;
  }
  const std::string stripped = StripTrailingDigits(entry.substr(0, colon));
  std::string own = stripped;
  // The 13 letters and the underscore make 14, so "BuildCommands_Worker" gives "Worker". The bare
  // "BuildCommands" is shorter than that and gives an empty name.
  const std::size_t cut = std::strlen("BuildCommands") + 1;
  if (buildGroup && HotkeyStartsWith(own, "BuildCommands")) own = own.size() >= cut ? own.substr(cut) : std::string();
  const std::string* path = m_mapGroupPath.Find(own);
  if (path == nullptr) return "";
  // An entry of the same group is shown. One of another type is shown only if the edited group
  // belongs to no type, as with "BasicCommands"; while one type's key is edited, those of other
  // types stay out.
  if (stripped == group || (!buildGroup && !m_mapGroupPath.Has(group))) return *path;
  return "";
}

void COptionsDialog::ClearConflictList() {
  auto* list = dynamic_cast<CGuiItemView*>(FindChild("HotkeyConflicts", true));
  // The view must let go of the root before it is deleted.
  if (list != nullptr) list->SetRootItem(nullptr);
  delete m_pConflictRoot;
  m_pConflictRoot = nullptr;
}

// Corrects the console's list of bindings by the pending changes, keeps in m_aConflicts what
// AssignHotkey has to release, and shows the entries that have a place and a name. It expects a
// captured key that is not empty, since an empty one would match the commands that have lost
// theirs.
void COptionsDialog::ShowConflicts(const std::string& command, const std::string& group,
                                   std::vector<std::string> list) {
  const std::string captured = m_strCapturedKey;
  for (const auto& [key, value] : m_mapPendingHotkeys.Entries()) {
    const bool assignsThisKey = !HotkeyStartsWith(key, "-") && !value.empty() && value == captured;
    // Whatever a pending change takes off this key, by clearing it, moving it or marking it with
    // "-", no longer conflicts.
    if (!assignsThisKey) EraseHotkeyEntry(list, HotkeyStartsWith(key, "-") ? key.substr(1) : key);
  }
  // This has to be a second pass: a command can have both a "-" entry and a new assignment to this
  // key, and the first pass may have erased it on account of the "-" entry.
  for (const auto& [key, value] : m_mapPendingHotkeys.Entries()) {
    if (!HotkeyStartsWith(key, "-") && value == captured && std::find(list.begin(), list.end(), key) == list.end()) {
      list.push_back(key);
    }
  }
  // The command being edited cannot conflict with itself.
  EraseHotkeyEntry(list, group + ":" + command);
  const std::string stripped = StripTrailingDigits(group);
  RemoveChainLevels(list, command, stripped);
  m_aConflicts.clear();
  for (const std::string& entry : list) {
    // Only entries whose group starts with the edited one are released on assignment. For
    // "Barracks" that includes "Barracks57:" entries, while entries of other groups are at most
    // shown.
    if (HotkeyStartsWith(entry, stripped.c_str())) m_aConflicts.push_back(entry);
  }
  auto* view = dynamic_cast<CGuiItemView*>(FindChild("HotkeyConflicts", true));
  if (view == nullptr) return;
  ClearConflictList();
  m_pConflictRoot = new CGuiItem;
  const SRect& client = view->GetClientRect();
  for (const std::string& entry : list) {
    const std::string label = ConflictLabel(entry, stripped);
    const std::size_t colon = entry.find(':');
    const std::string* name = m_mapCommandName.Find(colon != std::string::npos ? entry.substr(colon + 1) : "");
    if (label.empty() || name == nullptr) continue;
    CXxxString text((label + " / " + *name).c_str());
    if (m_pListFont != nullptr || view->GetFont() != nullptr) {
      GuiFitText(text, client.right - client.left, m_pListFont != nullptr ? m_pListFont : view->GetFont());
    }
    CGuiItemView::AddItem(m_pConflictRoot, text.GetText(), nullptr);
  }
  view->SetRootItem(m_pConflictRoot);
}

// Records the captured key as a pending change; the console is not touched before ApplyHotkeys. In
// the pending map "group:command" holds the new key, empty for none, and the same text with a "-"
// in front holds a key to unbind.
INT COptionsDialog::AssignHotkey(CGuiButton*) {
  CGuiItem* item = m_pHotkeys != nullptr ? CommandItemOfRow(m_pHotkeys->GetSelectedItem()) : nullptr;
  if (item == nullptr) return 0;
  const auto [command, group] = GetHotkeyCommand(item);
  const std::string old = HotkeyCommandKey(command, group, false, false);
  const std::string own = group + ":" + command;
  if (!m_aConflicts.empty()) {
    for (const std::string& conflict : m_aConflicts) {
      // The conflicting command gets two entries: the empty one makes its row show no key, and the
      // "-" one tells ApplyHotkeys which key to unbind.
      m_mapPendingHotkeys.Set(conflict, "");
      m_mapPendingHotkeys.Set("-" + conflict, m_strCapturedKey);
    }
  } else if (!old.empty()) {
    m_mapPendingHotkeys.Set("-" + own, old);
  }
  // An empty captured key is stored as well and leaves the command without a key.
  m_mapPendingHotkeys.Set(own, m_strCapturedKey);
  RefreshHotkeyList();
  return 1;
}

// Puts the default key into the box and assigns it at once, with no separate press of Assign.
INT COptionsDialog::DefaultHotkey(CGuiButton*) {
  CGuiItem* item = m_pHotkeys != nullptr ? CommandItemOfRow(m_pHotkeys->GetSelectedItem()) : nullptr;
  if (item == nullptr) return 0;
  const auto [command, group] = GetHotkeyCommand(item);
  m_strCapturedKey = HotkeyCommandKey(command, group, false, true);
  if (!m_strCapturedKey.empty()) {
    const CXxxString shown = KeyTextToDisplay(HotkeyWithoutPlus(HotkeyCommandKey(command, group, true, true)).c_str());
    SetHotkeyBoxText(shown.GetText());
    DWORD flags = 0;
    DWORD keys[2] = {0, 0};
    if (g_pConsole != nullptr && g_pConsole->ParseKeyName(shown.GetText(), &flags, keys) && keys[0] != 0) {
      bool ctrl = false, alt = false, shift = false;
      HotkeyModifiers(keys[0], flags, &ctrl, &alt, &shift);
      // The default goes through the same path as a real key press, so its conflicts are found
      // too. The focus must be set first, because OnHotkeyKeyEvent ignores keys while the box does
      // not have it.
      GuiSetFocus(m_pHotkeyBox);
      SGuiKeyEvent press;
      press.wKey = static_cast<WORD>(keys[0]);
      press.bCtrl = ctrl ? 1 : 0;
      press.bAlt = alt ? 1 : 0;
      press.bShift = shift ? 1 : 0;
      OnHotkeyKeyEvent(press, 1);
    }
  } else {
    SetHotkeyBoxText(OptionsUiText("Ui.Options.<unassigned>", "<unassigned>"));
  }
  return AssignHotkey();
}

// Turns the pending changes into console lines in two passes. All unbinding comes before any
// binding; otherwise an unbind line could remove a binding that was only just made.
void COptionsDialog::ApplyHotkeys() {
  if (m_mapPendingHotkeys.IsEmpty()) return;
  const auto entries = m_mapPendingHotkeys.Entries();
  const auto split = [](const std::string& text) {
    // Splits at the first colon, so later colons stay in the command.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::pair<std::string, std::string>(text, "");
    return std::pair<std::string, std::string>(text.substr(0, colon), text.substr(colon + 1));
  };
  const auto line = [](const char* verb, const std::string& key, const std::string& group,
                       const std::string& command) {
    return std::string(verb) + " " + HotkeyBindWord(key) + " " + HotkeyBindWord(group) + " " + HotkeyBindWord(command);
  };
  for (const auto& [entry, value] : entries) {
    auto [group, command] = split(entry);
    // This pass takes the "-" entries and the cleared ones, and leaves new assignments to the
    // next.
    if (!HotkeyStartsWith(group, "-") && !value.empty()) continue;
    if (HotkeyStartsWith(group, "-")) group = group.substr(1);
    // A cleared entry does not say which key it had, so the console is asked for the current one.
    const std::string key = value.empty() ? HotkeyCommandKey(command, group, false, false) : value;
    // A command without a key has nothing to lose.
    if (key.empty()) continue;
    RunLine(line("unbind", key, group, command));
    // A hold-down command has a second binding for the key's release, which must go as well.
    if (IsHotkeyHoldDown(command)) RunLine(line("unbind", "-" + HotkeyWithoutPlus(key), group, HotkeyReleaseHalf(command)));
  }
  for (const auto& [entry, value] : entries) {
    const auto [group, command] = split(entry);
    if (HotkeyStartsWith(group, "-") || value.empty()) continue;
    RunLine(line("bind", value, group, command));
    // With key "+S" and "set ui_CameraGoBack 1", the second line binds "-S" to "set
    // ui_CameraGoBack 0". Without it the variable would stay on after the key is let go.
    if (IsHotkeyHoldDown(command)) RunLine(line("bind", "-" + HotkeyWithoutPlus(value), group, HotkeyReleaseHalf(command)));
  }
  // With the map empty, another Apply runs nothing until a new change is made.
  m_mapPendingHotkeys.RemoveAll();
}
