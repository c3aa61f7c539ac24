// weatherpresettool <presets.txt> <folder>: the built-in weather presets of
// the sample data from their readable text (data/editor/WeatherPresets.txt
// describes it) into "<folder>/list.txt" and one preset file per name,
// written by the editor's own preset writer. Exit 0, or 1 with a line on
// standard error naming the line that could not be read.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/dialogs/WeatherPresets.h"

namespace {

// A preset being collected: its name becomes both the output file's name and its entry in
// list.txt, and settings without a line of their own keep what the weather was constructed with.
struct SPreset {
  std::string name;
  CMapObjectLists weather;
};

// Reads one field's values into w; an unknown field, or a number that is missing or malformed,
// gives false, which main reports with the line's number.
bool ApplyLine(const std::string& field, std::istringstream& values, CMapObjectLists& w) {
  if (field == "phases") return static_cast<bool>(values >> w.m_adwPhase[0] >> w.m_adwPhase[1] >> w.m_adwPhase[2] >> w.m_adwPhase[3]);
  if (field == "fog") {
    // Read as an int because extracting into a BYTE would take the character: "1" would give 49.
    int on = 0;
    std::string colour;
    if (!(values >> on >> w.m_Fog[0].fStart >> w.m_Fog[0].fEnd >> colour)) return false;
    w.m_Fog[0].bEnable = static_cast<BYTE>(on != 0);
    // Base 0 lets the prefix choose the notation: "0x10" gives 16, "16" gives 16 and "010" gives
    // 8.
    w.m_Fog[0].dwColor = static_cast<DWORD>(std::stoul(colour, nullptr, 0));
    return true;
  }
  if (field == "ambient") return static_cast<bool>(values >> w.m_Ambient[0].fRed >> w.m_Ambient[0].fGreen >> w.m_Ambient[0].fBlue);
  if (field == "snow") return static_cast<bool>(values >> w.m_Weather1[0].Layer1.dwCount);
  if (field == "rain") return static_cast<bool>(values >> w.m_Weather23[0].Layer2.dwCount >> w.m_Weather23[0].Layer2.fAlpha);
  if (field == "shadow") return static_cast<bool>(values >> w.m_Shadow[0].fBrightness);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: weatherpresettool <presets.txt> <folder>\n");
    return 1;
  }
  std::ifstream input(argv[1]);
  if (!input) {
    std::fprintf(stderr, "weatherpresettool: %s: cannot be read\n", argv[1]);
    return 1;
  }
  std::vector<SPreset> presets;
  std::string line;
  // Blank and comment lines are counted too, so the reported number matches the text.
  for (int number = 1; std::getline(input, line); ++number) {
    // A carriage return left here would end up in the preset's name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string field;
    if (!(words >> field) || field[0] == '#') continue;
    if (field == "preset") {
      std::string name;
      // Takes the rest of the line, so a name may contain spaces.
      std::getline(words >> std::ws, name);
      if (name.empty()) {
        std::fprintf(stderr, "weatherpresettool: %s: line %d: a preset without a name\n", argv[1], number);
        return 1;
      }
      presets.emplace_back().name = name;
    } else if (presets.empty() || !ApplyLine(field, words, presets.back().weather)) {
      std::fprintf(stderr, "weatherpresettool: %s: line %d: cannot be read\n", argv[1], number);
      return 1;
    }
  }
  const std::string folder = argv[2];
  // Output starts only after the whole text has been read without an error.
  std::ofstream list(folder + "/list.txt", std::ios::binary);
  for (const SPreset& preset : presets) {
    std::vector<BYTE> bytes;
    if (!WriteWeatherPreset(preset.weather, &bytes)) {
      std::fprintf(stderr, "weatherpresettool: %s: the preset could not be written\n", preset.name.c_str());
      return 1;
    }
    std::ofstream(folder + "/" + preset.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    list << preset.name << "\n";
  }
  // A list.txt that could not be opened leaves the stream failed, giving 1.
  return list ? 0 : 1;
}
