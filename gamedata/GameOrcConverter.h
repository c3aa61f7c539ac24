// Converts "Game.orc" between its binary form and its readable XML form:
// the file is read through one archive form and written through the other.
// The entity types are read and written by their own table; a section no
// table here knows is carried over unchanged (in the XML form a block of
// that kind holds its bytes as one "Raw" value).
#pragma once

#include "platform/win32/Win32Types.h"

class CStream;

enum class EGameOrcForm { Binary, Xml };

// Reads the whole of pInput (opened for reading) in the form eInput and
// writes it to pOutput (opened for writing) in the form eOutput. 0 on
// success; the code of a damaged or unreadable input (0x80048811 for an
// input that is no "Game.orc" at all), in which case nothing is written.
DWORD GameOrcConvert(CStream* pInput, EGameOrcForm eInput, CStream* pOutput, EGameOrcForm eOutput);

// The same between two files; the output file is made only when the input
// was read whole. Stream errors become their codes.
DWORD GameOrcConvertFile(const char* pszInput, EGameOrcForm eInput, const char* pszOutput,
                         EGameOrcForm eOutput);
