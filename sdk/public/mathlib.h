// Three-float positions and angles, with the vector maths used by the server code.
#pragma once

#include <cmath>

// Scalar type of the vector and angle components; length, distance and dot results use it too.
typedef float vec_t;

#ifndef M_PI
#define M_PI 3.14159265358979323846
#endif
#define M_PI_F ((float)(M_PI))
// Casting both the argument and the factor to float keeps the conversion in single precision even
// for a double argument; RAD2DEG(M_PI) gives about 180.
#define RAD2DEG(x) ((float)(x) * (float)(180.f / M_PI_F))
#define DEG2RAD(x) ((float)(x) * (float)(M_PI_F / 180.f))

// Angle indices: PITCH up/down, YAW left/right, ROLL around the view axis.
enum
{
	PITCH = 0,
	YAW = 1,
	ROLL = 2
};

// Holds three adjacent floats and no virtual table, which indexing and Base() rely on; keep x, y
// and z together and in this order.
class Vector
{
public:
	vec_t x, y, z;

	Vector() : x(0), y(0), z(0) {}
	Vector(vec_t X, vec_t Y, vec_t Z) : x(X), y(Y), z(Z) {}

	void Init(vec_t X = 0, vec_t Y = 0, vec_t Z = 0) { x = X; y = Y; z = Z; }
	// Counts from &x without a range check, so i must be 0, 1 or 2.
	vec_t& operator[](int i) { return (&x)[i]; }
	vec_t operator[](int i) const { return (&x)[i]; }
	vec_t* Base() { return &x; }
	const vec_t* Base() const { return &x; }
	// False as soon as one component is NaN or infinite, for example after dividing by zero.
	bool IsValid() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
	// Tests each component strictly against the tolerance, not the length: (0.009, 0.009, 0.009)
	// passes although its length is about 0.016. A NaN component makes the result false.
	bool IsZero(float tolerance = 0.01f) const
	{
		return x > -tolerance && x < tolerance && y > -tolerance && y < tolerance && z > -tolerance && z < tolerance;
	}

	// Exact comparison without tolerance, so values that differ only by rounding are unequal, and
	// a vector holding NaN is unequal even to itself.
	bool operator==(const Vector& v) const { return x == v.x && y == v.y && z == v.z; }
	bool operator!=(const Vector& v) const { return !(*this == v); }
	Vector& operator+=(const Vector& v) { x += v.x; y += v.y; z += v.z; return *this; }
	Vector& operator-=(const Vector& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
	Vector& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
	Vector& operator*=(const Vector& v) { x *= v.x; y *= v.y; z *= v.z; return *this; }
	// Divides once and multiplies three times, so results can differ in the last bit from a direct
	// division. f must not be 0.
	Vector& operator/=(float f) { float inv = 1.0f / f; x *= inv; y *= inv; z *= inv; return *this; }
	Vector operator-() const { return Vector(-x, -y, -z); }
	Vector operator+(const Vector& v) const { return Vector(x + v.x, y + v.y, z + v.z); }
	Vector operator-(const Vector& v) const { return Vector(x - v.x, y - v.y, z - v.z); }
	Vector operator*(const Vector& v) const { return Vector(x * v.x, y * v.y, z * v.z); }
	Vector operator*(float f) const { return Vector(x * f, y * f, z * f); }
	Vector operator/(float f) const { float inv = 1.0f / f; return Vector(x * inv, y * inv, z * inv); }

	// Saves the square root when only comparing distances; the limit must then be squared too, for
	// example 10000 for a distance of 100.
	vec_t LengthSqr() const { return x * x + y * y + z * z; }
	vec_t Length() const { return std::sqrt(LengthSqr()); }
	vec_t Length2DSqr() const { return x * x + y * y; }
	vec_t Length2D() const { return std::sqrt(Length2DSqr()); }
	vec_t DistToSqr(const Vector& v) const { return (*this - v).LengthSqr(); }
	vec_t DistTo(const Vector& v) const { return (*this - v).Length(); }
	vec_t Dot(const Vector& v) const { return x * v.x + y * v.y + z * v.z; }
	// Follows the right-hand rule: (1,0,0) with (0,1,0) gives (0,0,1), and swapping the operands
	// flips the sign.
	Vector Cross(const Vector& v) const { return Vector(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x); }
	// Scales to unit length and returns the old length; a zero vector stays zero.
	vec_t NormalizeInPlace()
	{
		vec_t len = Length();
		// Avoids dividing by zero. A NaN length fails this test as well, so the components stay as
		// they are and NaN is returned.
		if (len > 0.0f)
		{
			float inv = 1.0f / len;
			x *= inv; y *= inv; z *= inv;
		}
		return len;
	}
	Vector Normalized() const { Vector v(*this); v.NormalizeInPlace(); return v; }
	// Works per component, so the result may equal neither input: (1,5,0) and (2,3,0) give
	// (1,3,0). Together with Max it yields the corners of a bounding box.
	Vector Min(const Vector& v) const { return Vector(x < v.x ? x : v.x, y < v.y ? y : v.y, z < v.z ? z : v.z); }
	Vector Max(const Vector& v) const { return Vector(x > v.x ? x : v.x, y > v.y ? y : v.y, z > v.z ? z : v.z); }
};

inline Vector operator*(float f, const Vector& v) { return v * f; }

// 16-byte aligned vector, as the engine keeps ray members.
class alignas(16) VectorAligned : public Vector
{
public:
	VectorAligned() : w(0) {}
	VectorAligned(const Vector& v) : Vector(v), w(0) {}
	// Copies three floats and leaves w alone, whereas constructing from a Vector sets w to 0.
	VectorAligned& operator=(const Vector& v) { x = v.x; y = v.y; z = v.z; return *this; }
	float w;
};

// Pitch, yaw, roll in degrees.
class QAngle
{
public:
	// x is pitch, y is yaw and z is roll, matching the PITCH, YAW and ROLL indices used with
	// operator[].
	vec_t x, y, z;

	QAngle() : x(0), y(0), z(0) {}
	QAngle(vec_t X, vec_t Y, vec_t Z) : x(X), y(Y), z(Z) {}

	void Init(vec_t X = 0, vec_t Y = 0, vec_t Z = 0) { x = X; y = Y; z = Z; }
	vec_t& operator[](int i) { return (&x)[i]; }
	vec_t operator[](int i) const { return (&x)[i]; }
	bool IsValid() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
	bool operator==(const QAngle& a) const { return x == a.x && y == a.y && z == a.z; }
	bool operator!=(const QAngle& a) const { return !(*this == a); }
	// Sums are not wrapped: 350 plus 20 stays 370 until the caller passes it through one of the
	// normalising functions below.
	QAngle& operator+=(const QAngle& a) { x += a.x; y += a.y; z += a.z; return *this; }
	QAngle& operator-=(const QAngle& a) { x -= a.x; y -= a.y; z -= a.z; return *this; }
	QAngle& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
	QAngle operator+(const QAngle& a) const { return QAngle(x + a.x, y + a.y, z + a.z); }
	QAngle operator-(const QAngle& a) const { return QAngle(x - a.x, y - a.y, z - a.z); }
	QAngle operator*(float f) const { return QAngle(x * f, y * f, z * f); }
	QAngle operator-() const { return QAngle(-x, -y, -z); }
	vec_t Length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline const Vector vec3_origin(0.0f, 0.0f, 0.0f);

inline vec_t DotProduct(const Vector& a, const Vector& b) { return a.Dot(b); }
// The result is complete before it is assigned, so out may be the same object as a or b.
inline void CrossProduct(const Vector& a, const Vector& b, Vector& out) { out = a.Cross(b); }
inline void VectorAdd(const Vector& a, const Vector& b, Vector& out) { out = a + b; }
inline void VectorSubtract(const Vector& a, const Vector& b, Vector& out) { out = a - b; }
inline void VectorScale(const Vector& a, float f, Vector& out) { out = a * f; }
// The distance moved equals scale only when dir has unit length.
inline void VectorMA(const Vector& start, float scale, const Vector& dir, Vector& out) { out = start + dir * scale; }
inline vec_t VectorNormalize(Vector& v) { return v.NormalizeInPlace(); }
inline vec_t VectorLength(const Vector& v) { return v.Length(); }

// Unit vectors of the view given by the angles; any output may be null.
inline void AngleVectors(const QAngle& angles, Vector* forward, Vector* right = nullptr, Vector* up = nullptr)
{
	float sp = std::sin(DEG2RAD(angles.x)), cp = std::cos(DEG2RAD(angles.x));
	float sy = std::sin(DEG2RAD(angles.y)), cy = std::cos(DEG2RAD(angles.y));
	float sr = std::sin(DEG2RAD(angles.z)), cr = std::cos(DEG2RAD(angles.z));
	// The negated sine makes positive pitch look down: pitch 90 gives about (0,0,-1). Roll has no
	// effect on this vector.
	if (forward)
		forward->Init(cp * cy, cp * sy, -sp);
	// With all angles 0, forward is (1,0,0), right is (0,-1,0) and up is (0,0,1), so positive y
	// lies to the left and a growing yaw turns left.
	if (right)
		right->Init(-1 * sr * sp * cy + -1 * cr * -sy, -1 * sr * sp * sy + -1 * cr * cy, -1 * sr * cp);
	if (up)
		up->Init(cr * sp * cy + -sr * -sy, cr * sp * sy + -sr * cy, cr * cp);
}

// Pitch and yaw (degrees, yaw in [0, 360), pitch in [0, 360) with up = 270) that look along the vector; roll 0.
inline void VectorAngles(const Vector& forward, QAngle& angles)
{
	float yaw, pitch;
	// A vertical vector has no heading, so yaw is fixed at 0. The zero vector also lands here and
	// gets pitch 90, as if looking down.
	if (forward.y == 0 && forward.x == 0)
	{
		yaw = 0;
		pitch = forward.z > 0 ? 270.0f : 90.0f;
	}
	else
	{
		// atan2 gives negative angles for negative y, hence the turn added below: (0,-1,0) yields
		// -90, which becomes 270.
		yaw = RAD2DEG(std::atan2(forward.y, forward.x));
		if (yaw < 0)
			yaw += 360;
		float tmp = std::sqrt(forward.x * forward.x + forward.y * forward.y);
		// z is negated because looking up is negative pitch: (1,0,1) gives -45, stored as 315.
		pitch = RAD2DEG(std::atan2(-forward.z, tmp));
		if (pitch < 0)
			pitch += 360;
	}
	angles.Init(pitch, yaw, 0);
}

// Brings an angle in degrees into (-180, 180].
inline float AngleNormalize(float angle)
{
	// fmod keeps the sign and leaves less than one full turn, so a single correction is enough:
	// 270 becomes -90 and -190 becomes 170.
	angle = std::fmod(angle, 360.0f);
	if (angle > 180.0f)
		angle -= 360.0f;
	// The comparison includes -180 so that a half turn has one form only, 180.
	if (angle <= -180.0f)
		angle += 360.0f;
	return angle;
}

// Brings an angle in degrees into [0, 360).
inline float AngleNormalizePositive(float angle)
{
	// The remainder keeps the sign of the input, so negative angles need one turn added: -390
	// leaves -30, then 330.
	angle = std::fmod(angle, 360.0f);
	if (angle < 0.0f)
		angle += 360.0f;
	return angle;
}

// Shortest signed difference destAngle - srcAngle in degrees, in (-180, 180].
inline float AngleDiff(float destAngle, float srcAngle) { return AngleNormalize(destAngle - srcAngle); }

// Engine maths set-up (gamma tables, processor extensions); nothing to prepare on this platform.
inline void MathLib_Init(float gamma = 2.2f, float texGamma = 2.2f, float brightness = 0.0f, int overbright = 2,
                         bool bAllow3DNow = true, bool bAllowSSE = true, bool bAllowSSE2 = true, bool bAllowMMX = true)
{
	(void)gamma; (void)texGamma; (void)brightness; (void)overbright;
	(void)bAllow3DNow; (void)bAllowSSE; (void)bAllowSSE2; (void)bAllowMMX;
}
