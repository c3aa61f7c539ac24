// The games screen of the internet lobby: the staging rooms other players
// host, filtered by region, country, game type and observers, the selected
// game's preview and the join; from here the player also opens the
// internet create-game window, the automatch screens, or goes back to the
// lobby pre-menu. The rows follow the lobby's game-listing events, one row
// per listed game, each changed in place by an update. A listed game's
// file is looked up by its identifier among this computer's own files:
// no path a remote host lists is ever opened.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "gui/controls/GuiItemView.h"
#include "menus/GamePreviewPanel.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"
#include "net/lobby/GameListing.h"

class CStagingRoomMgr;

inline constexpr char CUSTOMGAMELIST_LAYOUT[] = "Gui\\inet\\InternetMainWnd.xml";
// The longest row text (characters).
inline constexpr size_t kCustomGameRowMax = 127;
// The preview result while nothing is selected, and the code of a join
// without a usable selection (the error box's caption).
inline constexpr DWORD kCustomGameNothingSelected = 0x8004A80Fu;
inline constexpr DWORD kCustomGameNoSelection = 0x8004A80Bu;
inline constexpr DWORD kCustomGamePreviewDone = 0x00048000u;
// The connecting notice comes after this long without a join result (ms).
inline constexpr DWORD kCustomGameJoinNoticeMs = 2000;

// The room keys the list asks the lobby for, in this order.
extern const int kCustomGameListKeys[26];

// The lobby's filter text of these choices: region index (0 any), country
// index (0 any; ignored while the region is 0), game type (-1 any, 0-2),
// observers (-1 any, 0-3).
std::string CustomGameFilterQuery(int region, int country, int gameType, int observers);
// A listed game's row text ("" for a game of mode -1, which gets no row):
// "%s - %d/%d - %s - %s - %s", or for a saved game or replay
// "%s [%s] - %d/%d - %s - %s - %s", at most 127 characters.
std::string CustomGameRowText(const RoomKeyTable& keys);
// The texts a row names by key, looked up once for a whole listing.
struct SCustomGameRowNames {
  std::string gameTypes[3];
  std::string savedGame;
  std::string replay;
};
SCustomGameRowNames CustomGameRowNames();
// The row text with the names already looked up (the same text as above).
std::string CustomGameRowText(const RoomKeyTable& keys, const SCustomGameRowNames& names);
// The address a join goes to: the forced address with ":" and the game
// port appended when it has no ":", else the listed public address.
std::string CustomGameJoinAddress(const std::string& forced, int gamePort, const std::string& listed);

// What the screen reaches outside itself (unset: the program's own).
struct SCustomGameListCalls {
  // This computer's game file of that identifier for the mode (0 scenario,
  // 1 saved game, 2 campaign), or "" when it has none.
  std::function<std::string(int kind, const std::string& identifier)> findGameFile;
  // Reads the preview of that file into the game control's preview record
  // (kGameFileLoaded or the failure's code; unset: CGameFile::Load).
  std::function<DWORD(const std::string& path, int kind)> loadPreview;
  // The staging-room manager a join makes (null: the program's).
  std::function<CStagingRoomMgr*()> makeManager;
  std::function<DWORD()> now;
  std::function<void()> showAutoMatch;
  std::function<void()> showTeamAutoMatch;
  std::function<void(int kind)> showCreateGame;
  std::function<void()> showPreMenu;
  std::function<void()> showStagingRoom;
};
void SetCustomGameListCalls(const SCustomGameListCalls& calls);

// The program's own lookup behind findGameFile: the files of the kind in
// this computer's folders (scenarios below the install and save folders'
// "Scenario\", saved games below the profile's "SavedGame\", campaigns
// below the install and save folders' "Campaign\"), each read once for its
// identifier; the scan is kept until CustomGameForgetOwnFiles.
std::string CustomGameOwnFile(int kind, const std::string& identifier);
void CustomGameForgetOwnFiles();
// The most files one scan reads (a folder holding more is read that far).
inline constexpr size_t kCustomGameOwnFilesMax = 4096;

class CCustomGameList : public CMenuScreen {
 public:
  CCustomGameList();
  ~CCustomGameList() override;
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
  // Escape clicks "BackBtn" (a press, not its repeat, the button shown and
  // enabled).
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;
  // Gives the view the rows added since it last took them, then draws.
  INT Draw() override;
  // Builds the controls once.
  void Create();

  void BuildFilterQuery();
  void ShowGameInfo();
  void JoinSelectedGame();

  INT OnGameListing(const SLobbyListedGame* game, int kind);
  INT OnMenuFrame();
  INT OnJoinResult(CStagingRoomMgr* mgr, DWORD result);
  INT OnBox(CMenuMessageBox* box, INT id);
  INT OnLoggedIn(bool relogon);
  INT OnFilterClosed(bool ok);
  INT OnRegionChanged(CGuiComboBox* combo, const char* text);
  INT OnSelectionChanged(CGuiItemView* view, CGuiItem* item);
  INT OnActivated(CGuiItemView* view, CGuiItem* item);
  INT OnButton(CGuiButton* button);

  // For tests and the frame: the rows, the selected game, the state.
  size_t RowCount() const { return m_Rows.size(); }
  std::string RowText(size_t row) const;
  const SLobbyListedGame* RowGame(size_t row) const { return row < m_Rows.size() ? m_Rows[row].game : nullptr; }
  const SLobbyListedGame* SelectedGame() const;
  void SelectRow(size_t row);
  DWORD PreviewResult() const { return m_dwPreviewResult; }
  const std::string& PreviewFile() const { return m_strPreviewFile; }
  int JoinCountdown() const { return m_iJoinCountdown; }
  DWORD JoinStartTime() const { return m_dwJoinStart; }
  const std::string& LastJoinAddress() const { return m_strLastJoinAddress; }
  const std::string& LastFilter() const { return m_strLastFilter; }
  CGuiButton* Button(const char* name) const;
  CGuiComboBox* Combo(const char* name) const;
  CMenuMessageBox& MessageBox() { return m_MessageBox; }
  CGamePreviewPanel& PreviewPanel() { return m_PreviewPanel; }
  CGuiWindow* PreviewWindow() const { return m_pPreview; }

 private:
  struct SRow {
    CGuiItem* item = nullptr;
    const SLobbyListedGame* game = nullptr;
  };
  void FillFilterPanel();
  // The listed game's own texts over the preview (name, host, type,
  // players, description; the scenario's listed file name when this
  // computer has no file of it).
  void ShowListedTexts(const SLobbyListedGame& game, bool fileShown);
  // The preview window is the shown view and a game is selected.
  void ShowPreviewWindow();
  void RefillCountries(int region, int country);
  void ClearGames();
  // The view's rows again after a row came or went; the selection stays.
  void RefreshView(CGuiItem* selected);
  // RefreshView when rows were added since the view last took them.
  void FlushView();
  int FindRow(const SLobbyListedGame* game) const;
  void ShowBox(const std::string& text, const std::string& caption, INT id);
  void CloseRoom();
  DWORD Now() const;
  bool m_bCreated = false;
  DWORD m_dwPreviewResult = kCustomGameNothingSelected;
  std::string m_strPreviewFile;
  int m_iJoinCountdown = 0;
  DWORD m_dwJoinStart = 0;
  // A failed join's room closes at the next frame: the result comes from
  // inside the room's own packet handling.
  bool m_bCloseRoomPending = false;
  std::string m_strLastJoinAddress;
  std::string m_strLastFilter;
  CGuiWindow* m_pMainWnd = nullptr;
  CGuiWindow* m_pPreview = nullptr;
  CGuiWindow* m_pFilterPanel = nullptr;
  CGuiItemView* m_pList = nullptr;
  CGuiItem m_Root;
  // Rows were added that the view does not show yet.
  bool m_bViewStale = false;
  std::vector<SRow> m_Rows;
  // The games of m_Rows: a listing of n games asks n times whether its
  // game has a row already.
  std::unordered_set<const SLobbyListedGame*> m_Listed;
  // The rows' named texts, read again with each new listing.
  SCustomGameRowNames m_RowNames;
  bool m_bRowNamesRead = false;
  CGuiComboBox* m_pRegion = nullptr;
  CGuiComboBox* m_pCountry = nullptr;
  CGuiComboBox* m_pGameType = nullptr;
  CGuiComboBox* m_pObservers = nullptr;
  CMenuMessageBox m_MessageBox;
  CGamePreviewPanel m_PreviewPanel;
  bool m_bOptionsShown = true;
  CStagingRoomMgr* m_pJoining = nullptr;
  CEventSink<INT, const SLobbyListedGame*, int> m_ListingSink{this, &CCustomGameList::OnGameListing};
  CEventSink<INT> m_FrameSink{this, &CCustomGameList::OnMenuFrame};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_JoinSink{this, &CCustomGameList::OnJoinResult};
  CEventSink<INT, CMenuMessageBox*, INT> m_BoxSink{this, &CCustomGameList::OnBox};
  CEventSink<INT, bool> m_LoggedInSink{this, &CCustomGameList::OnLoggedIn};
  CEventSink<INT, bool> m_FilterSink{this, &CCustomGameList::OnFilterClosed};
  CGuiComboEventSink m_RegionSink{this, &CCustomGameList::OnRegionChanged};
  CEventSink<INT, CGuiItemView*, CGuiItem*> m_SelectSink{this, &CCustomGameList::OnSelectionChanged};
  CEventSink<INT, CGuiItemView*, CGuiItem*> m_ActivateSink{this, &CCustomGameList::OnActivated};
  std::vector<std::unique_ptr<CGuiButtonEventSink>> m_ButtonSinks;
};

extern CMenuScreen* g_pCustomGameList;
void RegisterCustomGameList();
