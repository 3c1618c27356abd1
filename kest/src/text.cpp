/*
 * Splits, trims, unescapes and compares text and parses whole numbers, by plain ASCII rules
 * without a locale. trim, escape and lower_case work on the string they are given and return early
 * when a first look finds nothing to do. split runs trim on its pieces when asked.
 */
#include "kest/text.h"

#include <climits>

namespace kest
{
namespace
{
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

void split(const string& sText, vector<string>& aOut, char cSeparator, bool bTrim)
{
    const char* s = sText.c_str();
    int iLen = sText.size();
    int iStart = 0;
    // The loop runs one step past the last character so that the end closes the last piece: "a,,b"
    // gives "a", "" and "b", and an empty text gives one empty piece. Pieces are added behind what
    // aOut already holds.
    for (int i = 0; i <= iLen; ++i)
    {
        if (i == iLen || s[i] == cSeparator)
        {
            string sPiece(s + iStart, i - iStart, true);
            if (bTrim)
                trim(sPiece);
            aOut.push_back(std::move(sPiece));
            iStart = i + 1;
        }
    }
}

void trim(string& sText)
{
    const char* s = sText.c_str();
    int iLen = sText.size();
    int iBegin = 0, iEnd = iLen;
    while (iBegin < iEnd && is_blank(s[iBegin]))
        ++iBegin;
    while (iEnd > iBegin && is_blank(s[iEnd - 1]))
        --iEnd;
    if (iBegin == 0 && iEnd == iLen)
        return;
    // The tail goes first, because erasing the front would shift iEnd. For "  ab " iBegin is 2 and
    // iEnd is 4.
    if (sText.owns())
        sText.erase(iEnd), sText.erase(0, iBegin);
    else
        sText = string(s + iBegin, iEnd - iBegin, true);
}

void escape(string& sText)
{
    // Look at the whole length: a zero character inside the text does not end it.
    if (std::memchr(sText.c_str(), '\\', (size_t)sText.size()) == nullptr)
        return;
    char* p = sText.data();
    int iLen = sText.size();
    int iOut = 0;
    // Unescaping in place works because iOut never passes i. A backslash at the very end has no
    // partner and is kept.
    for (int i = 0; i < iLen; ++i)
    {
        char c = p[i];
        if (c == '\\' && i + 1 < iLen)
        {
            char n = p[++i];
            switch (n)
            {
            case '0': c = '\0'; break;
            case 'n': c = '\n'; break;
            case 'r': c = '\r'; break;
            case 't': c = '\t'; break;
            default: c = n; break;
            }
        }
        p[iOut++] = c;
    }
    if (iOut < iLen)
        sText.erase(iOut);
}

void lower_case(string& sText)
{
    const char* s = sText.c_str();
    int iLen = sText.size();
    int i = 0;
    while (i < iLen && !(s[i] >= 'A' && s[i] <= 'Z'))
        ++i;
    if (i == iLen)
        return;
    char* p = sText.data();
    for (; i < iLen; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            p[i] = (char)(p[i] - 'A' + 'a');
}

bool starts_with(const string& sText, const char* szPrefix)
{
    int iLen = string::length_of(szPrefix);
    return iLen <= sText.size() && std::memcmp(sText.c_str(), szPrefix, iLen) == 0;
}

bool ends_with(const string& sText, const char* szSuffix)
{
    int iLen = string::length_of(szSuffix);
    // The length is compared first, so the start of the comparison cannot fall before the text.
    return iLen <= sText.size() && std::memcmp(sText.c_str() + sText.size() - iLen, szSuffix, iLen) == 0;
}

bool whole_number(const char* szText, int& iValue)
{
    iValue = 0;
    if (szText == nullptr)
        return false;
    const char* p = szText;
    bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (*p == 0)
        return false;
    long long iNumber = 0;
    for (; *p; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        iNumber = iNumber * 10 + (*p - '0');
        // Past the int range already: no need to read further digits into an overflow.
        if (iNumber > (long long)INT_MAX + 1)
            return false;
    }
    if (bNegative)
        iNumber = -iNumber;
    // The loop lets 2147483648 through because "-2147483648" needs it; without the minus it is
    // refused here, and iValue stays 0.
    if (iNumber > INT_MAX || iNumber < INT_MIN)
        return false;
    iValue = (int)iNumber;
    return true;
}
} // namespace kest
