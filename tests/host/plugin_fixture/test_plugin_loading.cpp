// The plug-in manager loading the test plug-ins of plugin_fixture/. A loaded library stays in the process, so
// the tests that load one need a process of their own (ctest runs every test alone) and skip otherwise.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>

#include "dzaction.h"
#include "dzactionmgr.h"
#include "dzapp.h"
#include "dzclassfactory.h"
#include "dzfixtures.h"
#include "dzmainwindow.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzplugin.h"
#include "dzpluginmgr.h"
#include "dzscene.h"
#include "dzviewportmgr.h"
#include "dzviewtool.h"
#include "dzviewtoolaction.h"

namespace {

// Joins a file name to the FX_PLUGIN_DIR folder, so fixture("fixture_good.so") gives
// "<FX_PLUGIN_DIR>/fixture_good.so". The expected error texts below are built with this same
// helper, so they hold exactly the path that the manager reports.
QString fixture(QString const& file) {
    return QDir(QStringLiteral(FX_PLUGIN_DIR)).filePath(file);
}

// Each call asks dzApp again instead of keeping a pointer.
DzPluginMgr* mgr() {
    return dzApp->getPluginMgr();
}

DzMainWindow* window() {
    return dzApp->getInterface();
}

// The entries of a menu of the main window's menu bar, by their titles' path.
QStringList menuTexts(QString const& path) {
    // Lists the menu's action texts in the order the menu holds them, which lets a test compare a
    // whole menu against one QStringList.
    QMenu* menu = window()->findOrAddMenu(path);
    QStringList texts;
    for (QAction* action : menu->actions()) texts << action->text();
    return texts;
}

// Skips when the manager already counts a plug-in. A library loaded earlier in this process would
// make a second load fail as "loaded already" or on a clashing class name. The macro expands to a
// bare if, so it must stand alone as a statement ending in a semicolon.
#define NEEDS_FRESH_HOST()          \
    if (mgr()->getNumPlugins() > 0) \
    GTEST_SKIP() << "a plug-in is loaded already in this process; run the test alone (ctest does)"

}  // namespace

TEST(PluginLoading, TheSDKVersionRuleKeepsTheMajorAndAllowsNoNewerMinor) {
    struct Case {
        DzVersion version;
        bool hosted;
    } const cases[] = {
        {{4, 5, 0, 100}, true}, {{4, 5, 9, 999}, true}, {{4, 0, 0, 0}, true},   {{4, 6, 0, 0}, false},
        {{5, 0, 0, 0}, false},  {{3, 9, 0, 0}, false},  {{4, -1, 0, 0}, false},
    };
    // Streams the version text so that a failing case says which version it was.
    for (Case const& c : cases)
        EXPECT_EQ(DzPluginMgr::canHostSDKVersion(c.version), c.hosted) << c.version.toString().toStdString();
}

TEST(PluginLoading, RefusedLibrariesNameTheFileAndTheReasonAndLeaveNothingBehind) {
    struct Case {
        QString file;
        QString reason;  // the message after "cannot load plug-in "PATH": "
    } const cases[] = {
        {QStringLiteral("fixture_missing.so"), QStringLiteral("No such file or directory")},
        {QStringLiteral("fixture_no_exports.so"),
         QStringLiteral("it does not export getSDKVersion and getPluginDefinition")},
        {QStringLiteral("fixture_newer_minor.so"),
         QStringLiteral(
             "it is built for SDK version 4.6.0.0; this host (SDK 4.5.0.100) hosts plug-ins built for "
             "4.0 to 4.5")},
        {QStringLiteral("fixture_other_major.so"),
         QStringLiteral(
             "it is built for SDK version 5.0.0.0; this host (SDK 4.5.0.100) hosts plug-ins built for "
             "4.0 to 4.5")},
    };
    // These counts are taken before any load so the checks at the end can show that refused
    // libraries registered no tool or action.
    int const tools = window()->getViewportMgr()->getNumTools();
    int const actions = window()->getActionMgr()->getNumActions();
    for (Case const& c : cases) {
        // The log is cleared so that the contains() check can only match the line written for this
        // case.
        dzApp->clearLog();
        QString error;
        // A refusal returns false and writes the same "cannot load plug-in \"PATH\": reason" line
        // both to the error out-parameter and to the log.
        EXPECT_FALSE(mgr()->loadPlugin(fixture(c.file), &error));
        QString const expected =
            QStringLiteral("cannot load plug-in \"%1\": %2").arg(fixture(c.file), c.reason);
        EXPECT_EQ(error, expected);
        EXPECT_TRUE(dzApp->getLogLines().contains(expected)) << c.file.toStdString();
    }
    // Not a library: the loader's own reason follows.
    QString error;
    // After the opening parenthesis the text comes from the system loader and varies, so only the
    // prefix is compared.
    EXPECT_FALSE(mgr()->loadPlugin(fixture(QStringLiteral("fixture_not_a_library.so")), &error));
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("cannot load plug-in \"%1\": it is not a library that can be loaded (")
            .arg(fixture(QStringLiteral("fixture_not_a_library.so")))))
        << error.toStdString();

    // After every refusal the manager holds no plug-in and no fixture class, and the tool and
    // action counts are back where they started.
    EXPECT_EQ(mgr()->getNumPlugins(), 0);
    EXPECT_EQ(mgr()->findClassFactory(QStringLiteral("FxTool")), nullptr);
    EXPECT_EQ(window()->getViewportMgr()->getNumTools(), tools);
    EXPECT_EQ(window()->getActionMgr()->getNumActions(), actions);
    // The refused libraries were unloaded: their definitions no longer offer the IO class.
    EXPECT_EQ(DzPlugin::FindIOClassForType(QStringLiteral("test/modifier/fixture_lift")), nullptr);
}

TEST(PluginLoading, ALoadedPluginsClassesToolAndActionsAreTheHosts) {
    NEEDS_FRESH_HOST();
    // The spy is attached before the load so it catches the pluginLoaded emission; that signal's
    // first argument is the DzPlugin*.
    QSignalSpy loaded(mgr(), &DzPluginMgr::pluginLoaded);
    QString error;
    ASSERT_TRUE(mgr()->loadPlugin(fixture(QStringLiteral("fixture_good.so")), &error)) << error.toStdString();
    ASSERT_EQ(loaded.count(), 1);

    // Looked up by the name in the plug-in's definition, not by its file name.
    DzPlugin* plugin = mgr()->findPlugin(QStringLiteral("Fixture Plug-in"));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(loaded.at(0).at(0).value<DzPlugin*>(), plugin);
    EXPECT_EQ(plugin->getAuthor(), QStringLiteral("The tests"));
    EXPECT_EQ(plugin->getVersion(), DzVersion(1, 2, 3, 4));
    // The manager keeps the path exactly as it was passed to loadPlugin.
    EXPECT_EQ(mgr()->getPluginPath(plugin), fixture(QStringLiteral("fixture_good.so")));

    // Factories by class name and by identifier (the identifier's text in either case).
    DzClassFactory* byName = mgr()->findClassFactory(QStringLiteral("FxToolAction"));
    ASSERT_NE(byName, nullptr);
    // A factory found by identifier is the same object as the one found by name, while the name
    // lookup is case-sensitive: "fxtoolaction" finds nothing.
    EXPECT_EQ(mgr()->findClassFactory(DzGuid::fromString("{6F1E3A52-0000-4000-8000-000000000004}")), byName);
    EXPECT_EQ(mgr()->findClassFactory(QStringLiteral("fxtoolaction")), nullptr);
    // The test takes the new instance into a unique_ptr, which deletes it at the end of the test.
    std::unique_ptr<QObject> modifier(mgr()->createInstance(QStringLiteral("FxModifier")));
    ASSERT_NE(modifier, nullptr);
    EXPECT_TRUE(modifier->inherits("DzModifier"));

    // The tool went to the viewport manager; its action switches to it, from the menu and tool bar it asked
    // for.
    DzViewportMgr* viewports = window()->getViewportMgr();
    // The tool is registered under its class name, the same way as the host's DzPickTool.
    DzViewTool* tool = viewports->findTool(QStringLiteral("FxTool"));
    ASSERT_NE(tool, nullptr);
    auto* toolAction =
        qobject_cast<DzViewToolAction*>(window()->getActionMgr()->findAction(QStringLiteral("FxToolAction")));
    ASSERT_NE(toolAction, nullptr);
    // The shortcut checked is Alt+Shift+F9.
    EXPECT_EQ(toolAction->shortcut(), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F9));
    // One action object sits in both the requested menu path and the requested tool bar.
    EXPECT_TRUE(window()->findOrAddMenu(QStringLiteral("Tools/Fixture"))->actions().contains(toolAction));
    EXPECT_TRUE(window()->findOrAddToolBar(QStringLiteral("Fixture Tools"))->actions().contains(toolAction));
    // Triggering the tool action makes its tool the active one and leaves the action checked.
    toolAction->trigger();
    EXPECT_EQ(viewports->getActiveTool(), tool);
    EXPECT_TRUE(toolAction->isChecked());

    // A command goes into the menu of its group with its default shortcut, and runs.
    DzAction* command = window()->getActionMgr()->findAction(QStringLiteral("FxCommandAction"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9));
    // The command's menu is titled after its group, "Fixture Plug-in", and holds that single
    // entry.
    EXPECT_EQ(menuTexts(QStringLiteral("Fixture Plug-in")), QStringList{QStringLiteral("Fixture command")});
    command->trigger();
    // The fixture command counts its runs in the dynamic property "runs".
    EXPECT_EQ(command->property("runs").toInt(), 1);

    // Loading it again is refused and makes nothing more.
    int const tools = viewports->getNumTools();
    // A second load of the same path is refused as "loaded already", and the tool count stays the
    // same.
    EXPECT_FALSE(mgr()->loadPlugin(fixture(QStringLiteral("fixture_good.so")), &error));
    EXPECT_EQ(error, QStringLiteral("cannot load plug-in \"%1\": it is loaded already")
                         .arg(fixture(QStringLiteral("fixture_good.so"))));
    EXPECT_EQ(viewports->getNumTools(), tools);
    // Gives the active-tool slot back to DzPickTool so other tests in this process find the window
    // as it was.
    viewports->setActiveTool(viewports->findTool(QStringLiteral("DzPickTool")));
}

TEST(PluginLoading, ScenesSaveAndLoadTheModifierThroughTheLoadedIOClass) {
    NEEDS_FRESH_HOST();
    ASSERT_TRUE(mgr()->loadPlugin(fixture(QStringLiteral("fixture_good.so"))));
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("scene.pfscene"));
    DzScene* scene = dzScene;
    // Starts from an empty global scene, so that after the reload node 0 can only be the grid.
    scene->clear();
    DzNode* node = dztest::makeNode(QStringLiteral("Grid"), dztest::makeGrid(2, 2));
    QObject* made = mgr()->createInstance(QStringLiteral("FxModifier"));
    // createInstance hands back a QObject; qobject_cast yields null if the class is not a
    // DzModifier.
    auto* modifier = qobject_cast<DzModifier*>(made);
    ASSERT_NE(modifier, nullptr);
    modifier->setName(QStringLiteral("Lift"));
    // "lift" is a Qt property of the plug-in class, set by name because the class is known only at
    // run time.
    modifier->setProperty("lift", 2.5);
    node->getObject()->addModifier(modifier);
    scene->addNode(node);
    QString error;
    ASSERT_TRUE(scene->saveScene(path, &error)) << error.toStdString();
    // Clearing before the load makes the modifier that comes back a newly built object and not the
    // one saved.
    scene->clear();
    ASSERT_TRUE(scene->loadScene(path, &error)) << error.toStdString();
    ASSERT_EQ(scene->getNumNodes(), 1);
    DzModifier* back = scene->getNode(0)->getObject()->findModifier(QStringLiteral("Lift"));
    ASSERT_NE(back, nullptr);
    // The class name shows the plug-in's own class was rebuilt from the file, and the value shows
    // its data round-tripped: 2.5 in, 2.5 out.
    EXPECT_STREQ(back->metaObject()->className(), "FxModifier");
    EXPECT_EQ(back->property("lift").toDouble(), 2.5);
    scene->clear();
}

// A scene opened before the plug-in is loaded keeps the plug-in's modifier through a save; loaded with the
// plug-in, the saved scene gives the modifier back with its data.
TEST(PluginLoading, AModifierSavedWhileItsPluginWasMissingComesBackWithThePlugin) {
    NEEDS_FRESH_HOST();
    QTemporaryDir dir;
    QString const path = dir.filePath(QStringLiteral("scene.pfscene"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The modifier list is a host morph, then the plug-in's "test/modifier/fixture_lift" with
        // its data under "extra", then a host skin binding. The middle one has no class in this
        // host until the plug-in loads.
        file.write(R"({"file_version": 1, "nodes": [{"name": "Grid", "object": {"modifiers": [
            {"type": "host/morph", "name": "Before"},
            {"type": "test/modifier/fixture_lift", "name": "Lift", "extra": {"fx_lift": 2.5}, "instance": {}},
            {"type": "host/skin_binding"}]}}]})");
    }
    DzScene* scene = dzScene;
    QString error;
    ASSERT_TRUE(scene->loadScene(path, &error)) << error.toStdString();
    // With the plug-in's type unknown, the load still succeeds but leaves a notice.
    EXPECT_FALSE(scene->getLoadNotice().isEmpty());
    // Saves back over the same file. The unknown modifier has to survive this save for the reload
    // below to find it.
    ASSERT_TRUE(scene->saveScene(path, &error)) << error.toStdString();

    ASSERT_TRUE(mgr()->loadPlugin(fixture(QStringLiteral("fixture_good.so"))));
    // Loading again with the plug-in present gives no notice. The three modifiers keep their
    // order, the middle one is now FxModifier, and "fx_lift" 2.5 has become property lift 2.5.
    ASSERT_TRUE(scene->loadScene(path, &error)) << error.toStdString();
    EXPECT_TRUE(scene->getLoadNotice().isEmpty());
    DzObject* object = scene->getNode(0)->getObject();
    ASSERT_EQ(object->getNumModifiers(), 3);
    DzModifier* back = object->getModifier(1);
    EXPECT_STREQ(back->metaObject()->className(), "FxModifier");
    EXPECT_EQ(back->getName(), QStringLiteral("Lift"));
    EXPECT_EQ(back->property("lift").toDouble(), 2.5);
    scene->clear();
}

TEST(PluginLoading, ExportsAreFoundByTheirCxxNamesToo) {
    NEEDS_FRESH_HOST();
    QString error;
    // The fixture that exports its entry points under C++ names is also accepted and registers as
    // "Fixture C++ exports".
    ASSERT_TRUE(mgr()->loadPlugin(fixture(QStringLiteral("fixture_cxx_exports.so")), &error))
        << error.toStdString();
    EXPECT_NE(mgr()->findPlugin(QStringLiteral("Fixture C++ exports")), nullptr);
}

TEST(PluginLoading, AFolderLoadsWhatItCanAndSaysWhatItRefused) {
    NEEDS_FRESH_HOST();
    dzApp->clearLog();
    // In name order: the C++-named variant comes first; the good one then brings classes of the same names.
    EXPECT_EQ(mgr()->loadPluginsFrom(QStringLiteral(FX_PLUGIN_DIR)), 1);
    EXPECT_NE(mgr()->findPlugin(QStringLiteral("Fixture C++ exports")), nullptr);
    QStringList const errors = mgr()->getLoadErrors();
    // The five errors are fixture_good, fixture_newer_minor, fixture_no_exports,
    // fixture_not_a_library and fixture_other_major. Name order puts fixture_good's refusal first.
    ASSERT_EQ(errors.size(), 5) << errors.join('\n').toStdString();
    EXPECT_EQ(errors[0],
              QStringLiteral("cannot load plug-in \"%1\": another plug-in has a class named FxModifier")
                  .arg(fixture(QStringLiteral("fixture_good.so"))));
    for (char const* name : {"fixture_newer_minor.so", "fixture_no_exports.so", "fixture_not_a_library.so",
                             "fixture_other_major.so"})
        EXPECT_EQ(errors.filter(fixture(QLatin1String(name))).size(), 1) << name;

    // A folder that does not exist loads nothing and adds one error. The list grows across calls,
    // so that error is the last entry.
    EXPECT_EQ(mgr()->loadPluginsFrom(QStringLiteral("/no/such/folder")), 0);
    EXPECT_EQ(mgr()->getLoadErrors().last(),
              QStringLiteral("cannot load plug-in \"/no/such/folder\": the plug-in folder does not exist"));
}

// A folder that gives nothing to load is named with what is wrong, never passed over in silence. (A folder
// that cannot be read is pfhost's test: a test run by root reads every folder.)
TEST(PluginLoading, AFolderWithNothingToLoadIsNamedWithTheReason) {
    // Nothing is loaded here, so this test needs no fresh host.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("no-library"));
    QFile text(dir.filePath("no-library/readme.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    struct Case {
        QString folder;
        char const* reason;
    } const cases[] = {
        {QString(), "the plug-in folder's name is empty"},
        {dir.filePath("empty"), "the plug-in folder holds no library"},
        {dir.filePath("no-library"), "the plug-in folder holds no library"},
        {fixture(QStringLiteral("fixture_good.so")), "it is a file, not a folder"},
    };
    for (Case const& c : cases) {
        // Each call appends to the running error list, so only what comes after the size taken
        // here is compared. Each case adds exactly one line.
        int const before = mgr()->getLoadErrors().size();
        EXPECT_EQ(mgr()->loadPluginsFrom(c.folder), 0) << c.reason;
        EXPECT_EQ(mgr()->getLoadErrors().mid(before),
                  QStringList{QStringLiteral("cannot load plug-in \"%1\": %2").arg(c.folder, c.reason)});
    }
}
