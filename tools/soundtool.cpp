// soundtool: writes a PCM WAV or Ogg Vorbis file from a text description of
// tones (tools/sound/SoundWriter.h gives the statements); the file's kind
// follows the output name.
//   soundtool <description.txt> <out.wav|out.ogg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/sound/SoundWriter.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soundtool <description.txt> <out.wav|out.ogg>\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "soundtool: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  soundfiles::SSoundDescription description;
  std::string error;
  if (!soundfiles::ParseSoundDescription(text, &description, &error)) {
    std::fprintf(stderr, "soundtool: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!soundfiles::WriteSoundFile(description, argv[2], &error)) {
    std::fprintf(stderr, "soundtool: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
