// The guard every step of a session operation runs in: the step's name is
// traced as it enters (tests record it, and may make it fail there), and a
// core exception is logged as "GameControl exception: <step> [<code>:
// <text>]" and passed on to the next guard outwards.
#pragma once

#include <new>
#include <string>
#include <utility>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"

void GameControlEnterStep(const char* pszStep);
void GameControlLogException(const char* pszStep, CXxxCException& exception);

template <typename Step>
void GameControlGuard(const char* pszStep, Step&& step) {
  try {
    GameControlEnterStep(pszStep);
    std::forward<Step>(step)();
  } catch (CXxxCException& exception) {
    GameControlLogException(pszStep, exception);
    throw;
  }
}

// Runs the steps of a whole operation: 0 when they end, else the code of
// the core exception (or XXX_E_OUTOFMEMORY) that ended them, its text in
// text.
template <typename Steps>
DWORD GameControlRunCaught(Steps&& steps, std::string& text) {
  // The exception's text is copied while the exception lives.
  auto answer = [&text](DWORD code, const char* message) {
    text = message != nullptr ? message : "";
    return code;
  };
  try {
    std::forward<Steps>(steps)();
    return 0;
  } catch (CXxxCException& e) {
    return answer(e.GetCode(), e.GetText());
  } catch (std::bad_alloc&) {
    return answer(XXX_E_OUTOFMEMORY, XxxGetErrorText(XXX_E_OUTOFMEMORY));
  }
}
