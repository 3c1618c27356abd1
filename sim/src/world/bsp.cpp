#include "world/bsp.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include <zip.h>

#include "world/bsp_file.h"

namespace sim
{

bool LooksLikeBsp(const std::string& sData)
{
	return sData.size() >= 4 && (sData.compare(0, 4, "IBSP") == 0 || sData.compare(0, 4, "VBSP") == 0);
}

bool LoadBsp(const std::string& sData, const std::string& sName, CMap& map, std::string& sError)
{
	map = CMap();
	CMap next;
	next.m_sName = sName;
	bool bOk = false;
	if (!LooksLikeBsp(sData))
		sError = "not a BSP file (neither IBSP nor VBSP)";
	else if (sData.compare(0, 4, "IBSP") == 0)
		bOk = bsp::LoadQuake(sData, next, sError);
	else
		bOk = bsp::LoadSource(sData, next, sError);
	if (!bOk)
		return false;
	map = next;
	return true;
}

bool ReadArchiveMember(const std::string& sArchive, const std::string& sMember, std::string& sData,
                       std::string& sError)
{
	int iError = 0;
	zip_t* pZip = zip_open(sArchive.c_str(), ZIP_RDONLY, &iError);
	if (!pZip)
	{
		zip_error_t e;
		zip_error_init_with_code(&e, iError);
		sError = "cannot open archive " + sArchive + ": " + zip_error_strerror(&e);
		zip_error_fini(&e);
		return false;
	}
	bool bOk = false;
	zip_stat_t st;
	zip_stat_init(&st);
	if (zip_stat(pZip, sMember.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
		sError = sArchive + " holds no " + sMember;
	else if (st.size > (zip_uint64_t)512 * 1024 * 1024)
		sError = sArchive + ": " + sMember + " is too big";
	else if (zip_file_t* f = zip_fopen(pZip, sMember.c_str(), 0))
	{
		sData.assign((size_t)st.size, '\0');
		zip_int64_t n = st.size ? zip_fread(f, &sData[0], st.size) : 0;
		if (n == (zip_int64_t)st.size)
			bOk = true;
		else
			sError = sArchive + ": cannot read " + sMember + ": " + zip_strerror(pZip);
		zip_fclose(f);
	}
	else
		sError = sArchive + ": cannot read " + sMember + ": " + zip_strerror(pZip);
	zip_discard(pZip);
	if (!bOk)
		sData.clear();
	return bOk;
}

namespace bsp
{

bool CLump::Open(const std::string& sFile, int64_t iOffset, int64_t iLength, size_t iRecord, const char* szName,
                 std::string& sError)
{
	if (iOffset < 0 || iLength < 0 || iOffset > (int64_t)sFile.size() || iLength > (int64_t)sFile.size() - iOffset)
	{
		sError = std::string("lump ") + szName + " lies outside the file (offset " + std::to_string(iOffset) +
		         ", length " + std::to_string(iLength) + ", file " + std::to_string(sFile.size()) + " bytes)";
		return false;
	}
	if (iLength % (int64_t)iRecord != 0 || iLength / (int64_t)iRecord > 0x7fffffff)
	{
		sError = std::string("lump ") + szName + " is not a whole number of " + std::to_string(iRecord) +
		         "-byte records";
		return false;
	}
	m_pData = sFile.data() + iOffset;
	m_iLength = (size_t)iLength;
	m_iCount = (size_t)(iLength / (int64_t)iRecord);
	return true;
}

bool ParseEntities(const char* pText, size_t iLength, std::vector<TKeyValues>& aOut, std::string& sError)
{
	size_t i = 0;
	auto skipSpace = [&]() {
		while (i < iLength && (pText[i] == ' ' || pText[i] == '\t' || pText[i] == '\r' || pText[i] == '\n'))
			++i;
	};
	auto quoted = [&](std::string& s) {
		if (i >= iLength || pText[i] != '"')
			return false;
		size_t j = ++i;
		while (i < iLength && pText[i] != '"' && pText[i] != '\0')
			++i;
		if (i >= iLength || pText[i] != '"')
			return false;
		s.assign(pText + j, i - j);
		++i;
		return true;
	};
	while (true)
	{
		skipSpace();
		if (i >= iLength || pText[i] == '\0')
			return true;
		if (pText[i] != '{')
		{
			sError = "entity text: '{' expected at byte " + std::to_string(i);
			return false;
		}
		++i;
		TKeyValues kv;
		while (true)
		{
			skipSpace();
			if (i < iLength && pText[i] == '}')
			{
				++i;
				break;
			}
			std::string k, v;
			if (!quoted(k))
			{
				sError = "entity text: a quoted key or '}' expected at byte " + std::to_string(i);
				return false;
			}
			skipSpace();
			if (!quoted(v))
			{
				sError = "entity text: a quoted value expected at byte " + std::to_string(i);
				return false;
			}
			kv[k] = v;
		}
		aOut.push_back(kv);
	}
}

namespace
{

struct CClassMap
{
	const char* m_szFrom;
	const char* m_szTo;
	const char* m_szModel;
};

// Quake 3 classes and the HL2DM class of the same role.
const CClassMap kQuakeClasses[] = {
	{"item_health_small", "item_healthvial", "models/healthvial.mdl"},
	{"item_health", "item_healthkit", "models/items/healthkit.mdl"},
	{"item_health_large", "item_healthkit", "models/items/healthkit.mdl"},
	{"item_health_mega", "item_healthkit", "models/items/healthkit.mdl"},
	{"item_armor_shard", "item_battery", "models/items/battery.mdl"},
	{"item_armor_combat", "item_battery", "models/items/battery.mdl"},
	{"item_armor_body", "item_battery", "models/items/battery.mdl"},
	{"weapon_gauntlet", "weapon_crowbar", "models/weapons/w_crowbar.mdl"},
	{"weapon_machinegun", "weapon_smg1", "models/weapons/w_smg1.mdl"},
	{"weapon_chaingun", "weapon_smg1", "models/weapons/w_smg1.mdl"},
	{"weapon_shotgun", "weapon_shotgun", "models/weapons/w_shotgun.mdl"},
	{"weapon_nailgun", "weapon_shotgun", "models/weapons/w_shotgun.mdl"},
	{"weapon_grenadelauncher", "weapon_frag", "models/weapons/w_grenade.mdl"},
	{"weapon_rocketlauncher", "weapon_rpg", "models/weapons/w_rocket_launcher.mdl"},
	{"weapon_bfg", "weapon_rpg", "models/weapons/w_rocket_launcher.mdl"},
	{"weapon_lightning", "weapon_ar2", "models/weapons/w_irifle.mdl"},
	{"weapon_plasmagun", "weapon_ar2", "models/weapons/w_irifle.mdl"},
	{"weapon_railgun", "weapon_crossbow", "models/weapons/w_crossbow.mdl"},
	{"weapon_prox_launcher", "weapon_slam", "models/weapons/w_slam.mdl"},
	{"ammo_bullets", "item_ammo_smg1", "models/items/boxmrounds.mdl"},
	{"ammo_belt", "item_ammo_smg1", "models/items/boxmrounds.mdl"},
	{"ammo_shells", "item_box_buckshot", "models/items/boxbuckshot.mdl"},
	{"ammo_nails", "item_box_buckshot", "models/items/boxbuckshot.mdl"},
	{"ammo_grenades", "weapon_frag", "models/weapons/w_grenade.mdl"},
	{"ammo_rockets", "item_rpg_round", "models/weapons/w_missile_closed.mdl"},
	{"ammo_bfg", "item_rpg_round", "models/weapons/w_missile_closed.mdl"},
	{"ammo_lightning", "item_ammo_ar2", "models/items/combine_rifle_cartridge01.mdl"},
	{"ammo_cells", "item_ammo_ar2", "models/items/combine_rifle_cartridge01.mdl"},
	{"ammo_slugs", "item_ammo_crossbow", "models/items/crossbowrounds.mdl"},
	{"ammo_mines", "weapon_slam", "models/weapons/w_slam.mdl"},
};

struct CSpawnMap
{
	const char* m_szFrom;
	const char* m_szTo;
};

const CSpawnMap kSpawnClasses[] = {
	{"info_player_deathmatch", "info_player_deathmatch"}, {"info_player_start", "info_player_deathmatch"},
	{"team_CTF_redplayer", "info_player_rebel"},          {"team_CTF_redspawn", "info_player_rebel"},
	{"team_CTF_blueplayer", "info_player_combine"},       {"team_CTF_bluespawn", "info_player_combine"},
	{"info_player_rebel", "info_player_rebel"},           {"info_player_combine", "info_player_combine"},
};

// Brush entities and points they aim at, kept under the same class.
// Quake 3 teleporters and jump pads aim at whatever entity bears their target's name: target_teleporter,
// target_push and target_location serve as such points too.
const char* const kKeptClasses[] = {"func_door",      "func_button",   "trigger_teleport", "trigger_push",
                                    "trigger_hurt",   "target_position", "info_notnull",   "misc_teleporter_dest",
                                    "target_teleporter", "target_push", "target_location", "info_teleport_destination",
                                    "info_target", "prop_physics", "func_useableladder", "info_ladder_dismount",
                                    "func_plat", "trigger_multiple"};

// Points Quake 3 jump pads aim at, that maps use.
const char* const kQuakeAimClasses[] = {"target_position", "info_notnull", "target_push", "target_location"};

// Classes that carry nothing the game simulates (lights, sounds, decoration).
const char* const kQuietClasses[] = {"worldspawn", "light", "misc_model", "target_speaker", "info_null",
                                     "func_group", "lightJunior"};

// Quake 3 player origins stand 24 above the feet, and spawning lifts them 9 more.
const float kQuakeOriginHeight = 24.0f;
const float kQuakeSpawnLift = 9.0f - kQuakeOriginHeight;
// How far below a spawn point or item its floor may lie.
const float kSpawnDrop = 1024.0f;
// The map's own player box.
const float kQuakeHalfWidth = 15.0f, kQuakeHeight = 56.0f;

bool ParseVector(const std::string& s, Vector& v)
{
	float a = 0, b = 0, c = 0;
	if (std::sscanf(s.c_str(), "%f %f %f", &a, &b, &c) != 3 || !std::isfinite(a) || !std::isfinite(b) ||
	    !std::isfinite(c) || std::fabs(a) > 1e6f || std::fabs(b) > 1e6f || std::fabs(c) > 1e6f)
		return false;
	v.Init(a, b, c);
	return true;
}

// A Quake 3 button said in the keys a Source one has: pressed by a touch unless it has health (then shot),
// with the Quake 3 lip of 4 when none is given (the way it moves becomes "movedir" as for every brush entity).
void QuakeButtonKeys(CEntityDef& e)
{
	auto it = e.m_aKeyValues.find("health");
	if (it == e.m_aKeyValues.end() || std::atoi(it->second.c_str()) <= 0)
	{
		it = e.m_aKeyValues.find("spawnflags");
		int iFlags = it == e.m_aKeyValues.end() ? 0 : std::atoi(it->second.c_str());
		e.m_aKeyValues["spawnflags"] = std::to_string(iFlags | kButtonTouchActivates);
	}
	if (e.m_aKeyValues.find("lip") == e.m_aKeyValues.end())
		e.m_aKeyValues["lip"] = "4";
}

QAngle Angles(const TKeyValues& kv)
{
	QAngle a;
	Vector v;
	auto it = kv.find("angles");
	if (it != kv.end() && ParseVector(it->second, v))
		a.Init(v.x, v.y, v.z);
	it = kv.find("angle");
	if (it != kv.end())
	{
		float f = (float)std::atof(it->second.c_str());
		if (std::isfinite(f) && std::fabs(f) <= 1e6f)
			a.y = f;
	}
	return a;
}

// The way a Quake 3 "angle" of -1 or -2 (up, down) or a yaw points, as pitch, yaw and roll.
std::string QuakeMoveDir(const QAngle& a)
{
	char sz[64];
	if (a.x == 0.0f && a.z == 0.0f && (a.y == -1.0f || a.y == -2.0f))
		std::snprintf(sz, sizeof(sz), "%d 0 0", a.y == -1.0f ? -90 : 90);
	else
		std::snprintf(sz, sizeof(sz), "%g %g %g", a.x, a.y, a.z);
	return sz;
}

std::string Get(const TKeyValues& kv, const char* szKey)
{
	auto it = kv.find(szKey);
	return it == kv.end() ? std::string() : it->second;
}

// Moves a box standing on vFeet (half width w, height h) down onto the floor within fReach units, as
// the game lets players and items fall when they appear. False (left where it is) over a void or in solid.
bool DropToFloor(const CBrushWorld& world, Vector& vFeet, float w, float h, float fReach)
{
	Vector ext(w, w, h * 0.5f);
	Vector start = vFeet + Vector(0, 0, h * 0.5f);
	CWorldHit hit = world.Trace(start, Vector(0, 0, -fReach), ext, MASK_PLAYERSOLID);
	if (hit.m_iBrush < 0 || hit.m_bStartSolid)
		return false;
	float fCentre = hit.m_cHit.m_iAxis == 2 ? hit.m_cHit.m_fContact : start.z - fReach * hit.m_cHit.m_fFraction;
	vFeet.z = fCentre - h * 0.5f;
	return true;
}

bool FitsStanding(const CBrushWorld& world, const Vector& vFeet)
{
	return !world.Trace(vFeet + Vector(0, 0, 36), Vector(0, 0, 0), Vector(16, 16, 36), MASK_PLAYERSOLID).m_bStartSolid;
}

// Puts a Quake 3 spawn point's HL2DM player (wider and taller) on the floor the map's own player would
// land on; where it does not fit there, on the nearest floor close by where it does.
bool SettleQuakeSpawn(const CBrushWorld& world, Vector& vOrigin)
{
	Vector vFeet = vOrigin + Vector(0, 0, kQuakeSpawnLift);
	if (!DropToFloor(world, vFeet, kQuakeHalfWidth, kQuakeHeight, kSpawnDrop))
		return false;
	if (FitsStanding(world, vFeet))
	{
		vOrigin = vFeet;
		return true;
	}
	for (float r = 4.0f; r <= 32.0f; r += 4.0f)
		for (int i = 0; i < 8; ++i)
		{
			float a = (float)i * 0.78539816f;
			Vector v = vFeet + Vector(r * std::cos(a), r * std::sin(a), 1.0f);
			Vector vLanded = v;
			if (FitsStanding(world, v) && DropToFloor(world, vLanded, 16.0f, 72.0f, 19.0f))
			{
				vOrigin = vLanded;
				return true;
			}
		}
	vOrigin = vFeet;
	return false;
}

// A trigger's brushes as one small world; null when none of them bounds a volume (its box stands in).
std::shared_ptr<const CBrushWorld> TriggerShape(const CModelBounds& m)
{
	auto pShape = std::make_shared<CBrushWorld>();
	for (const std::vector<CPlane>& aPlanes : m.m_aBrushes)
		pShape->AddBrush(aPlanes, CONTENTS_SOLID);
	if (pShape->Empty())
		return nullptr;
	pShape->Build();
	return pShape;
}

} // namespace

void ConvertEntities(const std::vector<TKeyValues>& aEntities, const std::vector<CModelBounds>& aModels,
                     EBspKind eKind, CMap& map)
{
	std::set<std::string> aUnknown;
	int iUnfit = 0, iInSolid = 0;
	for (const TKeyValues& kv : aEntities)
	{
		std::string sClass = Get(kv, "classname");
		if (sClass.empty())
			continue;
		Vector vOrigin;
		if (!ParseVector(Get(kv, "origin"), vOrigin))
			vOrigin.Init();
		bool bDone = false;
		for (const CSpawnMap& s : kSpawnClasses)
			if (sClass == s.m_szFrom)
			{
				CSpawnPoint sp;
				sp.m_vOrigin = vOrigin;
				if (eKind == EBspKindQuake && !SettleQuakeSpawn(map.m_cWorld, sp.m_vOrigin))
					++iUnfit;
				sp.m_aAngles = Angles(kv);
				sp.m_sClassName = s.m_szTo;
				map.m_aSpawns.push_back(sp);
				bDone = true;
			}
		if (bDone)
			continue;
		CEntityDef e;
		e.m_vOrigin = vOrigin;
		e.m_aAngles = Angles(kv);
		if (eKind == EBspKindQuake)
			for (const CClassMap& c : kQuakeClasses)
				if (sClass == c.m_szFrom)
				{
					e.m_sClassName = c.m_szTo;
					e.m_sModel = c.m_szModel;
					e.m_vMins.Init(-8, -8, 0);
					e.m_vMaxs.Init(8, 8, 16);
					// Quake 3 items fall to the floor unless hung in the air on purpose; the game removes one
					// that starts inside something solid.
					if (!(std::atoi(Get(kv, "spawnflags").c_str()) & 1))
					{
						if (map.m_cWorld.PointContents(e.m_vOrigin) & CONTENTS_SOLID)
						{
							e.m_sClassName.clear();
							++iInSolid;
							bDone = true;
						}
						else
							DropToFloor(map.m_cWorld, e.m_vOrigin, 8.0f, 16.0f, kSpawnDrop);
					}
				}
		if (bDone)
			continue;
		if (e.m_sClassName.empty() && eKind == EBspKindSource &&
		    (sClass.compare(0, 5, "item_") == 0 || sClass.compare(0, 7, "weapon_") == 0))
		{
			e.m_sClassName = sClass;
			e.m_sModel = Get(kv, "model");
			e.m_vMins.Init(-8, -8, 0);
			e.m_vMaxs.Init(8, 8, 16);
		}
		for (const char* k : kKeptClasses)
			if (e.m_sClassName.empty() && sClass == k)
				e.m_sClassName = sClass;
		// Points players are sent to stand on the floor; those jump pads aim at are where the map's
		// player's origin tops out, 24 above its feet.
		if (eKind == EBspKindQuake && (sClass == "misc_teleporter_dest" || sClass == "target_teleporter") &&
		    !SettleQuakeSpawn(map.m_cWorld, e.m_vOrigin))
			++iUnfit;
		for (const char* a : kQuakeAimClasses)
			if (eKind == EBspKindQuake && sClass == a)
				e.m_vOrigin.z -= kQuakeOriginHeight;
		if (e.m_sClassName.empty())
		{
			bool bQuiet = false;
			for (const char* q : kQuietClasses)
				bQuiet = bQuiet || sClass == q;
			if (!bQuiet)
				aUnknown.insert(sClass);
			continue;
		}
		for (const auto& k : kv)
			if (k.first != "classname" && k.first != "origin" && k.first != "angle" && k.first != "angles")
				e.m_aKeyValues[k.first] = k.second;
		if (eKind == EBspKindQuake && sClass == "func_button")
			QuakeButtonKeys(e);
		std::string sModel = Get(kv, "model");
		if (sModel.size() > 1 && sModel[0] == '*')
		{
			int iModel = std::atoi(sModel.c_str() + 1);
			if (iModel <= 0 || iModel >= (int)aModels.size())
			{
				aUnknown.insert(sClass + " (brush model " + sModel + " missing)");
				continue;
			}
			e.m_sModel = sModel;
			e.m_vMins = aModels[iModel].m_vMins;
			e.m_vMaxs = aModels[iModel].m_vMaxs;
			// A Quake 3 brush entity's brushes lie where the map shows them, and its "angle" is the way a
			// door or button moves (-1 up, -2 down), not a turn of the brushes: the game's own key for
			// that way is "movedir".
			if (eKind == EBspKindQuake)
			{
				if (kv.count("angle") || kv.count("angles"))
					e.m_aKeyValues["movedir"] = QuakeMoveDir(e.m_aAngles);
				e.m_aAngles.Init();
			}
			// Triggers are volumes the game tests, not solid: the volume their brushes bound (a slanted or
			// diamond-shaped one fills only part of its box).
			if (sClass.compare(0, 8, "trigger_") == 0)
			{
				e.m_iContents = 0;
				e.m_pShape = TriggerShape(aModels[iModel]);
			}
		}
		else if (e.m_sModel.empty())
			e.m_sModel = sModel;
		map.m_aEntities.push_back(e);
	}
	if (iInSolid)
		map.m_sNotes += std::to_string(iInSolid) + " items start inside something solid and were left out, as the game removes them.\n";
	if (iUnfit)
		map.m_sNotes += std::to_string(iUnfit) + " spawn points or teleporter destinations have no floor a standing player fits on.\n";
	if (!aUnknown.empty())
	{
		std::string s = "Entity classes not simulated:";
		for (const std::string& c : aUnknown)
			s += " " + c;
		map.m_sNotes += s + "\n";
	}
}

bool AddEntities(const CLump& entities, const std::vector<CModelBounds>& aModels, EBspKind eKind, CMap& map,
                 std::string& sError)
{
	std::vector<TKeyValues> aEntities;
	if (!ParseEntities(entities.Bytes(), entities.Length(), aEntities, sError))
	{
		sError = (eKind == EBspKindQuake ? "IBSP " : "VBSP ") + sError;
		return false;
	}
	ConvertEntities(aEntities, aModels, eKind, map);
	return true;
}

} // namespace bsp
} // namespace sim
