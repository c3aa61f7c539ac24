// The staging room's rows: filling and laying them out, redrawing a row
// from its record, the enable rules of its boxes and the requests its
// boxes and the team headers send.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/AIComponent.h"
#include "core/system/XxxSystem.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiTextUtils.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"
#include "gamedata/tables/ColorTable.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "menus/staging/StagingRoomMenu.h"
#include "net/NetSystem.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"

namespace {

constexpr DWORD kColorBoxFont = 0xFFDDDDDDu;
// Each value is both the entry's text and its data: 80 is shown as "80%" and carries 80, the
// number the record keeps and the one that is sent on a change.
constexpr int kHandicaps[] = {100, 90, 80, 70, 60, 50};
// The computer entries' difficulties; -2 (custom) is greyed with them.
constexpr int kAiDifficulties = 4;

// The rows' texts by key: the GUI's own table first, then the game's text
// table (where the player texts live); the key itself when neither has it.
std::string Tr(const char* key) {
  CXxxString text;
  GuiTranslateText(text, key, nullptr);
  if (std::strcmp(text.GetText(), key) != 0) return text.GetText();
  // Without a loaded table the look-up gives nothing.
  const CXxxString game = XxxGetLocalizedTextC(key, key);
  return game.GetLength() > 0 ? std::string(game.GetText()) : std::string(key);
}

// Packs a computer entry's difficulty into the second byte and its type into the lowest. A
// difficulty of -2 becomes 0xFE there, and OnTypeChanged gets -2 back by reading the byte as
// signed. Entries with the plain data 0 or 1 unpack as type 0 or 1 with difficulty 0.
DWORD TypeData(LONG difficulty, DWORD type) {
  return (static_cast<DWORD>(difficulty) & 0xFF) << 8 | (type & 0xFF);
}

bool IsHumanType(DWORD type) { return type == kPlayerTypeHuman || type == kPlayerTypeHumanOnly; }
// Reads the record without a null check, so callers have to rule out null first.
bool IsExistingHuman(const CPlayer* p) { return p->HasFlag(kPlayerFlagExisting) && IsHumanType(p->GetType()); }

// Gives the entry's text the colour escape (replacing the first nine
// characters when the text already starts with one).
void SetEntryGrey(CGuiItem* item, bool grey) {
  std::string text = item->GetText().GetText();
  // The escape is swapped, not added, when one is already there. The refresh methods call this
  // again and again on the same entries, and escapes would otherwise pile up in front of the text.
  if (text.size() >= STAGINGROOM_ESCAPE_LENGTH && text[0] == '\b')
    text.replace(0, STAGINGROOM_ESCAPE_LENGTH, grey ? STAGINGROOM_GREY : STAGINGROOM_WHITE);
  else
    text = (grey ? STAGINGROOM_GREY : STAGINGROOM_WHITE) + text;
  item->SetText(text.c_str());
  // A greyed entry is also disabled, so colour and state change together.
  item->SetDisabled(grey);
}

CGuiItem* AddEntry(CGuiComboBox* box, const std::string& text, DWORD data, CW3Texture* icon = nullptr) {
  CGuiItem* item = box->AddItem(text.c_str(), icon);
  if (item != nullptr) item->SetUserData(data);
  return item;
}

int RaceCount() { return g_GameData.m_Races.GetCount(); }

std::string RaceName(int race) {
  const SRace* r = g_GameData.m_Races.GetAt(race);
  if (r == nullptr) return std::string();
  CXxxString text;
  GuiTranslateText(text, (std::string("Race.") + r->szName).c_str(), r->szName);
  return text.GetText();
}

}  // namespace

std::string CStagingRoomMenu::TypeEntryText(int difficulty) const {
  // The text starts with the white escape, which gives SetEntryGrey something to replace when the
  // entry is greyed later.
  return std::string(STAGINGROOM_WHITE) + CPlayer::GetDifficultyName(difficulty) + " " + Tr("Player.Type.Ai.Name");
}

// ---------------------------------------------------------------- filling

void CStagingRoomMenu::FillRows() {
  if (m_pMgr == nullptr) return;
  const bool headers = m_nTeamRowCount > 0;
  // The first row's height stands for all rows when the headers are placed below, while the rows
  // themselves advance by their own heights. Both passes agree only as long as the rows are
  // equally high.
  int rowHeight = m_apPlayerRows[0]->GetObjectRect().Height();
  int y = 0;
  if (headers) {
    for (int i = 0; i < STAGINGROOM_TEAM_ROWS; ++i) {
      CForceWnd* header = m_apTeamRows[i];
      header->m_ucTeam = static_cast<BYTE>(i);
      // The remembered leader is dropped because FillTypeBox clears the rows' forced texts, so
      // there is no old mark left for RefreshLeaderMarks to take off.
      header->m_pLeader = nullptr;
      if (i < m_nTeamRowCount) {
        header->m_pNameBtn->SetPropertyByName("Text", CPlayer::GetTeamName(i, false).c_str());
        const SRect r = header->GetObjectRect();
        header->SetObjectRect(r.left, y, r.left + r.Width(), y + r.Height());
        header->SetVisible(true);
        // Leaves room under the header for its team's rows. With headers 20 high, rows 30 high and
        // two slots per team, the headers land at 0 and 80, and the row pass below puts the rows
        // at 20, 50, 100 and 130.
        y += r.Height() + CPlayer::SlotsPerTeam(i) * rowHeight;
      } else {
        header->SetVisible(false);
      }
    }
  } else {
    for (CForceWnd* header : m_apTeamRows) header->SetVisible(false);
  }
  const int headerHeight = m_apTeamRows[0]->GetObjectRect().Height();
  // The rows start again from the top and add the header heights themselves, so the two passes
  // have to compute the same positions.
  y = 0;
  int j = 0;
  int k = 0;
  const SPlayerColorTable colors = GetPlayerColorTable();
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) {
    CPlayer* p = Record(s);
    // Rows are indexed from the first slot shown, not from slot 0. The row keeps the real slot
    // number in m_ucSlot, which is what the other methods use to get back to the record or the
    // index.
    CPlayerSettingsWnd* row = m_apPlayerRows[s - m_nFirstSlot];
    row->m_ucSlot = static_cast<BYTE>(s);
    // Without headers j and k never advance, so every row then keeps team index 0 and position 0.
    row->m_nTeamIndex = j;
    row->m_nTeamPos = k;
    row->SetDisabled(false);
    // A slot without a valid record takes no height and does not advance the team position; the
    // next row closes up.
    if (p == nullptr || !p->IsValid()) {
      row->SetVisible(false);
      continue;
    }
    if (row->m_pFilesLbl != nullptr) row->m_pFilesLbl->SetVisible(false);
    if (row->m_pFilesBar != nullptr) {
      row->m_pFilesBar->SetTotal(100);
      row->m_pFilesBar->SetValue(0);
      row->m_pFilesBar->SetVisible(false);
      row->m_pFilesBar->SetPropertyByName("ProgressColor", p->GetColorEntry().dwColor);
      row->m_pFilesBar->ShowPercentText(false);
    }
    if (row->m_pTypeCmb != nullptr) {
      FillTypeBox(row, p);
      // The type box stays disabled until UpdateTypeEnabled applies the rules. The boxes below are
      // hidden in the same way until UpdatePlayerRow shows them for an existing player.
      row->m_pTypeCmb->SetDisabled(true);
    }
    if (CGuiComboBox* box = row->m_pNationCmb) {
      box->Clear();
      // The random entry carries -1 cast to DWORD. RefreshNation casts its -1 the same way, which
      // is what makes the look-up match.
      AddEntry(box, Tr("Player.Race.Random.Name"), static_cast<DWORD>(-1));
      for (int r = 0; r < RaceCount(); ++r) AddEntry(box, RaceName(r), static_cast<DWORD>(r));
      box->SetVisible(false);
    }
    if (CGuiComboBox* box = row->m_pTeamCmb) {
      box->Clear();
      // Only the playing teams are listed here; RefreshTeam adds and removes the observer entry,
      // as it depends on the record.
      for (int t = 0; t < m_pMgr->Settings().GetNumTeams(); ++t)
        AddEntry(box, CPlayer::GetTeamName(t, false), static_cast<DWORD>(t));
      box->SetVisible(false);
    }
    if (CGuiComboBox* box = row->m_pColorCmb) {
      box->Clear();
      // The smaller of the two counts keeps the entries inside the table. RefreshColor computes
      // the same n and uses it as the data of one extra entry, so the two have to stay in step.
      const int n = colors.iSelectable < colors.iAll ? colors.iSelectable : colors.iAll;
      for (int c = 0; c < n; ++c) AddColorEntry(box, c);
      box->SetPropertyByName("FontColor", kColorBoxFont);
      box->SetVisible(false);
    }
    if (CGuiComboBox* box = row->m_pHandicapCmb) {
      box->Clear();
      for (int value : kHandicaps) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d%%", value);
        AddEntry(box, text, static_cast<DWORD>(value));
      }
      box->SetVisible(false);
    }
    // The header's height is added before the first row of each team, matching the gap the header
    // pass left.
    if (headers && k == 0) y += headerHeight;
    const SRect r = row->GetObjectRect();
    row->SetObjectRect(r.left, y, r.left + r.Width(), y + r.Height());
    row->SetVisible(true);
    y += r.Height();
    if (headers) {
      ++k;
      // The team is full: with two slots per team, the third row gets team index 1 and position 0.
      if (k >= CPlayer::SlotsPerTeam(j)) {
        ++j;
        k = 0;
      }
    }
  }
  UpdateTeamButtons();
  // This has to come after the filling, since it selects entries by their data in the boxes that
  // were just rebuilt.
  RefreshRows(nullptr);
}

void CStagingRoomMenu::AddColorEntry(CGuiComboBox* box, int color) {
  const SPlayerColorTable colors = GetPlayerColorTable();
  if (colors.pItems == nullptr) return;
  // A colour past the table has no name and no icon.
  const bool known = color >= 0 && color < colors.iAll;
  const std::string name = known ? StagingCleanName(colors.pItems[color].pszName) : std::string();
  // The swatch list is checked on its own, as it may hold fewer frames than the table has colours.
  // The entry is then added without an icon and keeps its default size.
  CW3Texture* icon =
      known && static_cast<size_t>(color) < m_SwatchFrames.size() ? m_SwatchFrames[static_cast<size_t>(color)] : nullptr;
  CGuiItem* item = AddEntry(box, std::string(STAGINGROOM_WHITE) + " " + name, static_cast<DWORD>(color), icon);
  if (item == nullptr || icon == nullptr) return;
  // The swatch at the size of an 18-pixel square on the 1280 x 1024 GUI.
  const int w = ui::GetDesktopWidth() > 0 ? ui::GetDesktopWidth() : 1280;
  const int h = ui::GetHeightForWidth(w) > 0 ? ui::GetHeightForWidth(w) : 1024;
  // On a desktop 1920 wide this gives 1920 * 18 / 1280 = 27. The multiplication comes first
  // because the integer division would otherwise lose the fraction.
  item->m_Layout.nIconWidth = w * 18 / 1280;
  item->m_Layout.nIconHeight = h * 18 / 1024;
  // The entry only ever grows to fit the icon; a taller one keeps its height.
  item->SetHeight(std::max(item->GetHeight(), item->Measure().y));
}

void CStagingRoomMenu::FillTypeBox(CPlayerSettingsWnd* row, CPlayer* p) {
  CGuiComboBox* box = row->m_pTypeCmb;
  box->Clear();
  // Clears the text SetTypeText forced on the box, which would otherwise hide the new entries'
  // selection.
  box->SetPropertyByName("ForceText", "");
  const int type = GameType();
  const SPlayerSetup& setup = p->ScenarioDefinition();
  // In this kind of game a slot can only be opened or closed, so no computer entries are offered.
  if (GameKind() == 2) {
    AddEntry(box, Tr("Player.Type.Open.Name"), 0);
    AddEntry(box, Tr("Player.Type.Closed.Name"), 1);
    return;
  }
  bool computers = true;
  if (type == 0) {
    // A slot the scenario gives to a human offers only the open entry and shows the must-fill text
    // in its place.
    if (setup.ucHumanPlayable != 0) {
      AddEntry(box, Tr("Player.Type.Open.Name"), 0);
      box->SetPropertyByName("ForceText", Tr("Menu.StagingRoom.PlayerSlot_MustFill").c_str());
      return;
    }
    // A computer set by the scenario gets a single entry, so its type and difficulty can't be
    // chosen here.
    if (setup.dwType == kPlayerTypeCampaignAI ||
        (setup.dwType == kPlayerTypeSkirmishAI && setup.iAIScript != kPlayerAIScriptNone)) {
      const std::string name = StagingCleanName(setup.szName);
      std::string detail;
      if (p->HasFlag(kPlayerFlagExisting) && p->GetType() == kPlayerTypeCampaignAI)
        detail = Tr("Player.Type.TriggeredAi.Name");
      else
        detail = CPlayer::GetDifficultyName(p->m_iDifficulty) + " " + Tr("Player.Type.Ai.Name");
      // The \a parts the name from the detail. SetTypeText shortens only what comes before it, so
      // a long name loses its end while the bracketed detail stays whole.
      const std::string text = name.empty() ? detail : name + "\a [" + detail + "]";
      // The data is built from the record's own difficulty and type, because RefreshType looks the
      // entry up with exactly these two.
      AddEntry(box, text, TypeData(p->m_iDifficulty, p->GetType()));
      return;
    }
    // A slot held by a computer gets neither the open nor the closed entry, only the difficulties
    // below.
    if (!StagingIsComputer(p)) {
      if (NetIsMultiplayer()) AddEntry(box, Tr("Player.Type.Open.Name"), 0);
      AddEntry(box, Tr("Player.Type.Closed.Name"), 1);
    }
    computers = setup.dwType != kPlayerTypeHumanOnly;
  } else {
    if (NetIsMultiplayer()) AddEntry(box, Tr("Player.Type.Open.Name"), 0);
    AddEntry(box, Tr("Player.Type.Closed.Name"), 1);
  }
  if (!computers) return;
  for (int d = 0; d < kAiDifficulties; ++d) AddEntry(box, TypeEntryText(d), TypeData(d, kPlayerTypeSkirmishAI));
}

// ---------------------------------------------------------------- redrawing

void CStagingRoomMenu::RefreshRows(CPlayer* record) {
  if (m_pMgr == nullptr) return;
  int first = m_nFirstSlot;
  int last = m_nLastSlot;
  // One record normally means one row. In a new team melee game the range widens to all slots of
  // its team, as a change of type also affects which entries its team mates may choose.
  if (record != nullptr) {
    CPlayerSettingsWnd* row = RowOf(record);
    if (row == nullptr) return;
    first = last = row->m_ucSlot;
    int a = 0;
    int b = 0;
    if (IsTeamMeleeNewGame() && CPlayer::TeamSlotRange(CPlayer::TeamOfSlot(row->m_ucSlot), a, b)) {
      first = a;
      last = b;
    }
  }
  for (int s = first; s <= last; ++s) {
    // The team's range may reach past the rows shown, and the two neutral slots are never drawn.
    if (s < m_nFirstSlot || s > m_nLastSlot || s == kPlayerNeutralPassive || s == kPlayerNeutralHostile) continue;
    CPlayer* p = Record(s);
    if (p != nullptr && p->IsValid()) UpdatePlayerRow(p);
  }
}

void CStagingRoomMenu::SetTypeText(CPlayerSettingsWnd* row, const char* text) {
  CGuiComboBox* box = row != nullptr ? row->m_pTypeCmb : nullptr;
  if (box == nullptr) return;
  const std::string whole = text != nullptr ? text : "";
  const size_t separator = whole.find('\a');
  // Without a separator find gives npos, so the whole text lands in the first part and all of it
  // may be shortened.
  std::string before = whole.substr(0, separator);
  const std::string after = separator == std::string::npos ? std::string() : whole.substr(separator + 1);
  const int w = ui::GetDesktopWidth() > 0 ? ui::GetDesktopWidth() : 1280;
  // Keeps 42 pixels free at a width of 1280, scaled with the desktop: 63 at 1920. The second
  // part's width is taken off as well, and what remains may turn negative, hence the lower bound
  // of 0 below.
  int width = box->GetClientRect().Width() - w * 42 / 1280;
  if (!after.empty() && box->GetFont() != nullptr)
    width -= GuiMeasureText(box->GetFont(), after.c_str(), static_cast<INT>(after.size()), 0, 0).x;
  CXxxString fitted(before.c_str());
  if (box->GetFont() != nullptr) GuiFitText(fitted, width > 0 ? width : 0, box->GetFont());
  box->SetPropertyByName("ForceText", (std::string(fitted.GetText()) + after).c_str());
}

void CStagingRoomMenu::UpdatePlayerRow(CPlayer* p) {
  if (!m_bShown || p == nullptr) return;
  CPlayerSettingsWnd* row = RowOf(p);
  if (row == nullptr) return;
  // The counter is indexed from the first slot, as the rows are, and counts one full redraw here.
  ++m_anRowUpdates[row->m_ucSlot - m_nFirstSlot];
  const bool existingHuman = IsExistingHuman(p);
  RefreshType(row, p);
  RefreshFiles(row, p);
  RefreshNation(row, p);
  RefreshTeam(row, p);
  RefreshColor(row, p);
  RefreshHandicap(row, p);
  // The leader mark is part of the type box's shown text, which RefreshType has just rebuilt
  // without it, so the marks have to be put on afterwards.
  RefreshLeaderMarks();
  const bool existing = p->HasFlag(kPlayerFlagExisting);
  // The bar is shown for any existing player, computers included; the label that stands in for it
  // only for humans.
  if (row->m_pFilesBar != nullptr)
    row->m_pFilesBar->SetVisible(existing);
  else if (row->m_pFilesLbl != nullptr)
    row->m_pFilesLbl->SetVisible(existingHuman);
  for (CGuiComboBox* box : {row->m_pNationCmb, row->m_pTeamCmb, row->m_pColorCmb, row->m_pHandicapCmb})
    if (box != nullptr) box->SetVisible(existing);
}

void CStagingRoomMenu::RefreshType(CPlayerSettingsWnd* row, CPlayer* p) {
  CGuiComboBox* typeBox = row->m_pTypeCmb;
  const SPlayerSetup& setup = p->ScenarioDefinition();
  const bool existingHuman = IsExistingHuman(p);
  if (!existingHuman) {
    std::string text;
    if (StagingIsComputer(p)) {
      // The selection comes first because the branch for computers set by the scenario takes its
      // text from the selected entry.
      if (typeBox != nullptr) typeBox->SelectByData(TypeData(p->m_iDifficulty, p->GetType()));
      if (GameType() != 0 ||
          (setup.dwType != kPlayerTypeCampaignAI &&
           !(setup.dwType == kPlayerTypeSkirmishAI && setup.iAIScript != kPlayerAIScriptNone))) {
        // This redraw also writes to the record: a computer takes over the scenario's name for its
        // slot.
        if (GameKind() == 0) p->SetName(setup.szName);
        const std::string name = StagingCleanName(setup.szName);
        const std::string detail = CPlayer::GetDifficultyName(p->m_iDifficulty) + " " + Tr("Player.Type.Ai.Name");
        text = name.empty() ? detail : name + " [" + detail + "]";
      } else if (typeBox != nullptr && typeBox->GetSelectedItem() != nullptr) {
        text = typeBox->GetSelectedItem()->GetText().GetText();
      }
    } else if (GameKind() == 0 && GameType() == 0 && setup.ucHumanPlayable != 0) {
      text = Tr("Menu.StagingRoom.PlayerSlot_MustFill");
    } else {
      // Without a better match the slot counts as closed (1). A human type in game kind 1 shows as
      // open (0), and in multiplayer the record's own type picks the entry.
      DWORD data = 1;
      if (GameKind() == 1 && IsHumanType(p->GetType()))
        data = 0;
      else if (NetIsMultiplayer())
        data = p->GetType();
      if (typeBox != nullptr) {
        typeBox->SelectByData(data);
        if (typeBox->GetSelectedItem() != nullptr) text = typeBox->GetSelectedItem()->GetText().GetText();
      }
    }
    SetTypeText(row, text.c_str());
  } else {
    SetTypeText(row, StagingCleanName(p->GetName()).c_str());
  }
  UpdateTypeEnabled(p);
}

void CStagingRoomMenu::RefreshFiles(CPlayerSettingsWnd* row, CPlayer* p) {
  const bool human = IsHumanType(p->GetType());
  // Computers have nothing to transfer and count as complete.
  const LONG percent = !human ? 100 : m_pMgr->m_aiTransfer[row->m_ucSlot];
  if (row->m_pFilesBar != nullptr) {
    row->m_pFilesBar->SetValue(percent < 0 ? 0 : percent);
  } else if (row->m_pFilesLbl != nullptr && IsExistingHuman(p)) {
    char text[16] = "";
    // An unknown state of -1 gives "?", 42 gives "42", and 100 leaves the text empty, so a
    // finished transfer shows nothing.
    if (percent == -1)
      std::snprintf(text, sizeof(text), "?");
    else if (percent < 100)
      std::snprintf(text, sizeof(text), "%d", static_cast<int>(percent));
    row->m_pFilesLbl->SetPropertyByName("Text", text);
  }
}

void CStagingRoomMenu::RefreshNation(CPlayerSettingsWnd* row, CPlayer* p) {
  if (row->m_pNationCmb != nullptr) {
    // The random flag counts only outside game kind 0; there the race stored in the record is
    // shown.
    const LONG nation = GameKind() != 0 && p->HasFlag(kPlayerFlagRandomRace) ? -1 : p->GetNationId();
    row->m_pNationCmb->SelectByData(static_cast<DWORD>(nation));
  }
  UpdateNationEnabled(p);
  // A strategy past its race's choices becomes the last of them.
  const int scripts = GetStrategyChoiceCount(static_cast<int>(p->GetNationId()));
  // This changes the record, not just the row: with 3 choices a strategy of 5 becomes 2. A count
  // of 0 leaves it alone, which avoids storing -1.
  if (scripts > 0 && p->m_iAiScriptId >= scripts) p->m_iAiScriptId = scripts - 1;
}

void CStagingRoomMenu::RefreshTeam(CPlayerSettingsWnd* row, CPlayer* p) {
  CGuiComboBox* box = row->m_pTeamCmb;
  if (box != nullptr) {
    const int observers = m_pMgr->Settings().GetObservers();
    if (IsExistingHuman(p)) {
      // The host takes team 27 by the same rule.
      if (StagingMayObserve(*m_pMgr, row->m_ucSlot) && box->FindComboItemByData(kTeamObservers) == nullptr) {
        const std::string name =
            observers == 3 && GameKind() != 2 ? Tr("Player.Team.Referee.Name") : Tr("Player.Team.Observer.Name");
        AddEntry(box, name, kTeamObservers);
      }
    } else {
      box->RemoveComboItemByData(kTeamObservers);
    }
    box->SelectByData(static_cast<DWORD>(p->GetTeam()));
  }
  UpdateTeamEnabled(p);
  RefreshLeaderMarks();
  UpdateNationEnabled(p);
  UpdateColorEnabled(p);
  UpdateHandicapEnabled(p);
  if (!IsTeamMeleeNewGame()) return;
  RefreshTeamComputerEntries(p);
  // One flag per team 0 to 14. Records with a team outside that range, such as the observers' 27,
  // are skipped below so they can't index past the arrays.
  bool hasHuman[15] = {};
  bool hasComputer[15] = {};
  bool hasOpen[15] = {};
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) {
    const CPlayer* q = Record(s);
    if (q == nullptr || !q->IsValid() || q->GetTeam() < 0 || q->GetTeam() > 14) continue;
    if (IsExistingHuman(q)) hasHuman[q->GetTeam()] = true;
    if (StagingIsComputer(q)) hasComputer[q->GetTeam()] = true;
    if (q->GetType() == kPlayerTypeOpen) hasOpen[q->GetTeam()] = true;
  }
  // All rows are gone through, not just this one, since one player's move changes which teams are
  // open to the others.
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) {
    CPlayer* q = Record(s);
    CPlayerSettingsWnd* r = RowOf(q);
    if (q == nullptr || !q->IsValid() || r == nullptr || r->m_pTeamCmb == nullptr) continue;
    for (int t = 0; t < m_pMgr->Settings().GetNumTeams() && t < 15; ++t) {
      CGuiItem* item = r->m_pTeamCmb->FindComboItemByData(static_cast<DWORD>(t));
      if (item == nullptr) continue;
      // A team is greyed when it has no open slot or when joining it would mix humans and
      // computers. The player's own team stays available. For a human, a team with an open slot
      // and a computer is grey; for a computer the same team is free unless a human is in it.
      const bool grey = t != q->GetTeam() && (!hasOpen[t] || (IsExistingHuman(q) && hasComputer[t]) ||
                                              (StagingIsComputer(q) && hasHuman[t]));
      SetEntryGrey(item, grey);
    }
  }
}

void CStagingRoomMenu::RefreshTeamComputerEntries(CPlayer* p) {
  // One human in the team is enough to grey the computer entries in all of the team's rows; once
  // the last one leaves, the same pass turns them white again.
  bool human = false;
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) {
    const CPlayer* q = Record(s);
    if (q != nullptr && q->IsValid() && q->GetTeam() == p->GetTeam() && IsExistingHuman(q)) human = true;
  }
  for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) {
    CPlayer* q = Record(s);
    CPlayerSettingsWnd* r = RowOf(q);
    if (q == nullptr || !q->IsValid() || q->GetTeam() != p->GetTeam() || r == nullptr || r->m_pTypeCmb == nullptr)
      continue;
    for (int d = -2; d < kAiDifficulties; ++d) {
      // Runs through -2, 0, 1, 2 and 3; there is no entry for -1. Entries missing from a box are
      // passed over.
      if (d == -1) continue;
      CGuiItem* item = r->m_pTypeCmb->FindComboItemByData(TypeData(d, kPlayerTypeSkirmishAI));
      if (item != nullptr) SetEntryGrey(item, human);
    }
  }
}

void CStagingRoomMenu::RefreshColor(CPlayerSettingsWnd* row, CPlayer* p) {
  const SPlayerColorTable colors = GetPlayerColorTable();
  const int n = colors.iSelectable < colors.iAll ? colors.iSelectable : colors.iAll;
  if (CGuiComboBox* box = row->m_pColorCmb) {
    // A colour that can't be chosen is shown through one extra entry with the data n. With 12
    // choices, colour 12 or above selects entry 12, and a change back to colour 5 removes it
    // again.
    if (p->GetColorId() >= n) {
      if (box->FindComboItemByData(static_cast<DWORD>(n)) == nullptr) AddColorEntry(box, n);
      box->SelectByData(static_cast<DWORD>(n));
    } else {
      box->RemoveComboItemByData(static_cast<DWORD>(n));
      box->SelectByData(static_cast<DWORD>(p->GetColorId()));
    }
  }
  UpdateColorEnabled(p);
  if (GameKind() == 0) {
    // A colour taken or released by one player changes the choices in the other rows, so each of
    // them is checked against all slots.
    for (int s = m_nFirstSlot; s <= m_nLastSlot; ++s) {
      CPlayer* q = Record(s);
      CPlayerSettingsWnd* r = RowOf(q);
      if (q == nullptr || !q->IsValid() || r == nullptr || r->m_pColorCmb == nullptr) continue;
      // In game type 2 the taken colours are greyed only in the team leaders' rows.
      const bool leaderOrFree = GameType() != 2 || StagingTeamLeader(*m_pMgr, q->GetTeam()) == q;
      for (int c = 0; c < n; ++c) {
        CGuiItem* item = r->m_pColorCmb->FindComboItemByData(static_cast<DWORD>(c));
        if (item == nullptr) continue;
        bool taken = false;
        for (int o = m_nFirstSlot; o <= m_nLastSlot && !taken; ++o) {
          const CPlayer* other = Record(o);
          taken = other != q && other->HasFlag(kPlayerFlagExisting) && other->GetColorId() == c;
        }
        // The player's own colour is never greyed, even when somebody else has it too.
        SetEntryGrey(item, c != q->GetColorId() && taken && leaderOrFree);
      }
    }
  }
  if (row->m_pFilesBar != nullptr) row->m_pFilesBar->SetPropertyByName("ProgressColor", p->GetColorEntry().dwColor);
}

void CStagingRoomMenu::RefreshHandicap(CPlayerSettingsWnd* row, CPlayer* p) {
  if (row->m_pHandicapCmb != nullptr) row->m_pHandicapCmb->SelectByData(static_cast<DWORD>(p->m_iHandicap));
  UpdateHandicapEnabled(p);
}

void CStagingRoomMenu::RefreshLeaderMarks() {
  if (GameType() != 2 || GameKind() == 2) return;
  for (int i = 0; i < m_nTeamRowCount && i < STAGINGROOM_TEAM_ROWS; ++i) {
    CForceWnd* header = m_apTeamRows[i];
    CPlayer* leader = StagingTeamLeader(*m_pMgr, i);
    // The header remembers whose row was marked last, so a change of leader can take the mark off
    // the old row before the new one gets it.
    if (leader != header->m_pLeader) {
      CPlayer* old = header->m_pLeader;
      CPlayerSettingsWnd* oldRow = RowOf(old);
      if (old != nullptr && old->HasFlag(kPlayerFlagExisting) && oldRow != nullptr && oldRow->m_pTypeCmb != nullptr) {
        std::string text = oldRow->m_pTypeCmb->GetShownText().GetText();
        if (text.compare(0, STAGINGROOM_LEADER_MARK_LENGTH, STAGINGROOM_LEADER_MARK) == 0)
          SetTypeText(oldRow, text.substr(STAGINGROOM_LEADER_MARK_LENGTH).c_str());
      }
      header->m_pLeader = leader;
    }
    CPlayerSettingsWnd* row = RowOf(leader);
    if (leader == nullptr || !leader->HasFlag(kPlayerFlagExisting) || row == nullptr || row->m_pTypeCmb == nullptr)
      continue;
    std::string text = row->m_pTypeCmb->GetShownText().GetText();
    // The prefix is tested first, which makes repeated calls harmless: a row already marked is
    // left as it is. SetTypeText fits the text again, because the mark takes up width.
    if (text.compare(0, STAGINGROOM_LEADER_MARK_LENGTH, STAGINGROOM_LEADER_MARK) != 0)
      SetTypeText(row, (STAGINGROOM_LEADER_MARK + text).c_str());
  }
}

void CStagingRoomMenu::OnPlayerKeyChanged(CPlayer* record, int key, const char* now, const char* old) {
  CPlayerSettingsWnd* row = RowOf(record);
  // Nothing is redrawn while the menu isn't shown or when the record has no row.
  if (m_bShown && row != nullptr) {
    // The keys that redraw a part of the row count as one redraw; the
    // others redraw whole rows.
    if (key == RoomKeys::kTeam || key == RoomKeys::kNation || key == RoomKeys::kColor ||
        key == RoomKeys::kHandicap || key == RoomKeys::kHasGameFiles)
      ++m_anRowUpdates[row->m_ucSlot - m_nFirstSlot];
    switch (key) {
      case RoomKeys::kTeam:
        RefreshTeam(row, record);
        // The colours follow the team because in game type 2 the greying depends on who leads it.
        RefreshColor(row, record);
        break;
      case RoomKeys::kSlot: {
        int slot = -1;
        // A move touches two rows: the one the old slot number names, with whatever record is
        // there now, and the one the player has moved to.
        if (old != nullptr && *old != 0 && StagingParseSlot(old, slot)) UpdatePlayerRow(Record(slot));
        UpdatePlayerRow(record);
        break;
      }
      case RoomKeys::kNation:
        RefreshNation(row, record);
        break;
      case RoomKeys::kColor:
        RefreshColor(row, record);
        break;
      case RoomKeys::kHandicap:
        RefreshHandicap(row, record);
        break;
      case RoomKeys::kType:
        // Goes through RefreshRows and not UpdatePlayerRow, so that in a new team melee game the
        // team mates' rows are redrawn too.
        RefreshRows(record);
        break;
      case RoomKeys::kHasGameFiles:
        RefreshFiles(row, record);
        break;
      default:
        break;
    }
  }
  (void)now;
}

// ---------------------------------------------------------------- enable rules

void CStagingRoomMenu::ApplyEnabled(CGuiComboBox* box, CPlayer* p, int key) {
  if (box == nullptr || p == nullptr || m_pMgr == nullptr) return;
  const int slot = RowOf(p) != nullptr ? RowOf(p)->m_ucSlot : -1;
  // The state is worked out afresh from the local role, the slot and the key on each call, so the
  // order of these calls doesn't matter.
  box->SetDisabled(!StagingMayChange(*m_pMgr, LocalRole(), slot, key));
}

void CStagingRoomMenu::UpdateTypeEnabled(CPlayer* p) {
  // This wrapper and the four after it pair a box with the key its choice sends; a record without
  // a row is passed over.
  if (CPlayerSettingsWnd* row = RowOf(p)) ApplyEnabled(row->m_pTypeCmb, p, RoomKeys::kType);
}
void CStagingRoomMenu::UpdateNationEnabled(CPlayer* p) {
  if (CPlayerSettingsWnd* row = RowOf(p)) ApplyEnabled(row->m_pNationCmb, p, RoomKeys::kNation);
}
void CStagingRoomMenu::UpdateTeamEnabled(CPlayer* p) {
  if (CPlayerSettingsWnd* row = RowOf(p)) ApplyEnabled(row->m_pTeamCmb, p, RoomKeys::kTeam);
}
void CStagingRoomMenu::UpdateColorEnabled(CPlayer* p) {
  if (CPlayerSettingsWnd* row = RowOf(p)) ApplyEnabled(row->m_pColorCmb, p, RoomKeys::kColor);
}
void CStagingRoomMenu::UpdateHandicapEnabled(CPlayer* p) {
  if (CPlayerSettingsWnd* row = RowOf(p)) ApplyEnabled(row->m_pHandicapCmb, p, RoomKeys::kHandicap);
}
void CStagingRoomMenu::UpdateAllEnabled(CPlayer* p) {
  UpdateTypeEnabled(p);
  UpdateNationEnabled(p);
  UpdateTeamEnabled(p);
  UpdateColorEnabled(p);
  UpdateHandicapEnabled(p);
}

void CStagingRoomMenu::UpdateTeamButtons() {
  // The headers can be clicked only in an editable room of game kind 0.
  const bool active = m_bEditable && GameKind() == 0;
  for (CForceWnd* header : m_apTeamRows) {
    header->m_pNameBtn->SetPropertyByName("HighlightedFontColor", active ? 0x00FFFFFFu : 0x0066CCFFu);
    header->m_pNameBtn->SetDisabled(!active);
  }
}

// ---------------------------------------------------------------- requests

INT CStagingRoomMenu::OnTypeChanged(CGuiComboBox* box, const char*) {
  CPlayer* p = RecordOfBox(box);
  if (p == nullptr || box->GetSelectedItem() == nullptr) return 0;
  const DWORD data = box->GetSelectedItem()->GetUserData();
  // Both bytes are read as signed, the reverse of TypeData, so that a negative difficulty compares
  // equal to the record's.
  const DWORD type = static_cast<DWORD>(static_cast<signed char>(data & 0xFF));
  const LONG difficulty = static_cast<signed char>((data >> 8) & 0xFF);
  // The difficulty counts only for types that aren't human; otherwise picking the same entry again
  // sends nothing.
  if (type != p->GetType() || (!IsHumanType(type) && difficulty != p->m_iDifficulty)) {
    // A human in the slot is removed from the room before the new type is requested.
    if (IsExistingHuman(p) && m_pMgr->m_pRoom != nullptr) m_pMgr->m_pRoom->Kick(p->m_adwNetId, "", kRoomKicked);
    // Sends both values as one number of 16 bits: difficulty 1 gives 256 plus the type, and -2
    // gives 65024 plus the type.
    m_pMgr->SendPlayerKey(p, RoomKeys::kType, "%d", static_cast<int>(static_cast<WORD>(difficulty << 8 | type)));
  }
  // The box shows the record's type: a refused change leaves the old one.
  if (CPlayerSettingsWnd* row = RowOf(p)) RefreshType(row, p);
  return 1;
}

INT CStagingRoomMenu::OnNationChanged(CGuiComboBox* box, const char*) {
  CPlayer* p = RecordOfBox(box);
  if (p == nullptr || box->GetSelectedItem() == nullptr) return 0;
  const LONG nation = static_cast<LONG>(box->GetSelectedItem()->GetUserData());
  if (nation != p->GetNationId()) m_pMgr->SendPlayerKey(p, RoomKeys::kNation, "%d", static_cast<int>(nation));
  // The box goes back to the record's race at once. A new choice shows only when the record itself
  // has changed, so a refused request needs no undoing. The team, colour and handicap handlers
  // work the same way.
  box->SelectByData(static_cast<DWORD>(p->GetNationId()));
  return 1;
}

INT CStagingRoomMenu::OnTeamChanged(CGuiComboBox* box, const char*) {
  CPlayer* p = RecordOfBox(box);
  if (p == nullptr || box->GetSelectedItem() == nullptr) return 0;
  const LONG team = static_cast<LONG>(box->GetSelectedItem()->GetUserData());
  if (team != p->GetTeam())
    m_pMgr->SendPlayerKey(p, RoomKeys::kTeam, "%d", static_cast<int>(team));
  else if (GameType() == 2 && StagingTeamLeader(*m_pMgr, p->GetTeam()) == p)
    m_pMgr->SendPlayerKey(p, RoomKeys::kTeam, "%d", static_cast<int>(~team));
  box->SelectByData(static_cast<DWORD>(p->GetTeam()));
  return 1;
}

INT CStagingRoomMenu::OnColorChanged(CGuiComboBox* box, const char*) {
  CPlayer* p = RecordOfBox(box);
  if (p == nullptr || box->GetSelectedItem() == nullptr) return 0;
  const LONG color = static_cast<LONG>(box->GetSelectedItem()->GetUserData());
  if (color != p->GetColorId()) m_pMgr->SendPlayerKey(p, RoomKeys::kColor, "%d", static_cast<int>(color));
  box->SelectByData(static_cast<DWORD>(p->GetColorId()));
  return 1;
}

INT CStagingRoomMenu::OnHandicapChanged(CGuiComboBox* box, const char*) {
  CPlayer* p = RecordOfBox(box);
  if (p == nullptr || box->GetSelectedItem() == nullptr) return 0;
  const LONG handicap = static_cast<LONG>(box->GetSelectedItem()->GetUserData());
  if (handicap != p->m_iHandicap) m_pMgr->SendPlayerKey(p, RoomKeys::kHandicap, "%d", static_cast<int>(handicap));
  box->SelectByData(static_cast<DWORD>(p->m_iHandicap));
  return 1;
}

INT CStagingRoomMenu::OnTeamHeaderClicked(CGuiButton* button) {
  if (GameType() != 2 || m_pMgr == nullptr) return 0;
  const CForceWnd* header = nullptr;
  // The button doesn't know its team, so the header is found by comparing the pointers.
  for (const CForceWnd* h : m_apTeamRows)
    if (h->m_pNameBtn == button) header = h;
  if (header == nullptr || header->m_ucTeam >= STAGINGROOM_TEAM_ROWS) return 0;
  const LONG t = header->m_ucTeam;
  CPlayer* acting = Record(m_pMgr->LocalSlot());
  CPlayer* leader = StagingTeamLeader(*m_pMgr, t);
  // A computer can't click for itself: when one leads the team, the host acts for it, and a click
  // by anyone else ends here without a request.
  if (StagingIsComputer(leader)) {
    if (!IsHost()) return 1;
    acting = leader;
  }
  if (acting == nullptr) return 1;
  // On the acting player's own team only its leader sends something, the complement as in
  // OnTeamChanged. For another team the click asks to join it.
  if (t == acting->GetTeam()) {
    if (StagingTeamLeader(*m_pMgr, t) == acting) m_pMgr->SendPlayerKey(acting, RoomKeys::kTeam, "%d", static_cast<int>(~t));
  } else {
    m_pMgr->SendPlayerKey(acting, RoomKeys::kTeam, "%d", static_cast<int>(t));
  }
  return 1;
}
