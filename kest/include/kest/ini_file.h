#pragma once
// INI files that keep their layout. Everything that is not a section name, key or value (comments, blank
// lines, stray text) stays attached to the element before it, so a file saved after changing one value
// keeps its other lines. Sections and keys keep their file order; lookups are exact and case-sensitive.
//
// Ownership: after load() the names, keys, values and texts refer into the file's text buffer, which the
// ini_file owns and frees on the next load(), on clear() and on destruction. Strings assigned later must
// be owning copies (string::duplicate(), or ini_section::set()).
#include "kest/list.h"
#include "kest/string.h"

namespace kest
{
// Result codes of ini_file::load() and ini_file::save().
enum
{
    EIniSuccess = 0,     // done
    EIniSyntaxError = 1, // load: read, but with syntax errors; the model holds what was recognised
    EIniCannotOpen = 2,  // load: the size can't be found; save: the file can't be written
    EIniCannotRead = 3,  // load: larger than ini_file::iMaxSize, no memory, or a short read; model untouched
};

class ini_section
{
public:
    // One key line with the text that follows it up to the next key or section.
    struct config
    {
        // The trailing text starts on the key's own line, after a ';'.
        static const unsigned char FTrailingSameLine = 1;
        // A newline is written after the trailing text.
        static const unsigned char FTrailingNewLine = 2;

        config() : flags(0) {}

        string key;
        string value;
        string trailing;
        unsigned char flags;
    };
    typedef list<config> config_list;
    typedef config_list::iterator iterator;
    typedef config_list::const_iterator const_iterator;

    ini_section() : trailing_newline(false) {}
    ini_section(const ini_section&) = delete;
    ini_section& operator=(const ini_section&) = delete;
    ini_section(ini_section&&) = default;
    ini_section& operator=(ini_section&&) = default;

    // The first entry with exactly that key, or configs.end().
    iterator find(const string& sKey);
    const_iterator find(const string& sKey) const;

    // The value of the first entry with that key; a missing key is appended at the end (owning copy of the
    // key, empty value, empty trailing text, no flags). Assign only owning copies or literals to it.
    string& operator[](const string& sKey);
    string& value(const string& sKey) { return (*this)[sKey]; }

    // Sets the value of the first entry with that key (appended if missing) to an owning copy of sValue.
    void set(const string& sKey, const string& sValue);

    string name;           // empty for the section of the keys written before any section header
    string trailing;       // rest of the header line and the lines after it up to the first key
    bool trailing_newline; // a newline is written after a non-empty trailing text
    config_list configs;   // in file order
};

class ini_file
{
public:
    typedef list<ini_section> section_list;
    typedef section_list::iterator iterator;
    typedef section_list::const_iterator const_iterator;

    // Files larger than this many bytes are refused by load() (code 3).
    static const long iMaxSize = 1048576;

    ini_file() : m_bTrimSpaces(true), m_szBuffer(nullptr), m_iBufferSize(0) {}
    // szName is copied.
    explicit ini_file(const char* szName)
        : name(szName, true), m_bTrimSpaces(true), m_szBuffer(nullptr), m_iBufferSize(0)
    {
    }
    ~ini_file() { clear(); }
    ini_file(const ini_file&) = delete;
    ini_file& operator=(const ini_file&) = delete;

    // Reads the file called `name` (codes above). Codes 2 and 3 leave the model as it was; otherwise the
    // model is rebuilt. Syntax errors are printed to standard output with line and column.
    int load();

    // Writes the whole model to the file called `name` (spaced "key = value" when m_bTrimSpaces is set)
    // through a temporary file in the same folder renamed over it; 0, or 2 with the old file untouched.
    // A symbolic link stays and its target is replaced; the file keeps its permission bits.
    // Unspaced, a value whose end escapes the next byte (a lone backslash at the end of a file) has no way
    // to be written back: the line end after it is escaped and the next line joins it.
    int save() const;

    // Empties the leading text, frees the text buffer and removes all sections.
    void clear();

    // The first section with exactly that name, or sections.end().
    iterator find(const string& sName);
    const_iterator find(const string& sName) const;

    // The first section with that name; a missing one is appended at the end (owning copy of the name).
    ini_section& operator[](const string& sName);
    ini_section& section(const string& sName) { return (*this)[sName]; }

    string name;        // path of the file
    string leading;     // text before the first section (or before the first key's line)
    bool m_bTrimSpaces; // trim names, keys and values on load; spaces around '=' and ';' on save

private:
    char* m_szBuffer; // the text of the last load, zero-terminated; null when none
    long m_iBufferSize;

public:
    section_list sections; // in file order

private:
    bool in_buffer(const string& s) const;
};
} // namespace kest
