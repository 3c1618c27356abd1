// Shared parts of the BSP readers: checked lump access, the entity text, and turning the file's
// entities into the game's.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "world/map.h"

namespace sim
{
namespace bsp
{

typedef std::map<std::string, std::string> TKeyValues;

// The bytes of one lump, checked against the file and cut into records.
class CLump
{
public:
	// False with a message when the lump lies outside the file or is not a whole number of records.
	bool Open(const std::string& sFile, int64_t iOffset, int64_t iLength, size_t iRecord, const char* szName,
	          std::string& sError);
	int Count() const { return (int)m_iCount; }
	const char* Bytes() const { return m_pData; }
	size_t Length() const { return m_iLength; }
	// Record i copied into a plain struct of the record's size.
	template <typename T> T At(int i) const
	{
		T t;
		std::memcpy(&t, m_pData + (size_t)i * sizeof(T), sizeof(T));
		return t;
	}

private:
	const char* m_pData = nullptr;
	size_t m_iLength = 0;
	size_t m_iCount = 0;
};

// Reads the entity lump's text: { "key" "value" ... } blocks. False with a message on bad text.
bool ParseEntities(const char* pText, size_t iLength, std::vector<TKeyValues>& aOut, std::string& sError);

// Bounds of a brush model ("*N" of an entity) and its brushes' planes, in the model's space.
struct CModelBounds
{
	Vector m_vMins;
	Vector m_vMaxs;
	std::vector<std::vector<CPlane>> m_aBrushes;
};

enum EBspKind
{
	EBspKindQuake,
	EBspKindSource
};

// Adds spawn points and entities of the game for the file's entities; items dropped onto the floor
// of the (built) world. Classes it has no use for are named once in map.m_sNotes.
void ConvertEntities(const std::vector<TKeyValues>& aEntities, const std::vector<CModelBounds>& aModels,
                     EBspKind eKind, CMap& map);

// Reads the entity lump and adds its entities; false with a message naming the format on bad text.
bool AddEntities(const CLump& entities, const std::vector<CModelBounds>& aModels, EBspKind eKind, CMap& map,
                 std::string& sError);

bool LoadQuake(const std::string& sFile, CMap& map, std::string& sError);
bool LoadSource(const std::string& sFile, CMap& map, std::string& sError);

} // namespace bsp
} // namespace sim
