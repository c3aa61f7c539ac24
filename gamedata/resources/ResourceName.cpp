/*
 * Reduces the spellings of a resource name to one slice and key, and sorts names by their
 * extension. The functions take no memory: a normalised name is a pointer into the caller's text
 * plus a length.
 */
#include "gamedata/resources/ResourceName.h"

#include <cstring>

namespace {

char LowerResourceChar(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only the name is lowered, so pszSuffix must be given in lower case.
bool EndsWith(const char* pszName, int iLength, const char* pszSuffix) {
  const int n = static_cast<int>(std::strlen(pszSuffix));
  if (iLength < n) return false;
  for (int i = 0; i < n; ++i) {
    if (LowerResourceChar(pszName[iLength - n + i]) != pszSuffix[i]) return false;
  }
  return true;
}

// The length of the texture extension that ends the name, or 0.
int TextureExtensionLength(const char* pszName, int iLength) {
  if (EndsWith(pszName, iLength, ".gtex")) return 5;
  if (EndsWith(pszName, iLength, ".tga") || EndsWith(pszName, iLength, ".bmp")) return 4;
  return 0;
}

}  // namespace

bool XxxIsTextureName(const char* pszName, int iLength) {
  return pszName != nullptr && TextureExtensionLength(pszName, iLength) > 0;
}

bool XxxIsTextureName(const char* pszName) {
  return pszName != nullptr && XxxIsTextureName(pszName, static_cast<int>(std::strlen(pszName)));
}

// Unlike a texture extension, this one stays part of the normalised name.
bool XxxIsObjectName(const char* pszName) {
  return pszName != nullptr && EndsWith(pszName, static_cast<int>(std::strlen(pszName)), ".gobj");
}

bool XxxResourceStartsWith(const char* pszText, const char* pszPrefix) {
  if (pszText == nullptr || pszPrefix == nullptr) return false;
  for (; *pszPrefix != '\0'; ++pszText, ++pszPrefix) {
    if (*pszText == '\0' || LowerResourceChar(*pszText) != LowerResourceChar(*pszPrefix)) return false;
  }
  return true;
}

// The slice is not terminated at its length, so use *piLength and not strlen. "Gui\Gui.tga" has 11
// characters and gives 7. One extension is cut at most: "a.tga.bmp" leaves "a.tga". Letter case is
// left as it is.
const char* XxxNormaliseResourceName(const char* pszName, int iLength, int* piLength) {
  if (pszName == nullptr || iLength <= 0) {
    *piLength = 0;
    return pszName;
  }
  if (iLength >= 2 && pszName[0] == '.' && pszName[1] == '\\') {
    pszName += 2;
    iLength -= 2;
  }
  *piLength = iLength - TextureExtensionLength(pszName, iLength);
  return pszName;
}

SNameKey XxxResourceKey(const char* pszName) {
  int length = 0;
  const char* start =
      XxxNormaliseResourceName(pszName, pszName != nullptr ? static_cast<int>(std::strlen(pszName)) : 0, &length);
  return ResourceNameKey(start, length);
}
