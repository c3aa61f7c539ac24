// Recording every frame as a numbered 16-bit TGA file. At the end of each
// frame the main thread copies the back buffer into one of eight frame
// buffers and queues it; a writer thread writes queued buffers to disk and
// hands them back. The main thread waits only when the writer has fallen
// eight frames behind.
#pragma once

#include <string>

#include "core/containers/XxxString.h"
#include "engine/device/W3Allocated.h"
#include "engine/device/W3DeviceResource.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/win32/Win32Sync.h"

class CW3Device;

class CW3FrameCapture final : public CW3DeviceResource, public SW3Allocated {
 public:
  static constexpr int kBufferCount = 8;

  CW3FrameCapture();
  // Stops, then frees the buffers.
  ~CW3FrameCapture();

  // Starts the writer and takes the back buffer. Rows firstRow to
  // firstRow + rowCount - 1 of every frame are copied (cut to the back
  // buffer); the others stay black. 0x80049001 when the writer cannot be
  // started, when a surface cannot be made or when the back buffer does not
  // hold 32-bit pixels.
  DWORD Start(CW3Device* device, const char* prefix, INT firstRow, INT rowCount);
  // Copies the finished back buffer and queues it for the writer; waits
  // for a free buffer when all eight are queued.
  DWORD Grab();
  // Writes what is still queued, ends the writer and gives up the surfaces.
  DWORD Stop();

  DWORD ReleaseDeviceData() override;
  DWORD RestoreDeviceData() override;

  // The header and width x height 16-bit X1R5G5B5 pixels. 0x80048805 when
  // the file cannot be made, written or closed.
  static DWORD WriteTga(const BYTE* pixels, UINT width, UINT height, const char* fileName);
  // The prefix followed by the frame number with at least five digits and
  // ".tga".
  static std::string MakeFileName(const char* prefix, INT frame);

  UINT GetWidth() const { return m_nWidth; }
  UINT GetHeight() const { return m_nHeight; }
  // Buffers free for the next grab.
  int GetFreeCount();
  bool IsRunning() const { return m_hThread != nullptr; }

 private:
  struct SW3FrameBuffer {
    BYTE* pPixels;
    INT nFrame;
  };

  static DWORD WriterThread(LPVOID parameter);
  void WriterLoop();
  // Writes every queued buffer.
  void WritePending();
  // Blocks until the writer has handed every buffer back.
  void WaitForWriter();
  void FreeBuffers();

  CXxxString m_Prefix;
  // The writer's; not a CXxxString, whose memory control is not shared
  // between threads.
  std::string m_FileName;
  CW3Device* m_pDevice = nullptr;
  INT m_nFirstRow = 0;
  INT m_nRowCount = 0;
  UINT m_nWidth = 0;
  UINT m_nHeight = 0;
  IDirect3DSurface9* m_pBackBuffer = nullptr;
  IDirect3DSurface9* m_pOffscreen = nullptr;
  SW3FrameBuffer m_Buffers[kBufferCount] = {};
  // Guarded by m_Lock.
  SW3FrameBuffer* m_FreeStack[kBufferCount] = {};
  int m_nFree = 0;
  SW3FrameBuffer* m_PendingStack[kBufferCount] = {};
  int m_nPending = 0;
  INT m_nFrameCounter = 0;
  CRITICAL_SECTION m_Lock;
  HANDLE m_hThread = nullptr;
  HANDLE m_hStopEvent = nullptr;
  bool m_bRegistered = false;
};
