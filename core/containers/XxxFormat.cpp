#include "core/containers/XxxFormat.h"

#include <cstdio>
#include <cstring>

int XxxVsnprintf(char* buffer, std::size_t size, const char* format, va_list args) {
  if (buffer == nullptr || size == 0) return XXX_FORMAT_OVERFLOW;
  if (format == nullptr) {
    buffer[0] = '\0';
    return 0;
  }
  va_list copy;
  va_copy(copy, args);
  const int needed = std::vsnprintf(buffer, size, format, copy);
  va_end(copy);
  if (needed < 0) {
    buffer[0] = '\0';
    return XXX_FORMAT_ERROR;
  }
  if (static_cast<std::size_t>(needed) >= size) return XXX_FORMAT_OVERFLOW;
  return needed;
}

int XxxSnprintf(char* buffer, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int result = XxxVsnprintf(buffer, size, format, args);
  va_end(args);
  return result;
}

void XxxCopyText(char* buffer, std::size_t size, const char* source, std::size_t length) {
  if (buffer == nullptr || size == 0) return;
  if (length >= size) length = size - 1;
  if (length > 0) std::memcpy(buffer, source, length);
  buffer[length] = '\0';
}

void XxxCopyText(char* buffer, std::size_t size, const char* source) {
  XxxCopyText(buffer, size, source, source != nullptr ? std::strlen(source) : 0);
}
