#pragma once
// Console commands of the plugin: the command objects, the tree under the root "tarvex", dispatch with access
// checks, help printing and completion, and the management commands (bots, weapons, items, configuration).
// The waypoint, path and area commands live in waypoint_commands.h.
//
// A command line reaches the root on two roads: a client's "tarvex ..." (CTarvexPlugin::ClientCommand runs
// the root with that client and reports the result at error level), and the server console's engine command
// "tarvex", registered by CMainCommand, which runs the root with the listen-server host (none on a dedicated
// server) and reports the result at warning level.
#include "engine_sdk.h"
#include "kest/memory.h"
#include "kest/string.h"
#include "kest/vector.h"

#include "types.h"

class CBot;
class CClient;
class CPlayer;

// Result of running a command.
typedef int TCommandResult;
enum
{
    ECommandOk = 0,   // done (a command may have reported a usage problem itself)
    ECommandUnknown,  // no such command
    ECommandNoAccess, // the player lacks the access flags
    ECommandFailed,   // the command failed
};

// Completion rows handed in by the engine: iCompletionRows rows of iCompletionColumns characters. At most
// iCompletionRows - 1 rows are filled and every filled row ends with a zero in its last character.
const int iCompletionRows = COMMAND_COMPLETION_MAXITEMS;
const int iCompletionColumns = COMMAND_COMPLETION_ITEM_LENGTH;

// Report of the root for a result: client road ("Command not found." ...) or server console road
// ("Error, command not found." ...); null for ECommandOk and unknown values.
const char* CommandResultText(TCommandResult iResult, bool bServerConsole);

//------------------------------------------------------------------------------------------------------
// The words after the command name of an engine command line, split again from the line as typed: at
// white space, with double quotes grouping words (the quotes are dropped). The engine's tokeniser also
// cuts at { } ( ) ' and :, which would tear a Steam id ("STEAM_0:1:2") into five words.
class CCommandWords
{
public:
    explicit CCommandWords(const CCommand& cArgs);
    int Count() const { return m_iCount; }
    // Null when there are no words.
    const char** Words() { return m_iCount ? m_aWords : nullptr; }

protected:
    // The engine's longest line, and its most words less the command name.
    static const int iMaxLength = 512;
    static const int iMaxWords = 63;

    char m_szBuffer[iMaxLength];
    const char* m_aWords[iMaxWords];
    int m_iCount;
};

//------------------------------------------------------------------------------------------------------
// One command of the tree. Created with new and owned by its parent container.
class CConsoleCommand
{
public:
    // The texts are copied. szLongHelp may be null or empty.
    CConsoleCommand(const char* szName, TCommandAccessFlags iNeededAccess, const char* szShortHelp,
                    const char* szLongHelp = nullptr);
    virtual ~CConsoleCommand() {}

    // Runs the command for pClient (null: the server console of a dedicated server) with the words after
    // the command's own word (argv[0 .. argc-1], none when argc is 0).
    virtual TCommandResult Execute(CClient* pClient, int argc, const char** argv) = 0;

    // Fills completion rows for the partial text szPartial (iPartialLength characters, starting with this
    // command's word) from row iRow at column iColumn; returns the number of rows filled.
    virtual int AutoComplete(const char* szPartial, int iPartialLength, char aRows[][iCompletionColumns], int iRow,
                             int iColumn);

    // Prints the help at indent iIndent (two spaces per level) at info level, to the player of pEdict
    // (null: the server console only). Commands that player may not use are marked "[can't use]".
    virtual void PrintCommand(edict_t* pEdict, int iIndent);

    // Anyone may use a command that needs no access; otherwise the player needs one of its flags. The
    // server console (null) has every flag.
    bool CanUse(const CClient* pClient) const;
    // Exact, case-sensitive test of a word against the command's word.
    bool IsCommand(const char* szWord) const { return szWord && m_sName == szWord; }

    const kest::string& GetName() const { return m_sName; }
    TCommandAccessFlags GetNeededAccess() const { return m_iNeededAccess; }
    const kest::string& GetShortHelp() const { return m_sShortHelp; }
    const kest::string& GetLongHelp() const { return m_sLongHelp; }
    const kest::vector<kest::string>& GetCompletions() const { return m_aCompletions; }
    virtual bool IsContainer() const { return false; }

    //--------------------------------------------------------------------------------------------------
    // Argument helpers shared by the leaf commands.

    // A decimal integer as "%d" reads it (leading blanks, sign, digits; text after the digits is ignored);
    // -1 when the word does not start with a number or the number does not fit in an int.
    static int ReadInteger(const char* szWord);
    // False, with "Please login to server to execute this command." at warning level, when there is no player.
    static bool CheckPlayer(const CClient* pClient);
    // The words joined with single blanks (an owning string).
    static kest::string JoinWords(int argc, const char** argv);
    // szPrefix followed by every name of the table joined by blanks (an owning string), for help texts.
    static kest::string ListHelp(const char* szPrefix, const kest::string* aNames, int iCount);
    // The first bot, lowest slot first, whose name starts with szPrefix (case-sensitive); null if none.
    static CBot* FindBotByName(const char* szPrefix);
    // The client as the one the command runs for; null for a bot or no player.
    static CClient* ClientOf(CPlayer* pPlayer);

    // The texts of a draw-flag command (flag names come from a name table; the set message shows "on"/"off"
    // unless bSetShowsFlags, then the flag text).
    struct CDrawFlagTexts
    {
        const char* szQuery;   // one %s: the current flags as text
        const char* szSet;     // one %s: "on"/"off" or the flags as text
        const char* szInvalid; // one %s: every name of the table, joined by blanks
        bool bSetShowsFlags;
        bool bHelpWord;        // the single word "help" prints the command's help
        TLogLevel iInvalidLevel;
    };
    // The draw-flag pattern: no word queries; one word "help", "none", "all" or "next"; otherwise every word
    // is flag text of the table (the union is stored). An invalid word changes nothing and fails.
    TCommandResult ExecuteDrawFlags(CClient* pClient, int argc, const char** argv, int& iFlags,
                                    const kest::string* aNames, int iNamesCount, int iAllFlags,
                                    const CDrawFlagTexts& cTexts);

protected:
    // Writes szText (cut to the row) at column iColumn of row iRow and ends the row with zeros.
    static void WriteCompletion(char aRows[][iCompletionColumns], int iRow, int iColumn, const char* szText, int iLength);

    kest::string m_sName;
    TCommandAccessFlags m_iNeededAccess;
    kest::string m_sShortHelp;
    kest::string m_sLongHelp;
    kest::vector<kest::string> m_aCompletions;
};

//------------------------------------------------------------------------------------------------------
// A command made of subcommands, matched by the first word in the order they were added.
class CConsoleCommandContainer : public CConsoleCommand
{
public:
    explicit CConsoleCommandContainer(const char* szName) : CConsoleCommand(szName, FCommandAccessNone, "") {}
    ~CConsoleCommandContainer() override;

    // Appends a subcommand and takes ownership of it.
    void Add(CConsoleCommand* pCommand);

    // The first subcommand whose word is argv[0] runs with the remaining words (ECommandNoAccess, not run,
    // when the player may not use it); no word or no match prints this container's help: ECommandUnknown.
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
    int AutoComplete(const char* szPartial, int iPartialLength, char aRows[][iCompletionColumns], int iRow,
                     int iColumn) override;
    void PrintCommand(edict_t* pEdict, int iIndent) override;
    bool IsContainer() const override { return true; }

    const kest::vector<kest::unique_ptr<CConsoleCommand>>& GetCommands() const { return m_aCommands; }
    // The subcommand with that word, null if none.
    CConsoleCommand* Find(const char* szWord) const;

protected:
    kest::vector<kest::unique_ptr<CConsoleCommand>> m_aCommands;
};

//------------------------------------------------------------------------------------------------------
// The root "tarvex" with the whole tree. Constructing it registers the engine console command "tarvex"
// (pCvar must be set); destroying it unregisters it.
class CMainCommand : public CConsoleCommandContainer
{
public:
    CMainCommand();
    ~CMainCommand() override;

    // The tree, from the plugin's Load until Unload.
    static kest::unique_ptr<CMainCommand> instance;

    // The engine console command "tarvex" and its callbacks.
    static ConCommand cServerCommand;
    // Runs the root with the listen-server host (or none) and the words after "tarvex"; the result's report
    // is logged at warning level.
    static void ServerCommandCallback(const CCommand& args);
    // Completion of the root over the whole partial line.
    static int ServerCompletionCallback(const char* szPartial, char aRows[iCompletionRows][iCompletionColumns]);

protected:
    bool m_bRegistered;
};

//------------------------------------------------------------------------------------------------------
// Management commands.

class CBotChatCommand : public CConsoleCommandContainer
{
public:
    CBotChatCommand();
};

class CBotAddCommand : public CConsoleCommand
{
public:
    CBotAddCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotDebugCommand : public CConsoleCommand
{
public:
    CBotDebugCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotDrawPathCommand : public CConsoleCommand
{
public:
    CBotDrawPathCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotKickCommand : public CConsoleCommand
{
public:
    CBotKickCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotPauseCommand : public CConsoleCommand
{
public:
    CBotPauseCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotQuotaCommand : public CConsoleCommand
{
public:
    CBotQuotaCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotTestPathCommand : public CConsoleCommand
{
public:
    CBotTestPathCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CBotWeaponCommand : public CConsoleCommandContainer
{
public:
    CBotWeaponCommand();
};

// Allow and forbid differ only in the value given to the weapons' forbidden flag.
class CBotWeaponSetCommand : public CConsoleCommand
{
public:
    CBotWeaponSetCommand(const char* szName, const char* szShortHelp, bool bForbid);
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;

protected:
    bool m_bForbid;
};

class CBotWeaponAllowCommand : public CBotWeaponSetCommand
{
public:
    CBotWeaponAllowCommand();
};

class CBotWeaponForbidCommand : public CBotWeaponSetCommand
{
public:
    CBotWeaponForbidCommand();
};

class CItemCommand : public CConsoleCommandContainer
{
public:
    CItemCommand();
};

class CItemDrawCommand : public CConsoleCommand
{
public:
    CItemDrawCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CItemDrawTypeCommand : public CConsoleCommand
{
public:
    CItemDrawTypeCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CItemReloadCommand : public CConsoleCommand
{
public:
    CItemReloadCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CConfigCommand : public CConsoleCommandContainer
{
public:
    CConfigCommand();
};

class CConfigAdminsCommand : public CConsoleCommandContainer
{
public:
    CConfigAdminsCommand();
};

class CConfigAdminsSetAccessCommand : public CConsoleCommand
{
public:
    CConfigAdminsSetAccessCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CConfigAdminsShowCommand : public CConsoleCommand
{
public:
    CConfigAdminsShowCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CConfigEventsCommand : public CConsoleCommand
{
public:
    CConfigEventsCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};

class CVersionCommand : public CConsoleCommand
{
public:
    CVersionCommand();
    TCommandResult Execute(CClient* pClient, int argc, const char** argv) override;
};
