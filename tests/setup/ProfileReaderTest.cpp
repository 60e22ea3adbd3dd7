// The Linux profile reader against the values Windows gives for the same tricky files.
#include "setup/ProfileReader.h"

#include "ProfileCases.h"
#include "setup/SetupTexts.h"

#include <gtest/gtest.h>

namespace setup_test {
namespace {

// Checks every query of the shared table against its expected value. FileText looks the file name
// up among the texts in memory; a hit is parsed by ProfileValue, while an unknown name goes to
// ReadProfileString as a path.
const std::string* FileText(const std::string& szName) {
    for (const auto& oFile : ProfileFiles()) {
        if (szName == oFile.szName) {
            return &oFile.szText;
        }
    }
    return nullptr;
}

TEST(ProfileReaderTest, GivesTheWindowsValues) {
    for (const auto& oQuery : ProfileQueries()) {
        SCOPED_TRACE(std::string(oQuery.szFile) + " [" + oQuery.szSection + "] " + oQuery.szKey);
        // Points into the storage of ProfileFiles, which must therefore outlive the call.
        const std::string* pText = FileText(oQuery.szFile);
        const std::string szValue =
            pText != nullptr ? setup::ProfileValue(*pText, oQuery.szSection, oQuery.szKey,
                                                   setup::kValueBufferSize)
                             : setup::ReadProfileString(oQuery.szFile, oQuery.szSection,
                                                        oQuery.szKey, setup::kValueBufferSize);
        EXPECT_EQ(szValue, oQuery.szExpected);
    }
}

} // namespace
} // namespace setup_test
