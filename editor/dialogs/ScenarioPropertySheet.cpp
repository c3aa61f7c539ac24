/*
 * Edits one settings object through a sheet of three pages that hold it by reference. The pages
 * load their controls or texts from it and write back only in their OnOK, so cancelling leaves it
 * as it was. While the sheet is open, the order and names of the maps live in the list control,
 * and each row's item data keeps the map's original index so that OnOK can rebuild both vectors.
 * The functions at the end run the sheet over the main window, report whether it closed with OK,
 * and offer the properties when the author is still the unknown one.
 */
#include "editor/dialogs/ScenarioPropertySheet.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/SeasonTable.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32ListView.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Entry i belongs to check box kScenarioOptionBoxes[i], both when loading and when saving, so the
// two tables must keep the same order.
constexpr DWORD kScenarioOptionBits[7] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40};

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The casts to unsigned char are needed because tolower is undefined for negative values, which
  // bytes above 127 would give where char is signed.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string ScenarioSheetText(const CXxxString& text) {
  const char* value = text;
  // A null pointer becomes an empty text, because building a std::string from null is undefined.
  return value != nullptr ? value : "";
}

void EnableControl(HWND page, int id, bool on) {
  // A control that the page's template lacks is passed over silently.
  if (HWND control = ::GetDlgItem(page, id)) ::EnableWindow(control, on ? TRUE : FALSE);
}

}  // namespace

bool IsMapLabelAccepted(const std::vector<std::string>& labels, int item, const std::string& label) {
  // The length is counted in bytes, and a label of exactly kScenarioMapNameLimit bytes is already
  // refused.
  if (label.empty() || label.size() >= static_cast<std::size_t>(kScenarioMapNameLimit)) return false;
  // The edited row is left out of the comparison, so a map may keep its name or change only its
  // case: row 1 may turn "Forest" into "forest", while row 0 may not take either.
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (static_cast<int>(i) != item && SameNoCase(labels[i], label)) return false;
  return true;
}

// Moves each selected row one place and returns, for each new position, the old index that lands
// there. With rows 1 and 2 of four selected, moving up gives {1, 2, 0, 3}: row 0 drops below the
// pair. A selected block already at the edge stays where it is.
std::vector<int> MoveSelectedMaps(const std::vector<bool>& selected, bool up) {
  const int count = static_cast<int>(selected.size());
  std::vector<int> order(static_cast<std::size_t>(count));
  std::vector<bool> marks = selected;
  for (int i = 0; i < count; ++i) order[static_cast<std::size_t>(i)] = i;
  if (up) {
    // Runs from the top so that the upper row of a block moves first and clears the place for the
    // next. In the other direction, the lower row would find a selected neighbour and stay behind,
    // splitting the block.
    for (int i = 1; i < count; ++i)
      if (marks[static_cast<std::size_t>(i)] && !marks[static_cast<std::size_t>(i - 1)]) {
        // The marks are swapped along with the order, since the next step must see where the
        // selected row now stands.
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i - 1)]);
        { const bool kept = marks[static_cast<std::size_t>(i)]; marks[static_cast<std::size_t>(i)] = marks[static_cast<std::size_t>(i - 1)]; marks[static_cast<std::size_t>(i - 1)] = kept; }
      }
  } else {
    // The mirror of the upward pass, from the bottom: rows 0 and 1 of three selected give {2, 0,
    // 1}. With fewer than two rows the loop does not run.
    for (int i = count - 2; i >= 0; --i)
      if (marks[static_cast<std::size_t>(i)] && !marks[static_cast<std::size_t>(i + 1)]) {
        std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i + 1)]);
        { const bool kept = marks[static_cast<std::size_t>(i)]; marks[static_cast<std::size_t>(i)] = marks[static_cast<std::size_t>(i + 1)]; marks[static_cast<std::size_t>(i + 1)] = kept; }
      }
  }
  return order;
}

// ---------------------------------------------------------------- "General"

XXX_BEGIN_MESSAGE_TABLE(CScenarioGeneralPage, CPropertyPage)
XXX_ON_BN_CLICKED(kScenarioUseSettingsBox, OnUseSettings)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CScenarioGeneralPage::CScenarioGeneralPage(CScenarioSettings& settings)
    : CPropertyPage(kScenarioGeneralPage), m_Settings(settings) {}

BOOL CScenarioGeneralPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (HWND seasons = ::GetDlgItem(m_hWnd, kScenarioSeasonCombo)) {
    SendMessageA(seasons, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < g_GameData.m_Seasons.GetCount(); ++i) {
      const SSeason* season = g_GameData.m_Seasons.GetAt(i);
      const LRESULT at = SendMessageA(seasons, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(season->szName));
      // A negative result means the text was not added, so there is no item to attach the id to.
      if (at < 0) continue;
      SendMessageA(seasons, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(season->dwUniqueId));
    }
    // The season is found by its id once all items are in, so the selection does not depend on the
    // positions at which the combo box placed them. The box is then disabled, and OnOK does not
    // write the season.
    const LRESULT count = SendMessageA(seasons, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i)
      if (static_cast<DWORD>(SendMessageA(seasons, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == m_Settings.season)
        SendMessageA(seasons, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    ::EnableWindow(seasons, FALSE);
  }
  if (HWND developer = ::GetDlgItem(m_hWnd, kScenarioDeveloperOnlyBox)) {
    ::EnableWindow(developer, FALSE);
    ::ShowWindow(developer, SW_HIDE);
  }
  if (HWND types = ::GetDlgItem(m_hWnd, kScenarioTypeCombo)) {
    SendMessageA(types, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 3; ++i) {
      const LRESULT at = SendMessageA(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kScenarioGameTypes[i]));
      SendMessageA(types, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
      // A stored type outside 0 to 2 selects nothing; OnOK then finds no selection and keeps the
      // stored value.
      if (static_cast<DWORD>(i) == m_Settings.type) SendMessageA(types, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    }
  }
  // The box is hidden but still carries the flag: OnOK reads it back from here, so this state must
  // be set even though the user cannot see it.
  CheckDlgButton(m_hWnd, kScenarioDeveloperOnlyBox, m_Settings.developerOnly != 0 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_hWnd, kScenarioUseSettingsBox, m_Settings.useScenarioSettings != 0 ? BST_CHECKED : BST_UNCHECKED);
  for (int i = 0; i < 7; ++i)
    CheckDlgButton(m_hWnd, kScenarioOptionBoxes[i],
                   (m_Settings.options & kScenarioOptionBits[i]) != 0 ? BST_CHECKED : BST_UNCHECKED);
  // Must follow the check box set-up above, because it reads the box and not the settings.
  EnableSettings();
  return TRUE;
}

void CScenarioGeneralPage::EnableSettings() {
  const bool on = IsDlgButtonChecked(m_hWnd, kScenarioUseSettingsBox) == BST_CHECKED;
  EnableControl(m_hWnd, kScenarioTypeCombo, on);
  for (int id : kScenarioOptionBoxes) EnableControl(m_hWnd, id, on);
}

void CScenarioGeneralPage::OnUseSettings() { EnableSettings(); }

void CScenarioGeneralPage::OnOK() {
  m_Settings.developerOnly = IsDlgButtonChecked(m_hWnd, kScenarioDeveloperOnlyBox) == BST_CHECKED ? 1 : 0;
  m_Settings.useScenarioSettings = IsDlgButtonChecked(m_hWnd, kScenarioUseSettingsBox) == BST_CHECKED ? 1 : 0;
  // Built up from zero, so bits without a check box are dropped: 0x85 with the boxes untouched is
  // saved as 0x05.
  DWORD options = 0;
  for (int i = 0; i < 7; ++i)
    if (IsDlgButtonChecked(m_hWnd, kScenarioOptionBoxes[i]) == BST_CHECKED) options |= kScenarioOptionBits[i];
  m_Settings.options = options;
  // With the box off, the type falls back to 0, while the option bits saved above are kept.
  if (m_Settings.useScenarioSettings == 0) {
    m_Settings.type = 0;
    return;
  }
  HWND types = ::GetDlgItem(m_hWnd, kScenarioTypeCombo);
  const LRESULT at = types != nullptr ? SendMessageA(types, CB_GETCURSEL, 0, 0) : -1;
  if (at >= 0) m_Settings.type = static_cast<DWORD>(SendMessageA(types, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

// ---------------------------------------------------------------- "Maps"

XXX_BEGIN_MESSAGE_TABLE(CScenarioMapsPage, CPropertyPage)
XXX_ON_BN_CLICKED(kScenarioMapUp, OnUp)
XXX_ON_BN_CLICKED(kScenarioMapDown, OnDown)
XXX_ON_NOTIFY(LVN_ENDLABELEDIT, kScenarioMapList, OnEndLabelEdit)
XXX_ON_NOTIFY(LVN_KEYDOWN, kScenarioMapList, OnListKeyDown)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CScenarioMapsPage::CScenarioMapsPage(CScenarioSettings& settings)
    : CPropertyPage(kScenarioMapsPage), m_Settings(settings) {}

BOOL CScenarioMapsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The button and list objects have no window until they are attached to the dialog's controls,
  // so this comes before any call that sets them up.
  m_Up.SubclassDlgItem(kScenarioMapUp, this);
  m_Down.SubclassDlgItem(kScenarioMapDown, this);
  m_Up.SetBitmap(kScenarioMapUpBitmap, kScenarioMapArrowTransparent);
  m_Down.SetBitmap(kScenarioMapDownBitmap, kScenarioMapArrowTransparent);
  m_List.SubclassDlgItem(kScenarioMapList, this);
  m_List.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  RECT client{};
  ::GetClientRect(m_List.m_hWnd, &client);
  // Leaves room for a vertical scroll bar, so that its appearance does not force a horizontal one:
  // a client width of 200 with a 17 pixel bar gives 183.
  m_List.InsertColumn(0, "", LVCFMT_LEFT, (client.right - client.left) - GetSystemMetrics(SM_CXVSCROLL));
  for (std::size_t i = 0; i < m_Settings.mapNames.size(); ++i) {
    const int item = m_List.InsertItem(static_cast<int>(i), m_Settings.mapNames[i].c_str());
    // The map's index in the settings. It travels with the row through Move, and OnOK uses it to
    // find the map again.
    m_List.SetItemData(item, static_cast<DWORD_PTR>(i));
  }
  return TRUE;
}

// Reads the list and not the settings, so that the duplicate check sees names changed since the
// sheet opened.
std::vector<std::string> CScenarioMapsPage::Labels() const {
  std::vector<std::string> labels;
  for (int i = 0; i < m_List.GetItemCount(); ++i) labels.emplace_back(m_List.GetItemText(i, 0).GetString());
  return labels;
}

// Applies the same rules as the notification handler, but takes the text from a caller and so has
// to check the row and store the label itself.
bool CScenarioMapsPage::EndLabelEdit(int item, const char* text) {
  if (text == nullptr || item < 0 || item >= m_List.GetItemCount()) return false;
  if (!IsMapLabelAccepted(Labels(), item, text)) return false;
  m_List.SetItemText(item, 0, text);
  return true;
}

void CScenarioMapsPage::OnEndLabelEdit(NMHDR* header, LRESULT* result) {
  // The text pointer is null when the user cancels the edit; the result is then FALSE and the old
  // label stays.
  auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
  // The list stores an accepted text itself.
  *result = info->item.pszText != nullptr &&
                    IsMapLabelAccepted(Labels(), info->item.iItem, info->item.pszText)
                ? TRUE
                : FALSE;
}

void CScenarioMapsPage::OnListKeyDown(NMHDR* header, LRESULT* result) {
  auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
  *result = 0;
  // GetKeyState is negative while a key is down, so the arrows move maps only with Alt held.
  if (GetKeyState(VK_MENU) >= 0) return;
  if (key->wVKey == VK_UP) Move(true);
  if (key->wVKey == VK_DOWN) Move(false);
}

// The rows themselves stay in place; their texts, item data and selection are rewritten in the new
// order. All three are copied first, since writing row 0 would otherwise destroy what row 1 may
// need.
void CScenarioMapsPage::Move(bool up) {
  const int count = m_List.GetItemCount();
  std::vector<bool> selected(static_cast<std::size_t>(count));
  std::vector<std::string> texts;
  std::vector<DWORD_PTR> data;
  for (int i = 0; i < count; ++i) {
    selected[static_cast<std::size_t>(i)] = (m_List.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    texts.emplace_back(m_List.GetItemText(i, 0).GetString());
    data.push_back(m_List.GetItemData(i));
  }
  const std::vector<int> order = MoveSelectedMaps(selected, up);
  int shown = -1;
  for (int i = 0; i < count; ++i) {
    const auto from = static_cast<std::size_t>(order[static_cast<std::size_t>(i)]);
    m_List.SetItemText(i, 0, texts[from].c_str());
    m_List.SetItemData(i, data[from]);
    m_List.SetItemState(i, selected[from] ? LVIS_SELECTED : 0, LVIS_SELECTED);
    // Picks the row to scroll to, the leading edge of the move: with rows 2 and 3 selected
    // afterwards, it is 2 when moving up and 3 when moving down.
    if (selected[from] && (shown < 0 || !up)) shown = i;
  }
  if (shown >= 0) m_List.EnsureVisible(shown, FALSE);
  ::SetFocus(m_List.m_hWnd);
}

void CScenarioMapsPage::OnOK() {
  // Without a window there are no rows to read, and going on would empty the map list.
  if (m_List.m_hWnd == nullptr) return;
  // The item data index this original order, so it stays untouched while the new one is built.
  // Rows holding 2, 0, 1 turn maps A, B, C into C, A, B.
  const std::vector<std::uint64_t> maps = m_Settings.maps;
  std::vector<std::uint64_t> ordered;
  std::vector<std::string> names;
  for (int i = 0; i < m_List.GetItemCount(); ++i) {
    const auto index = static_cast<std::size_t>(m_List.GetItemData(i));
    // A name without a matching map is dropped along with its row, which keeps both new vectors
    // the same length.
    if (index >= maps.size()) continue;
    ordered.push_back(maps[index]);
    names.emplace_back(m_List.GetItemText(i, 0).GetString());
  }
  // From here on, the rows' item data no longer match the settings, so a second run on the same
  // window would reorder the maps again. The sheet has no Apply button, which would allow that.
  m_Settings.maps = ordered;
  m_Settings.mapNames = names;
}

// ---------------------------------------------------------------- "Info"

XXX_BEGIN_MESSAGE_TABLE(CScenarioInfoPage, CPropertyPage)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CScenarioInfoPage::CScenarioInfoPage(CScenarioSettings& settings)
    : CPropertyPage(kScenarioInfoPage), m_Settings(settings) {
  // The texts are loaded at construction, before any window exists, so OnOK has valid strings to
  // write even if the edits were not created. The indexes 0 to 4 must agree here, in
  // DoDataExchange and in OnOK.
  m_aTexts[0] = ScenarioSheetText(settings.name).c_str();
  m_aTexts[1] = ScenarioSheetText(settings.loadingTitle).c_str();
  m_aTexts[2] = ScenarioSheetText(settings.description).c_str();
  m_aTexts[3] = ScenarioSheetText(settings.suggestedPlayers).c_str();
  m_aTexts[4] = ScenarioSheetText(settings.author).c_str();
}

// Works in both directions: it fills the edits when the dialog starts and copies them back into
// m_aTexts when the page is left or confirmed.
void CScenarioInfoPage::DoDataExchange(CDataExchange* dx) {
  CPropertyPage::DoDataExchange(dx);
  DDX_Text(dx, kScenarioNameEdit, m_aTexts[0]);
  DDX_Text(dx, kScenarioLoadingTitleEdit, m_aTexts[1]);
  DDX_Text(dx, kScenarioDescriptionEdit, m_aTexts[2]);
  DDX_Text(dx, kScenarioSuggestedPlayersEdit, m_aTexts[3]);
  DDX_Text(dx, kScenarioAuthorEdit, m_aTexts[4]);
}

// Reads m_aTexts and not the edits, so it relies on the data exchange having run before it.
void CScenarioInfoPage::OnOK() {
  m_Settings.name = m_aTexts[0].GetString();
  m_Settings.loadingTitle = m_aTexts[1].GetString();
  m_Settings.description = m_aTexts[2].GetString();
  m_Settings.suggestedPlayers = m_aTexts[3].GetString();
  m_Settings.author = m_aTexts[4].GetString();
}

// ---------------------------------------------------------------- the sheet

XXX_BEGIN_MESSAGE_TABLE(CScenarioPropertySheet, CPropertySheet)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

CScenarioPropertySheet::CScenarioPropertySheet(CScenarioSettings& settings, LPCSTR caption, CWnd* parent,
                                               UINT startPage)
    : CPropertySheet(caption, parent, startPage),
      m_Settings(settings),
      m_GeneralPage(settings),
      m_MapsPage(settings),
      m_InfoPage(settings) {}

INT_PTR CScenarioPropertySheet::DoModal() {
  if (GetPageCount() == 0)
    for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&m_GeneralPage, &m_MapsPage, &m_InfoPage}) {
      page->m_psp.dwFlags &= ~PSP_HASHELP;
      AddPage(page);
    }
  m_psh.dwFlags &= ~PSH_HASHELP;
  m_psh.dwFlags |= PSH_NOAPPLYNOW;
  return CPropertySheet::DoModal();
}

XXX_BEGIN_MESSAGE_TABLE(CAuthorWarningDialog, CDialog)
XXX_ON_COMMAND(ID_HELP, OnHelpCommand)
XXX_END_MESSAGE_TABLE()

bool RunScenarioPropertySheet(CEditorView* /*view*/, CScenarioSettings& settings, bool infoPage) {
  CScenarioPropertySheet sheet(settings, kScenarioSheetCaption, CWnd::FromHandle(EditorMainWindow()),
                               infoPage ? kScenarioInfoPageIndex : 0);
  // Any other way of closing counts as cancelled.
  return sheet.DoModal() == IDOK;
}

// Returns true only when the user accepted the warning and the properties action was run. False
// covers both an author already set and a declined warning, so a caller cannot tell these apart.
bool WarnUnknownAuthor(CEditorDocument& document) {
  if (ScenarioSheetText(document.m_strAuthor) != kUnknownAuthor) return false;
  CAuthorWarningDialog warning(CWnd::FromHandle(EditorMainWindow()));
  if (warning.DoModal() != IDOK) return false;
  ScenarioPropertiesAction().Run(document.GetView(), true);
  // Says that the action ran, not that the author was changed; its outcome is not looked at.
  return true;
}

// The set is passed on by reference, so accepted edits land in the caller's own object.
bool IPropertySheets::ScenarioSheet(CEditorView* view, ScenarioPropertySet& set, bool infoPage) {
  return RunScenarioPropertySheet(view, set, infoPage);
}
