// The trigger editor's path settings, one set for the program: the data
// folder that the trigger editor's file choices are made relative to. The
// folder is kept as it was given, since files are opened through it (the
// file layer matches each component without regard to case); its
// comparison form, in lower case with doubled backslashes reduced to one,
// serves only to compare folder texts.
#pragma once

#include <string>

class TriggerPathSettings {
 public:
  // Empty (or null): no data folder, and no chosen file is taken.
  static void SetDataFolder(const char* path);
  // As given.
  static const std::string& GetDataFolder();
  // Lower case; every pair of backslashes made one, twice over, so that a
  // run of four backslashes also becomes one.
  static const std::string& GetDataFolderKey();
  static std::string ComparisonForm(const std::string& path);
};
