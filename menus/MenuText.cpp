#include "menus/MenuText.h"

#include <cstring>

int CopyTextBounded(char* destination, const char* source, int size) {
  if (destination == nullptr || size <= 0) return 0;
  int length = 0;
  if (source != nullptr) {
    while (length < size - 1 && source[length] != '\0') ++length;
    std::memcpy(destination, source, static_cast<size_t>(length));
  }
  destination[length] = '\0';
  return length;
}
