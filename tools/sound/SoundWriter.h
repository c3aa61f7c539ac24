// Sound files made from a small text description of tones: PCM WAV and
// Ogg Vorbis (through libvorbisenc). The sample data's sounds, the sound
// tests' fixtures and the fuzz seeds all come from here.
//
// Description, one statement a line ("#" starts a comment):
//   rate <Hz>            samples per second (default 22050)
//   channels <1|2>       (default 1)
//   bits <8|16>          of a WAV file (default 16)
//   quality <q>          of an Ogg Vorbis file, -0.1 to 1 (default 0.3)
//   tone <Hz> <ms> <volume 0..1> [<attack ms> [<release ms>]]
//   silence <ms>
// (a tone or silence lasts at most 600000 ms)
// Tones and silences follow each other; a tone rises linearly from 0 over
// its attack and falls to 0 over its release; every channel gets the same.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace soundfiles {

struct SSoundPart {
  double dFrequency = 0.0;  // 0: silence
  DWORD dwLengthMs = 0;
  double dVolume = 0.0;
  DWORD dwAttackMs = 0;
  DWORD dwReleaseMs = 0;
};

struct SSoundDescription {
  DWORD dwRate = 22050;
  WORD wChannels = 1;
  WORD wBits = 16;
  float fQuality = 0.3f;
  std::vector<SSoundPart> parts;
};

// Reads a description; false with a message naming the line otherwise.
bool ParseSoundDescription(const std::string& text, SSoundDescription* pDescription, std::string* pError);
// The 16-bit samples of the description, channels interleaved.
std::vector<short> RenderSound(const SSoundDescription& description);
// One tone of the given length at full envelope (no attack or release).
std::vector<short> RenderTone(DWORD rate, WORD channels, double frequency, DWORD lengthMs, double volume);

// Extra chunks a WAV file may carry, for readers that must skip them.
struct SWaveLayout {
  bool bListChunk = false;  // a "LIST" chunk between "fmt " and "data"
  bool bOddChunk = false;   // a chunk of odd size (with its pad byte) before "data"
  DWORD dwFormatSize = 16;  // the "fmt " chunk's size (extra bytes are 0)
};

// A PCM WAV file of the samples (16-bit samples; an 8-bit file keeps the
// high byte, made unsigned).
std::vector<BYTE> WriteWave(DWORD rate, WORD channels, WORD bits, const std::vector<short>& samples,
                            const SWaveLayout& layout = SWaveLayout());
// An Ogg Vorbis file of the samples (variable bit rate of the given
// quality, a fixed stream serial so the same input gives the same file);
// false when libvorbisenc takes no such rate and channel count.
bool WriteOggVorbis(DWORD rate, WORD channels, const std::vector<short>& samples, float quality,
                    std::vector<BYTE>* pOut);

// Writes the described sound as path's kind (".wav" or ".ogg", by the name).
bool WriteSoundFile(const SSoundDescription& description, const std::string& path, std::string* pError);

}  // namespace soundfiles
