/*
 * Records debug boxes, lines, texts and beams as CDrawing entries instead of drawing them. Each
 * overlay method fills one entry and hands it to Add, which counts it, stamps it with the current
 * time and stores it. Active then picks the stored entries visible at a given time, so it cannot
 * return those already trimmed away.
 */
#include "debug/drawing.h"

#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace sim
{

void CDrawingRecorder::Add(CDrawing d)
{
	// Counted before the capacity check, so the count also grows while storage is off.
	++m_iRecorded;
	if (m_iCapacity == 0)
		return;
	// Without a time function, entries are stamped 0.
	d.m_fTime = m_fnTime ? m_fnTime() : 0.0f;
	m_aAll.push_back(std::move(d));
	Trim();
}

void CDrawingRecorder::SetCapacity(size_t iCapacity)
{
	// Capacity 0 turns storage off: Trim then removes every entry and the memory is given back.
	m_iCapacity = iCapacity;
	Trim();
	if (m_iCapacity == 0)
		m_aAll.shrink_to_fit();
}

// Between capacity and twice that many entries can be held. With capacity 100, the 200th entry
// triggers the cut to the newest 100.
void CDrawingRecorder::Trim()
{
	// The oldest go in one step once twice the capacity is reached, so each record is moved once on average.
	if (m_aAll.size() >= 2 * m_iCapacity && !m_aAll.empty())
		m_aAll.erase(m_aAll.begin(), m_aAll.end() - (std::ptrdiff_t)m_iCapacity);
}

void CDrawingRecorder::AddBoxOverlay(const Vector& origin, const Vector& mins, const Vector& max,
                                     const QAngle& orientation, int r, int g, int b, int a, float duration)
{
	CDrawing d;
	d.m_eKind = CDrawing::EKindBox;
	d.m_vStart = origin;
	d.m_vMins = mins;
	d.m_vMaxs = max;
	d.m_aAngles = orientation;
	d.m_iR = r; d.m_iG = g; d.m_iB = b; d.m_iA = a;
	d.m_fDuration = duration;
	Add(d);
}

void CDrawingRecorder::AddLineOverlay(const Vector& origin, const Vector& dest, int r, int g, int b,
                                      bool noDepthTest, float duration)
{
	CDrawing d;
	d.m_eKind = CDrawing::EKindLine;
	d.m_vStart = origin;
	d.m_vEnd = dest;
	d.m_iR = r; d.m_iG = g; d.m_iB = b;
	d.m_bNoDepthTest = noDepthTest;
	d.m_fDuration = duration;
	Add(d);
}

static std::string FormatText(const char* format, va_list args)
{
	if (!format)
		return std::string();
	// Longer text is cut to 2047 characters plus the terminating null.
	char buf[2048];
	int n = std::vsnprintf(buf, sizeof(buf), format, args);
	if (n < 0)
		return std::string();
	return std::string(buf);
}

void CDrawingRecorder::AddTextOverlay(const Vector& origin, float duration, const char* format, ...)
{
	CDrawing d;
	d.m_eKind = CDrawing::EKindText;
	d.m_vStart = origin;
	d.m_fDuration = duration;
	d.m_iR = d.m_iG = d.m_iB = 255;
	va_list args;
	va_start(args, format);
	d.m_sText = FormatText(format, args);
	va_end(args);
	Add(d);
}

void CDrawingRecorder::AddTextOverlay(const Vector& origin, int line_offset, float duration, const char* format, ...)
{
	CDrawing d;
	d.m_eKind = CDrawing::EKindText;
	d.m_vStart = origin;
	d.m_iLineOffset = line_offset;
	d.m_fDuration = duration;
	d.m_iR = d.m_iG = d.m_iB = 255;
	va_list args;
	va_start(args, format);
	d.m_sText = FormatText(format, args);
	va_end(args);
	Add(d);
}

// Unnamed parameters are not recorded; brightness is kept as the alpha value.
void CDrawingRecorder::Beam(const Vector& Start, const Vector& End, int, int, unsigned char, unsigned char,
                            float flLife, unsigned char width, unsigned char, unsigned char, unsigned char,
                            unsigned char red, unsigned char green, unsigned char blue, unsigned char brightness,
                            unsigned char)
{
	CDrawing d;
	d.m_eKind = CDrawing::EKindBeam;
	d.m_vStart = Start;
	d.m_vEnd = End;
	d.m_iR = red; d.m_iG = green; d.m_iB = blue; d.m_iA = brightness;
	d.m_fWidth = width;
	d.m_fDuration = flLife;
	Add(d);
}

// Both ends of the lifetime count as visible, and the copies come back in the order of recording.
std::vector<CDrawing> CDrawingRecorder::Active(float fNow) const
{
	std::vector<CDrawing> out;
	for (const CDrawing& d : m_aAll)
		if (d.m_fTime <= fNow && fNow <= d.ExpiresAt())
			out.push_back(d);
	return out;
}

} // namespace sim
