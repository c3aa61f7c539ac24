// The trigger editor's conversion of a scenario's trigger text over the
// command catalogue: a script of 1,000 triggers of 10 lines each (menu
// values, entity types, sounds, colours, locations, numbers and operators)
// loaded into the edited form and stored back, over value lists of the
// game data's size (600 entity types, 400 sounds, 16 colours, 2 maps), against a baseline that copies the same text
// word by word into a new buffer, once for each of the two passes. Goal:
// conversion at most 8 times the baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "editor/triggereditor/NamedText.h"
#include "editor/triggereditor/TriggerEditorData.h"

namespace {

constexpr int kTriggers = 1000;
constexpr int kEntityTypes = 600;
constexpr int kSounds = 400;

class CBenchLists : public ITriggerValueLists {
 public:
  CBenchLists() {
    for (int i = 0; i < kEntityTypes; ++i)
      types.push_back({static_cast<DWORD>(i + 1), i % 2 == 0 ? "Human\\Units" : "Horde\\Buildings",
                       "Type " + std::to_string(i + 1)});
    for (int i = 0; i < kSounds; ++i) sounds.push_back({static_cast<DWORD>(i + 1), "Battle", "Sound " + std::to_string(i + 1)});
  }
  std::vector<std::string> ColorNames() override {
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) names.push_back("Colour" + std::to_string(i));
    return names;
  }
  std::vector<std::string> MapNames() override { return {"North", "Cinder Ford"}; }
  const std::vector<STriggerListedType>& EntityTypes() override { return types; }
  const std::vector<STriggerListedSound>& Sounds() override { return sounds; }
  bool FindLiveEntityTypeName(DWORD, std::string*) override { return false; }

  std::vector<STriggerListedType> types;
  std::vector<STriggerListedSound> sounds;
};

std::string ReadCatalogue() {
  std::ifstream in(VORNA_BENCH_CATALOGUE, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stored form of the script: each trigger's ten lines as the scenario
// file carries them, then the empty text sections.
std::string StoredScript() {
  std::string out;
  char line[256];
  for (int i = 0; i < kTriggers; ++i) {
    std::snprintf(line, sizeof line, "trigger_start Wave%d\n", i);
    out += line;
    out += "CONDITION_START AND\n";
    std::snprintf(line, sizeof line, "(Resource Player %d 0) >= %d\n", i % 8, 100 + i);
    out += line;
    out += "CONDITION_END AND\n";
    out += "ACTION_START \n\n";
    std::snprintf(line, sizeof line, "SetPlayerRelation Player %d to Player 2 is 0\n", i % 8);
    out += line;
    std::snprintf(line, sizeof line, "ControlEntity Owner: 1 Type: %d from 'Ford' 3 To 'Hill' Direction: 0.50\n",
                  1 + (i * 7) % kEntityTypes);
    out += line;
    if (i % 2 == 0)
      std::snprintf(line, sizeof line, "PlaySound %d\n", 1 + (i * 13) % kSounds);
    else
      std::snprintf(line, sizeof line, "SetPlayerColor Player %d Color: %d\n", i % 8, i % 16);
    out += line;
    out += "ACTION_END \n\n";
    std::snprintf(line, sizeof line, "trigger_end Wave%d\n", i);
    out += line;
  }
  out += "<TEXTDATA><TEMPEX_VERSION><ENDTEXTDATA>\n<TEXTEDITORTREEDATA>";
  return out;
}

struct SConvertSetup {
  CBenchLists lists;
  TriggerEditorData data;
  std::string stored = StoredScript();

  SConvertSetup() {
    const std::string catalogue = ReadCatalogue();
    data.SetCommandCatalogueText(catalogue.c_str());
    SetTriggerValueLists(&lists);
  }
};

SConvertSetup& Setup() {
  static SConvertSetup setup;
  return setup;
}

void BM_LoadAndStore1000Triggers(benchmark::State& state) {
  SConvertSetup& setup = Setup();
  std::string_view last;
  for (auto _ : state) {
    setup.data.TriggerLoadText(setup.stored.c_str());
    const char* stored = setup.data.TriggerStoreText();
    last = stored != nullptr ? std::string_view(stored) : std::string_view();
    benchmark::DoNotOptimize(stored);
  }
  // 1 when the script came back byte for byte.
  state.counters["round_trip"] = last == setup.stored ? 1 : 0;
  state.counters["stored_bytes"] = static_cast<double>(last.size());
  state.counters["unknown_lines"] = setup.data.GetConvertReport().unknownLines;
  state.counters["invalid_arguments"] = setup.data.GetConvertReport().invalidArguments;
}

// The same text copied word by word, a blank behind each word, twice.
void BM_BaselineCopyWords(benchmark::State& state) {
  SConvertSetup& setup = Setup();
  NamedText source;
  source.text = setup.stored.c_str();
  NamedText word;
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      CXxxString copy;
      for (int position = source.ReadWord(word, 0); position != -1; position = source.ReadWord(word, position)) {
        copy.Append(word.text.GetText(), word.text.GetLength());
        copy.Append(" ", 1);
      }
      benchmark::DoNotOptimize(copy.GetText());
    }
  }
}

}  // namespace

BENCHMARK(BM_LoadAndStore1000Triggers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineCopyWords)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
