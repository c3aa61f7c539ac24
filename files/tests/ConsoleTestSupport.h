// A fresh console per test that keeps every text it prints.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Console.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/win32/Win32Error.h"

// Gives each test its own console and records every text it prints. ConsoleTest creates the
// console, adds its listener and points the script folder at a scratch directory. Type then
// empties the listener, runs one line and returns what arrived during that run, while TypeOne
// joins those pieces into one string.
class ConsoleOutput : public IConsoleOutputListener {
 public:
  void OnConsoleOutput(const char* text) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    console = g_pConsole;
    console->GetOutputListeners().Add(&output);
    console->SetScriptFolder(folder.Path().c_str());
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no console to shut
    // down.
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
  }
  // Runs a typed line and answers what it printed.
  std::vector<std::string> Type(const char* line) {
    // Emptied first, so that the answer holds nothing printed by earlier lines.
    output.lines.clear();
    lastResult = console->ExecuteScript(line, "", 0, true, false);
    return output.lines;
  }
  std::string TypeOne(const char* line) {
    std::vector<std::string> lines = Type(line);
    std::string all;
    for (const std::string& l : lines) all += l;
    return all;
  }

  ScratchFolder folder;
  ConsoleOutput output;
  CConsole* console = nullptr;
  DWORD lastResult = 0;
};
