// The match report: what every bot did in a run, measured by the server itself where it can see it
// (shots, hits, kills, deaths, positions, the weapons held and owned) and taken from the bots' own debug
// lines on the server console where only the plugin knows it (its enemy, its item trips, routes given up).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sim
{

class CEdicts;
class CPlayer;

class CMatchStats
{
public:
	// One bot of the run, by name (a bot that leaves and comes back under its name goes on in its record).
	struct CBotRecord
	{
		std::string m_sName;
		float m_fInGame = 0.0f;  // seconds connected
		float m_fAlive = 0.0f;
		int m_iKills = 0;
		int m_iDeaths = 0;
		int m_iSuicides = 0;
		int m_iShots = 0;
		int m_iHits = 0;
		std::map<std::string, int> m_aKillsByWeapon;
		int m_iKillsWithBest = 0;
		// Time holding the strongest firearm owned (with ammunition), and time owning some firearm.
		float m_fBestHeld = 0.0f;
		float m_fArmed = 0.0f;
		// Time with an enemy the bot said it fights, and the part of it without a shot in the last second
		// (a reload counts as a shot until it ends).
		float m_fEngaged = 0.0f;
		float m_fEngagedNoFire = 0.0f;
		int m_iEnemySwitches = 0;
		int m_iTrips = 0;
		int m_iTripsThere = 0;
		int m_iTripsMissing = 0;
		int m_iRoutesGivenUp = 0;
		// Health choices in one life that went for another item class than the one before.
		int m_iHealthClassChanges = 0;
		std::string m_sHealthClass;
		float m_fLongestStill = 0.0f;
		// Where and from when the longest stand-still was.
		float m_fLongestStillFrom = 0.0f;
		float m_aLongestStillAt[3] = {0.0f, 0.0f, 0.0f};
		// Shots the bot announced, and those where its clip count differed from the server's.
		int m_iAmmoChecks = 0;
		int m_iAmmoMismatches = 0;

		// Running state.
		bool m_bEngaged = false;
		float m_fLastShot = -100.0f;
		bool m_bStillValid = false;
		float m_fStillSince = 0.0f;
		float m_fStillX = 0.0f, m_fStillY = 0.0f, m_fStillZ = 0.0f;
	};

	// The stats object the game rules and the frame loop report to (null: no report is made).
	static CMatchStats* Active() { return s_pActive; }
	void Activate() { s_pActive = this; }
	~CMatchStats();

	// The game: a shot fired (hit player or null), a death (killer null for the world).
	void Shot(const CPlayer& shooter, const CPlayer* pHit, float fNow);
	void Kill(const CPlayer& victim, const CPlayer* pKiller, const std::string& sWeapon);
	// A reload that keeps the weapon busy until fUntil: an engaged bot reloading counts as firing.
	void Reloaded(const CPlayer& player, float fUntil);
	// After every tick: time in game, alive, stand-still, weapons held, engaged without firing.
	void Tick(CEdicts& edicts, float fNow, float fInterval);
	// Server console text; the bots' debug lines ("[Tarvex] NAME -> ...") are read from it.
	void ConsoleText(const std::string& sText, CEdicts& edicts);

	nlohmann::json Json() const;
	std::string Table() const;
	// JSON to the file and the table beside it (FILE.txt); false when either cannot be written.
	bool Write(const std::string& sFile) const;

	const std::vector<CBotRecord>& Bots() const { return m_aBots; }
	// Strength of an owned weapon at a distance for the report's "best weapon": the inverse of the time
	// the game's figures need to kill a player of full health, 0 out of reach, without ammunition or for
	// weapons that are no firearm.
	static float Strength(const CPlayer& player, const std::string& sWeapon, float fDistance);
	// The strongest firearm the player owns at the distance ("" none).
	static std::string BestWeapon(const CPlayer& player, float fDistance);

	float m_fDuration = 0.0f;
	unsigned m_iSeed = 0;
	std::string m_sMap;

private:
	CBotRecord& Record(const std::string& sName);
	CBotRecord* Find(const std::string& sName);
	void BotLine(const std::string& sName, const std::string& sText, CEdicts& edicts);
	static float NearestEnemyDistance(CEdicts& edicts, const CPlayer& player);

	std::vector<CBotRecord> m_aBots;
	std::string m_sPartialLine;
	static CMatchStats* s_pActive;
};

} // namespace sim
