// The Linux profile reader against Windows' own GetPrivateProfileStringA (under Wine), both run
// through the platform probes over the same files.
#include "EscapedValue.h"
#include "ProfileCases.h"
#include "TestLayer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace setup_test {
namespace {

namespace fs = std::filesystem;

// A newline at the very end adds no empty element, so "a\nb\n" gives two lines and the count can
// be compared with the number of queries.
std::vector<std::string> Lines(const std::string& szText) {
    std::vector<std::string> aLines;
    std::istringstream oStream(szText);
    std::string szLine;
    while (std::getline(oStream, szLine)) {
        aLines.push_back(szLine);
    }
    return aLines;
}

// Writes the whole query table to one file and runs the layer's probe once over it. The probe
// answers line by line in the same order, so element i of the result belongs to query i.
std::vector<std::string> ProbeValues(const TestLayer& oLayer, const fs::path& szFolder) {
    const fs::path szQueries = szFolder / (oLayer.Name() + ".queries");
    {
        // The inner block closes the stream, so the queries are on disk before the probe opens the
        // file.
        std::ofstream oFile(szQueries, std::ios::binary);
        for (const auto& oQuery : ProfileQueries()) {
            oFile << oLayer.LayerPath(szFolder / oQuery.szFile) << '\t' << oQuery.szSection << '\t'
                  << oQuery.szKey << '\n';
        }
    }
    const auto oRun = oLayer.RunProbe({"profile", oLayer.LayerPath(szQueries)}, szFolder);
    return Lines(oRun.szStdout);
}

TEST(ProfileMatchTest, LinuxReaderGivesWindowsValues) {
    const auto oWindows = LayerFromEnvironment();
    if (oWindows->Name() != "wine") {
        GTEST_SKIP() << "compares with Windows, so it runs with the Wine layer";
    }
    const auto oLinux = LinuxLayer();
    const fs::path szFolder = fs::path(EnvironmentValue("SETUP_TEST_WORK")) / "profiles";
    // Files left from an earlier run would otherwise still be there to be read.
    fs::remove_all(szFolder);
    fs::create_directories(szFolder);
    for (const auto& oFile : ProfileFiles()) {
        std::ofstream(szFolder / oFile.szName, std::ios::binary) << oFile.szText;
    }

    const auto aWindows = ProbeValues(*oWindows, szFolder);
    const auto aLinux = ProbeValues(*oLinux, szFolder);
    const auto& aQueries = ProfileQueries();
    // Both sizes are asserted before the loop, because it indexes the two results by query number.
    ASSERT_EQ(aWindows.size(), aQueries.size());
    ASSERT_EQ(aLinux.size(), aQueries.size());
    for (std::size_t i = 0; i < aQueries.size(); ++i) {
        const auto& oQuery = aQueries[i];
        SCOPED_TRACE(std::string(oQuery.szFile) + " [" + oQuery.szSection + "] " + oQuery.szKey);
        EXPECT_EQ(aLinux[i], aWindows[i]);
        // The expected value gets the probe's own form, brackets and escapes included: a value of
        // two blanks becomes "[  ]".
        EXPECT_EQ(aWindows[i], "[" + EscapedValue(oQuery.szExpected) + "]")
            << "Windows differs from the table";
    }
}

} // namespace
} // namespace setup_test
