/*
 * Simulates the user's pointer and keys on the window that shows a record, and saves that window's
 * screen picture as a TGA file. The functions that take a record find its surface through
 * SurfacePoint, and the input functions end in XxxDesktopSettle, so that the records have had time
 * to handle the input when they return. Nothing is kept between calls.
 */
#include "platform/wx/WxTestInput.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdio>
#include <vector>

#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxScreen.h"
#include "platform/wx/WxWindows.h"

namespace {
namespace wxtestinput {

// The surface of the record's top-level window and the record's client
// point in it; null when the presenter shows none.
wxWindow* SurfacePoint(HWND record, int x, int y, wxPoint* at) {
  wxWindow* frame = XxxWxWindowOf(record);
  if (frame == nullptr || frame->GetChildren().empty() || !frame->IsShown()) return nullptr;
  // The record's frame makes its surface before its other children, so the surface is the first
  // child.
  wxWindow* surface = frame->GetChildren().front();
  // The surface covers the root record's client area, so a child's point goes by way of the
  // screen: (5, 6) in a child whose client area starts at (30, 40) in the root becomes (35, 46).
  POINT point{x, y};
  ClientToScreen(record, &point);
  HWND top = GetAncestor(record, GA_ROOT);
  if (top == nullptr || !ScreenToClient(top, &point)) return nullptr;
  const wxSize size = surface->GetClientSize();
  // The right and bottom edges are outside: in a surface 200 wide, x may be 199 but not 200.
  if (point.x < 0 || point.y < 0 || point.x >= size.x || point.y >= size.y) return nullptr;
  *at = wxPoint(point.x, point.y);
  return surface;
}

}  // namespace wxtestinput
}  // namespace

// Each round empties the records' queue and then lets the toolkit run, which may post to that
// queue again. The pump after the loop handles what the last round brought, and runs even for 0
// rounds.
void XxxDesktopSettle(int rounds) {
  for (int round = 0; round < rounds; ++round) {
    XxxTestPumpMessages();
    XxxRunPumpWait(5);
  }
  XxxTestPumpMessages();
}

bool XxxDesktopClick(HWND record, int x, int y) {
  wxPoint at;
  wxWindow* surface = wxtestinput::SurfacePoint(record, x, y, &at);
  if (surface == nullptr) return false;
  wxUIActionSimulator simulator;
  simulator.MouseMove(surface->ClientToScreen(at));
  // The move has to come through before the press, so that the press finds the pointer already
  // over the surface.
  XxxDesktopSettle(2);
  simulator.MouseClick();
  XxxDesktopSettle();
  return true;
}

bool XxxDesktopMovePointer(HWND record, int x, int y) {
  wxPoint at;
  wxWindow* surface = wxtestinput::SurfacePoint(record, x, y, &at);
  if (surface == nullptr) return false;
  wxUIActionSimulator simulator;
  simulator.MouseMove(surface->ClientToScreen(at));
  XxxDesktopSettle();
  return true;
}

bool XxxDesktopPointerOnScreen(int* x, int* y) {
  if (x == nullptr || y == nullptr || wxTheApp == nullptr) return false;
  const wxPoint at = wxGetMousePosition();
  *x = at.x;
  *y = at.y;
  return true;
}

bool XxxDesktopMovePointerOnScreen(int x, int y) {
  if (wxTheApp == nullptr) return false;
  wxUIActionSimulator simulator;
  simulator.MouseMove(wxPoint(x, y));
  XxxDesktopSettle();
  return true;
}

bool XxxDesktopType(HWND record, const char* text) {
  if (text == nullptr) return false;
  // The whole text is checked before the first key, so a refused text leaves nothing half typed.
  // Bytes above 0x7E fail whether char is signed (negative, below 0x20) or not.
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < 0x20 || *c > 0x7E) return false;
  }
  RECT client{};
  GetClientRect(record, &client);
  wxPoint at;
  wxWindow* surface = wxtestinput::SurfacePoint(record, client.right / 2, client.bottom / 2, &at);
  if (surface == nullptr) return false;
  wxUIActionSimulator simulator;
  simulator.MouseMove(surface->ClientToScreen(at));
  // Both focuses are needed: the toolkit's brings the key events to the surface, the records'
  // decides which record gets them.
  surface->SetFocus();
  SetFocus(record);
  XxxDesktopSettle(2);
  for (const char* c = text; *c != '\0'; ++c) {
    simulator.Char(*c, (*c >= 'A' && *c <= 'Z') ? wxMOD_SHIFT : wxMOD_NONE);
    XxxDesktopSettle(1);
  }
  XxxDesktopSettle();
  return true;
}

bool XxxDesktopScreenshot(HWND record, const char* path) {
  if (path == nullptr) return false;
  wxPoint at;
  // The point (0, 0) serves only to find the surface; a hidden window ends here.
  wxWindow* surface = wxtestinput::SurfacePoint(GetAncestor(record, GA_ROOT), 0, 0, &at);
  if (surface == nullptr) return false;
  wxPoint corner = surface->ClientToScreen(wxPoint(0, 0));
  wxSize size = surface->GetClientSize();
  // A frame's menu bar above the client area is in the picture too.
  if (auto* frame = dynamic_cast<wxFrame*>(XxxWxWindowOf(record))) {
    if (wxMenuBar* bar = frame->GetMenuBar(); bar != nullptr && bar->IsShownOnScreen()) {
      const int top = bar->GetScreenPosition().y;
      // With the surface at y 130 and the bar at y 105, the picture grows by 25 rows and starts at
      // 105.
      if (top < corner.y) {
        size.y += corner.y - top;
        corner.y = top;
      }
    }
  }
  std::vector<DWORD> pixels;
  if (!XxxWxReadScreen(corner.x, corner.y, size.x, size.y, &pixels)) return false;
  // 32-bit TGA: an 18-byte header (uncompressed true colour, the top row
  // first), then B, G, R, A a pixel.
  unsigned char header[18] = {};
  header[2] = 2;
  // TGA stores sizes with the low byte first: a width of 800 (0x320) becomes 0x20, 0x03.
  header[12] = static_cast<unsigned char>(size.x & 0xFF);
  header[13] = static_cast<unsigned char>((size.x >> 8) & 0xFF);
  header[14] = static_cast<unsigned char>(size.y & 0xFF);
  header[15] = static_cast<unsigned char>((size.y >> 8) & 0xFF);
  header[16] = 32;
  header[17] = 0x28;  // 8 alpha bits, the top row first
  std::vector<unsigned char> bytes(header, header + sizeof header);
  bytes.reserve(bytes.size() + pixels.size() * 4);
  for (const DWORD pixel : pixels) {
    // The pixel 0x00112233 is written as 33 22 11 FF.
    bytes.push_back(static_cast<unsigned char>(pixel & 0xFF));
    bytes.push_back(static_cast<unsigned char>((pixel >> 8) & 0xFF));
    bytes.push_back(static_cast<unsigned char>((pixel >> 16) & 0xFF));
    bytes.push_back(255);
  }
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the expression, so the file is closed after a short write too. Its
  // result counts because buffered bytes may fail only when they are flushed.
  return std::fclose(file) == 0 && written;
}
