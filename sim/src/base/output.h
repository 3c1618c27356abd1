// Server console output: Msg/Warning and every sim message land here.
#pragma once

#include <string>

namespace sim
{

// Process-wide console sink. Text is kept for tests and optionally echoed to stdout.
class CConsoleOutput
{
public:
	// Appends text as it is (no newline added).
	static void Write(const std::string& sText);
	// Everything written since the last Clear().
	static const std::string& Text();
	static void Clear();
	// Echo to stdout (the executable) or not (tests, --quiet).
	static void SetEcho(bool bEcho);
	// Optional second sink (e.g. the host's per-server log); null to remove.
	typedef void (*TListener)(const std::string& sText, void* pUser);
	static void SetListener(TListener fn, void* pUser);
};

} // namespace sim
