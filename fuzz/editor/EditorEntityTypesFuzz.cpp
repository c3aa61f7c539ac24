// The editor's readers of entity types: the input as one keyed entity-type
// block through the editor's block dispatch (the shells it keeps, the
// random entity type shell, the blocks it passes over), and as a
// scenario's type-settings block through ApplyEntityTypeSettings. Seeds:
// the sample data's types and a settings block of the settings writer.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/errors/XxxException.h"
#include "editor/data/ScenarioResources.h"
#include "files/MemoryStream.h"
#include "files/PropertyArchive.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/ScenarioTypeSettings.h"

namespace {

constexpr int kFuzzDamageTypes = 2;
constexpr DWORD kEntityTypeBlockId = 5000;

// A table of three types (unique ids 100, 200, 300), one with an attack
// shell, for the settings block to name.
void FillSettingsTable(CEntityTypeTable& table) {
  table.Types().resize(kReservedEntityTypes + 3);
  for (int i = 0; i < 3; ++i) table.Types()[kReservedEntityTypes + i].etiIndex.dwUniqueId = 100u * (i + 1);
  table.Types()[kReservedEntityTypes].AttackShell = std::make_unique<AttackShell>();
}

bool ReadEntityTypeBlock(const std::uint8_t* data, std::size_t size) {
  CMemoryStream input;
  input.OpenRead(data, static_cast<int>(size));
  CBinPropertyArchive archive(&input);
  if (archive.BeginRead() || archive.ReadNextId() != 1 || archive.ReadNextId() != kEntityTypeBlockId) return false;
  CShellNameLists lists;
  lists.m_dwLoadFlags = kLoadEntityTypes;
  CEntityTypeTable table;
  SShellArchive ar;
  ar.pArchive = &archive;
  ar.pTables = &lists;
  ar.pEntityTypes = &table;
  SEntityType type;
  table.ReadEntityType(ar, type, kFuzzDamageTypes);
  return true;
}

bool ApplySettingsBlock(const std::uint8_t* data, std::size_t size) {
  CEntityTypeTable table;
  FillSettingsTable(table);
  return ApplyEntityTypeSettings(table, data, static_cast<DWORD>(size)) == 0;
}

std::vector<std::uint8_t> StreamBytes(CMemoryStream& stream) {
  return std::vector<std::uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

}  // namespace

VORNA_FUZZ_TARGET(editor_entity_types) {
  bool accepted = false;
  try {
    accepted = ReadEntityTypeBlock(data, size);
  } catch (CXxxCException&) {
  }
  try {
    accepted = ApplySettingsBlock(data, size) || accepted;
  } catch (CXxxCException&) {
  }
  if (accepted) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_entity_types) {
  FuzzSeeds seeds;
  // The sample data's types, each as its own keyed block.
  std::ifstream file(VornaGameXmlPath(), std::ios::binary);
  const std::vector<char> text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  CMemoryStream source;
  source.OpenRead(text.data(), static_cast<int>(text.size()));
  if (!text.empty()) {
    CGameDataTables tables;
    tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
    tables.Reset(GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES);
    CXmlPropertyArchive reader(&source);
    bool bNotArchive = false;
    auto* types = dynamic_cast<CEntityTypeTable*>(tables.GetEntityTypes());
    if (tables.LoadFromArchive(&reader, source.GetSize(), &bNotArchive) == 0 && !bNotArchive && types != nullptr) {
      CGameDataShellTables lists(&tables, 4);
      for (int i = kReservedEntityTypes; i < types->GetCount() && seeds.size() < 12; ++i) {
        CMemoryStream output;
        output.OpenWrite(0, 4096);
        output.Open(STREAM_WRITE);
        CBinPropertyArchive writer(&output);
        SShellArchive ar;
        ar.pArchive = &writer;
        ar.pTables = &lists;
        ar.pEntityTypes = types;
        writer.BeginWrite();
        writer.BeginBlock(1, "Root");
        types->WriteEntityTypeKeyed(ar, *types->GetAt(i), kFuzzDamageTypes);
        writer.EndBlock();
        writer.Close();
        seeds.push_back(StreamBytes(output));
      }
    }
  }
  // A settings block naming two of the table's types and an unknown one.
  CEntityTypeTable table;
  FillSettingsTable(table);
  for (int i = 0; i < table.GetCount(); ++i) table.Types()[static_cast<size_t>(i)].bDwFlagsBit25 = 1;
  table.Types()[kReservedEntityTypes + 1].szShowName = "Renamed";
  table.Types()[kReservedEntityTypes + 2].etiIndex.dwUniqueId = 999;
  CEntityTypeScenarioSettings settings(&table, table.GetCount());
  CMemoryStream output;
  output.OpenWrite(0, 4096);
  output.Open(STREAM_WRITE);
  settings.Write(&output);
  seeds.push_back(StreamBytes(output));
  return seeds;
}
