// Scenario packages as the editor writes and reads them: the package with
// the editor's entry order and file header, the chunk stream with the items
// the editor computes, numbered backups and a save that replaces the old
// file in one step; the load with the editor's differences from the game's
// reader and the preparation of the maps for editing.
#pragma once

#include <vector>

#include "core/containers/TextUtilities.h"
#include "editor/data/EditorScenarioChunks.h"
#include "platform/win32/Win32Types.h"

class CEditorMap;
class CProgressMeter;
class CScenario;
class CXxxAppInfo;

// The editor's application information in the files it writes.
inline constexpr char kEditorFileAppName[] = "Morventa Scenario Editor";
inline constexpr char kEditorFileAppShortName[] = "VornaScnEditor";
inline constexpr char kEditorFileAppVersion[] = "1.0b.743";
extern const GUID kEditorFileAppUuid;
const CXxxAppInfo& EditorFileAppInfo();

inline constexpr int kEditorMaxBackups = 100;
inline constexpr char kEditorNewerFileText[] =
    "File's version is newer than Scenario Editor's version.\nSaving file can cause data loss!";

// What a save takes from the rest of the editor: the trigger editor's text
// and sound list, the live entities, the entity-type overrides, the entity
// list and the static lights. The program installs the editor world's;
// tests a fake.
class IEditorScenarioSource {
 public:
  virtual ~IEditorScenarioSource() = default;
  // The trigger text the trigger editor holds (null: none).
  virtual const char* GetTriggerText() = 0;
  virtual void CollectEntities(std::vector<SEditorEntityInfo>& out) = 0;
  virtual int GetEntityTypeCount() = 0;
  // The nested chunk archives of chunks 0x9079000 and 0x9080001.
  virtual void WriteTypeOverrides(std::vector<BYTE>& out) = 0;
  virtual void WriteEntityList(std::vector<BYTE>& out) = 0;
  virtual void RecalcLights(CEditorMap& map) = 0;
  // Whether an entity of a cell-marking type stands in the cell (old
  // scenarios' cell flag 0x10).
  virtual bool HasCliffEntityInCell(CEditorMap& map, LONG x, LONG y) = 0;
};

// The source (null: the editor world's, with the scenario's own trigger
// text), the number of backups (0 to 100), the owner of the warning box and
// the progress meter of the document (null: none).
void SetEditorScenarioSource(IEditorScenarioSource* source);
IEditorScenarioSource* GetEditorScenarioSource();
void SetEditorScenarioBackups(int count);
int GetEditorScenarioBackups();
void SetEditorScenarioOwner(HWND owner);
void SetEditorScenarioMeter(CProgressMeter* meter);

// A test makes one step of the next save fail with the code.
enum class EEditorSaveFault { kNone, kPackage, kWrite, kCommit };
void SetEditorScenarioSaveFault(EEditorSaveFault fault, DWORD code);

// The editor's package of a scenario whose chunk stream was just saved.
std::vector<BYTE> BuildEditorScenarioPackage(CScenario& scenario);
// Reads a package (bytes) into the scenario as LoadFromFile does.
DWORD LoadEditorScenarioFromMemory(CScenario& scenario, const void* pData, DWORD dwSize);
// The chunk stream with the editor's map reader.
DWORD LoadEditorScenarioStream(CScenario& scenario, const void* pData, DWORD dwSize);
// The chunk stream with the editor's items (Save with the editor's map
// writer and computed items).
DWORD SaveEditorScenarioStream(CScenario& scenario);
