// The check that a scenario's own sound data is a wave file the game plays:
// 16 bits per sample, and 22050 samples per second with one channel or
// 44100 with two. The header is read with bounds: every chunk must lie
// inside the data.
#pragma once

#include "platform/win32/Win32Types.h"

struct SWaveFormat {
  WORD wFormatTag = 0;
  WORD wChannels = 0;
  DWORD dwSamplesPerSec = 0;
  WORD wBitsPerSample = 0;
};

// Reads the "fmt " chunk of RIFF/WAVE data; false when the data is not such
// a file or its chunks run past its end.
bool ReadWaveFormat(const BYTE* pData, DWORD dwSize, SWaveFormat* pFormat);
// A wave file of an accepted format.
bool IsAcceptedCustomSound(const BYTE* pData, DWORD dwSize);
