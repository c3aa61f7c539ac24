// Trigger lines between the stored form the scenario file carries (menu
// values, entity types, sounds, colours and maps as numbers) and the edited
// form the trigger editor shows (the same as words), word by word over the
// command catalogue's signatures and menu blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "editor/triggereditor/NamedText.h"
#include "editor/triggereditor/TriggerVocabulary.h"
#include "platform/win32/Win32Types.h"

inline constexpr int kTriggerMaxWordLength = 255;
inline constexpr int kTriggerMaxLineLength = 1024;
inline constexpr int kTriggerMaxSignatureTokens = 29;
// The word the step writes for "StartLightSet".
inline constexpr char kTriggerLightSetWord[] = "StartLightSet";
inline constexpr char kTriggerWeatherSetWord[] = "StartWeatherSet";

struct STriggerListedType {
  DWORD uniqueId = 0;
  std::string folder;
  std::string name;
};
struct STriggerListedSound {
  DWORD id = 0;
  std::string group;
  std::string name;
};

// The lists of the game data and the open scenario that values convert
// through. The editor installs its own; tests small tables.
class ITriggerValueLists {
 public:
  virtual ~ITriggerValueLists() = default;
  virtual std::vector<std::string> ColorNames() = 0;
  virtual std::vector<std::string> MapNames() = 0;
  virtual const std::vector<STriggerListedType>& EntityTypes() = 0;
  // Every sound of the scenario's sound list, in the list's order: a
  // sound's position (from 1) is its value in stored trigger lines.
  virtual const std::vector<STriggerListedSound>& Sounds() = 0;
  // The type name of the live entity with this identifier; false when
  // there is none.
  virtual bool FindLiveEntityTypeName(DWORD id, std::string* typeName) = 0;
};
// Null: no lists; colours, maps, entity types and sounds then keep their
// values as written, so that nothing is lost while no game data is there.
void SetTriggerValueLists(ITriggerValueLists* lists);
ITriggerValueLists* GetTriggerValueLists();
// The list the sounds that convert by name are added to (null: none).
void SetTriggerUsedSounds(std::vector<DWORD>* sounds);

// What a conversion pass met: lines whose command the catalogue does not
// hold (kept as written), arguments a default replaced, and catalogue or
// source lines refused for their length.
struct STriggerConvertReport {
  int unknownLines = 0;
  std::string firstUnknown;
  int invalidArguments = 0;
  int refusedLines = 0;
};
STriggerConvertReport& TriggerConvertReport();
void ResetTriggerConvertReport();

class TriggerLineConverter {
 public:
  // The command's signature: fills the command word, element id, token
  // count and types and the catalogue's section flag (1 condition, 0
  // action); answers the rest of the signature line behind the word (from
  // the blank behind it), empty when the catalogue does not hold it.
  // Only the first word of a catalogue line is a signature's; lines inside
  // menu blocks are none.
  CXxxString LookupCommand(const NamedText& catalogue, const char* word, int elementId);

  const char* ConvertArgument(const char* value, std::uint32_t type, int mode, const NamedText& catalogue);
  const char* ConvertMenuValue(const char* block, const char* value, int mode);
  const char* ConvertColorValue(const char* value, int mode);
  const char* ConvertWorldValue(const char* value, int mode);
  const char* ConvertEntityTypeValue(const char* value, int mode);
  const char* ConvertSoundValue(const char* value, int mode);
  const char* RefreshUnitReference(const char* value);
  // Writes a literal token the signature demands where the current word
  // stands.
  void InsertMissingToken(CXxxString& output, const char* token);

  // The word-by-word step of a conversion pass (see TriggerEditorData.h).
  static int ConvertWord(CXxxString& output, const NamedText& catalogue, const NamedText& reader,
                         const NamedText& word, int& position, int mode);

  char command[kTriggerMaxWordLength + 1] = {};
  int elementId = 0;
  int tokenCount = 0;
  std::uint32_t tokenTypes[kTriggerMaxSignatureTokens + 1] = {};
  std::vector<std::string> tokenWords;
  bool condition = true;
  bool found = false;
  CXxxString result;
  bool invalid = false;
  std::uint8_t skip = 0;
};

// The menu block of a type word in a catalogue text: from the type word's
// first whole-word occurrence through its next one; empty when missing.
std::string FindTriggerMenuBlock(const std::string& catalogue, const char* typeWord);
