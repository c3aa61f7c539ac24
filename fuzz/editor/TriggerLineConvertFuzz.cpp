// The trigger line conversion over a command catalogue (read from the
// install folder) and a trigger script (from scenario files and imported
// maps): the input up to its first zero byte is the catalogue, the rest the
// script, converted in the load, store and check modes over small value
// lists; each mode's output is converted once more in check mode. Seeds: a
// small catalogue with nested menu type words and a script with every value
// kind, unknown commands, unclosed quotes and brackets, and overlong words
// and signatures.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerLineConverter.h"
#include "fuzz/FuzzTarget.h"

namespace {

class CFuzzTriggerLists : public ITriggerValueLists {
 public:
  std::vector<std::string> ColorNames() override { return {"Red", "Blue"}; }
  std::vector<std::string> MapNames() override { return {"North", "Cinder Ford"}; }
  const std::vector<STriggerListedType>& EntityTypes() override { return types; }
  const std::vector<STriggerListedSound>& Sounds() override { return sounds; }
  bool FindLiveEntityTypeName(DWORD id, std::string* name) override {
    if (id % 2 == 0) return false;
    *name = "Fuzz Type";
    return true;
  }
  std::vector<STriggerListedType> types = {{12, "Human\\Units", "Foot Soldier"}};
  std::vector<STriggerListedSound> sounds = {{7, "Battle", "Horn Call"}};
};

std::string FuzzConvertTrigger(const std::string& catalogue, const std::string& script, int mode) {
  TriggerEditorData data;
  data.SetCommandCatalogueText(catalogue.c_str());
  if (script.empty()) return {};
  if (data.LoadUserDefinedTriggers(script.c_str(), mode) != 0) std::abort();
  return data.GetDialog()->userDefined.GetText();
}

}  // namespace

VORNA_FUZZ_TARGET(trigger_line_convert) {
  const char* text = reinterpret_cast<const char*>(data);
  const std::size_t split = strnlen(text, size);
  const std::string catalogue(text, split);
  const std::size_t rest = split < size ? split + 1 : size;
  const std::string script(text + rest, strnlen(text + rest, size - rest));
  static CFuzzTriggerLists lists;
  SetTriggerValueLists(&lists);
  for (int mode = 0; mode <= 2; ++mode) {
    const std::string converted = FuzzConvertTrigger(catalogue, script, mode);
    (void)FuzzConvertTrigger(catalogue, converted, kTriggerConvertCheck);
  }
  SetTriggerValueLists(nullptr);
  FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(trigger_line_convert) {
  FuzzSeeds seeds;
  const std::string catalogue =
      "FOLDER Menus\nMENU MLEVELRELATION LOWER 7\nHIGHER 9\nMENU_END MLEVELRELATION\n"
      "MENU MRELATION ENEMY 0\nALLY 2\nMENU_END MRELATION\nMENU MBOOLEAN TRUE 1\nFALSE 0\nMENU_END MBOOLEAN\n"
      "FOLDER_END\nCheck DWORD\nCONDITION\nGameTime\nResource DWORD MRELATION\n"
      "GetPlayerRelation DWORD DWORD MLEVELRELATION\nACTION\nDelay DWORD\nDelayms DWORD milliseconds\n"
      "SetPlayerRelation DWORD DWORD MRELATION MBOOLEAN\nCreateEntity MENTITYTYPES MCOLOR MSOUNDLIST MWORLDS\n"
      "WriteSimpleText TEXT\nPlaySound DATAFILENAME COLOR UNITTYPES LOCATION\nStartWeatherSet DWORD\n";
  const std::string scripts[] = {
      "TRIGGER \"Start\"\nCONDITION_START \n\n(GameTime) >= 5\nAND (Resource 3 ALLY) > 100\n"
      "(GetPlayerRelation 1 2 9)\nCONDITION_END \n\nACTION_START \n\nSetPlayerRelation 1 2 2 0\n"
      "CreateEntity 12 1 7 1\nWriteSimpleText \"two words\"\n"
      "PlaySound a.wav 00FF00FF <5-Foot_Soldier at 40,17> 'Ford Crossing'\nDelayms 5 seconds\n"
      "StartLightSet 2\nPlayEffect 1 2 three\nACTION_END \n\nTRIGGER_END \n\n",
      "(GameTime)\n< 5\nAND\n(Resource 1\nDelay x\nFrobnicate a b",
      "WriteSimpleText \"open\nPlaySound <5-A at\nCreateEntity {open 'x\nTRIGGER_END",
      std::string("Delay ") + std::string(300, '9') + "\n" + std::string(2000, 'W') + "\n",
  };
  for (const std::string& script : scripts) {
    std::string seed = catalogue;
    seed.push_back('\0');
    seed += script;
    seeds.emplace_back(seed.begin(), seed.end());
  }
  // A catalogue with an overlong line and a signature of 30 argument words.
  std::string bad = "ACTION\nDelay " + std::string(1100, 'D') + "\nSetPlayerColor";
  for (int i = 0; i < 30; ++i) bad += " DWORD";
  bad += "\n";
  bad.push_back('\0');
  bad += "SetPlayerColor 1 2\nDelay 4\n";
  seeds.emplace_back(bad.begin(), bad.end());
  return seeds;
}
