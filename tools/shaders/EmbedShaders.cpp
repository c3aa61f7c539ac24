// Writes the C++ source that carries the engine's shaders:
//
//   EmbedShaders <output.cpp> <sprite distance fog.vsh> <sprite height fog.vsh> <text.vsh>...
//   EmbedShaders --terrain <output.cpp> <program.vsh>...
//   EmbedShaders --pixel <output.cpp> <header> <array> <shader.psh>...
//
// The pixel form assembles pixel shaders into token arrays, listed in the
// order given under the array's name (declared in the header).
//
// The terrain form assembles the terrain drawer's vertex programs, given in
// the drawer's program order, into token arrays; the one whose name ends in
// "projected" is assembled to check it and carried as its text, which the
// drawer assembles at start-up.
//
// Every text file is embedded as it stands under its file name without
// ".vsh"; the two sprite shaders are assembled into tokens here, so a
// shader that does not assemble cleanly (errors or warnings) fails the
// build.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d9/D3DXShader.h"

namespace {

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind(".vsh");
  if (dot != std::string::npos && dot + 4 == name.size()) name.resize(dot);
  return name;
}

// A C++ string literal of the bytes, one source line per text line.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\n') {
      out += "\\n\"\n    \"";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool Assemble(const std::string& path, const std::string& text, std::vector<DWORD>& tokens) {
  ID3DXBuffer* code = nullptr;
  ID3DXBuffer* messages = nullptr;
  const HRESULT hr =
      D3DXAssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &messages);
  bool ok = SUCCEEDED(hr) && code != nullptr && messages == nullptr;
  if (messages != nullptr) {
    std::fprintf(stderr, "%s:\n%s\n", path.c_str(), static_cast<const char*>(messages->GetBufferPointer()));
    messages->Release();
  }
  if (code != nullptr) {
    const DWORD* first = static_cast<const DWORD*>(code->GetBufferPointer());
    tokens.assign(first, first + code->GetBufferSize() / sizeof(DWORD));
    code->Release();
  }
  if (!ok) std::fprintf(stderr, "%s: does not assemble cleanly (0x%08X)\n", path.c_str(), static_cast<unsigned>(hr));
  return ok;
}

std::string TokenArray(const char* name, const std::vector<DWORD>& tokens) {
  std::string out = std::string("const DWORD ") + name + "[] = {";
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, "0x%08Xu,", static_cast<unsigned>(tokens[i]));
    out += (i % 6 == 0) ? "\n    " : " ";
    out += word;
  }
  return out + "\n};\n";
}

// Writes the text to path unless it holds it already, so that an unchanged
// set rebuilds nothing.
int WriteIfChanged(const char* path, const std::string& result) {
  std::string previous;
  if (ReadText(path, previous) && previous == result) return 0;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << result;
  if (!file.good()) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return 1;
  }
  return 0;
}

int EmbedTerrainPrograms(int argc, char** argv) {
  std::ostringstream out;
  out << "// Written by EmbedShaders at build time; do not edit.\n"
         "#include \"engine/world/TerrainRenderer.h\"\n\nnamespace {\n";
  std::vector<std::string> entries;
  std::string projected;
  for (int i = 3; i < argc; ++i) {
    const std::string path = argv[i];
    std::string text;
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<DWORD> tokens;
    if (!Assemble(path, text, tokens)) return 1;
    const std::string name = BaseName(path);
    if (name.size() >= 9 && name.compare(name.size() - 9, 9, "projected") == 0) {
      projected = text;
      entries.push_back("nullptr");
      continue;
    }
    const std::string array = "kProgram" + std::to_string(i - 3);
    out << TokenArray(array.c_str(), tokens);
    entries.push_back(array);
  }
  out << "}  // namespace\n\nconst DWORD* const g_apTerrainProgramTokens[kTerrainProgramCount] = {";
  for (const std::string& entry : entries) out << "\n    " << entry << ",";
  out << "\n};\nconst char g_szTerrainProjectedSource[] =\n    " << Literal(projected) << ";\n";
  return WriteIfChanged(argv[2], out.str());
}

// --pixel <output.cpp> <header> <array> <shader.psh>...: every shader
// assembled into tokens, the array of their token streams in the order
// given.
int EmbedPixelShaders(int argc, char** argv) {
  std::ostringstream out;
  out << "// Written by EmbedShaders at build time; do not edit.\n"
         "#include \""
      << argv[3] << "\"\n\nnamespace {\n";
  std::vector<std::string> entries;
  for (int i = 5; i < argc; ++i) {
    const std::string path = argv[i];
    std::string text;
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<DWORD> tokens;
    if (!Assemble(path, text, tokens)) return 1;
    const std::string array = std::string(argv[4]) + "Shader" + std::to_string(i - 5);
    out << TokenArray(array.c_str(), tokens);
    entries.push_back(array);
  }
  out << "}  // namespace\n\nconst DWORD* const " << argv[4] << "[] = {";
  for (const std::string& entry : entries) out << "\n    " << entry << ",";
  out << "\n};\n";
  return WriteIfChanged(argv[2], out.str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--terrain") return EmbedTerrainPrograms(argc, argv);
  if (argc >= 6 && std::string(argv[1]) == "--pixel") return EmbedPixelShaders(argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <output.cpp> <sprite distance fog.vsh> <sprite height fog.vsh> <text.vsh>...\n",
                 argv[0]);
    return 2;
  }
  std::ostringstream out;
  out << "// Written by EmbedShaders at build time; do not edit.\n"
         "#include \"engine/shaders/W3ShaderTexts.h\"\n\n";

  const char* const spriteNames[2][2] = {{"g_W3SpriteDistanceFogTokens", "g_W3SpriteDistanceFogSource"},
                                         {"g_W3SpriteHeightFogTokens", "g_W3SpriteHeightFogSource"}};
  for (int i = 0; i < 2; ++i) {
    const std::string path = argv[2 + i];
    std::string text;
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<DWORD> tokens;
    if (!Assemble(path, text, tokens)) return 1;
    out << TokenArray(spriteNames[i][0], tokens);
    out << "const char " << spriteNames[i][1] << "[] =\n    " << Literal(text) << ";\n\n";
  }

  std::vector<std::string> paths(argv + 4, argv + argc);
  std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return BaseName(a) < BaseName(b); });
  out << "const SW3ShaderText g_W3ShaderTexts[] = {\n";
  for (const std::string& path : paths) {
    std::string text;
    if (!ReadText(path, text)) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 1;
    }
    out << "    {\"" << BaseName(path) << "\", " << text.size() << "u,\n     " << Literal(text) << "},\n";
  }
  out << "};\nconst UINT g_nW3ShaderTexts = " << paths.size() << "u;\n";

  // Written only when it changed, so that an unchanged text set rebuilds
  // nothing.
  const std::string result = out.str();
  std::string previous;
  if (ReadText(argv[1], previous) && previous == result) return 0;
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << result;
  if (!file.good()) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
