#include "types.h"

char szMainBuffer[iBufferSize];
char szLogBuffer[iBufferSize];
