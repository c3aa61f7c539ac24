// Which backend Direct3DCreate9 opens. The recording backend is the default,
// so tests and tools that set nothing never open a window; the program
// chooses once at start-up with XxxChooseD3DBackend.
#pragma once

enum class EXxxD3DBackend {
  Null,    // records every call in memory, draws nothing
  OpenGL,  // draws through OpenGL 3.3 into SDL windows; Direct3DCreate9 answers null while it is not built in
};

// Choosing OpenGL also makes the window records' screen the first
// display's desktop (where there is a display), so that the program's
// windows are placed on the screen the backend draws on.
void XxxSetD3DBackend(EXxxD3DBackend backend);
EXxxD3DBackend XxxGetD3DBackend();

// The start-up choice. choice "null" or "opengl" names the backend; null or
// "" chooses by itself: OpenGL when it is built in and a display is set
// (DISPLAY or WAYLAND_DISPLAY), else the recording backend for headless runs.
// An unknown name, or "opengl" in a build without it, is refused: false, the
// backend stays as it was. On success *chosen (when given) holds the choice.
bool XxxChooseD3DBackend(const char* choice, EXxxD3DBackend* chosen);

// Whether this build has the backend (OpenGL needs libepoxy at build time).
bool XxxD3DBackendBuilt(EXxxD3DBackend backend);

struct IDirect3DDevice9;
// The SDL window id of a device of the OpenGL backend (its window events
// name it); 0 for a device of another backend or a build without OpenGL.
unsigned XxxD3DDeviceWindowId(IDirect3DDevice9* device);

// Whether the OpenGL backend's device windows stay hidden (tests read their
// frames back and need no visible window); shown unless set.
void XxxSetD3DWindowsHidden(bool hidden);
bool XxxGetD3DWindowsHidden();

// Whether the OpenGL backend's devices draw into their back buffers and
// present them; on unless set. Off, the draws and clears aimed at a back
// buffer and the presents are left out, while everything else a frame does
// goes on (draws into other targets, uploads, the calls' own checks): the
// next frame drawn is the same picture as with every frame drawn. A test
// session that looks at a few frames draws only those.
void XxxSetD3DBackBufferDrawn(bool drawn);
bool XxxGetD3DBackBufferDrawn();
