// INI files: any bytes load without harm in both forms (the first byte picks spaced or unspaced); load,
// save, load, save writes the same text twice and keeps every entry; a value set on top is read back.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kest/ini_file.h"

namespace
{
std::string Text(const kest::string& s) { return std::string(s.c_str(), s.size()); }

// (section, key, value) of every entry, in file order.
std::vector<std::string> Entries(const kest::ini_file& ini)
{
    std::vector<std::string> a;
    for (const kest::ini_section& s : ini.sections)
        for (const kest::ini_section::config& c : s.configs)
            a.push_back(Text(s.name) + '\0' + Text(c.key) + '\0' + Text(c.value));
    return a;
}

// Whether the text's end escapes the byte written after it, by the reader's rules: a backslash makes the
// next byte plain, and after an escaped carriage return the byte after it as well.
bool EscapesNext(const kest::string& s)
{
    bool bEscapes = false, bAfterCr = false;
    for (int i = 0; i < s.size(); ++i)
    {
        if (bAfterCr)
            bAfterCr = false;
        else if (bEscapes)
            bEscapes = false, bAfterCr = s[i] == '\r';
        else if (s[i] == '\\')
            bEscapes = true;
    }
    return bEscapes || bAfterCr;
}

// The unspaced form has no way to write back a value whose end escapes the line end after it (the INI
// header says so); the spaced form, which the configuration uses, has one for every value.
bool WritableBack(const kest::ini_file& ini)
{
    if (ini.m_bTrimSpaces)
        return true;
    for (const kest::ini_section& s : ini.sections)
        for (const kest::ini_section::config& c : s.configs)
            if (EscapesNext(c.value))
                return false;
    return true;
}

int Load(kest::ini_file& ini, bool bSpaced)
{
    ini.m_bTrimSpaces = bSpaced;
    int iResult = ini.load();
    if (iResult != kest::EIniSuccess && iResult != kest::EIniSyntaxError)
        fuzz::Fail("a file of the allowed size does not load");
    return iResult;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    if (iSize == 0)
        return 0;
    const bool bSpaced = (pData[0] & 1) == 0;
    static const std::string sPath = fuzz::PathOf("fuzz.ini");
    fuzz::WriteFile(sPath, pData + 1, iSize - 1);

    // The reader reports syntax errors on standard output; they are of no interest here.
    static FILE* pQuiet = std::freopen("/dev/null", "w", stdout);
    (void)pQuiet;

    kest::ini_file ini(sPath.c_str());
    Load(ini, bSpaced);
    const std::vector<std::string> aEntries = Entries(ini);
    if (ini.save() != kest::EIniSuccess)
        fuzz::Fail("the model does not save");
    const std::string sFirst = fuzz::ReadFile(sPath);
    if (!WritableBack(ini))
        return 0;

    Load(ini, bSpaced);
    if (Entries(ini) != aEntries)
        fuzz::Fail("the saved file loads to other entries");
    if (ini.save() != kest::EIniSuccess || fuzz::ReadFile(sPath) != sFirst)
        fuzz::Fail("the second save writes another text");

    // An access change as the configuration makes it: a plain key and value, set, saved and read back.
    ini.section(kest::string("User access")).set(kest::string("STEAM_0:1:99"), kest::string("waypoint bot"));
    if (ini.save() != kest::EIniSuccess)
        fuzz::Fail("the model with a new value does not save");
    Load(ini, bSpaced);
    kest::ini_file::iterator itSection = ini.find(kest::string("User access"));
    if (itSection == ini.sections.end())
        fuzz::Fail("the section of the new value is gone");
    kest::ini_section::iterator itKey = itSection->find(kest::string("STEAM_0:1:99"));
    if (itKey == itSection->configs.end() || Text(itKey->value) != "waypoint bot")
        fuzz::Fail("the new value is not read back");
    return 0;
}
