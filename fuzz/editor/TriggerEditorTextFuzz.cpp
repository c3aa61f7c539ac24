// The trigger editor's reading of a scenario's stored trigger text (which
// travels between players in scenario files): the text up to its first
// zero is loaded and stored; the stored text loaded and stored again gives
// the same language texts and tree. The same text read as serialised language texts is
// loaded and saved, and the saved form reads back to the same entries.
// Taken as the trigger text of an imported map, its references to one
// entity are renewed and its triggers and texts merged into the scenario's.
// Seeds: two triggers with three language texts and a tree, an older text
// without the version tag, a text without sections, sections without their
// end, an import whose text clashes with a tree line, language texts alone.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/triggereditor/LanguageTextStore.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "fuzz/FuzzTarget.h"

namespace {

// The language texts as "id=text;" in order.
std::string FuzzLanguageTextsListed(const LanguageTextStore& store) {
  std::string out;
  for (const LanguageText* entry = store.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry))
    out += std::string(entry->id.GetText()) + "=" + entry->text.GetText() + ";";
  return out;
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_editor_text) {
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  TriggerEditorData editor;
  if (editor.TriggerLoadText(text.c_str()) != 0) std::abort();
  const char* stored = editor.TriggerStoreText();
  if (stored == nullptr) std::abort();
  const std::string first(stored);
  if (first.find("<TEXTDATA><TEMPEX_VERSION>") == std::string::npos) std::abort();
  const std::string tree(editor.GetTreeData().GetText());
  if (first.size() < tree.size() || first.compare(first.size() - tree.size(), tree.size(), tree) != 0) std::abort();
  if (editor.TriggerLoadText(first.c_str()) != 0) std::abort();
  const char* again = editor.TriggerStoreText();
  if (again == nullptr) std::abort();
  // The sections come back byte for byte; the trigger lines of a text that
  // is no trigger script may be put in order over more than one pass.
  const std::string second(again);
  const std::size_t firstSections = first.find("<TEXTDATA><TEMPEX_VERSION>");
  const std::size_t secondSections = second.find("<TEXTDATA><TEMPEX_VERSION>");
  if (secondSections == std::string::npos ||
      first.compare(firstSections, std::string::npos, second, secondSections, std::string::npos) != 0)
    std::abort();
  FuzzNoteAccepted();

  LanguageTextStore store;
  store.Load(text.c_str());
  CXxxString saved;
  store.Save(saved);
  const std::string listed = FuzzLanguageTextsListed(store);
  LanguageTextStore reread;
  reread.Load(saved.GetText());
  if (FuzzLanguageTextsListed(reread) != listed) std::abort();

  editor.SetImportText(text.c_str());
  const DWORD oldId = size >= 4 ? static_cast<DWORD>(data[0]) | static_cast<DWORD>(data[1]) << 8 |
                                      static_cast<DWORD>(data[2]) << 16 | static_cast<DWORD>(data[3]) << 24
                                : 5;
  editor.RemapEntityReference({oldId ^ 0x80000000u, "Fuzz Type", -3, 12}, oldId);
  const std::string treeBefore(editor.GetTreeData().GetText());
  editor.ApplyImportedTriggers(false);
  if (std::strncmp(editor.GetTreeData().GetText(), treeBefore.c_str(), treeBefore.size()) != 0) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_editor_text) {
  FuzzSeeds seeds;
  const char* texts[] = {
      ("trigger_start Welcome\nCONDITION_START AND\nGameTime) > 10\nCONDITION_END AND\nACTION_START\n"
      "WriteLanguageText \"Intro\"\nSetVariable (ScenarioVariable[ 3 ] {Gold}) 5\nACTION_END\ntrigger_end Welcome\n"
      "DISABLEDTRIGGER_START Later\nACTION_START\nCreate <5-Old_Type at 1,2>\nACTION_END\nDISABLEDTRIGGER_END Later\n"
      "<TEXTDATA><TEMPEX_VERSION>Intro<N>Welcome\xAB\r\nhome<F><B>Hint1<N>Hurry up<F><B>Outro<N>Bye<F><B>"
      "<ENDTEXTDATA>\n<TEXTEDITORTREEDATA>folder_start Texts\nIntro\nHint1\nOutro\nfolder_end Texts\n"),
      "TRIGGER_START Old\nTRIGGER_END Old\n<TEXTDATA>Intro<N>Hi<F><B><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>Intro\n",
      "TRIGGER_START Bare\nTRIGGER_END Bare",
      "TRIGGER_START T\n<TEXTDATA><TEMPEX_VERSION>A<N>a<F><B>",
      ("TRIGGER_START Theirs\n<TEXTDATA><TEMPEX_VERSION>Intro<N>theirs<F><B>Intro#1<N>x<F><B><ENDTEXTDATA>\n"
      "<TEXTEDITORTREEDATA>Intro\nIntro#1\nIntro\n"),
      "A<N>x<F><B>B<N>y<B>tail",
      "<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>",
  };
  for (const char* text : texts) seeds.emplace_back(text, text + std::strlen(text));
  return seeds;
}
