// Which backend Direct3DCreate9 opens. The program chooses once at start-up;
// tests choose the recording backend (D3D9Null.h).
#pragma once

enum class EXxxD3DBackend {
  Null,    // records every call in memory, draws nothing
  OpenGL,  // draws through OpenGL; Direct3DCreate9 answers null while it is not built in
};

void XxxSetD3DBackend(EXxxD3DBackend backend);
EXxxD3DBackend XxxGetD3DBackend();
