#pragma once
// Small value types shared by the whole engine: 2D/3D vectors, colours, rectangles.

#include <algorithm>
#include <cmath>
#include <limits>

namespace fb {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { x += o.x; y += o.y; return *this; }
    Vec2& operator-=(Vec2 o) { x -= o.x; y -= o.y; return *this; }
    Vec2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Compares exactly, without a tolerance, so results of different calculations may differ by
    // rounding.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when only comparing: a length below 5 is a squared length below 25.
    constexpr float LengthSquared() const { return x * x + y * y; }
    // Unit vector, or (0, 0) for a vector not longer than 1e-5.
    Vec2 Normalized() const {
        // For (3, 4) the length is 5 and the result (0.6, 0.8); the limit keeps tiny lengths from
        // being divided by.
        float len = Length();
        return len > 1e-5f ? Vec2{x / len, y / len} : Vec2{};
    }
};
constexpr Vec2 operator*(float s, Vec2 v) { return {v.x * s, v.y * s}; }
inline float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed where a Vec3 is expected and gets z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec2 xy() const { return {x, y}; }
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr bool operator==(const Color&) const = default;
};

// An axis-aligned box given by its centre and half-extents.
struct Box2 {
    Vec2 center;
    Vec2 extents;
    constexpr bool operator==(const Box2&) const = default;
    // Centre (5, 5) with extents (2, 1) gives the corners (3, 4) and (7, 6); extents must not be
    // negative or the corners change places.
    constexpr Vec2 Min() const { return center - extents; }
    constexpr Vec2 Max() const { return center + extents; }
};

template <class T>
constexpr T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
constexpr float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

// A float as an int for pixel arithmetic: clamped to ±2^30 first, NaN as 0. (Casting a float
// beyond an int's range is undefined; pixels that far out are off every screen anyway.)
constexpr int SaturatingInt(float v) {
    constexpr float kLimit = 1073741824.0f;
    if (!(v == v)) return 0;
    if (v >= kLimit) return 1 << 30;
    if (v <= -kLimit) return -(1 << 30);
    return static_cast<int>(v);
}
constexpr float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// Moves from `current` towards `target` by at most `maxStep`, never overshooting.
inline Vec2 MoveTowards(Vec2 current, Vec2 target, float maxStep) {
    Vec2 d = target - current;
    float len = d.Length();
    // Returning the target itself avoids rounding error on arrival and a division by zero.
    // Otherwise, from (0, 0) to (3, 4) with a step of 2, the result is (1.2, 1.6).
    if (len <= maxStep || len == 0.0f) return target;
    return current + d / len * maxStep;
}

// Counts (currency, lives, totals) stop at the ends of an int instead of wrapping round.
constexpr int SaturatingAdd(int a, int b) {
    int sum = 0;
    // A sum can only overflow when both numbers have the same sign, so the sign of `b` alone tells
    // which end was passed.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

constexpr float kPi = 3.14159265358979323846f;
constexpr float kRadPerDeg = kPi / 180.0f;
constexpr float kDegPerRad = 180.0f / kPi;
constexpr float DegToRad(float d) { return d * kPi / 180.0f; }

}  // namespace fb
