/*
 * Turns script text into a list of console lines with times and feeds them to the server as its
 * clock reaches them. LoadFile reads the file and hands the text to LoadText, which builds the
 * schedule in file order with times that do not go down. RunDue then walks that list with m_iNext,
 * which moves forward until LoadText starts it over.
 */
#include "host/script.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/output.h"
#include "host/server.h"

namespace sim
{

bool CScript::LoadFile(const std::string& sPath)
{
	std::ifstream in(sPath, std::ios::binary);
	if (!in)
	{
		CConsoleOutput::Write("Cannot open script " + sPath + "\n");
		return false;
	}
	std::stringstream ss;
	ss << in.rdbuf();
	LoadText(ss.str(), sPath);
	return true;
}

void CScript::LoadText(const std::string& sText, const std::string& sName)
{
	m_aLines.clear();
	m_iNext = 0;
	std::istringstream in(sText);
	std::string line;
	// The time given to the next command. "@2 a", "sim_wait 1.5", "b" puts a at 2 and b at 3.5; a
	// bad time leaves the cursor as it was.
	float fCursor = 0.0f;
	int n = 0;
	auto error = [&](const std::string& s) {
		CConsoleOutput::Write(sName + ":" + std::to_string(n) + ": " + s + "\n");
	};
	while (std::getline(in, line))
	{
		++n;
		size_t b = line.find_first_not_of(" \t\r");
		if (b == std::string::npos)
			continue;
		line = line.substr(b);
		while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
			line.pop_back();
		if (line[0] == '#' || line.compare(0, 2, "//") == 0)
			continue;
		if (line[0] == '@')
		{
			size_t sp = line.find_first_of(" \t");
			std::string t = line.substr(1, sp == std::string::npos ? std::string::npos : sp - 1);
			char* end = nullptr;
			double d = std::strtod(t.c_str(), &end);
			if (t.empty() || *end || !std::isfinite(d) || d < 0)
			{
				error("bad time \"" + t + "\", line skipped");
				continue;
			}
			fCursor = (float)d;
			if (sp == std::string::npos)
				continue;
			// Trailing blanks were trimmed above, so a blank found at sp has text after it and the
			// search cannot come back empty.
			line = line.substr(line.find_first_not_of(" \t", sp));
		}
		if (line.compare(0, 8, "sim_wait") == 0 && (line.size() == 8 || line[8] == ' ' || line[8] == '\t'))
		{
			std::string t = line.size() > 8 ? line.substr(9) : "";
			char* end = nullptr;
			double d = std::strtod(t.c_str(), &end);
			if (t.empty() || *end || !std::isfinite(d) || d < 0)
			{
				error("bad sim_wait \"" + t + "\", ignored");
				continue;
			}
			fCursor += (float)d;
			continue;
		}
		// Keep the order of the file even if a later time is smaller.
		if (!m_aLines.empty() && fCursor < m_aLines.back().m_fTime)
			fCursor = m_aLines.back().m_fTime;
		m_aLines.push_back({fCursor, line, n});
	}
}

void CScript::RunDue(CServer& server, float fNow)
{
	// The small tolerance keeps a line from slipping a tick when rounding leaves the clock just
	// short of its time.
	while (m_iNext < m_aLines.size() && m_aLines[m_iNext].m_fTime <= fNow + 1e-4f)
	{
		const CLine& l = m_aLines[m_iNext++];
		server.ServerCommand(l.m_sText);
		if (server.QuitRequested())
			return;
	}
}

} // namespace sim
