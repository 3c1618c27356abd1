/*
 * Formats the printf-style text of Msg and Warning and passes it to one process-wide sink. Write
 * appends it to the captured text, echoes it to stdout if that is switched on, and calls the
 * listener last. Echo and listener settings affect later writes only.
 */
#include "base/output.h"

#include <cstdarg>
#include <cstdio>

#include "engine_sdk.h"

namespace sim
{

namespace
{
std::string& Buffer()
{
	// Built on first use, so code running during static initialisation can already write.
	static std::string s;
	return s;
}
bool g_bEcho = false;
CConsoleOutput::TListener g_fnListener = nullptr;
void* g_pListenerUser = nullptr;
} // namespace

void CConsoleOutput::Write(const std::string& sText)
{
	Buffer() += sText;
	// Keep the capture bounded for long runs.
	if (Buffer().size() > (64u << 20))
		Buffer().erase(0, Buffer().size() / 2);
	if (g_bEcho)
	{
		std::fwrite(sText.data(), 1, sText.size(), stdout);
		std::fflush(stdout);
	}
	if (g_fnListener)
		g_fnListener(sText, g_pListenerUser);
}

const std::string& CConsoleOutput::Text() { return Buffer(); }
void CConsoleOutput::Clear() { Buffer().clear(); }
void CConsoleOutput::SetEcho(bool bEcho) { g_bEcho = bEcho; }
void CConsoleOutput::SetListener(TListener fn, void* pUser)
{
	g_fnListener = fn;
	g_pListenerUser = pUser;
}

static std::string FormatV(const char* pFormat, va_list args)
{
	if (!pFormat)
		return std::string();
	char small[1024];
	va_list copy;
	// vsnprintf uses up the list it is given; the copy keeps args usable for the second pass when
	// the text needs 1024 characters or more.
	va_copy(copy, args);
	int n = std::vsnprintf(small, sizeof(small), pFormat, copy);
	va_end(copy);
	if (n < 0)
		return std::string();
	if (n < (int)sizeof(small))
		return std::string(small, n);
	// One extra byte takes the terminating null, which the resize then drops.
	std::string s(n + 1, '\0');
	std::vsnprintf(&s[0], s.size(), pFormat, args);
	s.resize(n);
	return s;
}

} // namespace sim

extern "C" void Msg(const char* pMsg, ...)
{
	va_list args;
	va_start(args, pMsg);
	std::string s = sim::FormatV(pMsg, args);
	va_end(args);
	sim::CConsoleOutput::Write(s);
}

extern "C" void Warning(const char* pMsg, ...)
{
	va_list args;
	va_start(args, pMsg);
	std::string s = sim::FormatV(pMsg, args);
	va_end(args);
	sim::CConsoleOutput::Write(s);
}
