/*
 * Binds the in-game interface to the console through tables that pair names with handlers, default
 * texts and flags. InitConsoleVariables registers the rows in a fixed order. From then on a
 * command reaches its Cmd handler, which checks the session state where that matters and acts on
 * the interface, while a variable change is first put to its On callback, which returns 1 to
 * accept it or 0 to turn it down. A row's user data lets one handler serve several names. The chat
 * recipient and the camera wheel's saved rectangle live between calls until
 * ReleaseConsoleVariables clears them.
 */
#include "game/interface/UiConsole.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/containers/XxxString.h"
#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/GameUiHud.h"
#include "game/interface/HotkeyCommands.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiEvents.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/UiHooks.h"
#include "game/interface/UiMessages.h"
#include "game/interface/UiSend.h"
#include "game/interface/UiTextUtils.h"
#include "game/panels/IdleButtons.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/settings/GameSettings.h"
#include "game/startup/StartupState.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/controls/GuiLabel.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace {

// A registered variable: its index in the console and its name (empty
// until registered). A holder registers only while its name is empty.
struct SUiVariable {
  int index = 0;
  CXxxString name;
};

// The group recipients share one number range, 0 to 255, with the player ids, so one int can hold
// either kind.
constexpr int kChatAllies = 253;
constexpr int kChatObservers = 254;
constexpr int kChatEveryone = 255;
constexpr int kObserversModeReferees = 3;
constexpr float kCameraTurnStep = 6.0f;

// A player id, one of the three group numbers above, or -1 for none. OpenChat writes it, and the
// chat input's side reads it through GetChatRecipient.
int g_iChatRecipient = -1;
// The camera wheel's rectangle while the HUD is hidden by ui_HideHUD.
SRect g_HiddenHudWheelRect{0, 0, 0, 0};

// The console carries user data as a pointer, but the tables store small whole numbers. These two
// convert there and back; the pointer is never dereferenced, and the value has to fit an int to
// survive the way back.
void* UserData(intptr_t value) { return reinterpret_cast<void*>(value); }
int UserValue(void* data) { return static_cast<int>(reinterpret_cast<intptr_t>(data)); }

DWORD SessionFlags() { return g_GameControl.GetFlags(); }
bool GameRuns() { return (SessionFlags() & GAMECONTROL_FLAG_RUNNING) != 0; }
// Either kind of pause counts, the one a user asked for and the one set by a message.
bool Paused() { return (SessionFlags() & (GAMECONTROL_FLAG_PAUSED_USER | GAMECONTROL_FLAG_PAUSED_MESSAGE)) != 0; }
// Judged by the count of remote players, not by the session type: with no remote player counted,
// the game is treated like a local one.
bool NetworkGame() { return CPlayer::Counters().remote != 0; }

const CPlayer* LocalPlayer() { return CPlayer::Get(CPlayer::GetLocalPlayerId()); }
bool LocalIsExistingObserver() {
  const CPlayer* player = LocalPlayer();
  return player != nullptr && player->IsExistingObserver();
}

// The value a change callback is asked about (argv: "Set", name, value).
const char* NewValue(int argc, const char** argv) { return argc >= 3 && argv[2] != nullptr ? argv[2] : ""; }
// The value as a whole number: one past the range of int stands at its
// end, one that is no number is 0.
int IntOf(const char* text) {
  // The number is read as a double first because casting a double outside the range of int is
  // undefined. "12.9" gives 12, "abc" gives 0, and "1e12" is clamped to INT_MAX before the cast.
  const double value = std::strtod(text, nullptr);
  // strtod accepts the text "nan", and std::clamp would pass that value through to the cast, so it
  // is caught here.
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}
// In C++ the remainder takes the sign of the value, so m is added and the remainder taken again.
// For -1 and m = 3: -1 % 3 is -1, plus 3 is 2, and 2 % 3 is 2. m must be positive and small.
int NonNegativeModulo(int value, int m) { return ((value % m) + m) % m; }


// A group the console does not know is passed over, so callers need not check that the key
// bindings define it.
void SwitchBindGroup(const char* name, bool active) {
  if (CBindGroup* group = g_pConsole->FindBindGroup(name)) g_pConsole->SetBindGroupActive(group, active, false);
}


// ---- change callbacks --------------------------------------------------------

DWORD OnFogShader(int argc, const char** argv, void*) {
  // Outside a running game the value is simply accepted, as there is no session to send a message
  // to.
  if (!GameRuns()) return 1;
  if (NetworkGame() && !LocalIsExistingObserver()) {
    // In a network game a player may switch the shader on freely, but switching it off goes out as
    // a cheat message with value 0 and the change itself is turned down here. Existing observers
    // are exempt and fall to the plain accept below.
    if (IntOf(NewValue(argc, argv)) != 0) return 1;
    SNetMsgCheat cheat;
    cheat.ucValue = 0;
    ui::SendLocalMessage(cheat);
    return 0;
  }
  return 1;
}

DWORD OnDisableMapScroll(int argc, const char** argv, void*) {
  // The variable disables, so the sense is inverted: "1" hides the four scroll areas and "0" shows
  // them. Areas missing from the active desktop are skipped.
  const bool visible = IntOf(NewValue(argc, argv)) == 0;
  for (const char* name : {"MapScrollLeft", "MapScrollRight", "MapScrollUp", "MapScrollDown"}) {
    if (CGuiObject* area = ui::FindDesktopChild(name)) area->SetVisible(visible);
  }
  return 1;
}

// User data: 0 for ui_MinimapView, 1 for ui_MinimapView2.
DWORD OnMinimapView(int argc, const char** argv, void* which) {
  const bool second = UserValue(which) != 0;
  const int value = NonNegativeModulo(IntOf(NewValue(argc, argv)), 2);
  // The callback runs before the console holds the new value, so the changed variable is taken
  // from argv and only its partner is read from the console. Both are folded to 0 or 1.
  const int first = second ? NonNegativeModulo(static_cast<int>(ui::ConsoleNumber("ui_MinimapView")), 2) : value;
  const int other = second ? value : NonNegativeModulo(static_cast<int>(ui::ConsoleNumber("ui_MinimapView2")), 2);
  DWORD flags = first == 0 ? MINIMAP_FLAGS_FULL : MINIMAP_FLAGS_PLAIN;
  // The first variable picks the base flags and the second only decides the units flag, which is
  // set or cleared explicitly because the base may or may not contain it. With ui_MinimapView 0
  // and ui_MinimapView2 1 the mode is FULL without UNITS.
  if (other == 1) {
    flags &= ~MINIMAP_FLAG_UNITS;
  } else {
    flags |= MINIMAP_FLAG_UNITS;
  }
  ui::globals::SetMinimapMode(flags);
  const int index = g_pConsole->FindVariable(second ? "ui_MinimapView2" : "ui_MinimapView");
  // The folded value is stored here, so "3" is kept as 1, and returning 0 stops the console from
  // putting the raw text over it. Index 0 means the variable was not found.
  if (index > 0) g_pConsole->SetVariableSilent(index, "%d", value);
  return 0;
}

DWORD OnAllyColorMode(int argc, const char** argv, void*) {
  // Any number picks one of the modes 0 to 2, so stepping past either end wraps around: 3 gives 0
  // and -1 gives 2.
  CPlayer::SetAllyColorMode(NonNegativeModulo(IntOf(NewValue(argc, argv)), 3));
  return 1;
}

DWORD Accept(int, const char**, void*) { return 1; }

DWORD OnHideHud(int argc, const char** argv, void*) {
  // When no game runs, the game is paused or remote players take part, the value is accepted but
  // the HUD is left as it is.
  if (!GameRuns() || Paused() || NetworkGame()) return 1;
  CGuiObject* wheel = ui::FindDesktopChild("CameraWheel");
  if (IntOf(NewValue(argc, argv)) != 0) {
    ui::globals::HideHud();
    if (wheel != nullptr) {
      // The rectangle has to be saved before SetObjectRect replaces it with the strip at the
      // bottom of the 1280 by 1024 layout. The wheel and the map view are shown after HideHud so
      // that hiding the HUD cannot take them away again.
      g_HiddenHudWheelRect = wheel->GetObjectRect();
      wheel->SetVisible(true);
      wheel->SetObjectRect(0, 800, 1280, 1024);
    }
    if (g_pGameUi != nullptr && g_pGameUi->Hud().pMapView != nullptr) g_pGameUi->Hud().pMapView->SetVisible(true);
  } else {
    const SRect& r = g_HiddenHudWheelRect;
    // A rectangle of four zeros stands for nothing saved. Without this test, setting the variable
    // to 0 when the HUD was never hidden would shrink the wheel to an empty rectangle.
    const bool saved = r.left != 0 || r.top != 0 || r.right != 0 || r.bottom != 0;
    if (wheel != nullptr && saved) wheel->SetObjectRect(r.left, r.top, r.right, r.bottom);
    g_HiddenHudWheelRect = SRect{0, 0, 0, 0};
    ui::globals::ShowHud();
  }
  return 1;
}

DWORD OnFindCommand(int argc, const char** argv, void*) {
  if (!GameRuns() || Paused()) return 0;
  const bool find = IntOf(NewValue(argc, argv)) != 0;
  // The two key groups are switched in opposite directions, so the find keys and the prefix keys
  // are not active together after a change.
  SwitchBindGroup("FindCommands", find);
  SwitchBindGroup("PrefixKeys", !find);
  return 1;
}

DWORD OnResolution(int argc, const char** argv, void*) {
  // Until the GUI has an active desktop any width is accepted; after that only the three listed
  // widths pass, so "1600" is turned down.
  if (g_pGui == nullptr || GuiGetActiveDesktop() == nullptr) return 1;
  const int width = IntOf(NewValue(argc, argv));
  return width == 800 || width == 1024 || width == 1280 ? 1 : 0;
}

DWORD Refuse(int, const char**, void*) { return 0; }

// The console never takes the value directly: a positive speed is sent as a game message and the
// change is turned down in either case. "45" sends a speed of 45, while "0", "-5" and "abc" send
// nothing.
DWORD OnGameSpeed(int argc, const char** argv, void*) {
  const int speed = IntOf(NewValue(argc, argv));
  if (speed > 0) {
    SNetMsgGameSpeed message;
    message.dwSpeed = static_cast<DWORD>(speed);
    ui::SendLocalMessage(message);
  }
  return 0;
}

// ---- commands -------------------------------------------------------------------

DWORD CmdResize(int argc, const char** argv, void*) {
  // argc counts the command's own name, so two numbers make 3 and an optional further word makes
  // 4.
  if (argc < 3) return 1;
  const float width = static_cast<float>(std::strtod(argv[1], nullptr));
  const float height = static_cast<float>(std::strtod(argv[2], nullptr));
  // A zero size, which is also what text without a number gives, would scale the desktop's
  // children down to nothing.
  if (width == 0.0f || height == 0.0f) return 1;
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return 1;
  // The factors are relative to the 1280 by 1024 layout: "gui_Resize 640 512" scales by 0.5 both
  // ways. The screen resolution itself follows only when a further word is given.
  ui::RescaleChildren(desktop, width / 1280.0f, height / 1024.0f);
  if (argc >= 4) {
    GuiSetResolution(static_cast<INT>(width), static_cast<INT>(height), ui::ConsoleNumber("ui_FullScreen") != 0.0f);
  }
  return 1;
}

DWORD CmdGuiCommand(int argc, const char** argv, void*) {
  if (argc != 3 || std::strcmp(argv[1], "savefont") != 0 || argv[2][0] == 0) return 1;
  // Only the characters of a plain file name are taken from the line.
  std::string file;
  for (const char* p = argv[2]; *p != 0; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (std::isalnum(c) != 0 || c == '_' || c == '-') file += static_cast<char>(c);
  }
  if (file.empty()) return 1;
  // The font is looked up by the name as typed, while the file uses the filtered one: the name
  // "a/b" looks for font "a/b" but would write "ab.tga". The save path and the file name are
  // joined without a separator.
  CW3Font* font = GuiGetFont(argv[2]);
  if (font == nullptr) return 1;
  const std::string path = std::string(g_Startup.szSavePath) + file + ".tga";
  if (!XxxFailed(GuiSaveFontPage(font, path.c_str()))) g_pConsole->Print("Saved font to %s", path.c_str());
  return 1;
}

// The exit key of the in-game animations: the running one and those waiting
// are skipped (in the movie preview the preview runs to its end).
DWORD CmdSkipIngameMovie(int, const char**, void*) {
  IngameAnimationPlayer().SkipAnimation();
  return 1;
}

DWORD CmdFocusLastMessage(int, const char**, void*) {
  ui::RaiseInterfaceEvent(ui::kUiEventFocusLastMessage, nullptr, 0);
  return 1;
}

DWORD CmdShowIngameMenu(int, const char**, void*) {
  if (g_pGameUi != nullptr && !g_pGameUi->IsAnimationRunning() && g_pGameUi->Hud().pIngameMenu != nullptr) {
    g_pGameUi->Hud().pIngameMenu->SetVisible(true);
  }
  return 1;
}

DWORD CmdShowOptions(int, const char**, void*) {
  const bool game = (SessionFlags() & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) != 0;
  // While a game is starting or running the dialog opens in mode 0, otherwise in mode 1. The null
  // desktop lets ShowOptionsDialog use the active one.
  ui::globals::ShowOptionsDialog(nullptr, game ? 0 : 1);
  return 1;
}

DWORD CmdQuestWindow(int, const char**, void*) {
  ui::globals::ShowQuestWindow();
  return 1;
}
DWORD CmdAllyWindow(int, const char**, void*) {
  ui::globals::ShowAllyWindow();
  return 1;
}
DWORD CmdLeaderBoard(int, const char**, void*) {
  ui::globals::ToggleLeaderBoard();
  return 1;
}
DWORD CmdChatLog(int, const char**, void*) {
  ui::globals::ToggleChatLog();
  return 1;
}
DWORD CmdPause(int, const char**, void*) {
  ui::globals::TogglePause();
  return 1;
}
DWORD CmdEsc(int, const char**, void*) {
  if (g_pGameUi != nullptr) g_pGameUi->CancelTargetMode();
  return 1;
}
DWORD CmdToggleSecondMinimap(int, const char**, void*) {
  ui::globals::ToggleSecondMinimap();
  return 1;
}
// Gives null when there is no game interface, no idle button window, or a window of another class,
// so the two callers need a single test.
CIdleButtonsWindow* IdleButtons() {
  return g_pGameUi != nullptr ? dynamic_cast<CIdleButtonsWindow*>(g_pGameUi->Hud().pIdleButtons) : nullptr;
}
DWORD CmdNextIdleWorker(int, const char**, void*) {
  if (CIdleButtonsWindow* idle = IdleButtons()) idle->SelectNextIdle();
  return 1;
}
DWORD CmdAllIdleWorkers(int, const char**, void*) {
  if (CIdleButtonsWindow* idle = IdleButtons()) idle->SelectAllIdle();
  return 1;
}
DWORD CmdFindSelection(int, const char**, void*) {
  ui::FocusSelection();
  return 1;
}
DWORD CmdSelectNextType(int, const char**, void*) {
  if (GameRuns() && !Paused()) g_UiCommander.NextFocusType();
  return 1;
}
DWORD CmdPutSignal(int, const char**, void*) {
  if (g_pGameUi != nullptr) g_pGameUi->StartBasicCommand(kCommandSlotPutSignal);
  return 1;
}
DWORD CmdToggleMap(int, const char**, void*) {
  ui::globals::ShowNextMap(true);
  return 1;
}
DWORD CmdToggleMapPrev(int, const char**, void*) {
  ui::globals::ShowPreviousMap(true);
  return 1;
}
DWORD CmdToggleMapStraight(int, const char**, void*) {
  ui::globals::ShowNextMap(false);
  return 1;
}
DWORD CmdToggleMapPrevStraight(int, const char**, void*) {
  ui::globals::ShowPreviousMap(false);
  return 1;
}

CGuiObject* ChatInput() { return g_pGameUi != nullptr ? g_pGameUi->Hud().pChatInput : nullptr; }

// The recipient is written last, so a ResetChatRecipient made while the input is being shown
// cannot undo it.
void OpenChat(int recipient) {
  if (CGuiObject* input = ChatInput()) input->SetVisible(true);
  g_iChatRecipient = recipient;
}

int CountObservers() { return CPlayer::Counters().observer; }
int ObserversMode() { return g_GameControl.GetGameSettings().GetObservers(); }

DWORD CmdChatTo(int argc, const char** argv, void*) {
  if (argc < 2) {
    g_pConsole->Print("Please specify recipient player's id!");
    return 1;
  }
  CGuiObject* input = ChatInput();
  // A visible input means a message is already being typed, so the command is ignored rather than
  // changing the recipient under it.
  if (!GameRuns() || input == nullptr || input->IsVisible()) return 1;
  // An observer who is the only one has nobody to write to, unless the observers are referees.
  if (LocalIsExistingObserver() && CountObservers() < 2 && ObserversMode() != kObserversModeReferees) return 1;
  const char* word = argv[1];
  // A name that no player has names no recipient.
  long recipient = -1;
  // A word that starts with a digit is always read as an id, so a player whose name starts with
  // one can be reached only by number. Other words are compared with the player names without
  // regard to case, and the lowest matching id wins.
  if (std::isdigit(static_cast<unsigned char>(word[0])) != 0) {
    recipient = std::strtol(word, nullptr, 10);
  } else {
    for (int id = 0; id < kRelationPlayerCount; ++id) {
      const CPlayer* player = CPlayer::Get(id);
      if (player != nullptr && strcasecmp(player->GetName(), word) == 0) {
        recipient = id;
        break;
      }
    }
  }
  // The range is checked before the cast, because -1 for an unknown name would otherwise turn into
  // a huge unsigned id.
  if (recipient < 0 || recipient > 255 || !IsValidChatRecipient(static_cast<DWORD>(recipient))) {
    g_pConsole->Print("Recipient player id not valid!");
    return 1;
  }
  OpenChat(static_cast<int>(recipient));
  return 1;
}

// The user data holds the group asked for, but the local player's standing can change it before
// the input opens.
DWORD CmdChatToGroup(int, const char**, void* data) {
  CGuiObject* input = ChatInput();
  if (!GameRuns() || input == nullptr || input->IsVisible()) return 1;
  const bool decided = (SessionFlags() & GAMECONTROL_FLAG_DECIDED) != 0;
  const bool observer = LocalIsExistingObserver();
  if (observer && ObserversMode() != kObserversModeReferees && CountObservers() <= 1 && !decided) return 1;
  int recipient = UserValue(data);
  // While the game is undecided, an observer who is no referee reaches only the other observers,
  // whichever of the three commands was used.
  if (observer && ObserversMode() != kObserversModeReferees && !decided) {
    recipient = kChatObservers;
  } else if (recipient == kChatAllies) {
    // A message to allies needs allies: a player who has none and uses ui_ChatToAllies goes from
    // 253 to 255, everyone. An observer who gets this far and has allies writes to the observers
    // instead.
    const CPlayer* local = LocalPlayer();
    if (local == nullptr || local->CountAllies() == 0) {
      recipient = kChatEveryone;
    } else if (observer) {
      recipient = kChatObservers;
    }
  }
  // The input opens even when the group is not valid now; the recipient is then -1.
  OpenChat(IsValidChatRecipient(static_cast<DWORD>(recipient)) ? recipient : -1);
  return 1;
}

DWORD CmdSkyboxColor(int argc, const char** argv, void*) {
  DWORD colour = 0;
  if (argc == 2) {
    colour = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 16));
  } else if (argc == 4) {
    const DWORD red = static_cast<DWORD>(std::strtol(argv[1], nullptr, 10));
    const DWORD green = static_cast<DWORD>(std::strtol(argv[2], nullptr, 10));
    const DWORD blue = static_cast<DWORD>(std::strtol(argv[3], nullptr, 10));
    // Packs the three parts as red, green, blue from high to low: 255 128 0 gives (255 * 256 +
    // 128) * 256 + 0 = 0xFF8000, the same as the single word "FF8000". Each part should lie in 0
    // to 255, since a larger one carries into its neighbour.
    colour = (red * 256 + green) * 256 + blue;
  } else {
    g_pConsole->Print("Please specify a hexadecimal color value, or integer triplet as rgb values!");
  }
  if (g_pGameUi != nullptr && g_pGameUi->Hud().pMapViewCalls != nullptr) {
    // The top byte is forced to FF whatever was typed, so the hexadecimal form needs only six
    // digits.
    g_pGameUi->Hud().pMapViewCalls->SetBackgroundColor(colour | 0xFF000000u);
  }
  return 1;
}

DWORD CmdCamera(int, const char**, void* data) {
  if (!GameRuns() || g_pGameUi == nullptr) return 1;
  IUiMapView* view = g_pGameUi->Hud().pMapViewCalls;
  if (view == nullptr || view->IsCameraLocked()) return 1;
  // The user data comes from the ui_Camera rows of kLastCommands. Up and down change the second
  // angle, left and right the first, each by one turn step; the zoom commands pass -1 for in and 1
  // for out.
  switch (UserValue(data)) {
    case 1: view->RotateCamera(0.0f, kCameraTurnStep); break;
    case 2: view->RotateCamera(0.0f, -kCameraTurnStep); break;
    case 3: view->RotateCamera(-kCameraTurnStep, 0.0f); break;
    case 4: view->RotateCamera(kCameraTurnStep, 0.0f); break;
    case 5:
      view->RotateCamera(0.0f, 0.0f);
      view->ZoomCamera(-1.0f);
      break;
    case 6:
      view->RotateCamera(0.0f, 0.0f);
      view->ZoomCamera(1.0f);
      break;
    default: break;
  }
  return 1;
}

// User data: the end code (4 restart, 0 quit, 12345 quit at once, 6 exit).
DWORD CmdEndGame(int, const char**, void* data) {
  const int code = UserValue(data);
  if (code == 4) {
    // A restart is offered only outside multiplayer; in a multiplayer game the command does
    // nothing.
    if (!g_GameControl.IsMultiplayer()) ui::globals::ShowConfirmBox(4, true);
  } else if (code == 12345) {
    // 12345 only tells QuitNow from Quit inside this handler. What is passed on is the ordinary
    // quit code 0, with the question left out.
    ui::globals::ShowConfirmBox(0, false);
  } else {
    ui::globals::ShowConfirmBox(code, true);
  }
  return 1;
}

DWORD CmdSpecEntity(int argc, const char** argv, void*) {
  if (!GameRuns() || Paused() || g_pGameUi == nullptr || argc < 2) return 1;
  const char* word = argv[1];
  if (std::isdigit(static_cast<unsigned char>(word[0])) == 0) return 1;
  const long n = std::strtol(word, nullptr, 10);
  // Buttons are numbered from 1 on the command line and from 0 in the interface, so "7" presses
  // button 6. Numbers outside 1 to 24 are ignored.
  if (n >= 1 && n <= 24) g_pGameUi->PressSpecButton(static_cast<int>(n - 1));
  return 1;
}

// ---- the tables ---------------------------------------------------------------

struct SCommandRow {
  const char* name;
  PFNCONSOLECOMMAND handler;
  intptr_t userData;
  DWORD flags;
};

// One console variable. A null callback means that no code here is asked about a change, and the
// flags are added after registration.
struct SVariableRow {
  const char* name;
  const char* defaultText;
  DWORD flags;
  PFNCONSOLECOMMAND callback;
  intptr_t userData;
};

constexpr DWORD kLocked = CONSOLE_FLAG_INTERNAL;
constexpr DWORD kNoArchive = CONSOLE_FLAG_NOARCHIVE;

// Registered before the chat command and the variables. Since a name keeps its first registration,
// moving a row between the three command tables can change which handler wins if a name occurs
// twice.
const SCommandRow kFirstCommands[] = {
    {"gui_Resize", CmdResize, 0, 0},
    {"gui_Command", CmdGuiCommand, 0, 0},
    {"ui_SkipIngameMovie", CmdSkipIngameMovie, 0, 0},
    {"ui_ShowIngameMenu", CmdShowIngameMenu, 0, kLocked},
    {"ui_ShowOptions", CmdShowOptions, 0, 0},
    {"ui_ShowQuestWindow", CmdQuestWindow, 0, 0},
    {"ui_ShowAllyWindow", CmdAllyWindow, 0, 0},
    {"ui_ShowLeaderBoard", CmdLeaderBoard, 0, 0},
    {"ui_ShowChatLog", CmdChatLog, 0, 0},
    {"Pause", CmdPause, 0, kLocked},
    {"cmd_FindNextIdleWorker", CmdNextIdleWorker, 0, 0},
    {"cmd_FindAllIdleWorker", CmdAllIdleWorkers, 0, 0},
    {"cmd_FindSelection", CmdFindSelection, 0, 0},
    {"cmd_SelectNextType", CmdSelectNextType, 0, 0},
    {"ui_Esc", CmdEsc, 0, 0},
    {"ui_PutSignal", CmdPutSignal, 0, 0},
    {"ui_ChatTo", CmdChatTo, 0, 0},
    {"ui_ChatToAllies", CmdChatToGroup, kChatAllies, 0},
    {"ui_ChatToEveryone", CmdChatToGroup, kChatEveryone, 0},
    {"ui_ChatToObservers", CmdChatToGroup, kChatObservers, 0},
    {"ui_SkyboxColor", CmdSkyboxColor, 0, 0},
};

// Row i belongs to g_aVariables[i], whose size is taken from this table, so a new row needs no
// other change. The values are texts, as the console takes them.
const SVariableRow kVariables[] = {
    {"gfx_Fogshader", "1", 0, OnFogShader, 0},
    {"ui_LoadGameRequest", "", 0, nullptr, 0},
    {"ui_ClearOnStartSelect", "0", 0, nullptr, 0},
    {"ui_AllowEmptySelection", "1", 0, nullptr, 0},
    {"ui_SelectBusyWorkers", "0", 0, nullptr, 0},
    {"ui_FastSpecButtons", "1", 0, nullptr, 0},
    {"ui_NoEndGame", "0", 0, nullptr, 0},
    {"ui_DisableMapScroll", "0", 0, OnDisableMapScroll, 0},
    {"ui_SetMapCameraTime", "500", 0, nullptr, 0},
    {"ui_SetMapCameraMove", "10.00", 0, nullptr, 0},
    {"ui_CameraPanFactor", "0.04", 0, nullptr, 0},
    {"ui_CameraMoveFactor", "0.82", 0, nullptr, 0},
    {"ui_CameraScrollFactor", "2.00", 0, nullptr, 0},
    {"ui_MapScrollSpeed", "1.00", 0, nullptr, 0},
    {"ui_DetailedTooltip", "1", 0, nullptr, 0},
    {"ui_UnitPortraitOn", "1", 0, nullptr, 0},
    {"ui_UnitPortraitPicture", "0", 0, nullptr, 0},
    {"ui_SetMapCameraFX", "1", 0, nullptr, 0},
    {"ui_RightClickAttackMove", "0", 0, nullptr, 0},
    {"ui_OneClickGarrison", "0", 0, nullptr, 0},
    {"ui_MinimapView", "0", 0, OnMinimapView, 0},
    {"ui_MinimapView2", "0", 0, OnMinimapView, 1},
    {"ui_AllyColorMode", "0", 0, OnAllyColorMode, 0},
    {"ui_Formation", "0", 0, Accept, 0},
    {"ui_MultipleCommand", "0", kNoArchive, nullptr, 0},
    {"ui_CameraGoForward", "0", kNoArchive, nullptr, 0},
    {"ui_CameraGoBack", "0", kNoArchive, nullptr, 0},
    {"ui_CameraGoLeft", "0", kNoArchive, nullptr, 0},
    {"ui_CameraGoRight", "0", kNoArchive, nullptr, 0},
    {"ui_CameraRotateLeft", "0", kNoArchive, nullptr, 0},
    {"ui_CameraRotateRight", "0", kNoArchive, nullptr, 0},
    {"ui_CameraRotateUp", "0", kNoArchive, nullptr, 0},
    {"ui_CameraRotateDown", "0", kNoArchive, nullptr, 0},
    {"ui_CameraZoomingIn", "0", kNoArchive, nullptr, 0},
    {"ui_CameraZoomingOut", "0", kNoArchive, nullptr, 0},
    // The camera record's lock follows the value where the camera is.
    {"ui_CameraLock", "0", 0, Accept, 0},
    {"ui_HideBridges", "0", kNoArchive, nullptr, 0},
    {"ui_HideHUD", "0", 0, OnHideHud, 0},
    {"ui_BuildCommand", "0", 0, ui::OnBuildCommandChanged, 0},
    {"ui_FindCommand", "0", 0, OnFindCommand, 0},
    {"ui_CampaignDifficulty", "1", 0, nullptr, 0},
    {"ui_LastCampaign", "0", 0, nullptr, 0},
    {"ui_DontWaitKeypressAfterLoad", "0", 0, nullptr, 0},
    {"ui_Resolution", "1280", CONSOLE_FLAG_NORESET, OnResolution, 0},
    // Windowed by default: the platform's full screen shows nothing on a
    // virtual X server, and tester mode cannot be switched on yet.
    {"ui_FullScreen", "0", CONSOLE_FLAG_TESTER, Refuse, 0},
    {"g_GameSpeed", "30", 0, OnGameSpeed, 0},
};

const SCommandRow kLastCommands[] = {
    {"ui_CameraCenter", CmdCamera, 0, 0},
    {"ui_CameraUp", CmdCamera, 1, 0},
    {"ui_CameraDown", CmdCamera, 2, 0},
    {"ui_CameraLeft", CmdCamera, 3, 0},
    {"ui_CameraRight", CmdCamera, 4, 0},
    {"ui_CameraZoomIn", CmdCamera, 5, 0},
    {"ui_CameraZoomOut", CmdCamera, 6, 0},
    {"ui_FocusLastMessage", CmdFocusLastMessage, 0, kLocked},
    {"ui_ToggleMap", CmdToggleMap, 0, 0},
    {"ui_ToggleMapPrev", CmdToggleMapPrev, 0, 0},
    {"ui_ToggleMapStraight", CmdToggleMapStraight, 0, 0},
    {"ui_ToggleMapPrevStraight", CmdToggleMapPrevStraight, 0, 0},
};

const SCommandRow kEndCommands[] = {
    {"ui_ToggleSecondMinimap", CmdToggleSecondMinimap, 0, 0},
    {"Restart", CmdEndGame, 4, kLocked},
    {"Quit", CmdEndGame, 0, kLocked},
    {"QuitNow", CmdEndGame, 12345, 0},
    {"Exit", CmdEndGame, 6, kLocked},
    {"g_SpecEntityCmd", CmdSpecEntity, 0, kLocked},
};

SUiVariable g_aVariables[std::size(kVariables)];

void RegisterCommands(const SCommandRow* rows, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const SCommandRow& row = rows[i];
    g_pConsole->RegisterCommand(row.name, row.handler, UserData(row.userData), row.flags, nullptr);
  }
}

void RegisterVariables() {
  for (std::size_t i = 0; i < std::size(kVariables); ++i) {
    const SVariableRow& row = kVariables[i];
    SUiVariable& holder = g_aVariables[i];
    // A filled name marks a row as done, so a second InitConsoleVariables leaves the variable
    // alone until ReleaseConsoleVariables empties the holder.
    if (!holder.name.IsEmpty()) continue;
    // The console takes over a variable that a script made before, with
    // the change callback given here.
    int index = 0;
    const DWORD result =
        g_pConsole->RegisterVariable(row.name, row.defaultText, 0, row.callback, UserData(row.userData), &index);
    // When registration fails, the index of a variable that already bears the name is used
    // instead. The row's flags are added only to a variable registered here.
    if (XxxFailed(result)) index = g_pConsole->FindVariable(row.name);
    if (!XxxFailed(result) && row.flags != 0) g_pConsole->AddVariableFlags(index, row.flags);
    holder.index = index;
    holder.name = row.name;
  }
}

}  // namespace

namespace ui {

void InitConsoleVariables() {
  if (g_pConsole == nullptr) return;
  // The hotkey entity types come from the game data, so they are loaded only when that data is
  // present and they have not been loaded yet.
  if (ui::GetHotkeyEntityTypes() == nullptr && g_GameData.m_pGameOrc != nullptr) ui::LoadHotkeyEntityTypes();
  // A name registered before keeps its first registration.
  RegisterCommands(kFirstCommands, std::size(kFirstCommands));
  ui::RegisterChatCommand();
  RegisterVariables();
  RegisterCommands(kLastCommands, std::size(kLastCommands));
  // The alias gets its default only when none exists, so one set earlier by a script or the user
  // is kept.
  if (g_pConsole->GetAlias("g_ToggleMap") == nullptr) g_pConsole->SetAliasText("g_ToggleMap", "ui_ToggleMap", true);
  RegisterCommands(kEndCommands, std::size(kEndCommands));
  ui::RegisterBuildCommands();
  ui::RegisterUnitCommands();
  ui::RegisterGroupCommands();
  ui::RegisterFindCommands();
  SwitchBindGroup("Pause", false);
  SwitchBindGroup("IngameMovie", false);
}

void ReleaseConsoleVariables() {
  // Emptying the holders is what lets RegisterVariables fill a new console; with the old names
  // left in place it would skip every row.
  for (SUiVariable& holder : g_aVariables) holder = SUiVariable{};
  g_HiddenHudWheelRect = SRect{0, 0, 0, 0};
  g_iChatRecipient = -1;
}

int GetChatRecipient() { return g_iChatRecipient; }
void ResetChatRecipient() { g_iChatRecipient = -1; }

}  // namespace ui
