/*
 * Fills an item view with the lobby's rooms and sends the player into the one picked.
 * SetVisible(true) loads the controls once, fills the rows from the rooms already known and asks
 * the lobby for a new list, whose arrival runs Fill again through OnRooms. A row carries only its
 * index into m_Rooms, so rows and vector have to be rebuilt together, as Fill does. When the
 * internet main menu exists, it shows and hides the panel; Enter and Back both end by hiding it
 * and leading to the pre-menu.
 */
#include "menus/InternetRoomsPanel.h"

#include "core/system/XxxSystem.h"
#include "gui/Gui.h"
#include "menus/InternetMainChatWnd.h"
#include "menus/InternetMainMenu.h"
#include "menus/InternetRoomsOrder.h"
#include "menus/MenuText.h"
#include "net/lobby/LobbyRoom.h"

CMenuScreen* g_pInternetRoomsPanel = nullptr;

namespace {

SRoomsPanelCalls g_RoomsPanelCalls;

CMenuScreen* MakeInternetRoomsPanel() { return new CInternetRoomsPanel(); }

CInternetMainMenu* RoomsPanelMainMenu() { return dynamic_cast<CInternetMainMenu*>(g_pInternetMainMenu); }

void RoomsPanelShowPreMenu() {
  if (g_RoomsPanelCalls.showPreMenu) {
    g_RoomsPanelCalls.showPreMenu();
  } else if (CMenuScreen* pre = FindMenuScreen("InetPreMainMenu")) {
    pre->SetVisible(true);
  }
}

}  // namespace

void RegisterInternetRoomsPanel() { RegisterMenuScreen(&g_pInternetRoomsPanel, &MakeInternetRoomsPanel); }
void SetRoomsPanelCalls(SRoomsPanelCalls calls) { g_RoomsPanelCalls = std::move(calls); }

CInternetRoomsPanel::CInternetRoomsPanel() : CMenuScreen(ROOMSPANEL_NAME) {
  SetObjectRect(0, 0, 1280, 1024);
  SetPropertyByName("Transparency", static_cast<INT>(0));
  CGuiWindow::SetVisible(false);
}

CInternetRoomsPanel::~CInternetRoomsPanel() {
  m_ActivateSink.Reconnect(nullptr);
  m_EnterSink.Reconnect(nullptr);
  m_BackSink.Reconnect(nullptr);
  m_RoomsSink.Reconnect(nullptr);
  // The view lets go of m_Root before the rows are deleted. m_pList is still null when Create
  // never ran.
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
  while (m_Root.GetSubItemCount() > 0) {
    CGuiItem* item = m_Root.GetSubItem(0);
    // Taken out of the tree first, so the item has neither a parent nor a list entry when its
    // destructor runs.
    m_Root.m_SubItems.erase(m_Root.m_SubItems.begin());
    item->m_pParent = nullptr;
    delete item;
  }
}

void CInternetRoomsPanel::Create() {
  if (m_bCreated) return;
  // Set before loading, so a missing layout is not tried again at the next showing. Controls that
  // are not found stay null, and their uses are guarded.
  m_bCreated = true;
  if (!LoadLayout(ROOMSPANEL_LAYOUT)) MenuLogWarning("no rooms panel layout %s", ROOMSPANEL_LAYOUT);
  // One of the internet main menu's panels: drawn inside it.
  if (CInternetMainMenu* main = RoomsPanelMainMenu(); main != nullptr && GetParent() != main) {
    if (GetParent() != nullptr) GetParent()->RemoveChild(this);
    main->AddChild(this);
  }
  m_pList = dynamic_cast<CGuiItemView*>(FindChild("RoomList", true));
  m_pLabel = dynamic_cast<CGuiLabel*>(FindChild("RoomListLabel", true));
  m_pEnterBtn = dynamic_cast<CGuiButton*>(FindChild("EnterRoomBtn", true));
  m_pBackBtn = dynamic_cast<CGuiButton*>(FindChild("BackBtn", true));
  if (m_pList != nullptr) {
    m_ActivateSink.Reconnect(&m_pList->m_OnDoubleClick);
    m_pList->SetRootItem(&m_Root);
  }
  if (m_pEnterBtn != nullptr) {
    m_EnterSink.Reconnect(&m_pEnterBtn->m_Clicked);
    CXxxString text;
    GuiTranslateText(text, "InternetChatRoomWnd.ButtonPanel_ChatRoom.EnterRoomBtn.Text", nullptr);
    m_pEnterBtn->SetPropertyByName("Text", text.GetText());
  }
  if (m_pBackBtn != nullptr) m_BackSink.Reconnect(&m_pBackBtn->m_Clicked);
  if (m_pLabel != nullptr) SetMenuLabelText(m_pLabel, XxxGetLocalizedTextC("Menu.Rooms.AvailableRooms", "").GetText());
}

void CInternetRoomsPanel::Fill() {
  if (m_pList != nullptr) m_pList->SetRootItem(nullptr);
  while (m_Root.GetSubItemCount() > 0) {
    CGuiItem* item = m_Root.GetSubItem(0);
    m_Root.m_SubItems.erase(m_Root.m_SubItems.begin());
    item->m_pParent = nullptr;
    delete item;
  }
  const NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby();
  m_Rooms = InternetRoomsInOrder(lobby != nullptr ? lobby->GetRooms() : std::vector<NGameNet::SLobbyRoomRecord>{});
  for (size_t i = 0; i < m_Rooms.size(); ++i)
    CGuiItemView::AddItem(&m_Root, m_Rooms[i].strName.c_str(), nullptr)->SetUserData(static_cast<DWORD>(i));
  // The rows are built even without a view, so RowNames can still return them.
  if (m_pList == nullptr) return;
  m_pList->SetRootItem(&m_Root);
  m_pList->ClearSelection();
  // The room the player is in (a nameless one under the room tab's title).
  const NGameNet::CLobbyRoom* room = NGameNet::GetLobbyRoom();
  if (room != nullptr && room->IsInRoom()) {
    const std::string name = !room->GetRoomName().empty()
                                 ? room->GetRoomName()
                                 : XxxGetLocalizedTextC("Menu.Inet.ChatTab.TitleRoom", "").GetText();
    m_pList->SelectItemByText(name.c_str());
  }
}

std::vector<std::string> CInternetRoomsPanel::RowNames() const {
  std::vector<std::string> names;
  for (INT i = 0; i < m_Root.GetSubItemCount(); ++i) names.emplace_back(m_Root.GetSubItem(i)->GetText().GetText());
  return names;
}

void CInternetRoomsPanel::SetVisible(bool visible) {
  if (!visible) {
    // Disconnected while hidden, so a room list that arrives late does not refill the rows.
    m_RoomsSink.Reconnect(nullptr);
    if (CInternetMainMenu* main = RoomsPanelMainMenu())
      main->HidePanel(this);
    else
      CMenuScreen::SetVisible(false);
    return;
  }
  Create();
  // The rooms known so far fill the panel at once, without waiting for the answer to the request
  // below.
  Fill();
  if (NGameNet::CLobby* lobby = NGameNet::GetOnlineLobby()) {
    m_RoomsSink.Reconnect(&lobby->m_OnRooms);
    lobby->RequestRooms();
  }
  SetDisabled(false);
  if (CInternetMainMenu* main = RoomsPanelMainMenu())
    main->ShowPanel(this);
  else
    CMenuScreen::SetVisible(true);
}

INT CInternetRoomsPanel::OnRooms() {
  if (IsVisible()) Fill();
  return 0;
}

INT CInternetRoomsPanel::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // No button is given in the first place, so this call can press Back only.
  return MenuPressKeyButton(event, down, nullptr, m_pBackBtn) ? 1 : 0;
}

INT CInternetRoomsPanel::OnActivated(CGuiItemView*, CGuiItem*) {
  // Takes the same path as a click on Enter, so a disabled button blocks the double click too.
  if (m_pEnterBtn != nullptr && !m_pEnterBtn->IsDisabled()) OnEnter(m_pEnterBtn);
  return 0;
}

INT CInternetRoomsPanel::OnEnter(CGuiButton*) {
  const CGuiItem* item = m_pList != nullptr ? m_pList->GetSelectedItem() : nullptr;
  // The item has to hang directly under m_Root and its index has to lie inside m_Rooms: with 3
  // rooms only 0 to 2 pass. Otherwise the panel stays open.
  if (item == nullptr || item->GetParent() != &m_Root || item->GetUserData() >= m_Rooms.size()) return 0;
  // A copy, so the name stays valid should entering the room cause m_Rooms to be refilled.
  const std::string name = m_Rooms[item->GetUserData()].strName;
  // The first way available is taken: the callback, else the chat window, else the lobby room
  // itself. Only the last one checks here whether the player is already in that room.
  if (g_RoomsPanelCalls.enterRoom) {
    g_RoomsPanelCalls.enterRoom(name);
  } else if (auto* chat = dynamic_cast<CInternetMainChatWnd*>(FindMenuScreen(INTERNET_CHAT_WINDOW_NAME))) {
    chat->EnterRoom(name.c_str(), name.size());
  } else if (NGameNet::CLobbyRoom* room = NGameNet::GetLobbyRoom()) {
    if (room->GetRoomName() != name) room->Enter(name);
  }
  SetVisible(false);
  RoomsPanelShowPreMenu();
  return 0;
}

INT CInternetRoomsPanel::OnBack(CGuiButton*) {
  SetVisible(false);
  RoomsPanelShowPreMenu();
  return 0;
}
