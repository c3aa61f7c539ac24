// The check that a scenario's own sound data is a file the game plays: a
// wave file of 16 bits per sample, or an Ogg Vorbis stream (decoded to 16
// bits), at 22050 samples per second with one channel or 44100 with two.
// Headers are read with bounds: every chunk, page and packet must lie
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
// The identification header of an Ogg Vorbis stream: the first page
// ("OggS", version 0, beginning of stream) whose first packet is the
// Vorbis identification packet of version 0 (channels and rate; the bits
// are 16, as decoded). False for anything else or a header cut short.
bool ReadOggVorbisFormat(const BYTE* pData, DWORD dwSize, SWaveFormat* pFormat);
// A wave file or an Ogg Vorbis stream of an accepted format.
bool IsAcceptedCustomSound(const BYTE* pData, DWORD dwSize);
