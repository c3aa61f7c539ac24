/*
 * Moves saved values between fields and one byte buffer, using a single cursor for both
 * directions. The integer calls go through one template that asks the stream for its direction and
 * then uses Write or Read; floats travel as their 32-bit pattern through the same path. Reader and
 * writer must therefore make the same calls in the same order, since the bytes carry no field
 * names or types.
 */
#include "world/math/WorldStream.h"

#include <cstring>
#include <type_traits>

#include "core/errors/XxxException.h"

CWorldStream::CWorldStream(int mode) : m_Mode(mode) {}

CWorldStream::CWorldStream(int mode, const BYTE* data, std::size_t size)
    : m_Mode(mode), m_Buffer(data, data + size) {}

void CWorldStream::Write(const void* data, std::size_t n) {
  if (n == 0) return;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // The buffer grows only when the write passes its end; bytes already there are otherwise
  // overwritten in place.
  if (m_Cursor + n > m_Buffer.size()) m_Buffer.resize(m_Cursor + n);
  std::memcpy(m_Buffer.data() + m_Cursor, bytes, n);
  m_Cursor += n;
}

void CWorldStream::Read(void* data, std::size_t n) {
  if (n == 0) return;
  const std::size_t left = m_Buffer.size() - m_Cursor;
  const std::size_t take = n < left ? n : left;
  if (take != 0) std::memcpy(data, m_Buffer.data() + m_Cursor, take);
  // The cursor moves before the throw, so after a short read the stream stands at its end.
  m_Cursor += take;
  if (take < n) throw CXxxException(XXX_E_STREAMREAD);
}

namespace {

template <typename T>
void SerializeLittleEndian(CWorldStream& stream, T& value) {
  using U = std::make_unsigned_t<T>;
  BYTE bytes[sizeof(T)];
  if (stream.IsWriting()) {
    // Going through the unsigned type keeps sign bits out of the shifts: a SHORT of -2 becomes
    // 0xFFFE and is stored as FE FF.
    U bits = static_cast<U>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<BYTE>(bits >> (8 * i));
    stream.Write(bytes, sizeof bytes);
  } else {
    stream.Read(bytes, sizeof bytes);
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<U>(static_cast<U>(bytes[i]) << (8 * i));
    value = static_cast<T>(bits);
  }
}

}  // namespace

void CWorldStream::SerializeU8(BYTE& value) { SerializeLittleEndian(*this, value); }
void CWorldStream::SerializeI8(signed char& value) { SerializeLittleEndian(*this, value); }
void CWorldStream::SerializeU16(WORD& value) { SerializeLittleEndian(*this, value); }
void CWorldStream::SerializeI16(SHORT& value) { SerializeLittleEndian(*this, value); }
void CWorldStream::SerializeU32(DWORD& value) { SerializeLittleEndian(*this, value); }

void CWorldStream::SerializeFloat(float& value) {
  DWORD bits;
  std::memcpy(&bits, &value, sizeof bits);
  SerializeU32(bits);
  if (!IsWriting()) std::memcpy(&value, &bits, sizeof bits);
}

bool CWorldStream::TakeTag(const BYTE* tag, std::size_t n) {
  if (GetRemaining() < n || std::memcmp(m_Buffer.data() + m_Cursor, tag, n) != 0) return false;
  m_Cursor += n;
  return true;
}

void CWorldStream::SerializePadding(std::size_t n) {
  static const BYTE kZeros[16] = {};
  BYTE skipped[16];
  while (n > 0) {
    // Works in blocks of at most 16 bytes, so 37 bytes go as 16, 16 and 5.
    const std::size_t step = n < sizeof kZeros ? n : sizeof kZeros;
    if (IsWriting()) {
      Write(kZeros, step);
    } else {
      Read(skipped, step);
    }
    n -= step;
  }
}
