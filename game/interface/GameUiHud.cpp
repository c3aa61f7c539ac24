// The HUD's controls: every control of the in-game HUD with its name, class,
// parent and default rectangle, the layout file applied onto them by name,
// the bars' hit masks, the signal objects and the camera wheel.
#include "game/interface/GameUiHud.h"

#include <libxml/tree.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "engine/objects/W3Object.h"
#include "files/Console.h"
#include "game/interface/ToolTipWindow.h"
#include "files/XmlDocument.h"
#include "game/dialogs/HudWindows.h"
#include "game/dialogs/IngameMenu.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/DynCamera.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewLinks.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiHooks.h"
#include "game/interface/ViewportWindow.h"
#include "game/panels/CommandButton.h"
#include "game/panels/IdleButtons.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/SuperWeaponWindow.h"
#include "game/panels/UnitPortrait.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiWoView.h"
#include "sound/engine/SoundHooks.h"
#include "world/entities/Entity.h"

namespace {

// The command buttons in creation order: slot, name, grid cell, whether the
// command waits for a target, console command.
struct SHudCommandRow {
  int slot;
  const char* name;
  int cell;
  bool target;
  const char* command;
};
constexpr SHudCommandRow kHudCommandRows[] = {
    {1, "Attack", 0, true, "cmd_Attack"},       {9, "ATG", 3, true, "cmd_ForceAttack"},
    {5, "Garrison", 5, true, "cmd_Garrison"},   {6, "Rally", 2, true, "cmd_SetRally"},
    {10, "DropTo", 0, true, "cmd_DropTo"},      {11, "UnGarrison", 3, false, "cmd_Ungarrison"},
    {12, "HoldPos", 2, false, "cmd_HoldPos"},   {13, "Stop", 1, false, "cmd_Stop"},
    {14, "Cancel", 4, false, "cmd_Cancel"},     {3, "REP", 4, true, "cmd_Repair"},
    {4, "PAT", 4, true, "cmd_Patrol"},          {15, "B2W", 3, false, "cmd_BackToWork"},
    {8, "GAR", 5, true, "cmd_GarrisonTo"},
};
static_assert(std::size(kHudCommandRows) == 13, "thirteen command buttons");
constexpr INT kCommandColumns[3] = {555, 615, 680};
constexpr INT kCommandRows[2] = {95, 163};
constexpr INT kSpecColumns[4] = {763, 827, 892, 956};
constexpr INT kSpecRows[3] = {28, 94, 161};
constexpr INT kButtonWidth = 54;
constexpr INT kButtonHeight = 55;
constexpr SRect kFirstMinimapModeRect{1044, 764, 1081, 790};
constexpr INT kMinimapModeStep = 42;
constexpr const char* kMinimapModeNames[SGameUiHud::kMinimapModeButtons] = {"MinimapMode", "MinimapMode2",
                                                                          "AlliedColors", "PutSignal", "SetFormation"};
constexpr SRect kNoRect{0, 0, 0, 0};
constexpr signed char kSpecPressedOffset = 2;
// The signal objects in the order of the interface's array.
constexpr const char* kSignalFiles[kGameUiSignalCount] = {"Gui\\Signal1.gobj", "Gui\\Signal2.gobj",
                                                           "Gui\\Signal4.gobj", "Gui\\Signal3.gobj"};
// The camera wheel's steps per unit of mouse movement.
constexpr float kWheelTurnFactor = 0.25f;
constexpr float kWheelZoomFactor = 0.008f;

bool g_bWheelRotating = false;

const SHudCommandRow* CommandRow(int slot) {
  for (const SHudCommandRow& row : kHudCommandRows) {
    if (row.slot == slot) return &row;
  }
  return nullptr;
}

template <class T>
T* AddTo(CGuiObject* parent, T* object) {
  if (parent != nullptr && object != nullptr) parent->AddChild(object);
  return object;
}

CGuiButton* MakeButton(CGuiObject* parent, const char* name, const SRect& rect) {
  return AddTo(parent, new CGuiButton(name, rect));
}

CGuiLabel* MakeLabel(CGuiObject* parent, const char* name, const SRect& rect) {
  return AddTo(parent, new CGuiLabel(name, rect));
}

CGuiObject* MakeBar(CGuiObject* parent, const char* name, const SRect& rect) {
  auto* bar = new CGuiWindow(name, static_cast<INT>(std::strlen(name)), rect);
  // The bar's picture comes from the layout.
  bar->SetBackground(nullptr);
  bar->SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  // The controls inside a bar are placed relative to the bar itself: no
  // title bar or frame takes room from them.
  bar->SetClientRect(SRect{0, 0, rect.Width(), rect.Height()});
  bar->GetCloseButton().SetVisible(false);
  bar->SetMoveable(false);
  bar->SetSizeable(false);
  return AddTo(parent, bar);
}

// Takes the layout's elements that name no control of the object (at any
// depth) out, so that the load only moves and dresses what exists.
void PruneLayout(xmlNodePtr element, CGuiObject* object) {
  for (xmlNodePtr node = element->children; node != nullptr; node = node->next) {
    if (node->type != XML_ELEMENT_NODE || !CXmlDocument::IsElement(node, "Children")) continue;
    xmlNodePtr item = node->children;
    while (item != nullptr) {
      xmlNodePtr next = item->next;
      if (item->type == XML_ELEMENT_NODE) {
        const CXxxString name = CXmlDocument::GetProp(item, "Name");
        CGuiObject* child = object->FindChild(name.GetText(), false);
        if (child == nullptr) {
          xmlUnlinkNode(item);
          xmlFreeNode(item);
        } else {
          PruneLayout(item, child);
        }
      }
      item = next;
    }
  }
}

void ReleaseObject(CW3Object*& object) {
  if (object == nullptr) return;
  object->Release();
  object = nullptr;
}

}  // namespace

bool GameUiCommandWaitsForTarget(int slot) {
  const SHudCommandRow* row = CommandRow(slot);
  return row != nullptr && row->target;
}

const char* GameUiCommandText(int slot) {
  const SHudCommandRow* row = CommandRow(slot);
  return row != nullptr ? row->command : "";
}

// ---- the HUD portrait's voice ---------------------------------------------------

namespace {

// The length a voice without a sample of its own is taken to have.
constexpr DWORD kHudVoiceFallbackMs = 1500;

CUnitPortrait* HudPortrait() {
  return g_pGameUi != nullptr ? dynamic_cast<CUnitPortrait*>(g_pGameUi->Hud().pUnitPortrait) : nullptr;
}

// The sound side's voices reach the HUD portrait: the current entry's voice
// makes it talk for the voice's length; a pause of every sound holds a talk
// that runs.
class CHudTalkingHead final : public se::ITalkingHead {
 public:
  void StartTalking(const EntityId& entity, DWORD durationMs) override {
    if (CUnitPortrait* portrait = HudPortrait())
      portrait->OnUnitSpeaks(entity.Resolve(), durationMs != 0 ? durationMs : kHudVoiceFallbackMs);
  }
  void PauseTalking(bool paused) override {
    CUnitPortrait* portrait = HudPortrait();
    if (portrait != nullptr && portrait->IsTalking()) portrait->SetPaused(paused);
  }
};

CHudTalkingHead g_HudTalkingHead;

}  // namespace

void InstallHudTalkingHead(bool on) {
  if (on) {
    se::SetTalkingHead(&g_HudTalkingHead);
  } else if (se::GetTalkingHead() == &g_HudTalkingHead) {
    se::SetTalkingHead(nullptr);
  }
}

// ---- building the HUD ---------------------------------------------------------

void GameUI::BuildHud() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  SGameUiHud& hud = m_Hud;
  // 1-14: the map view under everything, the windows over it and the four
  // map-scroll areas at the edges.
  if (hud.pMapView == nullptr) {
    const SRect rect = desktop != nullptr ? desktop->GetObjectRect() : SRect{0, 0, 1280, 1024};
    auto* view = AddTo(desktop, new CMapView(SRect{0, 0, rect.Width(), rect.Height()}));
    hud.pMapView = view;
    m_Hud.pMapViewCalls = LinkMapView(view);
  }
  if (hud.pClientMessages == nullptr) {
    auto* messages = AddTo(desktop, new CClientMessagesWindow());
    messages->SetObjectRect(200, 476, 1279, 776);
    hud.pClientMessages = messages;
  }
  hud.pChatOutput = AddTo(desktop, new CChatOutput());
  // The dialogs live on the desktop only while shown (the menu's buttons
  // share names with the top bar's).
  hud.pQuestWindow = new CQuestWindow();
  auto* allies = new CAllyWindow();
  hud.pAllyWindow = allies;
  hud.pChatLog = new CChatLog();
  hud.pIngameMenu = new CIngameMenu();
  const char* scrollNames[SGameUiHud::kScrollAreas] = {"MapScrollLeft", "MapScrollRight", "MapScrollUp",
                                                       "MapScrollDown"};
  const SRect scrollRects[SGameUiHud::kScrollAreas] = {
      {0, 0, 1, 1023}, {1278, 0, 1279, 1023}, {0, 0, 1279, 1}, {0, 1022, 1279, 1023}};
  for (int i = 0; i < SGameUiHud::kScrollAreas; ++i) {
    hud.apScrollAreas[i] = AddTo(desktop, new CGuiCustomWindow(scrollNames[i], scrollRects[i]));
  }
  hud.pIdleButtons = AddTo(desktop, new CIdleButtonsWindow());
  hud.pToolTipWindow = AddTo(desktop, new CToolTipWindow());
  hud.pAlliedResources = AddTo(desktop, new CAlliedResourceWindow());

  // 15-26: the top bar with the resource labels, its six buttons and the
  // supply window.
  CGuiObject* top = MakeBar(desktop, "TopBar", SRect{0, 0, 1279, 32});
  hud.pTopBar = top;
  hud.apResourceLabels[0] = MakeLabel(top, "Wood", SRect{542, 2, 636, 26});
  hud.apResourceLabels[2] = MakeLabel(top, "Gem", SRect{672, 2, 766, 26});
  hud.apResourceLabels[1] = MakeLabel(top, "Gold", SRect{412, 2, 506, 26});
  hud.apResourceLabels[3] = MakeLabel(top, "Head", SRect{812, 2, 900, 26});
  CGuiButton* topButtons[6] = {
      MakeButton(top, "Menu", SRect{11, 4, 70, 25}),  MakeButton(top, "Quest", kNoRect),
      MakeButton(top, "Swap", SRect{149, 4, 213, 29}), MakeButton(top, "AllyWin", kNoRect),
      MakeButton(top, "ChatInput", kNoRect),           MakeButton(top, "Restart", SRect{78, 4, 137, 25})};
  hud.pSwapButton = topButtons[2];
  hud.pAllyWinButton = topButtons[3];
  hud.pRestartButton = topButtons[5];
  hud.pSupplyWindow = AddTo(top, new CSupplyWindow());

  // 27-54: the bottom bar with the info panel, the replay control, the
  // command buttons and the "Spec" buttons.
  CGuiObject* bottom = MakeBar(desktop, "BottomBar", SRect{0, 810, 1279, 1023});
  hud.pBottomBar = bottom;
  hud.pInfoPanel = AddTo(bottom, new CInfoPanel());
  // Shown or hidden when play begins.
  hud.pReplayControl = AddTo(bottom, new CReplayControlDialog());
  for (const SHudCommandRow& row : kHudCommandRows) {
    const INT left = kCommandColumns[row.cell % 3];
    const INT topEdge = kCommandRows[row.cell / 3];
    auto* button = AddTo(bottom, new CCommandButton(row.name, SRect{left, topEdge, left + kButtonWidth,
                                                                   topEdge + kButtonHeight}));
    button->SetUserValue(row.slot);
    auto sink = std::make_unique<CGuiButtonEventSink>(this, &GameUI::OnCommandButtonClicked);
    button->m_Clicked.Add(sink.get());
    m_HudButtonSinks.push_back(std::move(sink));
    button->SetBackgroundColor(kCommandButtonBackground);
    button->SetCommand(row.command);
    if (row.slot >= 0 && row.slot < SGameUiHud::kCommandButtons) hud.apCommandButtons[row.slot] = button;
  }
  for (int k = 0; k < SGameUiHud::kSpecButtons; ++k) {
    char name[8];
    std::snprintf(name, sizeof(name), "Spec%d", k + 1);
    const INT left = kSpecColumns[k % 4];
    const INT topEdge = kSpecRows[k / 4];
    auto* button =
        AddTo(bottom, new CCommandButton(name, SRect{left, topEdge, left + kButtonWidth, topEdge + kButtonHeight}));
    button->SetBackground(nullptr);
    button->SetAlwaysOnTop(true);
    button->SetPropertyByName("SinkSize", kSpecPressedOffset);
    auto sink = std::make_unique<CGuiButtonEventSink>(this, &GameUI::OnSpecButtonClicked);
    button->m_Clicked.Add(sink.get());
    m_HudButtonSinks.push_back(std::move(sink));
    button->SetPropertyByName("Text", "");
    button->LayoutText(0);
    hud.apSpecButtons[k] = button;
  }

  // 55-58: the second minimap, the unit portrait and the super-weapon
  // window on the desktop; the chat input, shown when chat is typed.
  auto* minimap2 = AddTo(desktop, new CViewportWindow("Minimap2"));
  minimap2->SetObjectRect(38, 786, 221, 969);
  hud.pMinimap2 = minimap2;
  hud.pUnitPortrait = CreateUnitPortrait(desktop);
  hud.pSuperWeapon = AddTo(desktop, new CSuperWeaponWindow());
  hud.pChatInput = new CChatInput();
  m_pMadeChatInput = hud.pChatInput;

  // 59-65: the minimap, the camera wheel and the minimap-mode buttons in
  // the bottom bar.
  auto* minimap = AddTo(bottom, new CViewportWindow("Minimap"));
  minimap->SetObjectRect(1035, 821, 1276, 1020);
  hud.pMinimap = minimap;
  hud.pCameraWheel = AddTo(bottom, new CHudCameraWheel("CameraWheel", kNoRect));
  for (int i = 0; i < SGameUiHud::kMinimapModeButtons; ++i) {
    const SRect& first = kFirstMinimapModeRect;
    const INT dx = i * kMinimapModeStep;
    auto* button = MakeButton(bottom, kMinimapModeNames[i],
                              SRect{first.left + dx, first.top, first.right + dx, first.bottom});
    button->SetPropertyByName("Text", "");
    button->SetBackground(nullptr);
    button->SetAlwaysOnTop(true);
    button->SetUserValue(i);
    auto sink = std::make_unique<CGuiButtonEventSink>(this, &GameUI::OnMinimapModeButton);
    button->m_Clicked.Add(sink.get());
    m_HudButtonSinks.push_back(std::move(sink));
    hud.apMinimapModeButtons[i] = button;
  }
  hud.pSetFormationButton = hud.apMinimapModeButtons[4];
  minimap2->SetVisible(false);
  // The top bar's buttons are bound with the other sources (BindHudEvents).
}

// ---- the layout ----------------------------------------------------------------

bool GameUI::ApplyHudLayout(const char* text) {
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (desktop == nullptr || text == nullptr || *text == '\0') return false;
  std::vector<char> pruned;
  try {
    CXmlDocument document;
    document.ParseMemory(text, static_cast<int>(std::strlen(text)));
    xmlNodePtr root = document.GetRoot();
    if (root == nullptr) return false;
    // The layout dresses the desktop as it is: its name and place stay.
    CXmlDocument::SetProp(root, "Name", desktop->GetName().GetText());
    CXmlDocument::SetProp(root, "Class", CGuiObject::GetClassName(desktop->GetClassType()));
    const SRect r = desktop->GetObjectRect();
    char rect[64];
    std::snprintf(rect, sizeof(rect), "%d %d %d %d", r.left, r.top, r.right, r.bottom);
    CXmlDocument::SetProp(root, "ObjectRect", rect);
    PruneLayout(root, desktop);
    document.SaveToMemory(pruned);
  } catch (CXxxException& e) {
    XxxLog("GameUI: the layout %s was not applied [%#010x]", kGameUiLayoutFile, static_cast<unsigned>(e.GetCode()));
    return false;
  }
  pruned.push_back('\0');
  return desktop->LoadXmlText(pruned.data());
}

void GameUI::SetHudHitMasks() {
  for (CGuiObject* bar : {m_Hud.pBottomBar, m_Hud.pTopBar}) {
    if (bar != nullptr && bar->GetBackground() != nullptr) bar->SetHitMask(nullptr, kGameUiHitMaskThreshold);
  }
  if (m_Hud.pUnitPortrait == nullptr || g_pGui == nullptr) return;
  CW3Texture* mask = nullptr;
  if (XxxFailed(GuiLoadTexture(&mask, kGameUiPortraitHitMask, 0, 6)) || mask == nullptr) return;
  m_Hud.pUnitPortrait->SetHitMask(mask, kGameUiHitMaskThreshold);
}

void GameUI::LoadSignalObjects() {
  if (g_pGui == nullptr) return;
  for (int i = 0; i < kGameUiSignalCount; ++i) {
    if (m_apSignalObjects[i] == m_apLoadedSignals[i]) m_apSignalObjects[i] = nullptr;
    ReleaseObject(m_apLoadedSignals[i]);
    CW3Object* object = nullptr;
    if (!XxxFailed(GuiLoadObject(&object, kSignalFiles[i])) && object != nullptr) {
      m_apLoadedSignals[i] = object;
      m_apSignalObjects[i] = object;
    }
  }
}

// ---- the camera wheel --------------------------------------------------------------

CHudCameraWheel::CHudCameraWheel(const char* name, const SRect& rect) : CGuiButton(name, rect) {}

CHudCameraWheel::~CHudCameraWheel() = default;

bool CHudCameraWheel::IsRotating() { return g_bWheelRotating; }

namespace {

void SetCameraOption(const char* name, const char* value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableText(index, value);
}

// The change goes to the map view's camera at once.
void TurnCamera(float a, float b) {
  if (g_pGameUi != nullptr && g_pGameUi->Hud().pMapViewCalls != nullptr) {
    g_pGameUi->Hud().pMapViewCalls->RotateCamera(a, b);
    return;
  }
  CDynCamera* camera = ui::globals::GetCamera();
  if (camera == nullptr) return;
  CDynCamera copy(*camera);
  copy.RotateBy(a, b);
  ui::globals::SetCamera(copy);
}

void ZoomCamera(float step) {
  if (g_pGameUi != nullptr && g_pGameUi->Hud().pMapViewCalls != nullptr) {
    g_pGameUi->Hud().pMapViewCalls->ZoomCamera(step);
    return;
  }
  CDynCamera* camera = ui::globals::GetCamera();
  if (camera == nullptr) return;
  CDynCamera copy(*camera);
  copy.ZoomBy(step);
  ui::globals::SetCamera(copy);
}

}  // namespace

INT CHudCameraWheel::OnMouseEvent(const SGuiMouseEvent& event) {
  if (GuiGetCapture() != this) {
    if (event.bMiddlePressed != 0) {
      GuiSetCapture(this, false);
      g_bWheelRotating = true;
      SetCameraOption("cam_RotateToCenter", "0");
    } else if (event.bRightPressed != 0) {
      GuiSetCapture(this, false);
      g_bWheelRotating = false;
    } else if (event.bLeftPressed != 0) {
      ui::globals::ResetCamera();
    }
    return 1;
  }
  if (event.bMiddleHeld == 0 && g_bWheelRotating) {
    GuiSetCapture(nullptr, false);
    g_bWheelRotating = false;
    SetCameraOption("cam_RotateToCenter", "1");
    return 1;
  }
  if (event.bRightHeld == 0 && !g_bWheelRotating) GuiSetCapture(nullptr, false);
  if (event.bMiddleHeld != 0) {
    TurnCamera(static_cast<float>(event.nDx) * kWheelTurnFactor, static_cast<float>(event.nDy) * kWheelTurnFactor);
  }
  if (event.bRightHeld != 0) ZoomCamera(static_cast<float>(event.nDx) * kWheelZoomFactor);
  return 1;
}
