// The rooms panel of the internet main menu: the lobby's chat rooms, rooms
// with neither flag first, then those with the first flag, then those with
// only the second, each group by name; Enter (or a double click) takes the
// player into the selected room's chat, Back (or Escape) returns to the
// lobby pre-menu. Its layout "Gui\inet\InternetRoomsWnd.xml" needs
// "RoomList" (an item view), "RoomListLabel", "EnterRoomBtn" and "BackBtn".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiItemView.h"
#include "gui/controls/GuiLabel.h"
#include "menus/MenuScreen.h"
#include "net/lobby/LobbyClient.h"

inline constexpr char ROOMSPANEL_NAME[] = "InternetRoomsPanel";
inline constexpr char ROOMSPANEL_LAYOUT[] = "Gui\\inet\\InternetRoomsWnd.xml";

// Where the panel leads (empty: the lobby room enters the room itself, and
// the pre-menu is the screen named "InetPreMainMenu").
struct SRoomsPanelCalls {
  std::function<void(const std::string& room)> enterRoom;
  std::function<void()> showPreMenu;
};
void SetRoomsPanelCalls(SRoomsPanelCalls calls);

class CInternetRoomsPanel : public CMenuScreen {
 public:
  CInternetRoomsPanel();
  ~CInternetRoomsPanel() override;

  // A hit only where a visible child lies.
  bool HitTest(const SPoint& point) override { return ChildFromPoint(point) != nullptr; }
  // Escape (a press, not its repeat) clicks Back when it is shown and enabled.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Shown: the rows again from the lobby's room list (asked for again, the
  // rows refilled when it comes), the player's room selected.
  void SetVisible(bool visible) override;
  // Loads the layout and finds the controls (once).
  void Create();

  // The rows' room names, top to bottom.
  std::vector<std::string> RowNames() const;
  CGuiItemView* GetList() const { return m_pList; }
  CGuiButton* GetEnterButton() const { return m_pEnterBtn; }
  CGuiButton* GetBackButton() const { return m_pBackBtn; }

  INT OnActivated(CGuiItemView* view, CGuiItem* item);
  INT OnEnter(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnRooms();

 private:
  void Fill();
  bool m_bCreated = false;
  CGuiItemView* m_pList = nullptr;
  CGuiLabel* m_pLabel = nullptr;
  CGuiButton* m_pEnterBtn = nullptr;
  CGuiButton* m_pBackBtn = nullptr;
  CGuiItem m_Root;
  // The rows' rooms; a row's data is its index here.
  std::vector<NGameNet::SLobbyRoomRecord> m_Rooms;
  CGuiItemEventSink m_ActivateSink{this, &CInternetRoomsPanel::OnActivated};
  CGuiButtonEventSink m_EnterSink{this, &CInternetRoomsPanel::OnEnter};
  CGuiButtonEventSink m_BackSink{this, &CInternetRoomsPanel::OnBack};
  CEventSink<INT> m_RoomsSink{this, &CInternetRoomsPanel::OnRooms};
};

// The one rooms panel (made by BuildMenus).
extern CMenuScreen* g_pInternetRoomsPanel;
void RegisterInternetRoomsPanel();
