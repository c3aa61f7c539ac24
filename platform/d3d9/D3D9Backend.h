// Which backend Direct3DCreate9 opens. The program chooses once at start-up;
// tests choose the recording backend (D3D9Null.h).
#pragma once

enum class EXxxD3DBackend {
  Null,    // records every call in memory, draws nothing
  OpenGL,  // draws through OpenGL 3.3 into SDL windows; Direct3DCreate9 answers null while it is not built in
};

void XxxSetD3DBackend(EXxxD3DBackend backend);
EXxxD3DBackend XxxGetD3DBackend();

// Whether this build has the backend (OpenGL needs libepoxy at build time).
bool XxxD3DBackendBuilt(EXxxD3DBackend backend);

// Whether the OpenGL backend's device windows stay hidden (tests read their
// frames back and need no visible window); shown unless set.
void XxxSetD3DWindowsHidden(bool hidden);
bool XxxGetD3DWindowsHidden();
