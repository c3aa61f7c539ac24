// The load screen: every game starts behind it. It shows a layout chosen
// by the kind of game (tutorial, campaign, or the local player's race), the
// game's title and map description, the local machine's bar "LoadProgress"
// (moved by the load's progress tracker) and one row per other player,
// whose bar follows that player's own progress: computer players follow the
// local machine, the machines of a network game send their progress to each
// other as load-progress records. After the load it waits for a key (local
// games) or for every machine (network games) before the game is shown.
//
// One screen per game start: ui::InitLoadGameMenu makes it and prepares the
// tracker, ui::ShowLoadGameMenu shows it, ui::HideLoadGameMenu waits, hides
// and deletes it (menus/FrontEnd.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/objects/XxxObject.h"
#include "gui/GuiEventSinks.h"
#include "gui/GuiKeyEvents.h"
#include "menus/MenuFrame.h"
#include "menus/MenuScreen.h"

class CGuiLabel;
class CGuiProgressBar;
class CNetGamePeer;
class CPlayer;
class CW3Texture;
class CXxxMemStream;

inline constexpr char LOADSCREEN_TUTORIAL_LAYOUT[] = "Gui\\Load\\LoadScreen_tutorial.xml";
inline constexpr char LOADSCREEN_CAMPAIGN_LAYOUT[] = "Gui\\Load\\LoadScreen_campaign.xml";
inline constexpr char LOADSCREEN_RANDOM_LAYOUT[] = "Gui\\Load\\LoadScreen_multiplayer_random.xml";
inline constexpr char LOADSCREEN_HUMAN_LAYOUT[] = "Gui\\Load\\LoadScreen_multiplayer_human.xml";
inline constexpr char LOADSCREEN_BEAST_LAYOUT[] = "Gui\\Load\\LoadScreen_multiplayer_beast.xml";
inline constexpr char LOADSCREEN_FALLEN_LAYOUT[] = "Gui\\Load\\LoadScreen_multiplayer_fallen.xml";
inline constexpr char LOADSCREEN_REMOTE_PLAYERS_LAYOUT[] = "Gui\\Load\\Load_RemotePlayers.xml";
inline constexpr char LOADSCREEN_SUB_WINDOW[] = "SubWnd";
inline constexpr int LOADSCREEN_ROWS = 12;
// The bar colour of replays, observers and players without a colour.
inline constexpr DWORD LOADSCREEN_GREY = 0x00BBBBBBu;
// Progress records go out at most this often while the values change, and
// at least this often while they do not (ms).
inline constexpr DWORD LOADSCREEN_SEND_CHANGED_MS = 1000;
inline constexpr DWORD LOADSCREEN_SEND_UNCHANGED_MS = 10000;
// The press-a-key line blinks at this period (ms).
inline constexpr DWORD LOADSCREEN_BLINK_MS = 1000;
// UI texts of the bar while the screen waits: local, network.
inline constexpr int LOADSCREEN_TEXT_PRESS_KEY = 103;
inline constexpr int LOADSCREEN_TEXT_WAIT_PLAYERS = 104;
inline constexpr char LOADSCREEN_DONT_WAIT_VARIABLE[] = "ui_DontWaitKeypressAfterLoad";

// The load-progress record every machine of a network game broadcasts while
// it loads: total and value, signed 32-bit little-endian each, in this
// order (8 bytes).
class CLoadProgressRecord : public CXxxObject {
  XXX_DECLARE_CLASS_TYPE()

 public:
  static constexpr DWORD kSize = 8;

  CLoadProgressRecord() = default;
  CLoadProgressRecord(LONG total, LONG value) : m_iTotal(total), m_iValue(value) {}

  void Save(CXxxMemStream* stream) const override;
  // Reads a record that fills the rest of the stream exactly: false (the
  // record unchanged) when the stream holds other than 8 bytes.
  bool Read(CXxxMemStream& stream);

  LONG m_iTotal = 0;
  LONG m_iValue = 0;
};

// What the load screen reads of the game being started (tests fill their
// own; LoadScreenGameOfProgram takes the program's).
struct SLoadScreenGame {
  // 0 new game, 1 saved game, 2 replay.
  int iGameKind = 0;
  bool bTutorial = false;
  bool bCampaign = false;
  int iCampaign = -1;
  int iStage = -1;
  // The types of the campaign's stages from the first up to the current one.
  std::vector<int> stageTypes;
  // The settings' game type (0: the scenario's own).
  int iGameType = 0;
  // A game between machines (the multiplayer flag).
  bool bNetwork = false;
  // The 28 player records.
  CPlayer* pPlayers = nullptr;
  int iLocalSlot = 0;
  // The language's code, as in "Gui\Frame\win_LoadScreen_<code>.gtex".
  std::string language = "en-US";
  std::string title;
  // The scenario text shown before the description, and the description.
  std::string preText;
  std::string description;
  // ui_DontWaitKeypressAfterLoad (a missing variable: no wait).
  bool bDontWait = true;
  // net_DropTimeout: a machine silent this long ends the wait for it (ms).
  DWORD dwDropTimeout = 15000;
  // The player of a net id (null: FindPlayerByNetId).
  std::function<CPlayer*(QWORD)> findByNetId;
};
SLoadScreenGame LoadScreenGameOfProgram();

// The row layout names: "Gui\Load\Load_" + hc|fc|bc [+ i] + n + ".xml" of
// the campaign's stage (empty for a campaign index without prefix).
std::string LoadScreenCampaignSubLayout(int campaign, const std::vector<int>& stageTypes, int stage);
// The layout by race (-1 random, 0, 1, 2); null for any other race.
const char* LoadScreenRaceLayout(LONG race);

struct SLoadScreenRow {
  bool bDone = false;
  LONG iTotal = 100;
  LONG iValue = 0;
};

class CLoadScreen : public CMenuScreen {
 public:
  CLoadScreen();
  ~CLoadScreen() override;

  // The game the screen shows (before SetVisible(true); unset: the
  // program's, taken at the showing; its kind sets the rows' slots at
  // once), the peer of a network game (null: the
  // program's) and the clock (null: GetTickCount).
  void SetGame(const SLoadScreenGame& game);
  void SetPeer(CNetGamePeer* peer) { m_pPeer = peer; }
  void SetClock(std::function<DWORD()> clock) { m_Clock = std::move(clock); }

  // Makes the load's progress tracker with its stages when there is none.
  void Prepare();
  void SetVisible(bool visible) override;
  // Runs front-end frames until the player may continue: a key or a click
  // in a local game; in a network game until every other machine's row is
  // done or full (a machine that left or was dropped counts as done, and
  // one silent for the drop time-out too). Ends early when the program
  // closes.
  void WaitForContinue();
  INT OnFrame();

  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT OnMouseEvent(const SGuiMouseEvent& event) override;

  // The peer's listeners: a record of the player of that net id, a player
  // that finished loading. A record that is not a load-progress record of
  // exactly 8 bytes, of no known player or of a slot outside the rows
  // changes nothing.
  INT OnCustomRecord(QWORD netId, CXxxMemStream* stream);
  INT OnPlayerLoaded(QWORD netId);

  // Whether every row with a window is done, full, or of a player that
  // left, was dropped or fell silent.
  bool AllRowsFinished() const;

  // What the tests read.
  const SLoadScreenRow& GetRow(int row) const { return m_aRows[row]; }
  CGuiObject* GetRowWindow(int row) const { return m_apRowWindows[row]; }
  int GetFirstRowSlot() const { return m_iFirstRowSlot; }
  int GetLocalRow() const { return m_Game.iLocalSlot - m_iFirstRowSlot; }
  const std::string& GetLayout() const { return m_strLayout; }
  const std::string& GetSubLayout() const { return m_strSubLayout; }
  bool IsContinueSet() const { return m_bContinue; }
  DWORD GetLastSendTime() const { return m_dwLastSend; }
  int GetSentRecords() const { return m_nSent; }
  bool IsNetworkGame() const { return m_Game.bNetwork; }
  CGuiProgressBar* GetLocalBar() const;

 private:
  DWORD Now() const;
  void SetRowSlots();
  CNetGamePeer* Peer() const;
  CPlayer* Player(int slot) const;
  DWORD BarColour(const CPlayer& player) const;
  bool IsComputer(const CPlayer& player) const;
  bool IsRemoteNetworkGame() const;
  void BuildRows();
  void SendProgress();
  int RowOfNetId(QWORD netId) const;

  bool m_bGameSet = false;
  SLoadScreenGame m_Game;
  CNetGamePeer* m_pPeer = nullptr;
  std::function<DWORD()> m_Clock;
  CW3Texture* m_pMapPicture = nullptr;
  CGuiWindow* m_pSubWindow = nullptr;
  CGuiObject* m_apRowWindows[LOADSCREEN_ROWS] = {};
  SLoadScreenRow m_aRows[LOADSCREEN_ROWS];
  // When each row last heard from its machine (ms).
  DWORD m_adwHeard[LOADSCREEN_ROWS] = {};
  int m_iFirstRowSlot = 0;
  int m_iLastRowSlot = 11;
  bool m_bContinue = false;
  bool m_bPeerListening = false;
  DWORD m_dwLastSend = 0;
  // The local values last sent.
  LONG m_iSentTotal = -1;
  LONG m_iSentValue = -1;
  int m_nSent = 0;
  std::string m_strLayout;
  std::string m_strSubLayout;
  CFrontEndFrameSink m_FrameSink{this, &CLoadScreen::OnFrame};
  CEventSink<INT, QWORD> m_LoadedSink{this, &CLoadScreen::OnPlayerLoaded};
  CEventSink<INT, QWORD, CXxxMemStream*> m_RecordSink{this, &CLoadScreen::OnCustomRecord};
  INT OnHookedKey(SGuiKeyEvent event, INT down) { return OnKeyEvent(event, down); }
  CGuiKeyHook m_KeyHook{this, &CLoadScreen::OnHookedKey};
};

namespace ui {
// The load screen of the game being started (null: none).
CLoadScreen* GetLoadScreen();
}  // namespace ui
