// Weather presets: a map's weather (CMapObjectLists, the editor's
// SMapWeather) stored under a name. A preset is a chunk
// archive (magic 0xEDFE70CF, version 1) holding block 10 with one weather
// record of a map inside (the map's environment block 0x9017000), then the
// archive's end. User presets are REG_BINARY values of the editor's key
// "...\Weather Presets"; built-in presets are data files named in
// "Scenario Editor\Weather Presets\list.txt".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/map/MapObjectLists.h"

// The block of one weather record.
inline constexpr DWORD kWeatherPresetBlock = 10;
// The registry path of the user presets (for the core's registry calls) and
// the key below HKEY_CURRENT_USER.
inline constexpr char kWeatherPresetsKey[] = "Software\\Duskmere\\Morventa Scenario Editor\\Weather Presets";
inline constexpr char kWeatherPresetsPath[] =
    "HKEY_CURRENT_USER\\Software\\Duskmere\\Morventa Scenario Editor\\Weather Presets";
// The folder of the built-in presets among the data files, and their list.
inline constexpr char kBuiltInPresetFolder[] = "Scenario Editor\\Weather Presets\\";
inline constexpr char kBuiltInPresetList[] = "Scenario Editor\\Weather Presets\\list.txt";
// A built-in row's prefix (11 characters).
inline constexpr char kBuiltInPresetPrefix[] = "[built in] ";
inline constexpr int kBuiltInPresetPrefixLength = 11;
// The longest preset name: the listing reads names into 1024 characters.
inline constexpr int kPresetNameMax = 1023;
// The most bytes a preset may hold (a map's full weather is a few kB).
inline constexpr DWORD kPresetMaxBytes = 16u * 1024u * 1024u;

// The weather record into a preset archive (cleared first); false when the
// archive could not be written.
bool WriteWeatherPreset(const CMapObjectLists& weather, std::vector<BYTE>* bytes);

// Reads every block-10 record of the archive into records (cleared first),
// in archive order; other items are skipped. XXX_OK (possibly with no
// record), XXX_E_BADFORMAT for data that is not a chunk archive (7 bytes or
// fewer, another magic) or larger than kPresetMaxBytes, or the readers' code
// for a record that is cut or malformed; on failure records is empty, so a
// caller applies either the whole preset or nothing.
DWORD ReadWeatherPreset(const void* data, DWORD size, std::vector<CMapObjectLists>* records);

// The names of "list.txt": each line trimmed of spaces at both ends, empty
// lines skipped (a carriage return before a line's end is dropped).
std::vector<std::string> ParseBuiltInPresetList(const char* text, std::size_t size);

// The name prompt's check: the typed text trimmed of spaces must not be
// empty, must not contain "[built in] " (letter case ignored), and the
// text must not be longer than kPresetNameMax.
bool IsValidPresetName(const std::string& typed);

// Reads a data file of the built-in presets (a relative data path); false
// when it cannot be read. The game data's file loader by default; null
// installs it again.
using FWeatherPresetFileReader = std::function<bool(const char* path, std::vector<BYTE>& bytes)>;
void SetWeatherPresetFileReader(FWeatherPresetFileReader reader);
bool ReadWeatherPresetFile(const char* path, std::vector<BYTE>& bytes);
