/*
 * Runs the tree of console commands under the word "tarvex": executes, completes and lists them
 * for the server console or a player. The engine's line is cut into words by CCommandWords; a
 * container takes off the first word, checks access and passes the rest down until a leaf's
 * Execute does the work. The TCommandResult travels back up unchanged, and the top turns it into a
 * message with CommandResultText. Completion walks the same tree over one shared table of rows,
 * where each level fills the columns of its own word. Commands change live state directly (fields
 * of the calling client, of bots and of weapons, and statics such as CBotQuota::iQuota), while
 * access flags and the quota also go to CConfiguration. The callbacks do nothing until
 * CMainCommand::instance is set.
 */
#include "console_commands.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "kest/text.h"

#include "bot.h"
#include "bot_quota.h"
#include "clients.h"
#include "config.h"
#include "item.h"
#include "logging.h"
#include "players.h"
#include "source_engine.h"
#include "waypoint_commands.h"
#include "waypoint_navigator.h"
#include "weapon.h"

namespace
{
const char* const szLoginNeeded = "Please login to server to execute this command.";
// Printed by the version command. The help text of the engine command further down spells the same
// number in its own literal, so the two have to be changed together.
const char* const szVersion = "v0.0.2";
// Deepest help indent printed (two spaces a level).
const int iMaxIndent = 32;
// Last row that may be filled.
const int iLastCompletionRow = iCompletionRows - 2;

// Number read at the start of a word, as "%d" does: 0 no number, 1 read, 2 read but out of the int range
// (iValue then holds the nearest int).
int ParseInteger(const char* szWord, int& iValue)
{
    // Set before any return, so a caller that gets 0 back still has a defined iValue.
    iValue = 0;
    if (szWord == nullptr)
        return 0;
    const char* p = szWord;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool bNegative = false;
    // Steps over either sign but remembers only the minus. A sign without a digit after it, such
    // as "-", is no number.
    if (*p == '+' || *p == '-')
        bNegative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    long long iNumber = 0;
    bool bOverflow = false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        // After the first overflow the remaining digits are stepped over but not added, so iNumber
        // can't outgrow long long however long the word is. The limit is INT_MAX + 1 and not
        // INT_MAX because the sign is applied later: "-2147483648" has to pass here to be read as
        // INT_MIN.
        if (!bOverflow)
        {
            iNumber = iNumber * 10 + (*p - '0');
            if (iNumber > (long long)INT_MAX + 1)
                bOverflow = true;
        }
    }
    if (bNegative)
        iNumber = -iNumber;
    // Catches what the loop's wider limit let through: "2147483648" leaves the loop without
    // bOverflow, is greater than INT_MAX here and gives INT_MAX with result 2.
    if (bOverflow || iNumber > INT_MAX || iNumber < INT_MIN)
    {
        iValue = bNegative ? INT_MIN : INT_MAX;
        return 2;
    }
    iValue = (int)iNumber;
    return 1;
}

// 2·iIndent spaces (at most iMaxIndent levels).
const char* IndentText(int iIndent, char* szBuffer)
{
    // szBuffer needs 2 * iMaxIndent + 1 = 65 chars, the size the callers give their szIndent. The
    // clamping on both sides keeps the memset inside it: level 3 gives 6 spaces, level 40 gives
    // 64, a negative level gives none.
    if (iIndent < 0)
        iIndent = 0;
    if (iIndent > iMaxIndent)
        iIndent = iMaxIndent;
    std::memset(szBuffer, ' ', 2 * iIndent);
    szBuffer[2 * iIndent] = 0;
    return szBuffer;
}

// The client of a help edict (asserted to be a human player); null for no edict.
const CClient* HelpClient(edict_t* pEdict)
{
    if (pEdict == nullptr)
        return nullptr;
    CPlayer* pPlayer = CPlayers::Get(CPlayers::GetIndex(pEdict)).get();
    TVX_ASSERT(pPlayer && !pPlayer->IsBot());
    // Tests again what was just asserted, so that a bot or an empty slot gives null here and is
    // not cast to CClient.
    return pPlayer && !pPlayer->IsBot() ? static_cast<const CClient*>(pPlayer) : nullptr;
}

// Leads from Execute, which knows the client, to PrintCommand, which takes an edict. A null client
// becomes a null edict, and HelpClient turns that back into a null client.
edict_t* EdictOf(const CClient* pClient) { return pClient ? pClient->GetEdict() : nullptr; }

const char* NameOf(const CPlayer* pPlayer)
{
    // pPlayer must not be null. The lower-case name stands in while the player has no name, so
    // that a null pointer doesn't reach a "%s".
    const char* szName = pPlayer->GetName();
    return szName ? szName : pPlayer->GetLowerName().c_str();
}

// Value of an on/off word of a bot command: 0 or 1, -1 (with the message) when invalid.
int BotSwitch(const CClient* pClient, const char* szWord)
{
    int iValue = kest::bool_of(kest::string(szWord));
    // The message is printed here, so callers just return ECommandFailed on a negative value.
    if (iValue < 0)
        TVX_LOG(ELogLevelWarning, pClient, "Error, unknown parameter %s, should be 'on' or 'off'.", szWord);
    return iValue;
}

// Roots alive now; the engine command stays registered while there is one.
int iLiveRoots = 0;
} // namespace

// Null means there is nothing to report, as after ECommandOk. For ECommandFailed the text is
// general because the command has usually printed the exact reason already; this line then follows
// it.
const char* CommandResultText(TCommandResult iResult, bool bServerConsole)
{
    switch (iResult)
    {
    case ECommandUnknown:
        return bServerConsole ? "Error, command not found." : "Command not found.";
    case ECommandNoAccess:
        return bServerConsole ? "Error, you don't have access to this command."
                              : "Sorry, you don't have access to this command.";
    case ECommandFailed:
        return "Command error.";
    default:
        return nullptr;
    }
}

//------------------------------------------------------------------------------------------------------
CConsoleCommand::CConsoleCommand(const char* szName, TCommandAccessFlags iNeededAccess, const char* szShortHelp,
                                 const char* szLongHelp)
    : m_sName(szName, true), m_iNeededAccess(iNeededAccess), m_sShortHelp(szShortHelp, true),
      m_sLongHelp(szLongHelp, true), m_aCompletions()
{
}

// One shared bit is enough when a command names several access flags. A null client counts as
// having every flag, so the server console passes any command that needs at least one; a command
// that needs FCommandAccessNone is open to everybody.
bool CConsoleCommand::CanUse(const CClient* pClient) const
{
    TCommandAccessFlags iAccess = pClient ? pClient->iAccessFlags : FCommandAccessAll;
    return m_iNeededAccess == FCommandAccessNone || (m_iNeededAccess & iAccess) != 0;
}

// Writes one row from iColumn on, cuts the text to the room left and zeroes the rest of the row,
// so nothing of an earlier completion stays behind it. The columns before iColumn are left alone:
// the containers above put their own words there afterwards.
void CConsoleCommand::WriteCompletion(char aRows[][iCompletionColumns], int iRow, int iColumn, const char* szText,
                                      int iLength)
{
    // One column is kept for the final zero. As iLength can't exceed iRoom, the memset below
    // covers at least one char.
    int iRoom = iCompletionColumns - 1 - iColumn;
    if (iRow < 0 || iRow >= iCompletionRows || iRoom <= 0)
        return;
    if (iLength > iRoom)
        iLength = iRoom;
    if (iLength < 0)
        iLength = 0;
    std::memcpy(&aRows[iRow][iColumn], szText, iLength);
    std::memset(&aRows[iRow][iColumn + iLength], 0, iCompletionColumns - iColumn - iLength);
}

int CConsoleCommand::AutoComplete(const char* szPartial, int iPartialLength, char aRows[][iCompletionColumns],
                                  int iRow, int iColumn)
{
    // Returns the number of rows filled, 0 when nothing fits. The limit on iPartialLength +
    // iColumn also bounds the copy into szRow further down.
    if (szPartial == nullptr || iPartialLength < 0 || iColumn < 0 || iPartialLength + iColumn >= iCompletionColumns ||
        iRow < 0 || iRow > iLastCompletionRow)
        return 0;
    int n = m_sName.size();
    // The word is still being typed, or is just complete: offer the command's own name. An empty
    // partial compares zero chars and so matches, which is how all subcommands get listed after
    // "tarvex ".
    if (iPartialLength <= n)
    {
        if (std::strncmp(m_sName.c_str(), szPartial, iPartialLength) != 0)
            return 0;
        WriteCompletion(aRows, iRow, iColumn, m_sName.c_str(), n);
        return 1;
    }
    // The partial is longer than the name here, so szPartial[n] can be read. It has to be a blank:
    // a longer word that merely starts with this name is another word.
    if (m_aCompletions.empty() || std::strncmp(szPartial, m_sName.c_str(), n) != 0 || szPartial[n] != ' ')
        return 0;

    // Only the last word is completed. For a command "draw" and the partial "draw a b" the search
    // stops at index 6, the prefix is "b" with length 1, and the rows repeat "draw a " before each
    // matching word. The loop needs no lower bound, because the blank at index n was checked
    // above.
    int iLastSpace = iPartialLength - 1;
    while (szPartial[iLastSpace] != ' ')
        --iLastSpace;
    const char* szPrefix = szPartial + iLastSpace + 1;
    int iPrefixLength = iPartialLength - iLastSpace - 1;

    // The copied start of the line is shorter than iCompletionColumns, so at least half of this
    // buffer is left for the word. A longer word is cut here first and then by WriteCompletion to
    // what the row holds.
    char szRow[2 * iCompletionColumns];
    int iFilled = 0;
    for (int i = 0; i < m_aCompletions.size() && iRow + iFilled <= iLastCompletionRow; ++i)
    {
        const kest::string& sWord = m_aCompletions[i];
        // With a blank at the end of the partial the prefix is empty, and every word of
        // m_aCompletions is offered.
        if (sWord.size() < iPrefixLength || std::strncmp(sWord.c_str(), szPrefix, iPrefixLength) != 0)
            continue;
        int iLength = iLastSpace + 1;
        std::memcpy(szRow, szPartial, iLength);
        int iWord = sWord.size();
        if (iWord > (int)sizeof(szRow) - iLength)
            iWord = (int)sizeof(szRow) - iLength;
        std::memcpy(szRow + iLength, sWord.c_str(), iWord);
        WriteCompletion(aRows, iRow + iFilled, iColumn, szRow, iLength + iWord);
        ++iFilled;
    }
    return iFilled;
}

void CConsoleCommand::PrintCommand(edict_t* pEdict, int iIndent)
{
    const CClient* pClient = HelpClient(pEdict);
    char szIndent[2 * iMaxIndent + 1];
    IndentText(iIndent, szIndent);
    // A command the player may not run is still listed, only with the mark. Without an edict the
    // help is for the console, which has full access.
    const char* szMark = pEdict && !CanUse(pClient) ? "[can't use]" : "";
    TVX_LOG(ELogLevelInfo, pClient, "%s[%s]%s: %s", szIndent, m_sName.c_str(), szMark, m_sShortHelp.c_str());
    if (!m_sLongHelp.empty())
        TVX_LOG(ELogLevelInfo, pClient, "%s  %s", szIndent, m_sLongHelp.c_str());
}

//------------------------------------------------------------------------------------------------------
int CConsoleCommand::ReadInteger(const char* szWord)
{
    // A missing word, a word without a number and a number out of range all give -1, so callers
    // can't tell these from a typed "-1" and have to treat a negative value as invalid. Text after
    // the digits is ignored: "12abc" gives 12.
    int iValue;
    return ParseInteger(szWord, iValue) == 1 ? iValue : -1;
}

bool CConsoleCommand::CheckPlayer(const CClient* pClient)
{
    // Commands that read or write fields of pClient call this first and return ECommandFailed on
    // false, since pClient is null when the command comes from a console without a listen server
    // host.
    if (pClient)
        return true;
    TVX_LOG(ELogLevelWarning, nullptr, "%s", szLoginNeeded);
    return false;
}

kest::string CConsoleCommand::JoinWords(int argc, const char** argv)
{
    kest::string_buffer sText;
    for (int i = 0; i < argc; ++i)
    {
        // The separator depends on the position and not on the word, so a null word leaves two
        // blanks: "a", null, "b" becomes "a  b".
        if (i > 0)
            sText.append(' ');
        sText.append(argv[i] ? argv[i] : "");
    }
    return kest::string(sText.c_str(), sText.size(), true);
}

kest::string CConsoleCommand::ListHelp(const char* szPrefix, const kest::string* aNames, int iCount)
{
    kest::string_buffer sText;
    sText.append(szPrefix);
    for (int i = 0; i < iCount; ++i)
    {
        if (i > 0)
            sText.append(' ');
        sText.append(aNames[i]);
    }
    return kest::string(sText.c_str(), sText.size(), true);
}

CBot* CConsoleCommand::FindBotByName(const char* szPrefix)
{
    if (szPrefix == nullptr)
        return nullptr;
    // The first match in slot order wins, so a prefix shared by several bots picks the one in the
    // lowest slot. Empty slots, humans and bots without a name are passed over.
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer && pPlayer->IsBot() && pPlayer->GetName() &&
            kest::starts_with(kest::string(pPlayer->GetName()), szPrefix))
            return static_cast<CBot*>(pPlayer);
    }
    return nullptr;
}

CClient* CConsoleCommand::ClientOf(CPlayer* pPlayer)
{
    // The IsBot test is what makes the cast valid: a player that is not a bot is a CClient. Null
    // goes through as null, so callers can pass an empty slot.
    return pPlayer && !pPlayer->IsBot() ? static_cast<CClient*>(pPlayer) : nullptr;
}

TCommandResult CConsoleCommand::ExecuteDrawFlags(CClient* pClient, int argc, const char** argv, int& iFlags,
                                                 const kest::string* aNames, int iNamesCount, int iAllFlags,
                                                 const CDrawFlagTexts& cTexts)
{
    // Without words the command is a query and iFlags stays as it is. iFlags refers straight to
    // the live setting, so whatever is stored in it takes effect at once. The query, set and
    // invalid texts are used as formats with exactly one string argument, so each must hold one
    // "%s" and no other conversion.
    if (argc <= 0)
    {
        TVX_LOG(ELogLevelInfo, pClient, cTexts.szQuery, kest::flags_text(iFlags, aNames, iNamesCount).c_str());
        return ECommandOk;
    }

    // -1 means that no special word has decided the value yet. "help", "none", "all" and "next"
    // are looked for here only when they stand alone; otherwise each word goes to kest::flags_of.
    int iNew = -1;
    if (argc == 1)
    {
        const char* szWord = argv[0] ? argv[0] : "";
        if (cTexts.bHelpWord && std::strcmp(szWord, "help") == 0)
        {
            PrintCommand(EdictOf(pClient), 0);
            return ECommandOk;
        }
        if (std::strcmp(szWord, "none") == 0)
            iNew = 0;
        else if (std::strcmp(szWord, "all") == 0)
            iNew = iAllFlags;
        else if (std::strcmp(szWord, "next") == 0)
        {
            // Steps through the single flags and then to none. With iAllFlags = 7 the values run
            // 0, 1, 2, 4, and then 8 is too large and becomes 0. A mix is shifted as a whole: 3
            // gives 6, then 12 becomes 0. A value outside 0 to iAllFlags also starts again at 0.
            iNew = iFlags > 0 && iFlags <= iAllFlags ? iFlags * 2 : (iFlags == 0 ? 1 : 0);
            if (iNew > iAllFlags)
                iNew = 0;
        }
    }
    if (iNew < 0)
    {
        // The -1 has all its bits set, so it must be cleared before flags are or-ed into it.
        iNew = 0;
        for (int i = 0; i < argc; ++i)
        {
            int iWordFlags = kest::flags_of(kest::string(argv[i] ? argv[i] : ""), aNames, iNamesCount);
            // One bad word rejects the whole command. The flags gathered so far are only in iNew,
            // so the live setting keeps its old value.
            if (iWordFlags < 0)
            {
                TVX_LOG(cTexts.iInvalidLevel, pClient, cTexts.szInvalid,
                        ListHelp("", aNames, iNamesCount).c_str());
                return ECommandFailed;
            }
            iNew |= iWordFlags;
        }
    }

    iFlags = iNew;
    // The set text must suit bSetShowsFlags: when true its "%s" receives the names of the flags,
    // otherwise just an on/off word, as in "Bot's path drawing is %s.".
    if (cTexts.bSetShowsFlags)
        TVX_LOG(ELogLevelInfo, pClient, cTexts.szSet, kest::flags_text(iFlags, aNames, iNamesCount).c_str());
    else
        TVX_LOG(ELogLevelInfo, pClient, cTexts.szSet, kest::bool_text(iFlags != 0).c_str());
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CConsoleCommandContainer::~CConsoleCommandContainer() {}

void CConsoleCommandContainer::Add(CConsoleCommand* pCommand)
{
    // The container takes ownership: pCommand must come from new and must not be added twice or
    // deleted elsewhere. The order of the Add calls is the order of lookup, completion and help.
    TVX_ASSERT_EXIT(pCommand, return);
    m_aCommands.push_back(kest::unique_ptr<CConsoleCommand>(pCommand));
}

CConsoleCommand* CConsoleCommandContainer::Find(const char* szWord) const
{
    // The first match wins, so of two commands answering to the same word the later one can't be
    // reached. The pointer returned stays owned by the container.
    for (int i = 0; i < m_aCommands.size(); ++i)
        if (m_aCommands[i]->IsCommand(szWord))
            return m_aCommands[i].get();
    return nullptr;
}

TCommandResult CConsoleCommandContainer::Execute(CClient* pClient, int argc, const char** argv)
{
    // Each level removes one word. For "tarvex bot weapon allow x" the root gets "bot weapon allow
    // x", the next containers get "weapon allow x" and "allow x", and the leaf gets argc 1 with
    // "x". Access is checked at each of these steps before going deeper.
    if (argc >= 1 && argv)
    {
        CConsoleCommand* pCommand = Find(argv[0]);
        if (pCommand)
        {
            if (!pCommand->CanUse(pClient))
                return ECommandNoAccess;
            // With no words left argv is null, so a command has to look at argc before it reads
            // argv[0].
            return pCommand->Execute(pClient, argc - 1, argc > 1 ? argv + 1 : nullptr);
        }
    }
    // Reached without a word as well as with an unknown one. The help printed is that of the
    // container where the lookup stopped, so "tarvex bot" lists just the bot commands.
    PrintCommand(EdictOf(pClient), 0);
    return ECommandUnknown;
}

int CConsoleCommandContainer::AutoComplete(const char* szPartial, int iPartialLength,
                                           char aRows[][iCompletionColumns], int iRow, int iColumn)
{
    if (szPartial == nullptr || iPartialLength < 0 || iColumn < 0 || iColumn >= iCompletionColumns - 1 ||
        iRow < 0 || iRow > iLastCompletionRow)
        return 0;
    int n = m_sName.size();
    if (iPartialLength <= n)
    {
        if (std::strncmp(m_sName.c_str(), szPartial, iPartialLength) != 0)
            return 0;
        WriteCompletion(aRows, iRow, iColumn, m_sName.c_str(), n);
        return 1;
    }
    // The rest after the word (and any blanks) goes to the subcommands; a missing blank is put back in the
    // rows, so "tarvexway" offers "tarvex waypoint".
    if (std::strncmp(szPartial, m_sName.c_str(), n) != 0)
        return 0;
    // Leaves room for this word and one blank. At column 0 "tarvex" has n = 6, so its subcommands
    // write from column 7; "bot" at column 7 sends its own to column 11.
    int iSubColumn = iColumn + n + 1;
    if (iSubColumn >= iCompletionColumns - 1)
        return 0;
    // Any number of blanks is skipped. When nothing follows them the subcommands get an empty
    // partial, and each offers its name.
    int iRest = n;
    while (iRest < iPartialLength && szPartial[iRest] == ' ')
        ++iRest;

    int iTotal = 0;
    for (int i = 0; i < m_aCommands.size() && iRow + iTotal <= iLastCompletionRow; ++i)
    {
        // Each subcommand starts at the first row still free; one that is a container may fill
        // several.
        int iFilled = m_aCommands[i]->AutoComplete(szPartial + iRest, iPartialLength - iRest, aRows, iRow + iTotal,
                                                   iSubColumn);
        // The subcommand wrote only from iSubColumn on, so this word and its blank are filled in
        // afterwards, in exactly the rows it reported. In a nested tree every level does this on
        // the way back, and the row ends up complete from column 0.
        for (int r = iRow + iTotal; r < iRow + iTotal + iFilled; ++r)
        {
            std::memcpy(&aRows[r][iColumn], m_sName.c_str(), n);
            aRows[r][iColumn + n] = ' ';
        }
        iTotal += iFilled;
    }
    return iTotal;
}

void CConsoleCommandContainer::PrintCommand(edict_t* pEdict, int iIndent)
{
    const CClient* pClient = HelpClient(pEdict);
    char szIndent[2 * iMaxIndent + 1];
    IndentText(iIndent, szIndent);
    TVX_LOG(ELogLevelInfo, pClient, "%s[%s]", szIndent, m_sName.c_str());
    // Recurses through nested containers, so help on the root prints the whole tree, two more
    // spaces for each level.
    for (int i = 0; i < m_aCommands.size(); ++i)
        m_aCommands[i]->PrintCommand(pEdict, iIndent + 1);
}

//------------------------------------------------------------------------------------------------------
CCommandWords::CCommandWords(const CCommand& cArgs) : m_iCount(0)
{
    // Cuts the text after the command's name into words itself. The words lie one after another in
    // m_szBuffer, each closed by a zero, and m_aWords points into it, so they are valid only while
    // this object lives. The arguments add "a b" c give three words, at offsets 0, 4 and 8. A line
    // without arguments gives none.
    const char* szLine = cArgs.ArgC() > 1 ? cArgs.ArgS() : "";
    int iOut = 0;
    const int iSize = (int)sizeof(m_szBuffer);
    for (const char* p = szLine; *p && *p != '\n' && *p != '\r' && m_iCount < iMaxWords;)
    {
        if (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f')
        {
            ++p;
            continue;
        }
        // A word needs room for its closing zero, so splitting ends when only the last char of the
        // buffer is left. Words already cut stay valid.
        if (iOut >= iSize - 1)
            break;
        m_aWords[m_iCount++] = m_szBuffer + iOut;
        if (*p == '"')
        {
            // Blanks inside quotes belong to the word, and "" gives an empty word. Without a
            // closing quote the word runs to the end of the line.
            for (++p; *p && *p != '"' && *p != '\n' && *p != '\r' && iOut < iSize - 1; ++p)
                m_szBuffer[iOut++] = *p;
            if (*p == '"')
                ++p;
        }
        else
            for (; *p && *p != '"' && *p != ' ' && *p != '\t' && *p != '\v' && *p != '\f' && *p != '\n' &&
                   *p != '\r' && iOut < iSize - 1;
                 ++p)
                m_szBuffer[iOut++] = *p;
        // Both loops stop at iSize - 1 at the latest, so this zero still fits. A word that reaches
        // the limit is cut there.
        m_szBuffer[iOut++] = 0;
    }
}

//------------------------------------------------------------------------------------------------------
kest::unique_ptr<CMainCommand> CMainCommand::instance;

// The root's constructor hands this object to pCvar and the destructor of the last root takes it
// back. Both callbacks are static and reach the command tree through instance.
ConCommand CMainCommand::cServerCommand("tarvex", CMainCommand::ServerCommandCallback,
                                        "Tarvex plugin's commands. v0.0.2 Beta(BUILD Jul 31 2014)\n", FCVAR_NONE,
                                        CMainCommand::ServerCompletionCallback);

CMainCommand::CMainCommand() : CConsoleCommandContainer("tarvex"), m_bRegistered(false)
{
    Add(new CWaypointCommand());
    Add(new CPathCommand());
    Add(new CItemCommand());
    Add(new CBotChatCommand());
    Add(new CConfigCommand());
    Add(new CVersionCommand());

    // A new root may be built before the old one is destroyed (instance.reset(new CMainCommand)): the engine
    // command stays registered while any root lives.
    TVX_ASSERT(pCvar);
    if (pCvar)
    {
        // When a root is replaced the count goes from 1 to 2 without a second registration, and
        // the old root's destructor brings it back to 1 without removing the command.
        if (iLiveRoots == 0)
            pCvar->RegisterConCommand(&cServerCommand);
        ++iLiveRoots;
        m_bRegistered = true;
    }
}

CMainCommand::~CMainCommand()
{
    // Only a root that was counted lowers the count. The decrement stands before the test of
    // pCvar, so the count stays right even when the engine interface is gone.
    if (m_bRegistered && --iLiveRoots == 0 && pCvar)
        pCvar->UnregisterConCommand(&cServerCommand);
}

void CMainCommand::ServerCommandCallback(const CCommand& args)
{
    if (!instance)
        return;
    // On a listen server the commands run as its host, with the host's access flags and settings.
    // Otherwise the client is null, which CanUse lets through; commands that need a player refuse
    // it.
    CClient* pHost = ClientOf(CPlayers::m_pListenServerClient);
    // Must stay alive until Execute returns, because the argv passed down points into it.
    CCommandWords cWords(args);
    TCommandResult iResult = instance->Execute(pHost, cWords.Count(), cWords.Words());
    const char* szReport = CommandResultText(iResult, true);
    if (szReport)
        TVX_LOG(ELogLevelWarning, pHost, "%s", szReport);
}

int CMainCommand::ServerCompletionCallback(const char* szPartial, char aRows[iCompletionRows][iCompletionColumns])
{
    if (!instance || szPartial == nullptr || aRows == nullptr)
        return 0;
    // The partial begins with the command's own name, so the root matches it like any other
    // container, from row 0 and column 0.
    return instance->AutoComplete(szPartial, (int)std::strlen(szPartial), aRows, 0, 0);
}

//------------------------------------------------------------------------------------------------------
// Bot commands.

CBotChatCommand::CBotChatCommand() : CConsoleCommandContainer("bot")
{
    // A command can be reached only through a container that adds it, so a new bot command needs a
    // line here besides its class.
    Add(new CBotAddCommand());
    Add(new CBotDebugCommand());
    Add(new CBotDrawPathCommand());
    Add(new CBotKickCommand());
    Add(new CBotPauseCommand());
    Add(new CBotQuotaCommand());
    Add(new CBotTestPathCommand());
    Add(new CBotWeaponCommand());
}

CBotAddCommand::CBotAddCommand() : CConsoleCommand("add", FCommandAccessBot, "add random bot") {}

TCommandResult CBotAddCommand::Execute(CClient* pClient, int, const char**)
{
    // Gives a level from 0 to EBotIntelligenceTotal - 1. Arguments are ignored.
    TBotIntelligence iIntelligence = std::rand() % EBotIntelligenceTotal;
    CBot* pBot = CPlayers::AddBot(iIntelligence);
    if (pBot == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, can't add bot (server full?)");
        return ECommandFailed;
    }
    TVX_LOG(ELogLevelInfo, pClient, "Bot added: %s (%d).", NameOf(pBot), iIntelligence);
    return ECommandOk;
}

CBotDebugCommand::CBotDebugCommand()
    : CConsoleCommand("debug", FCommandAccessBot,
                      "show bot debug messages on server (arguments are bot name and optionally 'on' or 'off')")
{
}

TCommandResult CBotDebugCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc == 0)
    {
        TVX_LOG(ELogLevelWarning, pClient,
                "Error, you need to provide bot's name (or at least how it starts) or 'all'/'none'.");
        return ECommandFailed;
    }
    if (argc > 2)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid arguments count.");
        return ECommandFailed;
    }
    CBot* pBot = FindBotByName(argv[0]);
    if (pBot == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no such bot: %s.", argv[0]);
        return ECommandFailed;
    }
    // With the name alone debugging is switched on, and repeating the command leaves it on; only a
    // second word can switch it off.
    int iValue = argc == 2 ? BotSwitch(pClient, argv[1]) : 1;
    if (iValue < 0)
        return ECommandFailed;
    pBot->m_bDebugging = iValue != 0;
    return ECommandOk;
}

CBotDrawPathCommand::CBotDrawPathCommand()
    : CConsoleCommand("drawpath", FCommandAccessBot, "defines how to draw bot's path",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aDrawTypeNames, iPathDrawTypeNamesCount)
                          .c_str())
{
}

TCommandResult CBotDrawPathCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    static const CDrawFlagTexts cTexts = {"Bot's path draw flags: %s.", "Bot's path drawing is %s.",
                                          "Error, invalid draw type(s). Can be 'none' / 'all' / 'next' or mix of: %s",
                                          false, true, ELogLevelWarning};
    // These flags are a static of CWaypointNavigator, so a change by one player applies to
    // everyone, unlike the item flags, which are kept in the client.
    return ExecuteDrawFlags(pClient, argc, argv, CWaypointNavigator::iPathDrawFlags, aDrawTypeNames,
                            iPathDrawTypeNamesCount, FPathDrawAll, cTexts);
}

CBotKickCommand::CBotKickCommand()
    : CConsoleCommand("kick", FCommandAccessBot, "kick random bot or bot on team (given argument)")
{
}

TCommandResult CBotKickCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc == 0)
    {
        // -1 stands for any team. Having no bot to kick gives only the warning: the result is
        // still ECommandOk, so no "Command error." follows.
        if (!CPlayers::KickRandomBot(-1))
            TVX_LOG(ELogLevelWarning, pClient, "Error, no bots to kick");
        return ECommandOk;
    }
    // The leading integer of the word, 0 without one; out of range it names no team.
    int iTeam;
    // Only a word without a number is turned into team 0, so "3x" means team 3 and "red" means
    // team 0. Typing -1 has the same effect as giving no argument.
    if (ParseInteger(argv[0], iTeam) == 0)
        iTeam = 0;
    if (!CPlayers::KickRandomBot(iTeam))
        TVX_LOG(ELogLevelWarning, pClient, "Error, no bots to kick on team %d", iTeam);
    return ECommandOk;
}

CBotPauseCommand::CBotPauseCommand() : CConsoleCommand("pause", FCommandAccessBot, "pause/resume given or all bots") {}

TCommandResult CBotPauseCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc == 0)
    {
        // Each bot is switched on its own: when some are paused and others not, the two groups
        // swap and do not end up alike.
        for (int i = 0; i < CPlayers::Size(); ++i)
        {
            CPlayer* pPlayer = CPlayers::Get(i).get();
            if (pPlayer && pPlayer->IsBot())
                static_cast<CBot*>(pPlayer)->m_bPaused = !static_cast<CBot*>(pPlayer)->m_bPaused;
        }
        return ECommandOk;
    }
    if (argc > 2)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid arguments count.");
        return ECommandFailed;
    }
    CBot* pBot = FindBotByName(argv[0]);
    if (pBot == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no such bot: %s.", argv[0]);
        return ECommandFailed;
    }
    // The name alone toggles the bot, while a second word sets the state whatever it was before.
    int iValue = argc == 2 ? BotSwitch(pClient, argv[1]) : !pBot->m_bPaused;
    if (iValue < 0)
        return ECommandFailed;
    pBot->m_bPaused = iValue != 0;
    return ECommandOk;
}

CBotQuotaCommand::CBotQuotaCommand()
    : CConsoleCommand("quota", FCommandAccessBot,
                      "keep this many players on the server, adding and kicking bots (0 - off; no argument shows it)")
{
}

TCommandResult CBotQuotaCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc > 1)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid arguments count.");
        return ECommandFailed;
    }
    if (argc == 1)
    {
        int iQuota;
        // The quota is replaced only after the number has passed the range check, so a bad word
        // leaves the old one in force.
        if (!kest::whole_number(argv[0], iQuota) || iQuota < 0 || iQuota > CBotQuota::iMaxQuota)
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, invalid bot quota %s (must be a whole number from 0 to %d).",
                    argv[0] ? argv[0] : "", CBotQuota::iMaxQuota);
            return ECommandFailed;
        }
        CBotQuota::iQuota = iQuota;
    }
    // Reports both after a query and after a change. No bots are added or kicked here; the command
    // only stores the number.
    if (CBotQuota::iQuota == 0)
        TVX_LOG(ELogLevelInfo, pClient, "Bot quota is off.");
    else
        TVX_LOG(ELogLevelInfo, pClient, "Bot quota is %d players (humans: %d, bots: %d).", CBotQuota::iQuota,
                CPlayers::GetClientsCount(), CBotQuota::ActiveBots());
    // The test of argc comes first, so a query doesn't write the configuration. When writing fails
    // the new quota is already in force and stays so; the failure concerns just the file.
    if (argc == 1 && CConfiguration::SetBotQuota(CBotQuota::iQuota) != 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, can't write configuration file %s, it will be saved later.",
                CConfiguration::GetFileName().c_str());
        return ECommandFailed;
    }
    return ECommandOk;
}

CBotTestPathCommand::CBotTestPathCommand()
    : CConsoleCommand("test", FCommandAccessBot,
                      "create bot to test path from given (current) to given (destination) waypoints")
{
}

TCommandResult CBotTestPathCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // Without words the path runs from the client's current waypoint to its destination; one word
    // replaces the destination and two give both ends. With more words both stay -1 and are
    // rejected below, as they are equal.
    int iFrom = -1, iTo = -1;
    if (argc == 0)
    {
        iFrom = pClient->m_iCurrentWaypoint;
        iTo = pClient->iDestinationWaypoint;
    }
    else if (argc == 1)
    {
        iFrom = pClient->m_iCurrentWaypoint;
        iTo = ReadInteger(argv[0]);
    }
    else if (argc == 2)
    {
        iFrom = ReadInteger(argv[0]);
        iTo = ReadInteger(argv[1]);
    }
    // Checked before the bot is created, so bad waypoints don't leave a bot on the server.
    if (!CWaypoints::IsValid(iFrom) || !CWaypoints::IsValid(iTo) || iFrom == iTo)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid parameters, current or 'destination' waypoints.");
        return ECommandFailed;
    }
    CBot* pBot = CPlayers::AddBot(EBotIntelligencePro);
    if (pBot == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, couldn't create bot (check maxplayers).");
        return ECommandFailed;
    }
    pBot->TestWaypoints(iFrom, iTo);
    TVX_LOG(ELogLevelInfo, pClient, "Bot added: %s. Testing path from %d to %d.", NameOf(pBot), iFrom, iTo);
    return ECommandOk;
}

CBotWeaponCommand::CBotWeaponCommand() : CConsoleCommandContainer("weapon")
{
    Add(new CBotWeaponAllowCommand());
    Add(new CBotWeaponForbidCommand());
}

// The allow and forbid commands share this Execute and differ only in m_bForbid, the value written
// to bForbidden.
CBotWeaponSetCommand::CBotWeaponSetCommand(const char* szName, const char* szShortHelp, bool bForbid)
    : CConsoleCommand(szName, FCommandAccessBot, szShortHelp), m_bForbid(bForbid)
{
}

TCommandResult CBotWeaponSetCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    // "all" counts only as the single word. The test of argc first also keeps argv[0] from being
    // read when argv is null.
    bool bAll = argc == 1 && std::strcmp(argv[0], "all") == 0;
    if (argc == 0 || bAll)
    {
        for (int i = 0; i < CWeapons::Size(); ++i)
        {
            CWeapon* pWeapon = CWeapons::Get(i)->GetBaseWeapon();
            if (pWeapon == nullptr)
                continue;
            // Without words the loop only lists the state of each weapon; with "all" it sets the
            // state before printing it. The flag lies in the registered base weapon and not in a
            // bot.
            if (bAll)
                pWeapon->bForbidden = m_bForbid;
            TVX_LOG(ELogLevelInfo, pClient, "%s is %s.", pWeapon->GetName().c_str(),
                    pWeapon->bForbidden ? "forbidden" : "allowed");
        }
        return ECommandOk;
    }
    for (int i = 0; i < argc; ++i)
    {
        int iId = CWeapons::GetIdFromWeaponName(kest::string(argv[i]));
        // A negative id means that the name is unknown and must not reach CWeapons::Get. Such a
        // name is skipped with a warning, the other names are still handled, and the result is
        // ECommandOk.
        CWeapon* pWeapon = iId >= 0 ? CWeapons::Get(iId)->GetBaseWeapon() : nullptr;
        if (pWeapon == nullptr)
        {
            TVX_LOG(ELogLevelWarning, pClient, "Warning, no such weapon: %s, skipping.", argv[i]);
            continue;
        }
        pWeapon->bForbidden = m_bForbid;
        TVX_LOG(ELogLevelInfo, pClient, "%s is %s.", argv[i], m_bForbid ? "forbidden" : "allowed");
    }
    return ECommandOk;
}

CBotWeaponAllowCommand::CBotWeaponAllowCommand()
    : CBotWeaponSetCommand("allow", "allow bots to use given weapons", false)
{
}

CBotWeaponForbidCommand::CBotWeaponForbidCommand()
    : CBotWeaponSetCommand("forbid", "forbid bots to use given weapons", true)
{
}

//------------------------------------------------------------------------------------------------------
// Item commands.

CItemCommand::CItemCommand() : CConsoleCommandContainer("item")
{
    Add(new CItemDrawCommand());
    Add(new CItemDrawTypeCommand());
    Add(new CItemReloadCommand());
}

CItemDrawCommand::CItemDrawCommand()
    : CConsoleCommand("draw", FCommandAccessWaypoint, "defines which items to draw",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aEntityTypeNames, iEntityTypeNamesCount)
                          .c_str())
{
}

TCommandResult CItemDrawCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    static const CDrawFlagTexts cTexts = {"Item types to draw: %s.", "Item types to draw: %s.",
                                          "Error, invalid item type(s). Can be 'none' / 'all' / 'next' or mix of: %s",
                                          true, true, ELogLevelWarning};
    // The flags belong to the calling client, so each player chooses separately which items to
    // see.
    return ExecuteDrawFlags(pClient, argc, argv, pClient->iItemTypeFlags, aEntityTypeNames, iEntityTypeNamesCount,
                            AllFlags(iEntityTypeNamesCount), cTexts);
}

CItemDrawTypeCommand::CItemDrawTypeCommand()
    : CConsoleCommand("drawtype", FCommandAccessWaypoint, "defines how to draw items",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aItemDrawFlagNames,
                               iItemDrawFlagNamesCount)
                          .c_str())
{
}

TCommandResult CItemDrawTypeCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    static const CDrawFlagTexts cTexts = {"Draw item flags: %s.", "Items drawing is %s.",
                                          "Error, invalid draw type(s). Can be 'none' / 'all' / 'next' or mix of: %s",
                                          false, true, ELogLevelWarning};
    return ExecuteDrawFlags(pClient, argc, argv, pClient->iItemDrawFlags, aItemDrawFlagNames, iItemDrawFlagNamesCount,
                            FItemDrawAll, cTexts);
}

CItemReloadCommand::CItemReloadCommand()
    : CConsoleCommand("reload", FCommandAccessWaypoint, "reload all items (will recalculate nearest waypoints)")
{
}

TCommandResult CItemReloadCommand::Execute(CClient* pClient, int, const char**)
{
    // Nothing is printed here for a missing client; the caller only sees ECommandFailed.
    if (pClient == nullptr)
        return ECommandFailed;
    // Unloading has to come first: the other way round the items just loaded would be dropped
    // again.
    CItems::MapUnloaded();
    CItems::MapLoaded();
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
// Configuration commands.

CConfigCommand::CConfigCommand() : CConsoleCommandContainer("config")
{
    Add(new CConfigAdminsCommand());
    Add(new CConfigEventsCommand());
}

CConfigAdminsCommand::CConfigAdminsCommand() : CConsoleCommandContainer("admins")
{
    Add(new CConfigAdminsSetAccessCommand());
    Add(new CConfigAdminsShowCommand());
}

CConfigAdminsSetAccessCommand::CConfigAdminsSetAccessCommand()
    : CConsoleCommand("access", FCommandAccessConfig, "set access flags for given admin",
                      ListHelp("Arguments: <Steam ID> <Access Flags>. Can be none / all / mix of: ",
                               aCommandAccessFlagNames, iCommandAccessFlagNamesCount)
                          .c_str())
{
}

TCommandResult CConfigAdminsSetAccessCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (argc < 2)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, you show provide steam id and access level.");
        return ECommandFailed;
    }
    kest::string sSteamId(argv[0], true);
    if (!kest::starts_with(sSteamId, "STEAM_"))
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, steam id should start with \"STEAM_\".");
        return ECommandFailed;
    }
    // The engine shows this placeholder for every player Steam has not validated yet (in "status" too):
    // access given to it would go to anyone who connects while Steam is slow.
    if (sSteamId == CClient::szPendingNetworkId)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, %s stands for every player whose id is not validated yet.",
                CClient::szPendingNetworkId);
        return ECommandFailed;
    }
    // The flags may be given as several words: for the arguments id, a, b this parses "a b" as one
    // text. It is checked before anything is stored, so a wrong flag changes neither the
    // configuration nor a connected player.
    kest::string sFlags = JoinWords(argc - 1, argv + 1);
    int iFlags = kest::flags_of(sFlags, aCommandAccessFlagNames, iCommandAccessFlagNamesCount);
    if (iFlags < 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid access flags: %s.", sFlags.c_str());
        return ECommandFailed;
    }

    // A negative result means that the id was refused, and the command ends there. 0 means saved.
    // Any other value means that the file couldn't be written: the flags are still given to a
    // connected player below, and the failure is reported last.
    int iSaved = CConfiguration::SetClientAccess(sSteamId, iFlags);
    if (iSaved < 0)
    {
        // The id would become a key line of config.ini: it can't hold what would start a section, another
        // key or a comment there.
        TVX_LOG(ELogLevelWarning, pClient,
                "Error, invalid steam id: it can't hold '[', ']', '=', ';', '\\', line breaks or blanks at the ends.");
        return ECommandFailed;
    }

    // The player needn't be connected. If no client has this id, only the stored entry changes and
    // the message shows the id in place of a name.
    CClient* pTarget = nullptr;
    for (int i = 0; i < CPlayers::Size() && pTarget == nullptr; ++i)
    {
        CClient* pHuman = ClientOf(CPlayers::Get(i).get());
        if (pHuman && pHuman->sSteamId == sSteamId)
            pTarget = pHuman;
    }
    // The host of a listen server keeps every flag; the entry is stored for when it joins another's server.
    if (pTarget && !pTarget->IsHosting())
        pTarget->iAccessFlags = iFlags;
    TVX_LOG(ELogLevelInfo, pClient, "Set access flags: '%s' for %s%s.", sFlags.c_str(),
            pTarget ? NameOf(pTarget) : sSteamId.c_str(), pTarget ? pTarget->HostingNote() : "");
    if (iSaved != 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, can't write configuration file %s, it will be saved later.",
                CConfiguration::GetFileName().c_str());
        return ECommandFailed;
    }
    return ECommandOk;
}

CConfigAdminsShowCommand::CConfigAdminsShowCommand()
    : CConsoleCommand("show", FCommandAccessConfig, "show admins currently on server")
{
}

TCommandResult CConfigAdminsShowCommand::Execute(CClient* pClient, int, const char**)
{
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CClient* pHuman = ClientOf(CPlayers::Get(i).get());
        // Lists connected humans with at least one flag; ClientOf filters out bots and empty
        // slots. When nobody has access nothing is printed.
        if (pHuman == nullptr || pHuman->iAccessFlags == FCommandAccessNone)
            continue;
        TVX_LOG(ELogLevelInfo, pClient, "Name: %s, access: %s, steam ID: %s.", NameOf(pHuman),
                kest::flags_text(pHuman->iAccessFlags, aCommandAccessFlagNames, iCommandAccessFlagNamesCount).c_str(),
                pHuman->sSteamId.c_str());
    }
    return ECommandOk;
}

CConfigEventsCommand::CConfigEventsCommand()
    : CConsoleCommand("event", FCommandAccessConfig, "display events on console ('off' - disable, 'on' - enable)")
{
}

TCommandResult CConfigEventsCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    if (argc > 0)
    {
        // More than one word is treated like a wrong word. Without any word the current state is
        // just shown.
        int iValue = argc == 1 ? kest::bool_of(kest::string(argv[0])) : -1;
        if (iValue < 0)
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, invalid argument (must be 'on' or 'off').");
            return ECommandFailed;
        }
        pClient->bDebuggingEvents = iValue != 0;
        // Has to follow the assignment, so that CPlayers looks at the client's new setting.
        CPlayers::CheckForDebugging();
    }
    TVX_LOG(ELogLevelInfo, pClient, "Display game events: %s.", kest::bool_text(pClient->bDebuggingEvents).c_str());
    return ECommandOk;
}

CVersionCommand::CVersionCommand() : CConsoleCommand("version", FCommandAccessConfig, "display plugin version") {}

TCommandResult CVersionCommand::Execute(CClient* pClient, int, const char**)
{
    TVX_LOG(ELogLevelInfo, pClient, "Version %s", szVersion);
    return ECommandOk;
}
