// Converts "Game.orc" between its binary form and its readable XML form:
// the file is read through one archive form and written through the other.
// The entity types are read and written by their own table, with what the
// game's reader passes over (random entity type shells, the editor's list
// values); a section no table here knows is carried over unchanged (in the
// XML form a block of that kind holds its bytes as one "Raw" value).
//
// The converter's XML form is the keyed form of the game data with three
// rules of its own, so that nothing is lost either way:
// - a text with a byte outside the printable ASCII range (control
//   characters, 8-bit code-page letters) is written as its bytes in
//   hexadecimal with a "length" attribute, like binary data;
// - a float is written with "%g" when that gives it back exactly, else with
//   nine significant digits;
// - a number that is not a number, or that does not fit its field, is
//   refused with the file, line and element.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class CStream;

enum class EGameOrcForm { Binary, Xml };

// Reads the whole of pInput (opened for reading) in the form eInput and
// writes it to pOutput (opened for writing) in the form eOutput. 0 on
// success; the code of a damaged or unreadable input (0x80048811 for an
// input that is no "Game.orc" at all, or is cut short), in which case
// nothing is written. pszInputName names the input in *pMessage, which
// receives what was wrong (may be null).
DWORD GameOrcConvert(CStream* pInput, EGameOrcForm eInput, CStream* pOutput, EGameOrcForm eOutput,
                     const char* pszInputName = nullptr, std::string* pMessage = nullptr);

// The same between two files; the output file is made only when the input
// was read whole. Stream errors become their codes.
DWORD GameOrcConvertFile(const char* pszInput, EGameOrcForm eInput, const char* pszOutput,
                         EGameOrcForm eOutput, std::string* pMessage = nullptr);
