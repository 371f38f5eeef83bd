/*
 * Checks that ProjectSettings joins its three file paths to the base folder with a backslash,
 * starts the entry point fields empty and both engine settings at zero, and that
 * SetEntryPointArguments swaps in the whole list it is given.
 */
#include "tw/host/project_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tw::host {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ProjectSettings, PathsLieInTheBaseFolderAndTheRestStartsEmpty) {
    const ProjectSettings settings(L"data");
    EXPECT_EQ(settings.assets_path, L"data\\app_assets");
    EXPECT_EQ(settings.icu_data_path, L"data\\icudtl.dat");
    EXPECT_EQ(settings.app_library_path, L"data\\app.so");
    EXPECT_EQ(settings.entry_point_name, "");
    EXPECT_THAT(settings.entry_point_arguments, IsEmpty());
    EXPECT_EQ(settings.engine_setting_1, 0);
    EXPECT_EQ(settings.engine_setting_2, 0);
}

TEST(ProjectSettings, SetEntryPointArgumentsReplacesTheList) {
    ProjectSettings settings(L"data");
    settings.SetEntryPointArguments({"first", "second"});
    // The second call must replace the list, not append to it: only its two items remain, and the
    // empty first one is kept.
    settings.SetEntryPointArguments({"", "third"});
    EXPECT_THAT(settings.entry_point_arguments, ElementsAre("", "third"));
    settings.SetEntryPointArguments({});
    EXPECT_THAT(settings.entry_point_arguments, IsEmpty());
}

} // namespace
} // namespace tw::host
