/*
 * Runs saves and loads over a window of memory bounded by base and end, with a cursor moving
 * through it. The memory is the caller's buffer, a block the stream owns, or the items of an
 * attached array. Reads are checked against the end and throw when short; writes pass through
 * MakeRoom, which can enlarge the window only for an array, and then CountWritten brings the
 * array's count up to date. Strings, 32-bit words and floats are built on these raw transfers.
 */
#include "core/objects/XxxMemStream.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualStruct.h"
#include "core/errors/XxxException.h"

namespace {
// Allocation line of a buffer that a stream owns.
constexpr int kOwnedBufferAllocLine = 93;
}  // namespace

CXxxMemStream::CXxxMemStream()
    : mode(kModeRead), size(0), cursor(nullptr), end(nullptr), base(nullptr), external(false),
      array(nullptr), user(0) {}

CXxxMemStream::CXxxMemStream(DWORD mode, CXxxDArrayBase* array, DWORD_PTR user) : CXxxMemStream() {
  Attach(mode, array, user);
}

CXxxMemStream::~CXxxMemStream() { FreeOwned(); }

void CXxxMemStream::FreeOwned() {
  // Ownership is worked out from external, array and base, so the test has to come before those
  // fields are reset.
  if (OwnsBuffer()) XxxStructFree(base);
  base = cursor = end = nullptr;
  size = 0;
  external = false;
  array = nullptr;
}

void CXxxMemStream::Open(DWORD newMode, DWORD newSize, void* buffer, DWORD_PTR newUser) {
  FreeOwned();
  mode = newMode;
  user = newUser;
  if (buffer != nullptr) {
    // A caller's buffer is marked external even when newSize is 0, which keeps FreeOwned from
    // giving it back.
    external = true;
    base = static_cast<BYTE*>(buffer);
  } else if (newSize != 0) {
    base = static_cast<BYTE*>(XxxStructAlloc(newSize, kOwnedBufferAllocLine));
  } else {
    newSize = 0;
  }
  size = newSize;
  cursor = base;
  end = base == nullptr ? nullptr : base + size;
}

void CXxxMemStream::OpenBlock(DWORD newMode, const CXxxMemBlock& block, DWORD_PTR newUser) {
  Open(newMode, block.size, block.data, newUser);
}

void CXxxMemStream::Attach(DWORD newMode, CXxxDArrayBase* newArray, DWORD_PTR newUser) {
  FreeOwned();
  mode = newMode;
  user = newUser;
  array = newArray;
  if (array == nullptr) return;
  if (mode == kModeWrite) array->count = 0;
  const bool saving = IsSaving();
  const std::size_t elementSize = array->elementSize;
  // Saving may use the whole capacity, loading only the filled part. With 4-byte elements, count
  // 10 and capacity 16, mode 0 spans bytes 0 to 40, while mode 2 starts at byte 40 and ends at 64.
  size = static_cast<DWORD>((saving ? array->capacity : array->count) * elementSize);
  BYTE* items = array->items;
  // An array without storage gets an empty window: a read fails at once, and the first write makes
  // MakeRoom allocate.
  if (items == nullptr) {
    size = 0;
    base = cursor = end = nullptr;
    return;
  }
  end = items + size;
  base = mode == kModeAppend ? items + static_cast<std::size_t>(array->count) * elementSize : items;
  cursor = base;
}

void CXxxMemStream::Close() { FreeOwned(); }

void CXxxMemStream::Rewind() {
  cursor = base;
  // In append mode base lies behind the old elements, so the size shrinks here to the part from
  // base to end. The array's count is reset only in mode 1.
  size = static_cast<DWORD>(end - base);
  if (array != nullptr && mode == kModeWrite) array->count = 0;
}

bool CXxxMemStream::Advance(DWORD n) {
  const DWORD remaining = GetRemaining();
  // A request that is too long moves the cursor to the end, so what remains is used up before the
  // caller reports the failure.
  const DWORD taken = n < remaining ? n : remaining;
  if (taken != 0) cursor += taken;
  return taken == n;
}

void CXxxMemStream::Read(void* destination, DWORD n) {
  if (n == 0) return;
  const DWORD remaining = GetRemaining();
  const DWORD taken = n < remaining ? n : remaining;
  if (taken != 0) std::memcpy(destination, cursor, taken);
  cursor += taken;
  if (taken != n) throw CXxxException(XXX_E_STREAMREAD);
}

const BYTE* CXxxMemStream::ReadPointer(DWORD n) {
  // The result points into the stream's own memory and nothing is copied, so it is valid only as
  // long as that memory is.
  const BYTE* position = cursor;
  if (!Advance(n)) throw CXxxException(XXX_E_STREAMREAD);
  return position;
}

const char* CXxxMemStream::ReadString() {
  const char* text = reinterpret_cast<const char*>(cursor);
  const DWORD remaining = GetRemaining();
  // The search is bounded by the window, so text without a terminator is never read past the end;
  // it uses up the rest and throws.
  const void* terminator = remaining == 0 ? nullptr : std::memchr(cursor, 0, remaining);
  if (terminator == nullptr) {
    cursor = end;
    throw CXxxException(XXX_E_STREAMREAD);
  }
  cursor = static_cast<BYTE*>(const_cast<void*>(terminator)) + 1;
  return text;
}

void CXxxMemStream::Skip(DWORD n) {
  const bool complete = Advance(n);
  // Bytes skipped while saving count as written, though their content is left as it was. This
  // happens before the throw, so a partial skip is counted too.
  if (IsSaving()) CountWritten();
  if (!complete) throw CXxxException(XXX_E_STREAMREAD);
}

void CXxxMemStream::EnsureReadable(DWORD n) {
  if (GetRemaining() < n) throw CXxxException(XXX_E_STREAMREAD);
}

void CXxxMemStream::CountWritten() {
  if (array == nullptr || array->items == nullptr) return;
  // Measured from the array's start, not from base, so that appended data adds to the old
  // elements. Only whole elements count: 10 bytes of 4-byte elements give 2. The count is raised
  // here, never lowered.
  const std::size_t written = static_cast<std::size_t>(cursor - array->items) / array->elementSize;
  if (written > static_cast<std::size_t>(array->count)) array->count = static_cast<int>(written);
}

void CXxxMemStream::MakeRoom(DWORD n) {
  if (static_cast<std::size_t>(end - cursor) >= n) return;
  if (array == nullptr) throw CXxxException(XXX_E_STREAMWRITE);
  BYTE* oldItems = array->items;
  // Positions are kept as offsets because items is read afresh after SetCapacity, and pointers
  // into the old storage could no longer be used.
  const std::size_t baseOffset = oldItems == nullptr ? 0 : static_cast<std::size_t>(base - oldItems);
  const std::size_t cursorOffset = oldItems == nullptr ? 0 : static_cast<std::size_t>(cursor - oldItems);
  // Rounds up to whole elements: a cursor at byte 10, n = 3 and 4-byte elements give (10 + 3 + 3)
  // / 4 = 4 elements.
  const std::size_t needed = (cursorOffset + n + array->elementSize - 1) / array->elementSize;
  if (needed > 0x7FFFFFFFu) throw CXxxException(XXX_E_STREAMWRITE);
  array->SetCapacity(static_cast<int>(needed));
  BYTE* items = array->items;
  // The window takes in the full capacity, which may exceed what was needed, so later writes can
  // fit without growing again.
  size = static_cast<DWORD>(static_cast<std::size_t>(array->capacity) * array->elementSize);
  end = items + size;
  base = items + baseOffset;
  cursor = items + cursorOffset;
}

void CXxxMemStream::Write(const void* source, DWORD n) {
  if (n == 0) return;
  MakeRoom(n);
  std::memcpy(cursor, source, n);
  cursor += n;
  CountWritten();
}

void CXxxMemStream::WriteString(const char* text) {
  if (text == nullptr) text = "";
  // The terminator is written too, since ReadString finds the end by it. A null text becomes a
  // single zero byte and reads back as an empty string.
  Write(text, static_cast<DWORD>(std::strlen(text) + 1));
}

void CXxxMemStream::EnsureWritable(DWORD n) { MakeRoom(n); }

DWORD XxxReadDword(CXxxMemStream& stream) {
  BYTE bytes[4] = {0, 0, 0, 0};
  stream.Read(bytes, 4);
  // Shifts fix the order whatever the machine: 999999 is 0x000F423F, stored as 3F 42 0F 00.
  return static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
         (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
}

void XxxWriteDword(CXxxMemStream& stream, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                         static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
  stream.Write(bytes, 4);
}

float XxxReadFloat(CXxxMemStream& stream) {
  const DWORD bits = XxxReadDword(stream);
  float value = 0.0f;
  // Copies the bit pattern without numeric conversion, so the value returns exactly as saved.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void XxxWriteFloat(CXxxMemStream& stream, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  XxxWriteDword(stream, bits);
}
