// Scripts for the simulated server: console lines, each optionally at a time ("@12.5 line").
#pragma once

#include <string>
#include <vector>

namespace sim
{

class CServer;

class CScript
{
public:
	struct CLine
	{
		float m_fTime;
		std::string m_sText;
		int m_iLine;
	};

	// Reads the script; lines that cannot be scheduled are reported to the console and skipped.
	bool LoadFile(const std::string& sPath);
	void LoadText(const std::string& sText, const std::string& sName = "script");
	// Runs every line due at the given engine time, in order.
	void RunDue(CServer& server, float fNow);
	bool Done() const { return m_iNext >= m_aLines.size(); }
	// Time of the last scheduled line.
	float EndTime() const { return m_aLines.empty() ? 0.0f : m_aLines.back().m_fTime; }
	const std::vector<CLine>& Lines() const { return m_aLines; }

private:
	std::vector<CLine> m_aLines;
	size_t m_iNext = 0;
};

} // namespace sim
