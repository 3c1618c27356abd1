#include "kest/ini_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kest/assert.h"
#include "kest/file.h"

namespace kest
{
namespace
{
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A string referring to [pBegin, pEnd) of the load buffer, trimmed when asked. A zero is written at the
// end of a non-empty piece; an empty piece writes nothing, so it never cuts a neighbour.
string piece(char* pBegin, char* pEnd, bool bTrim)
{
    if (bTrim)
    {
        while (pBegin < pEnd && is_blank(*pBegin))
            ++pBegin;
        while (pEnd > pBegin && is_blank(pEnd[-1]))
            --pEnd;
    }
    if (pEnd <= pBegin)
        return string();
    *pEnd = 0;
    return string(pBegin, (int)(pEnd - pBegin), false);
}

// Output of save(): remembers failures and follows the bytes as load() will read them, so that text added
// after loading starts on a line of its own even when the last line of the file has no line end, ends in
// a comment, or ends in a backslash that would escape the line end written next.
class writer
{
public:
    explicit writer(FILE* pFile)
        : m_pFile(pFile), m_bOk(true), m_bLineStart(true), m_bInComment(false), m_bEscapes(false), m_bAfterCr(false)
    {
    }

    void put(const char* p, int iCount)
    {
        if (iCount <= 0)
            return;
        if (std::fwrite(p, 1, (size_t)iCount, m_pFile) != (size_t)iCount)
            m_bOk = false;
        for (int i = 0; i < iCount; ++i)
            follow(p[i]);
    }
    void put(const string& s) { put(s.c_str(), s.size()); }
    void put(const char* sz) { put(sz, (int)std::strlen(sz)); }

    void start_line()
    {
        if (m_bLineStart)
            return;
        if (escapes_next())
            put(" ", 1); // takes the escape, so the line end stays one
        put("\n", 1);
    }

    // The reader takes the next byte as escaped (or skips it after an escaped carriage return).
    bool escapes_next() const { return !m_bInComment && (m_bEscapes || m_bAfterCr); }

    // After the ']' of a section header the rest of the line is comment.
    void header_written() { m_bInComment = true; }

    bool ok() const { return m_bOk; }

private:
    // The reading rules of load(): a comment runs to the line feed; outside one, a backslash makes the next
    // byte plain text, and the byte after an escaped carriage return as well.
    void follow(char c)
    {
        m_bLineStart = false;
        if (m_bInComment)
        {
            if (c == '\n')
                m_bInComment = false, m_bLineStart = true;
        }
        else if (m_bAfterCr)
            m_bAfterCr = false;
        else if (m_bEscapes)
            m_bEscapes = false, m_bAfterCr = c == '\r';
        else if (c == '\\')
            m_bEscapes = true;
        else if (c == ';')
            m_bInComment = true;
        else if (c == '\n')
            m_bLineStart = true;
    }

    FILE* m_pFile;
    bool m_bOk;
    bool m_bLineStart; // nothing written yet, or the last byte ends a line
    bool m_bInComment;
    bool m_bEscapes;   // the next byte is escaped
    bool m_bAfterCr;   // the next byte is skipped after an escaped carriage return
};
} // namespace

ini_section::iterator ini_section::find(const string& sKey)
{
    for (iterator it = configs.begin(); it != configs.end(); ++it)
        if (it->key == sKey)
            return it;
    return configs.end();
}

ini_section::const_iterator ini_section::find(const string& sKey) const
{
    for (const_iterator it = configs.begin(); it != configs.end(); ++it)
        if (it->key == sKey)
            return it;
    return configs.end();
}

string& ini_section::operator[](const string& sKey)
{
    iterator it = find(sKey);
    if (it != configs.end())
        return it->value;
    config& c = configs.emplace_back();
    c.key = sKey.duplicate();
    return c.value;
}

void ini_section::set(const string& sKey, const string& sValue)
{
    (*this)[sKey] = sValue.duplicate();
}

ini_file::iterator ini_file::find(const string& sName)
{
    for (iterator it = sections.begin(); it != sections.end(); ++it)
        if (it->name == sName)
            return it;
    return sections.end();
}

ini_file::const_iterator ini_file::find(const string& sName) const
{
    for (const_iterator it = sections.begin(); it != sections.end(); ++it)
        if (it->name == sName)
            return it;
    return sections.end();
}

ini_section& ini_file::operator[](const string& sName)
{
    iterator it = find(sName);
    if (it != sections.end())
        return *it;
    ini_section& s = sections.emplace_back();
    s.name = sName.duplicate();
    return s;
}

void ini_file::clear()
{
    sections.clear();
    leading.clear();
    std::free(m_szBuffer);
    m_szBuffer = nullptr;
    m_iBufferSize = 0;
}

bool ini_file::in_buffer(const string& s) const
{
    const char* p = s.c_str();
    return m_szBuffer != nullptr && p >= m_szBuffer && p <= m_szBuffer + m_iBufferSize;
}

int ini_file::load()
{
    // What a save killed half-way left beside the file is of no use to anyone.
    file::remove_leftover_temporary(name.c_str());
    long fsize = file::file_size(name.c_str());
    if (fsize < 0)
        return EIniCannotOpen;
    if (fsize > iMaxSize)
        return EIniCannotRead;

    // Read into a new buffer first, so that a failed read leaves the previous model intact.
    char* pText = (char*)std::malloc((size_t)fsize + 1);
    if (pText == nullptr)
        return EIniCannotRead;
    long read = fsize > 0 ? file::file_read(name.c_str(), pText, fsize, 0) : 0;
    KEST_CHECK(fsize == read, std::free(pText); return EIniCannotRead);
    pText[fsize] = 0;

    clear();
    m_szBuffer = pText;
    m_iBufferSize = fsize;

    char* const pEnd = pText + fsize;
    const bool bTrim = m_bTrimSpaces;
    bool bErrors = false;

    int iLine = 1;
    char* pLineStart = pText;
    bool bInComment = false;
    char* pHeader = nullptr; // after the '[' of an open section header
    int iDepth = 0;
    char* pKey = nullptr; // line start of the pending key
    char* pKeyEnd = nullptr;
    char* pValue = nullptr;
    char* pValueEnd = nullptr;
    char* pTrailing = nullptr; // start of the pending key's trailing text, null until it starts
    bool bSameLine = false;
    char* pSectionTrailing = nullptr;
    char* pLeadingEnd = pText;

    auto report = [&](const char* p, const char* szReason)
    {
        std::printf("Invalid ini file %s at line %d, column %d: ", name.c_str(), iLine, (int)(p - pLineStart) + 1);
        std::fputs(szReason, stdout);
        std::fflush(stdout);
        bErrors = true;
    };
    auto store_key = [&](char* pTrailingEnd, bool bNewLine)
    {
        if (sections.empty())
        {
            sections.emplace_back();
            leading = piece(pText, pLeadingEnd, false);
        }
        ini_section::config& c = sections.back().configs.emplace_back();
        c.key = piece(pKey, pKeyEnd, bTrim);
        c.value = piece(pValue, pValueEnd, bTrim);
        if (pTrailing)
        {
            c.trailing = piece(pTrailing, pTrailingEnd, false);
            if (bSameLine)
                c.flags |= ini_section::config::FTrailingSameLine;
        }
        if (bNewLine)
            c.flags |= ini_section::config::FTrailingNewLine;
        pKey = pKeyEnd = pValue = pValueEnd = pTrailing = nullptr;
        bSameLine = false;
    };
    auto start_key = [&](char* pSeparator)
    {
        pKey = pLineStart;
        pKeyEnd = pSeparator;
        pValue = pSeparator + 1;
        pValueEnd = nullptr;
        pTrailing = nullptr;
        bSameLine = false;
    };

    bool bLoneCrReported = false;
    char* pCrRunEnd = pText; // carriage returns before it have been looked at
    for (char* p = pText; p < pEnd; ++p)
    {
        char c = *p;
        // A file with old Mac line ends is one long line: its keys would vanish without a word. Carriage
        // returns before a line feed (even several, as some converters leave them) are trimmed and harmless.
        if (c == '\r' && !bLoneCrReported && p >= pCrRunEnd)
        {
            pCrRunEnd = p;
            while (pCrRunEnd < pEnd && *pCrRunEnd == '\r')
                ++pCrRunEnd;
            if (pCrRunEnd < pEnd && *pCrRunEnd != '\n')
            {
                report(p, "carriage return without line feed; only line feeds end lines.\n");
                bLoneCrReported = true;
            }
        }
        if (bInComment && c != '\n')
            continue;
        switch (c)
        {
        case '\n':
            ++iLine;
            bInComment = false;
            pHeader = nullptr;
            iDepth = 0;
            pLineStart = p + 1;
            if (pKey && !pTrailing)
            {
                pValueEnd = p;
                pTrailing = p + 1;
                bSameLine = false;
            }
            break;

        case '\\':
            // The next byte is plain text (a CR LF pair counts as one byte); the backslash stays.
            if (p + 1 < pEnd)
            {
                ++p;
                if (*p == '\r' && p + 1 < pEnd)
                    ++p;
            }
            break;

        case ';':
            if (pHeader)
            {
                report(p, "no ']', end of section character.\n");
                pHeader = nullptr;
                iDepth = 0;
            }
            else if (pKey && !pTrailing)
            {
                pValueEnd = p;
                pTrailing = p + 1;
                bSameLine = true;
            }
            bInComment = true;
            break;

        case '[':
            if (!pHeader && pKey != pLineStart)
            {
                pHeader = p + 1;
                iDepth = 1;
            }
            else
            {
                report(p, "'[' character in section name or value.\n");
                if (pHeader)
                    ++iDepth;
            }
            break;

        case ']':
            if (!pHeader)
            {
                report(p, "'[' character in section name or value.\n");
                break;
            }
            if (--iDepth > 0)
                break;
            {
                char* pOpen = pHeader - 1;
                if (pSectionTrailing)
                {
                    sections.back().trailing = piece(pSectionTrailing, pOpen, false);
                    sections.back().trailing_newline = false;
                    pSectionTrailing = nullptr;
                }
                else if (pKey)
                    store_key(pOpen, false);
                string sName = piece(pHeader, p, bTrim);
                if (sName.empty())
                {
                    // "[]": the name still points into the buffer, so save() knows a header stood here.
                    *p = 0;
                    sName = string(p, 0, false);
                }
                if (sections.empty())
                    leading = piece(pText, pOpen, false);
                sections.emplace_back().name = sName;
                pSectionTrailing = p + 1;
                pHeader = nullptr;
                iDepth = 0;
                bInComment = true;
            }
            break;

        case '=':
            if (pHeader)
            {
                report(p, "key-value separator at section name.\n");
                break;
            }
            {
                char* pBefore = pLineStart > pText ? pLineStart - 1 : pText;
                if (!pKey)
                {
                    if (pSectionTrailing)
                    {
                        sections.back().trailing = piece(pSectionTrailing, pBefore, false);
                        sections.back().trailing_newline = true;
                        pSectionTrailing = nullptr;
                    }
                    else if (sections.empty())
                        pLeadingEnd = pBefore;
                    start_key(p);
                }
                else if (pKey == pLineStart)
                    report(p, "key-value separator in value.\n");
                else
                {
                    // Ending the trailing text at the line feed before this line would make one empty
                    // line between two keys vanish; it is kept as a trailing text of one line end.
                    bool bEmptyLine = pTrailing == pBefore && !bSameLine;
                    store_key(pBefore, !bEmptyLine);
                    if (bEmptyLine)
                        sections.back().configs.back().trailing = "\n";
                    start_key(p);
                }
            }
            break;

        default:
            break;
        }
    }

    if (pSectionTrailing)
    {
        sections.back().trailing = piece(pSectionTrailing, pEnd, false);
        sections.back().trailing_newline = false;
    }
    else if (pKey)
    {
        if (!pTrailing)
            pValueEnd = pEnd;
        store_key(pEnd, false);
    }
    else if (sections.empty())
        leading = piece(pText, pEnd, false); // no section and no key: keep the whole text

    return bErrors ? EIniSyntaxError : EIniSuccess;
}

int ini_file::save() const
{
    if (name.empty())
        return EIniCannotOpen;
    // A linked file is replaced where it lies, so the link (to a file several servers share) stays.
    char szTarget[4096];
    const char* szFile = file::final_path(name.c_str(), szTarget, sizeof(szTarget)) ? szTarget : name.c_str();
    char szTemp[4096 + 8];
    if (!file::temporary_path(szFile, szTemp, sizeof(szTemp)))
        return EIniCannotOpen;

    FILE* pFile = std::fopen(szTemp, "wb");
    if (pFile == nullptr)
        return EIniCannotOpen;
    file::copy_permissions(szFile, pFile); // none to copy for a new file

    writer w(pFile);
    w.put(leading);
    for (const ini_section& s : sections)
    {
        // Only the first section may go without a header line: an empty name further down (a "[]" line, or
        // a section added later) keeps its brackets, or its keys would join the section before it.
        if (!s.name.empty() || in_buffer(s.name) || &s != &sections.front())
        {
            if (!in_buffer(s.name))
                w.start_line();
            w.put("[");
            w.put(s.name);
            if (m_bTrimSpaces && w.escapes_next())
                w.put(" "); // the same for a name: its end must not escape the ']'
            w.put("]");
            w.header_written();
        }
        if (!s.trailing.empty())
        {
            w.put(s.trailing);
            if (s.trailing_newline)
                w.put("\n");
        }
        else
            w.put("\n");

        for (const ini_section::config& c : s.configs)
        {
            w.start_line();
            w.put(c.key);
            w.put(m_bTrimSpaces ? " = " : "=");
            w.put(c.value);
            // A value whose end escapes the next byte (a lone backslash, or one before a carriage return and
            // a byte) would escape the line end written after it and swallow the next line when read again;
            // a blank after it takes the escape instead and is trimmed on reading.
            // A same-line comment keeps its ';' even when nothing follows it, or the next save would read
            // the line as one without a comment and write it differently.
            bool bSameLineComment = (c.flags & ini_section::config::FTrailingSameLine) != 0;
            if (m_bTrimSpaces && !bSameLineComment && w.escapes_next())
                w.put(" ");
            if (bSameLineComment)
            {
                w.put(m_bTrimSpaces ? " ;" : ";");
                w.put(c.trailing);
                if (c.flags & ini_section::config::FTrailingNewLine)
                    w.put("\n");
            }
            else if (c.trailing.empty())
                w.put("\n");
            else
            {
                w.put("\n");
                w.put(c.trailing);
                if (c.flags & ini_section::config::FTrailingNewLine)
                    w.put("\n");
            }
        }
    }

    bool bOk = w.ok();
    bOk = file::flush_to_disk(pFile) && bOk;
    bOk = std::fclose(pFile) == 0 && bOk;
    if (!bOk || !file::rename(szTemp, szFile))
    {
        file::remove(szTemp);
        return EIniCannotOpen;
    }
    return EIniSuccess;
}
} // namespace kest
