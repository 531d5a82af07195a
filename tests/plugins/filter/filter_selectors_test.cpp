// The filter's entry called directly with a hand-made record: handles,
// prepare figures and the selectors that do nothing else.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/host/filter_record.h"
#include "plugins/filter/filter_globals.h"
#include "plugins/filter/filter_selectors.h"
#include "plugins/filter/pixel_values.h"
#include "tests/plugins/support/scratch_folder.h"
#include "tools/hostsim/descriptors.h"
#include "tools/hostsim/host_handles.h"

namespace {

// Each test loads the plug-in afresh and drives its PluginMain through call(), with record as the
// host's side of the conversation. What one selector leaves in record and slot is what the next
// one finds, so a test's calls depend on their order.
class FilterSelectorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        library = dlopen(KV_FILTER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr);
        // The entry is looked up by name at run time, so the tests go through the same exported
        // symbol as a host. If either ASSERT here fails, the test body is skipped but TearDown
        // still runs, which is why it checks library before closing it.
        entry = reinterpret_cast<kvhost::PluginMainProc>(dlsym(library, "PluginMain"));
        ASSERT_NE(entry, nullptr);
        record.size = sizeof record;
        record.handleProcs = hostsim::handleProcs();
        record.imageMode = kvhost::plugInModeRGBColor;
        // The order is top, left, bottom, right: 50 rows of 100 columns, 5000 pixels. The figures
        // expected after prepare are multiples of that count.
        record.filterRect = {0, 0, 50, 100};
        record.maxSpace = 1000000;
        record.platformData = &platform;
        platform.size = sizeof platform;
        // The message callback is a plain function pointer and can capture nothing, so the fixture
        // travels through hostData and comes back as self.
        platform.hostData = this;
        platform.messageBox = [](void* self, const char*, const char*, int32_t) {
            ++static_cast<FilterSelectorsTest*>(self)->messages;
            return 1;
        };
    }
    void TearDown() override {
        hostsim::disposeHandle(record.parameters);
        hostsim::disposeHandle(reinterpret_cast<kvhost::HostHandle>(slot));
        if (library) dlclose(library);
    }
    int16_t call(int16_t selector, void* block = nullptr) {
        // Starts at 0, so a selector that leaves the result word alone reads as success.
        int16_t result = 0;
        entry(selector, block ? block : &record, &slot, &result);
        return result;
    }

    ScratchFolder scratch;
    void* library = nullptr;
    kvhost::PluginMainProc entry = nullptr;
    kvhost::FilterRecord record{};
    kvhost::HostPlatform platform{};
    intptr_t slot = 0;
    int messages = 0;
};

// With 5000 pixels, twice is 10000 and five times is 25000. The large maxSpace of 1000000 is
// lowered to 10000, while the later 5000 lies under the cap and stays as it is.
TEST_F(FilterSelectorsTest, PrepareCapsMemoryAtTwiceAndAsksFiveTimesThePixels) {
    ASSERT_EQ(call(kvhost::filterSelectorParameters), 0);
    ASSERT_NE(record.parameters, nullptr);
    ASSERT_NE(slot, 0);
    const auto* parameters = reinterpret_cast<const int32_t*>(record.parameters->bytes.data());
    EXPECT_EQ(parameters[0], 1);
    // The double sits at offset 8, the next boundary of eight after the int32 at offset 0, so a
    // change to the layout of the parameter block shows up here.
    EXPECT_EQ(*reinterpret_cast<const double*>(record.parameters->bytes.data() + 8), 2.0);
    ASSERT_EQ(call(kvhost::filterSelectorPrepare), 0);
    EXPECT_EQ(record.maxSpace, 10000);
    EXPECT_EQ(record.bufferSpace, 25000);
    record.maxSpace = 5000;
    ASSERT_EQ(call(kvhost::filterSelectorPrepare), 0);
    EXPECT_EQ(record.maxSpace, 5000);
    // Every selector leaves the handles unlocked.
    EXPECT_EQ(record.parameters->lockCount, 0);
}

TEST_F(FilterSelectorsTest, ALayerTooLargeForTheHostsFieldsIsRefused) {
    kvhost::BigDocumentData big{};
    // The sides multiply to 1000000000000 pixels, far past 32 bits. The 16-bit filterRect still
    // says 50 by 100, which would pass, so the refusal also proves that the 32-bit rectangle is
    // the one measured.
    big.filterRect32 = {0, 0, 1000000, 1000000};
    record.bigDocumentData = &big;
    EXPECT_EQ(call(kvhost::filterSelectorPrepare), kvhost::userCanceledErr);
    // The flag is set even though prepare refuses, and maxSpace keeps the host's figure.
    EXPECT_EQ(big.PluginUsing32BitCoordinates, 1);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(record.maxSpace, 1000000);
}

TEST_F(FilterSelectorsTest, AboutCreatesNoHandleAndOtherSelectorsDoNothing) {
    // The about selector takes its own record type, so it goes in through the block argument of
    // call(). It carries the same platform, which lets its message reach the fixture's counter.
    kvhost::AboutRecord about{int32_t(sizeof(kvhost::AboutRecord)), &platform, nullptr, nullptr};
    EXPECT_EQ(call(kvhost::filterSelectorAbout, &about), 0);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(record.parameters, nullptr);
    EXPECT_EQ(slot, 0);
    EXPECT_EQ(call(6), 0);
    EXPECT_EQ(record.parameters, nullptr);
    // Filled with nonzero values first, so that the zero found afterwards must have been written
    // by the continue selector.
    record.inRect = {1, 2, 3, 4};
    EXPECT_EQ(call(kvhost::filterSelectorContinue), 0);
    EXPECT_EQ(record.inRect.bottom, 0);
}

TEST_F(FilterSelectorsTest, ModesOtherThanRgbAreRefused) {
    ASSERT_EQ(call(kvhost::filterSelectorParameters), 0);
    record.imageMode = kvhost::plugInModeGrayScale;
    // Planes, masks and advanceState are supplied so that the refusal comes from the mode: a
    // record without advanceState would end in filterBadParameters instead.
    record.inTransparencyMask = record.outTransparencyMask = 1;
    record.inLayerPlanes = record.outLayerPlanes = 3;
    record.advanceState = [](kvhost::FilterRecord* r) -> int16_t {
        // Static because the record keeps a pointer to it after the callback returns.
        static uint8_t sample = 0;
        r->inData = &sample;
        r->inRowBytes = 1000;
        return 0;
    };
    EXPECT_EQ(call(kvhost::filterSelectorStart), kvhost::filterBadMode);
}

TEST(PixelValues, MaskBytesComeFromBothDepths) {
    EXPECT_EQ(maskByteFrom8(0), 0);
    // An 8-bit value loses its lowest bit, so 1 becomes 0, while 255 is kept whole.
    EXPECT_EQ(maskByteFrom8(1), 0);
    EXPECT_EQ(maskByteFrom8(128), 128);
    EXPECT_EQ(maskByteFrom8(255), 255);
    // 16-bit samples run to 32768 and are shifted right by 7: 32768 gives 256, which is held at
    // 255, and 16384 gives 128.
    EXPECT_EQ(maskByteFrom16(32768), 255);
    EXPECT_EQ(maskByteFrom16(16384), 128);
    EXPECT_EQ(colourByteFrom16(32768), 255);
    EXPECT_EQ(colourByteFrom16(12800), 100);
}

TEST(PixelValues, ColourWeightsRampNearBothEnds) {
    struct Case {
        uint8_t t;
        float w;
    };
    // Below 32 the weight is t / 32, above 223 it is (255 - t) / 32: 5 gives 0.15625 and 224 gives
    // 31 / 32 = 0.96875. The ramps don't reach zero smoothly: 4 and 251 drop straight to 0.
    for (const Case c : {Case{4, 0.0f}, Case{5, 0.15625f}, Case{16, 0.5f}, Case{32, 1.0f}, Case{223, 1.0f},
                         Case{224, 0.96875f}, Case{250, 0.15625f}, Case{251, 0.0f}})
        EXPECT_FLOAT_EQ(colourWeight(c.t), c.w) << int(c.t);
    EXPECT_EQ(blendColour(200, 100, 0.5f, false), 150);
    // With the 16-bit flag the byte is first scaled by 128: 200 becomes 25600, and half of it plus
    // half of 10000 is 17800.
    EXPECT_EQ(blendColour(200, 10000, 0.5f, true), 17800);
}

// The display flag of a run: the persistent default without a played
// descriptor (or without a way to read it); with one, whether the host plays
// it with its dialog. A read descriptor is consumed and its handle disposed.
TEST(ReadScriptParameters, DisplayFlagTable) {
    struct Case {
        const char* what;
        // The descriptor and playInfo columns count only where parameters is true, since both live
        // in the DescriptorParameters block.
        bool parameters, descriptor;
        int16_t playInfo;
        int32_t showDialogDefault;
        bool expected;
    } cases[] = {
        {"no descriptor parameters, default off", false, false, 0, 0, false},
        {"no descriptor parameters, default on", false, false, 0, 1, true},
        {"no descriptor: the default", true, false, kvhost::plugInDialogDisplay, 0, false},
        {"played with its dialog", true, true, kvhost::plugInDialogDisplay, 0, true},
        {"played without its dialog", true, true, kvhost::plugInDialogDontDisplay, 1, false},
        {"played silently", true, true, kvhost::plugInDialogSilent, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kvhost::FilterRecord record{};
        record.handleProcs = hostsim::handleProcs();
        FilterPersistentData persistent{c.showDialogDefault, 0};
        kvhost::DescriptorParameters parameters{};
        // Counted before the descriptor's handle is made, so the count matches at the end only if
        // the read disposed of that handle.
        const int handlesBefore = hostsim::liveHandleCount();
        if (c.parameters) {
            parameters.playInfo = c.playInfo;
            parameters.readDescriptorProcs = hostsim::readDescriptorProcs();
            if (c.descriptor) {
                kvhost::ActionDescriptorData d;
                hostsim::DescValue& v = d.put(kvhost::fourCC("disP")).value;
                v.type = kvhost::kTypeBoolean;
                // True in each row with a descriptor, including those that expect false, so it is
                // playInfo and not this value that decides the flag.
                v.boolean = true;
                parameters.descriptor = hostsim::descriptorToHandle(d);
            }
            record.descriptorParameters = &parameters;
        }
        gFilterRecord = &record;
        gPersistentData = &persistent;
        // Seeded with the opposite of the expected value, so a call that leaves the flag untouched
        // fails.
        bool flag = !c.expected;
        EXPECT_EQ(ReadScriptParameters(&flag), 0);
        EXPECT_EQ(flag, c.expected);
        EXPECT_EQ(parameters.descriptor, nullptr);
        EXPECT_EQ(hostsim::liveHandleCount(), handlesBefore);
        EXPECT_EQ(ReadScriptParameters(nullptr), kvhost::errMissingParameter);
        // Both globals point at locals of this loop pass and must not outlive them.
        gFilterRecord = nullptr;
        gPersistentData = nullptr;
    }
}

}  // namespace
