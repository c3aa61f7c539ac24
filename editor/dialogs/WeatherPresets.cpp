/*
 * Converts one map weather record to and from a chunk archive held in memory. Both directions
 * catch the archive's exceptions, report a plain result and leave the output vector empty on
 * failure. The rest serves the presets dialog: splitting the built-in list's text into names,
 * judging a typed name, and fetching data files through one replaceable reader shared by the whole
 * process.
 */
#include "editor/dialogs/WeatherPresets.h"

#include <strings.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/tables/GameData.h"
#include "world/map/MapChunkIo.h"

namespace {

bool ReadPresetThroughGameData(const char* path, std::vector<BYTE>& bytes) { return g_GameData.ReadDataFile(path, bytes); }

// The reader is a function-local static, made on first use, so it can be replaced before anything
// has been read. The returned reference is what the setter assigns through.
FWeatherPresetFileReader& PresetFileReader() {
  static FWeatherPresetFileReader reader = &ReadPresetThroughGameData;
  return reader;
}

// Inside block 10: the environment block's record.
void ReadPresetRecord(CChunkArchive& ar, std::vector<CMapObjectLists>& records) {
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (id != kMapChunkEnvironment || !MapChunkIsBlock(ar, size)) return;
    // The record joins the vector before it is read, so an exception in Read leaves a half-filled
    // last entry. ReadWeatherPreset clears the vector in that case.
    CMapObjectLists& weather = records.emplace_back();
    weather.Read(ar);
  });
}

}  // namespace

bool WriteWeatherPreset(const CMapObjectLists& weather, std::vector<BYTE>* bytes) {
  bytes->clear();
  CMemoryStream stream;
  CChunkArchive ar(&stream);
  bool written = false;
  try {
    stream.OpenWrite(0x8000, 0x10000);
    ar.WriteHeader();
    ar.BeginBlock(kWeatherPresetBlock);
    weather.Write(ar);
    ar.EndBlock();
    ar.Close();
    // The bytes are copied out before the stream is closed below. No buffer or a size of 0 leaves
    // the result false.
    const BYTE* data = stream.GetBuffer();
    const int size = stream.GetSize();
    if (data != nullptr && size > 0) {
      bytes->assign(data, data + size);
      written = true;
    }
  } catch (CXxxException&) {
    bytes->clear();
  }
  ar.SetStream(nullptr);
  stream.Close();
  return written;
}

DWORD ReadWeatherPreset(const void* data, DWORD size, std::vector<CMapObjectLists>* records) {
  records->clear();
  // 7 bytes are refused and 8 go on to the header check. The upper limit also keeps the cast to
  // int below from overflowing.
  if (data == nullptr || size <= 7 || size > kPresetMaxBytes) return XXX_E_BADFORMAT;
  CMemoryStream stream;
  CChunkArchive ar(&stream);
  DWORD result = XXX_OK;
  try {
    stream.OpenRead(data, static_cast<int>(size));
    // ReadHeader returns true for failure, so this branch is the error case.
    if (ar.ReadHeader()) {
      result = XXX_E_BADFORMAT;
    } else {
      MapChunkForEachChild(ar, [&](DWORD id, DWORD chunkSize) {
        if (id == kWeatherPresetBlock && MapChunkIsBlock(ar, chunkSize)) ReadPresetRecord(ar, *records);
      });
    }
  } catch (CXxxException& e) {
    result = e.GetCode();
    // Failure codes have the top bit set. An exception carrying 0 or a positive code would pass
    // for success, so it becomes XXX_E_BADFORMAT.
    if (result == XXX_OK || static_cast<LONG>(result) >= 0) result = XXX_E_BADFORMAT;
  }
  ar.SetStream(nullptr);
  stream.Close();
  if (result != XXX_OK) records->clear();
  return result;
}

std::vector<std::string> ParseBuiltInPresetList(const char* text, std::size_t size) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (text != nullptr && start < size) {
    std::size_t end = start;
    while (end < size && text[end] != '\n') ++end;
    std::size_t last = end;
    // The carriage return goes first, since it would stop the trimming of spaces before it. For "
    // Rain \r\n", end is 7 and last drops to 6, then first becomes 1 and last 5, which gives
    // "Rain". A last line without a newline ends at size.
    if (last > start && text[last - 1] == '\r') --last;
    std::size_t first = start;
    while (first < last && text[first] == ' ') ++first;
    while (last > first && text[last - 1] == ' ') --last;
    if (last > first) names.emplace_back(text + first, last - first);
    start = end + 1;
  }
  return names;
}

bool IsValidPresetName(const std::string& typed) {
  // The limit applies to the text as typed, so surrounding spaces count towards it.
  if (typed.size() > static_cast<std::size_t>(kPresetNameMax)) return false;
  std::size_t first = 0;
  std::size_t last = typed.size();
  while (first < last && typed[first] == ' ') ++first;
  while (last > first && typed[last - 1] == ' ') --last;
  if (first == last) return false;
  const std::string trimmed = typed.substr(first, last - first);
  // The prefix is looked for at each position, not just the start. Adding on the left avoids an
  // unsigned wrap for names shorter than 11 characters, which skip the loop.
  for (std::size_t i = 0; i + kBuiltInPresetPrefixLength <= trimmed.size(); ++i)
    if (strncasecmp(trimmed.c_str() + i, kBuiltInPresetPrefix, kBuiltInPresetPrefixLength) == 0) return false;
  return true;
}

void SetWeatherPresetFileReader(FWeatherPresetFileReader reader) {
  // An empty function is replaced here, so ReadWeatherPresetFile can call the reader without
  // testing it.
  PresetFileReader() = reader ? std::move(reader) : FWeatherPresetFileReader(&ReadPresetThroughGameData);
}

bool ReadWeatherPresetFile(const char* path, std::vector<BYTE>& bytes) {
  bytes.clear();
  return PresetFileReader()(path, bytes);
}
