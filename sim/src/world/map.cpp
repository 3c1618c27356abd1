/*
 * Fills a CMap from a file on disk or a member of a .pk3 archive, picking the BSP loader or the
 * JSON one by content and name. For JSON, the Read helpers check each field and turn it into
 * boxes, spawns, entities and clusters in a local map; the collision world is then built from the
 * boxes and the result copied over the object. A failing helper returns false with a message in
 * sError, and outer callers put the place of the error in front of it.
 */
#include "world/map.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "world/bsp.h"

namespace sim
{

using nlohmann::json;

namespace
{

// Returns true without touching v when an optional key is absent, so the caller's value stays. A
// key that is present must be valid even when it is optional.
bool ReadVector(const json& j, const char* key, Vector& v, std::string& sError, bool bRequired = true)
{
	if (!j.contains(key))
	{
		if (bRequired)
			sError = std::string("missing \"") + key + "\"";
		return !bRequired;
	}
	const json& a = j[key];
	if (!a.is_array() || a.size() != 3 || !a[0].is_number() || !a[1].is_number() || !a[2].is_number())
	{
		sError = std::string("\"") + key + "\" must be an array of 3 numbers";
		return false;
	}
	// Tested as double before narrowing, because converting a double beyond float's range is
	// undefined. The negated comparison also rejects NaN.
	for (int i = 0; i < 3; ++i)
		if (!(std::fabs(a[i].get<double>()) <= 3.0e38))
		{
			sError = std::string("\"") + key + "\" holds a number beyond the float range";
			return false;
		}
	v.Init(a[0].get<float>(), a[1].get<float>(), a[2].get<float>());
	return true;
}

// An integer field that fits an int.
bool IsInt(const json& j) { return j.is_number_integer() && j.get<double>() >= -2147483648.0 && j.get<double>() <= 2147483647.0; }

bool ReadAngles(const json& j, const char* key, QAngle& a, std::string& sError)
{
	Vector v;
	if (!ReadVector(j, key, v, sError, false))
		return false;
	a.Init(v.x, v.y, v.z);
	return true;
}

bool ReadBox(const json& j, int iDefaultContents, CWorldBox& box, std::string& sError)
{
	if (!j.is_object())
	{
		sError = "box must be an object";
		return false;
	}
	if (!ReadVector(j, "mins", box.m_vMins, sError) || !ReadVector(j, "maxs", box.m_vMaxs, sError))
		return false;
	box.m_iContents = iDefaultContents;
	if (j.contains("contents"))
	{
		if (!IsInt(j["contents"]))
		{
			sError = "\"contents\" must be an integer";
			return false;
		}
		box.m_iContents = j["contents"].get<int>();
	}
	// Applied after "contents", so a type name replaces the number: "contents" 1 with type "grate"
	// ends as CONTENTS_GRATE. A type that is not a string is ignored.
	if (j.contains("type") && j["type"].is_string())
	{
		std::string t = j["type"].get<std::string>();
		if (t == "window")
			box.m_iContents = CONTENTS_WINDOW;
		else if (t == "grate")
			box.m_iContents = CONTENTS_GRATE;
		else if (t == "solid")
			box.m_iContents = CONTENTS_SOLID;
		else if (t == "playerclip")
			box.m_iContents = CONTENTS_PLAYERCLIP;
		else
		{
			sError = "unknown box type \"" + t + "\"";
			return false;
		}
	}
	// Equal mins and maxs pass, so a flat box is accepted.
	for (int i = 0; i < 3; ++i)
		if (box.m_vMins[i] > box.m_vMaxs[i])
		{
			sError = "box mins above maxs";
			return false;
		}
	return true;
}

// A missing list counts as empty and succeeds. Boxes are appended, so several lists can share one
// vector; those read before a bad entry stay in it.
bool ReadBoxes(const json& root, const char* key, int iContents, std::vector<CWorldBox>& out, std::string& sError)
{
	if (!root.contains(key))
		return true;
	if (!root[key].is_array())
	{
		sError = std::string("\"") + key + "\" must be an array";
		return false;
	}
	int i = 0;
	for (const json& j : root[key])
	{
		CWorldBox box;
		if (!ReadBox(j, iContents, box, sError))
		{
			// The index counts from 0, giving messages such as: solids[2]: missing "mins".
			sError = std::string(key) + "[" + std::to_string(i) + "]: " + sError;
			return false;
		}
		out.push_back(box);
		++i;
	}
	return true;
}

} // namespace

namespace
{
const std::uintmax_t kMaxMapFile = 512ull * 1024 * 1024;
} // namespace

bool CMap::LoadFile(const std::string& sPath, std::string& sError)
{
	// "PAK.pk3:maps/NAME.bsp" names a map inside an archive.
	std::string sFile = sPath, sMember;
	size_t iColon = sPath.find(".pk3:");
	if (iColon != std::string::npos)
	{
		// For "a.pk3:maps/b.bsp" the match is at 1, so the archive is the first 5 characters,
		// "a.pk3", and the member starts at 6, past the colon.
		sFile = sPath.substr(0, iColon + 4);
		sMember = sPath.substr(iColon + 5);
	}
	std::string sData;
	if (!sMember.empty())
	{
		if (!ReadArchiveMember(sFile, sMember, sData, sError))
			return false;
	}
	else
	{
		std::ifstream in(sPath, std::ios::binary);
		if (!in)
		{
			sError = "cannot open map file " + sPath;
			return false;
		}
		// No map comes near this; a bigger file would only exhaust memory.
		std::error_code ec;
		// Checked before reading, since the whole file is held in memory. Only a regular file has
		// its size asked for.
		if (std::filesystem::is_regular_file(sPath, ec) && std::filesystem::file_size(sPath, ec) > kMaxMapFile)
		{
			sError = sPath + ": the map file is too big (more than 512 MB)";
			return false;
		}
		std::stringstream ss;
		ss << in.rdbuf();
		sData = ss.str();
	}
	std::string sName = sMember.empty() ? sPath : sMember;
	// The directory goes first, so a dot in a folder name is not taken for the extension:
	// "maps/arena.bsp" becomes "arena".
	size_t slash = sName.find_last_of('/');
	if (slash != std::string::npos)
		sName = sName.substr(slash + 1);
	size_t dot = sName.rfind('.');
	bool bBspName = dot != std::string::npos && sName.substr(dot) == ".bsp";
	if (dot != std::string::npos)
		sName = sName.substr(0, dot);
	// Either sign is enough: BSP data under another extension still loads, and a damaged .bsp gets
	// the BSP loader's error instead of a JSON one.
	bool bOk = LooksLikeBsp(sData) || bBspName ? LoadBsp(sData, sName, *this, sError) : LoadText(sData, sName, sError);
	if (!bOk)
	{
		sError = sPath + ": " + sError;
		return false;
	}
	// Set only after loading, because LoadText replaces the whole object and would wipe an earlier
	// value.
	m_sFile = sPath;
	return true;
}

bool CMap::LoadText(const std::string& sText, const std::string& sName, std::string& sError)
{
	*this = CMap();
	// With exceptions turned off, a syntax error comes back as a discarded value instead of being
	// thrown.
	json root = json::parse(sText, nullptr, false);
	if (root.is_discarded() || !root.is_object())
	{
		sError = "not a JSON object";
		return false;
	}
	// Built aside and copied over the object only at the end, so a failure halfway leaves the
	// object empty rather than partly filled.
	CMap map;
	map.m_sName = sName;
	if (root.contains("name"))
	{
		if (!root["name"].is_string() || root["name"].get<std::string>().empty())
		{
			sError = "\"name\" must be a non-empty string";
			return false;
		}
		map.m_sName = root["name"].get<std::string>();
	}
	if (!ReadBoxes(root, "solids", CONTENTS_SOLID, map.m_aBoxes, sError) ||
	    !ReadBoxes(root, "water", CONTENTS_WATER, map.m_aBoxes, sError) ||
	    !ReadBoxes(root, "ladders", CONTENTS_LADDER, map.m_aBoxes, sError))
		return false;
	// Water and ladder boxes keep their kind whatever "contents" says.
	if (root.contains("spawns"))
	{
		if (!root["spawns"].is_array())
		{
			sError = "\"spawns\" must be an array";
			return false;
		}
		for (const json& j : root["spawns"])
		{
			CSpawnPoint sp;
			if (!j.is_object() || !ReadVector(j, "origin", sp.m_vOrigin, sError) ||
			    !ReadAngles(j, "angles", sp.m_aAngles, sError))
			{
				// The readers fill sError when they fail, so an empty one means the entry was not
				// an object and no reader ran.
				sError = "spawns: " + (sError.empty() ? std::string("entry must be an object") : sError);
				return false;
			}
			if (j.contains("class") && j["class"].is_string())
				sp.m_sClassName = j["class"].get<std::string>();
			map.m_aSpawns.push_back(sp);
		}
	}
	if (root.contains("entities"))
	{
		if (!root["entities"].is_array())
		{
			sError = "\"entities\" must be an array";
			return false;
		}
		int i = 0;
		for (const json& j : root["entities"])
		{
			CEntityDef e;
			std::string sPrefix = "entities[" + std::to_string(i++) + "]: ";
			if (!j.is_object() || !j.contains("class") || !j["class"].is_string() ||
			    j["class"].get<std::string>().empty())
			{
				sError = sPrefix + "needs a \"class\" string";
				return false;
			}
			e.m_sClassName = j["class"].get<std::string>();
			if (!ReadVector(j, "origin", e.m_vOrigin, sError) || !ReadAngles(j, "angles", e.m_aAngles, sError) ||
			    !ReadVector(j, "mins", e.m_vMins, sError, false) || !ReadVector(j, "maxs", e.m_vMaxs, sError, false))
			{
				sError = sPrefix + sError;
				return false;
			}
			if (j.contains("model") && j["model"].is_string())
				e.m_sModel = j["model"].get<std::string>();
			if (j.contains("respawn") && j["respawn"].is_number())
			{
				if (!(std::fabs(j["respawn"].get<double>()) <= 3.0e38))
				{
					sError = sPrefix + "\"respawn\" is beyond the float range";
					return false;
				}
				e.m_fRespawnTime = j["respawn"].get<float>();
			}
			// A value that is not an int is skipped without an error, leaving the class default of
			// -1.
			if (j.contains("contents") && IsInt(j["contents"]))
				e.m_iContents = j["contents"].get<int>();
			if (j.contains("keys"))
			{
				if (!j["keys"].is_object())
				{
					sError = sPrefix + "\"keys\" must be an object";
					return false;
				}
				for (auto it = j["keys"].begin(); it != j["keys"].end(); ++it)
				{
					// Numbers become text: 5 is stored as "5" and 2.5 as "2.500000". Booleans,
					// nulls, arrays and objects are refused.
					if (it.value().is_string())
						e.m_aKeyValues[it.key()] = it.value().get<std::string>();
					else if (it.value().is_number_integer())
						e.m_aKeyValues[it.key()] = std::to_string(it.value().get<long long>());
					else if (it.value().is_number())
						e.m_aKeyValues[it.key()] = std::to_string(it.value().get<double>());
					else
					{
						sError = sPrefix + "key \"" + it.key() + "\" must be a string or a number";
						return false;
					}
				}
			}
			map.m_aEntities.push_back(e);
		}
	}
	if (root.contains("clusters"))
	{
		if (!root["clusters"].is_array())
		{
			sError = "\"clusters\" must be an array";
			return false;
		}
		for (const json& j : root["clusters"])
		{
			CCluster c;
			CWorldBox b;
			// Borrowed for its checks of mins and maxs; the contents it sets are dropped.
			if (!ReadBox(j, 0, b, sError))
			{
				sError = "clusters: " + sError;
				return false;
			}
			c.m_vMins = b.m_vMins;
			c.m_vMaxs = b.m_vMaxs;
			if (j.contains("sees") && j["sees"].is_array())
				for (const json& s : j["sees"])
					if (IsInt(s))
						c.m_aSees.push_back(s.get<int>());
			map.m_aClusters.push_back(c);
		}
		// Runs once the whole list is read, so a cluster may name a later one. With 3 clusters, 0
		// to 2 are valid.
		for (const CCluster& c : map.m_aClusters)
			for (int s : c.m_aSees)
				if (s < 0 || s >= (int)map.m_aClusters.size())
				{
					sError = "clusters: \"sees\" names cluster " + std::to_string(s) + " that does not exist";
					return false;
				}
	}
	// Boxes from all three lists go in before the single Build call.
	for (const CWorldBox& b : map.m_aBoxes)
		map.m_cWorld.AddBox(b.m_vMins, b.m_vMaxs, b.m_iContents);
	map.m_cWorld.Build();
	*this = map;
	return true;
}

void CMap::Bounds(Vector& vMins, Vector& vMaxs) const
{
	// A world without bounds gets a cube of 8192 units around the origin, so callers always
	// receive a usable range.
	if (!m_cWorld.Bounds(vMins, vMaxs))
	{
		vMins.Init(-4096, -4096, -4096);
		vMaxs.Init(4096, 4096, 4096);
	}
}

} // namespace sim
