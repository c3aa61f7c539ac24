/*
 * Turns a line-based description of tones into 16-bit samples and encodes them as WAV or Ogg
 * Vorbis bytes. Parsing yields a description, rendering turns it into interleaved samples, and
 * both encoders take that same sample vector, so the file format is settled last, by the ending of
 * the file name. The encoders build the complete file in memory, and the disk is touched after
 * encoding has succeeded. Ranges are checked while parsing; the renderer uses the fields as it
 * gets them. The functions share no state beyond their arguments.
 */
#include "tools/sound/SoundWriter.h"

#include <vorbis/vorbisenc.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace soundfiles {

namespace {

// The longest tone or silence: ten minutes.
constexpr DWORD kMaxPartMs = 600000;

// Low byte first, as RIFF fields need, whatever the host's byte order: 44100 (0x0000AC44) becomes
// 44 AC 00 00.
void Put32(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

void Put16(std::vector<BYTE>& out, WORD value) {
  out.push_back(static_cast<BYTE>(value));
  out.push_back(static_cast<BYTE>(value >> 8));
}

// Copies exactly four characters, so the tag needs at least that many; its closing zero is not
// written.
void PutTag(std::vector<BYTE>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The size field leaves out the pad byte that keeps the next chunk on an even offset: a 3-byte
// body is stored with size 3 but takes 12 bytes in all.
void PutChunk(std::vector<BYTE>& out, const char* tag, const std::vector<BYTE>& body) {
  PutTag(out, tag);
  Put32(out, static_cast<DWORD>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0) out.push_back(0);
}

// The page points into memory of the ogg stream that later calls reuse, so its bytes are copied at
// once.
void AppendPages(std::vector<BYTE>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// Ignores the case of the text but not of the suffix, which must be given in lower case. The cast
// keeps negative char values away from tolower, where they are undefined.
bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
  }
  return true;
}

}  // namespace

bool ParseSoundDescription(const std::string& text, SSoundDescription* pDescription, std::string* pError) {
  // Filled locally and copied out at the end, so a failed parse leaves the caller's description as
  // it was.
  SSoundDescription description;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  auto fail = [&](const char* what) {
    if (pError != nullptr) *pError = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    // Without a '#', find returns npos and substr takes the whole line. A carriage return at the
    // line's end counts as white space for the extractions below.
    std::istringstream words(line.substr(0, line.find('#')));
    std::string keyword;
    if (!(words >> keyword)) continue;
    std::string rest;
    if (keyword == "rate") {
      // The rate belongs to the whole sound: a later statement replaces an earlier one and also
      // governs tones listed before it.
      if (!(words >> description.dwRate) || description.dwRate < 1 || description.dwRate > 192000) {
        return fail("rate must be 1 to 192000");
      }
    } else if (keyword == "channels") {
      if (!(words >> description.wChannels) || (description.wChannels != 1 && description.wChannels != 2)) {
        return fail("channels must be 1 or 2");
      }
    } else if (keyword == "bits") {
      if (!(words >> description.wBits) || (description.wBits != 8 && description.wBits != 16)) {
        return fail("bits must be 8 or 16");
      }
    } else if (keyword == "quality") {
      if (!(words >> description.fQuality) || description.fQuality < -0.1f || description.fQuality > 1.0f) {
        return fail("quality must be -0.1 to 1");
      }
    } else if (keyword == "tone") {
      SSoundPart part;
      // The frequency must be above 0 because the renderer takes 0 as the mark of silence.
      if (!(words >> part.dFrequency >> part.dwLengthMs >> part.dVolume) || part.dFrequency <= 0.0 ||
          part.dVolume < 0.0 || part.dVolume > 1.0 || part.dwLengthMs > kMaxPartMs) {
        return fail("tone needs <Hz> <ms up to 600000> <volume 0..1> [<attack ms> [<release ms>]]");
      }
      // Both times are optional and stay 0 when left out; a release can be given only after an
      // attack.
      if (words >> part.dwAttackMs) words >> part.dwReleaseMs;
      description.parts.push_back(part);
    } else if (keyword == "silence") {
      SSoundPart part;
      if (!(words >> part.dwLengthMs) || part.dwLengthMs > kMaxPartMs) return fail("silence needs <ms> (at most 600000)");
      description.parts.push_back(part);
    } else {
      return fail("unknown statement");
    }
    if (words >> rest) return fail("too many values");
  }
  if (description.parts.empty()) {
    number = 0;
    return fail("no tone or silence");
  }
  *pDescription = description;
  return true;
}

std::vector<short> RenderSound(const SSoundDescription& description) {
  std::vector<short> samples;
  const double rate = description.dwRate;
  for (const SSoundPart& part : description.parts) {
    // Multiplied in 64 bits, since 600000 ms at 192000 Hz exceeds 32 bits before the division. The
    // result is rounded down: 1 ms at 22050 Hz gives 22 frames.
    const unsigned long long frames = static_cast<unsigned long long>(part.dwLengthMs) * description.dwRate / 1000;
    const double attack = part.dwAttackMs * rate / 1000.0;
    const double release = part.dwReleaseMs * rate / 1000.0;
    for (unsigned long long i = 0; i < frames; ++i) {
      double envelope = 1.0;
      if (attack > 0.0 && i < attack) envelope = i / attack;
      // Counts from the part's length down to 1, so the last frame still has a gain of 1/release.
      // With a 10 ms release at 44100 Hz that is 1/441.
      const double fromEnd = static_cast<double>(frames - i);
      // Where attack and release overlap in a short part, the lower of the two gains applies, not
      // their product.
      if (release > 0.0 && fromEnd < release) envelope = std::fmin(envelope, fromEnd / release);
      // Computed from the frame index rather than summed up, so no rounding error builds up; a new
      // part starts again at phase 0.
      const double phase = 2.0 * 3.14159265358979323846 * part.dFrequency * static_cast<double>(i) / rate;
      const double value = part.dFrequency > 0.0 ? part.dVolume * envelope * std::sin(phase) * 32767.0 : 0.0;
      const short sample = static_cast<short>(std::lrint(value));
      for (WORD c = 0; c < description.wChannels; ++c) samples.push_back(sample);
    }
  }
  return samples;
}

std::vector<short> RenderTone(DWORD rate, WORD channels, double frequency, DWORD lengthMs, double volume) {
  SSoundDescription description;
  description.dwRate = rate;
  description.wChannels = channels;
  SSoundPart part;
  part.dFrequency = frequency;
  part.dwLengthMs = lengthMs;
  part.dVolume = volume;
  description.parts.push_back(part);
  return RenderSound(description);
}

// Built from the inside out, because a chunk's size stands before its body and must be known
// first.
std::vector<BYTE> WriteWave(DWORD rate, WORD channels, WORD bits, const std::vector<short>& samples,
                            const SWaveLayout& layout) {
  std::vector<BYTE> format;
  // Format tag 1 means uncompressed PCM.
  Put16(format, 1);
  Put16(format, channels);
  Put32(format, rate);
  // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
  Put32(format, rate * channels * (bits / 8));
  Put16(format, static_cast<WORD>(channels * (bits / 8)));
  Put16(format, bits);
  // The fields above fill 16 bytes, the default size; a smaller size would cut them off.
  format.resize(layout.dwFormatSize, 0);
  std::vector<BYTE> data;
  for (short sample : samples) {
    if (bits == 8) {
      // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128 and
      // 32767 becomes 255.
      data.push_back(static_cast<BYTE>((sample >> 8) + 128));
    } else {
      Put16(data, static_cast<WORD>(sample));
    }
  }
  std::vector<BYTE> body;
  // The form type is part of the RIFF body, so the size written below counts it but not the 8
  // bytes of the RIFF tag and size.
  PutTag(body, "WAVE");
  PutChunk(body, "fmt ", format);
  if (layout.bListChunk) {
    std::vector<BYTE> list;
    PutTag(list, "INFO");
    PutChunk(list, "ISFT", {'s', 'o', 'u', 'n', 'd', 't', 'o', 'o', 'l', 0});
    PutChunk(body, "LIST", list);
  }
  if (layout.bOddChunk) PutChunk(body, "note", {'o', 'd', 'd'});
  PutChunk(body, "data", data);
  std::vector<BYTE> file;
  PutTag(file, "RIFF");
  Put32(file, static_cast<DWORD>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

bool WriteOggVorbis(DWORD rate, WORD channels, const std::vector<short>& samples, float quality,
                    std::vector<BYTE>* pOut) {
  vorbis_info info;
  vorbis_info_init(&info);
  // On failure just the info exists and needs clearing, and pOut is left untouched.
  if (channels < 1 || vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), quality) != 0) {
    vorbis_info_clear(&info);
    return false;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "soundtool");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x566F726E);
  ogg_packet header, commentHeader, codeHeader;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentHeader);
  ogg_stream_packetin(&stream, &codeHeader);
  std::vector<BYTE> out;
  // Flushing closes the header pages, so that audio begins on a fresh page, as Vorbis in Ogg
  // requires.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) AppendPages(&out, page);

  // Samples of an incomplete last frame are dropped.
  const std::size_t frames = samples.size() / channels;
  const std::size_t step = 4096;
  std::size_t at = 0;
  bool done = false;
  while (!done) {
    if (at < frames) {
      const std::size_t n = frames - at < step ? frames - at : step;
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i) {
        // The encoder wants one float array per channel, so the interleaved samples are split and
        // scaled to -1 up to just below 1.
        for (WORD c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      at += n;
    } else {
      // A count of 0 tells the encoder that the input has ended; the loop below then drains the
      // remaining blocks. Empty input comes straight here.
      vorbis_analysis_wrote(&dsp, 0);
      done = true;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is taken here because the bitrate manager hands the packets out below.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) AppendPages(&out, page);
      }
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) AppendPages(&out, page);
  // The info is cleared last, since the encoder state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  *pOut = std::move(out);
  return true;
}

// Needs a valid pError, unlike the parser, which accepts null.
bool WriteSoundFile(const SSoundDescription& description, const std::string& path, std::string* pError) {
  const std::vector<short> samples = RenderSound(description);
  std::vector<BYTE> bytes;
  if (EndsWith(path, ".wav")) {
    bytes = WriteWave(description.dwRate, description.wChannels, description.wBits, samples);
  } else if (EndsWith(path, ".ogg")) {
    if (!WriteOggVorbis(description.dwRate, description.wChannels, samples, description.fQuality, &bytes)) {
      *pError = "libvorbisenc takes no " + std::to_string(description.dwRate) + " Hz " +
                std::to_string(description.wChannels) + "-channel stream";
      return false;
    }
  } else {
    *pError = "the file name must end in .wav or .ogg: " + path;
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  const bool written = file != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing can fail when buffered bytes reach the disk, so its result counts as well. The file is
  // closed even after a short write.
  if (file != nullptr && std::fclose(file) != 0) {
    *pError = "cannot write " + path;
    return false;
  }
  if (!written) {
    *pError = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace soundfiles
