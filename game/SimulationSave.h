// The save file of a headless run: the scenario's name, the start block and
// "GameServer.bin" in one file. The layout is in docs/formats.md
// ("Simulation saves").
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr char kSimSaveMagic[8] = {'V', 'S', 'I', 'M', 'S', 'A', 'V', 'E'};
inline constexpr DWORD kSimSaveVersion = 1;
// Limits of the parts: the scenario name, the start block, "GameServer.bin".
inline constexpr DWORD kSimSaveMaxName = 260;
inline constexpr DWORD kSimSaveMaxStartBlock = 65536;
inline constexpr DWORD kSimSaveMaxServer = 256u * 1024u * 1024u;
// Magic, version, three lengths and the CRC-32.
inline constexpr std::size_t kSimSaveFixedSize = 8 + 4 + 3 * 4 + 4;

struct SSimSave {
  std::string strScenario;
  std::vector<BYTE> startBlock;
  std::vector<BYTE> server;
};

// The file's bytes.
std::vector<BYTE> BuildSimulationSave(const SSimSave& save);
// Reads the bytes: 0, 0x80048005 (XXX_E_STREAMREAD) when they end before a
// part or its length, 0x80048811 (XXX_E_BADFORMAT) for a wrong magic, a part
// past its limit, a name with a zero byte, bytes after the last part or a
// wrong CRC-32, 0x80048816 (XXX_E_VERSIONTOONEW) for another version. On a
// failure `save` is left as it was.
DWORD ReadSimulationSave(const BYTE* data, std::size_t size, SSimSave& save);
