/*
 * A pair compared member by member, and swap, min and max helpers that work on references.
 */
#pragma once
#include <utility>

namespace kest
{
template <typename T1, typename T2> struct pair
{
    T1 first;
    T2 second;

    // Value-initialises both members, so plain numbers and pointers start at zero.
    pair() : first(), second() {}
    pair(const T1& a, const T2& b) : first(a), second(b) {}

    bool operator==(const pair& o) const { return first == o.first && second == o.second; }
    bool operator!=(const pair& o) const { return !(*this == o); }
};

template <typename T1, typename T2> pair<T1, T2> make_pair(const T1& a, const T2& b) { return pair<T1, T2>(a, b); }

template <typename T> inline void swap(T& a, T& b)
{
    T t(std::move(a));
    a = std::move(b);
    b = std::move(t);
}

// On a tie both min and max return a, by reference, not a copy.
template <typename T> inline const T& min(const T& a, const T& b) { return b < a ? b : a; }
template <typename T> inline const T& max(const T& a, const T& b) { return a < b ? b : a; }
} // namespace kest
