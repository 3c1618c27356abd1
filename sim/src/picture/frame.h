// What every top-down picture shares: the frame that maps world units to picture pixels, escaping of
// text, and the map's boxes shaded by height.
#pragma once

#include <ostream>
#include <string>

#include "engine_sdk.h"

namespace sim
{

class CMap;

// Top-down view of the world box vLo..vHi, iMargin pixels around it, scaled so that its longer side is
// fSize pixels. World y grows upwards, the picture's downwards.
class CSvgFrame
{
public:
	CSvgFrame(const Vector& vLo, const Vector& vHi, float fSize, float fMargin);
	float X(float x) const { return m_fMargin + (x - m_vLo.x) * m_fScale; }
	float Y(float y) const { return m_fMargin + (m_vHi.y - y) * m_fScale; }
	// A world length in pixels.
	float Len(float f) const { return f * m_fScale; }
	float Width() const { return 2 * m_fMargin + (m_vHi.x - m_vLo.x) * m_fScale; }
	float Height() const { return 2 * m_fMargin + (m_vHi.y - m_vLo.y) * m_fScale; }
	float Scale() const { return m_fScale; }

private:
	Vector m_vLo, m_vHi;
	float m_fScale;
	float m_fMargin;
};

// Text made safe for SVG text and attributes (control characters dropped).
std::string SvgEscape(const std::string& s);

// The map's boxes seen from above, lower ones first: solids grey by the height of their top, water, ladders,
// windows and grates in their own colours. A slab at the top of the map (its ceiling) is left out. A map
// of brushes (a BSP file) shows each brush's outline, without its outer shell and clip brushes.
void WriteMapBoxes(std::ostream& out, const CMap& map, const CSvgFrame& cFrame);

} // namespace sim
