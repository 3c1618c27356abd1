#pragma once
// Strings of the support library.
//
// A `base_string` either owns its characters (freed on destruction) or refers to characters owned
// elsewhere (a literal, an INI file's text buffer, a scratch buffer). Construction from a character
// pointer refers unless a copy is asked for. Copying a referring string refers to the same characters;
// copying an owning string HANDS THE CHARACTERS OVER and leaves the source empty. Use `duplicate` for an
// independent owning copy whenever a text must outlive its source.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "kest/assert.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC cannot follow the ownership bit through inlining and warns about freeing literals that are never freed.
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
#endif

namespace kest
{
template <typename Char> class base_string
{
public:
    typedef int size_type;
    typedef const Char* const_iterator;
    // "Not found" index; as a count it means "up to the end".
    static constexpr int npos = 0x3FFFFFFF;

    base_string() : m_szString(empty_text()), m_iLength(0), m_bStatic(1) {}

    // Refers to sz (which must stay alive and zero-terminated) unless bCopy is set. Null gives the empty string.
    base_string(const Char* sz, bool bCopy = false) : base_string() { assign(sz, npos, bCopy); }

    // The first iLength characters of sz. Without a copy, sz[iLength] must already be a zero.
    base_string(const Char* sz, int iLength, bool bCopy) : base_string() { assign(sz, iLength, bCopy); }

    base_string(const base_string& other) : base_string() { take(const_cast<base_string&>(other)); }
    base_string(base_string&& other) : base_string() { take(other); }

    ~base_string() { release(); }

    base_string& operator=(const base_string& other)
    {
        if (this != &other)
        {
            release();
            take(const_cast<base_string&>(other));
        }
        return *this;
    }
    base_string& operator=(base_string&& other)
    {
        if (this != &other)
        {
            release();
            take(other);
        }
        return *this;
    }
    base_string& operator=(const Char* sz)
    {
        assign(sz, npos, false);
        return *this;
    }

    // Replaces the contents: refers to sz, or copies it when bCopy is set. iLength npos means up to the zero.
    void assign(const Char* sz, int iLength = npos, bool bCopy = false)
    {
        if (sz == nullptr)
        {
            release();
            return;
        }
        if (iLength == npos || iLength < 0)
            iLength = length_of(sz);
        if (bCopy)
        {
            Char* p = allocate(iLength);
            std::memcpy(p, sz, iLength * sizeof(Char));
            p[iLength] = 0;
            release();
            set(p, iLength, false);
        }
        else
        {
            release();
            set(const_cast<Char*>(sz), iLength, true);
        }
    }

    // An independent owning copy.
    base_string duplicate() const { return base_string(m_szString, (int)m_iLength, true); }

    const Char* c_str() const { return m_szString; }
    int size() const { return (int)m_iLength; }
    int length() const { return (int)m_iLength; }
    bool empty() const { return m_iLength == 0; }
    bool owns() const { return !m_bStatic; }

    Char operator[](int iPos) const
    {
        KEST_ASSERT(iPos >= 0 && iPos <= (int)m_iLength);
        if (iPos < 0 || iPos > (int)m_iLength)
            return 0;
        return m_szString[iPos];
    }

    const Char* begin() const { return m_szString; }
    const Char* end() const { return m_szString + m_iLength; }

    // Writable characters. A referring string first makes its own copy, so writing never reaches a
    // literal or another owner's text.
    Char* data()
    {
        if (m_bStatic)
            assign(m_szString, (int)m_iLength, true);
        return m_szString;
    }

    // With bCopy an owning new string; without it this string gets a zero after the piece and the
    // result refers into it.
    base_string substr(int iFrom, int iCount = npos, bool bCopy = true)
    {
        clamp_range(iFrom, iCount);
        if (bCopy)
            return base_string(m_szString + iFrom, iCount, true);
        if (m_szString[iFrom + iCount] != 0)
            m_szString[iFrom + iCount] = 0;
        if (iFrom + iCount < (int)m_iLength)
            m_iLength = iFrom + iCount;
        return base_string(m_szString + iFrom, iCount, false);
    }

    // First index of c at or after iFrom, or npos. Scanning stops at an embedded zero.
    int find(Char c, int iFrom = 0) const
    {
        if (iFrom < 0)
            iFrom = 0;
        for (int i = iFrom; i < (int)m_iLength && m_szString[i] != 0; ++i)
            if (m_szString[i] == c)
                return i;
        return npos;
    }

    // First index of the text sz at or after iFrom, or npos.
    int find(const Char* sz, int iFrom = 0) const
    {
        int iLen = length_of(sz);
        if (iFrom < 0)
            iFrom = 0;
        for (int i = iFrom; i + iLen <= (int)m_iLength; ++i)
            if (std::memcmp(m_szString + i, sz, iLen * sizeof(Char)) == 0)
                return i;
        return npos;
    }

    // Last index of c at or before iFrom, or npos.
    int rfind(Char c, int iFrom = npos) const
    {
        if (m_iLength == 0 || iFrom < 0)
            return npos;
        if (iFrom >= (int)m_iLength)
            iFrom = (int)m_iLength - 1;
        for (int i = iFrom; i >= 0; --i)
            if (m_szString[i] == c)
                return i;
        return npos;
    }

    // Removes iCount characters from iFrom (npos: up to the end).
    void erase(int iFrom, int iCount = npos)
    {
        clamp_range(iFrom, iCount);
        if (iCount == 0)
            return;
        Char* p = data();
        std::memmove(p + iFrom, p + iFrom + iCount, (m_iLength - iFrom - iCount + 1) * sizeof(Char));
        m_iLength -= iCount;
    }

    void clear() { release(); }

    bool operator==(const base_string& other) const
    {
        return m_iLength == other.m_iLength && std::memcmp(m_szString, other.m_szString, m_iLength * sizeof(Char)) == 0;
    }
    bool operator==(const Char* sz) const
    {
        KEST_ASSERT(sz);
        if (sz == nullptr)
            return false;
        int iLen = length_of(sz);
        return iLen == (int)m_iLength && std::memcmp(m_szString, sz, iLen * sizeof(Char)) == 0;
    }
    bool operator!=(const base_string& other) const { return !(*this == other); }
    bool operator!=(const Char* sz) const { return !(*this == sz); }
    bool operator<(const base_string& other) const
    {
        int iMin = m_iLength < other.m_iLength ? (int)m_iLength : (int)other.m_iLength;
        int iCmp = std::memcmp(m_szString, other.m_szString, iMin * sizeof(Char));
        return iCmp < 0 || (iCmp == 0 && m_iLength < other.m_iLength);
    }

    static int length_of(const Char* sz)
    {
        int i = 0;
        while (sz[i] != 0 && i < npos)
            ++i;
        return i;
    }

protected:
    static Char* empty_text()
    {
        static Char s_empty[1] = {0};
        return s_empty;
    }
    static Char* allocate(int iLength)
    {
        Char* p = (Char*)std::malloc((iLength + 1) * sizeof(Char));
        if (p == nullptr)
            std::abort(); // out of memory: nothing sensible is left to do
        return p;
    }
    void set(Char* p, int iLength, bool bStatic)
    {
        m_szString = p;
        m_iLength = (unsigned)iLength;
        m_bStatic = bStatic ? 1 : 0;
    }
    void release()
    {
        if (!m_bStatic)
            std::free(m_szString);
        set(empty_text(), 0, true);
    }
    void take(base_string& other)
    {
        set(other.m_szString, (int)other.m_iLength, other.m_bStatic);
        if (!other.m_bStatic)
            other.set(empty_text(), 0, true);
    }
    void clamp_range(int& iFrom, int& iCount) const
    {
        if (iFrom < 0)
            iFrom = 0;
        if (iFrom > (int)m_iLength)
            iFrom = (int)m_iLength;
        if (iCount < 0 || iCount > (int)m_iLength - iFrom)
            iCount = (int)m_iLength - iFrom;
    }

    Char* m_szString;
    unsigned m_iLength : 31;
    unsigned m_bStatic : 1; // set when the characters are not owned
};

// A growable string: either built on a caller's fixed buffer (never written past; appending beyond it is an
// assertion "!this->m_iStatic" and the text is cut) or owning storage that doubles as needed.
// Passing it where a `string&` is expected (trim, lower_case, assignment) may give it new storage; the
// buffer notices at its next operation: a fixed buffer copies the text back, an owned one adopts it.
template <typename Char> class base_string_buffer : public base_string<Char>
{
    typedef base_string<Char> base;

public:
    base_string_buffer() : base(), m_iCapacity(0), m_iStatic(0), m_szStorage(base::empty_text()) {}

    // Works on szBuffer of iCapacity characters (terminator included); the text starts empty unless bKeep.
    base_string_buffer(Char* szBuffer, int iCapacity, bool bKeep = false)
        : base(), m_iCapacity(iCapacity), m_iStatic(1), m_szStorage(szBuffer)
    {
        KEST_ASSERT(szBuffer && iCapacity > 0);
        if (szBuffer == nullptr || iCapacity <= 0)
        {
            // No usable buffer: work as an owned buffer instead.
            m_iCapacity = 0;
            m_iStatic = 0;
            m_szStorage = this->m_szString;
            return;
        }
        int iLen = 0;
        if (bKeep)
            while (iLen < iCapacity - 1 && szBuffer[iLen] != 0)
                ++iLen;
        szBuffer[iLen] = 0;
        this->set(szBuffer, iLen, true);
    }

    base_string_buffer(const base_string_buffer&) = delete;
    base_string_buffer& operator=(const base_string_buffer&) = delete;
    base_string_buffer(base_string_buffer&& other)
        : base(), m_iCapacity(other.m_iCapacity), m_iStatic(other.m_iStatic), m_szStorage(other.m_szStorage)
    {
        this->take(other);
        other.m_iCapacity = 0;
        other.m_iStatic = 0;
        other.m_szStorage = other.m_szString;
    }

    int capacity() const { return m_iCapacity; }
    bool is_fixed() const { return m_iStatic != 0; }

    void clear()
    {
        adopt();
        if (m_iCapacity > 0)
        {
            this->m_szString[0] = 0;
            this->m_iLength = 0;
        }
        else
        {
            this->release();
            m_szStorage = this->m_szString;
        }
    }

    // Makes room for iLength characters plus the terminator. A fixed buffer cannot grow: false.
    bool reserve(int iLength)
    {
        adopt();
        if (iLength + 1 <= m_iCapacity)
            return true;
        if (m_iStatic)
            return false;
        int iNew = m_iCapacity > 0 ? m_iCapacity : 16;
        while (iNew < iLength + 1)
            iNew *= 2;
        Char* p;
        if (this->m_bStatic) // referring text (the empty text at first): copy it
        {
            p = (Char*)std::malloc(iNew * sizeof(Char));
            if (p == nullptr)
                std::abort();
            std::memcpy(p, this->m_szString, (this->m_iLength + 1) * sizeof(Char));
        }
        else
        {
            p = (Char*)std::realloc(this->m_szString, iNew * sizeof(Char));
            if (p == nullptr)
                std::abort();
        }
        this->m_szString = p;
        this->m_bStatic = 0;
        m_iCapacity = iNew;
        m_szStorage = p;
        return true;
    }

    base_string_buffer& append(const Char* sz, int iCount = base::npos)
    {
        adopt();
        if (sz == nullptr)
            return *this;
        if (iCount == base::npos || iCount < 0)
            iCount = base::length_of(sz);
        int iLen = (int)this->m_iLength;
        if (!reserve(iLen + iCount))
        {
            KEST_ASSERT(!this->m_iStatic);
            iCount = m_iCapacity - 1 - iLen;
            if (iCount <= 0)
                return *this;
        }
        std::memmove(this->m_szString + iLen, sz, iCount * sizeof(Char));
        this->m_iLength = iLen + iCount;
        this->m_szString[this->m_iLength] = 0;
        return *this;
    }
    base_string_buffer& append(const base& s) { return append(s.c_str(), s.size()); }
    base_string_buffer& append(Char c) { return append(&c, 1); }
    base_string_buffer& operator+=(const Char* sz) { return append(sz); }
    base_string_buffer& operator+=(const base& s) { return append(s); }
    base_string_buffer& operator+=(Char c) { return append(c); }

    // Appends printf-formatted text; on a fixed buffer the text is cut at the capacity.
    base_string_buffer& appendf(const char* szFormat, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, szFormat);
        va_list copy;
        va_copy(copy, args);
        int iNeed = std::vsnprintf(nullptr, 0, szFormat, copy);
        va_end(copy);
        adopt();
        if (iNeed > 0)
        {
            int iLen = (int)this->m_iLength;
            if (!reserve(iLen + iNeed))
                KEST_ASSERT(!this->m_iStatic);
            int iRoom = m_iCapacity - iLen;
            if (iRoom > 0)
            {
                std::vsnprintf(this->m_szString + iLen, iRoom, szFormat, args);
                int iWritten = iNeed < iRoom - 1 ? iNeed : iRoom - 1;
                this->m_iLength = iLen + iWritten;
            }
        }
        va_end(args);
        return *this;
    }

    // Shortens the text to iLength characters (no effect if it is shorter).
    void truncate(int iLength)
    {
        adopt();
        if (iLength >= 0 && iLength < (int)this->m_iLength)
        {
            if (m_iCapacity == 0) // referring text: never written through
                reserve((int)this->m_iLength);
            this->m_szString[iLength] = 0;
            this->m_iLength = iLength;
        }
    }

    // A referring view of the current text (valid until the buffer changes).
    base view() const { return base(this->m_szString, (int)this->m_iLength, false); }

private:
    // Takes stock after an operation of the base class replaced the storage.
    void adopt()
    {
        if (this->m_szString == m_szStorage)
            return;
        if (m_iStatic)
        {
            // Back into the fixed buffer, cut to its capacity.
            int iLen = (int)this->m_iLength < m_iCapacity - 1 ? (int)this->m_iLength : m_iCapacity - 1;
            if (iLen < 0)
                iLen = 0;
            Char* pOld = this->m_szString;
            bool bOwned = !this->m_bStatic;
            std::memmove(m_szStorage, pOld, iLen * sizeof(Char));
            m_szStorage[iLen] = 0;
            if (bOwned)
                std::free(pOld);
            this->set(m_szStorage, iLen, true);
        }
        else
        {
            // Our block was released. An owned text is adopted at its exact size; a referring one has no
            // room of ours (capacity 0) and is copied at the next growth.
            m_szStorage = this->m_szString;
            m_iCapacity = this->m_bStatic ? 0 : (int)this->m_iLength + 1;
        }
    }

    int m_iCapacity;
    int m_iStatic;     // set when working on a caller's fixed buffer
    Char* m_szStorage; // the storage this buffer knows: the fixed buffer or its own block
};

typedef base_string<char> string;
typedef base_string_buffer<char> string_buffer;
} // namespace kest

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
