/*
 * Records the back buffer into numbered 16-bit TGA files without making the caller of Grab write
 * them. Grab reads the frame into system memory, converts it into a buffer from the free stack and
 * pushes that on the pending stack; a writer thread polls the pending stack, writes the file and
 * returns the buffer. m_Lock guards both stacks and their counts, not the pixels, which belong to
 * the thread that took the buffer. Start has to succeed before Grab works, and Stop waits for the
 * writer to end before it releases the surfaces.
 */
#include "engine/device/W3FrameCapture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "core/errors/XxxException.h"
#include "engine/W3TgaFiles.h"
#include "engine/device/W3Device.h"
#include "platform/win32/Win32Thread.h"
#include "platform/win32/Win32Time.h"

namespace {

constexpr DWORD kWriterPollMs = 10;

// X8R8G8B8 to X1R5G5B5.
WORD ToX1R5G5B5(DWORD p) {
  // Keeps the top five bits of each colour and drops the highest byte: 0x00FF8040 gives 0x7C00 |
  // 0x0200 | 0x0008 = 0x7E08.
  return static_cast<WORD>(((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu));
}

bool HasFourBytePixels(D3DFORMAT format) { return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8; }

// The class that holds the lock for one scope.
class CLockHolder {
 public:
  explicit CLockHolder(CRITICAL_SECTION* section) : m_pSection(section) { EnterCriticalSection(section); }
  ~CLockHolder() { LeaveCriticalSection(m_pSection); }
  CLockHolder(const CLockHolder&) = delete;
  CLockHolder& operator=(const CLockHolder&) = delete;

 private:
  CRITICAL_SECTION* m_pSection;
};

}  // namespace

CW3FrameCapture::CW3FrameCapture() { InitializeCriticalSection(&m_Lock); }

CW3FrameCapture::~CW3FrameCapture() {
  Stop();
  DeleteCriticalSection(&m_Lock);
  FreeBuffers();
}

std::string CW3FrameCapture::MakeFileName(const char* prefix, INT frame) {
  char number[16];
  // Five digits are a minimum, not a limit: prefix "shot" and frame 7 give "shot00007.tga", while
  // frame 123456 keeps its six digits. The longest INT, eleven characters with its sign, fills the
  // 16 bytes exactly with ".tga" and the terminator.
  std::snprintf(number, sizeof(number), "%05d.tga", frame);
  return std::string(prefix != nullptr ? prefix : "") + number;
}

DWORD CW3FrameCapture::Start(CW3Device* device, const char* prefix, INT firstRow, INT rowCount) {
  if (device == nullptr || prefix == nullptr) return W3_E_INVALIDARG;
  Stop();
  m_pDevice = device;
  m_Prefix = prefix;
  m_nFirstRow = firstRow;
  m_nRowCount = rowCount;
  {
    CLockHolder lock(&m_Lock);
    m_nFree = 0;
    m_nPending = 0;
    for (SW3FrameBuffer& buffer : m_Buffers) m_FreeStack[m_nFree++] = &buffer;
    m_nFrameCounter = 0;
  }

  m_hStopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (m_hStopEvent == nullptr) return W3_E_NODEVICEOBJECT;
  m_hThread = CreateThread(nullptr, 0, WriterThread, this, 0, nullptr);
  if (m_hThread == nullptr) {
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
    return W3_E_NODEVICEOBJECT;
  }
  const DWORD result = RestoreDeviceData();
  if (XxxFailed(result)) {
    Stop();
    return result;
  }
  // Registered last, so the device's reset walk does not reach a capture that failed to start.
  m_pDevice->AddResource(this);
  m_bRegistered = true;
  return XXX_OK;
}

DWORD CW3FrameCapture::ReleaseDeviceData() {
  if (m_pOffscreen != nullptr) {
    m_pOffscreen->Release();
    m_pOffscreen = nullptr;
  }
  if (m_pBackBuffer != nullptr) {
    m_pBackBuffer->Release();
    m_pBackBuffer = nullptr;
  }
  return XXX_OK;
}

DWORD CW3FrameCapture::RestoreDeviceData() {
  ReleaseDeviceData();
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_NODEVICEOBJECT;
  D3DSURFACE_DESC desc{};
  // GetRenderTargetData needs a system-memory surface of the same size and format as its source,
  // so the surface is made from the back buffer's description.
  if (FAILED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &m_pBackBuffer)) || m_pBackBuffer == nullptr ||
      FAILED(m_pBackBuffer->GetDesc(&desc)) || !HasFourBytePixels(desc.Format) ||
      FAILED(d3d->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                              &m_pOffscreen, nullptr)) ||
      m_pOffscreen == nullptr) {
    ReleaseDeviceData();
    return W3_E_NODEVICEOBJECT;
  }
  // The writer may still hold buffers of the old size.
  WaitForWriter();
  const std::size_t bytes = static_cast<std::size_t>(desc.Width) * desc.Height * 2;
  if (bytes > 0x7FFFFFFFu) {
    ReleaseDeviceData();
    return W3_E_NODEVICEOBJECT;
  }
  // Changed only once the writer is idle, since it reads both without the lock while writing a
  // file.
  m_nWidth = desc.Width;
  m_nHeight = desc.Height;
  try {
    for (SW3FrameBuffer& buffer : m_Buffers) {
      XxxFree(buffer.pPixels);
      // Cleared before the allocation, which may throw; FreeBuffers would otherwise free the old
      // block a second time.
      buffer.pPixels = nullptr;
      buffer.pPixels = static_cast<BYTE*>(
          XxxAlloc(static_cast<DWORD>(bytes), XXX_ALLOC_ZEROFILL, __FILE__, __LINE__, nullptr, nullptr));
    }
  } catch (const CXxxException&) {
    ReleaseDeviceData();
    return XXX_E_OUTOFMEMORY;
  }
  return XXX_OK;
}

DWORD CW3FrameCapture::Grab() {
  if (m_pOffscreen == nullptr || m_pBackBuffer == nullptr || m_hThread == nullptr) return W3_E_NODEVICEOBJECT;
  const HRESULT copied = m_pDevice->GetD3DDevice()->GetRenderTargetData(m_pBackBuffer, m_pOffscreen);
  if (FAILED(copied)) return W3MapD3DError(copied);

  SW3FrameBuffer* buffer = nullptr;
  for (;;) {
    {
      CLockHolder lock(&m_Lock);
      if (m_nFree > 0) {
        buffer = m_FreeStack[--m_nFree];
        break;
      }
    }
    // Sleeps outside the lock; holding it would keep the writer from handing back the buffer
    // awaited here.
    Sleep(1);
  }

  D3DLOCKED_RECT locked{};
  const HRESULT hr = m_pOffscreen->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) {
    // The buffer goes back, or a few failures would leave none to wait for.
    CLockHolder lock(&m_Lock);
    m_FreeStack[m_nFree++] = buffer;
    return W3MapD3DError(hr);
  }
  // The region is cut to the frame, so that a letterbox taller than the
  // back buffer cannot read or write past either.
  const long long height = m_nHeight;
  const long long first = std::clamp<long long>(m_nFirstRow, 0, height);
  // The sum is made in 64 bits so that it cannot overflow. With 768 rows, first row 700 and a
  // count of 200, the end is cut to 768 and 68 rows are copied; a negative count copies none. Rows
  // outside the region keep the zeros of the allocation, so the file still has the full frame
  // size.
  const long long end = std::clamp<long long>(static_cast<long long>(m_nFirstRow) + m_nRowCount, first, height);
  for (long long y = first; y < end; ++y) {
    const BYTE* source = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
    BYTE* target = buffer->pPixels + static_cast<std::size_t>(y) * m_nWidth * 2;
    for (UINT x = 0; x < m_nWidth; ++x) {
      DWORD p;
      std::memcpy(&p, source + static_cast<std::size_t>(x) * 4, 4);
      const WORD q = ToX1R5G5B5(p);
      target[2 * x] = static_cast<BYTE>(q);
      target[2 * x + 1] = static_cast<BYTE>(q >> 8);
    }
  }
  const HRESULT unlocked = m_pOffscreen->UnlockRect();
  CLockHolder lock(&m_Lock);
  if (FAILED(unlocked)) {
    m_FreeStack[m_nFree++] = buffer;
    return W3MapD3DError(unlocked);
  }
  // Counts queued frames only, so a failed Grab leaves no gap in the numbers.
  buffer->nFrame = m_nFrameCounter++;
  m_PendingStack[m_nPending++] = buffer;
  return XXX_OK;
}

DWORD CW3FrameCapture::Stop() {
  if (m_hThread != nullptr) {
    SetEvent(m_hStopEvent);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  if (m_hStopEvent != nullptr) {
    CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
  }
  ReleaseDeviceData();
  if (m_bRegistered) {
    m_pDevice->RemoveResource(this);
    m_bRegistered = false;
  }
  // The writer builds file names from the prefix, so it is cleared only after the thread has
  // ended.
  m_Prefix = "";
  return XXX_OK;
}

DWORD CW3FrameCapture::WriteTga(const BYTE* pixels, UINT width, UINT height, const char* fileName) {
  return W3WriteTgaFile(fileName, width, height, 16, pixels);
}

int CW3FrameCapture::GetFreeCount() {
  CLockHolder lock(&m_Lock);
  return m_nFree;
}

DWORD CW3FrameCapture::WriterThread(LPVOID parameter) {
  static_cast<CW3FrameCapture*>(parameter)->WriterLoop();
  return 0;
}

void CW3FrameCapture::WriterLoop() {
  for (;;) {
    const DWORD wait = WaitForSingleObject(m_hStopEvent, kWriterPollMs);
    // Frames queued when the stop comes are written too: they are the last
    // of the recording.
    WritePending();
    if (wait != WAIT_TIMEOUT) return;
  }
}

void CW3FrameCapture::WritePending() {
  for (;;) {
    SW3FrameBuffer* buffer = nullptr;
    {
      CLockHolder lock(&m_Lock);
      if (m_nPending == 0) return;
      // Takes the newest frame first; the files still sort correctly because nFrame was fixed when
      // the frame was queued.
      buffer = m_PendingStack[--m_nPending];
    }
    m_FileName = MakeFileName(m_Prefix.GetText(), buffer->nFrame);
    // A frame that cannot be written is skipped; the capture goes on.
    WriteTga(buffer->pPixels, m_nWidth, m_nHeight, m_FileName.c_str());
    // The buffer goes back only after the write, since Grab may overwrite a free one at once.
    CLockHolder lock(&m_Lock);
    m_FreeStack[m_nFree++] = buffer;
  }
}

void CW3FrameCapture::WaitForWriter() {
  // Without a writer nobody would return a pending buffer and the wait could go on forever. It
  // ends only when all buffers are free, which is why the failing paths of Grab must return theirs
  // too.
  if (m_hThread == nullptr) return;
  while (GetFreeCount() < kBufferCount) Sleep(1);
}

void CW3FrameCapture::FreeBuffers() {
  for (SW3FrameBuffer& buffer : m_Buffers) {
    XxxFree(buffer.pPixels);
    buffer.pPixels = nullptr;
  }
}

// The device's one capture.
DWORD CW3Device::SetCapture(const char* prefix, INT firstRow, INT rowCount) {
  if (m_pCapture != nullptr) {
    const DWORD stopped = m_pCapture->Stop();
    if (XxxFailed(stopped)) return stopped;
    delete m_pCapture;
    m_pCapture = nullptr;
  }
  if (prefix == nullptr || *prefix == '\0') return XXX_OK;
  CW3FrameCapture* capture = new CW3FrameCapture;
  // m_pCapture is set only after a successful Start, so a failure leaves the device without a
  // capture; the previous one is already gone.
  const DWORD result = capture->Start(this, prefix, firstRow, rowCount);
  if (XxxFailed(result)) {
    delete capture;
    return result;
  }
  m_pCapture = capture;
  return XXX_OK;
}
