// Suite holders acquire on first use, step down while the host lacks a
// version, raise the host's status and release what they hold.
#include <gtest/gtest.h>

#include "plugins/common/suites/basic_suite_ref.h"
#include "plugins/common/suites/suite_holder.h"
#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/host.h"

namespace {

using DescriptorHolder = SuiteHolder<kvhost::ActionDescriptorSuite>;
using ReferenceHolder = SuiteHolder<kvhost::ActionReferenceSuite>;

// Holders reach the host through the global sSPBasic, which must not outlive the host, hence the
// reset in TearDown. scratch is declared before host, so the environment is redirected before the
// host is built and the folder goes only after the host is gone.
class SuiteHolderTest : public ::testing::Test {
protected:
    void SetUp() override { sSPBasic = host.basicSuite(); }
    void TearDown() override { sSPBasic = nullptr; }
    ScratchFolder scratch;
    hostsim::Host host;
};

TEST_F(SuiteHolderTest, LoggingHolderStepsDownFromThreeToTwoAndReleasesTwo) {
    host.offerSuite(kvhost::kActionDescriptorSuiteName, {2});
    {
        // Starts at version 3 and may go down to 2, the only one on offer. The inner scope ends
        // the holder's life before the last count is checked.
        DescriptorHolder descriptors(kvhost::kActionDescriptorSuiteName, 3, 2);
        EXPECT_FALSE(descriptors.Held());
        ASSERT_NE(descriptors.Get(), nullptr);
        EXPECT_EQ(descriptors.Version(), 2);
        // The failed try for version 3 leaves no error behind once version 2 is obtained.
        EXPECT_EQ(descriptors.LastError(), 0);
        EXPECT_EQ(host.outstandingAcquisitions(), 1);
        // Got once, kept: a second Get acquires nothing more.
        descriptors.Get();
        EXPECT_EQ(host.outstandingAcquisitions(), 1);
        descriptors.Release();
        EXPECT_EQ(host.outstandingAcquisitions(), 0);
        // The lowered version stays for a later acquisition.
        descriptors.Get();
        EXPECT_EQ(descriptors.Version(), 2);
    }
    // The second acquisition was never released by hand, so a count of zero shows that the
    // destructor gives it back.
    EXPECT_EQ(host.outstandingAcquisitions(), 0);
}

TEST_F(SuiteHolderTest, HolderWhoseLowestVersionIsMissingRaisesSuiteNotFound) {
    host.offerSuite(kvhost::kActionReferenceSuiteName, {2});
    setenv("KVTRACE", "1", 1);
    // First and lowest version are both 3, so the offered version 2 is never an option and Get has
    // to raise.
    ReferenceHolder references(kvhost::kActionReferenceSuiteName, 3, 3);
    try {
        references.Get();
        FAIL() << "no status raised";
    } catch (RaisedHostStatus status) {
        EXPECT_EQ(status, RaisedHostStatus(kvhost::kSPSuiteNotFoundError));
    }
    EXPECT_EQ(references.LastError(), kvhost::kSPSuiteNotFoundError);
    // The failure also goes to the trace, which is why KVTRACE is set before Get. The text between
    // the two hyphens is empty here.
    EXPECT_NE(readWholeFile(scratch.path() + "/documents/kvtrace.txt")
                  .find("KAutoVarnel AcquireSuite error -  - err 0x53214664 (S!Fd)"),
              std::string::npos);
    unsetenv("KVTRACE");
}

TEST_F(SuiteHolderTest, PlainHolderAsksForItsOneVersionOnly) {
    host.offerSuite(kvhost::kActionDescriptorSuiteName, {2});
    // Without a third argument there is no lower version to fall back to: Get throws although
    // version 2 is available, and Version stays 3.
    DescriptorHolder plain(kvhost::kActionDescriptorSuiteName, 3);
    EXPECT_THROW(plain.Get(), RaisedHostStatus);
    EXPECT_EQ(plain.Version(), 3);
}

TEST_F(SuiteHolderTest, NoBasicSuiteRaisesBadParameter) {
    // With no basic suite there is nobody to ask, so both kinds of holder report a bad parameter
    // rather than a missing suite.
    sSPBasic = nullptr;
    DescriptorHolder logging(kvhost::kActionDescriptorSuiteName, 3, 2);
    DescriptorHolder plain(kvhost::kActionDescriptorSuiteName, 3);
    for (DescriptorHolder* holder : {&logging, &plain}) {
        try {
            holder->Get();
            FAIL() << "no status raised";
        } catch (RaisedHostStatus status) {
            EXPECT_EQ(status, RaisedHostStatus(kvhost::kSPBadParameterError));
        }
    }
}

TEST_F(SuiteHolderTest, ReleasingAnEmptyHolderOrOneWithoutBasicSuiteDoesNothing) {
    DescriptorHolder empty(kvhost::kActionDescriptorSuiteName, 3, 2);
    empty.Release();
    EXPECT_EQ(host.outstandingAcquisitions(), 0);
    DescriptorHolder held(kvhost::kActionDescriptorSuiteName, 3, 2);
    held.Get();
    // Without the basic suite the acquisition cannot be handed back. Release then leaves the
    // holder as it was, still held, and the host still counts one.
    sSPBasic = nullptr;
    held.Release();
    EXPECT_TRUE(held.Held());
    EXPECT_EQ(host.outstandingAcquisitions(), 1);
    // Put back before the holders go out of scope, so that the destructor of held can still
    // release its suite.
    sSPBasic = host.basicSuite();
}

}  // namespace
