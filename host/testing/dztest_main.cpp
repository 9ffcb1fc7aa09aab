// Entry point of the suites that need Qt: an application object and the host's DzApp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "dzapp.h"
#include "dzappsettings.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // A listing (ctest's discovery) runs no test, so it needs no application and no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QApplication qapp(argc, argv);
    // The suites never read or write the user's own host settings. A death test's child, which dies without
    // removing what it made, takes the folder of the run that started it.
    char const* const kParentFolder = "HV_TEST_PARENT_SETTINGS_DIR";
    std::optional<QTemporaryDir> settingsDir;
    if (qEnvironmentVariableIsEmpty("HV_HOST_SETTINGS_DIR")) {
        if (!::testing::GTEST_FLAG(internal_run_death_test).empty() &&
            !qEnvironmentVariableIsEmpty(kParentFolder)) {
            DzAppSettings::setSettingsFolder(qEnvironmentVariable(kParentFolder));
        } else {
            settingsDir.emplace();
            DzAppSettings::setSettingsFolder(settingsDir->path());
            qputenv(kParentFolder, QFile::encodeName(settingsDir->path()));
        }
    }
    DzApp app;
    return RUN_ALL_TESTS();
}
