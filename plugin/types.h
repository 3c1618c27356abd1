#pragma once
// Shared types of the plugin: the process-wide scratch buffers and the name tables.
#include "logging.h"

// Size of the two process-wide scratch buffers.
const int iBufferSize = 2048;
// For building paths and texts; a text produced here is valid until the next producer writes.
extern char szMainBuffer[iBufferSize];
// Holds the log line being formatted.
extern char szLogBuffer[iBufferSize];
