/*
 * Runs the linked GoogleTest cases under one QCoreApplication, then removes stale reader locks
 * before returning their result.
 */
#include "SimProcess.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tkl482::test::removeStaleReaderLocks();
    return result;
}
