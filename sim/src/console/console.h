// The server console: registered commands (ICvar), built-in commands, the command buffer.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_sdk.h"

namespace sim
{

class CConsole : public ICvar
{
public:
	typedef std::function<void(const CCommand&)> TBuiltin;

	void RegisterConCommand(ConCommandBase* pCommandBase) override;
	void UnregisterConCommand(ConCommandBase* pCommandBase) override;
	ConCommandBase* FindCommandBase(const char* name) override;
	ConVar* FindVar(const char* name) override;

	// A command of the server itself (kickid, status, sim_* ...); registered commands of the same name win.
	void AddBuiltin(const std::string& sName, TBuiltin fn);

	// Runs one or more lines now: split at line breaks and at ';' outside quotes, each tokenised.
	void Execute(const std::string& sText);
	// Queues text to run at the end of the frame (ServerCommand).
	void Append(const std::string& sText) { m_sBuffer += sText; }
	// Runs the complete lines of the buffer; an unterminated last line waits for its newline.
	void ExecuteBuffer();
	const std::string& Buffer() const { return m_sBuffer; }

	// Splits text into statements as the console does.
	static std::vector<std::string> SplitStatements(const std::string& sText);

private:
	void ExecuteOne(const std::string& sLine);
	std::map<std::string, ConCommandBase*> m_aCommands;
	std::map<std::string, TBuiltin> m_aBuiltins;
	std::string m_sBuffer;
};

} // namespace sim
