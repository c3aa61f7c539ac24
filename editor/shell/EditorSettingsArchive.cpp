// The settings archive's tables, their reader and writer, and the registry
// value that holds them.
#include "editor/shell/EditorSettingsArchive.h"

#include <algorithm>
#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"

// Keeps the editor's settings in tables of tagged rows and turns them into one chunk archive and
// back. A table's rows give tag, width and default, and its values, at the same indexes, hold the
// current state; the placement and the key bindings live outside the tables. Loading sets
// defaults, reads the archive over them, bounds and repairs the result, then drops double key
// bindings. Saving first lets the registered writers run, then walks the same tables. The key
// binding table has to be set before loading, or stored bindings find nothing to go into.
WINDOWPLACEMENT g_EditorPlacement;

namespace {

SEditorKeyBinding* g_pKeyBindings = nullptr;
std::size_t g_KeyBindingCount = 0;

// One stored binding block: the name (tag 10), modifiers (20) and key (30);
// a name not in the table is passed over.
void ReadBindingBlock(CChunkArchive& archive) {
  char name[kSettingTextMax + 1] = {};
  bool haveModifiers = false;
  bool haveKey = false;
  unsigned char modifiers = 0;
  unsigned char key[4] = {};
  DWORD size = 0;
  // The chunks may come in any order, so they are only gathered here and applied once the block
  // has ended and the name is known. Tag 0 marks the end of the block.
  for (DWORD tag = archive.ReadChunkHeader(&size); tag != 0; tag = archive.ReadChunkHeader(&size)) {
    if (archive.PendingIsBlock()) {
      archive.SkipChunk();
    } else if (tag == 10) {
      // Cleared again so that a second name chunk shorter than the first leaves no tail of it. The
      // buffer is one byte longer than the read limit, which keeps the text ended.
      std::memset(name, 0, sizeof(name));
      archive.ReadDataTo(name, DWORD(kSettingTextMax));
    } else if (tag == 20 && size == 1) {
      archive.ReadData(&modifiers);
      haveModifiers = true;
    } else if (tag == 30 && size == 4) {
      archive.ReadData(key);
      haveKey = true;
    } else {
      archive.SkipChunk();
    }
  }
  for (std::size_t i = 0; i < g_KeyBindingCount; ++i) {
    SEditorKeyBinding& binding = g_pKeyBindings[i];
    if (binding.name == nullptr || std::strcmp(binding.name, name) != 0) continue;
    // A part that was missing or had the wrong size leaves the binding's present value, which is
    // the default during a normal load.
    if (haveModifiers) binding.modifiers = modifiers;
    if (haveKey)
      binding.key = std::uint32_t(key[0]) | std::uint32_t(key[1]) << 8 | std::uint32_t(key[2]) << 16 |
                    std::uint32_t(key[3]) << 24;
    break;
  }
}

using W = ESettingWidth;

SSettingRow B(std::uint32_t tag, double initial) { return {tag, W::Byte, initial, nullptr}; }
SSettingRow D(std::uint32_t tag, double initial) { return {tag, W::Dword, initial, nullptr}; }
SSettingRow F(std::uint32_t tag, double initial) { return {tag, W::Float, initial, nullptr}; }
SSettingRow T(std::uint32_t tag) { return {tag, W::Text, 0, nullptr}; }
SSettingRow R(std::uint32_t tag) { return {tag, W::Repeated, 0, nullptr}; }
SSettingRow P(std::uint32_t tag) { return {tag, W::Packed, 0, nullptr}; }
SSettingRow Bindings(std::uint32_t tag) { return {tag, W::Bindings, 0, nullptr}; }
// Only the address of the inner table is kept, so that table must live as long as the row; the
// ones used here are namespace constants.
SSettingRow K(std::uint32_t tag, const SSettingsTable& block) { return {tag, W::Block, 0, &block}; }

// Gives each row a value at the same index. The other functions rely on this pairing and do not
// check the length of values.
SSettingsTable Table(std::vector<SSettingRow> rows) {
  SSettingsTable table;
  table.rows = std::move(rows);
  table.values.resize(table.rows.size());
  return table;
}

// The two tables have the same tags but must stay separate: the current values sit in the table,
// so sharing one would make both states change together.
const SSettingsTable kBarsNormal = Table({B(10, 1), B(20, 1), B(30, 1), B(40, 1)});
const SSettingsTable kBarsFull = Table({B(10, 0), B(20, 0), B(30, 0), B(40, 0)});

const SSettingsTable kTerrainSheet =
    Table({B(10, 1),  B(15, 0),  B(20, 1),  B(30, 8),  B(40, 1),  B(50, 1),  D(60, 0),  D(70, 0),  B(80, 1),
           B(90, 0),  B(100, 1), B(110, 1), B(120, 0), B(130, 1), B(140, 1), B(150, 1), B(155, 0), F(160, 0.6),
           B(260, 1), B(270, 0), B(280, 1), F(290, 3.0), B(300, 1), B(310, 1), D(320, 0xFFFFFF), B(330, 1),
           B(340, 1), F(350, 1.5), B(360, 1), B(370, 30), B(380, 1), B(390, 3), B(400, 0), B(410, 1), B(415, 0),
           B(420, 1), B(425, 1), B(430, 50)});
const SSettingsTable kTexturingSheet = Table({B(10, 1), B(20, 4), B(30, 4), B(40, 1), B(50, 1), B(60, 0), B(70, 0), R(75),
                                              B(80, 1), B(90, 2), B(100, 0), B(130, 1), B(135, 0), B(140, 0),
                                              // The passability mask and "Cliff level select mode" of
                                              // the passability group (tags of this editor's own).
                                              B(150, 0), B(155, 0)});
// Rows are written in this order but found by tag when read, so the tags need not be sorted. A tag
// used twice in one table would hide the later row, as the search stops at the first match.
const SSettingsTable kSelectionSheet =
    Table({B(10, 1), B(30, 1), B(40, 1), B(50, 1), B(60, 1), B(62, 1), B(63, 1), B(65, 1), B(70, 1), B(69, 0),
           B(71, 1), B(72, 1), B(73, 1), B(74, 1), B(75, 1), B(82, 1), B(76, 1), B(77, 1), B(78, 1), B(79, 1),
           B(87, 1), B(81, 1), B(86, 0), D(83, 17), D(84, 33), D(85, 0), B(80, 1), B(90, 0), B(100, 4), B(110, 1),
           B(120, 0), B(130, 1)});
const SSettingsTable kUnitsSheet = Table({B(10, 1), B(20, 1), B(30, 1), B(40, 1), B(44, 0), B(50, 0), D(60, 0),
                                          D(70, 0), D(80, 360), B(91, 1), B(92, 1), B(93, 1), B(140, 1), B(110, 1)});
const SSettingsTable kLightsSheet = Table({B(50, 1), B(60, 0), B(65, 1), B(67, 1), B(70, 0), B(75, 0),
                                           D(80, 0xFFFFFF), D(90, 0xFFFFFF), F(100, 0.1), F(110, 1.0), B(120, 1),
                                           B(130, 1)});
const SSettingsTable kWeatherSheet =
    Table({B(10, 1), B(20, 0), B(25, 0), B(27, 1), B(30, 1), B(40, 1), B(50, 1), B(80, 1), B(90, 1), B(100, 1),
           B(110, 1), B(120, 1), B(125, 1), B(126, 1), D(130, 0)});

const SSettingsTable kViewCamera = Table({B(5, 1), B(6, 0), B(7, 0), B(10, 0), B(20, 0), T(90)});
const SSettingsTable kViewColours =
    Table({F(10, 0.12), B(20, 1), F(30, 1.7), D(40, 0xFF0000), D(50, 0xFF00), D(60, 0xFF), B(70, 1), F(80, 0.84),
           D(90, 0), D(100, 0xFF00), D(110, 0xFF), D(120, 0), D(130, 0xFF00), D(140, 0), D(150, 0xFF00), D(160, 4),
           D(170, 4), F(180, 0.15), F(190, 0.1)});

// Copies the bit pattern, not the value, so a float fits into the same 32-bit number as the other
// settings: 1.5 becomes 0x3FC00000. EditorSettingFloat is the way back.
std::uint32_t SettingFloatBits(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof(bits));
  return bits;
}

// Texts and lists have no default in the rows and become empty. An inner table is reset by the
// recursive call, so one call on a top table reaches all the levels under it.
void SetDefaults(const SSettingsTable& table) {
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const SSettingRow& row = table.rows[i];
    SSettingValue& value = table.values[i];
    value.text.clear();
    value.list.clear();
    // The defaults are held as double, which keeps whole numbers of 32 bits exactly, so a colour
    // such as 0xFFFFFF converts back without loss.
    value.number = row.width == W::Float ? SettingFloatBits(float(row.initial)) : std::uint32_t(row.initial);
    if (row.block != nullptr) SetDefaults(*row.block);
  }
}

std::size_t RowWidth(W width) {
  switch (width) {
    case W::Byte:
      return 1;
    case W::Dword:
    case W::Float:
      return 4;
    case W::Placement:
      return sizeof(WINDOWPLACEMENT);
    default:
      return 0;
  }
}

// One block's items into its table; the archive is positioned behind the
// block's header and is left behind its end.
void ReadTable(CChunkArchive& archive, const SSettingsTable& table) {
  DWORD size = 0;
  for (DWORD tag = archive.ReadChunkHeader(&size); tag != 0; tag = archive.ReadChunkHeader(&size)) {
    bool block = archive.PendingIsBlock();
    std::size_t index = 0;
    while (index < table.rows.size() && table.rows[index].tag != tag) ++index;
    if (index == table.rows.size()) {
      archive.SkipChunk();
      continue;
    }
    const SSettingRow& row = table.rows[index];
    SSettingValue& value = table.values[index];
    // A binding has a block of its own under the same tag, so this branch runs once for each
    // stored binding.
    if (row.width == W::Bindings) {
      if (block)
        ReadBindingBlock(archive);
      else
        archive.SkipChunk();
      continue;
    }
    if (row.width == W::Block) {
      if (block)
        ReadTable(archive, *row.block);
      else
        archive.SkipChunk();
      continue;
    }
    if (block) {
      archive.SkipChunk();
      continue;
    }
    if (row.width == W::Repeated || row.width == W::Packed) {
      // A repeated row takes exactly one element of 4 bytes per chunk, a packed row the whole list
      // in one chunk. Sizes of 0 or 6 are passed over, so the loop below can take four bytes at a
      // time without running past the end.
      if (size == 0 || size % 4 != 0 || (row.width == W::Repeated && size != 4)) {
        archive.SkipChunk();
        continue;
      }
      std::vector<unsigned char> bytes(size);
      archive.ReadData(bytes.data());
      // Elements are added to what the list already holds. Repeated chunks need this to build up
      // their list, and it makes clearing the list before a load necessary.
      for (std::size_t at = 0; at < bytes.size(); at += 4)
        value.list.push_back(std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
                             std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24);
      continue;
    }
    if (row.width == W::Text) {
      char text[kSettingTextMax + 1] = {};
      archive.ReadDataTo(text, DWORD(kSettingTextMax));
      // The text ends at its first zero, so the terminator that WriteTable stores does not become
      // part of the string.
      value.text.assign(text, strnlen(text, kSettingTextMax));
      continue;
    }
    std::size_t width = RowWidth(row.width);
    // A stored item of another width is skipped and the present value stays: a 4-byte chunk for a
    // byte row changes nothing.
    if (size != width) {
      archive.SkipChunk();
      continue;
    }
    if (row.width == W::Placement) {
      // Goes straight into the global, and WriteTable takes it from there; the row's own entry in
      // values is not used. The size check above makes the chunk fill the structure exactly.
      archive.ReadData(&g_EditorPlacement);
      continue;
    }
    unsigned char bytes[4] = {};
    archive.ReadData(bytes);
    value.number = width == 1 ? bytes[0] : std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                               std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
  }
}

void WriteTable(CChunkArchive& archive, const SSettingsTable& table) {
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    const SSettingRow& row = table.rows[i];
    const SSettingValue& value = table.values[i];
    switch (row.width) {
      case W::Block:
        archive.BeginBlock(row.tag);
        WriteTable(archive, *row.block);
        archive.EndBlock();
        break;
      case W::Text:
        // The size counts the terminator, so an empty text is still written as a chunk of one
        // byte.
        archive.WriteChunk(row.tag, value.text.c_str(), DWORD(value.text.size() + 1));
        break;
      case W::Bindings:
        for (std::size_t b = 0; b < g_KeyBindingCount; ++b) {
          const SEditorKeyBinding& binding = g_pKeyBindings[b];
          archive.BeginBlock(row.tag);
          const char* name = binding.name != nullptr ? binding.name : "";
          archive.WriteChunk(10, name, DWORD(std::strlen(name) + 1));
          archive.WriteChunk(20, &binding.modifiers, 1);
          unsigned char key[4] = {static_cast<unsigned char>(binding.key), static_cast<unsigned char>(binding.key >> 8),
                                  static_cast<unsigned char>(binding.key >> 16),
                                  static_cast<unsigned char>(binding.key >> 24)};
          archive.WriteChunk(30, key, 4);
          archive.EndBlock();
        }
        break;
      case W::Repeated:
      case W::Packed: {
        std::vector<unsigned char> bytes;
        for (std::uint32_t element : value.list)
          for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(element >> shift));
        if (row.width == W::Packed) {
          // An empty list writes no chunk at all. Reading over defaults then leaves the list
          // empty, which gives the same result. Three elements make one chunk of 12 bytes here,
          // but three chunks of 4 in the repeated form.
          if (!bytes.empty()) archive.WriteChunk(row.tag, bytes.data(), DWORD(bytes.size()));
        } else {
          for (std::size_t at = 0; at < bytes.size(); at += 4) archive.WriteChunk(row.tag, &bytes[at], 4);
        }
        break;
      }
      case W::Placement:
        archive.WriteChunk(row.tag, &g_EditorPlacement, DWORD(sizeof(g_EditorPlacement)));
        break;
      case W::Byte: {
        // Only the low 8 bits are stored: a number of 300 would come back as 44, so byte settings
        // must stay within 0 to 255.
        unsigned char byte = static_cast<unsigned char>(value.number);
        archive.WriteChunk(row.tag, &byte, 1);
        break;
      }
      default: {
        unsigned char bytes[4] = {static_cast<unsigned char>(value.number), static_cast<unsigned char>(value.number >> 8),
                                  static_cast<unsigned char>(value.number >> 16),
                                  static_cast<unsigned char>(value.number >> 24)};
        archive.WriteChunk(row.tag, bytes, 4);
        break;
      }
    }
  }
}

struct STopBlock {
  std::uint32_t tag;
  // A null pointer here ends the list; the loops over the top blocks test it and not the tag.
  const SSettingsTable* table;
};

const STopBlock* TopBlocks();

// Values that their readers bound: the weather sheet's tag 20 above 11 is 0.
void BoundValues() {
  if (SSettingValue* weather = EditorSetting(20, 110, 20); weather != nullptr && weather->number > 11)
    weather->number = 0;
  // These four window layout values may be 0, 1 or 2; a larger stored one falls back to 0.
  for (std::uint32_t tag : {181u, 182u, 183u, 184u})
    if (SSettingValue* mode = EditorSetting(10, tag); mode != nullptr && mode->number > 2) mode->number = 0;
}

}  // namespace

// The placement row is spelled out because it has no short helper. Its initial value is not what
// sets the placement; EditorSettingsDefaults does that from EditorDefaultPlacement.
const SSettingsTable g_EditorWindowLayout =
    Table({{10, W::Placement, 0, nullptr}, K(20, kBarsNormal), K(30, kBarsFull), B(40, 0), D(50, 0), D(60, 0),
           B(70, 1), B(80, 0), D(90, 256), D(100, 256), B(110, 0), B(120, 0), B(130, 0), B(140, 0), D(151, 0),
           D(161, 0), D(165, 0), B(170, 0), B(181, 0), B(182, 0), B(183, 0), B(184, 0), D(190, 101567)});
const SSettingsTable g_EditorToolSettings =
    Table({B(20, 4), D(30, 161), D(40, 0x2000), D(50, 0), D(55, 0), K(60, kTerrainSheet), K(70, kTexturingSheet),
           K(80, kSelectionSheet), K(90, kUnitsSheet), K(100, kLightsSheet), K(110, kWeatherSheet)});
// EditorLoadSettings uses rows 10, 20 and 30 without a null test, so they must stay in this table.
const SSettingsTable g_EditorGeneralSettings =
    Table({B(10, 100), B(20, 0),  D(30, 60000), B(41, 3),  B(60, 0),  T(70),     Bindings(80), B(90, 9),  B(120, 1),
           B(165, 0),  D(170, 101567), D(180, 256), D(190, 256), T(195), B(199, 1), B(196, 1), B(194, 1),
           B(197, 0),  B(198, 1),  B(200, 1),  B(210, 1),  B(215, 1),  B(235, 1),  B(240, 1), B(250, 1),
           B(255, 1),  B(260, 1),  B(270, 1),  B(280, 1),  B(290, 1),  B(300, 1),  B(310, 1), T(320),
           T(330),     T(340),     P(400),     P(410),     P(420),     P(430),     P(450),    P(440),
           P(460),     P(470),     P(480)});
const SSettingsTable g_EditorViewSettings =
    Table({K(10, kViewCamera), K(20, kViewColours), B(40, 1), B(60, 1), D(140, 3), D(150, 0)});

namespace {
const STopBlock* TopBlocks() {
  static const STopBlock blocks[] = {{10, &g_EditorWindowLayout},
                                     {20, &g_EditorToolSettings},
                                     {30, &g_EditorGeneralSettings},
                                     {40, &g_EditorViewSettings},
                                     {0, nullptr}};
  return blocks;
}
}  // namespace

// The table is borrowed, not copied: loading and resetting write into it, so it must outlive its
// use here. A null table forces the count to 0, which keeps the loops from touching the null
// pointer.
void EditorSetKeyBindingTable(SEditorKeyBinding* table, std::size_t count) {
  g_pKeyBindings = table;
  g_KeyBindingCount = table != nullptr ? count : 0;
}

SEditorKeyBinding* EditorKeyBindingTable() { return g_pKeyBindings; }
std::size_t EditorKeyBindingCount() { return g_KeyBindingCount; }

void DropDuplicateKeyBindings() {
  if (g_pActiveDocument != nullptr) g_pActiveDocument->TrimUndo();
  for (std::size_t i = 0; i < g_KeyBindingCount; ++i) {
    const SEditorKeyBinding& kept = g_pKeyBindings[i];
    // Zero modifiers with a zero key stand for no binding, which many entries may share. Otherwise
    // the earlier entry keeps its keys: if entries 2 and 5 have the same pair, 5 loses it.
    if (kept.modifiers == 0 && kept.key == 0) continue;
    for (std::size_t j = i + 1; j < g_KeyBindingCount; ++j) {
      SEditorKeyBinding& other = g_pKeyBindings[j];
      if (other.modifiers == kept.modifiers && other.key == kept.key) {
        other.modifiers = 0;
        other.key = 0;
      }
    }
  }
}

void EditorSettingsDefaults() {
  for (const STopBlock* block = TopBlocks(); block->table != nullptr; ++block) SetDefaults(*block->table);
  for (std::size_t i = 0; i < g_KeyBindingCount; ++i) {
    g_pKeyBindings[i].modifiers = g_pKeyBindings[i].defaultModifiers;
    g_pKeyBindings[i].key = g_pKeyBindings[i].defaultKey;
  }
  g_EditorPlacement = EditorDefaultPlacement();
}

// Looks up a top block, then a row, and with a nonzero inner a row of that row's block: 20, 110,
// 20 leads to the weather sheet's tag 20. Null comes back for an unknown tag, or for an inner tag
// on a row without a block. The pointer leads into the table itself, so a write through it is what
// the next save stores.
SSettingValue* EditorSetting(std::uint32_t block, std::uint32_t tag, std::uint32_t inner) {
  const SSettingsTable* table = nullptr;
  for (const STopBlock* top = TopBlocks(); top->table != nullptr; ++top)
    if (top->tag == block) table = top->table;
  if (table == nullptr) return nullptr;
  std::size_t index = 0;
  while (index < table->rows.size() && table->rows[index].tag != tag) ++index;
  if (index == table->rows.size()) return nullptr;
  if (inner == 0) return &table->values[index];
  table = table->rows[index].block;
  if (table == nullptr) return nullptr;
  index = 0;
  while (index < table->rows.size() && table->rows[index].tag != inner) ++index;
  return index == table->rows.size() ? nullptr : &table->values[index];
}

// Meant for float rows only: a byte or dword row holds a plain number, whose bits would read as an
// unrelated float. A null value gives 0.
float EditorSettingFloat(const SSettingValue* value) {
  float result = 0.0f;
  if (value != nullptr) std::memcpy(&result, &value->number, sizeof(result));
  return result;
}

bool EditorReadSettingsArchive(const void* data, std::size_t size) {
  bool good = false;
  // The upper limit keeps the cast to int below from turning negative. Null data or a zero size
  // goes straight to the defaults, which EditorLoadSettings uses when nothing is stored.
  if (data != nullptr && size > 0 && size < 0x7FFFFFFF) {
    CMemoryStream stream;
    CChunkArchive archive(&stream);
    try {
      stream.OpenRead(data, int(size));
      // A true result from ReadHeader counts as a failure here, so the blocks are read only after
      // a false one.
      if (!archive.ReadHeader()) {
        DWORD chunkSize = 0;
        for (DWORD tag = archive.ReadChunkHeader(&chunkSize); tag != 0; tag = archive.ReadChunkHeader(&chunkSize)) {
          const SSettingsTable* table = nullptr;
          for (const STopBlock* top = TopBlocks(); top->table != nullptr; ++top)
            if (top->tag == tag) table = top->table;
          if (table != nullptr && archive.PendingIsBlock())
            ReadTable(archive, *table);
          else
            archive.SkipChunk();
        }
        good = true;
      }
    } catch (...) {
      good = false;
    }
    archive.SetStream(nullptr);
  }
  // An exception may leave some values read and others not. Setting the defaults again removes
  // that mixture, and the bounds and the placement repair then run on either outcome.
  if (!good) EditorSettingsDefaults();
  BoundValues();
  EditorRepairPlacement(&g_EditorPlacement);
  return good;
}

namespace {
std::vector<PFNEDITORSETTINGSWRITER>& SettingsWriters() {
  // Made on the first call, so code that adds a writer while globals are still being built finds a
  // ready list.
  static std::vector<PFNEDITORSETTINGSWRITER> writers;
  return writers;
}
}  // namespace

void EditorAddSettingsWriter(PFNEDITORSETTINGSWRITER writer) {
  std::vector<PFNEDITORSETTINGSWRITER>& writers = SettingsWriters();
  // A writer added twice is kept once, so it runs a single time per save.
  if (writer != nullptr && std::find(writers.begin(), writers.end(), writer) == writers.end()) writers.push_back(writer);
}

std::vector<unsigned char> EditorWriteSettingsArchive() {
  // Runs before the tables are walked, so what the writers put into the settings is part of this
  // archive. A writer must not add another one, because growing the vector would break this loop.
  for (PFNEDITORSETTINGSWRITER writer : SettingsWriters()) writer();
  CMemoryStream stream;
  CChunkArchive archive(&stream);
  std::vector<unsigned char> bytes;
  try {
    stream.OpenWrite(0x8000, 0x10000);
    archive.WriteHeader();
    for (const STopBlock* top = TopBlocks(); top->table != nullptr; ++top) {
      archive.BeginBlock(top->tag);
      WriteTable(archive, *top->table);
      archive.EndBlock();
    }
    archive.Close();
    // Copied out while the local stream still exists. A failure returns no bytes, which
    // EditorSaveSettings takes as a sign to leave the stored value alone.
    bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  } catch (...) {
    bytes.clear();
  }
  archive.SetStream(nullptr);
  return bytes;
}

void EditorLoadSettings(const char* dataFolder) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) key = nullptr;
  HKEY game = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEditorGameRegistryKey, 0, KEY_READ, &game) != ERROR_SUCCESS) game = nullptr;
  // The result is not looked at: settings are loaded even when no save folder could be settled.
  EditorDataPaths(dataFolder);
  EditorSettingsDefaults();
  bool read = false;
  DWORD type = 0;
  DWORD size = 0;
  if (key != nullptr && RegQueryValueExA(key, "Settings", nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      type == REG_NONE && size != 0) {
    std::vector<unsigned char> buffer(size);
    DWORD type2 = 0;
    DWORD size2 = size;
    // The second query must give the same type and size as the first; a value changed between the
    // two calls counts as not stored.
    if (RegQueryValueExA(key, "Settings", nullptr, &type2, buffer.data(), &size2) == ERROR_SUCCESS &&
        type2 == REG_NONE && size2 == size) {
      EditorReadSettingsArchive(buffer.data(), buffer.size());
      // Set even if the archive was rejected, since EditorReadSettingsArchive has then put the
      // defaults in place itself.
      read = true;
    }
  }
  if (!read) EditorReadSettingsArchive(nullptr, 0);
  // Has to follow the reading: a stored binding can take the keys that another command, absent
  // from the archive, has by default.
  DropDuplicateKeyBindings();
  g_UndoLimits.maxActions = EditorSetting(30, 10)->number;
  g_UndoLimits.limitByMemory = EditorSetting(30, 20)->number != 0;
  g_UndoLimits.memoryKilobytes = EditorSetting(30, 30)->number;
  // Also called when key is null, which empties the lists.
  ReadRecentList(key, kRecentFilesKey, g_RecentFiles, kRecentFileCount);
  ReadRecentList(key, kCampaignRecentFilesKey, g_CampaignRecentFiles, kRecentFileCount);
  if (game != nullptr) RegCloseKey(game);
  if (key != nullptr) RegCloseKey(key);
}

void EditorSaveSettings() {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kEditorRegistryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  std::vector<unsigned char> archive = EditorWriteSettingsArchive();
  // With an empty archive the earlier settings stay in the registry, while the recent lists are
  // still written.
  if (!archive.empty()) RegSetValueExA(key, "Settings", 0, REG_NONE, archive.data(), DWORD(archive.size()));
  WriteRecentList(key, kRecentFilesKey, g_RecentFiles, kRecentFileCount);
  WriteRecentList(key, kCampaignRecentFilesKey, g_CampaignRecentFiles, kRecentFileCount);
  RegCloseKey(key);
}
