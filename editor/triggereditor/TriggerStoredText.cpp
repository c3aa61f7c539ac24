// The stored trigger text: the word conversion loop, its load and store,
// the merge of an imported map's texts and the renewal of its entity
// references.
#include <climits>
#include <cstring>
#include <string>
#include <string_view>

#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerLineConverter.h"

namespace {

PFNTRIGGERCONVERTWORD g_pfnConvertWord = nullptr;

constexpr std::size_t kTextDataLength = sizeof(kTriggerTextDataTag) - 1;
constexpr std::size_t kVersionLength = sizeof(kTriggerVersionTag) - 1;
constexpr std::size_t kEndTextDataLength = sizeof(kTriggerEndTextDataTag) - 1;
constexpr std::size_t kTreeDataLength = sizeof(kTriggerTreeDataTag) - 1;

std::string_view StoredView(const CXxxString& s) { return {s.GetText(), static_cast<std::size_t>(s.GetLength())}; }

void StoredAppend(CXxxString& out, std::string_view text) {
  if (!text.empty()) out.Append(text.data(), static_cast<int>(text.size()));
}

// What an append may use without the string growing again.
constexpr int kStoredRoomSpare = 4096;

// Room for at least n characters in a string of its own.
void StoredMakeRoom(CXxxString& s, int n) {
  if (s.IsUnshared() && s.GetCapacity() > n) return;
  s.Reserve(n);
}

CXxxString StoredTextOf(std::string_view text) { return CXxxString(text.data(), static_cast<int>(text.size())); }

// Where the text data starts behind the "<TEXTDATA>" at tag: behind the
// version tag too when it stands right there.
std::size_t TextDataStart(std::string_view text, std::size_t tag) {
  const std::size_t start = tag + kTextDataLength;
  if (text.compare(start, kVersionLength, kTriggerVersionTag) == 0) return start + kVersionLength;
  return start;
}

// What a stored text's sections read as when the loop reaches them: from
// "<TEXTDATA>" through "<ENDTEXTDATA>", a newline, and the tree section.
CXxxString StoredSections(std::string_view stored) {
  CXxxString out;
  const std::size_t start = stored.find(kTriggerTextDataTag);
  if (start == std::string_view::npos) return out;
  const std::size_t end = stored.find(kTriggerEndTextDataTag, start);
  if (end == std::string_view::npos) {
    StoredAppend(out, stored.substr(start));
    return out;
  }
  StoredAppend(out, stored.substr(start, end + kEndTextDataLength - start));
  out.Append("\n", 1);
  const std::size_t tree = stored.find(kTriggerTreeDataTag, end + kEndTextDataLength);
  if (tree != std::string_view::npos) StoredAppend(out, stored.substr(tree));
  return out;
}

}  // namespace

void SetTriggerConvertWord(PFNTRIGGERCONVERTWORD convert) { g_pfnConvertWord = convert; }

int TriggerConvertWordAsWritten(CXxxString& output, const NamedText& /*catalogue*/, const NamedText& reader,
                                const NamedText& word, int& position, int /*mode*/) {
  output.Append(word.text.GetText(), word.text.GetLength());
  const std::string_view source = StoredView(reader.text);
  if (position <= 0 || static_cast<std::size_t>(position) > source.size()) return 0;
  const std::size_t terminator = static_cast<std::size_t>(position) - 1;
  if (source[terminator] == '\n') {
    output.Append("\n", 1);
    return 0;
  }
  const std::size_t newline = source.find('\n', terminator);
  const std::size_t end = newline == std::string_view::npos ? source.size() : newline + 1;
  StoredAppend(output, source.substr(terminator, end - terminator));
  position = static_cast<int>(end);
  return 0;
}

void TriggerEditorData::ConvertText(const CXxxString& text, CXxxString& output, int mode, bool stopAtTextData,
                                    const CXxxString* sections) {
  NamedText reader("stsTriggerString");
  NamedText catalogue("stsCommandBuffer");
  NamedText word("stsWord");
  reader.text = text;
  catalogue.text = m_CatalogueText;
  output.MakeEmpty();
  // A string grows by a small fixed spare whenever an append does not fit:
  // room for the whole text up front, and doubled whenever it runs short,
  // keeps the conversion of a long text linear.
  if (text.GetLength() < INT_MAX / 4) StoredMakeRoom(output, text.GetLength() + text.GetLength() / 4 + kStoredRoomSpare);
  const PFNTRIGGERCONVERTWORD convert =
      g_pfnConvertWord != nullptr ? g_pfnConvertWord : &TriggerLineConverter::ConvertWord;
  // The sounds named in the text are the scenario's.
  SetTriggerUsedSounds(&m_UsedSounds);
  ResetTriggerConvertReport();
  int position = 0;
  while (position != -1) {
    const int readFrom = position;
    position = reader.ReadWord(word, position);
    if (position == -1) break;
    int brackets = 0;
    while (brackets < word.text.GetLength() && word.text.GetText()[brackets] == '(') ++brackets;
    // A word of parentheses alone is a word of its own.
    if (brackets == word.text.GetLength()) brackets = 0;
    if (stopAtTextData && std::strstr(word.text.GetText(), kTriggerTextDataTag) != nullptr) {
      if (sections != nullptr) output.Append(sections->GetText(), sections->GetLength());
      break;
    }
    const int before = output.GetLength();
    if (brackets > 0) {
      output.AppendRepeat('(', brackets);
      word.text.Delete(0, brackets);
    }
    const int result = convert(output, catalogue, reader, word, position, mode);
    if (output.GetCapacity() - output.GetLength() < kStoredRoomSpare && output.GetCapacity() < INT_MAX / 4)
      StoredMakeRoom(output, 2 * output.GetCapacity());
    // A dropped word takes its parentheses with it.
    if (brackets > 0 && output.GetLength() == before + brackets) output.Delete(before, before + brackets);
    if (result == -1) break;
    // A step must move on, or the loop would read the same word for ever.
    if (position != -1 && position <= readFrom) break;
  }
  SetTriggerUsedSounds(nullptr);
  m_Report = TriggerConvertReport();
}

int TriggerEditorData::TriggerLoadText(const char* text) {
  m_StoredText = text != nullptr ? text : "";
  if (text == nullptr) m_Texts.Clear();
  if (m_pDialog == nullptr) return 1;
  m_pDialog->modified = false;
  m_pDialog->textEditorModified = false;
  // A pick or a check of the scenario before names nothing in this one.
  m_pDialog->scenarioBlock.MakeEmpty();
  m_pDialog->lastInvalidLocation.MakeEmpty();

  const std::string_view stored = StoredView(m_StoredText);
  const bool versioned = stored.find(kTriggerVersionTag) != std::string_view::npos;
  CXxxString& output = m_WorkScenario;
  if (versioned) {
    const CXxxString sections = StoredSections(stored);
    ConvertText(m_StoredText, output, kTriggerConvertLoad, true, &sections);
  } else {
    output = m_StoredText;
  }

  const std::string_view converted = StoredView(output);
  std::size_t partEnd = converted.find(kTriggerTextDataTag);
  if (partEnd == std::string_view::npos) partEnd = converted.size();
  m_pDialog->scenario = StoredTextOf(converted.substr(0, partEnd));

  const std::size_t end = converted.find(kTriggerEndTextDataTag, partEnd);
  const std::size_t dataStart = partEnd + kTextDataLength;
  const std::string_view gameForm =
      versioned || partEnd >= converted.size()
          ? std::string_view()
          : converted.substr(dataStart, (end == std::string_view::npos ? converted.size() : end) - dataStart);
  if (!gameForm.empty() && gameForm.find(kLanguageTextRecordEnd) == std::string_view::npos) {
    // The texts of a text data the game reads as written (a scenario
    // description's: ">" id "<N>" text "<F>" without the editor's record
    // marks) are taken over into the store, so that the next store writes
    // them in the editor's form, which the game reads as well.
    m_Texts.LoadGameForm(std::string(gameForm).c_str());
    if (end != std::string_view::npos) {
      m_TreeData.MakeEmpty();
      const std::size_t tree = converted.find(kTriggerTreeDataTag, end + kEndTextDataLength);
      if (tree != std::string_view::npos) m_TreeData = StoredTextOf(converted.substr(tree + kTreeDataLength));
    }
    // A tree kept from before names none of them: each is filed at its end,
    // or the store would drop it as an orphan.
    if (!m_TreeData.IsEmpty()) {
      if (m_TreeData.GetText()[m_TreeData.GetLength() - 1] != '\n') m_TreeData.Append("\n", 1);
      for (const LanguageText* entry = m_Texts.GetFirst(); entry != nullptr; entry = LanguageTextStore::GetNext(entry))
        if (m_Texts.IsKnown(entry->id.GetText(), true, false)) {
          m_TreeData.Append(entry->id.GetText(), entry->id.GetLength());
          m_TreeData.Append("\n", 1);
        }
    }
    CXxxString records;
    m_Texts.Save(records);
    m_TextData = records;
  } else if (end == std::string_view::npos) {
    m_TextData.MakeEmpty();
  } else {
    std::size_t start = versioned ? TextDataStart(converted, partEnd) : partEnd + kTextDataLength;
    if (start > end) start = end;
    m_TreeData.MakeEmpty();
    const std::size_t tree = converted.find(kTriggerTreeDataTag, end + kEndTextDataLength);
    if (tree != std::string_view::npos) m_TreeData = StoredTextOf(converted.substr(tree + kTreeDataLength));
    m_TextData = StoredTextOf(converted.substr(start, end - start));
    m_Texts.Load(m_TextData.GetText());
  }
  const CXxxString tree = m_TreeData;
  SetTreeData(tree.GetText());
  return 0;
}

const char* TriggerEditorData::TriggerStoreText() {
  m_UsedSounds.clear();
  if (m_pDialog == nullptr) return nullptr;
  // The last line counts as ended where the text ends, so that a line
  // without its newline is stored as well.
  CXxxString source = m_pDialog->scenario;
  if (!source.IsEmpty() && source.GetText()[source.GetLength() - 1] != '\n') source.Append("\n", 1);
  CXxxString& output = m_WorkScenario;
  ConvertText(source, output, kTriggerConvertStore, false, nullptr);
  // The trigger part ends its last line before the sections.
  if (!output.IsEmpty() && output.GetText()[output.GetLength() - 1] != '\n') {
    int kept = output.GetLength();
    while (kept > 0 && (output.GetText()[kept - 1] == ' ' || output.GetText()[kept - 1] == '\t')) --kept;
    output.Delete(kept, output.GetLength());
    output.Append("\n", 1);
  }
  output.Append(kTriggerTextDataTag, static_cast<int>(kTextDataLength));
  output.Append(kTriggerVersionTag, static_cast<int>(kVersionLength));
  m_Texts.Save(output);
  output.Append(kTriggerEndTextDataTag, static_cast<int>(kEndTextDataLength));
  output.Append("\n", 1);
  output.Append(kTriggerTreeDataTag, static_cast<int>(kTreeDataLength));
  output.Append(m_TreeData.GetText(), m_TreeData.GetLength());
  m_StoredText = output;
  return m_StoredText.GetText();
}

void TriggerEditorData::MergeImportedTexts() {
  const CXxxString imported = m_ImportText;
  const std::string_view text = StoredView(imported);
  const std::size_t tag = text.find(kTriggerTextDataTag);
  if (tag == std::string_view::npos) return;
  const std::size_t start = TextDataStart(text, tag);
  const std::size_t end = text.find(kTriggerEndTextDataTag, start);
  if (end == std::string_view::npos) return;
  const std::size_t treeTag = text.find(kTriggerTreeDataTag, end + kEndTextDataLength);
  if (treeTag == std::string_view::npos) return;
  const std::string_view importedTree = text.substr(treeTag + kTreeDataLength);
  const std::string_view importedData = text.substr(start, end - start);

  m_Texts.LoadUnique(std::string(importedData).c_str());

  const std::string_view current = StoredView(m_TreeData);
  std::string renamedTree(importedTree);
  std::string renamedData(importedData);
  std::size_t lineStart = 0;
  for (std::size_t newline = importedTree.find('\n'); newline != std::string_view::npos;
       lineStart = newline + 1, newline = importedTree.find('\n', lineStart)) {
    const std::string_view line = importedTree.substr(lineStart, newline + 1 - lineStart);
    // An empty line names no text.
    if (line.size() < 2 || current.find(line) == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, line.size() - 1);
    std::string renamed;
    for (unsigned n = 1;; ++n) {
      renamed = std::string(name) + "#" + std::to_string(n);
      if (current.find(renamed + "\n") == std::string_view::npos) break;
    }
    renamedTree = ReplaceEveryOccurrence(renamedTree, line, renamed + "\n");
    renamedData = ReplaceEveryOccurrence(renamedData, std::string(name) + kLanguageTextIdEnd, renamed + kLanguageTextIdEnd);
  }
  CXxxString tree = m_TreeData;
  StoredAppend(tree, renamedTree);
  SetTreeData(tree.GetText());
  StoredAppend(m_TextData, renamedData);
}

void TriggerEditorData::RemapEntityReference(const STriggerEntityReference& entity, DWORD oldId) {
  const std::string prefix = "<" + std::to_string(static_cast<unsigned>(oldId)) + "-";
  std::string name = entity.typeName != nullptr ? entity.typeName : "";
  for (char& c : name)
    if (c == ' ') c = '_';
  const std::string token = "<" + std::to_string(static_cast<unsigned>(entity.uniqueId)) + "-" + name + " at " +
                            std::to_string(static_cast<int>(entity.x)) + "," +
                            std::to_string(static_cast<int>(entity.y)) + ">";
  std::string text(StoredView(m_ImportText));
  std::size_t position = 0;
  for (std::size_t found = text.find(prefix, position); found != std::string::npos;
       found = text.find(prefix, position)) {
    const std::size_t close = text.find('>', found);
    const std::size_t end = close == std::string::npos ? text.size() : close + 1;
    const std::string old = text.substr(found, end - found);
    // Every later occurrence of this token too; the search goes on behind
    // the rewritten one, so that a new token with the old prefix is not
    // read again.
    text = text.substr(0, found) + ReplaceEveryOccurrence(std::string_view(text).substr(found), old, token);
    position = found + token.size();
  }
  m_ImportText = StoredTextOf(text);
}
