#include "core/containers/XxxCharConversion.h"

#include <climits>
#include <cstdint>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

void XxxWideToUtf8(CXxxString& out, const char16_t* text, int byteCount) {
  if (byteCount <= 0 || text == nullptr) {
    out.MakeEmpty();
    return;
  }
  if (byteCount > (INT_MAX - 64) / 3) throw CXxxException(XXX_E_OUTOFMEMORY);
  const auto* in = reinterpret_cast<const unsigned char*>(text);
  const int units = byteCount / 2;
  auto* dst = reinterpret_cast<unsigned char*>(out.GetBuffer(3 * byteCount));
  int written = 0;
  for (int i = 0; i < units; ++i) {
    std::uint32_t cp = static_cast<std::uint32_t>(in[2 * i] | (in[2 * i + 1] << 8));
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 >= units) break;
      ++i;
      const std::uint32_t low = static_cast<std::uint32_t>(in[2 * i] | (in[2 * i + 1] << 8));
      cp = (cp - 0xD800u) * 1024u + (low - 0xDC00u) + 0x10000u;
    }
    if (cp < 0x80) {
      dst[written++] = static_cast<unsigned char>(cp);
    } else if (cp < 0x800) {
      dst[written++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      dst[written++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0xFFFF) {
      dst[written++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      dst[written++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      dst[written++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp <= 0x1FFFFF) {
      dst[written++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      dst[written++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      dst[written++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      dst[written++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
  }
  dst[written] = 0;
  out.Delete(written, -1);
}

void XxxUtf8ToWide(const char* bytes, int byteCount, CXxxString& out) {
  if (byteCount <= 0 || bytes == nullptr) return;
  if (byteCount > (INT_MAX - 64) / 2) throw CXxxException(XXX_E_OUTOFMEMORY);
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  CXxxString result;
  // Every input byte gives at most two output bytes; one more place keeps
  // the second terminator byte inside the buffer.
  auto* dst = reinterpret_cast<unsigned char*>(result.GetBuffer(2 * byteCount + 1));
  int written = 0;
  auto put = [&](std::uint32_t unit) {
    dst[written++] = static_cast<unsigned char>(unit & 0xFF);
    dst[written++] = static_cast<unsigned char>((unit >> 8) & 0xFF);
  };
  int i = 0;
  while (i < byteCount) {
    const unsigned lead = in[i];
    int extra;
    std::uint32_t cp;
    if (lead < 0x80) {
      extra = 0;
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else if ((lead & 0xFC) == 0xF8) {
      extra = 4;
      cp = lead & 0x03;
    } else if ((lead & 0xFE) == 0xFC) {
      extra = 5;
      cp = lead & 0x01;
    } else {
      ++i;  // continuation byte, 0xFE or 0xFF
      continue;
    }
    if (i + extra > byteCount - 1) break;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (in[i + k] & 0x3F);
    i += extra + 1;
    if (cp > 0x10FFFF) continue;
    if (cp > 0xFFFF) {
      put(0xD7C0u + (cp >> 10));
      put(0xDC00u | (cp & 0x3FF));
    } else {
      put(cp);
    }
  }
  dst[written] = 0;
  dst[written + 1] = 0;
  result.Delete(written, -1);
  out = static_cast<CXxxString&&>(result);
}
