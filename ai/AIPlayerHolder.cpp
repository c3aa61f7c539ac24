#include "ai/AIPlayerHolder.h"

CAIMessageControl g_AIMessageControl;
