/*
 * Runs a preview of in-game movies from files in the current folder. The startup step lets Init
 * collect the camera files, FindScenario pick a scenario and any error end the program;
 * CreateIngameMoviePreviewGame later starts a game from that scenario. StartCapture sizes the
 * interface window and tells the device which rows to record. Calls to the interface and device go
 * through an IIngameMoviePreviewCalls object that can be replaced, and the shared state lives in
 * g_IngameMoviePreview.
 */
#include "game/periphery/IngameMoviePreview.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors/XxxLog.h"
#include "engine/device/W3Device.h"
#include "files/Console.h"
#include "files/FileMemory.h"
#include "files/PackArchiveReader.h"
#include "game/interface/MapView.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/startup/Shutdown.h"
#include "game/startup/StartupState.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "platform/win32/Win32FileSearch.h"

CIngameMoviePreview g_IngameMoviePreview;

namespace {

IIngameMoviePreviewCalls g_DefaultPreviewCalls;

// The names of the current folder's files that match the pattern, in
// ascending order of their bytes.
std::vector<std::string> FindPreviewFiles(const char* pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  const std::string search = std::string(".\\") + pattern;
  HANDLE handle = FindFirstFileA(search.c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileA has already filled data with the first match, so the test comes at the end of
  // the loop.
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.emplace_back(data.cFileName);
  } while (FindNextFileA(handle, &data));
  FindClose(handle);
  // The search gives no dependable order. Sorting makes the first name, which Init and
  // FindScenario pick, the same on every run.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
  return names;
}

bool IsPreviewDigit(char c) { return c >= '0' && c <= '9'; }

// 3D object files read whole through the preview's folder reader. The
// records stay with the source (the objects keep pointing at them) and are
// freed with it.
class CPreviewObjectSource : public CResourceSource {
 public:
  // The reader is not owned and must outlive the source.
  explicit CPreviewObjectSource(CFileArchive* reader) : m_pReader(reader) {}
  ~CPreviewObjectSource() override {
    for (const std::unique_ptr<SResourceData>& record : m_Records) XxxFileFree(record->data);
  }
  bool Exists(const char* name) override { return name != nullptr && *name != 0 && m_pReader->FileExists(name); }
  // Each call reads the file anew and adds a record, even for a name opened before. A missing
  // file, a failed read and an exception all give null.
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    DWORD size = 0;
    void* bytes = nullptr;
    try {
      bytes = m_pReader->ReadFile(name, &size);
    } catch (...) {
      bytes = nullptr;
    }
    if (bytes == nullptr) return nullptr;
    auto record = std::make_unique<SResourceData>();
    record->data = static_cast<BYTE*>(bytes);
    record->size = static_cast<int>(size);
    record->references = 1;
    m_Records.push_back(std::move(record));
    // The records are held by pointer, so this address stays valid when the vector grows.
    return m_Records.back().get();
  }

 private:
  CFileArchive* m_pReader;
  std::vector<std::unique_ptr<SResourceData>> m_Records;
};

}  // namespace

void IIngameMoviePreviewCalls::SetResolution(int width, int height, bool fullScreen) {
  if (g_pGui != nullptr) GuiSetResolution(width, height, fullScreen);
}

// Both sizes are 0 without a desktop; IngameMovieCaptureBand then gives a band of 0 rows.
void IIngameMoviePreviewCalls::GetDesktopSize(int* width, int* height) {
  *width = 0;
  *height = 0;
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (desktop == nullptr) return;
  // The client rectangle holds its last row and column; the object
  // rectangle of a desktop the resolution has set reaches one past them.
  const SRect& r = desktop->GetClientRect();
  *width = r.right - r.left + 1;
  *height = r.bottom - r.top + 1;
}

void IIngameMoviePreviewCalls::SetInterfaceWindowSize(int width, int height) {
  if (g_pMapView == nullptr) return;
  const SRect& r = g_pMapView->GetObjectRect();
  // The right and bottom edges are inclusive: a width of 640 from left 0 ends at 639.
  g_pMapView->SetObjectRect(r.left, r.top, r.left + width - 1, r.top + height - 1);
}

void IIngameMoviePreviewCalls::SetInterfaceWindowRect(int left, int top, int right, int bottom) {
  if (g_pMapView != nullptr) g_pMapView->SetObjectRect(left, top, right, bottom);
}

void IIngameMoviePreviewCalls::HideHud() { ui::globals::HideHud(); }

void IIngameMoviePreviewCalls::SetDeviceCapture(const char* folder, int firstRow, int rowCount) {
  if (g_pGui != nullptr && g_pGui->m_pDevice != nullptr) g_pGui->m_pDevice->SetCapture(folder, firstRow, rowCount);
}

// The text lies in one static buffer that the next call overwrites, so a caller that needs it
// longer must copy it. If getcwd fails, for instance because the path is too long, only the
// backslash is left.
const char* GetCurrentFolder() {
  static char s_szFolder[258];
  char folder[257];
  if (getcwd(folder, sizeof(folder)) == nullptr) folder[0] = 0;
  std::snprintf(s_szFolder, sizeof(s_szFolder), "%s\\", folder);
  return s_szFolder;
}

// Gives the height of the recorded band and centres it. For 640 x 480: 480 x 480 / (0.8 x 640) =
// 450, times 0.703125 is 316.4, so 316 rows from row (480 - 316) / 2 = 82. A width of 0 skips the
// division.
void IngameMovieCaptureBand(int width, int height, int* top, int* rows) {
  const double h = height;
  const double w = width;
  const double band = w > 0.0 ? h * h / (0.8 * w) * 0.703125 + 0.00048876 : 0.0;
  *rows = static_cast<int>(std::nearbyint(band));
  *top = (height - *rows) / 2;
}

CIngameMoviePreview::CIngameMoviePreview() = default;
CIngameMoviePreview::~CIngameMoviePreview() = default;

IIngameMoviePreviewCalls& CIngameMoviePreview::Calls() {
  return m_pCalls != nullptr ? *m_pCalls : g_DefaultPreviewCalls;
}

// Puts back the state before Init, with camera number -1. A replaced calls object stays installed.
void CIngameMoviePreview::Reset() {
  m_bOn = false;
  m_iCameraNumber = -1;
  m_strError.clear();
  m_strPrefix.clear();
  m_strCaptureFolder.clear();
  m_bScenarioPreview = false;
  m_CameraFiles.clear();
  m_strScenario.clear();
  // The object source holds a plain pointer to the file reader, so it is freed first.
  m_pObjectSource.reset();
  m_pFileReader.reset();
}

// Made on first use with the folder that is current then; a later change of folder has no effect
// until Reset.
CFileArchive* CIngameMoviePreview::GetFileReader() {
  if (m_pFileReader == nullptr) m_pFileReader = std::make_unique<CFolderArchive>(GetCurrentFolder());
  return m_pFileReader.get();
}

CResourceSource* CIngameMoviePreview::GetObjectSource() {
  if (m_pObjectSource == nullptr) m_pObjectSource = std::make_unique<CPreviewObjectSource>(GetFileReader());
  return m_pObjectSource.get();
}

// Messages pile up, one per line, so that the startup step can report all of them at once.
void CIngameMoviePreview::AddError(const std::string& message) {
  m_strError += kErrorHead;
  m_strError += message;
  m_strError += "\n";
}

// The first camera file in byte order sets the five-character prefix. Files that share it join the
// list, others are reported as errors. Without a camera file the preview stays off.
void CIngameMoviePreview::Init() {
  const std::vector<std::string> names = FindPreviewFiles(kCameraPattern);
  if (names.empty()) {
    AddError(kNoCamera);
    return;
  }
  m_bOn = true;
  m_strPrefix = names.front().substr(0, 5);
  m_CameraFiles.push_back(names.front());
  std::string ambiguous = kAmbiguous;
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (names[i].compare(0, 5, m_strPrefix) == 0 && names[i].size() >= m_strPrefix.size()) {
      m_CameraFiles.push_back(names[i]);
      continue;
    }
    ambiguous += names[i];
    AddError(ambiguous);
  }
  // Characters 3 and 4 of the prefix; anything but two digits reads as 0.
  m_iCameraNumber = m_strPrefix.size() == 5 && IsPreviewDigit(m_strPrefix[3]) && IsPreviewDigit(m_strPrefix[4])
                        ? (m_strPrefix[3] - '0') * 10 + (m_strPrefix[4] - '0')
                        : 0;
}

// Takes the first scenario file in byte order. While the preview is off the result is empty and no
// error is added.
void CIngameMoviePreview::FindScenario(std::string& scenario) {
  scenario.clear();
  if (!m_bOn) return;
  const std::vector<std::string> names = FindPreviewFiles("*.scn");
  if (names.empty()) {
    AddError(kNoScenario);
    return;
  }
  scenario = names.front();
  m_strScenario = scenario;
}

void CIngameMoviePreview::SetScenarioPreview() {
  m_iCameraNumber = 3;
  m_bScenarioPreview = true;
}

// A folder is only remembered here; StartCapture passes it on to the device.
void CIngameMoviePreview::SetCaptureFolder(const char* folder) {
  if (folder != nullptr) {
    m_strCaptureFolder = folder;
    return;
  }
  Calls().SetDeviceCapture("", 0, 0);
}

void CIngameMoviePreview::StartCapture() {
  if (!m_bOn || m_strCaptureFolder.empty()) return;
  IIngameMoviePreviewCalls& calls = Calls();
  // The resolution comes first, because the desktop size read below decides the band.
  calls.SetResolution(640, 480, false);
  calls.SetInterfaceWindowSize(640, 480);
  calls.HideHud();
  int width = 0;
  int height = 0;
  calls.GetDesktopSize(&width, &height);
  int top = 0;
  int rows = 0;
  IngameMovieCaptureBand(width, height, &top, &rows);
  // The window reaches one row past the band on both sides. At 640 x 480 with top 82 and 316 rows
  // it spans rows 81 to 398.
  calls.SetInterfaceWindowRect(0, top - 1, width - 1, rows + top);
  // The device names its frames by a prefix: they go into the folder.
  std::string prefix = m_strCaptureFolder;
  // back() needs a character; the test for an empty folder at the start ensures one.
  if (prefix.back() != '\\' && prefix.back() != '/') prefix += '\\';
  calls.SetDeviceCapture(prefix.c_str(), top - 1, rows);
}

void InitIngameMoviePreviewStep(const SStartupCommandLine& commandLine) {
  CIngameMoviePreview& preview = g_IngameMoviePreview;
  if (commandLine.bIngameTool) preview.Init();
  // Has to follow Init, which would replace the fixed camera number 3 with the one from the file
  // names.
  if (commandLine.bPreviewSettings) preview.SetScenarioPreview();
  if (commandLine.szCaptureFolder[0] != 0) preview.SetCaptureFolder(commandLine.szCaptureFolder);
  std::string scenario;
  preview.FindScenario(scenario);
  // Any error collected so far ends the startup. The text is flushed first so that it is not lost
  // when the program stops.
  if (!preview.GetErrorText().empty()) {
    std::fputs(preview.GetErrorText().c_str(), stderr);
    std::fflush(stderr);
    XxxLogText(preview.GetErrorText().c_str());
    StartupTerminate(0);
  }
  if (!preview.IsOn() || g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable("g_Scenario");
  if (index > 0) g_pConsole->SetVariableText(index, scenario.c_str());
}

// ToolOff means that there is no preview to play and the caller has no error to show. On Failed
// the code is in failure, if given, and the message has already gone to stderr and the log.
EIngameMovieGame CreateIngameMoviePreviewGame(DWORD* failure) {
  if (failure != nullptr) *failure = XXX_OK;
  const CIngameMoviePreview& preview = g_IngameMoviePreview;
  if (!preview.IsOn() || preview.GetScenario().empty()) return EIngameMovieGame::ToolOff;
  // The scenario lies in the current folder, not in the data set.
  const std::string path = std::string(GetCurrentFolder()) + preview.GetScenario();
  DWORD result = g_GameControl.InitGame(true, false);
  // Skipped when InitGame failed, so result keeps the first error.
  if (!XxxFailed(result)) result = g_GameControl.CreateGame(path.c_str(), nullptr, -1, -1, nullptr);
  if (XxxFailed(result)) {
    if (failure != nullptr) *failure = result;
    char text[400];
    std::snprintf(text, sizeof(text), "%sThe scenario %s cannot be played (0x%08x).\n", CIngameMoviePreview::kErrorHead,
                  preview.GetScenario().c_str(), static_cast<unsigned>(result));
    std::fputs(text, stderr);
    std::fflush(stderr);
    XxxLogText(text);
    return EIngameMovieGame::Failed;
  }
  // Done only once the game exists, since the slots come from its scenario.
  CPlayer::TakeScenarioSlots();
  return EIngameMovieGame::Created;
}
