/*
 * Splits console text into statements and runs each by its first word. Registered commands and
 * variables are looked up first, then the built-ins; a name found in neither is reported as
 * unknown. Text queued with Append waits in a buffer until ExecuteBuffer passes its complete lines
 * to Execute. The registry stores plain pointers, so a registered object must stay alive until it
 * is unregistered.
 */
#include "console/console.h"

#include "base/output.h"

namespace sim
{

void CConsole::RegisterConCommand(ConCommandBase* p)
{
	if (!p || !p->GetName() || !*p->GetName())
		return;
	// Registering the same object again is harmless; a different object under a taken name is
	// refused and the first one stays.
	auto it = m_aCommands.find(p->GetName());
	if (it != m_aCommands.end() && it->second != p)
	{
		Warning("Parent and child ConVars with different flags!\n");
		CConsoleOutput::Write(std::string("ConCommand \"") + p->GetName() + "\" already registered.\n");
		return;
	}
	m_aCommands[p->GetName()] = p;
	p->SetRegistered(true);
}

void CConsole::UnregisterConCommand(ConCommandBase* p)
{
	if (!p)
		return;
	// Searches by pointer, not by name, so unregistering an object that was refused as a duplicate
	// cannot remove the one holding the name.
	for (auto it = m_aCommands.begin(); it != m_aCommands.end(); ++it)
		if (it->second == p)
		{
			m_aCommands.erase(it);
			p->SetRegistered(false);
			return;
		}
}

ConCommandBase* CConsole::FindCommandBase(const char* name)
{
	if (!name)
		return nullptr;
	auto it = m_aCommands.find(name);
	return it == m_aCommands.end() ? nullptr : it->second;
}

ConVar* CConsole::FindVar(const char* name)
{
	ConCommandBase* p = FindCommandBase(name);
	return p && !p->IsCommand() ? static_cast<ConVar*>(p) : nullptr;
}

void CConsole::AddBuiltin(const std::string& sName, TBuiltin fn) { m_aBuiltins[sName] = std::move(fn); }

std::vector<std::string> CConsole::SplitStatements(const std::string& sText)
{
	std::vector<std::string> out;
	std::string cur;
	bool bQuote = false;
	for (char c : sText)
	{
		if (c == '"')
			bQuote = !bQuote;
		if (c == '\n' || c == '\r' || (c == ';' && !bQuote))
		{
			// A line break also closes an open quote, so a missing quote mark cannot swallow the
			// following lines.
			bQuote = false;
			out.push_back(cur);
			cur.clear();
			continue;
		}
		cur += c;
	}
	// The last piece is added even when empty; ExecuteOne ignores statements without words.
	out.push_back(cur);
	return out;
}

void CConsole::Execute(const std::string& sText)
{
	for (const std::string& s : SplitStatements(sText))
		ExecuteOne(s);
}

void CConsole::ExecuteOne(const std::string& sLine)
{
	CCommand args;
	if (!args.Tokenize(sLine.c_str()))
	{
		CConsoleOutput::Write("Command line too long, ignored.\n");
		return;
	}
	if (args.ArgC() == 0)
		return;
	auto it = m_aCommands.find(args.Arg(0));
	if (it != m_aCommands.end() && it->second->IsCommand())
	{
		static_cast<ConCommand*>(it->second)->Dispatch(args);
		return;
	}
	if (it != m_aCommands.end())
	{
		// A variable: its name alone shows it, with a value sets it.
		ConVar* pVar = static_cast<ConVar*>(it->second);
		if (args.ArgC() < 2)
			CConsoleOutput::Write(std::string("\"") + pVar->GetName() + "\" = \"" + pVar->GetString() + "\" ( def. \"" +
			                      pVar->GetDefault() + "\" )\n");
		else
			pVar->SetValue(args.Arg(1));
		return;
	}
	auto b = m_aBuiltins.find(args.Arg(0));
	if (b != m_aBuiltins.end())
	{
		// The server's own commands take Steam ids and names: only white space and quotes split them.
		CCommand plain;
		plain.Tokenize(sLine.c_str(), "");
		b->second(plain);
		return;
	}
	CConsoleOutput::Write(std::string("Unknown command \"") + args.Arg(0) + "\"\n");
}

void CConsole::ExecuteBuffer()
{
	// Lines queued while running (a command that queues another) run in the next frame.
	size_t end = m_sBuffer.find_last_of('\n');
	if (end == std::string::npos)
		return;
	// The text is taken out before it runs, because a command may append to the buffer meanwhile.
	// With "a\nb" queued, a runs and b stays.
	std::string sRun = m_sBuffer.substr(0, end + 1);
	m_sBuffer.erase(0, end + 1);
	Execute(sRun);
}

} // namespace sim
