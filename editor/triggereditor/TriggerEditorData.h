// The trigger editor's one object: the texts its trees are built from (the
// command catalogue, the user-defined, melee and campaign libraries and the
// scenario's triggers), the scenario's language texts with the text
// editor's tree, the trigger variables, and the trigger text of a map being
// imported. It turns a scenario's stored trigger text into the parts the
// editor edits and back:
//   trigger part + "<TEXTDATA>" + "<TEMPEX_VERSION>" + language texts
//   + "<ENDTEXTDATA>" + "\n" + "<TEXTEDITORTREEDATA>" + tree data
// A text without the version tag is an older one whose trigger lines are
// already in edited form; a text without "<TEXTDATA>" is all trigger part.
// Created once at the first new or loaded scenario, destroyed at shutdown.
// Nothing here needs a window.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/containers/XxxString.h"
#include "editor/triggereditor/LanguageTextStore.h"
#include "editor/triggereditor/NamedText.h"
#include "editor/triggereditor/TriggerArgumentMenus.h"
#include "editor/triggereditor/TriggerLineConverter.h"
#include "editor/triggereditor/TriggerVariables.h"
#include "platform/win32/Win32Types.h"

inline constexpr char kTriggerTextDataTag[] = "<TEXTDATA>";
inline constexpr char kTriggerVersionTag[] = "<TEMPEX_VERSION>";
inline constexpr char kTriggerEndTextDataTag[] = "<ENDTEXTDATA>";
inline constexpr char kTriggerTreeDataTag[] = "<TEXTEDITORTREEDATA>";

// The modes of a trigger line conversion: stored to edited, edited to
// stored, and edited to edited with every word checked.
enum TriggerConvertMode : int { kTriggerConvertLoad = 0, kTriggerConvertStore = 1, kTriggerConvertCheck = 2 };

// One conversion step: the word just read (its leading "(" already
// written), the reader over the whole source, the catalogue copy and the
// read position just behind the word. The step appends the converted word
// and what belongs to it to output, moves the position over what it used
// and answers 0, or -1 when the source is done.
using PFNTRIGGERCONVERTWORD = int (*)(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                                      const NamedText& word, int& position, int mode);
// The step in use (null: the default, TriggerLineConverter::ConvertWord).
void SetTriggerConvertWord(PFNTRIGGERCONVERTWORD convert);
// A step that writes each line as it reads it: the word, then the rest of
// its line through its newline.
int TriggerConvertWordAsWritten(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                                const NamedText& word, int& position, int mode);

// What a reference to a placed entity is rebuilt from.
struct STriggerEntityReference {
  DWORD uniqueId = 0;
  const char* typeName = "";
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct SMapLocation;

// What the dialog keeps of the texts until its trees are built from them,
// and the text operations the rest of the editor reaches them through. The
// four trigger texts are the scenario's and the user-defined, melee and
// campaign libraries; the catalogue is never renamed in.
struct TriggerEditorDialogTexts {
  CXxxString catalogue;
  CXxxString scenario;
  CXxxString userDefined;
  CXxxString melee;
  CXxxString campaign;
  bool modified = false;
  bool textEditorModified = false;
  // The location the last location check found missing, for a later rename.
  CXxxString lastInvalidLocation;
  // Of each trigger text, the result of its last block query or the line
  // last edited in it (the trigger tree puts the edited scenario line here
  // before it asks for a pick on the map).
  CXxxString scenarioBlock;
  CXxxString userDefinedBlock;
  CXxxString meleeBlock;
  CXxxString campaignBlock;

  // In each text's block: 'old' becomes 'new', and the changed block
  // replaces every occurrence of the block as it was in that text.
  void RenameLocation(const char* oldName, const char* newName);
  // 'old' becomes 'new' everywhere in the four texts.
  void RenameQuotedInTexts(const char* oldName, const char* newName);
  // "old" becomes "new" in the lines of the four texts that set a camera.
  void RenameCamera(const char* oldName, const char* newName);
  // The reference texts as a line writes them (see TriggerText.h).
  void RenameSoundInTexts(const char* oldName, const char* newName);
  void RenameEntityTypeInTexts(const char* oldName, const char* newName);
  // "<Unittypes>" (or, when the scenario text has none, "<" + the last
  // invalid location + ">") in the scenario block becomes "<" text ">",
  // carried into the scenario text; nothing when there is no old word.
  void ReplaceUnitTypes(const char* text);
  // RenameLocation of "UnknownLocation" (or, when the scenario text has
  // none, of the last invalid location) to the new name; nothing when
  // there is no old name or no new one.
  void ReplaceUnknownLocation(const char* newName);
  // True when the scenario's triggers name only locations that exist: the
  // count records of locations (null: none), and, in any case as the game
  // reads them, "AnyWhere", the start locations and the maps of the value
  // lists. Otherwise one warning box names the trigger (and the location),
  // and false. stored: the text as the store writes it (null: none), where
  // a line made from the catalogue first reads 'UnknownLocation'.
  bool CheckTriggerLocations(const SMapLocation* locations, int count, const char* stored = nullptr);
};

// A part of the trigger editor that lives as long as its data and is made
// by a layer above (the text editor's dialog).
class TriggerEditorPart {
 public:
  virtual ~TriggerEditorPart() = default;
};

class TriggerEditorData {
 public:
  TriggerEditorData();
  // withDialog false: the data without its dialog texts (every entry point
  // that reaches the dialog then does nothing).
  explicit TriggerEditorData(bool withDialog);
  TriggerEditorData(const TriggerEditorData&) = delete;
  TriggerEditorData& operator=(const TriggerEditorData&) = delete;
  ~TriggerEditorData();

  // Library and catalogue texts: 0, or 1 when there is no dialog or (the
  // libraries) the text is empty, which leaves the dialog's text as it was.
  // Library texts as read from their files lose their CR characters. The
  // user-defined load converts in the given mode (check for the library
  // file, load for triggers merged from an imported map) and stops at a
  // word that holds "<TEXTDATA>"; melee and campaign convert in check mode.
  int SetCommandCatalogueText(const char* text);
  int LoadUserDefinedTriggers(const char* text, int mode);
  int LoadMeleeTriggers(const char* text);
  int LoadCampaignTriggers(const char* text);

  // A scenario's stored text taken apart into the dialog's scenario text,
  // the language texts and the tree data (1 without a dialog, else 0).
  int TriggerLoadText(const char* text);
  // The stored text of the scenario's triggers and texts, valid until the
  // next load or store; null without a dialog.
  const char* TriggerStoreText();

  // Map import, in this order: the imported map's trigger text, one remap
  // for each entity made from the imported map, then the triggers applied.
  void SetImportText(const char* text);
  // Every "<old id-...>" reference of the import text becomes the entity's
  // "<id-Type_Name at x,y>".
  void RemapEntityReference(const STriggerEntityReference& entity, DWORD oldId);
  // replace: the import text becomes the scenario's (an empty one empties
  // the scenario's triggers: the caller asks first). Otherwise its triggers
  // join the user-defined library and its texts are merged.
  void ApplyImportedTriggers(bool replace);
  // The import text's language texts and tree merged into the scenario's,
  // clashing tree lines renamed with "#" and a counter.
  void MergeImportedTexts();

  // The text editor's tree data, which is also the store's.
  void SetTreeData(const char* text);

  // Renames reaching every text of the dialog (scenario, user-defined,
  // melee, campaign); nothing happens without a dialog. An entity type's
  // names and a sound's reference ("Group\\Name", as a line writes it)
  // are matched in their underscore forms; a deleted sound (no new one)
  // becomes "SOUNDLIST".
  void RenameEntityTypeInTriggers(const char* oldName, const char* newName);
  void RenameSoundInTriggers(const STriggerListedSound& sound, const STriggerListedSound* newSound);

  // What the rest of the editor asks of the trigger editor. Each entry
  // point that reaches the dialog's texts does nothing without them.
  // The dialog's modified mark; false without the dialog.
  bool IsTriggerEditorModified() const;
  // The data folder the trigger editor's file choices are made relative
  // to (TriggerPathSettings.h), and the registry key its settings live
  // under (the whole key path).
  void SetDataFolder(const char* path);
  void SetSettingsKey(const char* keyPath);
  // In place: ' becomes ", ( becomes [, ) becomes ] and & a blank, so that
  // the name can stand in a trigger line.
  static void MakeTriggerSafeName(char* name);
  // The renames of TriggerEditorDialogTexts on the dialog's texts:
  // ReplaceUnknownLocation, RenameLocation (the block rename),
  // RenameInTriggerTexts (every quoted reference), the camera rename and
  // ReplaceUnitTypes.
  void ReplaceUnknownLocation(const char* newName);
  void RenameLocation(const char* oldName, const char* newName);
  void RenameInTriggerTexts(const char* oldName, const char* newName);
  void RenameCameraInTriggerTexts(const char* oldName, const char* newName);
  void ReplaceUnitTypes(const char* text);
  // A library's text; null without the dialog or when the text is empty.
  const char* GetUserDefinedText() const;
  const char* GetMeleeText() const;
  const char* GetCampaignText() const;
  // The location check of the document's save (true without the dialog).
  bool CheckTriggerLocations(const SMapLocation* locations, int count);

  // The opening of the dialog: the variables rebuilt, then the dialog run.
  int OpenTriggerEditor();

  const CXxxString& GetStoredText() const { return m_StoredText; }
  // The melee library as its file gave it (a new scenario starts with it).
  const CXxxString& GetMeleeFileText() const { return m_MeleeText; }
  const CXxxString& GetImportText() const { return m_ImportText; }
  const CXxxString& GetTreeData() const { return m_TreeData; }
  const CXxxString& GetTextData() const { return m_TextData; }
  const CXxxString& GetCommandCatalogueText() const { return m_CatalogueText; }
  TriggerEditorDialogTexts* GetDialog() const { return m_pDialog.get(); }
  TriggerVariableTable& GetVariables() { return *m_pVariables; }
  LanguageTextStore& GetLanguageTexts() { return m_Texts; }
  std::vector<DWORD>& GetUsedSounds() { return m_UsedSounds; }
  // What the last conversion pass met (unknown commands, replaced values).
  const STriggerConvertReport& GetConvertReport() const { return m_Report; }
  // The argument menus the command catalogue's menu blocks make (empty,
  // on page 0, until the catalogue is read into the dialog's tree); they
  // live as long as the data. The start group names (one a line feed) are
  // what "MSTARTTRIGGERGROUP" offers.
  TriggerArgumentMenus& GetArgumentMenus() { return m_ArgumentMenus; }
  CXxxString& GetStartGroupNames() { return m_StartGroupNames; }
  // The committed language texts (the store's serialised form).
  void SetTextData(const char* text) { m_TextData = text != nullptr ? text : ""; }
  // The text editor's dialog, kept between its openings (null until made).
  TriggerEditorPart* GetTextEditorPart() const { return m_pTextEditor.get(); }
  void SetTextEditorPart(std::unique_ptr<TriggerEditorPart> part) { m_pTextEditor = std::move(part); }
  // The name of the trigger group being edited (a tab of the dialog).
  CXxxString& GetTriggerGroupName() { return m_TriggerGroupName; }

 private:
  // The word conversion loop over text into output; stopAtTextData: a word
  // that holds "<TEXTDATA>" ends it (with the sections appended when
  // sections is not null).
  void ConvertText(const CXxxString& text, CXxxString& output, int mode, bool stopAtTextData,
                   const CXxxString* sections);
  int ConvertLibrary(const char* text, int mode, bool stopAtTextData, CXxxString& working, CXxxString& target);

  std::unique_ptr<TriggerEditorDialogTexts> m_pDialog;
  std::unique_ptr<TriggerVariableTable> m_pVariables;
  LanguageTextStore m_Texts;
  CXxxString m_CatalogueText;
  CXxxString m_StoredText;
  CXxxString m_MeleeText;
  CXxxString m_ImportText;
  CXxxString m_TriggerGroupName;
  CXxxString m_StartGroupNames;
  CXxxString m_TreeData;
  CXxxString m_TextData;
  std::vector<DWORD> m_UsedSounds;
  STriggerConvertReport m_Report;
  TriggerArgumentMenus m_ArgumentMenus;
  // The working texts of the four conversion targets.
  CXxxString m_WorkScenario;
  CXxxString m_WorkUserDefined;
  CXxxString m_WorkMelee;
  CXxxString m_WorkCampaign;
  // Destroyed first: the text editor's dialog reads the rest.
  std::unique_ptr<TriggerEditorPart> m_pTextEditor;
};

// The object (null before creation and after teardown), and its store of
// the scenario's language texts.
extern TriggerEditorData* g_pTriggerEditorData;
extern LanguageTextStore* g_pLanguageTextStore;

// 1 when the object exists already (it is kept) or cannot be made, else 0.
int CreateTriggerEditorData();
void DestroyTriggerEditorData();

// The dialog the editor runs (a test installs its own): its result, or -1
// when none is installed.
using PFNRUNTRIGGEREDITORDIALOG = int (*)(TriggerEditorData& data);
void SetTriggerEditorDialogRunner(PFNRUNTRIGGEREDITORDIALOG run);
