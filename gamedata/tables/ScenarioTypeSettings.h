// What a scenario changes in the entity types for its own game: the switch
// byte, the shown name, the required types and the weapon overrides of the
// attack shell. The editor writes the changes as a chunk archive of one
// block 10 per changed type; a game start puts every type back to its
// defaults, applies the scenario's block, builds the requirement conditions
// and applies the weapon overrides.
//
// Block 10 of a type, chunks in any order:
//   10  uint32  dwUniqueId of the type (first)
//   15  uint8   the switch, when it differs from its default
//   25  uint32  the requirement flags, when they differ from the default
//   40  text    the shown name with its zero, when it differs
//   20  uint32  dwUniqueId of one required type, one chunk per requirement
//               in order, when the requirements differ; a single 0 for an
//               emptied list
//   30  block   the changed weapon overrides of the attack shell
#pragma once

#include "core/containers/XxxDArray.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/WeaponOverride.h"

class CStream;
class _TgActElement;

// Chunk identifiers of the settings block.
inline constexpr DWORD kTypeSettingsBlockId = 10;
inline constexpr DWORD kTypeSettingsUniqueId = 10;
inline constexpr DWORD kTypeSettingsSwitch = 15;
inline constexpr DWORD kTypeSettingsRequirement = 20;
inline constexpr DWORD kTypeSettingsRequirementFlags = 25;
inline constexpr DWORD kTypeSettingsShell = 30;
inline constexpr DWORD kTypeSettingsShowName = 40;

class CEntityTypeScenarioSettings {
 public:
  // Works on the first iNumRecords records of the table (never more than
  // the table holds). The weapon overrides look their weapons, sounds and
  // target actions up through the environment, which by default knows
  // only the table.
  CEntityTypeScenarioSettings(CEntityTypeTable* pTable, int iNumRecords);
  CEntityTypeScenarioSettings(const CEntityTypeScenarioSettings&) = delete;
  CEntityTypeScenarioSettings& operator=(const CEntityTypeScenarioSettings&) = delete;
  ~CEntityTypeScenarioSettings();

  void SetShellEnvironment(const SWeaponOverrideEnv& env) { m_ShellEnv = env; }

  // The weapon overrides, the switch, the shown name and the requirements
  // back to the values of the game data.
  void ResetToDefaults(SEntityType& type);
  void ResetAll();
  // Resets every type, applies the settings block (nothing for no data)
  // and builds the requirement conditions. A block that is not a chunk
  // archive, or a damaged one, throws CVrnException 0x80048811 (or the
  // stream's error) after the types have been reset; what was read before
  // the fault stays applied.
  void Apply(const void* pData, DWORD dwSize);
  // Writes the settings block of every type that differs from its
  // defaults.
  void Write(CStream* pStream);
  // Builds the type's requirement condition into its empty place.
  void BuildRequirementCondition(SEntityType& type);
  // Applies every weapon override of every attack shell to its weapon.
  void ApplyShellOverrides();

  // Whether the type would be written.
  bool DiffersFromDefaults(SEntityType& type) const;

 private:
  int GetRecordCount() const;
  void ReadTypeBlock(CChunkArchive& archive);
  void WriteType(CChunkArchive& archive, SEntityType& type) const;
  void FreeScratch();

  CEntityTypeTable* m_pTable;
  int m_iNumRecords;
  CXxxDArray<_TgActElement*> m_Scratch;
  SWeaponOverrideEnv m_ShellEnv;
};
