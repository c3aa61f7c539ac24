// The D3DX shader assembler: vertex-shader assembly text (vs_1_1, vs_2_0,
// and the pixel-shader versions the engine creates from text) to Direct3D 9
// shader tokens, with the buffer object and the include interface it uses.
#pragma once

#include <cstddef>

#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3DXTypes.h"

// Assembly that produced error messages gives D3DXERR_INVALIDDATA (no tokens
// are returned).

// A block of bytes handed out by D3DX calls: tokens or message text.
struct ID3DXBuffer : IUnknown {
  virtual LPVOID GetBufferPointer() = 0;
  virtual DWORD GetBufferSize() = 0;
};

// A new buffer of size bytes, cleared, with one reference.
HRESULT D3DXCreateBuffer(DWORD size, ID3DXBuffer** buffer);

struct D3DXMACRO {
  LPCSTR Name;
  LPCSTR Definition;
};

enum D3DXINCLUDE_TYPE : DWORD {
  D3DXINC_LOCAL = 0,   // #include "name"
  D3DXINC_SYSTEM = 1,  // #include <name>
};

// Serves the texts named by #include. Open hands out the text and its size;
// the assembler calls Close with that pointer when it is done with it.
struct ID3DXInclude {
  virtual HRESULT Open(D3DXINCLUDE_TYPE type, LPCSTR name, LPCVOID parentData, LPCVOID* data, UINT* bytes) = 0;
  virtual HRESULT Close(LPCVOID data) = 0;

 protected:
  ~ID3DXInclude() = default;
};

// Assembles text (length bytes; a NUL before that ends it, and anything
// but more NULs after it is an error at the NUL's line) with the macros
// (a list ended by an entry with a null name, or null) and the include
// handler (or null: every #include then fails). flags must be 0.
// On success *shader holds the tokens ending with 0x0000FFFF. Messages, one
// "name(line): error|warning: text" a line, go to *errors when there are any
// (the buffer holds a NUL-terminated text), else *errors is null. Errors give
// D3DXERR_INVALIDDATA and no tokens; warnings alone still give tokens.
HRESULT D3DXAssembleShader(LPCSTR text, UINT length, const D3DXMACRO* macros, ID3DXInclude* include, DWORD flags,
                           ID3DXBuffer** shader, ID3DXBuffer** errors);
