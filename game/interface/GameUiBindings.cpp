// The bindings of the HUD's controls to the interface and the small
// handlers of its buttons, the minimaps, the map-scroll areas, the hovered
// entity and the tool tips. The command card's clicks and the map commands
// go on to the command card's part of the interface.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/system/FloatRounding.h"
#include "files/Console.h"
#include "game/interface/ToolTipWindow.h"
#include "game/dialogs/HudWindows.h"
#include "game/interface/GameUi.h"
#include "game/interface/GameUiHud.h"
#include "game/interface/MapView.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiHooks.h"
#include "game/interface/ViewportWindow.h"
#include "game/panels/InfoPanel.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "ui/UiTextTable.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/scenario/Scenario.h"

namespace {

// The command card of the selection and the map commands: what the HUD's
// buttons and the map view's commands reach unless a test replaces them.
const SGameUiCardCalls g_CommandCardCalls{
    [](GameUI& ui, CGuiButton* button) -> INT {
      ui.OnCommandButton(button);
      return 1;
    },
    [](GameUI& ui, CGuiButton* button) -> INT {
      ui.OnSpecButton(button);
      return 1;
    },
    [](GameUI& ui, SEntity* entity, const MapPos& pos) { ui.HandleMapCommand(entity, pos); }};
// Null stands for the built-in table above. The pointer is borrowed, so a table installed here has
// to stay alive until another one, or null, replaces it.
const SGameUiCardCalls* g_pCardCalls = nullptr;

// Map flag of a level that the minimap never swaps to.
constexpr DWORD kMapFlagNoSwap = 0x10;
// A full turn of the angle tables per degree.
constexpr float kScrollIndexPerDegree = 45.511112f;

// An output parameter turned into a return value, so a text can be used inside an expression. A
// pointer from GetText() on the temporary is good only until the end of that full expression.
CXxxString HudText(int number) {
  CXxxString text;
  CUiTextTable::Get(text, number);
  return text;
}

// Does nothing when there is no console or the lookup gives no index above 0, so callers need not
// check that the variable exists.
void SetHudConsoleValue(const char* name, const char* value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableText(index, value);
}

void SetHudConsoleInt(const char* name, int value) {
  // The longest 32-bit value, "-2147483648", takes 11 characters and the terminator, so 16 bytes
  // hold every int.
  char text[16];
  std::snprintf(text, sizeof(text), "%d", value);
  SetHudConsoleValue(name, text);
}

// The console hands out a float; the cast drops the fraction toward zero, so 1.9 reads as 1.
int HudConsoleInt(const char* name) { return static_cast<int>(ui::ConsoleNumber(name)); }

bool NetworkGame() { return CPlayer::Counters().remote != 0; }
bool ReplayGame() { return g_GameControl.GetGameMode() == GAMECONTROL_MODE_REPLAY; }

// The player whose relations the local player uses (itself while it
// impersonates none).
int ActingPlayer() {
  // Falls back to the local id when the impersonated id is kPlayerNone or has no player object.
  // The local id itself is not checked, so callers that shift or index by the result test its
  // range first.
  const int id = CPlayer::GetLocalPlayerId();
  const CPlayer* local = CPlayer::Get(id);
  const int acting = local != nullptr ? local->GetImpersonated() : id;
  return acting != kPlayerNone && CPlayer::Get(acting) != nullptr ? acting : id;
}

CViewportWindow* Viewport(CGuiObject* object) { return dynamic_cast<CViewportWindow*>(object); }

CScenario* ShownScenario() { return ui::globals::GetHookScenario(); }

// In C++ the remainder of a negative value is negative or zero; adding n and taking the remainder
// again brings it into 0 to n-1. For -1 and 3: -1, then 2, then 2. n must be positive.
int NonNegativeMod(int value, int n) { return ((value % n) + n) % n; }

// Null when the bar is missing, has no such child, or the child is not a button; callers treat all
// three alike.
CGuiButton* TopButton(CGuiObject* bar, const char* name) {
  return bar != nullptr ? dynamic_cast<CGuiButton*>(bar->FindChild(name, false)) : nullptr;
}

// Answers a panel's entity click while an order waits for its target.
class CPanelEntityPick : public IInfoPanelClickInterceptor {
 public:
  // True is returned only when a command slot or a "Spec" button was pressed and the entity went
  // on as its target. With neither pressed the result is false and nothing has been changed.
  bool OnEntityClick(SEntity* entity, BYTE) override {
    if (g_pGameUi == nullptr || entity == nullptr) return false;
    const SGameUiHud& hud = g_pGameUi->Hud();
    if (hud.iPressedCommand < 0 && hud.iPressedSpec < 0) return false;
    g_pGameUi->OnPanelEntity(entity);
    return true;
  }
};

}  // namespace

// Stores the address, not a copy of the table. The click handlers fetch the table anew at each
// click, so a change takes effect at once, even after the buttons are bound.
void SetGameUiCardCalls(const SGameUiCardCalls* calls) { g_pCardCalls = calls; }
const SGameUiCardCalls& GameUiCardCalls() { return g_pCardCalls != nullptr ? *g_pCardCalls : g_CommandCardCalls; }

// ---- bindings ---------------------------------------------------------------------

void GameUI::BindHudEvents() {
  SGameUiHud& hud = m_Hud;
  struct SButtonBinding {
    const char* name;
    INT (GameUI::*handler)(CGuiButton*);
  };
  // The names must match the children of the top bar. A name that finds no button is skipped, and
  // its handler is then simply not bound here.
  const SButtonBinding topBindings[] = {
      {"Menu", &GameUI::OnMenuButton},       {"Quest", &GameUI::OnQuestButton},
      {"Swap", &GameUI::OnSwapButton},       {"AllyWin", &GameUI::OnAllyButton},
      {"ChatInput", &GameUI::OnChatButton},  {"Restart", &GameUI::OnAlliedResourcesButton},
  };
  for (const SButtonBinding& binding : topBindings) {
    CGuiButton* button = TopButton(hud.pTopBar, binding.name);
    if (button == nullptr) continue;
    // The button is given the bare address while m_HudButtonSinks owns the sink. Moving the
    // unique_ptr, or growth of the vector, leaves the sink where it is, so the address stays good
    // for as long as the interface keeps the list.
    auto sink = std::make_unique<CGuiButtonEventSink>(this, binding.handler);
    button->m_Clicked.Add(sink.get());
    m_HudButtonSinks.push_back(std::move(sink));
  }
  // The map view, the minimaps and the scroll areas call the interface
  // that exists when they fire.
  if (auto* view = dynamic_cast<CMapView*>(hud.pMapView)) {
    // The handlers are appended, not replaced: a second call of BindHudEvents on the same controls
    // would make each event run its handler twice. They read g_pGameUi when they fire rather than
    // capture this, so they do nothing while no interface is set.
    view->m_MapCommandEvent.emplace_back([](SEntity* entity, const MapPos& pos) {
      if (g_pGameUi != nullptr) g_pGameUi->ForwardMapCommand(entity, pos);
    });
    view->m_CancelEvent.emplace_back([] {
      if (g_pGameUi != nullptr) g_pGameUi->CancelTargetMode();
    });
    view->m_MapShownEvent.emplace_back([](CMap* map) {
      if (g_pGameUi != nullptr) g_pGameUi->OnMapChanged(map);
    });
    view->m_HoverEvent.emplace_back([](SEntity* entity) {
      if (g_pGameUi != nullptr) g_pGameUi->OnEntityHovered(entity);
    });
  }
  // Both minimaps share the same two handlers, which receive only the place and cannot tell which
  // minimap it came from.
  for (CGuiObject* object : {hud.pMinimap, hud.pMinimap2}) {
    CViewportWindow* minimap = Viewport(object);
    if (minimap == nullptr) continue;
    minimap->m_MoveEvent.emplace_back([](const MapPos& pos) {
      if (g_pGameUi != nullptr) g_pGameUi->OnMinimapView(pos);
    });
    minimap->m_CommandEvent.emplace_back([](const MapPos& pos) {
      if (g_pGameUi != nullptr) g_pGameUi->OnMinimapClick(pos);
    });
  }
  for (CGuiObject* object : hud.apScrollAreas) {
    auto* area = dynamic_cast<CGuiCustomWindow*>(object);
    if (area == nullptr) continue;
    // The hook captures the area's own pointer because the handler needs it to turn the event's
    // local coordinates into desktop ones. The hook is stored in that same area.
    area->m_MouseHooks.emplace_back([area](const SGuiMouseEvent& event) -> INT {
      return g_pGameUi != nullptr ? g_pGameUi->OnMapScrollArea(area, event) : 0;
    });
  }
  if (auto* panel = dynamic_cast<CInfoPanel*>(hud.pInfoPanel)) panel->AddClickInterceptor(new CPanelEntityPick());
}

INT GameUI::OnCommandButtonClicked(CGuiButton* button) {
  // An installed table may leave an entry null; the click then gives 0 and nothing is run.
  const SGameUiCardCalls& calls = GameUiCardCalls();
  return calls.pCommandButton != nullptr ? calls.pCommandButton(*this, button) : 0;
}

INT GameUI::OnSpecButtonClicked(CGuiButton* button) {
  const SGameUiCardCalls& calls = GameUiCardCalls();
  return calls.pSpecButton != nullptr ? calls.pSpecButton(*this, button) : 0;
}

void GameUI::ForwardMapCommand(SEntity* entity, const MapPos& pos) {
  const SGameUiCardCalls& calls = GameUiCardCalls();
  if (calls.pMapCommand != nullptr) calls.pMapCommand(*this, entity, pos);
}

// ---- the top bar --------------------------------------------------------------------

INT GameUI::OnMenuButton(CGuiButton*) {
  ShowIngameMenu();
  return 1;
}

void GameUI::ShowIngameMenu() {
  // The window stays closed while an in-game animation runs; the quest, ally and chat handlers
  // apply the same test.
  if (!m_bAnimationRunning && m_Hud.pIngameMenu != nullptr) m_Hud.pIngameMenu->SetVisible(true);
}

INT GameUI::OnIngameMenuQuit(CGuiButton*) {
  ShowConfirmBox(GAMEUI_END_MAINMENU, true);
  return 1;
}

INT GameUI::OnQuestButton(CGuiButton*) {
  auto* quests = dynamic_cast<CQuestWindow*>(m_Hud.pQuestWindow);
  if (m_bAnimationRunning || quests == nullptr || g_GameControl.GetGameSettings().GetType() != 0) return 1;
  // The contents are rebuilt before the window is shown, so it does not open with the state of its
  // last use.
  quests->Refresh();
  quests->SetVisible(true);
  return 1;
}

INT GameUI::OnAllyButton(CGuiButton*) {
  const bool campaign = (g_GameControl.GetFlags() & GAMECONTROL_FLAG_CAMPAIGN) != 0;
  // A campaign has this window only when remote players take part.
  if (campaign && !NetworkGame()) return 1;
  const SPlayerCounters& counters = CPlayer::Counters();
  // With game type 0 and one human or skirmish player in total there is nobody to ally with. Other
  // game types pass even with a count of 1.
  if (counters.human + counters.skirmishAi == 1 && g_GameControl.GetGameSettings().GetType() == 0) return 1;
  auto* allies = dynamic_cast<CAllyWindow*>(m_Hud.pAllyWindow);
  if (m_bAnimationRunning || ReplayGame() || allies == nullptr) return 1;
  allies->Refresh();
  allies->SetVisible(true);
  return 1;
}

INT GameUI::OnChatButton(CGuiButton*) {
  if (!m_bAnimationRunning && m_Hud.pChatLog != nullptr) m_Hud.pChatLog->SetVisible(true);
  return 1;
}

INT GameUI::OnAlliedResourcesButton(CGuiButton*) {
  // The panel toggles only in network games and replays; elsewhere the click is taken without
  // effect.
  if (!NetworkGame() && !ReplayGame()) return 1;
  if (m_Hud.pAlliedResources != nullptr) m_Hud.pAlliedResources->SetVisible(!m_Hud.pAlliedResources->IsVisible());
  return 1;
}

// ---- the minimaps -----------------------------------------------------------------

bool GameUI::CanSwapMinimap() {
  CScenario* scenario = ShownScenario();
  if (scenario == nullptr) return false;
  CMap* shown = nullptr;
  if (auto* view = dynamic_cast<CMapView*>(m_Hud.pMapView)) shown = view->GetShownMap();
  // Without a map view, or before it shows a map, the scenario's current map counts as the shown
  // one.
  if (shown == nullptr) shown = scenario->GetCurrentMap();
  int count = 0;
  CMap* other = nullptr;
  for (CMap* map = scenario->GetFirstMap(); map != nullptr; map = map->m_pNextMap) {
    // Flagged levels do not count at all: a scenario of three maps with one flagged still has the
    // two that a swap needs.
    if ((map->m_dwFlags & kMapFlagNoSwap) != 0) continue;
    ++count;
    if (map != shown) other = map;
  }
  // Exactly two maps must remain. One leaves nothing to swap to, and with three the choice of the
  // other map would not be clear.
  if (count != 2) return false;
  if (NetworkGame()) return true;
  const int acting = ActingPlayer();
  // Outside network games the acting player must have explored the other map: player 3 needs bit 1
  // << 3 = 8 in its mask. The range test comes before the shift because shifting a 32-bit value by
  // a negative count or by 32 and more is undefined.
  if (other != nullptr && acting >= 0 && acting < 32 && (other->m_dwExploredMask & (1u << acting)) != 0) return true;
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  // An observer may swap without having explored the other map.
  return local != nullptr && local->IsExistingObserver();
}

INT GameUI::OnSwapButton(CGuiButton*) {
  if (!CanSwapMinimap()) return 1;
  CViewportWindow* second = Viewport(m_Hud.pMinimap2);
  CViewportWindow* first = Viewport(m_Hud.pMinimap);
  if (second == nullptr) return 1;
  // The portrait takes the second minimap's visibility from before the toggle, so the two
  // alternate: when the minimap opens the portrait goes, when it closes the portrait returns. This
  // line must stay ahead of the toggle.
  if (m_Hud.pUnitPortrait != nullptr) m_Hud.pUnitPortrait->SetVisible(second->IsVisible());
  second->SetVisible(!second->IsVisible());
  CScenario* scenario = ShownScenario();
  CMap* current = scenario != nullptr ? scenario->GetCurrentMap() : nullptr;
  if (second->IsVisible()) {
    // The map after the current one, wrapping to the first at the end of the list. With maps A and
    // B and A current, the second minimap gets B; B has no next, so the first minimap gets A.
    CMap* other = current != nullptr && current->m_pNextMap != nullptr ? current->m_pNextMap
                  : scenario != nullptr                                  ? scenario->GetFirstMap()
                                                                         : nullptr;
    second->SetMap(other);
    // A map in other can only have come from the scenario, so this test also covers the use of
    // scenario in the next line.
    if (first != nullptr && other != nullptr) {
      first->SetMap(other->m_pNextMap != nullptr ? other->m_pNextMap : scenario->GetFirstMap());
    }
  } else if (first != nullptr) {
    first->SetMap(current);
  }
  return 1;
}

INT GameUI::OnMinimapModeButton(CGuiButton* button) {
  if (button == nullptr) return 1;
  // The user value picks the action, not the button's place in the HUD; an unlisted value does
  // nothing.
  switch (button->GetUserValue()) {
    case 0:
      SetHudConsoleInt("ui_MinimapView", NonNegativeMod(HudConsoleInt("ui_MinimapView") + 1, 2));
      break;
    case 1:
      SetHudConsoleInt("ui_MinimapView2", NonNegativeMod(HudConsoleInt("ui_MinimapView2") + 1, 2));
      break;
    case 2: {
      // Steps through 0, 1, 2 and back: mode 2 gives 3 mod 3 = 0. The tool tip follows with text
      // 105, 106 or 107, so the three texts must keep their order.
      const int mode = NonNegativeMod(HudConsoleInt("ui_AllyColorMode") + 1, 3);
      SetHudConsoleInt("ui_AllyColorMode", mode);
      button->SetToolTip(HudText(105 + mode).GetText());
      break;
    }
    case 3:
      // The cancel runs first, so nothing it resets can touch the mode and slot set after it. The
      // slot set here is what lets OnMinimapClick accept a click with nothing selected, and the
      // mode keeps OnEntityHovered from changing the cursor.
      CancelTargetMode();
      if (m_Hud.pMapViewCalls != nullptr) m_Hud.pMapViewCalls->SetMode(MAPVIEW_MODE_BADTARGET);
      m_Hud.iPressedCommand = kCommandSlotPutSignal;
      break;
    case 4: {
      // Any nonzero value counts as on and is switched to 0; the tool tip is chosen by the new
      // state.
      const bool on = HudConsoleInt("ui_Formation") == 0;
      SetHudConsoleValue("ui_Formation", on ? "1" : "0");
      button->SetToolTip(HudText(on ? 108 : 109).GetText());
      break;
    }
    default:
      break;
  }
  return 1;
}

void GameUI::SetMinimapFogFlags(DWORD flags) {
  // The minimaps take the flags at their next fog refresh.
  SetMinimapMode(flags);
}

void GameUI::OnMapChanged(CMap* map) {
  // While the second minimap is open, the swap has given each minimap its map; following the view
  // here would undo that.
  if (m_Hud.pMinimap2 != nullptr && m_Hud.pMinimap2->IsVisible()) return;
  if (CViewportWindow* minimap = Viewport(m_Hud.pMinimap)) minimap->SetMap(map);
}

void GameUI::OnMinimapView(const MapPos& pos) {
  auto* view = dynamic_cast<CMapView*>(m_Hud.pMapView);
  if (view == nullptr) return;
  view->MarkForUpdate();
  // No move time: the camera is there at once. (A time is the length of a
  // timed move; the game's clock there made a move last as long as the
  // game had run.)
  view->CenterOnMapPos(pos, 0);
}

void GameUI::OnMinimapClick(const MapPos& pos) {
  if (!pos.IsInPlayableArea(0)) return;
  const SGameUiHud& hud = m_Hud;
  // Without a selection the last used group stands in for it, and a click with neither is dropped.
  // Placing a signal needs no units, so it skips this test.
  if (hud.iPressedCommand != kCommandSlotPutSignal && g_UiCommander.GetSelection().iCount == 0) {
    const int group = g_UiCommander.GetLastGroup();
    if (group < 0 || g_UiCommander.GetGroup(group).iCount == 0) return;
  }
  const bool noSpec = hud.iPressedSpec < 0;
  // Slot 1, unless a "Spec" button is pressed too, and slot 9 mark the place with signal 2. With
  // nothing pressed it is a plain move, marked 3, or 2 when the console turns right clicks into
  // attack moves. Any other pending order gets no mark but is still forwarded below.
  if ((hud.iPressedCommand == 1 && noSpec) || hud.iPressedCommand == 9) {
    ShowMapSignal(2, pos, false);
  } else if (hud.iPressedCommand < 0 && noSpec) {
    ShowMapSignal(ui::ConsoleNumber("ui_RightClickAttackMove") != 0.0f ? 2 : 3, pos, false);
  }
  ForwardMapCommand(nullptr, pos);
}

// ---- the map view ---------------------------------------------------------------------

void GameUI::OnEntityHovered(SEntity* entity) {
  // Leaving an entity changes nothing here: the cursor and the text of the last one stay as they
  // were.
  if (entity == nullptr) return;
  int mode = MAPVIEW_MODE_NORMAL;
  // The call interface comes first and the view's own class is the fallback; with neither, the
  // mode counts as normal.
  if (m_Hud.pMapViewCalls != nullptr) {
    mode = m_Hud.pMapViewCalls->GetMode();
  } else if (auto* view = dynamic_cast<CMapView*>(m_Hud.pMapView)) {
    mode = view->GetMode();
  }
  if (mode == MAPVIEW_MODE_BADTARGET) return;
  int cursor = kCursor1;
  // The relation is asked for the acting player, so a player who impersonates another sees that
  // player's allies and enemies.
  switch (CPlayer::GetRelation(ActingPlayer(), entity->Owner)) {
    case kRelationAlly: cursor = kCursor2; break;
    case kRelationNeutral: cursor = kCursor3; break;
    default: cursor = kCursor1; break;
  }
  SetCursor(cursor, 0, 0, true);
  m_iHoverCursor = cursor;
  // The entity's text becomes the map view's tool tip: the GUI's frames
  // hand it to the tool-tip window while the mouse stays on the view, and
  // the next pick (every few frames) builds it again from the entity's
  // figures of the moment.
  auto* tip = dynamic_cast<CToolTipWindow*>(m_Hud.pToolTipWindow);
  if (tip == nullptr || m_Hud.pMapView == nullptr) return;
  std::string text;
  // A failed build may have left part of a text behind, so the string is cleared before it
  // replaces the view's tip.
  if (m_bAnimationRunning || !tip->GetCommandCard().BuildEntityToolTip(entity, text)) text.clear();
  m_Hud.pMapView->SetToolTip(text.c_str());
}

BYTE GameUI::OnToolTipText(const CXxxString* text, CGuiObject*) {
  const char* shown = m_bAnimationRunning || text == nullptr ? "" : text->GetText();
  if (auto* tip = dynamic_cast<CToolTipWindow*>(m_Hud.pToolTipWindow)) {
    tip->SetText(shown);
    // Visibility follows the text the window holds after SetText, not the argument.
    tip->SetVisible(!tip->GetText().empty());
    tip->Redraw();
  } else if (auto* window = dynamic_cast<CHudToolTipWindow*>(m_Hud.pToolTipWindow)) {
    window->SetTipText(shown);
    window->Redraw();
  }
  // Several frames may run between two passes; the flag gathers them, so a later blank text cannot
  // hide that an earlier one was given. ThinkToolTip clears it.
  m_bToolTipGiven = m_bToolTipGiven || shown[0] != '\0';
  return 1;
}

void GameUI::ThinkToolTip() {
  // The flag is read and cleared in one go, so the tip survives the next pass only if a frame
  // gives a text again.
  const bool given = m_bToolTipGiven;
  m_bToolTipGiven = false;
  if (given) return;
  if (auto* tip = dynamic_cast<CToolTipWindow*>(m_Hud.pToolTipWindow)) {
    // Already hidden and blank: leaving here spares a redraw on each pass without a tip.
    if (!tip->IsVisible() && tip->GetText().empty()) return;
    tip->SetText("");
    tip->SetVisible(false);
    tip->Redraw();
  } else if (auto* window = dynamic_cast<CHudToolTipWindow*>(m_Hud.pToolTipWindow)) {
    if (window->GetTipText().empty()) return;
    window->SetTipText("");
    window->Redraw();
  }
}

void GameUI::OnPanelEntity(SEntity* entity) {
  if (entity == nullptr) return;
  // The order aims at the entity's place, not at the entity: its position is copied, the point
  // moved to its centre, and a null entity is forwarded, as for a click on a minimap.
  MapPos pos = entity->mpPos;
  pos.fp = entity->fpCenterPos;
  ForwardMapCommand(nullptr, pos);
}

INT GameUI::OnMapScrollArea(CGuiObject* area, const SGuiMouseEvent& event) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (area == nullptr || desktop == nullptr) return 0;
  // The event comes to the area while the mouse is over it.
  const SPoint at = area->LocalToAncestor(SPoint{event.x, event.y}, desktop);
  const SRect r = desktop->GetObjectRect();
  const INT width = r.Width(), height = r.Height();
  // The mouse is clamped to a box of a sixth of the desktop on each side of its centre. On 1200 by
  // 900 that is x 400 to 800 and y 300 to 600, so a mouse at (0, 450) gives the direction (-200,
  // 0) and one at (0, 0) gives (-200, -150).
  const INT cx = width / 2, cy = height / 2;
  const INT sx = width / 6, sy = height / 6;
  const INT x = std::clamp(at.x, cx - sx, cx + sx);
  const INT y = std::clamp(at.y, cy - sy, cy + sy);
  const Vec2 direction{static_cast<float>(x - cx), static_cast<float>(y - cy)};
  // A zero vector has no direction, so the exact centre is given angle 0 without asking Vec2Angle.
  const float angle = direction.x == 0.0f && direction.y == 0.0f ? 0.0f : Vec2Angle(&direction);
  const float speed = ui::ConsoleNumber("ui_MapScrollSpeed") * ui::ConsoleNumber("ui_CameraMoveFactor");
  // The half turn is added before scaling: angle 0 gives 180 * 45.511112, about 8192, and angle 90
  // about 12288. The mask folds the index before it is used on the sine and cosine tables.
  const LONG index = XxxFloatToInt((angle + 180.0f) * kScrollIndexPerDegree) & kAngleMask;
  // The direction only sets the ratio of the two speeds; the mouse's distance from the centre does
  // not change their size. They replace the former values, and the camera is not moved in this
  // handler.
  m_fEdgeSpeedY = -speed * g_SinTable[index];
  m_fEdgeSpeedX = speed * g_CosTable[index];
  return 0;
}
