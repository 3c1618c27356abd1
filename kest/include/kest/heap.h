#pragma once
// Binary heap functions over a random-access range p[0 .. iSize-1]; the children of position i are at
// 2i+1 and 2i+2. less(a, b) orders the elements: the top (position 0) is an element that no other
// element is greater than.
//
// Every function takes an optional placed(element, iPos), called whenever it stores an element at a
// position, so that a caller can keep each element's position (see priority_queue::modify_at).
#include <utility>

#include "kest/assert.h"

namespace kest
{
template <typename T> struct less
{
    bool operator()(const T& a, const T& b) const { return a < b; }
};

// The placement hook of heaps that don't keep positions.
struct heap_no_placement
{
    template <typename T> void operator()(const T&, int) const {}
};

// Moves the element at iPos up towards the top while its parent is less than it. An equal parent stops it.
template <typename RandomIt, typename Less, typename Placed = heap_no_placement>
void heap_adjust_up(RandomIt p, int iPos, Less less, Placed placed = Placed())
{
    if (iPos <= 0)
        return;
    auto e = std::move(p[iPos]);
    while (iPos > 0)
    {
        int iParent = (iPos - 1) / 2;
        if (!less(p[iParent], e))
            break;
        p[iPos] = std::move(p[iParent]);
        placed(p[iPos], iPos);
        iPos = iParent;
    }
    p[iPos] = std::move(e);
    placed(p[iPos], iPos);
}

// Moves the element at iPos down among the first iSize elements while a child is greater than it.
// The right child is taken only when it is strictly greater than the left one.
template <typename RandomIt, typename Less, typename Placed = heap_no_placement>
void heap_adjust_down(RandomIt p, int iPos, int iSize, Less less, Placed placed = Placed())
{
    KEST_ASSERT(iPos <= iSize);
    if (iPos < 0 || iPos > iSize)
        return;
    if (2 * iPos + 1 >= iSize)
        return;
    auto e = std::move(p[iPos]);
    for (;;)
    {
        int iChild = 2 * iPos + 1;
        if (iChild >= iSize)
            break;
        if (iChild + 1 < iSize && less(p[iChild], p[iChild + 1]))
            ++iChild;
        if (!less(e, p[iChild]))
            break;
        p[iPos] = std::move(p[iChild]);
        placed(p[iPos], iPos);
        iPos = iChild;
    }
    p[iPos] = std::move(e);
    placed(p[iPos], iPos);
}

// Moves the last element to the top and restores the heap over the first iSize-1 elements; the caller
// then drops the last element.
template <typename RandomIt, typename Less, typename Placed = heap_no_placement>
void heap_pop(RandomIt p, int iSize, Less less, Placed placed = Placed())
{
    KEST_ASSERT(iSize > 0);
    if (iSize <= 0)
        return;
    if (iSize > 1)
    {
        p[0] = std::move(p[iSize - 1]);
        placed(p[0], 0);
    }
    heap_adjust_down(p, 0, iSize - 1, less, placed);
}

// Restores the heap after the key of the element at iPos changed.
template <typename RandomIt, typename Less, typename Placed = heap_no_placement>
void heap_modify(RandomIt p, int iPos, int iSize, Less less, Placed placed = Placed())
{
    KEST_ASSERT(0 <= iPos && iPos < iSize);
    if (iPos < 0 || iPos >= iSize)
        return;
    if (iPos > 0 && less(p[(iPos - 1) / 2], p[iPos]))
        heap_adjust_up(p, iPos, less, placed);
    else
        heap_adjust_down(p, iPos, iSize, less, placed);
}
} // namespace kest
