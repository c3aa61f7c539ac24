// The guard every step of a session operation runs in: the step's name is
// traced as it enters (tests record it, and may make it fail there), and a
// core exception is logged as "GameControl exception: <step> [<code>:
// <text>]" and passed on to the next guard outwards.
#pragma once

#include <utility>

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
