#include "files/MeasureCommands.h"

#include <string>

#include "core/system/MeasureSystem.h"
#include "files/Console.h"
#include "files/DebugMonitor.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr LONG kPanelX = 25;
constexpr LONG kPanelY = 100;
constexpr LONG kPanelWidth = 1200;
constexpr LONG kPanelHeight = 700;
// The key the panel leaves to the program's own command.
constexpr DWORD kPauseKey = 19;
constexpr const char* kPauseCommand = "Pause";

using MeasurePanelAction = void (CMeasureDisplay::*)();

// The system a command was registered with, while it is still the one in
// use (a command left behind by a system that went does nothing).
CMeasureSystem* PanelOf(void* userData) {
  auto* system = static_cast<CMeasureSystem*>(userData);
  return system != nullptr && system == g_pMeasureSystem ? system : nullptr;
}

DWORD RunPanelAction(void* userData, MeasurePanelAction action) {
  if (CMeasureSystem* system = PanelOf(userData)) (system->*action)();
  return 0;
}

DWORD MeasureKeyUp(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::CursorUp); }
DWORD MeasureKeyDown(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::CursorDown); }
DWORD MeasureKeyLeft(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::CursorLeft); }
DWORD MeasureKeyRight(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::CursorRight); }
DWORD MeasureKeyTimeUp(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::IntervalUp); }
DWORD MeasureKeyTimeDown(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::IntervalDown); }
DWORD MeasureKeyDisplayType(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::ToggleDisplayType); }
// No entry is ever highlighted and no measure has a select callback.
DWORD MeasureKeySelectItem(int, const char**, void*) { return 0; }
DWORD MeasureKeyLocking(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::ToggleLocking); }
DWORD MeasureKeyMeasureDetails(int, const char**, void* data) {
  return RunPanelAction(data, &CMeasureDisplay::ToggleMeasureDetails);
}
DWORD MeasureKeyDetails(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::ToggleCounters); }
DWORD MeasureKeyCpuPercent(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::ToggleCpuPercent); }
DWORD MeasureKeySelected(int, const char**, void* data) { return RunPanelAction(data, &CMeasureDisplay::ToggleGraphMark); }

constexpr PFNCONSOLECOMMAND kKeyHandlers[MEASURE_KEY_COMMAND_COUNT] = {
    MeasureKeyUp,        MeasureKeyDown,      MeasureKeyLeft,           MeasureKeyRight,   MeasureKeyTimeUp,     MeasureKeyTimeDown, MeasureKeyDisplayType,
    MeasureKeySelectItem, MeasureKeyLocking, MeasureKeyMeasureDetails, MeasureKeyDetails, MeasureKeyCpuPercent, MeasureKeySelected};

void ClearPanelLine(CMeasureSystem* system) {
  if (g_pDebugMonitor != nullptr && system->GetPanelLine() != 0)
    g_pDebugMonitor->PrintLine(system->GetPanelLine(), "%s", " ");
}

void RemoveKeyCommands(CConsole* console) {
  for (const SMeasureKeyCommand& command : g_aMeasureKeyCommands) console->RemoveCommand(command.name);
}

void AddKeyCommands(CConsole* console, CMeasureSystem* system) {
  CBindGroup* group = console->CreateBindGroup(MEASURE_BIND_GROUP, nullptr);
  console->BeginDefaultBinds();
  for (int i = 0; i < MEASURE_KEY_COMMAND_COUNT; ++i) {
    const SMeasureKeyCommand& command = g_aMeasureKeyCommands[i];
    console->RegisterCommand(command.name, kKeyHandlers[i], system, CONSOLE_FLAG_TESTER, nullptr);
    if (group != nullptr) console->Bind(command.virtualKey, BIND_PRESS, group, "%s", command.name);
  }
  if (group != nullptr) console->Bind(kPauseKey, BIND_PRESS, group, "%s", kPauseCommand);
  console->EndDefaultBinds();
  if (group != nullptr) system->SetPreviousGroup(console->PushBindGroup(group));
}

DWORD ShowMeasuresCommand(int, const char**, void* userData) {
  CMeasureSystem* system = PanelOf(userData);
  if (system == nullptr) return 0;
  if (system->IsShown()) {
    system->SetShown(false);
    ClearPanelLine(system);
  } else {
    system->Show(MEASURE_MODE_SUMMARY);
  }
  return 0;
}

DWORD ToggleMeasuresCommand(int argc, const char** argv, void* userData) {
  CMeasureSystem* system = PanelOf(userData);
  if (system == nullptr) return 0;
  if (system->IsShown()) {
    system->SetShown(false);
    ClearPanelLine(system);
    if (g_pConsole != nullptr) {
      RemoveKeyCommands(g_pConsole);
      if (CBindGroup* group = g_pConsole->FindBindGroup(MEASURE_BIND_GROUP)) g_pConsole->PopBindGroup(group);
    }
    return 0;
  }
  CMeasure* displayRoot = argc >= 2 && argv != nullptr ? system->FindByName(argv[1]) : nullptr;
  system->SetDisplayRoot(displayRoot);
  if (displayRoot != nullptr && displayRoot->GetChildren().GetCount() > 0)
    system->SetCursorPath(static_cast<CMeasure*>(displayRoot->GetChildren().GetHead()));
  if (system->GetCursor() == nullptr && system->GetRoot() != nullptr) {
    if (auto* first = static_cast<CMeasure*>(system->GetRoot()->GetChildren().GetHead())) system->SetCursorPath(first);
  }
  system->Show(MEASURE_MODE_TREE);
  if (g_pConsole != nullptr) AddKeyCommands(g_pConsole, system);
  if (system->GetMainLoop() != nullptr) system->GetMainLoop()->SetOpen(true);
  return 0;
}

DWORD PrintMeasureLogCommand(int, const char**, void* userData) {
  if (CMeasureSystem* system = PanelOf(userData)) system->PrintLog();
  return 0;
}

// The panel text cut at the last whole line that fits the monitor's buffer.
const char* FitMonitor(const std::string& text, std::string& cut) {
  constexpr std::size_t kRoom = CDebugMonitor::kPrintBufferSize - 1;
  if (text.size() <= kRoom) return text.c_str();
  const std::size_t end = text.rfind('\n', kRoom - 1);
  cut.assign(text, 0, end == std::string::npos ? kRoom : end + 1);
  return cut.c_str();
}

}  // namespace

const SMeasureKeyCommand g_aMeasureKeyCommands[MEASURE_KEY_COMMAND_COUNT] = {
    {"g_DbgMeasureSystemUp", 38},
    {"g_DbgMeasureSystemDown", 40},
    {"g_DbgMeasureSystemLeft", 37},
    {"g_DbgMeasureSystemRight", 39},
    {"g_DbgMeasureSystemTimeUp", 107},
    {"g_DbgMeasureSystemTimeDown", 109},
    {"g_DbgMeasureSystemToggleDisplayType", 106},
    {"g_DbgMeasureSystemSelectItem", 101},
    {"g_DbgMeasureSystemToggleDisplayLocking", 111},
    {"g_DbgMeasureSystemToggleMeasureDetails", 110},
    {"g_DbgMeasureSystemToggleDetails", 96},
    {"g_DbgMeasureSystemToggleCPUPercent", 8},
    {"g_DbgMeasureSystemToggleSelected", 32},
};

DWORD MeasureRegisterCommands(CConsole* console, CMeasureSystem* system) {
  if (console == nullptr || system == nullptr) return CONSOLE_E_BADARG;
  DWORD result = console->RegisterCommand("ShowMeasures", ShowMeasuresCommand, system, CONSOLE_FLAG_TESTER, nullptr);
  if ((result & 0x80000000u) != 0) return result;
  result = console->RegisterCommand("ToggleMeasures", ToggleMeasuresCommand, system, CONSOLE_FLAG_TESTER, nullptr);
  if ((result & 0x80000000u) != 0) return result;
  return console->RegisterCommand("PrintMeasureLog", PrintMeasureLogCommand, system, CONSOLE_FLAG_TESTER, nullptr);
}

void MeasureRemoveCommands(CConsole* console) {
  if (console == nullptr) return;
  for (const char* name : {"ShowMeasures", "ToggleMeasures", "PrintMeasureLog"}) console->RemoveCommand(name);
  RemoveKeyCommands(console);
}

void CMeasureSystem::InitDisplay() {
  if (g_pDebugMonitor != nullptr && panelLine == 0)
    panelLine = g_pDebugMonitor->CreateLine(kPanelX, kPanelY, kPanelWidth, kPanelHeight);
  if (g_pConsole != nullptr) MeasureRegisterCommands(g_pConsole, this);
}

void CMeasureSystem::Display() {
  if (shown == 0 || frozen != 0) return;
  CMeasure* measure = measureDisplay;
  if (measure != nullptr) measure->Start();
  if (++displayCounter == 0) displayCounter = 1;
  const DWORD interval = sinceReset != 0 ? GetTickCount() - GetResetTime() : displayInterval;
  BuildPanel(panelText, mode == MEASURE_MODE_SUMMARY ? 1000 : interval);
  if (g_pDebugMonitor != nullptr && panelLine != 0) {
    std::string cut;
    g_pDebugMonitor->PrintLine(panelLine, "%s", FitMonitor(panelText, cut));
  }
  if (measure != nullptr) measure->Stop(1);
}
