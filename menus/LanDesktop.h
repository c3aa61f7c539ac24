// The LAN desktop: the games of the local network and the ways into one.
// While it is shown it asks the network for games every two seconds (the
// broadcast address and this computer, on the game port, and this computer
// on the default game port when this run has another) and lists the
// answers of the round before: game name, host, players of the maximum and
// the game type. "AddressBox" takes an address ("a.b.c.d" or "localhost",
// optionally with ":port"; without a port the game port). "HostBtn" opens
// the LAN create-game window; "JoinBtn" joins the selected game, or the
// typed address when one is typed, and shows the LAN staging room once the
// host took this player in (a refusal or no answer shows the code's text
// in the message box); "BackBtn" goes back to the multiplayer menu. Its
// layout "Gui\LanDesktop1280.xml" is loaded at the first showing; without
// it the controls keep the places made here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiItemView.h"
#include "menus/MenuFrame.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"
#include "net/StagingRoomMgr.h"

class CGuiTextBox;

inline constexpr char LANDESKTOP_LAYOUT[] = "Gui\\LanDesktop1280.xml";
// The list asks for games this often (ms).
inline constexpr DWORD LANDESKTOP_REFRESH_MS = 2000;
// The most games listed.
inline constexpr size_t LANDESKTOP_MAX_GAMES = 64;

class CLanDesktop : public CMenuScreen {
 public:
  CLanDesktop();
  ~CLanDesktop() override;

  // Escape (not an automatic repeat) clicks "BackBtn", Enter "JoinBtn".
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  // The manager the desktop queries and joins through (null: the
  // program's) and where the queries go (an empty text: the broadcast
  // address).
  void SetManager(CStagingRoomMgr* mgr) { m_pMgr = mgr; }
  void SetQueryTargets(std::vector<std::string> targets) {
    m_QueryTargets = std::move(targets);
    m_bCustomTargets = true;
  }

  INT OnFrame();
  INT OnHost(CGuiButton* button);
  INT OnJoin(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnGameActivated(CGuiItemView* view, CGuiItem* item);
  INT OnJoinResult(CStagingRoomMgr* mgr, DWORD code);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);

  // The query round: the answers of the last round listed, a new query
  // sent (the frame step does this every two seconds).
  void Refresh();
  // The address a join goes to: the typed one, else the selected game's
  // ("a.b.c.d:port"); empty with neither.
  std::string JoinAddress() const;
  // A listed game's line: "name - host (players/max, type)".
  static std::string GameLine(const SLanGame& game);

  // What the tests read.
  const std::vector<SLanGame>& GetListedGames() const { return m_Games; }
  CGuiItemView* GetGameList() const { return m_pList; }
  CGuiTextBox* GetAddressBox() const { return m_pAddress; }
  CGuiButton* GetHostButton() const { return m_pHostBtn; }
  CGuiButton* GetJoinButton() const { return m_pJoinBtn; }
  CGuiButton* GetBackButton() const { return m_pBackBtn; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  bool IsJoining() const { return m_bJoining; }
  int GetRefreshCount() const { return m_nRefreshes; }

 private:
  void Build();
  CStagingRoomMgr* Mgr() const;
  void ShowFailure(DWORD code);
  void FillList();

  bool m_bBuilt = false;
  CStagingRoomMgr* m_pMgr = nullptr;
  std::vector<std::string> m_QueryTargets;
  bool m_bCustomTargets = false;
  CGuiItemView* m_pList = nullptr;
  CGuiTextBox* m_pAddress = nullptr;
  CGuiButton* m_pHostBtn = nullptr;
  CGuiButton* m_pJoinBtn = nullptr;
  CGuiButton* m_pBackBtn = nullptr;
  CMenuMessageBox m_MessageBox;
  std::unique_ptr<CGuiItem> m_pRoot;
  std::vector<SLanGame> m_Games;
  DWORD m_dwLastRefresh = 0;
  bool m_bRefreshed = false;
  bool m_bJoining = false;
  int m_nRefreshes = 0;
  CFrontEndFrameSink m_FrameSink{this, &CLanDesktop::OnFrame};
  CGuiButtonEventSink m_HostSink{this, &CLanDesktop::OnHost};
  CGuiButtonEventSink m_JoinSink{this, &CLanDesktop::OnJoin};
  CGuiButtonEventSink m_BackSink{this, &CLanDesktop::OnBack};
  CGuiItemEventSink m_ActivateSink{this, &CLanDesktop::OnGameActivated};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_ResultSink{this, &CLanDesktop::OnJoinResult};
  CMenuMessageBoxEventSink m_BoxSink{this, &CLanDesktop::OnMessageBoxClosed};
};

// The one LAN desktop (made by BuildMenus).
extern CMenuScreen* g_pLanDesktop;
void RegisterLanDesktop();
