// The window classes of the record layer itself (the standard controls,
// the common controls and the dialog class): each control file registers
// its classes through XxxRegisterRecordClass (Win32WindowClass.h) when
// XxxEnsureSystemClasses first runs, so that CreateWindowExA knows them
// without a registration by the program.
#pragma once

// Registers the record layer's classes once; later calls do nothing.
void XxxEnsureSystemClasses();
