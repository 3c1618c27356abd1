/*
 * Checks path classification, file access, folder handling and the mutex against the real file
 * system and real threads. The tests that touch files work in a CTempFolder, writing content
 * through its static helpers and then asking kest::file about it; a missing file shows as -1 or
 * false. The mutex tests join each helper thread before looking at its result, so they do not
 * depend on scheduling.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kest/file.h"
#include "kest/mutex.h"
#include "kest/test_util.h"

namespace
{
TEST(File, Absolute)
{
    struct
    {
        const char* szPath;
        bool bAbsolute;
    } aCases[] = {{"", false},  {"c", false},   {"c:", true},  {"c:\\x", true},
                  {"/x", true}, {"x/y", false}, {"./x", false}};
    for (const auto& c : aCases)
        EXPECT_EQ(kest::file::absolute(c.szPath), c.bAbsolute) << c.szPath;
    EXPECT_FALSE(kest::file::absolute(nullptr));
    EXPECT_EQ(kest::file::PATH_SEPARATOR, '/');
}

TEST(File, SizeReadExists)
{
    CTempFolder folder;
    std::string sPath = folder.file("data.bin");
    EXPECT_FALSE(kest::file::exists(sPath.c_str()));
    EXPECT_EQ(kest::file::file_size(sPath.c_str()), -1);
    char aBuffer[16] = {0};
    EXPECT_EQ(kest::file::file_read(sPath.c_str(), aBuffer, 4, 0), -1);

    // The literal is split after the \0 because an octal escape takes up to three digits: "\056"
    // would be a single '.'. The file holds ten bytes with a NUL at offset 4.
    CTempFolder::write(sPath, bytes("0123\0"
                                    "56789"));
    EXPECT_TRUE(kest::file::exists(sPath.c_str()));
    EXPECT_TRUE(kest::file::exists(folder.path().c_str()));
    EXPECT_EQ(kest::file::file_size(sPath.c_str()), 10);
    EXPECT_EQ(kest::file::file_read(sPath.c_str(), aBuffer, 4, 3), 4);
    EXPECT_EQ(std::string(aBuffer, 4), bytes("3\0"
                                             "56"));
    EXPECT_EQ(kest::file::file_read(sPath.c_str(), aBuffer, 16, 8), 2); // at most what is there
    EXPECT_EQ(std::string(aBuffer, 2), "89");
}

TEST(File, MakeFoldersRemoveRename)
{
    CTempFolder folder;
    std::string sBase = folder.path();
    // What follows the last slash counts as a file name and is not created. The trailing slash in
    // the later call therefore makes d a folder too.
    EXPECT_TRUE(kest::file::make_folders((sBase + "/a/b/c/file.txt").c_str()));
    EXPECT_TRUE(kest::file::exists((sBase + "/a/b/c").c_str()));
    EXPECT_FALSE(kest::file::exists((sBase + "/a/b/c/file.txt").c_str()));
    EXPECT_TRUE(kest::file::make_folders((sBase + "/a/b/d/").c_str())); // existing parts are fine
    EXPECT_TRUE(kest::file::exists((sBase + "/a/b/d").c_str()));

    std::string sFrom = sBase + "/a/one", sTo = sBase + "/a/two";
    CTempFolder::write(sFrom, "1");
    CTempFolder::write(sTo, "2");
    // Renaming onto an existing file replaces it; the second try fails because its source is gone.
    EXPECT_TRUE(kest::file::rename(sFrom.c_str(), sTo.c_str()));
    EXPECT_FALSE(kest::file::exists(sFrom.c_str()));
    EXPECT_EQ(CTempFolder::read(sTo), "1");
    EXPECT_FALSE(kest::file::rename(sFrom.c_str(), sTo.c_str()));
    EXPECT_TRUE(kest::file::remove(sTo.c_str()));
    EXPECT_FALSE(kest::file::remove(sTo.c_str()));
}

TEST(Mutex, LockAndTryLock)
{
    kest::mutex m;
    EXPECT_TRUE(m.try_lock());
    bool bOther = true;
    std::thread([&] { bOther = m.try_lock(); }).join();
    EXPECT_FALSE(bOther);
    m.unlock();

    m.lock();
    std::atomic<bool> bGot(false);
    std::thread t(
        [&]
        {
            m.lock();
            bGot = true;
            m.unlock();
        });
    // Has to come before the join: t waits for the mutex, so joining first would never return.
    m.unlock();
    t.join();
    EXPECT_TRUE(bGot);
}

TEST(Mutex, TryLockSucceedsAfterTheOwnerEnded)
{
    kest::mutex m;
    std::thread([&] { m.lock(); }).join(); // ends holding the mutex
    // The owner is gone without unlocking, yet the mutex can be taken over. The second round shows
    // that it works normally after that.
    EXPECT_TRUE(m.try_lock());
    m.unlock();
    EXPECT_TRUE(m.try_lock());
    m.unlock();
}
} // namespace
