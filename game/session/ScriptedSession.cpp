#include "game/session/ScriptedSession.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "engine/device/W3Device.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/W3TgaFiles.h"
#include "engine/objects/W3Object.h"
#include "core/errors/ResultCodes.h"
#include "game/SimulationRunner.h"
#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/ToolTipWindow.h"
#include "game/interface/UiCommander.h"
#include "game/panels/InfoPanelIcon.h"
#include "game/panels/UnitPortrait.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/tables/GameData.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/startup/StartupState.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"
#include "gameserver/server/SyncRand.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32SdlEvents.h"
#include "platform/win32/Win32Time.h"
#include "platform/dsound/DSoundBackend.h"
#include "sound/SoundInterface.h"
#include "sound/device/SoundDevice.h"
#include "sound/engine/SoundHooks.h"

namespace {

// The synchronised generator's start seed in a session (it would come
// from the clock's second).
constexpr DWORD kSessionSyncSeed = 20260601u;

std::atomic<DWORD> g_dwSessionPass{0};
// How long a pass's end waits for the sound device to mix the pass (real
// time; a device that mixes nothing for so long is stuck).
constexpr DWORD kSessionSoundWaitMs = 30000;

LONGLONG SessionCounter() {
  return kSessionCounterBaseNs + static_cast<LONGLONG>(g_dwSessionPass.load(std::memory_order_relaxed)) * kSessionPassNs;
}
DWORD SessionTicks() { return kSessionTickBase + g_dwSessionPass.load(std::memory_order_relaxed) * kSessionPassTicks; }
// The GUI's wait while the window has no focus: none, the passes are the
// clock.
void SessionNoSleep(DWORD) {}

// Nothing clicks a system box in a session: each answers with its default
// button (and is logged, as every box is), the report that ends a program
// whose last start failed among them.
int SessionBoxAnswer(void*, HWND, LPCSTR, LPCSTR, UINT) { return 0; }

// A text of the HUD for the record: control bytes (colour escapes) as '?'
// and spaces as '_', so that the words of a line stay apart; "-" for none.
std::string HudText(const char* text) {
  std::string out = text != nullptr ? text : "";
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
    if (c == ' ') c = '_';
  }
  return out.empty() ? "-" : out;
}

std::string HudLabelText(const CGuiLabel* label) { return HudText(label != nullptr ? label->GetText().GetText() : nullptr); }

// Whether the control and every window above it are shown.
bool HudShown(const CGuiObject* object) {
  for (; object != nullptr; object = object->GetParent())
    if (!object->IsVisible()) return false;
  return true;
}

// The info panel's shown texts, depth first: " name=text" for each label
// with a text, " name=type" for each icon that stands for an entity type
// (the production queue's items among them).
void HudPanelTexts(const CGuiObject* object, std::string& out) {
  if (object == nullptr || !object->IsVisible()) return;
  if (const auto* icon = dynamic_cast<const CInfoPanelIcon*>(object)) {
    if (icon->GetEntityType() != nullptr)
      out += std::string(" ") + icon->GetName().GetText() + "=" + HudText(icon->GetEntityType()->szName.GetText());
  } else if (const auto* label = dynamic_cast<const CGuiLabel*>(object)) {
    const char* text = label->GetText().GetText();
    if (text != nullptr && text[0] != '\0') out += std::string(" ") + label->GetName().GetText() + "=" + HudText(text);
  }
  for (INT i = 0; i < object->GetChildCount(); ++i) HudPanelTexts(object->GetChildAt(i), out);
}

// Whether the object is called name (its own name, or the end of its full
// name after a dot: "LanStagingRoom.StartBtn") and it and every window
// above it are shown (and, with enabled, none of them disabled: a click on
// it is taken); else the first such object below it.
bool FindControl(const CGuiObject* object, const std::string& name, bool enabled) {
  if (object == nullptr || !object->IsVisible() || (enabled && object->IsDisabled())) return false;
  const char* own = object->GetName().GetText();
  if (own != nullptr && name == own) return true;
  if (name.find('.') != std::string::npos && own != nullptr && name.size() > std::strlen(own)) {
    const CGuiString full = object->GetFullName();
    const std::string text = full.GetText() != nullptr ? full.GetText() : "";
    if (text.size() >= name.size() && text.compare(text.size() - name.size(), name.size(), name) == 0 &&
        (text.size() == name.size() || text[text.size() - name.size() - 1] == '.'))
      return true;
  }
  for (INT i = 0; i < object->GetChildCount(); ++i)
    if (FindControl(object->GetChildAt(i), name, enabled)) return true;
  return false;
}

bool ShownControl(const CGuiObject* object, const std::string& name) { return FindControl(object, name, false); }
bool EnabledControl(const CGuiObject* object, const std::string& name) { return FindControl(object, name, true); }

}  // namespace

std::string SessionShownControls(const CGuiObject* desktop) {
  std::string out;
  if (desktop == nullptr || !desktop->IsVisible()) return "-";
  out = desktop->GetName().GetText() != nullptr ? desktop->GetName().GetText() : "";
  if (out.empty()) out = "-";
  out += ":";
  // Depth first, the shown objects with a name; "!" after a disabled one.
  struct SWalk {
    static void Add(const CGuiObject* object, std::string& text) {
      for (INT i = 0; i < object->GetChildCount(); ++i) {
        const CGuiObject* child = object->GetChildAt(i);
        if (child == nullptr || !child->IsVisible()) continue;
        const char* name = child->GetName().GetText();
        if (name != nullptr && name[0] != '\0') {
          text += " ";
          text += HudText(name);
          if (child->IsDisabled()) text += "!";
        }
        Add(child, text);
      }
    }
  };
  SWalk::Add(desktop, out);
  return out;
}

namespace {

// Set while the session pushes one of its events.
std::atomic<bool> g_bSessionPushing{false};

// The session's input is the script's alone: what the display itself
// reports of the pointer, the keyboard and the window's focus (the real
// pointer where an earlier program left it, an enter or a motion when a
// window maps under it) would move a dragged box or take the keyboard
// from run to run. SDL calls the filter for every event added to its
// queue, pushed ones included.
int SDLCALL SessionEventFilter(void*, SDL_Event* event) {
  if (g_bSessionPushing.load(std::memory_order_relaxed)) return 1;
  switch (event->type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
      return 0;
    case SDL_WINDOWEVENT:
      switch (event->window.event) {
        case SDL_WINDOWEVENT_ENTER:
        case SDL_WINDOWEVENT_LEAVE:
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          return 0;
        default:
          return 1;
      }
    default:
      return 1;
  }
}

bool PushSessionEvent(SDL_Event& event) {
  g_bSessionPushing.store(true, std::memory_order_relaxed);
  const bool pushed = SDL_PushEvent(&event) == 1;
  g_bSessionPushing.store(false, std::memory_order_relaxed);
  return pushed;
}

bool ParseNumber(const std::string& word, long max, long& value) {
  if (word.empty() || word.size() > 10) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(word.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < 0 || v > max) return false;
  value = v;
  return true;
}

bool ParseButton(const std::string& word, int& button) {
  if (word == "left") {
    button = SDL_BUTTON_LEFT;
    return true;
  }
  if (word == "right") {
    button = SDL_BUTTON_RIGHT;
    return true;
  }
  return false;
}

// The words of a line after its pass and event.
std::string RestOfLine(std::istringstream& words) {
  std::string rest;
  std::getline(words, rest);
  const std::size_t first = rest.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : rest.substr(first);
}

class CScriptedSession : public CW3OverlayPainter, public se::ISoundStartListener {
 public:
  bool Open(const std::string& scriptPath, const std::string& recordPath, std::string& error);
  // The sound log: every sound that starts, and the frames the sound
  // device mixed by the end of each pass.
  bool OpenSoundLog(const std::string& path, std::string& error);
  void OnSoundStarted(DWORD dwChannelType, DWORD dwSoundId) override;
  // Which frames are drawn (VORNA_TEST_SESSION_DRAW) and the shortest
  // pass in real time (VORNA_TEST_SESSION_PACE).
  void SetFrames(bool onlyShots, DWORD paceMs) {
    m_bOnlyShots = onlyShots;
    m_dwPaceMs = paceMs;
  }
  void Install();
  void Stop();
  void Paint() override { EndPass(); }
  void AfterFrame() { Observe(g_dwSessionPass.load()); }

 private:
  void EndPass();
  // Whether the next frame is drawn, and the real time a pass takes.
  void ChooseDrawing();
  void Pace();
  // The sound device mixes the passes ended so far.
  void StepSound(DWORD passes);
  void Observe(DWORD pass);
  void PushEvents(DWORD pass);
  void TakeShot(const std::string& file);
  void RecordHud();
  void Push(const SSessionEvent& event);
  void Line(const char* format, ...) __attribute__((format(printf, 2, 3)));

  CSessionTimeline m_Timeline;
  // Pictures asked for: taken at the end of their pass.
  std::vector<SSessionEvent> m_Shots;
  std::FILE* m_pRecord = nullptr;
  std::FILE* m_pSoundLog = nullptr;
  ULONGLONG m_nLastMixed = ~0ull;
  CW3Device* m_pDevice = nullptr;
  unsigned m_uWindow = 0;
  Uint16 m_Modifiers = 0;
  Uint32 m_Buttons = 0;
  // The game being watched.
  const GameServer* m_pServer = nullptr;
  LONG m_iLastFrame = -1;
  DWORD m_dwGatherings = 0;
  std::size_t m_nMessages = 0;
  bool m_bOnlyShots = false;
  DWORD m_dwPaceMs = 0;
  std::chrono::steady_clock::time_point m_LastPassEnd;
};

CScriptedSession* g_pSession = nullptr;

bool CScriptedSession::Open(const std::string& scriptPath, const std::string& recordPath, std::string& error) {
  std::ifstream file(scriptPath, std::ios::binary);
  if (!file) {
    error = "cannot open the script \"" + scriptPath + "\"";
    return false;
  }
  std::string text;
  text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (text.size() > kSessionMaxScriptBytes) {
    error = "the script \"" + scriptPath + "\" is larger than 1 MB";
    return false;
  }
  std::vector<SSessionEvent> events;
  if (!ParseSessionScript(text, events, error)) {
    error = scriptPath + ": " + error;
    return false;
  }
  m_Timeline = CSessionTimeline(std::move(events));
  m_pRecord = std::fopen(recordPath.c_str(), "w");
  if (m_pRecord == nullptr) {
    error = "cannot write the record \"" + recordPath + "\"";
    return false;
  }
  return true;
}

bool CScriptedSession::OpenSoundLog(const std::string& path, std::string& error) {
  m_pSoundLog = std::fopen(path.c_str(), "w");
  if (m_pSoundLog == nullptr) {
    error = "cannot write the sound log \"" + path + "\"";
    return false;
  }
  return true;
}

void CScriptedSession::OnSoundStarted(DWORD dwChannelType, DWORD dwSoundId) {
  if (m_pSoundLog == nullptr) return;
  std::fprintf(m_pSoundLog, "sound %u %s %u\n", static_cast<unsigned>(g_dwSessionPass.load()),
               se::SoundChannelTypeWord(dwChannelType), static_cast<unsigned>(dwSoundId));
  std::fflush(m_pSoundLog);
}

void CScriptedSession::Install() {
  g_dwSessionPass.store(0);
  XxxSetPerformanceCounterSource(&SessionCounter);
  XxxSetTickCountSource(&SessionTicks);
  GuiSetSleepFunction(&SessionNoSleep);
  CSyncRand::st_SetFixedStartSeed(&kSessionSyncSeed);
  // The game's sound events choose their variants from a fixed start (it
  // would be the clock's second when the data was read): which variant a
  // unit answers with, and so how long it speaks, is the same every run.
  for (int i = 0; i < g_GameData.m_SoundEvents.GetCount(); ++i)
    g_GameData.m_SoundEvents.GetAt(i)->dwCreationTime = kSessionTickBase / 1000;
  // Kept after the session ends: the program's last box comes after it.
  XxxSetMessageBoxAnswerer(&SessionBoxAnswer, nullptr);
  m_pDevice = g_pGui != nullptr ? g_pGui->m_pDevice : nullptr;
  m_uWindow = g_pGui != nullptr ? XxxAttachedSdlWindowId(g_pGui->m_hWindow) : 0;
  if (m_pDevice != nullptr) m_pDevice->SetOverlayPainter(this);
  // The window has the keyboard from the start (a virtual X server has no
  // window manager to give it).
  SDL_SetEventFilter(&SessionEventFilter, nullptr);
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.windowID = m_uWindow;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  PushSessionEvent(focus);
  if (m_pSoundLog != nullptr) se::SetSoundStartListener(this);
  Line("session start");
  m_LastPassEnd = std::chrono::steady_clock::now();
  PushEvents(0);
  ChooseDrawing();
}

void CScriptedSession::Stop() {
  if (m_pDevice != nullptr && m_pDevice->GetOverlayPainter() == this) m_pDevice->SetOverlayPainter(nullptr);
  m_pDevice = nullptr;
  SDL_SetEventFilter(nullptr, nullptr);
  XxxSetPerformanceCounterSource(nullptr);
  XxxSetTickCountSource(nullptr);
  GuiSetSleepFunction(nullptr);
  CSyncRand::st_SetFixedStartSeed(nullptr);
  XxxSetD3DBackBufferDrawn(true);
  // The sound device stays stepped: after the session the program closes,
  // and nothing more is mixed (its output ends with the last pass).
  if (m_pSoundLog != nullptr) {
    if (se::GetSoundStartListener() == this) se::SetSoundStartListener(nullptr);
    std::fclose(m_pSoundLog);
    m_pSoundLog = nullptr;
  }
  if (m_pRecord != nullptr) {
    Line("session end %u", static_cast<unsigned>(g_dwSessionPass.load()));
    std::fclose(m_pRecord);
    m_pRecord = nullptr;
  }
}

void CScriptedSession::Line(const char* format, ...) {
  if (m_pRecord == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(m_pRecord, format, args);
  va_end(args);
  std::fputc('\n', m_pRecord);
  std::fflush(m_pRecord);
}

void CScriptedSession::EndPass() {
  const DWORD pass = g_dwSessionPass.load() + 1;
  for (std::size_t i = 0; i < m_Shots.size();) {
    if (m_Shots[i].dwPass + 1 > pass) {
      ++i;
      continue;
    }
    TakeShot(m_Shots[i].strText);
    m_Shots.erase(m_Shots.begin() + static_cast<std::ptrdiff_t>(i));
  }
  Observe(pass - 1);
  StepSound(pass);
  if (m_pSoundLog != nullptr) {
    // Where the pass ends in the mixed output (stereo frames at the
    // device's rate), written when it moved.
    const se::CSoundDevice* device = se::g_Interface.GetDevice();
    const ULONGLONG mixed = device != nullptr ? XxxDSoundRenderedFrames(device->GetDirectSound()) : 0;
    if (mixed != m_nLastMixed) std::fprintf(m_pSoundLog, "mixed %u %llu\n", static_cast<unsigned>(pass - 1),
                                         static_cast<unsigned long long>(mixed));
    m_nLastMixed = mixed;
  }
  g_dwSessionPass.store(pass);
  PushEvents(pass);
  ChooseDrawing();
  Pace();
}

void CScriptedSession::ChooseDrawing() {
  // The pictures asked for now are taken at the end of this pass: its
  // frame is drawn, the others only where every frame is.
  XxxSetD3DBackBufferDrawn(!m_bOnlyShots || !m_Shots.empty());
}

void CScriptedSession::Pace() {
  if (m_dwPaceMs == 0) return;
  // The stepped clocks never run ahead of the real one: what another
  // program does in real time (a second copy's start, its load) takes as
  // many passes as it would take frames of a game at its own speed.
  const auto due = m_LastPassEnd + std::chrono::milliseconds(m_dwPaceMs);
  const auto now = std::chrono::steady_clock::now();
  if (now < due) std::this_thread::sleep_until(due);
  m_LastPassEnd = std::max(now, due);
}

void CScriptedSession::StepSound(DWORD passes) {
  // The null device mixes nothing in the program.
  se::CSoundDevice* device = se::g_Interface.GetDevice();
  IDirectSound8* output = device != nullptr ? device->GetDirectSound() : nullptr;
  if (output == nullptr || !XxxDSoundIsStepped() || XxxGetDSoundBackend() != EXxxDSoundBackend::SDL) return;
  const ULONGLONG rate = XxxDSoundOutputFormat(output).nSamplesPerSec;
  const ULONGLONG due = static_cast<ULONGLONG>(passes) * rate * static_cast<ULONGLONG>(kSessionPassNs) / 1000000000ull;
  XxxDSoundGrantFrames(output, due);
  if (!XxxDSoundWaitRendered(output, due, kSessionSoundWaitMs)) {
    // A stuck device does not hold every pass: it mixes at its own speed
    // from here on.
    std::fprintf(stderr, "%s: scripted session: the sound device mixed %llu of %llu frames by the end of pass %u\n",
                 VornaShortName(), static_cast<unsigned long long>(XxxDSoundRenderedFrames(output)),
                 static_cast<unsigned long long>(due), static_cast<unsigned>(passes - 1));
    XxxDSoundSetStepped(false);
  }
  // The streamed voices are refilled, and those played out stopped, at
  // this point of the output (the sound thread finds nothing more to do).
  device->UpdateVoices();
}

void CScriptedSession::TakeShot(const std::string& file) {
  // The frame is complete when the painter runs: its back buffer is read
  // before the scene ends.
  IDirect3DSurface9* back = nullptr;
  DWORD result = m_pDevice != nullptr ? m_pDevice->GetBackBuffer(0, &back) : XXX_E_FAIL;
  if (result == XXX_OK && back != nullptr) {
    result = W3SaveSurfaceTga(back, file.c_str(), nullptr);
    back->Release();
  }
  if (result != XXX_OK) std::fprintf(stderr, "%s: session picture %s not saved [%#010x]\n", VornaShortName(), file.c_str(),
                                    static_cast<unsigned>(result));
  // The pointer is the display's own cursor, not part of the frame: the
  // record names the interface's cursor of the moment (-1 outside a game).
  const int cursor = g_pGameUi != nullptr ? g_pGameUi->GetLastCursor() : -1;
  Line("shot %s cursor %d", file.c_str(), cursor);
}

void CScriptedSession::RecordHud() {
  if (g_pGameUi == nullptr) {
    Line("hud none");
    return;
  }
  const SGameUiHud& hud = g_pGameUi->Hud();
  // The top bar's figures in the order they stand: gold, wood, gem, head.
  std::string top;
  for (int index : {1, 0, 2, 3}) top += " " + HudLabelText(hud.apResourceLabels[index]);
  Line("hud top%s", top.c_str());
  std::string panel;
  HudPanelTexts(hud.pInfoPanel, panel);
  Line("hud panel%s", panel.c_str());
  // The card: the visible command buttons by name, then the visible
  // "Spec" buttons by the type or weapon they stand for.
  std::string card;
  for (const CGuiButton* button : hud.apCommandButtons)
    if (button != nullptr && button->IsVisible() && HudShown(button)) card += std::string(" ") + button->GetName().GetText();
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i) {
    const CGuiButton* button = hud.apSpecButtons[i];
    if (button == nullptr || !button->IsVisible() || !HudShown(button)) continue;
    const SEntityType* type = g_pGameUi->GetSpecContent(i).pType;
    card += std::string(" Spec") + std::to_string(i) + "=" + (type != nullptr ? HudText(type->szName.GetText()) : "-");
  }
  Line("hud card%s", card.c_str());
  // The selection the player made: its units' entity slots.
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  std::string slots;
  for (LONG i = 0; i < selection.iCount && i < kEntityIdGroupSize; ++i)
    slots += (i == 0 ? " " : ",") + std::to_string(selection.aIds[i].wId);
  Line("hud select %ld%s", static_cast<long>(selection.iCount), slots.c_str());
  // What the player reads beside the bars: the building the map view
  // places (and whether its site may be built on), the tool tip shown, the
  // messages' status line and the portrait's model, and whether the
  // portrait stands in front of the bottom bar.
  const CMapView* view = g_pMapView;
  const SEntityType* placing = view != nullptr ? view->m_pPlacementType : nullptr;
  if (placing != nullptr) {
    Line("hud place %s %s", HudText(placing->szName.GetText()).c_str(), view->m_bPlacementValid ? "valid" : "blocked");
  } else {
    Line("hud place -");
  }
  const auto* tip = dynamic_cast<const CToolTipWindow*>(hud.pToolTipWindow);
  Line("hud tip %s", HudText(tip != nullptr && HudShown(tip) ? tip->GetText().c_str() : nullptr).c_str());
  const CClientMessagesWindow* messages = g_pGameUi->GetClientMessages();
  Line("hud status %s", HudText(messages != nullptr ? messages->GetStatusText().c_str() : nullptr).c_str());
  const auto* portrait = dynamic_cast<const CUnitPortrait*>(hud.pUnitPortrait);
  const CW3Object* head = portrait != nullptr ? portrait->GetWorldObject() : nullptr;
  std::string place = "hidden";
  if (portrait != nullptr && HudShown(portrait)) {
    place = "shown";
    const CGuiObject* parent = portrait->GetParent();
    if (parent != nullptr && hud.pBottomBar != nullptr && hud.pBottomBar->GetParent() == parent) {
      for (INT i = 0; i < parent->GetChildCount(); ++i) {
        const CGuiObject* child = parent->GetChildAt(i);
        if (child == portrait || child == hud.pBottomBar) {
          place = child == portrait ? "front" : "behind";
          break;
        }
      }
    }
  }
  Line("hud portrait %s %s", place.c_str(),
       HudText(head != nullptr ? const_cast<CW3Object*>(head)->GetName() : nullptr).c_str());
  // The chat log's lines, oldest first (the notices of players who left
  // among them).
  for (const std::string& line : g_pGameUi->GetChatLogLines()) Line("hud log %s", HudText(line.c_str()).c_str());
}

void CScriptedSession::Observe(DWORD pass) {
  const GameServer* server = g_pGameServer;
  const LONG frame = server != nullptr ? server->m_iServerFrame : -1;
  if (server != m_pServer || (server != nullptr && frame < m_iLastFrame)) {
    if (m_pServer != nullptr) Line("game end %u %d", static_cast<unsigned>(pass), static_cast<int>(m_iLastFrame));
    if (server != nullptr) Line("game start %u %d", static_cast<unsigned>(pass), static_cast<int>(frame));
    m_pServer = server;
    m_dwGatherings = 0;
    m_nMessages = 0;
  }
  m_iLastFrame = frame;
  if (server == nullptr) return;
  const std::vector<SNetRecordedMessage>& recording = CNet::GetPeer()->GetRecording();
  if (recording.size() < m_nMessages) m_nMessages = 0;
  for (; m_nMessages < recording.size(); ++m_nMessages) {
    const SNetRecordedMessage& message = recording[m_nMessages];
    std::string bytes;
    char hex[4];
    for (BYTE b : message.record) {
      std::snprintf(hex, sizeof(hex), "%02x", b);
      bytes += hex;
    }
    Line("message %u %u kind %u %s", static_cast<unsigned>(message.dwFrame), static_cast<unsigned>(message.ucSender),
         static_cast<unsigned>(message.record.empty() ? 0 : message.record[0]), bytes.c_str());
  }
  const GameServerCrc* crc = server->m_pGameServerCrc;
  if (crc != nullptr && crc->GetGatherings() != m_dwGatherings) {
    if (m_dwGatherings == 0) {
      // Who watches the game, once it runs: the local player's record and
      // team, and the game mode (2 a replay, watched by record 15 on the
      // observers' team 27).
      const BYTE local = CPlayer::GetLocalPlayerId();
      const CPlayer* player = CPlayer::Get(local);
      Line("viewer %u team %ld mode %d", static_cast<unsigned>(local),
           player != nullptr ? static_cast<long>(player->GetTeam()) : -1L, g_GameControl.GetGameMode());
    }
    m_dwGatherings = crc->GetGatherings();
    Line("%s", FormatSimulationLine(frame, crc->GetPairs()).c_str());
    Line("%s", FormatSimulationState(frame).c_str());
  }
}

void CScriptedSession::PushEvents(DWORD pass) {
  const auto shown = [](const std::string& name, bool enabled) {
    return enabled ? EnabledControl(GuiGetActiveDesktop(), name) : ShownControl(GuiGetActiveDesktop(), name);
  };
  SSessionEvent event;
  for (;;) {
    const CSessionTimeline::EStep step = m_Timeline.Next(pass, shown, event);
    if (step == CSessionTimeline::kNothing) break;
    if (step == CSessionTimeline::kWaitMet) {
      Line("%s %s met %u", event.iX != 0 ? "ready" : "wait", event.strText.c_str(), static_cast<unsigned>(pass));
      continue;
    }
    if (step == CSessionTimeline::kWaitMissed) {
      // The other side of the script never came: the session cannot go on.
      Line("%s %s missed %u (script line %d)", event.iX != 0 ? "ready" : "wait", event.strText.c_str(),
           static_cast<unsigned>(pass), event.iLine);
      std::fprintf(stderr, "%s: scripted session: line %d: no control \"%s\" %s within %d passes\n", VornaShortName(),
                   event.iLine, event.strText.c_str(), event.iX != 0 ? "shown and enabled" : "shown", event.iCode);
      std::fclose(m_pRecord);
      m_pRecord = nullptr;
      std::_Exit(4);
    }
    if (event.eKind == SSessionEvent::kShot) {
      m_Shots.push_back(event);
      continue;
    }
    if (event.eKind == SSessionEvent::kHud) {
      RecordHud();
      continue;
    }
    if (event.eKind == SSessionEvent::kPace) {
      // From this pass on (its end the first one paced).
      m_dwPaceMs = static_cast<DWORD>(event.iCode);
      m_LastPassEnd = std::chrono::steady_clock::now();
      continue;
    }
    if (event.eKind == SSessionEvent::kControls) {
      const CGuiObject* desktop = GuiGetActiveDesktop();
      Line("controls %s", SessionShownControls(desktop).c_str());
      continue;
    }
    if (event.eKind == SSessionEvent::kEnd) {
      Line("session not over at pass %u (script line %d)", static_cast<unsigned>(pass), event.iLine);
      std::fprintf(stderr, "%s: the scripted session is not over at pass %u\n", VornaShortName(),
                   static_cast<unsigned>(pass));
      std::fclose(m_pRecord);
      m_pRecord = nullptr;
      std::_Exit(3);
    }
    Push(event);
  }
}

void CScriptedSession::Push(const SSessionEvent& event) {
  SDL_Event e{};
  switch (event.eKind) {
    case SSessionEvent::kKeyDown:
    case SSessionEvent::kKeyUp: {
      const bool down = event.eKind == SSessionEvent::kKeyDown;
      const auto code = static_cast<SDL_Scancode>(event.iCode);
      Uint16 bit = 0;
      switch (code) {
        case SDL_SCANCODE_LCTRL: bit = KMOD_LCTRL; break;
        case SDL_SCANCODE_RCTRL: bit = KMOD_RCTRL; break;
        case SDL_SCANCODE_LSHIFT: bit = KMOD_LSHIFT; break;
        case SDL_SCANCODE_RSHIFT: bit = KMOD_RSHIFT; break;
        case SDL_SCANCODE_LALT: bit = KMOD_LALT; break;
        case SDL_SCANCODE_RALT: bit = KMOD_RALT; break;
        default: break;
      }
      m_Modifiers = down ? (m_Modifiers | bit) : (m_Modifiers & ~bit);
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.windowID = m_uWindow;
      e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.scancode = code;
      e.key.keysym.sym = SDL_GetKeyFromScancode(code);
      e.key.keysym.mod = m_Modifiers;
      break;
    }
    case SSessionEvent::kMove:
      e.type = SDL_MOUSEMOTION;
      e.motion.windowID = m_uWindow;
      e.motion.state = m_Buttons;
      e.motion.x = event.iX;
      e.motion.y = event.iY;
      break;
    case SSessionEvent::kButtonDown:
    case SSessionEvent::kButtonUp: {
      const bool down = event.eKind == SSessionEvent::kButtonDown;
      const Uint32 mask = SDL_BUTTON(event.iCode);
      m_Buttons = down ? (m_Buttons | mask) : (m_Buttons & ~mask);
      e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.windowID = m_uWindow;
      e.button.button = static_cast<Uint8>(event.iCode);
      e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = event.iX;
      e.button.y = event.iY;
      break;
    }
    case SSessionEvent::kText:
      e.type = SDL_TEXTINPUT;
      e.text.windowID = m_uWindow;
      std::snprintf(e.text.text, sizeof(e.text.text), "%s", event.strText.c_str());
      break;
    case SSessionEvent::kShot:
    case SSessionEvent::kHud:
    case SSessionEvent::kControls:
    case SSessionEvent::kEnd:
    case SSessionEvent::kWait:
    case SSessionEvent::kPace:
      return;
  }
  PushSessionEvent(e);
}

}  // namespace

bool ParseSessionScript(const std::string& text, std::vector<SSessionEvent>& events, std::string& error) {
  std::vector<SSessionEvent> read;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  DWORD lastPass = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string passWord, name;
    if (!(words >> passWord)) continue;
    const auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    long pass = 0;
    if (!ParseNumber(passWord, static_cast<long>(kSessionMaxPass), pass)) return fail("no pass number \"" + passWord + "\"");
    if (static_cast<DWORD>(pass) < lastPass) return fail("the pass goes back");
    lastPass = static_cast<DWORD>(pass);
    if (!(words >> name)) return fail("no event");
    SSessionEvent event;
    event.dwPass = static_cast<DWORD>(pass);
    event.iLine = number;
    std::string a, b, c;
    if (name == "key" || name == "keydown" || name == "keyup") {
      const std::string key = RestOfLine(words);
      const SDL_Scancode code = key.empty() ? SDL_SCANCODE_UNKNOWN : SDL_GetScancodeFromName(key.c_str());
      if (code == SDL_SCANCODE_UNKNOWN) return fail("no key \"" + key + "\"");
      event.iCode = code;
      event.eKind = name == "keyup" ? SSessionEvent::kKeyUp : SSessionEvent::kKeyDown;
      read.push_back(event);
      if (name == "key") {
        event.eKind = SSessionEvent::kKeyUp;
        read.push_back(event);
      }
      continue;
    }
    if (name == "text") {
      event.eKind = SSessionEvent::kText;
      event.strText = RestOfLine(words);
      if (event.strText.empty() || event.strText.size() >= sizeof(SDL_TextInputEvent::text))
        return fail("a text of 1 to 31 bytes");
      read.push_back(event);
      continue;
    }
    if (name == "shot") {
      event.eKind = SSessionEvent::kShot;
      event.strText = RestOfLine(words);
      if (event.strText.empty()) return fail("no file name");
      read.push_back(event);
      continue;
    }
    if (name == "hud") {
      event.eKind = SSessionEvent::kHud;
      if (words >> a) return fail("\"hud\" takes nothing");
      read.push_back(event);
      continue;
    }
    if (name == "wait" || name == "ready") {
      event.eKind = SSessionEvent::kWait;
      event.iX = name == "ready" ? 1 : 0;
      long most = 0;
      if (!(words >> event.strText)) return fail("no control to wait for");
      if (!(words >> a) || !ParseNumber(a, static_cast<long>(kSessionMaxPass), most) || most < 1)
        return fail("no count of passes (1 to 10000000)");
      if (words >> b) return fail("words after the count");
      event.iCode = static_cast<int>(most);
      read.push_back(event);
      continue;
    }
    if (name == "pace") {
      event.eKind = SSessionEvent::kPace;
      long ms = 0;
      if (!(words >> a) || !ParseNumber(a, 1000, ms)) return fail("no pace (0 to 1000 ms)");
      if (words >> b) return fail("words after the pace");
      event.iCode = static_cast<int>(ms);
      read.push_back(event);
      continue;
    }
    if (name == "controls") {
      event.eKind = SSessionEvent::kControls;
      if (words >> a) return fail("\"controls\" takes nothing");
      read.push_back(event);
      continue;
    }
    if (name == "end") {
      event.eKind = SSessionEvent::kEnd;
      if (words >> a) return fail("\"end\" takes nothing");
      read.push_back(event);
      continue;
    }
    const bool withButton = name == "down" || name == "up" || name == "click";
    if (!withButton && name != "move") return fail("no event \"" + name + "\"");
    if (withButton && (!(words >> a) || !ParseButton(a, event.iCode))) return fail("no button (left or right)");
    long x = 0, y = 0;
    if (!(words >> b >> c) || !ParseNumber(b, 32767, x) || !ParseNumber(c, 32767, y)) return fail("no point");
    if (words >> a) return fail("words after the point");
    event.iX = static_cast<int>(x);
    event.iY = static_cast<int>(y);
    if (name == "move" || name == "click") {
      SSessionEvent move = event;
      move.eKind = SSessionEvent::kMove;
      read.push_back(move);
    }
    if (name == "down" || name == "click") {
      event.eKind = SSessionEvent::kButtonDown;
      read.push_back(event);
    }
    if (name == "up" || name == "click") {
      event.eKind = SSessionEvent::kButtonUp;
      read.push_back(event);
    }
  }
  events = std::move(read);
  return true;
}

void PrepareScriptedSessionSound() {
  const char* script = std::getenv("VORNA_TEST_SESSION");
  if (script != nullptr && *script != '\0') XxxDSoundSetStepped(true);
}

int StartScriptedSession() {
  const char* script = std::getenv("VORNA_TEST_SESSION");
  if (script == nullptr || *script == '\0' || g_pSession != nullptr) return 0;
  // Test settings of the frames: "shots" draws only the frames of the
  // pictures; a pace of n ms makes each pass last at least that long.
  const char* draw = std::getenv("VORNA_TEST_SESSION_DRAW");
  const char* pace = std::getenv("VORNA_TEST_SESSION_PACE");
  long paceMs = 0;
  if ((draw != nullptr && *draw != '\0' && std::strcmp(draw, "shots") != 0 && std::strcmp(draw, "all") != 0) ||
      (pace != nullptr && *pace != '\0' && !ParseNumber(pace, 1000, paceMs))) {
    std::fprintf(stderr, "%s: scripted session: VORNA_TEST_SESSION_DRAW is \"shots\" or \"all\", "
                 "VORNA_TEST_SESSION_PACE 0 to 1000 ms\n", VornaShortName());
    XxxDSoundSetStepped(false);
    return 1;
  }
  const char* record = std::getenv("VORNA_TEST_SESSION_OUT");
  auto* session = new CScriptedSession;
  std::string error;
  const char* sounds = std::getenv("VORNA_TEST_SESSION_SOUNDS");
  if (!session->Open(script, record != nullptr && *record != '\0' ? record : "Session.txt", error) ||
      (sounds != nullptr && *sounds != '\0' && !session->OpenSoundLog(sounds, error))) {
    std::fprintf(stderr, "%s: scripted session: %s\n", VornaShortName(), error.c_str());
    delete session;
    XxxDSoundSetStepped(false);
    return 1;
  }
  session->SetFrames(draw != nullptr && std::strcmp(draw, "shots") == 0, static_cast<DWORD>(paceMs));
  g_pSession = session;
  session->Install();
  return 0;
}

bool IsScriptedSessionRunning() { return g_pSession != nullptr; }

DWORD GetScriptedSessionPass() { return g_dwSessionPass.load(); }

void ScriptedSessionAfterFrame() {
  if (g_pSession != nullptr) g_pSession->AfterFrame();
}

void StopScriptedSession() {
  if (g_pSession == nullptr) return;
  g_pSession->Stop();
  delete g_pSession;
  g_pSession = nullptr;
}
