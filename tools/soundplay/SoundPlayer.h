// soundplay: plays a sound descriptor of the data set through the sound
// engine's interface, or renders it into a WAV file. The command line, the
// loading of a descriptor's files and the render that the tool and the
// tests share.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

namespace se {
class CInterface;
}

struct SSoundPlayOptions {
  // The data folder (with or without a trailing separator); empty: the
  // folder "data" beside the program.
  std::string strDataFolder;
  DWORD dwSoundId = 0;
  // How long to play or render.
  DWORD dwMilliseconds = 3000;
  // Render into this WAV file on the null backend; empty: play on the
  // sound card through SDL.
  std::string strWavPath;
};

// "soundplay [-data <folder>] [-seconds <s>] [-wav <file>] <sound id>".
// False with the reason for a bad line.
bool SoundPlayParseOptions(int argc, char** argv, SSoundPlayOptions* pOptions, std::string* pWhy);
const char* SoundPlayUsageText();

// Loads the samples of every variant of the descriptor of the id through
// the interface (scope 0, at once); the number loaded.
int SoundPlayLoadVariants(se::CInterface& sound, DWORD dwSoundId);

// The render of the null backend, in steps of 50 ms on a clock of its own:
// the sound is played, and each step runs Think, renders the step's frames
// (44,100 Hz stereo) and refills the streamed voices. Empty when the
// interface has no device.
std::vector<SHORT> SoundPlayRender(se::CInterface& sound, DWORD dwSoundId, DWORD dwMilliseconds);

// The whole tool on the interface given: 0, 1 when the data or the sound
// cannot be had, 2 for no sound device.
int SoundPlayRun(se::CInterface& sound, const SSoundPlayOptions& options);
