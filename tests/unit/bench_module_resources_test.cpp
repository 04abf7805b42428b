#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bench/core/wave.h"
#include "bench/os/dynamic_module.h"
#include "bench/os/module_resources.h"

namespace tarnwick {
namespace {

TEST(BenchModuleResources, FindsEachResourceByTypeAndIdInTheLoadedModule)
{
    DynamicModule module;
    std::string error;
    ASSERT_TRUE(module.open(RESOURCE_FIXTURE_PATH, error)) << error;
    const uintptr_t handle = module.resource_handle();
    ASSERT_NE(handle, 0u);

    const auto sound = find_module_resource(handle, 0x1400, "SOUND");
    ASSERT_TRUE(sound);
    ASSERT_EQ(sound->size(), 48u);
    EXPECT_EQ(std::memcmp(sound->data(), "RIFF", 4), 0);
    EXPECT_TRUE(bench::parse_wave(*sound));

    const auto bitmap = find_module_resource(handle, 0x1000, "#2");
    ASSERT_TRUE(bitmap);
    ASSERT_EQ(bitmap->size(), 4u);
    EXPECT_EQ(static_cast<unsigned>((*bitmap)[0]), 0xB1u);

    EXPECT_FALSE(find_module_resource(handle, 0x1000, "SOUND"));
    EXPECT_FALSE(find_module_resource(handle, 0x1400, "#2"));
    EXPECT_FALSE(find_module_resource(handle, 0x1401, "SOUND"));
    EXPECT_FALSE(find_module_resource(handle, 0x1500, "SOUND"));  // its type is "SOUNDS"
    EXPECT_FALSE(find_module_resource(handle, 0x1400, "SOUN"));
    EXPECT_FALSE(find_module_resource(handle, 0x1400, "A type longer than 16"));
    EXPECT_FALSE(find_module_resource(handle + 0x1000, 0x1400, "SOUND"));
    EXPECT_FALSE(find_module_resource(0, 0x1400, "SOUND"));
}

TEST(BenchModuleResources, RefusesEntriesThatReachPastTheNote)
{
    DynamicModule too_many_entries;
    DynamicModule entry_too_long;
    std::string error;
    ASSERT_TRUE(too_many_entries.open(BROKEN_COUNT_FIXTURE_PATH, error)) << error;
    ASSERT_TRUE(entry_too_long.open(BROKEN_ENTRY_FIXTURE_PATH, error)) << error;

    EXPECT_FALSE(find_module_resource(too_many_entries.resource_handle(), 0x1400, "SOUND"));
    EXPECT_FALSE(find_module_resource(entry_too_long.resource_handle(), 0x1000, "#2"));
    EXPECT_TRUE(find_module_resource(entry_too_long.resource_handle(), 0x1400, "SOUND"));
}

TEST(BenchDynamicModule, ReportsAMissingFile)
{
    DynamicModule module;
    std::string error;
    EXPECT_FALSE(module.open("no-such-module.so", error));
    EXPECT_FALSE(module.is_open());
    EXPECT_NE(error.find("no-such-module.so"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick
