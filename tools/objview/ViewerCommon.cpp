/*
 * Turns command-line text into checked values and runs one viewing session from window to picture.
 * The parsers write their outputs only after the whole text has passed, and ViewerParseOptions
 * hands options to the tool's handler. In a session, Open has to succeed before an object is
 * loaded, a light placed or a screenshot requested, since these go through m_pDevice. Failed steps
 * print their reason and answer with a status; whatever was already made waits for the destructor.
 */
#include "tools/objview/ViewerCommon.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3DeviceResults.h"
#include "engine/objects/W3Object.h"
#include "files/FileUtils.h"
#include "gamedata/tables/GameData.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Windows.h"

namespace {

LRESULT ViewerIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The file's time of last writing; none when there is no file.
std::optional<std::filesystem::file_time_type> ViewerFileTime(const std::string& path) {
  std::error_code error;
  // The overload with an error code does not throw, so a failure of another kind also counts as no
  // time.
  const auto time = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  return time;
}

// A folder given on the command line, ending in a separator.
std::string ViewerFolderOf(const std::string& folder) {
  // The folder must not be empty, because back() needs a character; LoadObject handles the empty
  // one itself. "Data" becomes "Data/", while "Data\" stays as it is.
  return folder.back() == '/' || folder.back() == '\\' ? folder : folder + '/';
}

}  // namespace

bool ViewerParseFloat(const char* pszText, float fLimit, float* pValue) {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(pszText, &end);
  // Rejects empty text, trailing characters, overflow such as "1e50", and the "nan" and "inf" that
  // strtof itself accepts. The limit applies to the size, so with 360 both -360 and 360 pass.
  if (end == pszText || *end != '\0' || errno != 0 || !std::isfinite(value) || std::fabs(value) > fLimit) return false;
  *pValue = value;
  return true;
}

bool ViewerParseWhole(const char* pszText, long lowest, long highest, long* pValue) {
  char* end = nullptr;
  // strtol reports an overflow only through errno, which it never resets, so an old value has to
  // be cleared first. Base 10 makes "0x10" stop at the "x" and fail as trailing text.
  errno = 0;
  const long value = std::strtol(pszText, &end, 10);
  if (end == pszText || *end != '\0' || errno != 0 || value < lowest || value > highest) return false;
  *pValue = value;
  return true;
}

bool ViewerParseSize(const char* pszText, int iLimit, int* pWidth, int* pHeight) {
  const char* x = std::strchr(pszText, 'x');
  if (x == nullptr) return false;
  // Splits at the first "x": "640x480" gives "640" and "480", while "640x480x2" leaves "480x2" for
  // the height, which fails. The int limit also keeps the later casts in range.
  const std::string width(pszText, x);
  long w = 0;
  long h = 0;
  if (!ViewerParseWhole(width.c_str(), 1, iLimit, &w) || !ViewerParseWhole(x + 1, 1, iLimit, &h)) return false;
  *pWidth = static_cast<int>(w);
  *pHeight = static_cast<int>(h);
  return true;
}

bool ViewerParseOptions(int argc, const char* const* argv, bool* pDraws,
                        const std::function<EViewerOption(const std::string& option, const char* value)>& handle,
                        std::string* pWhy) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "-draws") {
      *pDraws = true;
      continue;
    }
    // An option at the end of the line is reported as lacking a value before the handler sees it,
    // even if its name is unknown.
    if (i + 1 >= argc) {
      *pWhy = option + " needs a value";
      return false;
    }
    // The next argument is taken whatever it looks like, so a "-draws" standing after another
    // option is that option's value and sets nothing.
    const char* value = argv[++i];
    const EViewerOption outcome = handle(option, value);
    if (outcome == EViewerOption::Unknown) {
      *pWhy = "unknown option " + option;
      return false;
    }
    if (outcome == EViewerOption::Bad) {
      *pWhy = "bad value for " + option + ": \"" + value + "\"";
      return false;
    }
  }
  return true;
}

CViewerSession::~CViewerSession() {
  // Goes backwards through what was made: the object needs its device, and the device goes before
  // the display and window it was created with. The null checks cover a session whose Open stopped
  // half way.
  if (m_pObject != nullptr) m_pDevice->ReleaseObject(m_pObject);
  if (m_pDevice != nullptr) {
    m_pDevice->Shutdown();
    delete m_pDevice;
  }
  m_Display.Release();
  if (m_hWindow != nullptr) DestroyWindow(m_hWindow);
}

int CViewerSession::Failed(const char* pszWhat, const std::string& name, DWORD code) const {
  // The width of 10 includes the "0x", so a code prints as 0x8004880d. An empty name also drops
  // the space before it.
  std::fprintf(stderr, "%s: %s%s%s [%#010x: %s]\n", m_pszTool, pszWhat, name.empty() ? "" : " ", name.c_str(),
               static_cast<unsigned>(code), XxxGetErrorText(code));
  return 1;
}

int CViewerSession::Open(const std::string& backend, int width, int height) {
  if (!XxxChooseD3DBackend(backend.empty() ? nullptr : backend.c_str(), &m_Backend)) {
    std::fprintf(stderr, "%s: the backend \"%s\" is not built in\n", m_pszTool, backend.c_str());
    return 1;
  }
  m_hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, width, height}, ViewerIgnoreMessages);
  if (m_hWindow == nullptr) return Failed("cannot make the window", "", XXX_E_OUTOFMEMORY);
  SW3DisplaySettings settings{};
  DWORD result = m_Display.Init(TRUE);
  if (result != XXX_OK) return Failed("cannot open the display", "", result);
  result = m_Display.FillPresentParams(width, height, 32, TRUE, m_hWindow, &settings);
  if (result != XXX_OK) return Failed("no display mode for the window", "", result);
  // Added after FillPresentParams has filled the settings and before CreateDevice reads them.
  settings.dwFlags |= W3_DISPLAY_LOCKABLE;
  result = m_Display.CreateDevice(&settings, &m_pDevice);
  if (result != XXX_OK) return Failed("cannot create the device", "", result);
  return 0;
}

int CViewerSession::LoadObject(const std::string& dataFolder, const std::string& name, bool withFallback) {
  // The data folder's archives; a broken one throws with its code.
  const std::string folder = dataFolder.empty() ? XxxGameDataFolder(0, nullptr) : ViewerFolderOf(dataFolder);
  m_Root.SetRoot(folder.c_str());
  // The name is passed on as given; only the folder is adjusted. The fallback is the same m_Root,
  // so it has to be rooted before this call.
  const DWORD result = m_pDevice->LoadObject(&m_pObject, &m_Root, name.c_str(), true, 0, false,
                                             withFallback ? &m_Root : nullptr);
  if (result != XXX_OK) return Failed("cannot load", name, result);
  return 0;
}

DWORD CViewerSession::PlaceLight() {
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
  light.Specular = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
  light.Ambient = D3DCOLORVALUE{0.35f, 0.35f, 0.35f, 1.0f};
  const float x = 0.5f;
  const float y = -0.75f;
  const float z = 0.45f;
  // Scales the direction to length 1: the squares add up to 1.015, the length is about 1.0075, and
  // the direction becomes about (0.496, -0.744, 0.447).
  const float length = std::sqrt(x * x + y * y + z * z);
  light.Direction = D3DVECTOR{x / length, y / length, z / length};
  IDirect3DDevice9* d3d = m_pDevice->GetD3DDevice();
  HRESULT hr = d3d->SetLight(0, &light);
  // The light is switched on only once it has been set; the first failure of the two calls is the
  // one mapped to an engine code.
  if (SUCCEEDED(hr)) hr = d3d->LightEnable(0, TRUE);
  return FAILED(hr) ? W3MapD3DError(hr) : XXX_OK;
}

void CViewerSession::PlaceCamera(float distance, float pitch, float yaw) {
  m_Camera.m_bLimitsEnabled = FALSE;
  m_Camera.SetPosition(0.0f, 0.0f, 0.0f);
  m_Camera.SetAngles(pitch, yaw);
  m_Camera.SetDistance(distance);
  // The planes follow the distance, so the origin stays between them at any positive distance: 10
  // gives 0.1 and 100.
  m_Camera.SetClipPlanes(distance / 100.0f, distance * 10.0f);
}

void CViewerSession::RequestShot(const std::string& path) {
  m_strShotPath = XxxHostPath(path.c_str());
  // Must be taken before the request, since an older file of the same name would otherwise pass
  // for the new one. The check uses the host's form of the path, the device gets the path as
  // given.
  m_ShotBefore = ViewerFileTime(m_strShotPath);
  m_pDevice->RequestScreenshot(path.c_str());
}

bool CViewerSession::ShotWritten() const {
  const auto after = ViewerFileTime(m_strShotPath);
  // With no file before, any file now counts, because an empty optional differs from every time. A
  // file that was there must have a changed time.
  return after && after != m_ShotBefore;
}

void CViewerSession::PrintDraws() {
  for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::DrawIndexedPrimitive")) {
    std::printf("%s\n", call.Text().c_str());
  }
}

std::size_t ViewerLogReportEnd(const std::string& text) {
  // The date's line and "System Information" open the report; its last
  // entry is the computer's name, followed by an empty line.
  const std::size_t first = text.find('\n');
  // Each return of 0 means that no report was recognised, so PrintLog prints the text from its
  // start.
  if (first == std::string::npos) return 0;
  std::size_t next = first + 1;
  while (next < text.size() && (text[next] == '\r' || text[next] == '\n')) ++next;
  if (text.compare(next, 18, "System Information") != 0) return 0;
  // The leading line break ties the match to the start of a line. The result points at that break,
  // which is why the search for the line's end starts one further on.
  const std::size_t name = text.find("\n  Computer Name: ", next);
  if (name == std::string::npos) return 0;
  std::size_t end = text.find('\n', name + 1);
  // The name's line is the last and unfinished, so the whole text is the report and nothing is
  // left to print.
  if (end == std::string::npos) return text.size();
  ++end;
  while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
  return end;
}

void CViewerSession::PrintLog(const char* pszTool) {
  const std::string text = XxxMainLogText();
  std::size_t start = ViewerLogReportEnd(text);
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // Empty lines are skipped. For "a\n\nb" the loop prints "a", finds start and end both at 2,
    // then prints "b" and leaves with start at 5, past the size of 4.
    if (end > start) {
      std::fprintf(stderr, "%s: log: %.*s\n", pszTool, static_cast<int>(end - start), text.data() + start);
    }
    start = end + 1;
  }
}
