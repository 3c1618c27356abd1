#include "fake_plugin.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{

// Run by the test below in a program of its own; alone it only makes a folder with a file and a folder in it.
TEST(SimTempDir, MakesAFolderToWriteIn)
{
	std::string sFolder = simtest::TempDir();
	ASSERT_TRUE(std::filesystem::is_directory(sFolder));
	EXPECT_EQ(sFolder.rfind(::testing::TempDir(), 0), 0u) << sFolder;
	std::filesystem::create_directories(sFolder + "/hl2mp/addons");
	std::ofstream(sFolder + "/hl2mp/addons/file.txt") << "text";
	EXPECT_TRUE(std::filesystem::exists(sFolder + "/hl2mp/addons/file.txt"));
}

// A test program leaves nothing behind in the temporary folder: what TempDir made goes when it ends.
TEST(SimTempDir, FoldersAreGoneWhenTheProgramEnds)
{
	char szSelf[4096];
	ssize_t n = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
	ASSERT_GT(n, 0);
	szSelf[n] = 0;
	const std::string sParent = simtest::TempDir();
	std::string sCommand = "TEST_TMPDIR='" + sParent + "' '" + szSelf +
		"' --gtest_filter=SimTempDir.MakesAFolderToWriteIn > '" + sParent + ".out' 2>&1";
	int iStatus = std::system(sCommand.c_str());
	std::ifstream cOut(sParent + ".out");
	std::string sOut((std::istreambuf_iterator<char>(cOut)), std::istreambuf_iterator<char>());
	std::remove((sParent + ".out").c_str());
	ASSERT_EQ(iStatus, 0) << sOut;
	EXPECT_NE(sOut.find("[  PASSED  ] 1 test"), std::string::npos) << sOut;
	EXPECT_TRUE(std::filesystem::is_empty(sParent)) << "left in " << sParent << ": "
		<< (std::filesystem::is_empty(sParent) ? "" : std::filesystem::directory_iterator(sParent)->path().string());
}

} // namespace
