// Test entry for suites without widgets.
#include "test_support.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const testsupport::IsolatedDataHome dataHome;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
