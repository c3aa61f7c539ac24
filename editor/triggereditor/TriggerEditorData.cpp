/*
 * Holds the texts the trigger editor works on, loads the libraries into them and passes renames
 * and imports on. A library goes through ConvertLibrary, which converts it into a working text and
 * then copies or appends the result to the dialog's text. Methods that use the dialog texts return
 * early when there are none. CreateTriggerEditorData makes the global object and sets both global
 * pointers; DestroyTriggerEditorData clears them again.
 */
#include "editor/triggereditor/TriggerEditorData.h"

#include <new>
#include <string>

#include "editor/triggereditor/TriggerText.h"

TriggerEditorData* g_pTriggerEditorData = nullptr;
// Points into the object above and is valid only as long as that exists.
LanguageTextStore* g_pLanguageTextStore = nullptr;

namespace {

PFNRUNTRIGGEREDITORDIALOG g_pfnRunDialog = nullptr;

// A library text as read from its file, without its CR characters.
CXxxString TriggerLibraryWithoutCr(const char* text) {
  CXxxString out;
  const char* run = text;
  // Copies the runs between CR characters: "a\r\nb" is appended as "a" and then "\nb". The text
  // must not be null, which the callers check first.
  for (const char* p = text;; ++p) {
    if (*p == '\r' || *p == '\0') {
      out.Append(run, static_cast<int>(p - run));
      if (*p == '\0') break;
      run = p + 1;
    }
  }
  return out;
}

}  // namespace

TriggerEditorData::TriggerEditorData() : TriggerEditorData(true) {}

TriggerEditorData::TriggerEditorData(bool withDialog)
    : m_pDialog(withDialog ? std::make_unique<TriggerEditorDialogTexts>() : nullptr),
      m_pVariables(std::make_unique<TriggerVariableTable>()) {
  m_UsedSounds.reserve(32);
  // The store is given the address of m_TreeData, so SetTreeData's assignments reach it without a
  // further call.
  m_Texts.AttachTreeData(&m_TreeData);
}

// Members are destroyed in reverse order, so m_TreeData goes before m_Texts; detaching first keeps
// the store from holding a pointer to a dead string.
TriggerEditorData::~TriggerEditorData() { m_Texts.AttachTreeData(nullptr); }

int TriggerEditorData::SetCommandCatalogueText(const char* text) {
  if (m_pDialog == nullptr) return 1;
  m_CatalogueText = text != nullptr ? text : "";
  m_pDialog->catalogue = m_CatalogueText;
  return 0;
}

int TriggerEditorData::ConvertLibrary(const char* text, int mode, bool stopAtTextData, CXxxString& working,
                                   CXxxString& target) {
  if (m_pDialog == nullptr || text == nullptr || *text == '\0') return 1;
  // CR characters are removed in check mode only; in the other modes the text is converted as it
  // comes.
  const CXxxString source = mode == kTriggerConvertCheck ? TriggerLibraryWithoutCr(text) : CXxxString(text);
  ConvertText(source, working, mode, stopAtTextData, nullptr);
  if (mode == kTriggerConvertLoad && !target.IsEmpty()) {
    // Triggers from an imported map join the library; they do not replace it.
    if (target.GetText()[target.GetLength() - 1] != '\n') target.Append("\n", 1);
    // With "A" in the library and "B" converted, the result is "A\nB"; the added newline keeps the
    // last old line and the first new one apart.
    target.Append(working.GetText(), working.GetLength());
  } else {
    target = working;
  }
  return 0;
}

int TriggerEditorData::LoadUserDefinedTriggers(const char* text, int mode) {
  if (m_pDialog == nullptr) return 1;
  return ConvertLibrary(text, mode, true, m_WorkUserDefined, m_pDialog->userDefined);
}

int TriggerEditorData::LoadMeleeTriggers(const char* text) {
  // Null has to be refused here, because the CR removal below reads the text before ConvertLibrary
  // makes its own check.
  if (m_pDialog == nullptr || text == nullptr || *text == '\0') return 1;
  m_MeleeText = TriggerLibraryWithoutCr(text);
  return ConvertLibrary(text, kTriggerConvertCheck, false, m_WorkMelee, m_pDialog->melee);
}

int TriggerEditorData::LoadCampaignTriggers(const char* text) {
  if (m_pDialog == nullptr) return 1;
  return ConvertLibrary(text, kTriggerConvertCheck, false, m_WorkCampaign, m_pDialog->campaign);
}

void TriggerEditorData::SetImportText(const char* text) { m_ImportText = text != nullptr ? text : ""; }

void TriggerEditorData::ApplyImportedTriggers(bool replace) {
  // A copy, so the text passed on stays valid whatever the calls below do to m_ImportText.
  const CXxxString imported = m_ImportText;
  if (replace) {
    TriggerLoadText(imported.GetText());
    return;
  }
  // The result is not looked at: the language texts are merged even when no trigger text was
  // loaded.
  LoadUserDefinedTriggers(imported.GetText(), kTriggerConvertLoad);
  MergeImportedTexts();
}

void TriggerEditorData::SetTreeData(const char* text) { m_TreeData = text != nullptr ? text : ""; }

void TriggerEditorData::RenameEntityTypeInTriggers(const char* oldName, const char* newName) {
  if (m_pDialog == nullptr) return;
  // Both names take the underscore form in which references are written in trigger lines; a null
  // name counts as empty.
  const std::string from = TriggerUnderscored(oldName != nullptr ? oldName : "");
  const std::string to = TriggerUnderscored(newName != nullptr ? newName : "");
  m_pDialog->RenameEntityTypeInTexts(from.c_str(), to.c_str());
}

void TriggerEditorData::RenameSoundInTriggers(const STriggerListedSound& sound, const STriggerListedSound* newSound) {
  if (m_pDialog == nullptr) return;
  const std::string from = TriggerSoundReference(sound.group, sound.name);
  const std::string to = newSound != nullptr ? TriggerSoundReference(newSound->group, newSound->name) : "SOUNDLIST";
  m_pDialog->RenameSoundInTexts(from.c_str(), to.c_str());
}

int TriggerEditorData::OpenTriggerEditor() {
  if (m_pDialog == nullptr) return -1;
  // Done before the dialog runs, so that it finds variables matching the current scenario text.
  m_pVariables->RebuildVariables(m_pDialog->scenario.GetText());
  return g_pfnRunDialog != nullptr ? g_pfnRunDialog(*this) : -1;
}

void SetTriggerEditorDialogRunner(PFNRUNTRIGGEREDITORDIALOG run) { g_pfnRunDialog = run; }

int CreateTriggerEditorData() {
  // An existing object is kept with its texts; destroy it first to start afresh.
  if (g_pTriggerEditorData != nullptr) return 1;
  auto* data = new (std::nothrow) TriggerEditorData;
  if (data == nullptr) return 1;
  g_pTriggerEditorData = data;
  g_pLanguageTextStore = &data->GetLanguageTexts();
  return 0;
}

void DestroyTriggerEditorData() {
  delete g_pTriggerEditorData;
  // Both pointers are reset, which also lets CreateTriggerEditorData make a new object later.
  // Calling this without an object does nothing.
  g_pTriggerEditorData = nullptr;
  g_pLanguageTextStore = nullptr;
}
