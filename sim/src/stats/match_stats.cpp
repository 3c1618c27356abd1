/*
 * Collects how well each bot plays during a match and reports it as JSON and as a text table. Data
 * arrives by three routes: the game's events (shots, reloads, kills), a regular Tick that adds up
 * time, and the plugin's console output, which tells what a bot has decided. All three meet in one
 * record per bot name. The engaged flag shows how they work together: console lines set and clear
 * it, a death clears it, and Tick measures the time spent in it against the last shot. Json
 * derives the rates from the records, and Table formats what Json returns.
 */
#include "stats/match_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "entities/edicts.h"
#include "game/player.h"
#include "game/rules.h"

namespace sim
{

// The destructor resets this only when it still points to the object being destroyed, so another
// active instance is left alone.
CMatchStats* CMatchStats::s_pActive = nullptr;

namespace
{
// A shot within this time keeps an engaged bot counted as firing (a slower weapon: its own delay on top).
const float fFiringWindow = 1.0f;
// A bot that stays within this distance of a point stands still.
const float fStillRadius = 32.0f;
// Distance used for the best weapon when no enemy is alive.
const float fNoEnemyDistance = 512.0f;
// A bot's console line has the form "[Tarvex] NAME -> TEXT"; tag and arrow include their spaces,
// so the cut parts need no trimming.
const char szTag[] = "[Tarvex] ";
const char szArrow[] = " -> ";

bool StartsWith(const std::string& s, const char* p) { return s.compare(0, std::strlen(p), p) == 0; }

bool IsFirearm(const CWeaponFigures& w)
{
	// Melee weapons have neither clip nor reserve, the physics weapon fires no bullet; grenades and mines
	// are thrown, not aimed.
	return w.m_iPellets > 0 && (w.m_iClip > 0 || w.m_iMaxReserve > 0) && std::strcmp(w.m_szClass, "weapon_frag") != 0 &&
	       std::strcmp(w.m_szClass, "weapon_slam") != 0;
}

// A zero divisor gives 0, so a bot without shots or kills gets a plain number in the JSON and not
// NaN.
double Share(double a, double b) { return b > 0 ? a / b : 0.0; }
// 6 kills in 180 seconds give 2 per minute.
double PerMinute(double n, double fSeconds) { return fSeconds > 0 ? n * 60.0 / fSeconds : 0.0; }
double Round(double d, int iDigits)
{
	double f = std::pow(10.0, iDigits);
	return std::round(d * f) / f;
}
} // namespace

CMatchStats::~CMatchStats()
{
	if (s_pActive == this)
		s_pActive = nullptr;
}

// Null when no record has that name yet.
CMatchStats::CBotRecord* CMatchStats::Find(const std::string& sName)
{
	for (CBotRecord& r : m_aBots)
		if (r.m_sName == sName)
			return &r;
	return nullptr;
}

// Creates the record on first use. Records go by name, so a bot that comes back under the same
// name continues its old totals.
CMatchStats::CBotRecord& CMatchStats::Record(const std::string& sName)
{
	if (CBotRecord* p = Find(sName))
		return *p;
	m_aBots.emplace_back();
	m_aBots.back().m_sName = sName;
	return m_aBots.back();
}

// Rates a weapon by how quickly it could deal 100 damage if every pellet hit; higher is better. It
// is 0 when the player lacks the weapon, it is no firearm, the distance is beyond its range or no
// rounds are left. With 8 damage, one pellet, a delay of 0.1 and enough rounds in the clip, 13
// shots take 1.2 seconds, which gives 1 / 1.3, about 0.77.
float CMatchStats::Strength(const CPlayer& player, const std::string& sWeapon, float fDistance)
{
	const CWeaponFigures* w = CGameRules::Weapon(sWeapon);
	auto it = player.m_aWeapons.find(sWeapon);
	if (!w || it == player.m_aWeapons.end() || !IsFirearm(*w) || fDistance > w->m_fRange)
		return 0.0f;
	const COwnedWeapon& o = it->second;
	// A weapon without a clip fires from its reserve, so only the reserve counts for it.
	int iRounds = (w->m_iClip > 0 ? o.m_iClip : 0) + o.m_iReserve;
	if (iRounds <= 0)
		return 0.0f;
	// At least 1, since the next line divides by it.
	int iPerShot = std::max(1, w->m_iDamage * w->m_iPellets);
	// Rounds up: 100 damage at 8 per shot needs 13 shots, not 12.
	int iShots = (100 + iPerShot - 1) / iPerShot;
	// The first shot falls at once, so only the pauses between shots count.
	float fTime = (iShots - 1) * w->m_fDelay;
	// Shots beyond the rounds in the clip wait for a reload.
	if (w->m_iClip > 0 && iShots > o.m_iClip)
		fTime += CGameRules::fReloadTime;
	// The added 0.1 keeps the divisor above zero when one shot is enough; such a weapon scores 10.
	return 1.0f / (fTime + 0.1f);
}

// Empty when no weapon scores above 0. On a tie the weapon met first stays, because only a
// strictly higher score replaces it.
std::string CMatchStats::BestWeapon(const CPlayer& player, float fDistance)
{
	std::string sBest;
	float fBest = 0.0f;
	for (const auto& kv : player.m_aWeapons)
	{
		float f = Strength(player, kv.first, fDistance);
		if (f > fBest)
		{
			fBest = f;
			sBest = kv.first;
		}
	}
	return sBest;
}

// Every other active, living player counts as an enemy; teams play no part. Distance is measured
// in a straight line, without regard to walls.
float CMatchStats::NearestEnemyDistance(CEdicts& edicts, const CPlayer& player)
{
	// A negative value marks that nobody has been found yet, as a real distance of 0 is possible.
	float fNearest = -1.0f;
	for (int i = 1; i <= edicts.MaxClients(); ++i)
	{
		CBaseEntity* e = edicts.Entity(i);
		if (!e || e == &player)
			continue;
		CPlayer* p = static_cast<CPlayer*>(e);
		if (!p->m_bActive || p->m_bDead)
			continue;
		float d = p->m_vOrigin.DistTo(player.m_vOrigin);
		if (fNearest < 0 || d < fNearest)
			fNearest = d;
	}
	return fNearest < 0 ? fNoEnemyDistance : fNearest;
}

// Counts shots of bots only. pHit is null for a miss, and hitting oneself is no hit.
void CMatchStats::Shot(const CPlayer& shooter, const CPlayer* pHit, float fNow)
{
	if (!shooter.m_bBot)
		return;
	CBotRecord& r = Record(shooter.m_sName);
	r.m_iShots++;
	if (pHit && pHit != &shooter)
		r.m_iHits++;
	// Tick compares this with the current time to tell whether an engaged bot is firing.
	r.m_fLastShot = fNow;
}

// Moves the last shot to the end of the reload, which may lie in the future, so that an engaged
// bot is not counted as idle while it reloads.
void CMatchStats::Reloaded(const CPlayer& player, float fUntil)
{
	if (player.m_bBot)
		Record(player.m_sName).m_fLastShot = fUntil;
}

// Updates both sides of a death, each only if it is a bot. A death without a killer counts as a
// suicide just like one by the bot's own hand, and neither credits a kill.
void CMatchStats::Kill(const CPlayer& victim, const CPlayer* pKiller, const std::string& sWeapon)
{
	if (victim.m_bBot)
	{
		CBotRecord& r = Record(victim.m_sName);
		r.m_iDeaths++;
		if (!pKiller || pKiller == &victim)
			r.m_iSuicides++;
		// A dead bot fights nobody; its next life starts without an enemy and without a need.
		r.m_bEngaged = false;
		r.m_sHealthClass.clear();
		// The stand-still point belongs to the old life; the next one may start elsewhere.
		r.m_bStillValid = false;
	}
	if (pKiller && pKiller != &victim && pKiller->m_bBot)
	{
		CBotRecord& r = Record(pKiller->m_sName);
		r.m_iKills++;
		r.m_aKillsByWeapon[sWeapon.empty() ? "world" : sWeapon]++;
		// The victim still stands where it died when the rules report the death.
		float fDistance = pKiller->m_vOrigin.DistTo(victim.m_vOrigin);
		// Both strengths are taken at the same distance and with the rounds the killer has now.
		// Comparing strengths instead of names means that a weapon equal to the best also counts
		// as best.
		std::string sBest = BestWeapon(*pKiller, fDistance);
		if (!sBest.empty() && Strength(*pKiller, sWeapon, fDistance) >= Strength(*pKiller, sBest, fDistance))
			r.m_iKillsWithBest++;
	}
}

// Adds fInterval to every total that applies to a bot at this moment, so the interval must be the
// time since the previous call, or the shares and rates drift.
void CMatchStats::Tick(CEdicts& edicts, float fNow, float fInterval)
{
	m_fDuration = fNow;
	for (int i = 1; i <= edicts.MaxClients(); ++i)
	{
		CBaseEntity* e = edicts.Entity(i);
		if (!e)
			continue;
		CPlayer& p = *static_cast<CPlayer*>(e);
		if (!p.m_bBot || !p.m_bConnected)
			continue;
		CBotRecord& r = Record(p.m_sName);
		// Time spent dead counts here, so rates per minute include the wait for a respawn.
		r.m_fInGame += fInterval;
		if (!p.m_bActive || p.m_bDead)
		{
			r.m_bStillValid = false;
			continue;
		}
		r.m_fAlive += fInterval;

		const Vector& o = p.m_vOrigin;
		Vector vStill(r.m_fStillX, r.m_fStillY, r.m_fStillZ);
		// The point is fixed when the bot settles, not moved along with it. A bot that creeps 10
		// units each tick is 40 away after four ticks and starts a new point, though no single
		// step was large.
		if (!r.m_bStillValid || vStill.DistTo(o) > fStillRadius)
		{
			r.m_bStillValid = true;
			r.m_fStillSince = fNow;
			r.m_fStillX = o.x;
			r.m_fStillY = o.y;
			r.m_fStillZ = o.z;
		}
		// Runs while the bot is still standing, so a stand that lasts until the end of the match
		// is recorded too. The start time and place are stored with the length, as the point
		// itself will be overwritten.
		if (fNow - r.m_fStillSince > r.m_fLongestStill)
		{
			r.m_fLongestStill = fNow - r.m_fStillSince;
			r.m_fLongestStillFrom = r.m_fStillSince;
			r.m_aLongestStillAt[0] = r.m_fStillX;
			r.m_aLongestStillAt[1] = r.m_fStillY;
			r.m_aLongestStillAt[2] = r.m_fStillZ;
		}

		std::string sBest = BestWeapon(p, NearestEnemyDistance(edicts, p));
		if (!sBest.empty())
		{
			// Time with at least one usable firearm; it is the divisor for the share of time the
			// best weapon was held.
			r.m_fArmed += fInterval;
			if (p.m_sActiveWeapon == sBest)
				r.m_fBestHeld += fInterval;
		}

		if (r.m_bEngaged)
		{
			r.m_fEngaged += fInterval;
			const CWeaponFigures* w = CGameRules::Weapon(p.m_sActiveWeapon);
			// A weapon with a delay of 0.8 seconds gets 1.8 seconds before its bot counts as not
			// firing; otherwise the pause between two shots of a slow weapon would count.
			float fWindow = fFiringWindow + (w ? w->m_fDelay : 0.0f);
			if (fNow - r.m_fLastShot > fWindow)
				r.m_fEngagedNoFire += fInterval;
		}
	}
}

// Text may arrive in pieces that end anywhere, so it is gathered until a newline completes a line.
// "[Tarvex] Bot1 -> Rou" followed by "te given up" and a newline is handled once, as one line.
void CMatchStats::ConsoleText(const std::string& sText, CEdicts& edicts)
{
	m_sPartialLine += sText;
	size_t iStart = 0, iEnd;
	while ((iEnd = m_sPartialLine.find('\n', iStart)) != std::string::npos)
	{
		std::string sLine = m_sPartialLine.substr(iStart, iEnd - iStart);
		iStart = iEnd + 1;
		if (!StartsWith(sLine, szTag))
			continue;
		// Splits at the first arrow, so a later arrow stays part of the text.
		size_t iArrow = sLine.find(szArrow);
		if (iArrow == std::string::npos)
			continue;
		std::string sName = sLine.substr(std::strlen(szTag), iArrow - std::strlen(szTag));
		BotLine(sName, sLine.substr(iArrow + std::strlen(szArrow)), edicts);
	}
	// Drops the finished lines and keeps the unfinished rest for the next call.
	m_sPartialLine.erase(0, iStart);
}

// Turns one console message into counts. It depends on the plugin's exact wording, so a message
// reworded there goes uncounted here without any error.
void CMatchStats::BotLine(const std::string& sName, const std::string& sText, CEdicts& edicts)
{
	CPlayer* pBot = nullptr;
	for (int i = 1; i <= edicts.MaxClients(); ++i)
	{
		CBaseEntity* e = edicts.Entity(i);
		if (e && static_cast<CPlayer*>(e)->m_bBot && static_cast<CPlayer*>(e)->m_sName == sName)
			pBot = static_cast<CPlayer*>(e);
	}
	// Lines whose name fits no bot on the server are ignored and create no record.
	if (!pBot)
		return;
	CBotRecord& r = Record(sName);

	if (StartsWith(sText, "New enemy "))
	{
		// "New enemy NAME (was OLD)." with OLD empty when the bot had none.
		static const std::string sNone = " (was ).";
		// Searches from the end, because the new enemy's name could itself contain " (was ". "New
		// enemy A (was B)." counts as a switch; "New enemy A (was )." only begins a fight.
		size_t iWas = sText.rfind(" (was ");
		if (iWas != std::string::npos && sText.compare(iWas, std::string::npos, sNone) != 0)
			r.m_iEnemySwitches++;
		// A line that arrives after the bot's death must not start a fight that Kill has just
		// ended.
		r.m_bEngaged = !pBot->m_bDead;
	}
	else if (StartsWith(sText, "Enemy ") && sText.size() > 6 && sText.compare(sText.size() - 6, 6, " lost.") == 0)
		r.m_bEngaged = false;
	else if (StartsWith(sText, "Trip to "))
	{
		// The line without " over: " announces a trip and counts it; the one with it tells the
		// outcome. Endings other than taken, there or missing change no count, so the two outcomes
		// may add up to less than the trips.
		if (sText.find(" over: ") == std::string::npos)
			r.m_iTrips++;
		else if (sText.find(" over: taken.") != std::string::npos || sText.find(" over: there.") != std::string::npos)
			r.m_iTripsThere++;
		else if (sText.find(" over: missing.") != std::string::npos)
			r.m_iTripsMissing++;
	}
	else if (StartsWith(sText, "Route given up"))
		r.m_iRoutesGivenUp++;
	else if (StartsWith(sText, "new task: find health "))
	{
		// "new task: find health CLASS, waypoint ..."
		std::string sClass = sText.substr(std::strlen("new task: find health "));
		// Keeps the text before the comma, or all of it when there is none.
		sClass = sClass.substr(0, sClass.find(','));
		if (!r.m_sHealthClass.empty() && sClass != r.m_sHealthClass)
			r.m_iHealthClassChanges++;
		// Kill clears this, so the first choice in a new life is not counted as a change.
		r.m_sHealthClass = sClass;
	}
	else if (StartsWith(sText, "Shoot "))
	{
		// "Shoot MODE WEAPON, ammo CLIP/EXTRA." : the bot's count before the shot, the server's now.
		char szMode[16] = {}, szWeapon[64] = {};
		int iClip = 0, iExtra = 0;
		// The widths leave room for the terminator in both buffers. The weapon is read up to the
		// comma, and 4 means that every field was found.
		if (std::sscanf(sText.c_str(), "Shoot %15s %63[^,], ammo %d/%d.", szMode, szWeapon, &iClip, &iExtra) == 4 &&
		    std::strcmp(szMode, "primary") == 0)
		{
			const CWeaponFigures* w = CGameRules::Weapon(szWeapon);
			auto it = pBot->m_aWeapons.find(szWeapon);
			// The counts can be compared only while the bot still holds the weapon named and that
			// weapon uses a clip.
			if (w && w->m_iClip > 0 && it != pBot->m_aWeapons.end() && pBot->m_sActiveWeapon == szWeapon)
			{
				r.m_iAmmoChecks++;
				if (it->second.m_iClip != iClip)
					r.m_iAmmoMismatches++;
			}
		}
	}
}

// Builds one entry per bot and the totals of the run. Run rates come from summed counts, not from
// averaging the bots' rates: 1 hit in 2 shots and 10 in 100 give 11 / 102, or 0.108, not 0.3.
nlohmann::json CMatchStats::Json() const
{
	nlohmann::json bots = nlohmann::json::array();
	double fKills = 0, fMinutes = 0, fEngaged = 0, fNoFire = 0, fSwitches = 0, fTrips = 0, fMissing = 0;
	double fKillsBest = 0, fLongest = 0, fShots = 0, fHits = 0;
	int iSilent = 0;
	for (const CBotRecord& r : m_aBots)
	{
		nlohmann::json b;
		b["name"] = r.m_sName;
		b["seconds_in_game"] = Round(r.m_fInGame, 1);
		b["kills"] = r.m_iKills;
		b["deaths"] = r.m_iDeaths;
		b["suicides"] = r.m_iSuicides;
		b["kills_per_minute"] = Round(PerMinute(r.m_iKills, r.m_fInGame), 2);
		b["shots"] = r.m_iShots;
		b["hits"] = r.m_iHits;
		b["hit_rate"] = Round(Share(r.m_iHits, r.m_iShots), 3);
		b["engaged_seconds"] = Round(r.m_fEngaged, 1);
		b["engaged_without_firing"] = Round(Share(r.m_fEngagedNoFire, r.m_fEngaged), 3);
		b["enemy_switches_per_minute"] = Round(PerMinute(r.m_iEnemySwitches, r.m_fInGame), 2);
		b["item_trips"] = r.m_iTrips;
		b["item_trips_item_there"] = r.m_iTripsThere;
		b["item_trips_item_missing"] = r.m_iTripsMissing;
		b["kills_by_weapon"] = r.m_aKillsByWeapon;
		b["kills_with_best_weapon"] = Round(Share(r.m_iKillsWithBest, r.m_iKills), 3);
		b["best_weapon_held"] = Round(Share(r.m_fBestHeld, r.m_fArmed), 3);
		b["longest_stand_still_seconds"] = Round(r.m_fLongestStill, 1);
		b["longest_stand_still_from"] = Round(r.m_fLongestStillFrom, 1);
		b["longest_stand_still_at"] = {Round(r.m_aLongestStillAt[0], 0), Round(r.m_aLongestStillAt[1], 0),
		                               Round(r.m_aLongestStillAt[2], 0)};
		b["routes_given_up"] = r.m_iRoutesGivenUp;
		b["health_class_changes"] = r.m_iHealthClassChanges;
		b["ammo_count_differs"] = Round(Share(r.m_iAmmoMismatches, r.m_iAmmoChecks), 3);
		bots.push_back(b);
		fKills += r.m_iKills;
		// Minutes are summed over the bots: two bots with 600 seconds each make 20 bot-minutes, so
		// 30 kills give 1.5 per bot-minute.
		fMinutes += r.m_fInGame / 60.0;
		fEngaged += r.m_fEngaged;
		fNoFire += r.m_fEngagedNoFire;
		fSwitches += r.m_iEnemySwitches;
		fTrips += r.m_iTrips;
		fMissing += r.m_iTripsMissing;
		fKillsBest += r.m_iKillsWithBest;
		fLongest = std::max(fLongest, (double)r.m_fLongestStill);
		fShots += r.m_iShots;
		fHits += r.m_iHits;
		if (r.m_iShots == 0)
			++iSilent;
	}
	nlohmann::json run;
	run["map"] = m_sMap;
	run["seed"] = m_iSeed;
	run["seconds"] = Round(m_fDuration, 1);
	run["bots"] = (int)m_aBots.size();
	run["kills_per_bot_minute"] = Round(Share(fKills, fMinutes), 2);
	run["hit_rate"] = Round(Share(fHits, fShots), 3);
	run["engaged_without_firing"] = Round(Share(fNoFire, fEngaged), 3);
	run["enemy_switches_per_bot_minute"] = Round(Share(fSwitches, fMinutes), 2);
	run["item_trips_item_missing"] = Round(Share(fMissing, fTrips), 3);
	run["kills_with_best_weapon"] = Round(Share(fKillsBest, fKills), 3);
	run["longest_stand_still_seconds"] = Round(fLongest, 1);
	run["bots_that_never_fired"] = iSilent;
	nlohmann::json j;
	j["run"] = run;
	j["bots"] = bots;
	return j;
}

// Reads its figures back from Json, so table and JSON agree, including the rounding.
std::string CMatchStats::Table() const
{
	nlohmann::json j = Json();
	std::string s;
	char line[512];
	std::snprintf(line, sizeof(line), "%-18s %5s %5s %6s %6s %5s %6s %6s %9s %6s %6s %6s %6s %5s\n", "bot", "kills",
	              "death", "k/min", "shots", "hit%", "nofir%", "sw/min", "trips", "best%", "held%", "still", "gaveup",
	              "ammo%");
	s += line;
	auto row = [&](const nlohmann::json& b, const std::string& sName) {
		// Three counts in one column, as in "12/8/3": chosen, item there, item missing.
		std::string sTrips = std::to_string(b.value("item_trips", 0)) + "/" +
		                     std::to_string(b.value("item_trips_item_there", 0)) + "/" +
		                     std::to_string(b.value("item_trips_item_missing", 0));
		// The type of each default decides the type returned, so it must fit the format: 0 for %d,
		// 0.0 for %f. Names are cut to 18 characters to keep the columns straight, and shares
		// become percentages here.
		std::snprintf(line, sizeof(line), "%-18.18s %5d %5d %6.2f %6d %5.1f %6.1f %6.2f %9s %6.1f %6.1f %6.1f %6d %5.1f\n",
		              sName.c_str(), b.value("kills", 0), b.value("deaths", 0), b.value("kills_per_minute", 0.0),
		              b.value("shots", 0), 100.0 * b.value("hit_rate", 0.0),
		              100.0 * b.value("engaged_without_firing", 0.0), b.value("enemy_switches_per_minute", 0.0),
		              sTrips.c_str(), 100.0 * b.value("kills_with_best_weapon", 0.0),
		              100.0 * b.value("best_weapon_held", 0.0), b.value("longest_stand_still_seconds", 0.0),
		              b.value("routes_given_up", 0), 100.0 * b.value("ammo_count_differs", 0.0));
		s += line;
	};
	for (const nlohmann::json& b : j["bots"])
		row(b, b.value("name", std::string()));
	const nlohmann::json& r = j["run"];
	std::snprintf(line, sizeof(line),
	              "run: %d bots, %.0f s, seed %u: %.2f kills per bot-minute, hit rate %.1f %%, engaged without firing "
	              "%.1f %%, %.2f enemy switches per bot-minute, item trips to a missing item %.1f %%, kills with the "
	              "best weapon %.1f %%, longest stand-still %.1f s, %d bots never fired\n",
	              r.value("bots", 0), r.value("seconds", 0.0), m_iSeed, r.value("kills_per_bot_minute", 0.0),
	              100.0 * r.value("hit_rate", 0.0), 100.0 * r.value("engaged_without_firing", 0.0),
	              r.value("enemy_switches_per_bot_minute", 0.0), 100.0 * r.value("item_trips_item_missing", 0.0),
	              100.0 * r.value("kills_with_best_weapon", 0.0), r.value("longest_stand_still_seconds", 0.0),
	              r.value("bots_that_never_fired", 0));
	s += line;
	s += "trips: chosen/item there on arrival or taken/item missing; still: longest stand-still in seconds (bots "
	     "never camp, so every stand-still counts); ammo%: shots at which the bot's clip count differed from the "
	     "game's\n";
	return s;
}

// Writes the JSON to sFile and the table beside it with ".txt" added, so "run.json" also gives
// "run.json.txt". An error on either stream makes the result false.
bool CMatchStats::Write(const std::string& sFile) const
{
	std::ofstream json(sFile);
	json << Json().dump(2) << "\n";
	std::ofstream table(sFile + ".txt");
	table << Table();
	return bool(json) && bool(table);
}

} // namespace sim
