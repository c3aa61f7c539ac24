// The built-in shader texts (engine/shaders/texts/*.vsh, embedded as they
// stand when the engine is built) and the sprite batch's two vertex shaders
// (engine/shaders/sprite/*.vsh, assembled into tokens at build time).
#pragma once

#include "platform/win32/Win32Types.h"

struct SW3ShaderText {
  const char* pszName;  // the file name without ".vsh"
  UINT nLength;
  const char* pText;
};

extern const SW3ShaderText g_W3ShaderTexts[];
extern const UINT g_nW3ShaderTexts;

extern const DWORD g_W3SpriteDistanceFogTokens[];
extern const DWORD g_W3SpriteHeightFogTokens[];
// Their sources, for checking the tokens against a fresh assembly.
extern const char g_W3SpriteDistanceFogSource[];
extern const char g_W3SpriteHeightFogSource[];
