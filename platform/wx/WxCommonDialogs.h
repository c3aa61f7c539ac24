// The common dialogs on a display: the records' file and colour dialogs
// (platform/win32/Win32CommonDialogs.h) answered by wx's own dialogs. The
// record layer keeps its whole path (the hook's notifications, the
// overwrite question through MessageBoxA, the checks of the answer); only
// the user's answer comes from the wx dialog, with what the user did on
// the way (selections, folder changes and picked file types, for the
// hook; the file type picked last without one). A hooked dialog's child
// is shown inside the wx dialog when it has something to show (a size or
// a control; the child made without a template has neither).
#pragma once

#include <string>

#include "platform/win32/Win32CommonDialogs.h"

// The records' answerer for a display (XxxSetCommonDialogAnswerer).
SXxxCommonDialogAnswer XxxWxAnswerCommonDialog(void* context, EXxxCommonDialog kind, const OPENFILENAMEA* file,
                                               const CHOOSECOLORA* colour);

class wxDialog;
// The wx dialog that answers a request now (tests act on it); null while
// none runs.
wxDialog* XxxWxRunningCommonDialog();

// A filter of pairs ("Maps (*.scn)\0*.scn\0All files\0*.*\0\0", Windows-1252)
// as wx's wildcard ("Maps (*.scn)|*.scn|All files|*.*", UTF-8); a last
// description without its pattern is left out. Empty for none.
std::string XxxWxWildcard(const char* filter);
// A path on the host (Linux, UTF-8) in the program's form: backslashes,
// Windows-1252.
std::string XxxWxProgramPath(const std::string& hostPath);
