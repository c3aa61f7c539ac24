// The open scenario's content as plain text, for the scripted session's
// `dump` line: the chunk stream the save writes, item by item with its
// bytes (four-byte items as hexadecimal words, so floats as their bits),
// and the editor world's entities sorted by their unique numbers; left out
// is what a save makes anew each time or what undo rightly leaves advanced
// (the scenario's identifier, the previews and minimap layers, the entity list's slot order
// and the lists computed from it). docs/formats.md describes the form.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

class CEditorDocument;

// The dump of the document (its derived map data brought up to date as a
// save brings it).
std::string DumpEditorScenario(CEditorDocument& document);

// The dump's lines of a chunk stream alone (the archive's bytes, header
// first): each data item under its path of block identifiers. False, with
// what was read, for bytes that are no chunk archive or are damaged.
bool DumpScenarioChunks(const BYTE* data, std::size_t size, std::vector<std::string>& lines);
