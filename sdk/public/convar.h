// Console commands: the argument tokeniser, command objects and the console registry.
#pragma once

#include <cstdlib>
#include <cstring>

#define COMMAND_COMPLETION_MAXITEMS 64
#define COMMAND_COMPLETION_ITEM_LENGTH 64

// Console command flags.
#define FCVAR_NONE 0
#define FCVAR_UNREGISTERED (1 << 0)
#define FCVAR_DEVELOPMENTONLY (1 << 1)
#define FCVAR_GAMEDLL (1 << 2)
#define FCVAR_CLIENTDLL (1 << 3)
#define FCVAR_HIDDEN (1 << 4)
#define FCVAR_PROTECTED (1 << 5)
#define FCVAR_SPONLY (1 << 6)
#define FCVAR_ARCHIVE (1 << 7)
#define FCVAR_NOTIFY (1 << 8)
#define FCVAR_USERINFO (1 << 9)
#define FCVAR_CHEAT (1 << 14)

// A tokenised command line, as the engine tokenises console and client lines. Words are separated by
// white space; double quotes group words into one argument (the quotes are dropped); each of the break
// characters { } ( ) ' : is a word of its own ("STEAM_0:1:2" gives five words; quote it to keep it one);
// "//" outside quotes ends the line. The first word is the command name.
class CCommand
{
public:
	enum
	{
		COMMAND_MAX_ARGC = 64,
		COMMAND_MAX_LENGTH = 512
	};

	CCommand() { Reset(); }
	CCommand(int nArgC, const char** ppArgV)
	{
		Reset();
		char line[COMMAND_MAX_LENGTH];
		int len = 0;
		for (int i = 0; i < nArgC && ppArgV[i]; ++i)
		{
			bool quote = ppArgV[i][0] == 0 || std::strpbrk(ppArgV[i], " \t{}()':") != nullptr;
			int need = (int)std::strlen(ppArgV[i]) + (quote ? 2 : 0) + 1;
			if (len + need >= COMMAND_MAX_LENGTH)
				break;
			if (i > 0)
				line[len++] = ' ';
			if (quote)
				line[len++] = '"';
			std::memcpy(line + len, ppArgV[i], std::strlen(ppArgV[i]));
			len += (int)std::strlen(ppArgV[i]);
			if (quote)
				line[len++] = '"';
		}
		line[len] = 0;
		Tokenize(line);
	}

	// Splits the line into arguments; false (and no arguments) for a null or overlong line.
	// Anything after a line break is ignored. Words beyond COMMAND_MAX_ARGC are dropped.
	// pBreakSet: the characters that are words of their own; null for the engine's, "" for none.
	bool Tokenize(const char* pCommand, const char* pBreakSet = nullptr)
	{
		if (pBreakSet == nullptr)
			pBreakSet = "{}()':";
		Reset();
		if (!pCommand)
			return false;
		size_t len = std::strlen(pCommand);
		if (len >= COMMAND_MAX_LENGTH - 1)
			return false;
		std::memcpy(m_pArgSBuffer, pCommand, len + 1);
		// Cut at the first line break.
		for (size_t i = 0; i < len; ++i)
		{
			char c = m_pArgSBuffer[i];
			if (c == '\n' || c == '\r')
			{
				m_pArgSBuffer[i] = 0;
				len = i;
				break;
			}
		}
		// Every word takes its terminator in the argument buffer, so words split at break characters can
		// need more room than the line itself: a line whose words don't fit counts as overlong.
		int out = 0;
		auto put = [&](char c) {
			if (out >= COMMAND_MAX_LENGTH)
				return false;
			m_pArgvBuffer[out++] = c;
			return true;
		};
		bool fits = true;
		size_t i = 0;
		while (fits && i < len && m_nArgc < COMMAND_MAX_ARGC)
		{
			while (i < len && IsSpace(m_pArgSBuffer[i]))
				++i;
			if (i >= len || (m_pArgSBuffer[i] == '/' && m_pArgSBuffer[i + 1] == '/'))
				break;
			if (m_nArgc == 1)
				m_nArgv0Size = (int)i;
			m_ppArgv[m_nArgc++] = m_pArgvBuffer + out;
			if (m_pArgSBuffer[i] == '"')
			{
				++i;
				while (fits && i < len && m_pArgSBuffer[i] != '"')
					fits = put(m_pArgSBuffer[i++]);
				if (i < len)
					++i;
			}
			else if (std::strchr(pBreakSet, m_pArgSBuffer[i]))
				fits = put(m_pArgSBuffer[i++]);
			else
			{
				while (fits && i < len && !IsSpace(m_pArgSBuffer[i]) && m_pArgSBuffer[i] != '"' &&
				       !std::strchr(pBreakSet, m_pArgSBuffer[i]))
					fits = put(m_pArgSBuffer[i++]);
			}
			fits = fits && put(0);
		}
		if (!fits)
		{
			Reset();
			return false;
		}
		if (m_nArgc <= 1)
			m_nArgv0Size = (int)len;
		return true;
	}

	void Reset()
	{
		m_nArgc = 0;
		m_nArgv0Size = 0;
		m_pArgSBuffer[0] = 0;
		m_pArgvBuffer[0] = 0;
		for (int i = 0; i < COMMAND_MAX_ARGC; ++i)
			m_ppArgv[i] = nullptr;
	}

	int ArgC() const { return m_nArgc; }
	const char** ArgV() const { return m_nArgc ? (const char**)m_ppArgv : nullptr; }
	// The whole line after the command name, as typed ("" when there is none).
	const char* ArgS() const { return m_nArgv0Size ? m_pArgSBuffer + m_nArgv0Size : ""; }
	// The whole line as typed.
	const char* GetCommandString() const { return m_nArgc ? m_pArgSBuffer : ""; }
	// Argument i; "" when i is out of range.
	const char* Arg(int i) const { return (i >= 0 && i < m_nArgc) ? m_ppArgv[i] : ""; }
	const char* operator[](int i) const { return Arg(i); }

	static int MaxCommandLength() { return COMMAND_MAX_LENGTH - 1; }

private:
	static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

	int m_nArgc;
	int m_nArgv0Size;
	char m_pArgSBuffer[COMMAND_MAX_LENGTH];
	char m_pArgvBuffer[COMMAND_MAX_LENGTH];
	const char* m_ppArgv[COMMAND_MAX_ARGC];
};

typedef void (*FnCommandCallbackVoid_t)();
typedef void (*FnCommandCallback_t)(const CCommand& command);
// Fills up to COMMAND_COMPLETION_MAXITEMS rows with completions of the partial line; returns the rows filled.
typedef int (*FnCommandCompletionCallback)(const char* partial,
                                           char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH]);

class ConCommandBase
{
public:
	ConCommandBase() : m_pszName(""), m_pszHelpString(""), m_nFlags(0), m_bRegistered(false) {}
	ConCommandBase(const char* pName, const char* pHelpString = nullptr, int flags = 0)
	    : m_pszName(pName ? pName : ""), m_pszHelpString(pHelpString ? pHelpString : ""), m_nFlags(flags),
	      m_bRegistered(false)
	{
	}
	virtual ~ConCommandBase() {}

	virtual bool IsCommand() const { return false; }
	virtual bool IsFlagSet(int flag) const { return (m_nFlags & flag) != 0; }
	virtual void AddFlags(int flags) { m_nFlags |= flags; }
	virtual const char* GetName() const { return m_pszName; }
	virtual const char* GetHelpText() const { return m_pszHelpString; }
	virtual bool IsRegistered() const { return m_bRegistered; }

	// Set by the console registry.
	void SetRegistered(bool bRegistered) { m_bRegistered = bRegistered; }
	int GetFlags() const { return m_nFlags; }

protected:
	const char* m_pszName;
	const char* m_pszHelpString;
	int m_nFlags;
	bool m_bRegistered;
};

class ConCommand : public ConCommandBase
{
public:
	// The name and help texts are not copied: they must outlive the command.
	ConCommand(const char* pName, FnCommandCallback_t callback, const char* pHelpString = nullptr, int flags = 0,
	           FnCommandCompletionCallback completionFunc = nullptr)
	    : ConCommandBase(pName, pHelpString, flags), m_fnCommandCallback(callback),
	      m_fnCompletionCallback(completionFunc)
	{
	}
	~ConCommand() override {}

	bool IsCommand() const override { return true; }

	// Fills the rows with completions of the partial line; returns the number filled (0 without a completion callback).
	virtual int AutoCompleteSuggest(const char* partial,
	                                char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH])
	{
		return m_fnCompletionCallback ? m_fnCompletionCallback(partial, commands) : 0;
	}
	virtual bool CanAutoComplete() const { return m_fnCompletionCallback != nullptr; }

	// Runs the command with the tokenised line (argument 0 is the command name).
	virtual void Dispatch(const CCommand& command)
	{
		if (m_fnCommandCallback)
			m_fnCommandCallback(command);
	}

private:
	FnCommandCallback_t m_fnCommandCallback;
	FnCommandCompletionCallback m_fnCompletionCallback;
};

// A console variable: the value kept as text and as numbers, as the engine keeps it.
class ConVar : public ConCommandBase
{
public:
	// The name, default and help texts are not copied: they must outlive the variable.
	ConVar(const char* pName, const char* pDefaultValue, int flags = 0, const char* pHelpString = nullptr)
	    : ConCommandBase(pName, pHelpString, flags), m_pszDefaultValue(pDefaultValue ? pDefaultValue : "")
	{
		SetValue(m_pszDefaultValue);
	}
	~ConVar() override {}

	bool IsCommand() const override { return false; }

	float GetFloat() const { return m_fValue; }
	int GetInt() const { return m_nValue; }
	bool GetBool() const { return !!GetInt(); }
	const char* GetString() const { return m_szString; }
	const char* GetDefault() const { return m_pszDefaultValue; }

	// Text that is no number reads as 0, huge numbers as 2e9; text longer than the buffer is cut.
	virtual void SetValue(const char* value)
	{
		int i = 0;
		for (; value && value[i] && i < (int)sizeof(m_szString) - 1; ++i)
			m_szString[i] = value[i];
		m_szString[i] = 0;
		double d = std::strtod(m_szString, nullptr);
		d = d != d ? 0.0 : d > 2e9 ? 2e9 : d < -2e9 ? -2e9 : d;
		m_fValue = (float)d;
		m_nValue = (int)d;
	}

private:
	const char* m_pszDefaultValue;
	char m_szString[256] = {0};
	float m_fValue = 0.0f;
	int m_nValue = 0;
};

// The engine's console registry ("VEngineCvar004").
class ICvar
{
public:
	virtual ~ICvar() {}
	// The command stays owned by the caller and must stay alive until unregistered.
	virtual void RegisterConCommand(ConCommandBase* pCommandBase) = 0;
	virtual void UnregisterConCommand(ConCommandBase* pCommandBase) = 0;
	// The registered command or variable of that exact name, or null.
	virtual ConCommandBase* FindCommandBase(const char* name) = 0;
	// The registered variable of that exact name, or null (also null for a command of that name).
	virtual ConVar* FindVar(const char* var_name) = 0;
};

#define CVAR_INTERFACE_VERSION "VEngineCvar004"
