#include "platform/mfc/MfcGdi.h"

#include "platform/mfc/MfcWnd.h"
#include "platform/win32/Win32Bitmaps.h"
#include "platform/win32/Win32Resources.h"

BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (object == nullptr || m_hObject != nullptr) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  const BOOL deleted = ::DeleteObject(m_hObject);
  m_hObject = nullptr;
  return deleted;
}

BOOL CBrush::CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(GetSysColor(index))); }

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                       BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                       BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
  return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                              outPrecision, clipPrecision, quality, pitchAndFamily, faceName));
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR faceName, void* /*dc*/) {
  // Tenths of a point at 96 pixels per inch, rounded half away from zero.
  const int height = (pointSize * 96 + 360) / 720;
  return CreateFont(-height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, faceName);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc != nullptr ? dc->m_hDC : nullptr, width, height));
}

BOOL CBitmap::LoadBitmap(UINT id) { return LoadBitmap(MAKEINTRESOURCEA(static_cast<WORD>(id))); }

BOOL CBitmap::LoadBitmap(LPCSTR name) {
  if (m_hObject != nullptr) return FALSE;
  return Attach(LoadBitmapA(AfxGetResourceHandle(), name));
}

BOOL CImageList::Create(int width, int height, UINT flags, int initial, int grow) {
  DeleteImageList();
  m_hImageList = ImageList_Create(width, height, flags, initial, grow);
  return m_hImageList != nullptr ? TRUE : FALSE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask) {
  return ImageList_AddMasked(m_hImageList, bitmap != nullptr ? static_cast<HBITMAP>(*bitmap) : nullptr, mask);
}

BOOL CImageList::Draw(CDC* dc, int image, POINT point, UINT style) {
  return ImageList_Draw(m_hImageList, image, dc != nullptr ? dc->m_hDC : nullptr, point.x, point.y, style);
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == nullptr) return FALSE;
  ImageList_Destroy(m_hImageList);
  m_hImageList = nullptr;
  return TRUE;
}

// ---------------------------------------------------------------------------

CDC::~CDC() {
  if (m_bOwnsDC) DeleteDC();
}

BOOL CDC::Attach(HDC dc) {
  if (dc == nullptr || m_hDC != nullptr) return FALSE;
  m_hDC = dc;
  m_bOwnsDC = false;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = nullptr;
  m_bOwnsDC = false;
  return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* reference) {
  if (m_hDC != nullptr) return FALSE;
  m_hDC = ::CreateCompatibleDC(reference != nullptr ? reference->m_hDC : nullptr);
  m_bOwnsDC = m_hDC != nullptr;
  return m_hDC != nullptr ? TRUE : FALSE;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == nullptr) return FALSE;
  const BOOL deleted = ::DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_bOwnsDC = false;
  return deleted;
}

// The previous object comes back as a temporary wrapper the caller selects
// again; these wrappers do not own what they hold.
namespace {

template <class T>
struct SMfcTemporaryGdi : T {
  ~SMfcTemporaryGdi() override { this->Detach(); }
};

template <class T>
T* MfcSelectTyped(HDC dc, T* object) {
  thread_local SMfcTemporaryGdi<T> previous[4];
  thread_local int next = 0;
  HGDIOBJ old = ::SelectObject(dc, object != nullptr ? object->GetSafeHandle() : nullptr);
  if (old == nullptr) return nullptr;
  SMfcTemporaryGdi<T>& slot = previous[next];
  next = (next + 1) % 4;
  slot.Detach();
  slot.Attach(old);
  return &slot;
}

}  // namespace

CGdiObject* CDC::SelectObject(CGdiObject* object) { return MfcSelectTyped(m_hDC, object); }
CPen* CDC::SelectObject(CPen* pen) { return MfcSelectTyped(m_hDC, pen); }
CBrush* CDC::SelectObject(CBrush* brush) { return MfcSelectTyped(m_hDC, brush); }
CFont* CDC::SelectObject(CFont* font) { return MfcSelectTyped(m_hDC, font); }
CBitmap* CDC::SelectObject(CBitmap* bitmap) { return MfcSelectTyped(m_hDC, bitmap); }

void CDC::FillSolidRect(const RECT* rect, COLORREF colour) {
  HBRUSH brush = ::CreateSolidBrush(colour);
  ::FillRect(m_hDC, rect, brush);
  ::DeleteObject(brush);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour) {
  const RECT rect{x, y, x + width, y + height};
  FillSolidRect(&rect, colour);
}

void CDC::FrameRect(const RECT* rect, CBrush* brush) {
  ::FrameRect(m_hDC, rect, brush != nullptr ? static_cast<HBRUSH>(*brush) : nullptr);
}

CPoint CDC::MoveTo(int x, int y) {
  POINT previous{0, 0};
  ::MoveToEx(m_hDC, x, y, &previous);
  return CPoint(previous);
}

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, DWORD rop) {
  return ::BitBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, sourceX, sourceY, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY, int sourceWidth,
                     int sourceHeight, DWORD rop) {
  return ::StretchBlt(m_hDC, x, y, width, height, source != nullptr ? source->m_hDC : nullptr, sourceX, sourceY,
                      sourceWidth, sourceHeight, rop);
}

CSize CDC::GetTextExtent(LPCSTR text, int count) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(m_hDC, text, count, &size);
  return CSize(size);
}

CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window != nullptr ? window->m_hWnd : nullptr) {
  m_hDC = BeginPaint(m_hWnd, &m_ps);
}

CPaintDC::~CPaintDC() {
  EndPaint(m_hWnd, &m_ps);
  m_hDC = nullptr;
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window != nullptr ? window->m_hWnd : nullptr) { m_hDC = GetDC(m_hWnd); }

CClientDC::~CClientDC() {
  ReleaseDC(m_hWnd, m_hDC);
  m_hDC = nullptr;
}
