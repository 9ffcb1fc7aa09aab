// The plug-in's actions as the host holds them: texts, groups, shortcuts and check marks, the shortcuts
// borrowed from the host's facet-selection actions, the menu items that show them, About and Help, and the
// viewport context menu.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QStringList>
#include <memory>
#include <vector>

#include "dzactionmgr.h"
#include "dzapp.h"
#include "dzfixtures.h"
#include "dzmainwindow.h"
#include "dzmenu.h"
#include "dzmodalresponder.h"
#include "dzplugin.h"
#include "dzpluginmgr.h"
#include "dzscene.h"
#include "dztempsettings.h"
#include "dzviewportfixture.h"
#include "dzviewportmgr.h"
#include "hv_base.h"
#include "pf_action.h"
#include "pf_settings.h"
#include "pf_test_support.h"
#include "pf_tool.h"

namespace {

// Fetched through the application's interface on every call rather than cached.
DzActionMgr* actionMgr() {
    return dzApp->getInterface()->getActionMgr();
}

// The plug-in's sixteen actions registered in the host's action manager for the scope, as the host does
// after making them through their factories.
class RegisteredActions {
public:
    // The tests look these actions up by class name, never by position.
    RegisteredActions() {
        add(new PfToolAction);
        add(new PfToogleDrawGizmoAxesAction);
        add(new PfToogleDrawGizmoRotationsAction);
        add(new PfToogleDrawGizmoSphereAction);
        add(new PfFaceSelectionAction);
        add(new PfEdgeSelectionAction);
        add(new PfVertexSelectionAction);
        add(new PfSelectAllAction);
        add(new PfClearSelectionAction);
        add(new PfGrowSelectionAction);
        add(new PfShrinkSelectionAction);
        add(new PfGrowFalloffRadiusAction);
        add(new PfShrinkFalloffRadiusAction);
        add(new PfResetAllDeltasAction);
        add(new PfAboutAction);
        add(new PfHelpAction);
    }
    // Takes each recorded class name back out of the manager and deletes whatever comes back.
    ~RegisteredActions() {
        for (QString const& name : m_names) delete actionMgr()->takeAction(name);
    }
    // Looks the action up in the manager on each call, by its class name, rather than in m_names.
    DzAction* operator[](char const* className) const { return actionMgr()->findAction(className); }

private:
    // The class name from the Qt meta-object is recorded before addAction, so the destructor still
    // tries to take the action back when the EXPECT fails.
    void add(DzAction* action) {
        m_names << QString::fromLatin1(action->metaObject()->className());
        EXPECT_TRUE(actionMgr()->addAction(action));
    }
    QStringList m_names;
};

// Puts the host's facet-selection actions' shortcuts back at the end.
class HostShortcuts {
public:
    HostShortcuts() {
        // Saves the four host shortcuts in kNames order. findAction's result is used unchecked, so
        // each host action must be present both here and when the destructor runs.
        for (char const* name : kNames) m_saved.push_back(actionMgr()->findAction(name)->shortcut());
    }
    ~HostShortcuts() {
        // Restores by index, pairing m_saved[i] with kNames[i].
        for (size_t i = 0; i < m_saved.size(); ++i)
            actionMgr()->findAction(kNames[i])->setShortcut(m_saved[i]);
    }
    // Changes the live host action. The fixture's instance restores it after the test.
    static void set(char const* name, QKeySequence const& keys) {
        actionMgr()->findAction(name)->setShortcut(keys);
    }

    static constexpr char const* kNames[] = {"DzFacetSelAllAction", "DzFacetSelClearAction",
                                             "DzFacetSelGrowAction", "DzFacetSelShrinkAction"};

private:
    std::vector<QKeySequence> m_saved;
};

// Members are built in declaration order: temporary settings, then plug-in settings from their
// defaults, then the saved host shortcuts. They are torn down in reverse, so the host shortcuts
// are restored before the settings.
class PfActionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dzApp->getInterface()); }
    dztest::TempSettings temp;
    pftest::PfSettingsGuard optionsGuard{pftest::PfSettingsGuard::FromDefaults};
    HostShortcuts hostShortcuts;
};

QString menuLabel(char const* pullformAction) {
    DzMenu menu;
    AddActionWithMatchingShortcut(actionMgr(), &menu, pullformAction);
    return menu.getEntries().isEmpty() ? QStringLiteral("<none>") : menu.getEntries()[0].text;
}

}  // namespace

// ---- the commands ----

TEST_F(PfActionTest, EveryCommandHasItsTextGroupShortcutAndCheckMark) {
    // Only the translation gizmo is drawn, so the axes toggle is the only one of the three that
    // starts checked.
    PfSettings::Get()->m_drawGizmoFlags =
        PfDrawGizmoSetting::Translation;  // sphere off: its mark must follow
    // Edge selection is stored, so the edge action is the checked one of the three selection
    // types.
    PfSettings::Get()->m_eSelectionType = PfSelectionType::Edge;
    RegisteredActions actions;
    // NotCheckable rows must also be unchecked, because the loop compares isChecked with Checked.
    enum Check { NotCheckable, Unchecked, Checked };
    struct Row {
        char const* className;
        char const* text;
        QKeySequence shortcut;
        Check check;
    };
    // Fifteen rows; the tool action is checked in its own test.
    Row const rows[] = {
        {"PfToogleDrawGizmoAxesAction", "Show gizmo axes", {}, Checked},
        // Not until the host is starting.
        {"PfToogleDrawGizmoRotationsAction", "Show gizmo rotation controls", {}, Unchecked},
        {"PfToogleDrawGizmoSphereAction", "Show gizmo falloff radius sphere", {}, Unchecked},
        {"PfFaceSelectionAction", "Polygon (face) selection", {}, Unchecked},
        {"PfEdgeSelectionAction", "Edge selection", {}, Checked},
        {"PfVertexSelectionAction", "Vertex selection", {}, Unchecked},
        // Borrowed at activation, never their own.
        {"PfSelectAllAction", "Select all", {}, NotCheckable},
        {"PfClearSelectionAction", "Clear selection", {}, NotCheckable},
        {"PfGrowSelectionAction", "Grow selection", {}, NotCheckable},
        {"PfShrinkSelectionAction", "Shrink selection", {}, NotCheckable},
        {"PfGrowFalloffRadiusAction", "Grow falloff radius", QKeySequence(0x05000016), NotCheckable},
        {"PfShrinkFalloffRadiusAction", "Shrink falloff radius", QKeySequence(0x05000017), NotCheckable},
        {"PfResetAllDeltasAction", "Reset pullform (clear all deltas)...", {}, NotCheckable},
        {"PfAboutAction", "About Halvorin's Pullform...", {}, NotCheckable},
        {"PfHelpAction", "Help (open Pullform PDF documentation)", {}, NotCheckable},
    };
    // The rotations mark is read from the settings only once the host is starting, so the rows
    // above hold only while the host has not started.
    ASSERT_FALSE(dzApp->hasStarted()) << "the rotations toggle's mark is checked before starting()";
    for (Row const& row : rows) {
        SCOPED_TRACE(row.className);
        // A missing action ends the whole test at the ASSERT, not only this row.
        DzAction* action = actions[row.className];
        ASSERT_TRUE(action);
        EXPECT_EQ(action->text(), row.text);
        // In every row the description is the same string as the menu text.
        EXPECT_EQ(action->getDescription(), row.text);
        EXPECT_EQ(action->getActionGroup(), "Halvorin's Pullform");
        // The default and the current shortcut agree for every row, so registration changes no
        // action's keys.
        EXPECT_EQ(action->getDefaultAccel(), row.shortcut);
        EXPECT_EQ(action->shortcut(), row.shortcut);
        EXPECT_EQ(action->isCheckable(), row.check != NotCheckable);
        EXPECT_EQ(action->isChecked(), row.check == Checked);
    }
    // Now only rotations are drawn. Starting sets the rotations mark from this value, while the
    // axes mark keeps what it took at construction even though translation is now off.
    PfSettings::Get()->m_drawGizmoFlags = PfDrawGizmoSetting::Rotation;
    dzApp->emitStarting();
    EXPECT_TRUE(actions["PfToogleDrawGizmoRotationsAction"]->isChecked());
    EXPECT_TRUE(actions["PfToogleDrawGizmoAxesAction"]->isChecked()) << "taken once, at init";
}

TEST_F(PfActionTest, ToolActionSwitchesToTheToolWithItsShortcutAndIcon) {
    RegisteredActions actions;
    // qobject_cast yields null if the registered action is not a PfToolAction, and the ASSERT
    // catches that.
    auto* action = qobject_cast<PfToolAction*>(actions["PfToolAction"]);
    ASSERT_TRUE(action);
    EXPECT_EQ(action->objectName(), "PfToolAction");
    EXPECT_EQ(action->getToolClassName(), "PfTool");
    EXPECT_EQ(action->text(), "Pullform");
    EXPECT_EQ(action->getActionGroup(), "Tools");
    EXPECT_EQ(action->shortcut(), QKeySequence(0x0A000045));
    EXPECT_FALSE(action->icon().isNull());
    // The icon must also have a pixmap for the checked (On) state.
    EXPECT_FALSE(action->icon().pixmap(32, QIcon::Normal, QIcon::On).isNull());
}

TEST_F(PfActionTest, TogglesAndSelectionTypesChangeTheSettingsAndKeepTheirMarks) {
    RegisteredActions actions;
    PfSettings const* s = PfSettings::Get();
    // Each toggle flips its bit in the settings and its mark follows. With the defaults the sphere
    // and the rotations are drawn, so one trigger turns each of them off.
    actions["PfToogleDrawGizmoSphereAction"]->trigger();
    EXPECT_FALSE(s->drawsGizmo(PfDrawGizmoSetting::Influence));
    EXPECT_FALSE(actions["PfToogleDrawGizmoSphereAction"]->isChecked());
    actions["PfToogleDrawGizmoRotationsAction"]->trigger();
    EXPECT_FALSE(s->drawsGizmo(PfDrawGizmoSetting::Rotation));
    // activate(QAction::Trigger) goes the same way as trigger(), and a second one turns
    // translation back on.
    actions["PfToogleDrawGizmoAxesAction"]->activate(QAction::Trigger);
    EXPECT_FALSE(s->drawsGizmo(PfDrawGizmoSetting::Translation));
    actions["PfToogleDrawGizmoAxesAction"]->activate(QAction::Trigger);
    EXPECT_TRUE(s->drawsGizmo(PfDrawGizmoSetting::Translation));
    EXPECT_TRUE(actions["PfToogleDrawGizmoAxesAction"]->isChecked());

    actions["PfVertexSelectionAction"]->trigger();
    EXPECT_EQ(s->m_eSelectionType, PfSelectionType::Vertex);
    EXPECT_TRUE(actions["PfVertexSelectionAction"]->isChecked());
    // Triggering the checked one again keeps it checked: the type stays.
    actions["PfVertexSelectionAction"]->trigger();
    EXPECT_EQ(s->m_eSelectionType, PfSelectionType::Vertex);
    EXPECT_TRUE(actions["PfVertexSelectionAction"]->isChecked());

    // updateChecked sets the mark from the type it is given, without touching the settings.
    auto* edge = qobject_cast<PfSelectionTypeActionBase*>(actions["PfEdgeSelectionAction"]);
    ASSERT_TRUE(edge);
    edge->updateChecked(PfSelectionType::Edge);
    EXPECT_TRUE(edge->isChecked());
    edge->updateChecked(PfSelectionType::Face);
    EXPECT_FALSE(edge->isChecked());
}

TEST_F(PfActionTest, AboutShowsTheDescriptionOrNotFound) {
    RegisteredActions actions;
    {
        // The responder answers the box with OK. Its scope ends before the plug-in is registered,
        // so each part counts only its own boxes.
        dztest::ModalResponder responder;
        responder.pressButton("OK");
        actions["PfAboutAction"]->trigger();
        ASSERT_EQ(responder.boxes().size(), 1);
        // With no plug-in of that name registered, the box says Not found.
        EXPECT_EQ(responder.boxes()[0].text, "Not found");
        EXPECT_EQ(responder.boxes()[0].buttons, QStringList{"OK"});
    }
    DzPlugin plugin(QStringLiteral("Halvorin's Pullform"));
    plugin.setDescription(QStringLiteral("<p>about</p>\n"));
    // The plug-in lives on the stack and is removed right after the trigger, before any ASSERT can
    // end the test with the manager still pointing at it.
    dzApp->getPluginMgr()->addPlugin(&plugin);
    dztest::ModalResponder responder;
    responder.pressButton("OK");
    actions["PfAboutAction"]->trigger();
    dzApp->getPluginMgr()->removePlugin(&plugin);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes()[0].text, "<p>about</p>\n");
    // Only the start of the title is checked. On failure the streamed text prints the whole title.
    EXPECT_TRUE(responder.boxes()[0].title.startsWith("Halvorin's Pullform V3.0.1"))
        << responder.boxes()[0].title.toStdString();
}

TEST_F(PfActionTest, HelpOpensTheManual) {
    RegisteredActions actions;
    actions["PfHelpAction"]->trigger();
    // The ASSERT runs first so last() is never called on an empty list. The help action asks for
    // the manual as a file URL under the documentation path.
    ASSERT_FALSE(dzApp->getShownURLs().isEmpty());
    EXPECT_EQ(dzApp->getShownURLs().last(),
              "file:///" + dzApp->getDocumentationPath() + "/Plugins/Pullform/Pullform Manual.pdf");
}

// ---- borrowed shortcuts ----

TEST_F(PfActionTest, BorrowsTheHostShortcutsOfOneCombination) {
    // The host shortcuts are set before learning, since InitShortcutMagicOrThrow reads them at
    // that point. The fixture restores them afterwards.
    RegisteredActions actions;
    // A two-combination sequence: Ctrl+A followed by B.
    HostShortcuts::set("DzFacetSelAllAction", QKeySequence(Qt::CTRL | Qt::Key_A, Qt::Key_B));
    // An empty shortcut. The pair is still learned below, but its label shows no keys.
    HostShortcuts::set("DzFacetSelClearAction", QKeySequence());
    // A later pair takes an earlier pair's keys.
    HostShortcuts::set("DzFacetSelGrowAction", QKeySequence(Qt::CTRL | Qt::Key_K));
    HostShortcuts::set("DzFacetSelShrinkAction", QKeySequence(Qt::CTRL | Qt::Key_K));
    PfActionBase::InitShortcutMagicOrThrow();

    // Each borrowed plug-in action is paired with its host counterpart, whatever that action's
    // keys. An action that borrows nothing, such as face selection, gets null.
    EXPECT_EQ(PfActionBase::FindMatchingDazAction("PfSelectAllAction"),
              actionMgr()->findAction("DzFacetSelAllAction"));
    EXPECT_EQ(PfActionBase::FindMatchingDazAction("PfClearSelectionAction"),
              actionMgr()->findAction("DzFacetSelClearAction"));
    EXPECT_EQ(PfActionBase::FindMatchingDazAction("PfShrinkSelectionAction"),
              actionMgr()->findAction("DzFacetSelShrinkAction"));
    EXPECT_EQ(PfActionBase::FindMatchingDazAction("PfFaceSelectionAction"), nullptr);

    // Neither combination of the two-combination shortcut is bound; the label shows it whole.
    EXPECT_EQ(PfActionBase::FindMatchingPullformActionFromKey(Qt::Key_A, Qt::ControlModifier), nullptr);
    EXPECT_EQ(PfActionBase::FindMatchingPullformActionFromKey(Qt::Key_B, Qt::NoModifier), nullptr);
    // The label shows the host action's whole sequence.
    EXPECT_EQ(menuLabel("PfSelectAllAction"), "Select all\tCtrl+A, B");
    EXPECT_EQ(menuLabel("PfClearSelectionAction"), "Clear selection");
    // Ctrl+K finds only the shrink action, yet grow's label still shows Ctrl+K. Labels come from
    // the host action, while key lookup uses the learned keys.
    EXPECT_EQ(PfActionBase::FindMatchingPullformActionFromKey(Qt::Key_K, Qt::ControlModifier),
              actions["PfShrinkSelectionAction"]);
    EXPECT_EQ(menuLabel("PfGrowSelectionAction"), "Grow selection\tCtrl+K");
    EXPECT_EQ(menuLabel("PfFaceSelectionAction"), "Polygon (face) selection");
    // An unknown class name adds no entry.
    EXPECT_EQ(menuLabel("NoSuchAction"), "<none>");
}

TEST_F(PfActionTest, KeyMatchingIsExactModifiersIncluded) {
    RegisteredActions actions;
    PfActionBase::InitShortcutMagicOrThrow();  // the host's own: Ctrl+A, Ctrl+Shift+A, Ctrl++, Ctrl+-
    struct Row {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        char const* expected;  // null: no action
    };
    Row const rows[] = {
        {Qt::Key_A, Qt::ControlModifier, "PfSelectAllAction"},
        {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "PfClearSelectionAction"},
        {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, nullptr},
        {Qt::Key_A, Qt::NoModifier, nullptr},
        {Qt::Key_Plus, Qt::ControlModifier, "PfGrowSelectionAction"},
        {Qt::Key_Minus, Qt::ControlModifier, "PfShrinkSelectionAction"},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, nullptr},
    };
    for (Row const& row : rows) {
        // Names the failing row by its key combination.
        SCOPED_TRACE(QKeySequence(int(row.key) | int(row.modifiers)).toString().toStdString());
        // Matching is exact: an extra Alt, a missing Ctrl or the keypad flag finds no action.
        EXPECT_EQ(PfActionBase::FindMatchingPullformActionFromKey(row.key, row.modifiers),
                  row.expected ? actions[row.expected] : nullptr);
    }
    // isEquiv holds only when the event's key and modifiers are exactly the sequence's single
    // combination. A two-combination or empty sequence does not match.
    QKeyEvent const ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QKeyEvent const ctrlShiftA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(isEquiv(ctrlA, QKeySequence(Qt::CTRL | Qt::Key_A)));
    EXPECT_FALSE(isEquiv(ctrlShiftA, QKeySequence(Qt::CTRL | Qt::Key_A)));
    EXPECT_FALSE(isEquiv(ctrlA, QKeySequence(Qt::CTRL | Qt::Key_A, Qt::Key_B)));
    EXPECT_FALSE(isEquiv(ctrlA, QKeySequence()));

    // Without the plug-in's actions in the host the key finds nothing.
    delete actionMgr()->takeAction("PfSelectAllAction");
    EXPECT_EQ(PfActionBase::FindMatchingPullformActionFromKey(Qt::Key_A, Qt::ControlModifier), nullptr);
}

TEST_F(PfActionTest, AMissingHostActionStopsTheLearningWithItsName) {
    // Takes the host's grow action out so that learning stops on it. taken owns the action until
    // it is put back.
    std::unique_ptr<DzAction> taken(actionMgr()->takeAction("DzFacetSelGrowAction"));
    ASSERT_TRUE(taken);
    try {
        PfActionBase::InitShortcutMagicOrThrow();
        // Reached only if no exception was thrown.
        ADD_FAILURE() << "no exception";
    } catch (HvException const& e) {
        // The message carries the missing action's class name.
        EXPECT_STREQ(e.what(),
                     "cannot find Daz Studio action \xE2\x80\x9C"
                     "DzFacetSelGrowAction\xE2\x80\x9D");
    }
    // Put back before the fixture ends, because HostShortcuts looks up every host action in its
    // destructor.
    actionMgr()->addAction(taken.release());
    // The pairs before it stay.
    EXPECT_TRUE(PfActionBase::FindMatchingDazAction("PfClearSelectionAction"));
    // The grow pair itself is not learned.
    EXPECT_FALSE(PfActionBase::FindMatchingDazAction("PfGrowSelectionAction"));
}

// ---- the context menu ----

namespace {

class PfContextMenuTest : public PfActionTest {
protected:
    // The base SetUp runs first. If the viewport fixture could not be made, the ASSERT reports its
    // error text.
    void SetUp() override {
        PfActionTest::SetUp();
        ASSERT_TRUE(fx.isReady()) << fx.error().toStdString();
        grid = fx.addNode(dztest::makeNode("grid", dztest::makeGrid(2, 2)));
        // The tool is registered with the fixture's manager for this test, and resetting the
        // pointer unregisters it.
        registered = std::make_unique<pftest::ScopedPfTool>(fx.mgr());
        tool = registered->get();
    }
    // The pick tool is made active before the registration is dropped, so the tool being
    // unregistered is no longer the active one.
    void TearDown() override {
        fx.mgr()->setActiveTool(fx.mgr()->findTool("DzPickTool"));
        registered.reset();
    }
    // Entries as "class", "label" for items, "-" for separators.
    QStringList menuOf() {
        DzMenu menu;
        tool->contextMenu(fx.view(), &menu, QPoint(1, 1));
        QStringList out;
        // Action entries give their class name. Other entries, such as the borrowed commands, give
        // their text with the shortcut.
        for (DzMenu::Entry const& e : menu.getEntries())
            out << (e.kind == DzMenu::Entry::Separator ? QStringLiteral("-")
                    : e.kind == DzMenu::Entry::Action  ? e.className
                                                       : e.text);
        return out;
    }

    // Built after the base's members: first the viewport, then the registered actions. The actions
    // are destroyed before the viewport.
    dztest::ViewportFixture fx{200, 150};
    RegisteredActions actions;
    DzNode* grid = nullptr;
    std::unique_ptr<pftest::ScopedPfTool> registered;
    PfTool* tool = nullptr;
};

}  // namespace

TEST_F(PfContextMenuTest, EntriesFollowTheSelectionAndItsType) {
    QStringList const types{"PfFaceSelectionAction", "PfEdgeSelectionAction", "PfVertexSelectionAction"};
    QStringList const tail{"-", "PfAboutAction", "PfHelpAction"};
    QStringList const toggles{"-",
                              "PfToogleDrawGizmoAxesAction",
                              "PfToogleDrawGizmoRotationsAction",
                              "PfToogleDrawGizmoSphereAction",
                              "-",
                              "PfResetAllDeltasAction"};
    // The labels carry the host's default shortcuts, which are learned when the tool is made
    // active below.
    QStringList const selectAll{"-", "Select all\tCtrl+A", "Clear selection\tCtrl+Shift+A"};
    QStringList const grow{"-", "Grow selection\tCtrl++", "Shrink selection\tCtrl+-"};

    ASSERT_TRUE(fx.mgr()->setActiveTool(tool));
    // Right after activation there is no selection, so the menu holds only the selection types,
    // About and Help.
    ASSERT_FALSE(tool->getSelection());
    EXPECT_EQ(menuOf(), types + tail) << "no selection";

    dzScene->setPrimarySelection(grid);
    // The grid is the primary node, so a selection can be made on it. From here the menu also
    // holds select all, the toggles and reset.
    ASSERT_TRUE(tool->getOrMakeSelectionOrThrow(nullptr, false));
    struct Row {
        PfSelectionType type;
        QStringList expected;
    };
    // Grow and shrink appear only in face mode; edge and vertex modes leave them out.
    Row const rows[] = {
        {PfSelectionType::Face, types + selectAll + grow + toggles + tail},
        {PfSelectionType::Edge, types + selectAll + toggles + tail},
        {PfSelectionType::Vertex, types + selectAll + toggles + tail},
    };
    for (Row const& row : rows) {
        SCOPED_TRACE(int(row.type));
        // The menu is rebuilt after each change of the stored type, with the same selection.
        PfSettings::Get()->m_eSelectionType = row.type;
        EXPECT_EQ(menuOf(), row.expected);
    }
}

TEST_F(PfContextMenuTest, ActivationFailsWithoutAHostFacetActionAndLeavesNothingBehind) {
    // Without the host's shrink action, activation must fail while learning the shortcuts.
    std::unique_ptr<DzAction> taken(actionMgr()->takeAction("DzFacetSelShrinkAction"));
    ASSERT_TRUE(taken);
    {
        dztest::ModalResponder responder;
        responder.pressButton("OK");
        // activate() is called directly. The failure is reported in a box, which the responder
        // answers.
        tool->activate();
        ASSERT_EQ(responder.boxes().size(), 1);
        EXPECT_EQ(responder.boxes()[0].text,
                  "An error occured activating Pullform: cannot find Daz Studio action "
                  "\xE2\x80\x9C"
                  "DzFacetSelShrinkAction\xE2\x80\x9D");
    }
    // After deactivation no tool is active and graft drawing is allowed again.
    tool->deactivate();
    EXPECT_EQ(PfTool::GetActive(), nullptr);
    EXPECT_TRUE(fx.mgr()->getAllowGraftDrawing());
    // Put back before the next activation, and before HostShortcuts restores the host's keys.
    actionMgr()->addAction(taken.release());
    // The next activation learns the shortcuts and succeeds.
    ASSERT_TRUE(fx.mgr()->setActiveTool(tool));
    EXPECT_EQ(PfTool::GetActive(), tool);
    // This time the shrink pair is learned.
    EXPECT_TRUE(PfActionBase::FindMatchingDazAction("PfShrinkSelectionAction"));
}
