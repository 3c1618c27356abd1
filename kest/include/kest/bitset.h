/*
 * Holds a row of flags in one heap block that each object owns alone. Only resize() allocates, and
 * copying goes through it before the bytes are copied over. An index outside the size reads as
 * false, and writing there changes nothing.
 */
#pragma once
// A resizable set of bits packed eight to a byte: bit i is in byte i/8 at position i mod 8.
#include <cstdlib>
#include <cstring>

#include "kest/assert.h"

namespace kest
{
class base_bitset
{
public:
    base_bitset() : m_pBits(nullptr), m_iSize(0) {}
    explicit base_bitset(int iSize) : base_bitset() { resize(iSize); }
    base_bitset(const base_bitset& o) : base_bitset()
    {
        resize(o.m_iSize);
        if (m_iSize)
            std::memcpy(m_pBits, o.m_pBits, bytes(m_iSize));
    }
    base_bitset(base_bitset&& o) : m_pBits(o.m_pBits), m_iSize(o.m_iSize)
    {
        // The source gives up the block, so its destructor frees null and not the memory taken
        // here.
        o.m_pBits = nullptr;
        o.m_iSize = 0;
    }
    base_bitset& operator=(const base_bitset& o)
    {
        if (this != &o)
        {
            resize(o.m_iSize);
            if (m_iSize)
                std::memcpy(m_pBits, o.m_pBits, bytes(m_iSize));
        }
        return *this;
    }
    ~base_bitset() { std::free(m_pBits); }

    int size() const { return m_iSize; }

    // Changes the number of bits; new bits are clear.
    void resize(int iSize)
    {
        if (iSize < 0)
            iSize = 0;
        int iOld = bytes(m_iSize), iNew = bytes(iSize);
        if (iNew != iOld)
        {
            // Asks for at least one byte, since realloc with size 0 may return null, which the
            // next check would take for a failed allocation.
            unsigned char* p = (unsigned char*)std::realloc(m_pBits, iNew ? iNew : 1);
            if (p == nullptr)
                std::abort();
            m_pBits = p;
            if (iNew > iOld)
                std::memset(m_pBits + iOld, 0, iNew - iOld);
        }
        // Clear the bits between the old and the new size inside the last old byte.
        for (int i = m_iSize; i < iSize && i < iOld * 8; ++i)
            m_pBits[i / 8] &= (unsigned char)~(1u << (i % 8));
        // Shrinking leaves the dropped bits in the last byte kept: 8 set bits cut to 3 still hold
        // 0xFF, and growing to 6 later clears bits 3 to 5 in the loop above.
        m_iSize = iSize;
    }

    bool test(int iIndex) const
    {
        KEST_ASSERT(iIndex < m_iSize);
        // The assertion only reports and returns, so this check keeps the access inside the block.
        if (iIndex < 0 || iIndex >= m_iSize)
            return false;
        return (m_pBits[iIndex / 8] >> (iIndex % 8)) & 1;
    }
    void set(int iIndex, bool bValue = true)
    {
        KEST_ASSERT(iIndex < m_iSize);
        if (iIndex < 0 || iIndex >= m_iSize)
            return;
        if (bValue)
            m_pBits[iIndex / 8] |= (unsigned char)(1u << (iIndex % 8));
        else
            m_pBits[iIndex / 8] &= (unsigned char)~(1u << (iIndex % 8));
    }
    void reset(int iIndex) { set(iIndex, false); }
    // Clears every bit.
    void reset()
    {
        if (m_iSize)
            std::memset(m_pBits, 0, bytes(m_iSize));
    }
    bool any() const
    {
        // Goes bit by bit up to the size, since the last byte can hold old bits past it.
        for (int i = 0; i < m_iSize; ++i)
            if (test(i))
                return true;
        return false;
    }
    const unsigned char* data() const { return m_pBits; }

private:
    static int bytes(int iBits) { return (iBits + 7) / 8; }

    unsigned char* m_pBits;
    int m_iSize;
};
} // namespace kest
