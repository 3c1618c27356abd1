// Recorder of debug-overlay and beam drawing, with colour and expiry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine_sdk.h"

namespace sim
{

struct CDrawing
{
	enum EKind
	{
		EKindLine = 0,
		EKindBox,
		EKindText,
		EKindBeam
	};
	EKind m_eKind = EKindLine;
	Vector m_vStart;  // line/beam start, box and text origin
	Vector m_vEnd;    // line/beam end
	Vector m_vMins;   // box corners relative to the origin
	Vector m_vMaxs;
	QAngle m_aAngles; // box orientation
	int m_iR = 0, m_iG = 0, m_iB = 0, m_iA = 255;
	bool m_bNoDepthTest = false;
	int m_iLineOffset = 0;
	float m_fWidth = 0.0f; // beams
	std::string m_sText;
	float m_fTime = 0.0f;     // engine time when drawn
	float m_fDuration = 0.0f;
	float ExpiresAt() const { return m_fTime + m_fDuration; }
};

class CDrawingRecorder : public IVDebugOverlay, public IEffects
{
public:
	explicit CDrawingRecorder(std::function<float()> fnTime) : m_fnTime(std::move(fnTime)) {}

	void AddBoxOverlay(const Vector& origin, const Vector& mins, const Vector& max, const QAngle& orientation, int r,
	                   int g, int b, int a, float duration) override;
	void AddLineOverlay(const Vector& origin, const Vector& dest, int r, int g, int b, bool noDepthTest,
	                    float duration) override;
	void AddTextOverlay(const Vector& origin, float duration, const char* format, ...) override
	    __attribute__((format(printf, 4, 5)));
	void AddTextOverlay(const Vector& origin, int line_offset, float duration, const char* format, ...) override
	    __attribute__((format(printf, 5, 6)));
	void Beam(const Vector& Start, const Vector& End, int nModelIndex, int nHaloIndex, unsigned char frameStart,
	          unsigned char frameRate, float flLife, unsigned char width, unsigned char endWidth,
	          unsigned char fadeLength, unsigned char noise, unsigned char red, unsigned char green,
	          unsigned char blue, unsigned char brightness, unsigned char speed) override;

	// What was drawn since the last Clear(), oldest first: at least the latest Capacity() records (up to
	// twice as many), so that a long run keeps its memory flat.
	const std::vector<CDrawing>& All() const { return m_aAll; }
	// Drawings still shown at the given engine time, among those kept.
	std::vector<CDrawing> Active(float fNow) const;
	void Clear() { m_aAll.clear(); }
	// How many of the latest records are kept at least; 0 records nothing.
	size_t Capacity() const { return m_iCapacity; }
	void SetCapacity(size_t iCapacity);
	// Records made since construction, kept or not.
	size_t Recorded() const { return m_iRecorded; }

	static constexpr size_t iDefaultCapacity = 50000;

private:
	void Add(CDrawing d);
	void Trim();
	std::function<float()> m_fnTime;
	std::vector<CDrawing> m_aAll;
	size_t m_iCapacity = iDefaultCapacity;
	size_t m_iRecorded = 0;
};

} // namespace sim
