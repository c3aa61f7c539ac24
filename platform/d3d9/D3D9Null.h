// The recording Direct3D 9 backend: every resource lives in memory, every
// call is logged with its arguments and result, draws are recorded and
// nothing is rasterised. Clear writes real pixels into the render target,
// so back buffers and render-target copies can be read back.
//
// The knobs (SXxxD3DNullConfig) are read when Direct3D answers a query and
// copied by CreateDevice (caps, padding, lockability rules); the queued
// results and injected failures are used up by the calls they name.
// XxxD3DNullRestoreDefaults puts everything back, clears the log and the
// reports; tests call it in their set-up. The knobs, the log and the queued
// results belong to this backend alone: the OpenGL backend's Direct3D
// objects keep a configuration of their own and log nothing, so that both
// backends' devices work side by side in one process.
//
// Call names are "Interface::Method", for example
// "IDirect3DDevice9::SetRenderState" or "IDirect3DTexture9::LockRect".
// Arguments are logged as 32-bit words: numbers as they are, floats as their
// bits, objects as their identifiers (XxxD3DNullObjectId, 0 for null), and
// pointers to records as 1 when given and 0 when null.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/D3D9Interfaces.h"

struct SXxxD3DNullAdapter {
  D3DADAPTER_IDENTIFIER9 identifier;
  D3DDISPLAYMODE desktopMode;          // the current mode, for windowed devices
  std::vector<D3DDISPLAYMODE> modes;   // the full-screen modes
};

struct SXxxD3DNullConfig {
  bool available = true;  // false: Direct3DCreate9 answers null
  D3DCAPS9 caps;          // of every adapter's hardware device
  UINT availableTextureMem = 0;
  std::vector<SXxxD3DNullAdapter> adapters;
  // Formats that work as depth-stencil surfaces, and (render-target format,
  // depth format) pairs that do not match each other.
  std::vector<D3DFORMAT> depthFormats;
  std::vector<std::pair<D3DFORMAT, D3DFORMAT>> depthMismatches;
  std::vector<D3DFORMAT> textureFormats;       // textures and plain surfaces
  std::vector<D3DFORMAT> renderTargetFormats;  // render-target textures and surfaces
  DWORD multiSampleMask = 0;                   // bit t - 1: multisample type t works
  UINT rowPitchPadding = 0;                    // bytes added to every row pitch
  // Back buffers can be locked only with D3DPRESENTFLAG_LOCKABLE_BACKBUFFER.
  bool lockableBackBufferRequired = true;
  // A full-screen device (creation or Reset) sets the headless screen size to
  // its back-buffer size, as a display that changes its resolution does.
  bool fullScreenSetsScreenSize = false;
  // false: calls and draws are not kept (injected failures still fire).
  bool record = true;
};

// The defaults: one adapter "Headless Display Adapter" with a 1024 x 768
// X8R8G8B8 desktop at 60 Hz and full-screen modes 640 x 480 to 1600 x 1200
// in X8R8G8B8 and R5G6B5; caps above the engine's minimum (hardware
// transform and lighting, 4096-pixel textures, 8 stages, vertex and pixel
// shaders 2.0, full-screen and calibrated gamma); 256 MiB of texture memory;
// D16, D24X8, D24S8 and D32 depth; multisample types 2 and 4; no padding.
SXxxD3DNullConfig XxxD3DNullDefaultConfig();
void XxxD3DNullConfigure(const SXxxD3DNullConfig& config);
SXxxD3DNullConfig XxxD3DNullGetConfig();

// Results of the next TestCooperativeLevel and Reset calls, in order; with an
// empty queue TestCooperativeLevel answers D3D_OK and Reset resets. A failure
// queued for Reset is returned without resetting.
void XxxD3DNullQueueCooperativeLevel(HRESULT result);
void XxxD3DNullQueueReset(HRESULT result);
// The n-th call (1 = the next) of the named method from now on returns
// result once and does nothing else.
void XxxD3DNullFailCall(const std::string& method, int n, HRESULT result);

// Knobs to their defaults; the queues, failures, log, draws and reports
// emptied.
void XxxD3DNullRestoreDefaults();

struct SXxxD3DCall {
  std::string method;
  std::vector<DWORD> args;
  HRESULT result;
  // "IDirect3DDevice9::SetRenderState(7, 1) -> 0x00000000"
  std::string Text() const;
};
std::vector<SXxxD3DCall> XxxD3DNullCalls();
std::vector<SXxxD3DCall> XxxD3DNullCallsOf(const std::string& method);
void XxxD3DNullClearCalls();

// One draw call that succeeded, with the bindings it drew with.
struct SXxxD3DDraw {
  std::string method;  // "DrawPrimitive", "DrawIndexedPrimitive" or "DrawPrimitiveUP"
  D3DPRIMITIVETYPE type;
  INT baseVertexIndex;  // DrawIndexedPrimitive
  UINT startVertex;     // DrawPrimitive
  UINT minVertexIndex;  // DrawIndexedPrimitive
  UINT numVertices;     // DrawIndexedPrimitive
  UINT startIndex;      // DrawIndexedPrimitive
  UINT primitiveCount;
  UINT stride;          // DrawPrimitiveUP's stride, else stream 0's
  DWORD fvf;
  DWORD vertexShader, pixelShader, declaration;  // object identifiers
  DWORD stream0;
  UINT stream0Offset;
  DWORD indices;
  DWORD textures[XXX_D3D_TEXTURE_STAGES];
  std::vector<BYTE> vertices;  // the vertex bytes of DrawPrimitiveUP
};
std::vector<SXxxD3DDraw> XxxD3DNullDraws();

// Faults found: objects still alive at the device's last release
// ("live object: IDirect3DVertexBuffer9 #12 (D3DPOOL_DEFAULT, 1024 bytes), 1 reference")
// and releases of objects that had no reference left. Each report also goes
// to the reporter (standard error unless set; null restores that).
std::vector<std::string> XxxD3DNullReports();
using PFNXXXD3DNULLREPORTER = void (*)(void* context, const char* line);
void XxxD3DNullSetReporter(PFNXXXD3DNULLREPORTER reporter, void* context);

// The identifier of an object of this backend (0 for null or another
// backend's object). Identifiers count up from 1 and are never reused.
DWORD XxxD3DNullObjectId(IUnknown* object);

// The devices and surfaces of both backends (the OpenGL backend's are built
// on this one's):
//
// The bytes a device's objects hold in memory now: pixels, depth values,
// buffer bytes and the blocks of locks under way; 0 for null or another
// device.
size_t XxxD3DDeviceMemoryBytes(IDirect3DDevice9* device);
// Hands a block of pixels in the surface's layout (its pitch times its
// rows) to the surface as its whole contents, as a lock, a copy and an
// unlock would, without the copy; *bits is left with what the surface held
// (often nothing). False, and nothing changes, when the surface is not one
// of these backends', cannot be locked, is locked, the block does not fit,
// or its calls go to the call log (the caller then locks and copies).
bool XxxD3DSurfaceTakeImage(IDirect3DSurface9* surface, std::vector<BYTE>* bits);

// A new IDirect3D9 of this backend; null when the config says unavailable.
IDirect3D9* XxxCreateNullDirect3D9();
