/*
 * Moves bytes between callers and a disk file, a growing heap buffer or a global memory block, and
 * builds a typed stream on top. The archive reaches storage only through CFile's virtual methods,
 * so the three kinds of file are interchangeable beneath it. Stored values collect in the
 * archive's buffer and reach the file on a flush, while loads go straight to the file and are
 * checked against its remaining length. The memory files share Read, Write and Seek and differ in
 * how storage is grown and freed, with m_bOwned deciding who releases it.
 */
#include "platform/mfc/MfcArchive.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/win32/Win32Files.h"

namespace {

// Windows-1252's characters 0x80 to 0x9F (0 where it has none).
constexpr char16_t kMfc1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E,
    0x0178};

// ASCII and 0xA0 to 0xFF have the same value in both sets; the rest are looked up. 0x20AC is entry
// 0 and gives 0x80, 0x0153 is entry 28 and gives 0x9C. A character written as a surrogate pair
// arrives as two units and becomes two question marks.
char MfcTo1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (int i = 0; i < 32; ++i) {
    if (kMfc1252High[i] != 0 && kMfc1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

// ---------------------------------------------------------------------------
// CFile

CFile::~CFile() { CFile::Close(); }

BOOL CFile::Open(LPCSTR fileName, UINT openFlags) {
  // An object can be reopened; without this the earlier handle would leak.
  Close();
  // modeRead is 0 and can't be tested as a bit, so reading is the default that the other modes
  // replace.
  DWORD access = GENERIC_READ;
  if ((openFlags & modeWrite) != 0) access = GENERIC_WRITE;
  if ((openFlags & modeReadWrite) != 0) access = GENERIC_READ | GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate counts only together with modeCreate: the file is then made if absent but keeps
  // its contents if present.
  if ((openFlags & modeCreate) != 0) disposition = (openFlags & modeNoTruncate) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;
  m_hFile = CreateFileA(fileName, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return m_hFile != INVALID_HANDLE_VALUE ? TRUE : FALSE;
}

UINT CFile::Read(void* buffer, UINT count) {
  DWORD read = 0;
  // A closed file, a failed read and the end of the file all answer 0; callers can't tell them
  // apart.
  if (m_hFile == INVALID_HANDLE_VALUE || ReadFile(m_hFile, buffer, count, &read, nullptr) == FALSE) return 0;
  return read;
}

BOOL CFile::Write(const void* buffer, UINT count) {
  DWORD written = 0;
  if (m_hFile == INVALID_HANDLE_VALUE || WriteFile(m_hFile, buffer, count, &written, nullptr) == FALSE) return FALSE;
  return written == count ? TRUE : FALSE;
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  // The offset is passed as two halves: 0x100000010 becomes high 1 and low 0x10, and -1 becomes -1
  // and 0xFFFFFFFF. The call overwrites high with the upper half of the new position.
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low = SetFilePointer(m_hFile, static_cast<LONG>(offset & 0xFFFFFFFF), &high, from);
  // The cast through DWORD stops a negative LONG from spreading its sign over the upper bits.
  return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetPosition() const {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  LONG high = 0;
  // A move of 0 from the current place changes nothing and reports the position.
  const DWORD low = SetFilePointer(m_hFile, 0, &high, FILE_CURRENT);
  return (static_cast<ULONGLONG>(static_cast<DWORD>(high)) << 32) | low;
}

ULONGLONG CFile::GetLength() const {
  if (m_hFile == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  const DWORD low = GetFileSize(m_hFile, &high);
  return (static_cast<ULONGLONG>(high) << 32) | low;
}

void CFile::Close() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(m_hFile);
  m_hFile = INVALID_HANDLE_VALUE;
}

// ---------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(std::max<UINT>(growBytes, 1)) {}

CMemFile::CMemFile(BYTE* buffer, UINT size, UINT growBytes) { Attach(buffer, size, growBytes); }

// For a CSharedFile the derived destructor has already run and left m_lpBuffer null, so delete[]
// never meets memory from GlobalAlloc.
CMemFile::~CMemFile() { CMemFile::FreeStorage(); }

void CMemFile::Attach(BYTE* buffer, UINT size, UINT growBytes) {
  FreeStorage();
  m_lpBuffer = buffer;
  m_nBufferSize = size;
  // With growBytes 0 the buffer is content to read, so its whole size is the file. Otherwise it is
  // empty room to write into, and the length starts at 0.
  m_nFileSize = growBytes == 0 ? size : 0;
  m_nPosition = 0;
  m_nGrowBytes = growBytes;
  // The caller's buffer is never deleted here, even when GrowTo later replaces it.
  m_bOwned = false;
}

BYTE* CMemFile::Detach() {
  BYTE* buffer = m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  // Back to the empty, owning state, so that the next write allocates new storage. Memory the file
  // had allocated itself is now the caller's to release with delete[].
  m_bOwned = true;
  return buffer;
}

UINT CMemFile::Read(void* buffer, UINT count) {
  // Seek can place the position beyond the file's length; without this test the unsigned
  // subtraction below would wrap to a huge count.
  if (m_nPosition >= m_nFileSize || count == 0) return 0;
  const SIZE_T n = std::min<SIZE_T>(count, m_nFileSize - m_nPosition);
  std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
  m_nPosition += n;
  return static_cast<UINT>(n);
}

BOOL CMemFile::Write(const void* buffer, UINT count) {
  if (count == 0) return TRUE;
  const SIZE_T end = m_nPosition + count;
  // GrowTo is virtual, so the same Write also serves CSharedFile. On failure neither position nor
  // length has changed.
  if (end > m_nBufferSize && !GrowTo(end)) return FALSE;
  std::memcpy(m_lpBuffer + m_nPosition, buffer, count);
  m_nPosition = end;
  // Overwriting bytes in the middle must not shorten the file.
  m_nFileSize = std::max(m_nFileSize, end);
  return TRUE;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from) {
  LONGLONG base = 0;
  if (from == current) base = static_cast<LONGLONG>(m_nPosition);
  if (from == end) base = static_cast<LONGLONG>(m_nFileSize);
  const LONGLONG target = base + offset;
  // The limit is the storage size, not the file length. A target outside it is ignored, and the
  // answer is the old position.
  if (target >= 0 && static_cast<ULONGLONG>(target) <= m_nBufferSize) m_nPosition = static_cast<SIZE_T>(target);
  return m_nPosition;
}

void CMemFile::Close() { FreeStorage(); }

bool CMemFile::GrowTo(SIZE_T bytes) {
  // An attached buffer with growBytes 0 keeps its size; with more it is
  // copied into storage of the file's own.
  if (m_nGrowBytes == 0) return false;
  // Rounds up to a multiple of the growth step: 1,500 bytes with a step of 1,024 gives 2,523 /
  // 1,024 = 2 steps, so 2,048.
  const SIZE_T size = (bytes + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  BYTE* grown = new BYTE[size];
  if (m_nFileSize > 0) std::memcpy(grown, m_lpBuffer, m_nFileSize);
  // After an attached buffer has been replaced, later writes no longer show in the caller's
  // memory.
  if (m_bOwned) delete[] m_lpBuffer;
  m_lpBuffer = grown;
  m_nBufferSize = size;
  m_bOwned = true;
  return true;
}

void CMemFile::FreeStorage() {
  if (m_bOwned) delete[] m_lpBuffer;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bOwned = true;
}

// ---------------------------------------------------------------------------
// CSharedFile

CSharedFile::CSharedFile(UINT allocFlags, UINT growBytes) : CMemFile(growBytes), m_nAllocFlags(allocFlags) {}

// Has to happen at this level: once the base destructor runs, virtual calls no longer reach this
// class and the block would not be freed.
CSharedFile::~CSharedFile() { CSharedFile::FreeStorage(); }

void CSharedFile::SetHandle(HGLOBAL block, BOOL allowGrow) {
  FreeStorage();
  m_hBlock = block;
  // The block stays locked while the file holds it, since m_lpBuffer points straight into it.
  m_lpBuffer = static_cast<BYTE*>(GlobalLock(block));
  m_nBufferSize = m_nFileSize = GlobalSize(block);
  m_nPosition = 0;
  // Without allowGrow the block remains the caller's: FreeStorage leaves it alone and GrowTo
  // refuses.
  m_bOwned = allowGrow != FALSE;
  if (allowGrow == FALSE) m_nGrowBytes = 0;
}

HGLOBAL CSharedFile::Detach() {
  HGLOBAL block = m_hBlock;
  // After 5,000 bytes written in steps of 4,096 the block has 8,192 bytes, so a 5,000-byte copy is
  // handed over. If the sizes agree the block goes out as it is.
  if (block != nullptr && m_nFileSize != m_nBufferSize) {
    // The reader bounds itself by the block's size: cut it to the bytes written.
    HGLOBAL exact = GlobalAlloc(m_nAllocFlags, std::max<SIZE_T>(m_nFileSize, 1));
    // When the smaller block can't be had, the caller gets the original with its unused tail.
    if (exact != nullptr) {
      std::memcpy(GlobalLock(exact), m_lpBuffer, m_nFileSize);
      if (m_bOwned) GlobalFree(block);
      block = exact;
    }
  }
  m_hBlock = nullptr;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bOwned = true;
  return block;
}

bool CSharedFile::GrowTo(SIZE_T bytes) {
  if (!m_bOwned || m_nGrowBytes == 0) return false;
  const SIZE_T size = (bytes + m_nGrowBytes - 1) / m_nGrowBytes * m_nGrowBytes;
  HGLOBAL grown = GlobalAlloc(m_nAllocFlags, size);
  // The old block is released only after the new one exists, so a failed allocation loses nothing
  // already written.
  if (grown == nullptr) return false;
  BYTE* bytesOf = static_cast<BYTE*>(GlobalLock(grown));
  if (m_nFileSize > 0) std::memcpy(bytesOf, m_lpBuffer, m_nFileSize);
  if (m_hBlock != nullptr) GlobalFree(m_hBlock);
  m_hBlock = grown;
  m_lpBuffer = bytesOf;
  m_nBufferSize = size;
  return true;
}

void CSharedFile::FreeStorage() {
  // Global memory must go back through GlobalFree; the base version's delete[] would be wrong for
  // it.
  if (m_hBlock != nullptr && m_bOwned) GlobalFree(m_hBlock);
  m_hBlock = nullptr;
  m_lpBuffer = nullptr;
  m_nBufferSize = m_nFileSize = m_nPosition = 0;
  m_bOwned = true;
}

// ---------------------------------------------------------------------------
// CArchive

CArchive::CArchive(CFile* file, UINT mode, int bufferSize)
    : m_pFile(file), m_nMode(mode), m_nBufferSize(static_cast<std::size_t>(std::max(bufferSize, 16))) {}

// Writes directly instead of calling Flush, because an exception leaving a destructor would end
// the program. A failure here therefore goes unnoticed; call Close to learn of it.
CArchive::~CArchive() {
  if (m_nMode == store && m_pFile != nullptr && !m_buffer.empty())
    m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
}

void CArchive::Flush() {
  if (m_nMode != store || m_pFile == nullptr || m_buffer.empty()) return;
  const bool written = m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size())) != FALSE;
  // Cleared before the throw, so the destructor doesn't write the same bytes a second time.
  m_buffer.clear();
  if (!written) throw CArchiveException(CArchiveException::genericException);
}

void CArchive::Close() {
  Flush();
  // The file itself stays open and belongs to the caller. From here on reads and writes raise an
  // exception.
  m_pFile = nullptr;
}

void CArchive::CheckLoading() const {
  // The cause describes the archive, not the attempt: reading from a storing archive raises
  // writeOnly. A closed archive raises it as well.
  if (m_nMode != load || m_pFile == nullptr) throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const {
  if (m_nMode != store || m_pFile == nullptr) throw CArchiveException(CArchiveException::readOnly);
}

ULONGLONG CArchive::BytesLeft() const {
  if (m_pFile == nullptr) return 0;
  const ULONGLONG length = m_pFile->GetLength();
  const ULONGLONG position = m_pFile->GetPosition();
  // A position past the end answers 0 instead of a wrapped difference.
  return position < length ? length - position : 0;
}

UINT CArchive::Read(void* buffer, UINT count) {
  CheckLoading();
  if (count == 0) return 0;
  // Checked before the first byte is copied, so a request that is too long leaves the buffer and
  // the file position untouched.
  if (count > BytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
  BYTE* out = static_cast<BYTE*>(buffer);
  UINT done = 0;
  while (done < count) {
    const UINT n = m_pFile->Read(out + done, count - done);
    // A file may deliver less than asked, hence the loop; a read of 0 would otherwise keep it
    // running forever.
    if (n == 0) throw CArchiveException(CArchiveException::endOfFile);
    done += n;
  }
  return count;
}

void CArchive::Write(const void* buffer, UINT count) {
  CheckStoring();
  const BYTE* in = static_cast<const BYTE*>(buffer);
  m_buffer.insert(m_buffer.end(), in, in + count);
  // The buffer may pass its nominal size, since a large block is appended whole and then written
  // at once. An exception here can concern bytes from earlier writes too.
  if (m_buffer.size() >= m_nBufferSize) Flush();
}

template <typename T>
void CArchive::WriteValue(T value) {
  BYTE bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));  // x86_64 is little-endian, as the stream
  // T alone decides the width in the stream, so a value must be loaded with the type it was stored
  // with.
  Write(bytes, sizeof(T));
}

template <typename T>
T CArchive::ReadValue() {
  BYTE bytes[sizeof(T)];
  Read(bytes, sizeof(T));
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

CArchive& CArchive::operator<<(BYTE value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(WORD value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(DWORD value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(LONG value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(SHORT value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(char value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(float value) { WriteValue(value); return *this; }
CArchive& CArchive::operator<<(double value) { WriteValue(value); return *this; }
CArchive& CArchive::operator>>(BYTE& value) { value = ReadValue<BYTE>(); return *this; }
CArchive& CArchive::operator>>(WORD& value) { value = ReadValue<WORD>(); return *this; }
CArchive& CArchive::operator>>(DWORD& value) { value = ReadValue<DWORD>(); return *this; }
CArchive& CArchive::operator>>(LONG& value) { value = ReadValue<LONG>(); return *this; }
CArchive& CArchive::operator>>(SHORT& value) { value = ReadValue<SHORT>(); return *this; }
CArchive& CArchive::operator>>(char& value) { value = ReadValue<char>(); return *this; }
CArchive& CArchive::operator>>(float& value) { value = ReadValue<float>(); return *this; }
CArchive& CArchive::operator>>(double& value) { value = ReadValue<double>(); return *this; }

void CArchive::WriteStringLength(DWORD length) {
  // Length 5 is stored as 05, 255 as FF FF 00, and 65,534 as FF FF FF FE FF 00 00.
  if (length < 0xFF) {
    WriteValue(static_cast<BYTE>(length));
  } else if (length < 0xFFFE) {
    WriteValue(static_cast<BYTE>(0xFF));
    WriteValue(static_cast<WORD>(length));
  } else {
    // 0xFFFE would read as the 16-bit marker, 0xFFFF as the 32-bit form.
    WriteValue(static_cast<BYTE>(0xFF));
    WriteValue(static_cast<WORD>(0xFFFF));
    WriteValue(length);
  }
}

DWORD CArchive::ReadStringLength(bool* wide) {
  *wide = false;
  // Runs at most twice. FF FE FF 03 first yields 0xFFFE, which sets wide, and the second pass
  // reads 03 as the length.
  for (int marker = 0;; ++marker) {
    const BYTE first = ReadValue<BYTE>();
    if (first < 0xFF) return first;
    const WORD second = ReadValue<WORD>();
    if (second == 0xFFFF) return ReadValue<DWORD>();
    if (second != 0xFFFE) return second;
    // The 16-bit marker comes once, before the prefix of the characters.
    if (marker > 0) throw CArchiveException(CArchiveException::badIndex);
    *wide = true;
  }
}

CArchive& CArchive::operator<<(const CString& text) {
  const DWORD length = static_cast<DWORD>(text.GetLength());
  WriteStringLength(length);
  // No terminating null is stored; the prefix alone marks the end.
  Write(text.GetString(), length);
  return *this;
}

CArchive& CArchive::operator>>(CString& text) {
  bool wide = false;
  const DWORD length = ReadStringLength(&wide);
  // Computed in 64 bits: 0x80000000 wide characters would wrap to 0 bytes in 32 and slip past the
  // check.
  const ULONGLONG bytes = static_cast<ULONGLONG>(length) * (wide ? 2u : 1u);
  // Checked before anything is allocated for it.
  if (bytes > BytesLeft()) throw CArchiveException(CArchiveException::endOfFile);
  if (!wide) {
    // Read into a local string, so text keeps its old value if an exception is raised.
    CString read;
    char* out = read.GetBufferSetLength(static_cast<int>(length));
    Read(out, length);
    read.ReleaseBuffer(static_cast<int>(length));
    text = read;
    return *this;
  }
  std::vector<BYTE> units(static_cast<std::size_t>(bytes));
  Read(units.data(), static_cast<UINT>(bytes));
  CString read;
  char* out = read.GetBufferSetLength(static_cast<int>(length));
  // Each unit has its low byte first: AC 20 makes 0x20AC, which becomes the single byte 0x80.
  for (DWORD i = 0; i < length; ++i)
    out[i] = MfcTo1252(static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8)));
  read.ReleaseBuffer(static_cast<int>(length));
  text = read;
  return *this;
}
