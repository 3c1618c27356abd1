/*
 * Console commands that let a player edit the waypoint graph that bots walk: waypoints, the paths
 * between them and the named areas. A command checks its words and the ids it was given or takes
 * from the player, then calls CWaypoints or changes a waypoint or path in place, and reports
 * through TVX_LOG. The ids shared between commands live in the player: m_iCurrentWaypoint and
 * iDestinationWaypoint, with -1 for none. An id is a position in the waypoint list, so commands
 * that remove or replace waypoints must also correct the ids that players hold. The two editing
 * containers wrap their child commands in a CWaypointHistory step, which the undo and redo
 * commands play back.
 */
#include "waypoint_commands.h"

#include <cmath>
#include <cstring>

#include "kest/text.h"

#include "bot.h"
#include "clients.h"
#include "item.h"
#include "logging.h"
#include "players.h"
#include "server_plugin.h"
#include "types.h"
#include "waypoint.h"
#include "waypoint_generator.h"
#include "waypoint_history.h"

// Children registered with Add run inside a history step; undo and redo go through AddUnrecorded
// instead. A new child that changes the graph belongs with the Add calls, otherwise its change
// gets no step of its own.
CWaypointCommand::CWaypointCommand() : CWaypointEditingContainer("waypoint")
{
    Add(new CWaypointAddTypeCommand());
    Add(new CWaypointAreaCommand());
    Add(new CWaypointArgumentCommand());
    Add(new CWaypointAutoCreateCommand());
    Add(new CWaypointClearCommand());
    Add(new CWaypointCreateCommand());
    Add(new CWaypointDestinationCommand());
    Add(new CWaypointDrawFlagCommand());
    Add(new CWaypointGenerateCommand());
    Add(new CWaypointInfoCommand());
    Add(new CWaypointLoadCommand());
    Add(new CWaypointMoveCommand());
    Add(new CWaypointRemoveCommand());
    Add(new CWaypointRemoveTypeCommand());
    Add(new CWaypointResetCommand());
    Add(new CWaypointSaveCommand());
    // Undo and redo move through the history themselves. Wrapped in Begin and End like the others,
    // they would open a new step while stepping through the old ones.
    AddUnrecorded(new CWaypointUndoCommand());
    AddUnrecorded(new CWaypointRedoCommand());
}

// A plain container is enough here: "area" is a child of CWaypointCommand, whose Execute has
// already opened the history step by the time an area command runs.
CWaypointAreaCommand::CWaypointAreaCommand() : CConsoleCommandContainer("area")
{
    Add(new CWaypointAreaRemoveCommand());
    Add(new CWaypointAreaRenameCommand());
    Add(new CWaypointAreaSetCommand());
    Add(new CWaypointAreaShowCommand());
}

// Path commands get their own editing container, so their changes are recorded in the same
// CWaypointHistory as waypoint and area changes, and "waypoint undo" can step back over them.
CPathCommand::CPathCommand() : CWaypointEditingContainer("path")
{
    Add(new CPathAutoCreateCommand());
    Add(new CPathAddTypeCommand());
    Add(new CPathArgumentCommand());
    Add(new CPathCreateCommand());
    Add(new CPathDrawCommand());
    Add(new CPathInfoCommand());
    Add(new CPathRemoveCommand());
    Add(new CPathRemoveTypeCommand());
}

namespace
{
// Waypoint positions must stay inside the coordinate range of a map (and of the waypoint grid).
const int iMapCoordinateLimit = CWaypoints::iGridHalfSpan;

// Logs one fixed text and hands back ECommandFailed, so that a check can end its command with a
// single return. The text goes through "%s", so a percent sign inside it is printed and not read
// as a format. Messages that need values call TVX_LOG directly.
TCommandResult Fail(CClient* pClient, TLogLevel iLevel, const char* szText)
{
    TVX_LOG(iLevel, pClient, "%s", szText);
    return ECommandFailed;
}

// The waypoint id of an optional single argument: iDefault without one, the number of the word with
// one ("%d": -1 when it is not a number), -1 with more.
int OptionalWaypoint(int argc, const char** argv, int iDefault)
{
    if (argc == 0)
        return iDefault;
    // Surplus words give -1 and not the default, so a mistyped command is refused by the caller's
    // IsValid check and does not act on the current waypoint.
    return argc == 1 ? CConsoleCommand::ReadInteger(argv[0]) : -1;
}

// [from] to: none = current to destination, one = current to the argument, two = both given; more
// leave both at -1.
void PathEnds(const CClient* pClient, int argc, const char** argv, int& iFrom, int& iTo)
{
    // Both ends start at -1 so that three or more words, which match no branch below, reach
    // ValidPath as invalid ids and are refused there.
    iFrom = iTo = -1;
    if (argc == 0)
    {
        iFrom = pClient->m_iCurrentWaypoint;
        iTo = pClient->iDestinationWaypoint;
    }
    else if (argc == 1)
    {
        iFrom = pClient->m_iCurrentWaypoint;
        iTo = CConsoleCommand::ReadInteger(argv[0]);
    }
    else if (argc == 2)
    {
        iFrom = CConsoleCommand::ReadInteger(argv[0]);
        iTo = CConsoleCommand::ReadInteger(argv[1]);
    }
}

// Partner of PathEnds: the ids it fills in are unchecked, and this must pass before they are used
// to look up, create or remove a path. It logs the error itself, so callers just return
// ECommandFailed.
bool ValidPath(CClient* pClient, int iFrom, int iTo)
{
    if (CWaypoints::IsValid(iFrom) && CWaypoints::IsValid(iTo))
        return true;
    TVX_LOG(ELogLevelWarning, pClient, "Error, invalid parameters, current or 'destination' waypoints.");
    return false;
}

// An on/off switch command: no word prints, one on/off word sets; anything else fails.
bool SetSwitch(CClient* pClient, int argc, const char** argv, bool& bValue)
{
    // Without a word bValue stays as it is and the call still succeeds. The caller then prints the
    // value, so one log line serves both for asking and for setting.
    if (argc == 0)
        return true;
    // A missing text, a word that is neither on nor off, and more than one word all end up as a
    // negative value, so one test below refuses them. bValue is written only after that test, so a
    // failed command keeps the old setting.
    int iValue = argc == 1 ? kest::bool_of(kest::string(argv[0] ? argv[0] : "")) : -1;
    if (iValue < 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid argument (must be 'on' or 'off').");
        return false;
    }
    bValue = iValue != 0;
    return true;
}

// The player forgets the waypoints it holds: they belong to a graph that was emptied or replaced.
void ForgetWaypoints(CPlayer* pPlayer)
{
    pPlayer->m_iCurrentWaypoint = -1;
    pPlayer->m_iNextWaypoint = -1;
    pPlayer->m_iPrevWaypoint = -1;
    pPlayer->m_iReservedWaypoint = -1;
    // IsBot decides which class the pointer really has: CBot when true, CClient when false. The
    // static_casts below are unchecked and depend on that split, because the destination id is a
    // separate field in each class.
    if (pPlayer->IsBot())
    {
        // Its route and destination belong to the old graph: drop them, and let the failed route make
        // the bot choose again in the new one.
        CBot* pBot = static_cast<CBot*>(pPlayer);
        pBot->m_pNavigator.Stop();
        pBot->m_iDestinationWaypoint = -1;
        pBot->m_iAfterNextWaypoint = -1;
        pBot->m_bNeedSetupSearch = false;
        pBot->m_bNeedMove = false;
        pBot->m_bPathFailure = true;
    }
    else
        static_cast<CClient*>(pPlayer)->iDestinationWaypoint = -1;
}

} // namespace

// Every player forgets the waypoints it holds: the graph was emptied or replaced.
void ForgetWaypoints()
{
    // This overload stands outside the unnamed namespace, so code elsewhere can call it when it
    // replaces the graph. Player slots can be empty, hence the null test before the per-player
    // version is called.
    for (int i = 0; i < CPlayers::Size(); ++i)
        if (CPlayer* pPlayer = CPlayers::Get(i).get())
            ForgetWaypoints(pPlayer);
}

namespace
{
// The number of waypoints changed under the players (undo, redo): ids may now name other waypoints. Bots
// choose their routes again; humans keep the ids that still exist, as after a removal.
void CheckWaypoints()
{
    // Used by undo and redo after the number of waypoints changed. An id that is still in range is
    // kept for humans even though it may now name a different waypoint; for bots that is not good
    // enough, since they would walk on along a route that no longer fits.
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer == nullptr)
            continue;
        if (pPlayer->IsBot())
        {
            // Full reset for a bot: its navigator stops and m_bPathFailure is set, whether or not
            // its ids are still in range.
            ForgetWaypoints(pPlayer);
            continue;
        }
        CClient* pHuman = static_cast<CClient*>(pPlayer);
        if (!CWaypoints::IsValid(pHuman->m_iCurrentWaypoint))
            pHuman->m_iCurrentWaypoint = -1;
        if (!CWaypoints::IsValid(pHuman->iDestinationWaypoint))
            pHuman->iDestinationWaypoint = -1;
        // Next, previous and reserved waypoints are dropped without a range test. Only the current
        // and destination ids, which the editing commands work with, are worth keeping for a
        // human.
        pHuman->m_iNextWaypoint = pHuman->m_iPrevWaypoint = pHuman->m_iReservedWaypoint = -1;
    }
}

// The waypoint id was removed: ids above it moved down by one.
int RenumberedWaypoint(int iWaypoint, int iRemoved)
{
    // Example with waypoint 5 removed: a held 5 becomes -1, a held 7 becomes 6, and a held 3 stays
    // 3. A held -1 also stays -1, because it is never greater than a valid removed id.
    if (iWaypoint == iRemoved)
        return -1;
    return iWaypoint > iRemoved ? iWaypoint - 1 : iWaypoint;
}

// Waypoint type groups of the argument command.
const TWaypointFlags FFirstAngleTypes = FWaypointCamper | FWaypointSniper | FWaypointHealthMachine |
                                        FWaypointArmorMachine | FWaypointButton | FWaypointSeeButton;
// These are a subset of the first-angle types: a camper or sniper waypoint holds two view
// directions, while machines and buttons hold one. That is why the amount and button words below
// refuse these types but accept machines.
const TWaypointFlags FSecondAngleTypes = FWaypointCamper | FWaypointSniper;
const TWaypointFlags FWeaponTypes = FWaypointWeapon | FWaypointAmmo;
// The machine types appear both here and among the first-angle types, so a health machine can hold
// an amount and one angle at the same time. The armor group works the same way.
const TWaypointFlags FHealthTypes = FWaypointHealth | FWaypointHealthMachine;
const TWaypointFlags FArmorTypes = FWaypointArmor | FWaypointArmorMachine;
const TWaypointFlags FButtonTypes = FWaypointButton | FWaypointSeeButton;

// An amount word of the argument command, with the texts of its errors.
struct CAmountWord
{
    // The word as typed in the console; FindAmountWord compares it exactly, including case.
    const char* szWord;
    // The waypoint must have at least one of these types before the amount can be set.
    TWaypointFlags iTypes;
    // Writes the amount into the packed argument passed by reference. The range is checked by the
    // caller before this is called.
    void (*pfnSet)(int& iArgument, int iAmount);
    // Printed when no word follows the amount word.
    const char* szMissing;
    // Printed when the waypoint has a type that holds two angles.
    const char* szMixed;
    const char* szWrongType;
    const char* szInvalid;
};
// One row for each word that takes a single amount. The argument command handles all rows with the
// same branch, so a new row also gets that branch's limits of 0 to 100 and its refusal of
// two-angle types.
const CAmountWord aAmountWords[] = {
    {"health", FHealthTypes, SetHealth, "Error, you must provide 1 argument to health/health_machine (health amount).",
     "Error, you can't mix health with 2 angles.",
     "Error, first you need to set waypoint type accordingly (health/health_machine).",
     "Error, invalid health argument (must be from 0 to 100)."},
    {"armor", FArmorTypes, SetArmor, "Error, you must provide 1 argument to armor/armor_machine (armor amount).",
     "Error, you can't mix armor with 2 angles.",
     "Error, first you need to set waypoint type accordingly (armor/armor_machine).",
     "Error, invalid armor argument (must be from 0 to 100)."},
};

// Returns null for a word that is not in the table, which lets the argument command go on to its
// next branch. The word itself must not be null, since strcmp reads it; the caller turns a null
// word into an empty one first.
const CAmountWord* FindAmountWord(const char* szWord)
{
    for (const CAmountWord& cWord : aAmountWords)
        if (std::strcmp(szWord, cWord.szWord) == 0)
            return &cWord;
    return nullptr;
}

// Types that may not share one waypoint because their argument fields overlap.
bool CanMixWaypointTypes(int iFlags)
{
    // First rule: a type that stores an angle cannot share a waypoint with weapon or ammo, for
    // example camper with ammo. FWaypointSeeButton is not in this set, so it does not trigger the
    // rule.
    const int FFirstAngleNoSeeButton =
        FWaypointCamper | FWaypointSniper | FWaypointHealthMachine | FWaypointArmorMachine | FWaypointButton;
    if ((iFlags & FFirstAngleNoSeeButton) && (iFlags & FWeaponTypes))
        return false;
    // Second rule: two angles leave no room for a weapon, ammo, health or armor value. Sniper with
    // health is refused, while sniper with health_machine passes, because the machine types are
    // not in this mask.
    if ((iFlags & FSecondAngleTypes) && (iFlags & (FWeaponTypes | FWaypointArmor | FWaypointHealth)))
        return false;
    return true;
}

// The joined words without blanks at the ends (an owning string).
kest::string JoinedName(int argc, const char** argv)
{
    // Joining first and trimming afterwards removes blanks only at the outer ends; blanks between
    // the words stay, so an area name can consist of several words.
    kest::string sName = CConsoleCommand::JoinWords(argc, argv);
    kest::trim(sName);
    return sName;
}
// The union of the flags the words name, or -1 with szBad set to the first word that names none.
int FlagsOfWords(int argc, const char** argv, const kest::string* aTable, int iCount, const char*& szBad)
{
    // Three outcomes for the caller: a positive union, 0 when no words were given, and -1 for an
    // unknown word. The add-type commands report the last two with different messages.
    int iUnion = 0;
    for (int i = 0; i < argc; ++i)
    {
        const char* szWord = argv[i] ? argv[i] : "";
        int iFlags = kest::flags_of(kest::string(szWord), aTable, iCount);
        if (iFlags < 0)
        {
            // szBad points into argv or at an empty literal, so it can be printed for as long as
            // the caller's argv is valid. It is left untouched on success.
            szBad = szWord;
            return -1;
        }
        iUnion |= iFlags;
    }
    return iUnion;
}
} // namespace

//------------------------------------------------------------------------------------------------------
TCommandResult CWaypointEditingContainer::Execute(CClient* pClient, int argc, const char** argv)
{
    // The child is looked up before anything runs, because the decision to record depends on which
    // command it is. With no words, or with a word that names no child, the base class deals with
    // the call and no history step is opened.
    const CConsoleCommand* pCommand = argc >= 1 && argv ? Find(argv[0]) : nullptr;
    if (pCommand == nullptr || m_aUnrecorded.find(pCommand) >= 0)
        return CConsoleCommandContainer::Execute(pClient, argc, argv);
    // Begin must come before the child touches the graph and End after it, so that the two enclose
    // the whole change. End is reached for a failed child as well, so a refused command does not
    // leave a step open.
    CWaypointHistory::Begin();
    TCommandResult iResult = CConsoleCommandContainer::Execute(pClient, argc, argv);
    kest::string_buffer sDescription;
    // Labels the step with the container's name and the words as typed, for example "waypoint area
    // set hall" for that command.
    sDescription.append(m_sName).append(' ').append(JoinWords(argc, argv));
    CWaypointHistory::End(sDescription.c_str());
    return iResult;
}

void CWaypointEditingContainer::AddUnrecorded(CConsoleCommand* pCommand)
{
    // The same pointer goes into the container and into m_aUnrecorded. Execute compares the
    // pointer that Find returns with this list, so a command that was only put in the list would
    // not be found, and one that was only added would be recorded.
    Add(pCommand);
    m_aUnrecorded.push_back(pCommand);
}

//------------------------------------------------------------------------------------------------------
CWaypointHistoryCommand::CWaypointHistoryCommand(const char* szName, const char* szShortHelp, bool bRedo)
    : CConsoleCommand(szName, FCommandAccessWaypoint, szShortHelp), m_bRedo(bRedo)
{
}

// Shared by undo and redo; m_bRedo picks the direction and the texts. CWaypointHistory restores
// the graph, and this method then brings players and items into line with it.
TCommandResult CWaypointHistoryCommand::Execute(CClient* pClient, int argc, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // Words are refused and not ignored, so that something like "undo 3" does not quietly undo a
    // single step.
    if (argc > 0)
        return Fail(pClient, ELogLevelWarning, "Error, this command takes no arguments.");
    kest::string sDescription;
    bool bCountChanged = false;
    bool bDone = m_bRedo ? CWaypointHistory::Redo(sDescription, bCountChanged)
                         : CWaypointHistory::Undo(sDescription, bCountChanged);
    if (!bDone)
        return Fail(pClient, ELogLevelWarning, m_bRedo ? "Error, nothing to redo." : "Error, nothing to undo.");
    // Ids held by players are positions in the waypoint list, so they are rechecked only when the
    // list changed its length. Undoing a type or area change, for example, leaves the bots on
    // their routes. The items are recomputed after the graph is in its final state.
    if (bCountChanged)
    {
        CheckWaypoints();
        CItems::RecomputeWaypoints();
    }
    if (m_bRedo)
        TVX_LOG(ELogLevelInfo, pClient, "Redid '%s' (%d more to redo).", sDescription.c_str(),
                CWaypointHistory::RedoSteps());
    else
        TVX_LOG(ELogLevelInfo, pClient, "Undid '%s' (%d more to undo).", sDescription.c_str(),
                CWaypointHistory::UndoSteps());
    return ECommandOk;
}

// Undo and redo differ only in their name, their help text and the flag given to the base class;
// the work is done in CWaypointHistoryCommand::Execute.
CWaypointUndoCommand::CWaypointUndoCommand()
    : CWaypointHistoryCommand("undo", "undo the last change of waypoints, paths or areas", false)
{
}

CWaypointRedoCommand::CWaypointRedoCommand()
    : CWaypointHistoryCommand("redo", "redo the last undone change of waypoints, paths or areas", true)
{
}

//------------------------------------------------------------------------------------------------------
CWaypointAddTypeCommand::CWaypointAddTypeCommand()
    : CConsoleCommand("addtype", FCommandAccessWaypoint,
                      "add type to waypoint",
                      ListHelp("Can be mix of: ", aWaypointFlagNames, iWaypointFlagNamesCount).c_str())
{
}

TCommandResult CWaypointAddTypeCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int id = pClient->m_iCurrentWaypoint;
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning, "Error, no waypoint nearby to add type (move closer to waypoint).");

    // Starts as an empty text so that it can always be printed, even though FlagsOfWords sets it
    // only when it fails.
    const char* szBad = "";
    int iAdded = FlagsOfWords(argc, argv, aWaypointFlagNames, iWaypointFlagNamesCount, szBad);
    if (iAdded < 0)
    {
        TVX_LOG(ELogLevelError, pClient, "Error, invalid waypoint flag: %s. Can be one of: %s", szBad,
                ListHelp("", aWaypointFlagNames, iWaypointFlagNamesCount).c_str());
        return ECommandFailed;
    }
    // No words give an empty union. This is reported as an error, since adding nothing would
    // otherwise look like a success.
    if (iAdded == 0)
    {
        TVX_LOG(ELogLevelError, pClient, "Error, specify at least one waypoint type. Can be one of: %s.",
                ListHelp("", aWaypointFlagNames, iWaypointFlagNamesCount).c_str());
        return ECommandFailed;
    }

    CWaypoint& w = CWaypoints::Get(id);
    // The test covers the types the waypoint has already, together with the new ones. Adding
    // "ammo" to a waypoint that is a camper is therefore refused, although "ammo" alone would be
    // fine. Nothing is written before the test passes.
    if (!CanMixWaypointTypes(w.iFlags | iAdded))
        return Fail(pClient, ELogLevelWarning, "Error, you can't mix these waypoint types.");
    w.iFlags = (TWaypointFlags)(w.iFlags | iAdded);
    TVX_LOG(ELogLevelInfo, pClient, "Types %s (%d) added to waypoint %d.",
            kest::flags_text(iAdded, aWaypointFlagNames, iWaypointFlagNamesCount).c_str(), iAdded, id);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaRemoveCommand::CWaypointAreaRemoveCommand()
    : CConsoleCommand("remove", FCommandAccessWaypoint,
                      "delete waypoint area")
{
}

// Deletes an area by its exact name. Waypoints store their area as an index into the area list, so
// removing an entry means correcting the indexes of the waypoints as well.
TCommandResult CWaypointAreaRemoveCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    if (argc < 1)
        return Fail(pClient, ELogLevelWarning, "Error, 1 argument needed.");

    kest::string sName = JoinWords(argc, argv);
    kest::vector<kest::string>& aAreas = CWaypoints::GetAreas();
    // The search starts at 1: entry 0 is the area that waypoints fall back to when theirs is
    // deleted, so it cannot be removed by name.
    for (int j = 1; j < aAreas.size(); ++j)
    {
        if (aAreas[j] != sName)
            continue;
        // Example with areas 0 to 3 and area 2 deleted: waypoints in area 2 go to area 0, those in
        // area 3 now say 2, and those in 0 or 1 stay. This has to go together with the erase
        // below; with only one of the two, waypoints would show up under the wrong area name.
        for (int id = 0; id < CWaypoints::Size(); ++id)
        {
            CWaypoint& w = CWaypoints::Get(id);
            if (w.iAreaId == j)
                w.iAreaId = 0;
            else if (w.iAreaId > j)
                --w.iAreaId;
        }
        aAreas.erase(j);
        TVX_LOG(ELogLevelInfo, pClient, "Deleted area '%s'.", sName.c_str());
        return ECommandOk;
    }
    return Fail(pClient, ELogLevelWarning, "Error, no area with such name.");
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaRenameCommand::CWaypointAreaRenameCommand()
    : CConsoleCommand("rename", FCommandAccessWaypoint,
                      "rename waypoint area")
{
}

// Old and new name arrive as one row of words, with nothing to mark where the first ends, because
// names may contain blanks. The text is joined and compared with the known area names to find the
// split. Waypoints need no change, since they refer to the area by index.
TCommandResult CWaypointAreaRenameCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    if (argc < 2)
        return Fail(pClient, ELogLevelWarning, "Error, 2 arguments needed.");

    kest::string sText = JoinWords(argc, argv);
    kest::vector<kest::string>& aAreas = CWaypoints::GetAreas();
    for (int j = 1; j < aAreas.size(); ++j)
    {
        // The first area in list order whose name begins the text is taken as the old name. Entry
        // 0 is not considered, as the loop starts at 1.
        if (!kest::starts_with(sText, aAreas[j].c_str()))
            continue;
        // What follows the old name is the new one. With an area "hall" and the words "hall main
        // lobby", the rest is " main lobby", which is trimmed to "main lobby". If nothing is left,
        // the rename is refused below.
        kest::string sNew = sText.substr(aAreas[j].size());
        kest::trim(sNew);
        // A name the waypoint file could not hold back would make the saved file unreadable.
        if (sNew.empty() || sNew.size() >= iBufferSize)
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, can't rename '%s' to '%s'.", aAreas[j].c_str(), sNew.c_str());
            return ECommandFailed;
        }
        // Logged before the assignment, because the old name is read from the list entry that the
        // next line overwrites.
        TVX_LOG(ELogLevelInfo, pClient, "Renamed '%s' to '%s'.", aAreas[j].c_str(), sNew.c_str());
        aAreas[j] = sNew.duplicate();
        return ECommandOk;
    }
    return Fail(pClient, ELogLevelWarning, "Error, no area with such name.");
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaSetCommand::CWaypointAreaSetCommand()
    : CConsoleCommand("set", FCommandAccessWaypoint,
                      "set waypoint area")
{
}

// Gives a waypoint an area, or prints its present area when no name follows. A name that is not
// known yet is added to the area list on the way, so areas need no separate create command.
TCommandResult CWaypointAreaSetCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;

    int id = pClient->m_iCurrentWaypoint;
    // A first word that starts with a digit is taken as the waypoint id and removed from the
    // words. "set 12 hall" puts waypoint 12 in "hall", while "set hall" uses the current waypoint.
    // An area name that itself starts with a digit therefore has to follow an explicit id.
    if (argc > 0 && argv[0] && argv[0][0] >= '0' && argv[0][0] <= '9')
    {
        id = ReadInteger(argv[0]);
        --argc;
        ++argv;
    }
    if (!CWaypoints::IsValid(id))
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid waypoint: %d.", id);
        return ECommandFailed;
    }

    CWaypoint& w = CWaypoints::Get(id);
    kest::string sName = JoinedName(argc, argv);
    // Tested after trimming, so a name made only of blanks also counts as no name, and the command
    // prints instead of creating an area.
    if (sName.empty())
    {
        TVX_LOG(ELogLevelInfo, pClient, "Waypoint %d is at area %s (%d).", id, CWaypoints::GetAreaName(w.iAreaId).c_str(),
                w.iAreaId);
        return ECommandOk;
    }

    TAreaId iArea = CWaypoints::GetAreaId(sName);
    if (iArea == iInvalidAreaId)
    {
        // The limit applies only when the name is new; moving a waypoint to an existing area still
        // works with a full list. Testing it before AddAreaName also keeps the two errors apart:
        // once there is room, a refusal is reported as a problem with the name.
        if (CWaypoints::GetAreas().size() >= CWaypoints::iMaxAreas)
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, can't add area '%s': a map can have at most %d areas.",
                    sName.c_str(), CWaypoints::iMaxAreas);
            return ECommandFailed;
        }
        iArea = CWaypoints::AddAreaName(sName);
        if (iArea == iInvalidAreaId)
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, invalid area name (must be shorter than %d characters).",
                    iBufferSize);
            return ECommandFailed;
        }
    }
    // Reached only with a usable area id, either found or just added. The error returns above
    // leave the waypoint in its previous area.
    w.iAreaId = iArea;
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointAreaShowCommand::CWaypointAreaShowCommand()
    : CConsoleCommand("show", FCommandAccessWaypoint,
                      "print all waypoint areas")
{
}

TCommandResult CWaypointAreaShowCommand::Execute(CClient* pClient, int, const char**)
{
    // CheckPlayer is not called here: the list does not depend on the player, and pClient is only
    // passed on to the log. Entry 0 is listed as well, unlike in the remove and rename commands,
    // which skip it.
    kest::string_buffer sList;
    const kest::vector<kest::string>& aAreas = CWaypoints::GetAreas();
    for (int i = 0; i < aAreas.size(); ++i)
    {
        if (i > 0)
            sList.append('\n');
        sList.append("   - ");
        sList.append(aAreas[i]);
    }
    TVX_LOG(ELogLevelInfo, pClient, "Area names:\n%s", sList.c_str());
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointArgumentCommand::CWaypointArgumentCommand()
    : CConsoleCommand("argument", FCommandAccessWaypoint,
                      "set waypoint arguments (angles, ammo count, weapon index/subindex, armor count, health count)")
{
}

// Reads or sets the values packed into the waypoint's single iArgument. Which values it holds
// depends on the waypoint's types, so the type must be set with addtype first. Several settings
// can be given in one call; they are applied together or not at all.
TCommandResult CWaypointArgumentCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int id = pClient->m_iCurrentWaypoint;
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning, "Error, no waypoint nearby (move closer to waypoint).");

    CWaypoint& w = CWaypoints::Get(id);
    // The types stay fixed for the whole command, which changes only the argument, so the checks
    // below can rely on this copy.
    const TWaypointFlags F = w.iFlags;

    if (argc == 0)
    {
        // The tests are independent and not an else chain, because one waypoint can hold several
        // values. A health machine prints its health and angle 1; a sniper prints angle 1 and
        // angle 2. An ammo waypoint prints a weapon line too, since its ammo belongs to a weapon.
        if (F & FWeaponTypes)
        {
            int iIndex, iSubIndex;
            GetWeapon(w.iArgument, iIndex, iSubIndex);
            TVX_LOG(ELogLevelInfo, pClient, "Weapon index %d, subindex %d.", iIndex, iSubIndex);
        }
        if (F & FWaypointAmmo)
        {
            bool bSecondary;
            int iAmmo = GetAmmo(w.iArgument, bSecondary);
            TVX_LOG(ELogLevelInfo, pClient, "Weapon ammo %d, secondary %s.", iAmmo, bSecondary ? "yes" : "no");
        }
        if (F & FHealthTypes)
            TVX_LOG(ELogLevelInfo, pClient, "Health %d.", GetHealth(w.iArgument));
        if (F & FArmorTypes)
            TVX_LOG(ELogLevelInfo, pClient, "Armor %d.", GetArmor(w.iArgument));
        if (F & FButtonTypes)
            TVX_LOG(ELogLevelInfo, pClient, "Button %d.", GetButton(w.iArgument));
        QAngle a;
        if (F & FFirstAngleTypes)
        {
            GetFirstAngle(w.iArgument, a);
            TVX_LOG(ELogLevelInfo, pClient, "Angle 1 (pitch, yaw): (%.0f, %.0f).", a.x, a.y);
        }
        if (F & FSecondAngleTypes)
        {
            GetSecondAngle(w.iArgument, a);
            TVX_LOG(ELogLevelInfo, pClient, "Angle 2 (pitch, yaw): (%.0f, %.0f).", a.x, a.y);
        }
        return ECommandOk;
    }

    // "help" counts only as the first word. Further along it reaches the last branch of the loop
    // and is refused as an invalid argument.
    if (argv[0] && std::strcmp(argv[0], "help") == 0)
    {
        TVX_LOG(ELogLevelInfo, pClient, "You can mix next arguments:");
        TVX_LOG(ELogLevelInfo, pClient, " - 'weapon' number1 number2: set weapon index/subindex (for ammo and/or weapon)");
        TVX_LOG(ELogLevelInfo, pClient, " - 'health' number: set health amount (also for health machine, 30 by default)");
        TVX_LOG(ELogLevelInfo, pClient, " - 'armor' number: set armor amount (also for armor machine, 30 by default)");
        TVX_LOG(ELogLevelInfo, pClient,
                " - 'first_angle': set your current angles as waypoint first angles (camper, sniper, machines)");
        TVX_LOG(ELogLevelInfo, pClient, " - 'second_angle': set your current angles as second angles (camper, sniper)");
        return ECommandOk;
    }

    // Stays at zero for a player without player info, so the angle words then store straight
    // ahead.
    QAngle angClient(0.0f, 0.0f, 0.0f);
    if (pClient->GetPlayerInfo())
        angClient = pClient->GetPlayerInfo()->GetLastUserCommand().viewangles;
    // The client sends its view: angles that are no numbers, or endless, count as straight ahead.
    angClient.x = std::isfinite(angClient.x) ? AngleNormalize(angClient.x) : 0.0f;
    // AngleNormalize brings a finite angle into the range -180 to 180, for example 350 to -10, so
    // the yaw needs no range check of its own later on.
    angClient.y = std::isfinite(angClient.y) ? AngleNormalize(angClient.y) : 0.0f;
    TVX_ASSERT(-90.0f <= angClient.x && angClient.x <= 90.0f);
    // The casts cut off the fraction towards zero, so -10.7 becomes -10. They need finite input,
    // because converting a NaN or an infinity to int is undefined.
    const int iPitch = (int)angClient.x, iYaw = (int)angClient.y;

    // The words work on a copy, which is stored after the loop. If "weapon 3 1" is fine but a
    // later word is wrong, the return leaves the waypoint's argument as it was.
    int iArgument = w.iArgument;
    for (int i = 0; i < argc; ++i)
    {
        const char* szWord = argv[i] ? argv[i] : "";
        // Each branch tests this before it reads its values and then moves i past them. In "weapon
        // 3 1 health 50", i is 0 and iMore is 4 at "weapon"; adding 2, and 1 from the loop, brings
        // i to 3, where "health" has iMore 1, just enough for its amount.
        const int iMore = argc - 1 - i; // words after this one
        if (std::strcmp(szWord, "weapon") == 0)
        {
            if (iMore < 2)
                return Fail(pClient, ELogLevelWarning,
                            "Error, you must provide 2 arguments for weapon (index and subindex).");
            // The angle check comes before the type check, so a camper waypoint is told about the
            // conflict and not advised to add a weapon type, which addtype would refuse.
            if (F & FFirstAngleTypes)
                return Fail(pClient, ELogLevelWarning, "Error, you can't mix weapon/ammo with angles.");
            if (!(F & FWeaponTypes))
                return Fail(pClient, ELogLevelWarning,
                            "Error, first you need to set waypoint type accordingly (weapon/ammo).");
            int iIndex = ReadInteger(argv[i + 1]), iSubIndex = ReadInteger(argv[i + 2]);
            if (iIndex < 0 || iIndex > 15 || iSubIndex < 0 || iSubIndex > 15)
                return Fail(pClient, ELogLevelWarning, "Error, invalid weapon arguments (must be from 0 to 15).");
            SetWeapon(iArgument, iIndex, iSubIndex);
            i += 2;
        }
        else if (std::strcmp(szWord, "ammo") == 0)
        {
            if (iMore < 2)
                return Fail(pClient, ELogLevelWarning,
                            "Error, you must provide 2 arguments to ammo (ammo amount and 0=primary/1=secondary).");
            if (F & FFirstAngleTypes)
                return Fail(pClient, ELogLevelWarning, "Error, you can't mix weapon/ammo with angles.");
            // Stricter than the "weapon" word: a weapon type alone is not enough here, the
            // waypoint must have the ammo type itself.
            if (!(F & FWaypointAmmo))
                return Fail(pClient, ELogLevelWarning, "Error, first you need to set waypoint type accordingly (ammo).");
            int iAmmo = ReadInteger(argv[i + 1]), iSecondary = ReadInteger(argv[i + 2]);
            if (iAmmo < 0 || iAmmo > 127 || (iSecondary != 0 && iSecondary != 1))
                return Fail(pClient, ELogLevelWarning, "Error, invalid ammo arguments (must be 0 .. 127 / 0 .. 1).");
            SetAmmo(iArgument, iAmmo, iSecondary != 0);
            i += 2;
        }
        else if (const CAmountWord* pAmount = FindAmountWord(szWord))
        {
            // "health" and "armor": one amount from 0 to 100 for a waypoint of the matching type.
            if (iMore < 1)
                return Fail(pClient, ELogLevelWarning, pAmount->szMissing);
            if (F & FSecondAngleTypes)
                return Fail(pClient, ELogLevelWarning, pAmount->szMixed);
            if (!(F & pAmount->iTypes))
                return Fail(pClient, ELogLevelWarning, pAmount->szWrongType);
            int iAmount = ReadInteger(argv[i + 1]);
            if (iAmount < 0 || iAmount > 100)
                return Fail(pClient, ELogLevelWarning, pAmount->szInvalid);
            pAmount->pfnSet(iArgument, iAmount);
            i += 1;
        }
        else if (std::strcmp(szWord, "button") == 0)
        {
            if (iMore < 1)
                return Fail(pClient, ELogLevelWarning, "Error, you must provide 1 argument to button (button index).");
            if (F & FSecondAngleTypes)
                return Fail(pClient, ELogLevelWarning, "Error, you can't mix button with 2 angles.");
            if (!(F & FButtonTypes))
                return Fail(pClient, ELogLevelWarning,
                            "Error, first you need to set waypoint type accordingly (button/see_button).");
            // Button numbers count from 1 up to the number of buttons known on the map now. With 3
            // buttons, 1 to 3 pass; with none, every number is refused.
            int iButtons = CItems::GetItems(EEntityTypeButton).size();
            int iButton = ReadInteger(argv[i + 1]);
            if (iButton < 1 || iButton > iButtons)
            {
                TVX_LOG(ELogLevelWarning, pClient, "Error, invalid button argument (must be from 1 to %d).", iButtons);
                return ECommandFailed;
            }
            SetButton(iArgument, iButton);
            i += 1;
        }
        else if (std::strcmp(szWord, "first_angle") == 0)
        {
            if (F & FWeaponTypes)
                return Fail(pClient, ELogLevelWarning, "Error, you can't mix weapon/ammo with angles.");
            if (!(F & FFirstAngleTypes))
                return Fail(pClient, ELogLevelWarning, "Error, first you need to set waypoint type accordingly "
                                                       "(camper/sniper/armor_machine/health_machine).");
            // Pitch is the angle that needs a check, because a player can look further up or down
            // than the accepted -64 to 63: a pitch of 80 is refused. The test runs only for the
            // angle words, so setting a weapon or an amount works whatever the view.
            if (iPitch < -64 || iPitch > 63)
                return Fail(pClient, ELogLevelWarning, "Error, up/down angle (pitch) must be from -64 to 63.");
            SetFirstAngle(iArgument, iPitch, iYaw);
        }
        else if (std::strcmp(szWord, "second_angle") == 0)
        {
            // The plain health and armor types are excluded here but not for "first_angle": it is
            // the second angle that cannot be stored beside them.
            if (F & (FWeaponTypes | FWaypointHealth | FWaypointArmor))
                return Fail(pClient, ELogLevelWarning, "Error, you can't mix weapon/ammo/health/armor with two angles.");
            if (!(F & FSecondAngleTypes))
                return Fail(pClient, ELogLevelWarning,
                            "Error, first you need to set waypoint type accordingly (camper/sniper).");
            if (iPitch < -64 || iPitch > 63)
                return Fail(pClient, ELogLevelWarning, "Error, up/down angle (pitch) must be from -64 to 63.");
            SetSecondAngle(iArgument, iPitch, iYaw);
        }
        else
        {
            TVX_LOG(ELogLevelWarning, pClient, "Error, invalid argument %s.", szWord);
            return ECommandFailed;
        }
    }
    // The only write to the waypoint in this command, reached once all words have been accepted.
    w.iArgument = iArgument;
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointAutoCreateCommand::CWaypointAutoCreateCommand()
    : CConsoleCommand("autocreate", FCommandAccessWaypoint,
                      "automatically create new waypoints ('off' - disable, 'on' - enable)",
                      "Waypoint will be added when player goes too far from current one.")
{
}

TCommandResult CWaypointAutoCreateCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // SetSwitch writes straight into the player's own setting, so each player turns this on or off
    // for themselves.
    if (!SetSwitch(pClient, argc, argv, pClient->bAutoCreateWaypoints))
        return ECommandFailed;
    TVX_LOG(ELogLevelInfo, pClient, "%s",
            pClient->bAutoCreateWaypoints ? "Auto create waypoints is on." : "Auto create waypoints is off.");
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointClearCommand::CWaypointClearCommand()
    : CConsoleCommand("clear", FCommandAccessWaypoint,
                      "delete all waypoints")
{
}

TCommandResult CWaypointClearCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // Players let go of their ids while the old graph still exists, so nobody holds an id into the
    // emptied list. The items are recomputed last, because they have to match the graph after
    // Clear.
    ForgetWaypoints();
    CWaypoints::Clear();
    CItems::RecomputeWaypoints();
    TVX_LOG(ELogLevelInfo, pClient, "All waypoints deleted.");
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointCreateCommand::CWaypointCreateCommand()
    : CConsoleCommand("create", FCommandAccessWaypoint,
                      "create new waypoint at current player's position")
{
}

// Adds a waypoint at the player's head position, makes it the current one and may link it to
// others. A path command typed next therefore starts from the new waypoint.
TCommandResult CWaypointCreateCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    if (!pClient->IsAlive())
        return Fail(pClient, ELogLevelWarning,
                    "Error, you need to be alive to create waypoints (bots can't just fly around you know).");

    int id = CWaypoints::Add(pClient->GetHead());
    pClient->m_iCurrentWaypoint = id;
    bool bCrouched = CWaypoints::IsPlayerCrouched(pClient);
    // Three cases: with automatic paths on, the new waypoint is linked by CreateAutoPaths; with
    // them off, it is linked with the destination waypoint if that is valid; otherwise it stays
    // without paths until some are made by hand. The crouched state is passed along for the new
    // paths.
    if (pClient->bAutoCreatePaths)
        CWaypoints::CreateAutoPaths(id, bCrouched);
    else if (CWaypoints::IsValid(pClient->iDestinationWaypoint))
        CWaypoints::CreatePathsWithAutoFlags(pClient->iDestinationWaypoint, id, bCrouched);
    TVX_LOG(ELogLevelInfo, pClient, "Waypoint %d added.", id);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointDestinationCommand::CWaypointDestinationCommand()
    : CConsoleCommand("destination", FCommandAccessNone,
                      "set given or current waypoint as path 'destination'")
{
}

// Stores the second end for path commands in the player; the graph itself is not changed. The path
// commands go from the current waypoint to this one when no ids are typed.
TCommandResult CWaypointDestinationCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int id = OptionalWaypoint(argc, argv, pClient->m_iCurrentWaypoint);
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning, "Error, invalid given or current waypoint (move closer to waypoint).");
    pClient->iDestinationWaypoint = id;
    TVX_LOG(ELogLevelInfo, pClient, "Path 'destination' is waypoint %d.", id);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointDrawFlagCommand::CWaypointDrawFlagCommand()
    : CConsoleCommand("drawtype", FCommandAccessWaypoint,
                      "defines how to draw waypoint",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aDrawTypeNames, iWaypointDrawTypeNamesCount).c_str())
{
    static const char* const aWords[] = {"none", "line", "beam", "box", "text", "all"};
    for (const char* szWord : aWords)
        m_aCompletions.push_back(kest::string(szWord));
}

TCommandResult CWaypointDrawFlagCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // ExecuteDrawFlags does the work for waypoints and for paths; what differs is passed in: the
    // texts and settings here, and the player's flag field, the name count and the "all" mask in
    // the call.
    static const CDrawFlagTexts cTexts = {"Waypoint draw flags: %s.", "Waypoints drawing is %s.",
                                          "Error, invalid draw flag(s). Can be 'none' / 'all' / 'next' or mix of: %s",
                                          false, false, ELogLevelError};
    return ExecuteDrawFlags(pClient, argc, argv, pClient->iWaypointDrawFlags, aDrawTypeNames,
                            iWaypointDrawTypeNamesCount, FWaypointDrawAll, cTexts);
}

//------------------------------------------------------------------------------------------------------
CWaypointInfoCommand::CWaypointInfoCommand()
    : CConsoleCommand("info", FCommandAccessNone,
                      "display info of current waypoint at console")
{
}

// Only reads the waypoint, so a constant reference is enough. The id may be given as a word, which
// allows a look at a waypoint that is not the current one.
TCommandResult CWaypointInfoCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int id = OptionalWaypoint(argc, argv, pClient->m_iCurrentWaypoint);
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning, "Error, no waypoint nearby (move closer to waypoint).");
    const CWaypoint& w = CWaypoints::Get(id);
    TVX_LOG(ELogLevelInfo, pClient, "Waypoint id %d: flags %s", id,
            kest::flags_text(w.iFlags, aWaypointFlagNames, iWaypointFlagNamesCount).c_str());
    TVX_LOG(ELogLevelInfo, pClient, "Origin: %.0f %.0f %.0f", w.vOrigin.x, w.vOrigin.y, w.vOrigin.z);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointLoadCommand::CWaypointLoadCommand()
    : CConsoleCommand("load", FCommandAccessWaypoint,
                      "load waypoints")
{
}

TCommandResult CWaypointLoadCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // A generation still running would replace the graph loaded now.
    if (CWaypointGenerator::Stop())
        TVX_LOG(ELogLevelInfo, pClient, "Waypoint generation stopped.");
    // Loading replaces the graph (also when it fails): no player may keep an id of the old one.
    ForgetWaypoints();
    // The result is kept and looked at only after the items are recomputed, because a failed load
    // also leaves a different graph behind.
    bool bLoaded = CWaypoints::Load();
    CItems::RecomputeWaypoints();
    if (!bLoaded)
    {
        TVX_LOG(ELogLevelError, pClient, "Error, could not load waypoints for %s.",
                CTarvexPlugin::instance ? CTarvexPlugin::instance->sMapName.c_str() : "");
        return ECommandFailed;
    }
    TVX_LOG(ELogLevelInfo, pClient, "%d waypoints loaded.", CWaypoints::Size());
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointMoveCommand::CWaypointMoveCommand()
    : CConsoleCommand("move", FCommandAccessWaypoint,
                      "moves destination or given waypoint to current player's position")
{
}

// Moves a waypoint to the player's head position or to a typed point. Ids and paths stay attached
// to the waypoint, so nothing held by players needs correcting here.
TCommandResult CWaypointMoveCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;

    // Without an id the destination waypoint is moved, not the current one as in the remove and
    // info commands.
    int id = pClient->iDestinationWaypoint;
    const char** aCoordinates = nullptr;
    // The number of words decides their meaning: none moves the destination here, "12" moves
    // waypoint 12 here, "10 20 30" moves the destination to that point, and "12 10 20 30" moves
    // waypoint 12 there. Two words, or more than four, are refused.
    switch (argc)
    {
    case 0:
        break;
    case 1:
        id = ReadInteger(argv[0]);
        break;
    case 3:
        aCoordinates = argv;
        break;
    case 4:
        id = ReadInteger(argv[0]);
        aCoordinates = argv + 1;
        break;
    default:
        return Fail(pClient, ELogLevelWarning,
                    "Error, invalid arguments count, must be 1 or 3/4 (with given point x/y/z).");
    }
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning, "Error, invalid given or destination waypoint.");

    Vector vPoint = pClient->GetHead();
    if (aCoordinates)
    {
        int aValues[3];
        for (int i = 0; i < 3; ++i)
        {
            // The range is tested only after the word was read successfully, since aValues[i] has
            // no value before that. Both limits themselves are allowed.
            if (!kest::whole_number(aCoordinates[i], aValues[i]) || aValues[i] < -iMapCoordinateLimit ||
                aValues[i] > iMapCoordinateLimit)
            {
                TVX_LOG(ELogLevelWarning, pClient, "Error, invalid coordinate %s (must be a whole number from %d to %d).",
                        aCoordinates[i] ? aCoordinates[i] : "", -iMapCoordinateLimit, iMapCoordinateLimit);
                return ECommandFailed;
            }
        }
        vPoint = Vector((float)aValues[0], (float)aValues[1], (float)aValues[2]);
    }
    // Reached only when all three coordinates passed, so a bad third value does not leave the
    // waypoint partly moved.
    CWaypoints::Move(id, vPoint);
    TVX_LOG(ELogLevelInfo, pClient, "Set new position for waypoint %d (%d, %d, %d).", id, (int)vPoint.x, (int)vPoint.y,
            (int)vPoint.z);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointRemoveCommand::CWaypointRemoveCommand()
    : CConsoleCommand("remove", FCommandAccessWaypoint,
                      "delete given or current waypoint")
{
}

TCommandResult CWaypointRemoveCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int id = OptionalWaypoint(argc, argv, pClient->m_iCurrentWaypoint);
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning,
                    "Error, invalid given or current waypoint (move closer to some waypoint).");

    // Removing a waypoint shifts the ids above it down by one, so the loop below must follow at
    // once and use the removed id to correct what players hold.
    CWaypoints::Remove(id);
    TVX_LOG(ELogLevelInfo, pClient, "Waypoint %d deleted.", id);
    for (int i = 0; i < CPlayers::Size(); ++i)
    {
        CPlayer* pPlayer = CPlayers::Get(i).get();
        if (pPlayer == nullptr)
            continue;
        if (pPlayer->IsBot())
        {
            // A bot just loses its current and next waypoint. Humans have their ids renumbered
            // instead, so that they can keep editing around the waypoints they had chosen.
            pPlayer->m_iCurrentWaypoint = -1;
            pPlayer->m_iNextWaypoint = -1;
        }
        else
        {
            CClient* pHuman = static_cast<CClient*>(pPlayer);
            pHuman->m_iCurrentWaypoint = RenumberedWaypoint(pHuman->m_iCurrentWaypoint, id);
            pHuman->iDestinationWaypoint = RenumberedWaypoint(pHuman->iDestinationWaypoint, id);
        }
    }
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointRemoveTypeCommand::CWaypointRemoveTypeCommand()
    : CConsoleCommand("removetype", FCommandAccessWaypoint,
                      "remove all waypoint types")
{
}

TCommandResult CWaypointRemoveTypeCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int id = OptionalWaypoint(argc, argv, pClient->m_iCurrentWaypoint);
    if (!CWaypoints::IsValid(id))
        return Fail(pClient, ELogLevelWarning, "Error, no waypoint nearby to remove type (move closer to waypoint).");
    // Clears the flags and nothing else; iArgument keeps its value. With no types left, the
    // argument command prints nothing for this waypoint.
    CWaypoints::Get(id).iFlags = FWaypointNone;
    TVX_LOG(ELogLevelInfo, pClient, "Waypoint %d has no type now.", id);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointResetCommand::CWaypointResetCommand()
    : CConsoleCommand("reset", FCommandAccessNone,
                      "reset current waypoint to nearest")
{
}

TCommandResult CWaypointResetCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // The result is stored as returned. The commands that use the current waypoint test it with
    // IsValid first, so a search without a match makes them report an error.
    pClient->m_iCurrentWaypoint = CWaypoints::GetNearestWaypoint(pClient->GetHead(), nullptr, true, 256.0f);
    TVX_LOG(ELogLevelInfo, pClient, "Current waypoint %d.", pClient->m_iCurrentWaypoint);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CWaypointSaveCommand::CWaypointSaveCommand()
    : CConsoleCommand("save", FCommandAccessWaypoint,
                      "save waypoints")
{
}

TCommandResult CWaypointSaveCommand::Execute(CClient* pClient, int, const char**)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // Saving does not change the graph, so neither players nor items have to be adjusted.
    if (!CWaypoints::Save())
        return Fail(pClient, ELogLevelWarning, "Error, could not save waypoints.");
    TVX_LOG(ELogLevelInfo, pClient, "%d waypoints saved.", CWaypoints::Size());
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathAutoCreateCommand::CPathAutoCreateCommand()
    : CConsoleCommand("autocreate", FCommandAccessWaypoint,
                      "enable auto path creation for new waypoints ('off' - disable, 'on' - enable)",
                      "If disabled, only path from 'destination' to new waypoint will be added")
{
}

TCommandResult CPathAutoCreateCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // CWaypointCreateCommand reads this setting when it links a new waypoint; paths that exist
    // already are not affected by switching it.
    if (!SetSwitch(pClient, argc, argv, pClient->bAutoCreatePaths))
        return ECommandFailed;
    TVX_LOG(ELogLevelInfo, pClient, "Waypoint's auto paths creation is: %s.",
            kest::bool_text(pClient->bAutoCreatePaths).c_str());
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathAddTypeCommand::CPathAddTypeCommand()
    : CConsoleCommand("addtype", FCommandAccessWaypoint,
                      "add path type (from current waypoint to 'destination').",
                      ListHelp("Can be mix of: ", aPathFlagNames, iPathFlagNamesCount).c_str())
{
}

TCommandResult CPathAddTypeCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // The ends always come from the player here, because the words of this command are flag names.
    // Both ends are tested separately so that the message can say which one is missing.
    int iFrom = pClient->m_iCurrentWaypoint, iTo = pClient->iDestinationWaypoint;
    if (!CWaypoints::IsValid(iFrom))
        return Fail(pClient, ELogLevelWarning, "Error, no waypoint nearby (move closer to waypoint).");
    if (!CWaypoints::IsValid(iTo))
        return Fail(pClient, ELogLevelWarning, "Error, you need to set 'destination' waypoint first.");

    const char* szBad = "";
    int iAdded = FlagsOfWords(argc, argv, aPathFlagNames, iPathFlagNamesCount, szBad);
    if (iAdded < 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, invalid path flag: %s. Can be one of: %s", szBad,
                ListHelp("", aPathFlagNames, iPathFlagNamesCount).c_str());
        return ECommandFailed;
    }
    if (iAdded == 0)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, at least one path flag is needed. Can be one of: %s",
                ListHelp("", aPathFlagNames, iPathFlagNamesCount).c_str());
        return ECommandFailed;
    }
    // Looked up only after the words were accepted, so a wrong flag name is reported first. Valid
    // ends do not mean that a path exists between them, hence the null test before the flags are
    // changed.
    CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iTo);
    if (pPath == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no path from %d to %d.", iFrom, iTo);
        return ECommandFailed;
    }
    // New flags are added to those the path has; flags can only be taken away together, with the
    // removetype command.
    pPath->iFlags = (TPathFlags)(pPath->iFlags | iAdded);
    TVX_LOG(ELogLevelInfo, pClient, "Added path types %s (path from %d to %d).",
            kest::flags_text(iAdded, aPathFlagNames, iPathFlagNamesCount).c_str(), iFrom, iTo);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathArgumentCommand::CPathArgumentCommand()
    : CConsoleCommand("argument", FCommandAccessWaypoint,
                      "set path arguments.",
                      "First parameter is time to wait before action, and second is action duration.")
{
}

// Prints or sets the two times of a path, both in tenths of a second. They share the path's
// iArgument: the wait before the action is in the low byte, the duration in the byte above it.
TCommandResult CPathArgumentCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int iFrom = pClient->m_iCurrentWaypoint, iTo = pClient->iDestinationWaypoint;
    if (!CWaypoints::IsValid(iFrom) || !CWaypoints::IsValid(iTo))
        return Fail(pClient, ELogLevelWarning, "Error, invalid current or 'destination' waypoints.");
    CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iTo);
    if (pPath == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no path from %d to %d.", iFrom, iTo);
        return ECommandFailed;
    }

    if (argc == 0)
    {
        TVX_LOG(ELogLevelInfo, pClient,
                "Path (from %d to %d) action time %d, action duration %d. Time in deciseconds.", iFrom, iTo,
                pPath->iArgument & 0xFF, pPath->iArgument >> 8);
        return ECommandOk;
    }
    // Any number of words other than two turns both values into -1, so the range check below also
    // covers a wrong word count.
    int iTime = argc == 2 ? ReadInteger(argv[0]) : -1;
    int iDuration = argc == 2 ? ReadInteger(argv[1]) : -1;
    if (iTime < 0 || iTime > 255 || iDuration < 0 || iDuration > 255)
        return Fail(pClient, ELogLevelWarning, "Error, invalid parameters, must be from 0 to 256.");
    // A wait of 5 and a duration of 10 give 10 * 256 + 5 = 2565; reading it back, 2565 & 0xFF is 5
    // and 2565 >> 8 is 10. The range check keeps each value within its byte: a wait of 256 would
    // otherwise spill into the duration.
    pPath->iArgument = (unsigned short)((iDuration << 8) | iTime);
    TVX_LOG(ELogLevelInfo, pClient,
            "Set path (from %d to %d) action time %d, action duration %d. Time in deciseconds.", iFrom, iTo, iTime,
            iDuration);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathCreateCommand::CPathCreateCommand()
    : CConsoleCommand("create", FCommandAccessWaypoint,
                      "create path (from current waypoint to 'destination')")
{
}

TCommandResult CPathCreateCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int iFrom, iTo;
    PathEnds(pClient, argc, argv, iFrom, iTo);
    if (!ValidPath(pClient, iFrom, iTo))
        return ECommandFailed;
    // The player's posture at this moment decides the type: crouching while typing the command
    // creates a crouch path. Other types are added afterwards with addtype.
    TPathFlags iFlags = CWaypoints::IsPlayerCrouched(pClient) ? FPathCrouch : FPathNone;
    if (!CWaypoints::CreatePath(iFrom, iTo, 0.0f, iFlags))
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error creating path from %d to %d (exists or too big distance?).", iFrom,
                iTo);
        return ECommandFailed;
    }
    TVX_LOG(ELogLevelInfo, pClient, "Path created: from %d to %d.", iFrom, iTo);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathDrawCommand::CPathDrawCommand()
    : CConsoleCommand("drawtype", FCommandAccessWaypoint,
                      "defines how to draw path",
                      ListHelp("Can be 'none' / 'all' / 'next' or mix of: ", aDrawTypeNames, iPathDrawTypeNamesCount).c_str())
{
}

TCommandResult CPathDrawCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    // Same scheme as the waypoint draw command, with the texts and settings for paths; it changes
    // iPathDrawFlags, so waypoints and paths can be drawn in different ways.
    static const CDrawFlagTexts cTexts = {"Path draw flags: %s.", "Path drawing is %s.",
                                          "Error, invalid draw flag(s). Can be 'none' / 'all' / 'next' or mix of: %s.",
                                          false, true, ELogLevelWarning};
    return ExecuteDrawFlags(pClient, argc, argv, pClient->iPathDrawFlags, aDrawTypeNames, iPathDrawTypeNamesCount,
                            FPathDrawAll, cTexts);
}

//------------------------------------------------------------------------------------------------------
CPathInfoCommand::CPathInfoCommand()
    : CConsoleCommand("info", FCommandAccessWaypoint,
                      "display path info on console (from current waypoint to 'destination')")
{
}

TCommandResult CPathInfoCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int iFrom, iTo;
    PathEnds(pClient, argc, argv, iFrom, iTo);
    if (!ValidPath(pClient, iFrom, iTo))
        return ECommandFailed;
    const CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iTo);
    if (pPath == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no path from %d to %d.", iFrom, iTo);
        return ECommandFailed;
    }
    // With FPathDemo set, the low 15 bits of iFlags hold a demo id and not path types. The return
    // comes before flags_text, which would otherwise translate the id into meaningless type names.
    if (pPath->iFlags & FPathDemo)
    {
        TVX_LOG(ELogLevelInfo, pClient, "Path (from %d to %d) has demo: id %d.", iFrom, iTo, pPath->iFlags & 0x7FFF);
        return ECommandOk;
    }
    TVX_LOG(ELogLevelInfo, pClient, "Path (from %d to %d) has flags: %s.", iFrom, iTo,
            kest::flags_text(pPath->iFlags, aPathFlagNames, iPathFlagNamesCount).c_str());
    // iArgument means different things by type: a door number for door paths, where 0 stands for
    // no door, and the packed wait and duration for crouch, jump and break paths. The door test
    // comes first, so a path with both door and jump prints the door only.
    if (pPath->iFlags & FPathDoor)
    {
        if (pPath->iArgument == 0)
            TVX_LOG(ELogLevelInfo, pClient, "Door not set.");
        else
            TVX_LOG(ELogLevelInfo, pClient, "Door %d.", pPath->iArgument);
    }
    else if (pPath->iFlags & (FPathCrouch | FPathJump | FPathBreak))
        TVX_LOG(ELogLevelInfo, pClient, "Path action time %d, action duration %d. Time in deciseconds.",
                pPath->iArgument & 0xFF, pPath->iArgument >> 8);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathRemoveCommand::CPathRemoveCommand()
    : CConsoleCommand("remove", FCommandAccessWaypoint,
                      "remove path (from current waypoint to 'destination')")
{
}

TCommandResult CPathRemoveCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int iFrom, iTo;
    PathEnds(pClient, argc, argv, iFrom, iTo);
    if (!ValidPath(pClient, iFrom, iTo))
        return ECommandFailed;
    // RemovePath reports whether there was anything to remove, so no separate lookup is needed.
    // Waypoint ids do not change, and the players keep theirs.
    if (!CWaypoints::RemovePath(iFrom, iTo))
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, there is no path from %d to %d.", iFrom, iTo);
        return ECommandFailed;
    }
    TVX_LOG(ELogLevelInfo, pClient, "Path removed: from %d to %d.", iFrom, iTo);
    return ECommandOk;
}

//------------------------------------------------------------------------------------------------------
CPathRemoveTypeCommand::CPathRemoveTypeCommand()
    : CConsoleCommand("removetype", FCommandAccessWaypoint,
                      "remove path type (from current waypoint to 'destination')")
{
}

TCommandResult CPathRemoveTypeCommand::Execute(CClient* pClient, int argc, const char** argv)
{
    if (!CheckPlayer(pClient))
        return ECommandFailed;
    int iFrom, iTo;
    // Unlike addtype, this command has no flag names to read, so its words can name the ends:
    // none, the destination, or both.
    PathEnds(pClient, argc, argv, iFrom, iTo);
    if (!ValidPath(pClient, iFrom, iTo))
        return ECommandFailed;
    CWaypointPath* pPath = CWaypoints::GetPath(iFrom, iTo);
    if (pPath == nullptr)
    {
        TVX_LOG(ELogLevelWarning, pClient, "Error, no path from %d to %d.", iFrom, iTo);
        return ECommandFailed;
    }
    // Drops the types in one go but keeps the path and its iArgument, so the waypoints stay
    // connected.
    pPath->iFlags = FPathNone;
    TVX_LOG(ELogLevelInfo, pClient, "Removed all types for path from %d to %d.", iFrom, iTo);
    return ECommandOk;
}
