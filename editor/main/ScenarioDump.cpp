/*
 * Turns a document into text by running the save, walking the chunk stream it leaves and then
 * listing the world's entities. DumpEditorScenario sets up what the save reads, takes it off again
 * and passes the saved bytes to DumpScenarioChunks, where Walk follows the nested blocks and Item
 * prints one data item. The parts append to one list of lines, and a failed save or a damaged
 * stream becomes a line of its own instead of ending the dump. Floats are written as their bits,
 * so a difference too small for rounded decimals still shows.
 */
#include "editor/main/ScenarioDump.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/data/EntityRecords.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorld.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapChunk.h"
#include "world/scenario/Scenario.h"

namespace {
namespace scenario_dump {

std::string Hex(DWORD value, int width = 8) {
  char text[16];
  std::snprintf(text, sizeof(text), "%0*x", width, value);
  return text;
}

// Copying the bytes keeps the exact value where a cast would convert it: 1.0f gives 3f800000, and
// 0.0f and -0.0f stay different.
DWORD Bits(float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

std::string FloatBits(float value) { return Hex(Bits(value)); }

// Items left out of the dump: the scenario's identifier (new at every
// save), the previews drawn afresh, the entity list (dumped from the world
// instead) and the type lists computed in its slot order. (The minimap's
// layers are drawn as the map changes, and drawn whole at a load.)
bool Skipped(const std::vector<DWORD>& path) {
  // The path runs from the outermost block to the item itself. Walk asks only for data items, so a
  // block is still entered and its items are tested one at a time.
  if (path.size() == 2 && path[0] == kScenarioChunkSettings && path[1] == kSettingsScenarioId) return true;
  if (path.size() == 1 && (path[0] == kScenarioChunkPlacedEntities || path[0] == kScenarioChunkNeededTypes ||
                           path[0] == kScenarioChunkPlayerTypes))
    return true;
  if (!path.empty() && path[0] == kScenarioChunkPlayerTypes) return true;
  if (path.size() >= 2 && path[0] == kScenarioChunkMap &&
      (path[1] == kMapChunkPreview || path[1] == kMapChunkMinimapPicture || path[1] == kMapChunkMinimapLayers))
    return true;
  return false;
}

// A text item: printable bytes, tabs and line breaks, at most one closing
// zero.
bool IsText(const std::vector<BYTE>& bytes) {
  if (bytes.empty()) return false;
  // One closing zero is set aside first: the bytes 41 42 00 are text, 41 00 42 are not, and a lone
  // 00 leaves nothing and is refused. Bytes from 80 up pass.
  const std::size_t end = bytes.back() == 0 ? bytes.size() - 1 : bytes.size();
  if (end == 0) return false;
  for (std::size_t i = 0; i < end; ++i) {
    const BYTE c = bytes[i];
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    if (c == 0x7F) return false;
  }
  return true;
}

void Item(const std::string& name, const std::vector<BYTE>& bytes, std::vector<std::string>& lines) {
  // The full size comes first, so a closing zero or a carriage return dropped from the text below
  // still shows in the dump; an empty item gives this line alone.
  lines.push_back(name + " size " + std::to_string(bytes.size()));
  if (IsText(bytes)) {
    const std::size_t end = bytes.back() == 0 ? bytes.size() - 1 : bytes.size();
    std::string text(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
    std::size_t at = 0;
    // The <= gives a text that ends in a line break one more, empty line: for "a\n" the second
    // round starts at 2, the text's size, and writes an empty rest.
    while (at <= text.size()) {
      std::size_t next = text.find('\n', at);
      if (next == std::string::npos) next = text.size();
      std::string line = text.substr(at, next - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(name + " | " + line);
      at = next + 1;
    }
    return;
  }
  // Rows of 32 bytes: words when the item is of whole words, else bytes.
  const bool words = bytes.size() % 4 == 0;
  // An item of 40 bytes gives a row +000000 of eight words and a row +000020 of two.
  for (std::size_t row = 0; row < bytes.size(); row += 32) {
    std::string line = name + " +" + Hex(static_cast<DWORD>(row), 6) + ":";
    for (std::size_t i = row; i < bytes.size() && i < row + 32; i += words ? 4 : 1) {
      if (words) {
        DWORD word = 0;
        std::memcpy(&word, &bytes[i], 4);
        line += " " + Hex(word);
      } else {
        line += " " + Hex(bytes[i], 2);
      }
    }
    lines.push_back(line);
  }
}

// The items of the block just entered (or of the archive), depth first.
void Walk(CChunkArchive& ar, std::vector<DWORD>& path, const std::string& name, int depth,
          std::vector<std::string>& lines) {
  int maps = 0;
  for (;;) {
    DWORD size = 0;
    const DWORD id = ar.ReadChunkHeader(&size);
    // An id of zero ends the block, or the archive at depth 0, and the caller's loop goes on with
    // the next sibling.
    if (id == 0) return;
    path.push_back(id);
    // The maps are named by their place in the stream.
    std::string itemName = name.empty() ? std::string() : name + "/";
    // The number goes into the name only; path keeps the id itself, which Skipped compares.
    if (depth == 0 && id == kScenarioChunkMap) itemName += "map" + std::to_string(maps++);
    else itemName += Hex(id, 1);
    if (ar.PendingIsBlock()) {
      // Bounds the recursion, since the nesting comes from the data: a block met at depth 16
      // throws instead of being entered.
      if (depth >= 16) throw CVrnException(0x80048811u);
      Walk(ar, path, itemName, depth + 1, lines);
    } else if (Skipped(path)) {
      ar.SkipChunk();
    } else {
      std::vector<BYTE> bytes(ar.GetPendingSize());
      // Each item is read or skipped before the next header is asked for; an empty one has no
      // buffer to read into.
      if (!bytes.empty()) ar.ReadData(bytes.data());
      else ar.SkipChunk();
      Item(itemName, bytes, lines);
    }
    path.pop_back();
  }
}

void Vector(std::string& line, const char* name, const Vec3& v) {
  line += std::string(" ") + name + " " + FloatBits(v.x) + " " + FloatBits(v.y) + " " + FloatBits(v.z);
}

// The world's entities (the map records left to the maps), by unique number.
void Entities(CEditorDocument& document, std::vector<std::string>& lines) {
  CEditorWorld* world = document.worldHolder != nullptr ? document.worldHolder->GetWorld() : nullptr;
  if (world == nullptr || document.entityList == nullptr) {
    // Kept apart from a world without entities, which gives "entities 0".
    lines.emplace_back("entities none");
    return;
  }
  std::vector<SEntityRecordData> records;
  for (DWORD slot = 2; slot <= world->GetHighestSlot(); ++slot) {
    const SEntity* entity = world->GetAt(slot);
    if (entity == nullptr || entity->pType == nullptr || entity->Id.kind == kEntityMapKind) continue;
    records.push_back(document.entityList->MakeRecord(*world, *entity));
  }
  std::sort(records.begin(), records.end(), [](const SEntityRecordData& a, const SEntityRecordData& b) {
    return a.id.uqId < b.id.uqId;
  });
  lines.push_back("entities " + std::to_string(records.size()));
  for (const SEntityRecordData& r : records) {
    std::string line = "entity " + Hex(r.id.uqId) + " type " + Hex(r.dwTypeUniqueId) + " kind " +
                       std::to_string(r.id.kind) + " owner " + std::to_string(r.ucOwner) + " map " + Hex(r.dwMapId) +
                       " cell " + std::to_string(r.cell.x) + " " + std::to_string(r.cell.y) + " " +
                       std::to_string(r.cell.level);
    Vector(line, "position", r.position);
    Vector(line, "centre", r.centre);
    line += " facing " + FloatBits(r.fDirection) + " variant " + Hex(r.dwVariationId) + " \"" + r.strVariationName +
            "\" second " + Hex(r.dwTypeSecondId);
    // A record without a resource writes a single dash, so it can't be taken for one with an
    // amount of zero.
    line += " hp " + FloatBits(r.fHp) + " mana " + FloatBits(r.fMana) + " resource " +
            (r.bHasResource ? std::to_string(r.iResourceKind) + " " + FloatBits(r.fResourceAmount) : std::string("-"));
    line += " colour " + std::to_string(r.cColour) + " props " + Hex(r.props.dwFlags) + " " + Hex(r.props.dwValue) +
            " " + FloatBits(r.props.fHeightOffset);
    for (const float die : r.props.afDieResources) line += " " + FloatBits(die);
    line += " refs";
    for (const DWORD reference : r.references) line += " " + Hex(reference);
    lines.push_back(line);
  }
}

}  // namespace scenario_dump
}  // namespace

bool DumpScenarioChunks(const BYTE* data, std::size_t size, std::vector<std::string>& lines) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar;
  ar.SetStream(&stream);
  try {
    if (ar.ReadHeader()) return false;
    std::vector<DWORD> path;
    scenario_dump::Walk(ar, path, std::string(), 0, lines);
  } catch (const CXxxException&) {
    return false;
  }
  return true;
}

std::string DumpEditorScenario(CEditorDocument& document) {
  std::vector<std::string> lines;
  lines.emplace_back("scenario dump 1");
  // The stream the save writes, over the world's entities and with the
  // trigger editor's text, as the save writes them.
  CEditorWorld* world = document.worldHolder != nullptr ? document.worldHolder->GetWorld() : nullptr;
  DWORD code = XXX_OK;
  {
    std::unique_ptr<CEditorWorldScenarioSource> source;
    // A source that is already set is left alone; the local one then stays null, which keeps the
    // reset below from removing the other.
    if (world != nullptr && document.entityList != nullptr && GetEditorScenarioSource() == nullptr) {
      source = std::make_unique<CEditorWorldScenarioSource>(document, *world, *document.entityList);
      SetEditorScenarioSource(source.get());
    }
    document.SetTriggerScript(GetEditorDocumentShell().TriggerStoreText().c_str());
    // The code is kept here and judged after the block, so the script and the source are taken off
    // after a failed save too.
    code = SaveEditorScenarioStream(document);
    document.SetTriggerScript(nullptr);
    if (source != nullptr) SetEditorScenarioSource(nullptr);
  }
  if (XxxFailed(code)) {
    lines.push_back("stream failed " + scenario_dump::Hex(code));
  } else if (!DumpScenarioChunks(document.GetSavedData(), document.GetSavedSize(), lines)) {
    lines.emplace_back("stream damaged");
  }
  // The entities come from the world and not from the saved bytes, so they are listed even when
  // the stream failed.
  scenario_dump::Entities(document, lines);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}
