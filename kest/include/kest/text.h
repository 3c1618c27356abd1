#pragma once
// Text functions on kest strings. Functions that change a string do it in place; a string that refers to
// characters it does not own gets its own copy first, so a literal or an INI model is never written.
#include "kest/string.h"
#include "kest/vector.h"

namespace kest
{
// Appends to aOut every piece of sText between separators, left to right. Empty pieces are kept, a text
// without the separator gives one piece, an empty text one empty piece. Pieces are owning copies,
// trimmed when bTrim is set.
void split(const string& sText, vector<string>& aOut, char cSeparator, bool bTrim);

// Removes spaces, tabs, carriage returns and line feeds at both ends.
void trim(string& sText);

// Resolves backslash escapes: "\0" zero, "\n" line feed, "\r" carriage return, "\t" tab, a backslash and
// any other character gives that character. A single backslash at the very end is kept.
void escape(string& sText);

// 'A'..'Z' to 'a'..'z'; other bytes unchanged.
void lower_case(string& sText);

// Case-sensitive prefix and suffix tests; a shorter text never matches.
bool starts_with(const string& sText, const char* szPrefix);
bool ends_with(const string& sText, const char* szSuffix);

// True when the whole text is a whole number that fits in an int: an optional '+' or '-' and decimal
// digits, nothing else (no blanks, no fraction: "-5.7" and "5x" are refused). iValue gets it, 0 otherwise.
bool whole_number(const char* szText, int& iValue);
} // namespace kest
