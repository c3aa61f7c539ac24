// The changes made through the map, player and scenario property sheets as
// undoable actions, and the sound editor command beside them. Each action
// has one static instance that the main command dispatcher calls with the
// active view; none has a palette button.
//
// "Map properties editing" keeps a snapshot of the map's properties from
// before; a new size cannot be undone and asks to clear the undo list
// first. "Player properties editing" keeps the player records and the
// scenario's player settings from before the sheet, and the hit points and
// second gauges of the entities whose maxima the sheet changed (rescaled as
// floor(old x new maximum / old maximum + 0.5)); renamed players are told
// to the trigger editor. "Scenario properties editing" keeps the scenario's
// properties; switching "Use scenario settings" adds the player block to
// the same action. An action the document refuses changes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "editor/tools/EditAction.h"
#include "engine/W3Image.h"
#include "platform/win32/Win32Types.h"
#include "world/entities/WorldAccess.h"

class CEditorDocument;
class CTechTreeSharedSettings;
class CMap;
struct STilesetRecord;

inline constexpr UINT kMapPropertiesCommand = 40123;
inline constexpr UINT kPlayerPropertiesCommand = 40105;
inline constexpr UINT kScenarioPropertiesCommand = 40055;
inline constexpr UINT kSoundEditorCommand = 40190;
inline constexpr char kMapPropertiesActionName[] = "Map properties editing";
inline constexpr char kPlayerPropertiesActionName[] = "Player properties editing";
inline constexpr char kScenarioPropertiesActionName[] = "Scenario properties editing";
inline constexpr char kResizeMapCaption[] = "Resizing map";
inline constexpr int kPlayerPropertySlots = 14;

// The properties of one map the map sheet edits.
struct MapPropertySet {
  CMap* map = nullptr;
  DWORD flags = 0;
  std::string name;
  CXxxString cameraName;
  const STilesetRecord* tileset = nullptr;
  LONG width = 0;
  LONG height = 0;
  // Where the old map lies inside a new size (0 in a snapshot).
  LONG offsetX = 0;
  LONG offsetY = 0;
  SPlayableRect playableArea{0, 0, 0, 0};
  DWORD previewOptions = 0;
  CW3Image previewImage;

  static MapPropertySet FromMap(CMap* map);
  // The map differs in size or the set places it inside a new one.
  bool Resizes() const;
};
// Any field but the map differs.
bool MapPropertiesDiffer(const MapPropertySet& a, const MapPropertySet& b);
// Writes the set's playable area, flags, texts, tile set and preview to its
// map (a size is the sheet's resize, MapSheetResize) and sets the height
// tools' camera-height controls after the map's flag. All or nothing: a
// resize that fails leaves every property of the map as it was; false then.
bool ApplyMapProperties(const MapPropertySet& set, CEditorView* view);

// The scenario's properties the scenario sheet edits.
struct ScenarioPropertySet {
  DWORD season = 0;
  BYTE developerOnly = 0;
  BYTE useScenarioSettings = 0;
  DWORD type = 0;
  DWORD options = 0;
  CXxxString name;
  CXxxString loadingTitle;
  CXxxString description;
  CXxxString suggestedPlayers;
  CXxxString author;
  // One entry per map in the scenario's order: its id and its index; and
  // the name each of them gets.
  std::vector<std::uint64_t> maps;
  std::vector<std::string> mapNames;

  static ScenarioPropertySet FromDocument(const CEditorDocument& document);
};
bool ScenarioPropertiesDiffer(const ScenarioPropertySet& a, const ScenarioPropertySet& b);
// Writes the set to the view's document; a new season tells the palette.
// The maps follow the set's order and take its names (cut to 31
// characters); a renamed map is renamed in the trigger texts and the map
// selector is filled again.
void ApplyScenarioProperties(const ScenarioPropertySet& set, CEditorView* view);

// The dialogs and the trigger editor the actions use. The defaults show
// nothing (each answers Cancel) and rename nothing.
class IPropertySheets {
 public:
  virtual ~IPropertySheets() = default;
  // "Map properties" on the set: true for OK. The default runs the
  // editor's sheet (editor/dialogs/MapPropertySheet.h).
  virtual bool MapSheet(CEditorView* view, MapPropertySet& set);
  // The map resized to the set's size and offsets (the data layer's
  // resize); the default resizes the editor's map. False, with the map as
  // it was and the failure told, when it could not be.
  virtual bool MapSheetResize(CEditorView* view, const MapPropertySet& set);
  // "Player properties": changes the players directly; true for OK. The
  // default runs the editor's sheet (editor/dialogs/PlayersPropertySheet.h).
  virtual bool PlayersSheet(CEditorView* view);
  // "Scenario properties" on the set, on its third page when asked. The
  // default runs the editor's sheet (editor/dialogs/ScenarioPropertySheet.h).
  virtual bool ScenarioSheet(CEditorView* view, ScenarioPropertySet& set, bool infoPage);
  // "Sound editor": the default runs the editor's dialog
  // (editor/dialogs/SoundEditorDlg.h).
  virtual void SoundEditor(CEditorView* view);
  // The item prefix of the player's entries in the trigger editor's tree.
  virtual std::string PlayerItemPrefix(int /*slot*/) { return "Players"; }
  // The trigger editor's renames: an item path, and "<" references.
  virtual void RenameTriggerItem(const std::string& /*from*/, const std::string& /*to*/) {}
  virtual void RenameTriggerReferences(const std::vector<std::string>& /*from*/,
                                       const std::vector<std::string>& /*to*/) {}
  // A map renamed: 'old' becomes 'new' in every trigger text. The default
  // tells the installed trigger editor (editor/triggers/TriggerReferences.h).
  virtual void RenameMapInTriggerTexts(const std::string& from, const std::string& to);
};
void SetPropertySheets(IPropertySheets* sheets);
IPropertySheets& PropertySheets();

// The player state: the player records of the 14 slots with the maxima of
// their entity types, the scenario's player settings, and the shared
// settings of the global entity types the tech tree page edits (names,
// "Force load dynamic", requirements, weapons). Equal when both streams hold
// the same bytes and the shared settings are the same.
struct PlayerSnapshot {
  std::vector<BYTE> playerStream;
  std::vector<BYTE> forceStream;
  std::shared_ptr<const CTechTreeSharedSettings> shared;

  static PlayerSnapshot Take(const CEditorDocument& document);
  // The players and settings put back; false (nothing changed) for a
  // damaged stream.
  bool Restore(CEditorDocument& document) const;
  bool operator==(const PlayerSnapshot& other) const;
};

// One rescaled entity of the player block: 12 bytes.
#pragma pack(push, 1)
struct SGaugeRecord {
  std::uint32_t id = 0;
  float hitPoints = 0.0f;
  float secondGauge = 0.0f;
};
#pragma pack(pop)
static_assert(sizeof(SGaugeRecord) == 12, "a gauge record is 12 bytes");

// The player block: the two stream copies (owned) and n gauge records
// after the header.
struct SPlayerUndoHeader {
  std::uint32_t playerLength = 0;
  BYTE* playerBytes = nullptr;
  std::uint32_t forceLength = 0;
  BYTE* forceBytes = nullptr;
  // The shared type settings of the snapshot (owned; none: left as they are).
  CTechTreeSharedSettings* pShared = nullptr;
  std::uint32_t count = 0;
  SGaugeRecord* Records() { return reinterpret_cast<SGaugeRecord*>(this + 1); }
};
inline constexpr std::int32_t PlayerUndoBlockSize(std::uint32_t count) {
  return static_cast<std::int32_t>(sizeof(SPlayerUndoHeader) + count * sizeof(SGaugeRecord));
}

// A current value rescaled to a new maximum: floor(value x new / old +
// 0.5), never above the new maximum (the value clamped when the old
// maximum is 0).
float RescaleGauge(float value, float oldMaximum, float newMaximum);

class CMapPropertiesAction final : public CEditTool {
 public:
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  bool CanSelect(CEditorView* /*view*/) override { return false; }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  // "M&ap properties...".
  void Run(CEditorView* view);
};
CMapPropertiesAction& MapPropertiesAction();

class CPlayerPropertiesAction final : public CEditTool {
 public:
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  bool CanSelect(CEditorView* /*view*/) override { return false; }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  // "&Properties..." of the player menu.
  void Run(CEditorView* view);
  // The change since before as a block of the open action (with begin, a
  // new action): false when nothing changed or the document refused.
  bool Record(CEditorView* view, const PlayerSnapshot& before, bool begin);
};
CPlayerPropertiesAction& PlayerPropertiesAction();

class CScenarioPropertiesAction final : public CEditTool {
 public:
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  bool CanSelect(CEditorView* /*view*/) override { return false; }
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
  // "&Properties..." of the scenario menu.
  void Run(CEditorView* view, bool infoPage);
  // The document switched to "Use scenario settings" (already applied).
  void UseScenarioSettings(CEditorView* view);
  void RecordChange(CEditorView* view, const ScenarioPropertySet& edited, bool alreadyApplied);
};
CScenarioPropertiesAction& ScenarioPropertiesAction();

class CSoundEditorAction final : public CEditTool {
 public:
  bool IsAvailable(CEditorView* /*view*/) override { return false; }
  bool CanSelect(CEditorView* /*view*/) override { return false; }
  // "&Sound editor...".
  void Run(CEditorView* view);
};
CSoundEditorAction& SoundEditorAction();
