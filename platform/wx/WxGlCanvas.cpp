#include "platform/wx/WxGlCanvas.h"

#include <dlfcn.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/utils.h>

#include <set>

#include "platform/d3d9/gl/D3D9GlHost.h"

#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxWindows.h"

namespace {
namespace wxgl {

wxGLContext* g_pContext = nullptr;

// GLX's own calls, from the library the toolkit's canvas loaded (the
// presenter links no GL library of its own).
struct SGlx {
  void* (*getCurrentContext)() = nullptr;
  unsigned long (*getCurrentDrawable)() = nullptr;
  int (*makeCurrent)(void*, unsigned long, void*) = nullptr;
  bool Load() {
    if (getCurrentContext == nullptr) {
      getCurrentContext = reinterpret_cast<decltype(getCurrentContext)>(dlsym(RTLD_DEFAULT, "glXGetCurrentContext"));
      getCurrentDrawable =
          reinterpret_cast<decltype(getCurrentDrawable)>(dlsym(RTLD_DEFAULT, "glXGetCurrentDrawable"));
      makeCurrent = reinterpret_cast<decltype(makeCurrent)>(dlsym(RTLD_DEFAULT, "glXMakeCurrent"));
    }
    return getCurrentContext != nullptr && getCurrentDrawable != nullptr && makeCurrent != nullptr;
  }
};
SGlx g_Glx;
void* g_pGlxContext = nullptr;  // the shared context's GLX handle, once it was current

class CXxxRecordGlCanvas;
std::set<CXxxRecordGlCanvas*>& Canvases() {
  static auto* canvases = new std::set<CXxxRecordGlCanvas*>;
  return *canvases;
}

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
    Canvases().insert(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      if (IsWindow(m_hRecord)) InvalidateRect(m_hRecord, nullptr, FALSE);
    });
  }
  ~CXxxRecordGlCanvas() override {
    Canvases().erase(this);
    // The context is not left current on a window that is going.
    const unsigned long xid = GetXWindow();
    if (xid != 0 && g_Glx.Load() && g_Glx.getCurrentDrawable() == xid) {
      g_Glx.makeCurrent(wxGetDisplayInfo().dpy, 0, nullptr);
    }
  }

 private:
  HWND m_hRecord;
};

// A canvas of the presenter's own, never shown (its window made without
// being mapped), where the device draws offscreen while no record's canvas
// is on the screen.
wxFrame* g_pAnchorFrame = nullptr;
wxGLCanvas* g_pAnchor = nullptr;

wxGLCanvas* Anchor() {
  if (g_pAnchor != nullptr) return g_pAnchor->GetXWindow() != 0 ? g_pAnchor : nullptr;
  auto realize = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_realize"));
  if (realize == nullptr) return nullptr;
  g_pAnchorFrame = new wxFrame(nullptr, wxID_ANY, "", wxPoint(0, 0), wxSize(16, 16), wxFRAME_NO_TASKBAR);
  g_pAnchor = new wxGLCanvas(g_pAnchorFrame, CanvasAttributes(), wxID_ANY, wxPoint(0, 0), wxSize(16, 16));
  realize(g_pAnchor->m_wxwindow);
  return g_pAnchor->GetXWindow() != 0 ? g_pAnchor : nullptr;
}

void DropAnchor() {
  if (g_pAnchor != nullptr && g_Glx.Load() && g_Glx.getCurrentDrawable() == g_pAnchor->GetXWindow()) {
    g_Glx.makeCurrent(wxGetDisplayInfo().dpy, 0, nullptr);
  }
  if (g_pAnchorFrame != nullptr) g_pAnchorFrame->Destroy();
  g_pAnchorFrame = nullptr;
  g_pAnchor = nullptr;
}

bool MakeCurrentOn(wxGLCanvas* canvas) {
  if (g_pContext == nullptr) {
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
    g_pContext = context;
  }
  if (!canvas->SetCurrent(*g_pContext)) return false;
  if (g_pGlxContext == nullptr && g_Glx.Load()) g_pGlxContext = g_Glx.getCurrentContext();
  return true;
}

// The device's draws need the context current on any surface.
bool MakeAnyCurrent() {
  if (g_pGlxContext != nullptr && g_Glx.Load() && g_Glx.getCurrentContext() == g_pGlxContext &&
      g_Glx.getCurrentDrawable() != 0) {
    return true;
  }
  for (CXxxRecordGlCanvas* canvas : Canvases()) {
    if (canvas->IsShownOnScreen() && canvas->GetXWindow() != 0) return MakeCurrentOn(canvas);
  }
  wxGLCanvas* anchor = Anchor();
  return anchor != nullptr && MakeCurrentOn(anchor);
}

wxGLCanvas* CanvasOf(HWND record) {
  auto* canvas = dynamic_cast<wxGLCanvas*>(XxxWxWidgetOf(record));
  return canvas != nullptr && canvas->IsShownOnScreen() ? canvas : nullptr;
}

}  // namespace wxgl
}  // namespace

wxWindow* XxxWxMakeGlCanvas(wxWindow* parent, HWND record) { return new wxgl::CXxxRecordGlCanvas(parent, record); }

bool XxxWxGlMakeCurrent(HWND record) {
  wxGLCanvas* canvas = wxgl::CanvasOf(record);
  return canvas != nullptr && wxgl::MakeCurrentOn(canvas);
}

bool XxxWxGlSwap(HWND record) {
  wxGLCanvas* canvas = wxgl::CanvasOf(record);
  return canvas != nullptr && canvas->SwapBuffers();
}

int XxxWxGlContexts() { return wxgl::g_pContext != nullptr ? 1 : 0; }

void XxxWxDropGlContext() {
  XxxWxStopGlHost();
  wxgl::DropAnchor();
  if (wxgl::g_pGlxContext != nullptr && wxgl::g_Glx.Load() && wxgl::g_Glx.getCurrentContext() == wxgl::g_pGlxContext) {
    wxgl::g_Glx.makeCurrent(wxGetDisplayInfo().dpy, 0, nullptr);
  }
  delete wxgl::g_pContext;
  wxgl::g_pContext = nullptr;
  wxgl::g_pGlxContext = nullptr;
}

namespace {
namespace wxgl {

// The OpenGL device's host: the records' canvases and the shared context.
// A device that outlives the presenter's stop finds nothing current (its
// calls then draw nowhere).
class CXxxWxGlHost final : public IXxxGlHost {
 public:
  bool MakeCurrent(HWND window) override {
    if (!running) return false;
    return window != nullptr ? XxxWxGlMakeCurrent(window) : MakeAnyCurrent();
  }
  bool CanvasSize(HWND window, int* width, int* height) override {
    wxGLCanvas* canvas = running ? CanvasOf(window) : nullptr;
    if (canvas == nullptr) return false;
    const wxSize size = canvas->GetClientSize() * canvas->GetContentScaleFactor();
    *width = size.x;
    *height = size.y;
    return true;
  }
  bool Swap(HWND window) override { return running && XxxWxGlSwap(window); }
  bool running = false;
};
CXxxWxGlHost g_Host;

}  // namespace wxgl
}  // namespace

void XxxWxStartGlHost() {
  wxgl::g_Host.running = true;
  XxxSetGlHost(&wxgl::g_Host);
}

void XxxWxStopGlHost() {
  wxgl::g_Host.running = false;
  if (XxxGetGlHost() == &wxgl::g_Host) XxxSetGlHost(nullptr);
}
