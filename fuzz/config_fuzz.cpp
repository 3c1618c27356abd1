// The configuration: any config.ini (mod, item and weapon sections, access table) loads without harm, and
// an access change afterwards is saved so that the file loads again with that access.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

#include "config.h"
#include "item.h"
#include "kest/log.h"
#include "mod.h"
#include "weapon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t iSize)
{
    fuzz::QuietLog();
    static FILE* pQuiet = std::freopen("/dev/null", "w", stdout); // the INI reader's syntax reports
    (void)pQuiet;
    // A log file named by the input could be any file of the machine: the key is renamed.
    std::string sText(reinterpret_cast<const char*>(pData), iSize);
    for (size_t i = sText.find("file_log"); i != std::string::npos; i = sText.find("file_log", i + 1))
        if (i + 8 >= sText.size() || sText[i + 8] != '_')
            sText[i + 5] = 'x';
    static const std::string sPath = fuzz::PathOf("config.ini");
    fuzz::WriteFile(sPath, sText.data(), sText.size());

    CConfiguration::Clear();
    CWeapons::Clear();
    CItems::ClearItemClasses();
    CConfiguration::SetFileName(sPath.c_str());
    if (CConfiguration::Load(kest::string("hl2mp"), kest::string("hl2mp")) == EModId_Invalid)
        fuzz::Fail("a readable file gives no mod");
    fuzz::QuietLog(); // the file may have set the levels

    const TCommandAccessFlags iFlags = iSize > 0 ? (pData[iSize - 1] & FCommandAccessAll) : FCommandAccessBot;
    const kest::string sId("STEAM_0:1:99");
    if (CConfiguration::SetClientAccess(sId, iFlags) != 0)
        fuzz::Fail("an access change is not saved");
    if (CConfiguration::GetClientAccess(sId) != iFlags)
        fuzz::Fail("the changed access is not the one set");

    CConfiguration::Clear();
    CWeapons::Clear();
    CItems::ClearItemClasses();
    if (CConfiguration::Load(kest::string("hl2mp"), kest::string("hl2mp")) == EModId_Invalid)
        fuzz::Fail("the saved file does not load");
    if (CConfiguration::GetClientAccess(sId) != iFlags)
        fuzz::Fail("the saved file holds another access");
    kest::log::close_file();
    // As the plugin's Unload does: the weapon registry owns its weapons through plain pointers, so what an
    // input loaded must not be left for the end of the process, where the leak check would count it.
    CConfiguration::Clear();
    CWeapons::Clear();
    CItems::ClearItemClasses();
    return 0;
}
