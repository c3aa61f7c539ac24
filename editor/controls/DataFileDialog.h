// The choice of a data file for a trigger line's file argument: the open
// dialog, and the chosen path written as trigger lines name files, below
// the data folder, in lower case, with backslashes.
#pragma once

#include <string>

inline constexpr char kDataFileOutsideWarning[] = "The file must be inside the data folder.";

// The data folder the chosen files must lie in (empty: none yet, and no
// file is taken): the trigger editor's path settings' (TriggerPathSettings.h),
// kept as given.
void SetTriggerDataFolder(const char* folder);
const std::string& GetTriggerDataFolder();

// The path below folder of path in trigger form, both resolved first and
// compared component by component without regard to case; false when the
// path does not lie inside the folder.
bool DataFilePathBelow(const std::string& folder, const std::string& path, std::string* below);

// Shows the open dialog and returns the chosen file in trigger form, or
// nothing after a cancel or (with the warning box) for a file outside the
// data folder.
std::string ChooseDataFile();
// The word editing's data-file chooser set to the dialog above.
void InstallDataFileChooser();
