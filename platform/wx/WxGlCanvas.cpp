#include "platform/wx/WxGlCanvas.h"

#include <wx/dcclient.h>
#include <wx/glcanvas.h>

#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxWindows.h"

namespace {
namespace wxgl {

wxGLContext* g_pContext = nullptr;

wxGLAttributes CanvasAttributes() {
  wxGLAttributes attributes;
  attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
  return attributes;
}

// A record's canvas: the device draws into it when it presents a frame;
// when the toolkit lost the canvas's picture (shown, uncovered, resized)
// the record is asked to draw again (its WM_PAINT presents a new frame).
class CXxxRecordGlCanvas : public wxGLCanvas {
 public:
  CXxxRecordGlCanvas(wxWindow* parent, HWND record)
      : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS),
        m_hRecord(record) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      if (IsWindow(m_hRecord)) InvalidateRect(m_hRecord, nullptr, FALSE);
    });
  }

 private:
  HWND m_hRecord;
};

wxGLCanvas* CanvasOf(HWND record) {
  auto* canvas = dynamic_cast<wxGLCanvas*>(XxxWxWidgetOf(record));
  return canvas != nullptr && canvas->IsShownOnScreen() ? canvas : nullptr;
}

}  // namespace wxgl
}  // namespace

wxWindow* XxxWxMakeGlCanvas(wxWindow* parent, HWND record) { return new wxgl::CXxxRecordGlCanvas(parent, record); }

bool XxxWxGlMakeCurrent(HWND record) {
  wxGLCanvas* canvas = wxgl::CanvasOf(record);
  if (canvas == nullptr) return false;
  if (wxgl::g_pContext == nullptr) {
    // PlatformDefaults sets the X11 fields (direct rendering, RGBA), which
    // the attributes' constructor leaves unset: without it the toolkit
    // passes whatever the stack held as glXCreateContext's "direct" flag,
    // which the X server refuses with BadValue.
    wxGLContextAttrs attributes;
    attributes.PlatformDefaults().CoreProfile().OGLVersion(3, 3).EndList();
    auto* context = new wxGLContext(canvas, nullptr, &attributes);
    if (!context->IsOK()) {
      delete context;
      return false;
    }
    wxgl::g_pContext = context;
  }
  return canvas->SetCurrent(*wxgl::g_pContext);
}

bool XxxWxGlSwap(HWND record) {
  wxGLCanvas* canvas = wxgl::CanvasOf(record);
  return canvas != nullptr && canvas->SwapBuffers();
}

int XxxWxGlContexts() { return wxgl::g_pContext != nullptr ? 1 : 0; }

void XxxWxDropGlContext() {
  delete wxgl::g_pContext;
  wxgl::g_pContext = nullptr;
}
