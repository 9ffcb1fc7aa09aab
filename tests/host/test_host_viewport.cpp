// The 3D viewports under Xvfb: event dispatch to the active tool with the OpenGL state loaded, camera moves
// for what the tool leaves, the context menu, tool switching with panes, redraws and the drawn pixels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStringList>
#include <QTimer>
#include <QWheelEvent>
#include <GL/glu.h>

#include "dz3dviewport.h"
#include "dzapp.h"
#include "dzcamera.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dzmainwindow.h"
#include "dzmenu.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzshape.h"
#include "dzundostack.h"
#include "dzscene.h"
#include "dzviewport.h"
#include "dzviewportfixture.h"
#include "dzviewportmgr.h"
#include "dztransformtool.h"

#include <cmath>
#include <memory>

namespace {

// Records what the viewport hands it and the OpenGL state at that moment.
class RecordingTool : public DzTransformTool {
    Q_OBJECT
public:
    // When a log is given, activate, deactivate and getPane append "Name:what". This lets one
    // shared list show the call order across two tools.
    explicit RecordingTool(QString const& name = "Recorder", QStringList* log = nullptr)
        : DzTransformTool(name), m_log(log) {}

    struct Call {
        QString what;
        Qt::MouseButton button = Qt::NoButton;
        Qt::MouseButtons buttons;
        // For mouse and wheel calls this holds the view's ViewMouseModifier; for key calls it
        // holds the raw Qt modifier flags. -1 means the field was not set.
        int modifier = -1;
        QPoint pos;
        DzVec3 rayNear, rayFar;  // gluUnProject of the event with the GL state read back
        // GL_VIEWPORT as x, y, width and height, read when the event is recorded.
        int viewport[4] = {0, 0, 0, 0};
        QString keyText;
        // Holds the key code for key calls and the vertical angle delta for wheel calls.
        int key = 0;
    };
    QList<Call> calls;
    // When true, the tool claims presses, and the view then gives the following drag to the tool
    // instead of the camera.
    bool consumePress = false;
    bool consumeWheel = false;
    bool drawOverlay = false;
    // Mutable because draw and getPane are const overrides.
    mutable int draws = 0;
    mutable QPointer<QLabel> pane;
    mutable int paneRequests = 0;
    mutable QWidget* paneParent = nullptr;

    QStringList names() const {
        QStringList out;
        for (Call const& c : calls) out << c.what;
        return out;
    }

    void activate() override {
        log("activate");
        DzTransformTool::activate();
    }
    void deactivate() override {
        log("deactivate");
        DzTransformTool::deactivate();
    }
    bool mousePress(Dz3DViewport* v, QMouseEvent* e, DzViewportMgr::ViewMouseModifier m) override {
        record("press", v, e, m);
        return consumePress;
    }
    void mouseMove(Dz3DViewport* v, QMouseEvent* e, DzViewportMgr::ViewMouseModifier m) override {
        record("move", v, e, m);
    }
    void mouseRelease(Dz3DViewport* v, QMouseEvent* e, DzViewportMgr::ViewMouseModifier m) override {
        record("release", v, e, m);
    }
    void mouseOver(Dz3DViewport* v, QMouseEvent* e, DzViewportMgr::ViewMouseModifier m) override {
        record("over", v, e, m);
    }
    bool wheelEvent(Dz3DViewport*, QWheelEvent* e, DzViewportMgr::ViewMouseModifier m) override {
        Call c;
        c.what = "wheel";
        c.modifier = m;
        c.key = e->angleDelta().y();
        calls << c;
        return consumeWheel;
    }
    void keyPress(Dz3DViewport*, QKeyEvent* e) override { recordKey("keyPress", e); }
    void keyRelease(Dz3DViewport*, QKeyEvent* e) override { recordKey("keyRelease", e); }
    // Adds four entries: an item whose slot is the tool's deleteLater, a separator, an action
    // named by class, and a class name that is expected to add nothing.
    void contextMenu(Dz3DViewport*, DzMenu* menu, QPoint const& pos) override {
        Call c;
        c.what = "contextMenu";
        c.pos = pos;
        calls << c;
        menu->addItem("Do It\tCtrl+D", this, SLOT(deleteLater()));
        menu->addSeparator();
        menu->addAction("DzFacetSelGrowAction");
        menu->addAction("NoSuchAction");
    }
    void draw(DzDrawStyle const&, Dz3DViewport*) const override {
        // Every call is counted, even when nothing is drawn, so the repaint test can see that the
        // tool was asked to draw.
        ++draws;
        if (!drawOverlay)
            return;
        // Half-transparent red over the square (1, 1) to (3, 3) of the z = 0 plane.
        glDisable(GL_LIGHTING);
        glColor4f(1.0f, 0.0f, 0.0f, 0.5f);
        glBegin(GL_QUADS);
        glVertex3f(1, 1, 0);
        glVertex3f(3, 1, 0);
        glVertex3f(3, 3, 0);
        glVertex3f(1, 3, 0);
        glEnd();
    }
    // Creates the label once, under the first parent given, and returns the same label on later
    // calls while it exists. Each call is counted and its parent kept.
    QWidget* getPane(QWidget* parent) const override {
        log("getPane");
        ++paneRequests;
        paneParent = parent;
        if (!pane)
            pane = new QLabel("pane of " + getDisplayName(), parent);
        return pane;
    }

private:
    void log(QString const& what) const {
        if (m_log)
            *m_log << getDisplayName() + ":" + what;
    }
    // The matrices are read back at the moment of the call. This shows that the view loaded its
    // own GL state before handing the event to the tool.
    void record(QString const& what, Dz3DViewport*, QMouseEvent* e, DzViewportMgr::ViewMouseModifier m) {
        Call c;
        c.what = what;
        c.button = e->button();
        c.buttons = e->buttons();
        c.modifier = m;
        c.pos = e->pos();
        GLdouble mv[16], proj[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, proj);
        glGetIntegerv(GL_VIEWPORT, c.viewport);
        // Qt widget y grows downward from the top, while GL window y grows upward from the bottom,
        // so y is flipped: at height 300, pixel y 100 becomes 200.
        double const wx = e->pos().x(), wy = c.viewport[3] - e->pos().y();
        double x, y, z;
        // Window depths 0 and 1 unproject to points on the near and far planes. The line through
        // them is the pick ray.
        gluUnProject(wx, wy, 0.0, mv, proj, c.viewport, &x, &y, &z);
        c.rayNear = DzVec3(float(x), float(y), float(z));
        gluUnProject(wx, wy, 1.0, mv, proj, c.viewport, &x, &y, &z);
        c.rayFar = DzVec3(float(x), float(y), float(z));
        calls << c;
    }
    void recordKey(QString const& what, QKeyEvent* e) {
        Call c;
        c.what = what;
        c.key = e->key();
        c.keyText = e->text();
        // Key calls keep the raw flags, unlike the ViewMouseModifier kept for mouse calls.
        c.modifier = int(e->modifiers());
        calls << c;
    }
    QStringList* m_log;
};

// Where a ray meets the z = 0 plane.
DzVec3 onGround(DzVec3 const& a, DzVec3 const& b) {
    // t is where the segment's z reaches zero: a.z = 10 and b.z = -90 give t = 10 / 100 = 0.1. A
    // ray parallel to the plane (equal z values) divides by zero.
    float const t = a.m_z / (a.m_z - b.m_z);
    return a + (b - a) * t;
}

class HostViewport : public ::testing::Test {
protected:
    void SetUp() override {
        // A 400 x 300 view. The camera sits 10 units above the centre (2, 2) of the 4 x 4 grid,
        // looking straight down, and the recording tool is made active so that events reach it.
        fx = std::make_unique<dztest::ViewportFixture>(400, 300);
        ASSERT_TRUE(fx->isReady()) << fx->error().toStdString();
        grid = fx->addNode(dztest::makeNode("grid", dztest::makeGrid(4, 4)));
        fx->lookAt(DzVec3(2.0f, 2.0f, 10.0f), DzVec3(2.0f, 2.0f, 0.0f));
        tool = new RecordingTool;
        fx->mgr()->addTool(tool);
        fx->mgr()->setActiveTool(tool);
    }
    void TearDown() override {
        // tool is a QPointer, so it is null when a test has deleted the tool (the context-menu
        // test). In that case it is neither removed nor deleted again.
        if (fx && fx->mgr() && tool) {
            fx->mgr()->removeTool(tool);
            delete tool;
        }
        fx.reset();
    }
    Dz3DViewport* view() const { return fx->view(); }

    std::unique_ptr<dztest::ViewportFixture> fx;
    DzNode* grid = nullptr;
    QPointer<RecordingTool> tool;
};

TEST_F(HostViewport, AClickReachesTheToolWithItsModifierAndTheMatricesOfTheView) {
    struct Case {
        Qt::KeyboardModifiers keys;
        int modifier;
    };
    // Each row pairs the keys held with the modifier value the tool is expected to receive.
    // Control together with Shift maps to MultipleModifiers.
    Case const cases[] = {{Qt::NoModifier, 0},
                          {Qt::AltModifier, 1},
                          {Qt::ShiftModifier, 2},
                          {Qt::ControlModifier, 3},
                          {Qt::ControlModifier | Qt::ShiftModifier, DzViewportMgr::MultipleModifiers}};
    DzVec3 const target(2.5f, 1.5f, 0.0f);
    QPoint const at = fx->project(target);
    for (Case const& c : cases) {
        tool->calls.clear();
        dztest::mouseClick(view(), at, Qt::LeftButton, c.keys);
        ASSERT_EQ(tool->names(), (QStringList{"press", "release"}));
        RecordingTool::Call const& press = tool->calls[0];
        EXPECT_EQ(press.button, Qt::LeftButton);
        EXPECT_EQ(press.modifier, c.modifier);
        EXPECT_EQ(press.pos, at);
        EXPECT_EQ(press.viewport[0], 0);
        EXPECT_EQ(press.viewport[1], 0);
        EXPECT_EQ(press.viewport[2], 400);
        // The GL viewport covers the whole 400 x 300 widget.
        EXPECT_EQ(press.viewport[3], 300);
        // The event's pixel is the floor of the projected point: half a pixel is 0.015 units here.
        DzVec3 const hit = onGround(press.rayNear, press.rayFar);
        EXPECT_NEAR(hit.m_x, target.m_x, 0.03f);
        EXPECT_NEAR(hit.m_y, target.m_y, 0.03f);
        EXPECT_EQ(tool->calls[1].modifier, c.modifier);
    }
}

TEST_F(HostViewport, TheMatricesFollowTheCameraAndSizeAndViewChangedIsEmitted) {
    QSignalSpy changed(view(), &Dz3DViewport::viewChanged);
    fx->lookAt(DzVec3(-3.0f, 6.0f, 8.0f), DzVec3(1.0f, 0.5f, 0.0f));
    EXPECT_GE(changed.count(), 1);
    fx->camera()->setFieldOfView(25.0f);
    // Both the camera move and the field-of-view change must emit viewChanged.
    EXPECT_GE(changed.count(), 2);
    DzVec3 const target(3.2f, 0.7f, 0.0f);
    QPointF const exact = fx->projectF(target);
    dztest::mouseClick(view(), fx->project(target));
    ASSERT_FALSE(tool->calls.isEmpty());
    DzVec3 const hit = onGround(tool->calls[0].rayNear, tool->calls[0].rayFar);
    // The ray through the pixel's corner lands within a pixel of the point.
    QPointF back;
    ASSERT_TRUE(view()->projectToPixel(hit, back));
    EXPECT_LE(std::abs(back.x() - exact.x()), 1.0);
    EXPECT_LE(std::abs(back.y() - exact.y()), 1.0);
    // The view's own unprojection agrees with the one read back from OpenGL.
    DzLine3 const ray = view()->unprojectPixel(fx->project(target));
    DzVec3 const own = onGround(ray.getStart(), ray.getEnd());
    // The view's unprojectPixel and the ray from the read-back GL matrices must meet the ground
    // within 0.001 of each other.
    EXPECT_NEAR(own.m_x, hit.m_x, 1e-3f);
    EXPECT_NEAR(own.m_y, hit.m_y, 1e-3f);
}

TEST_F(HostViewport, AConsumedPressGivesTheToolTheDragAndLeavesTheCamera) {
    tool->consumePress = true;
    DzVec3 const before = fx->camera()->getWSPos();
    // The drag has three intermediate moves, and each reaches the tool as "move" with the left
    // button held.
    dztest::mouseDrag(view(), QPoint(100, 100), QPoint(160, 120), Qt::LeftButton, Qt::NoModifier, 3);
    EXPECT_EQ(tool->names(), (QStringList{"press", "move", "move", "move", "release"}));
    EXPECT_EQ(tool->calls[1].buttons, Qt::LeftButton);
    EXPECT_EQ(fx->camera()->getWSPos(), before);
}

TEST_F(HostViewport, ADuringTheToolsDragAnotherButtonStillReachesTheTool) {
    tool->consumePress = true;
    dztest::mousePress(view(), QPoint(100, 100), Qt::LeftButton);
    dztest::mousePress(view(), QPoint(100, 100), Qt::RightButton);
    dztest::mouseRelease(view(), QPoint(100, 100), Qt::RightButton);
    dztest::mouseMove(view(), QPoint(110, 100), Qt::LeftButton);
    dztest::mouseRelease(view(), QPoint(110, 100), Qt::LeftButton);
    EXPECT_EQ(tool->names(), (QStringList{"press", "press", "release", "move", "release"}));
    // The right press and release reach the tool, but no context menu is built while the tool
    // holds the left drag.
    EXPECT_EQ(tool->calls[2].button, Qt::RightButton);
    EXPECT_EQ(view()->getLastContextMenu(), nullptr);
}

// An undo or redo, a modal box and the window going inactive each end the tool's drag first: the tool gets
// the release of its button at the last position, and the button still held moves nothing more; the next
// press starts afresh, also when the box took the release.
TEST_F(HostViewport, AnUndoRedoOrModalBoxEndsTheToolsDragAsItsRelease) {
    enum class Cause { Undo, Redo, ModalBox, Deactivation };
    for (Cause const cause : {Cause::Undo, Cause::Redo, Cause::ModalBox, Cause::Deactivation}) {
        SCOPED_TRACE(int(cause));
        tool->consumePress = true;
        tool->calls.clear();
        // The window is made active so that the Deactivation case has something to deactivate.
        QApplication::setActiveWindow(view()->window());
        dztest::mousePress(view(), QPoint(100, 100), Qt::LeftButton);
        dztest::mouseMove(view(), QPoint(120, 110), Qt::LeftButton);
        ASSERT_TRUE(view()->isMouseDragging());
        switch (cause) {
            case Cause::Undo:
                dzUndoStack->undo();
                break;
            case Cause::Redo:
                dzUndoStack->redo();
                break;
            case Cause::ModalBox: {
                QDialog box(view()->window());
                // The zero-delay timer rejects the box once its modal loop starts, so exec returns
                // at once after a real modal session.
                QTimer::singleShot(0, &box, &QDialog::reject);
                box.exec();
                break;
            }
            case Cause::Deactivation:
                QApplication::setActiveWindow(nullptr);
                break;
        }
        EXPECT_FALSE(view()->isMouseDragging());
        ASSERT_EQ(tool->names(), (QStringList{"press", "move", "release"}));
        EXPECT_EQ(tool->calls[2].button, Qt::LeftButton);
        EXPECT_EQ(tool->calls[2].buttons, Qt::NoButton);
        // The synthetic release is at the last move position (120, 110), with the left button and
        // no buttons still down.
        EXPECT_EQ(tool->calls[2].pos, QPoint(120, 110));
        if (cause != Cause::ModalBox) {
            dztest::mouseMove(view(), QPoint(140, 120), Qt::LeftButton);
            dztest::mouseRelease(view(), QPoint(140, 120), Qt::LeftButton);
            // The left button is still physically held, but later moves and releases reach
            // nothing, so the count stays at 3.
            EXPECT_EQ(tool->calls.size(), 3);
        }
        // After the box the view learns at the next press that the button was let go (the box took the
        // release).
        dztest::mousePress(view(), QPoint(100, 100), Qt::LeftButton);
        dztest::mouseRelease(view(), QPoint(100, 100), Qt::LeftButton);
        // mid(3) skips the ended drag's three calls. The fresh press and release reach the tool as
        // a new pair.
        EXPECT_EQ(tool->names().mid(3), (QStringList{"press", "release"}));
    }
    // Without a drag an undo hands the tool nothing.
    tool->calls.clear();
    dzUndoStack->undo();
    EXPECT_TRUE(tool->calls.isEmpty());
}

// While the tool holds a drag the Undo entry is enabled, also before the first step: the undo ends the drag
// and takes back what it pushed. A camera drag is no edit.
TEST_F(HostViewport, WhileTheToolHoldsADragTheUndoEntryIsThereForIt) {
    DzUndoStack* stack = dzUndoStack;
    stack->clear();
    QObject owner;
    QAction* undo = stack->createUndoAction(&owner);
    EXPECT_FALSE(undo->isEnabled());

    // An unconsumed press goes to the camera (an orbit), which must not count as an edit under
    // way.
    tool->consumePress = false;
    dztest::mousePress(view(), QPoint(100, 100), Qt::LeftButton);
    EXPECT_FALSE(stack->isEditUnderWay()) << "an orbit";
    dztest::mouseRelease(view(), QPoint(100, 100), Qt::LeftButton);

    tool->consumePress = true;
    dztest::mousePress(view(), QPoint(100, 100), Qt::LeftButton);
    EXPECT_TRUE(stack->isEditUnderWay());
    // The Undo entry is enabled even though the stack has no step, because the tool holds a drag.
    EXPECT_TRUE(undo->isEnabled());
    dztest::mouseRelease(view(), QPoint(100, 100), Qt::LeftButton);
    EXPECT_FALSE(stack->isEditUnderWay());
    EXPECT_FALSE(undo->isEnabled());

    tool->calls.clear();
    dztest::mousePress(view(), QPoint(100, 100), Qt::LeftButton);
    undo->trigger();
    // Triggering undo mid-drag first ends the drag as a release. The tool pushed nothing, so
    // afterwards the entry is disabled again.
    EXPECT_EQ(tool->names(), (QStringList{"press", "release"}));
    EXPECT_FALSE(stack->isEditUnderWay());
    EXPECT_FALSE(undo->isEnabled());
    dztest::mouseRelease(view(), QPoint(100, 100), Qt::LeftButton);
}

TEST_F(HostViewport, UnconsumedDragsMoveTheCamera) {
    DzCamera* camera = fx->camera();
    // Left or right drag orbits about the focal point: same distance, new place.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        fx->lookAt(DzVec3(2.0f, 2.0f, 10.0f), DzVec3(2.0f, 2.0f, 0.0f));
        QSignalSpy changed(view(), &Dz3DViewport::viewChanged);
        tool->calls.clear();
        dztest::mouseDrag(view(), QPoint(200, 150), QPoint(260, 170), button);
        EXPECT_GT((camera->getWSPos() - DzVec3(2.0f, 2.0f, 10.0f)).length(), 1.0f);
        // An orbit keeps the 10-unit distance to the focal point (2, 2, 0) while moving the camera
        // more than 1 unit.
        EXPECT_NEAR((camera->getWSPos() - DzVec3(2.0f, 2.0f, 0.0f)).length(), 10.0f, 1e-3f);
        EXPECT_NEAR((camera->getFocalPoint() - DzVec3(2.0f, 2.0f, 0.0f)).length(), 0.0f, 1e-3f);
        EXPECT_GE(changed.count(), 1);
        // The tool saw the press and the release, not the camera's moves.
        EXPECT_EQ(tool->names(), (QStringList{"press", "release"}));
    }
    EXPECT_EQ(view()->getLastContextMenu(), nullptr);
    // Middle drag pans: the direction stays, the focal point moves.
    fx->lookAt(DzVec3(2.0f, 2.0f, 10.0f), DzVec3(2.0f, 2.0f, 0.0f));
    dztest::mouseDrag(view(), QPoint(200, 150), QPoint(240, 150), Qt::MiddleButton);
    EXPECT_NEAR(camera->getViewDirection().m_z, -1.0f, 1e-5f);
    // Dragging 40 pixels right moves the camera toward -x by more than 0.1. The view direction
    // stays -z and the height stays 10.
    EXPECT_LT(camera->getWSPos().m_x, 2.0f - 0.1f);
    EXPECT_NEAR(camera->getWSPos().m_z, 10.0f, 1e-4f);
}

TEST_F(HostViewport, TheWheelGoesToTheToolFirstAndZoomsWhenItDeclines) {
    DzCamera* camera = fx->camera();
    dztest::wheel(view(), QPoint(200, 150), 120, Qt::ControlModifier);
    ASSERT_EQ(tool->names(), QStringList{"wheel"});
    EXPECT_EQ(tool->calls[0].modifier, 3);
    EXPECT_EQ(tool->calls[0].key, 120);
    float const zoomedIn = (camera->getWSPos() - DzVec3(2.0f, 2.0f, 0.0f)).length();
    // The tool declined, so the view zoomed: one notch of 120 brings the distance from 10 to 9.
    EXPECT_NEAR(zoomedIn, 9.0f, 1e-3f);
    dztest::wheel(view(), QPoint(200, 150), -240);
    // Two notches out (-240) divide by 0.9 twice: 9 / 0.81 is about 11.11.
    EXPECT_NEAR((camera->getWSPos() - DzVec3(2.0f, 2.0f, 0.0f)).length(), 9.0f / 0.81f, 1e-3f);
    tool->consumeWheel = true;
    DzVec3 const before = camera->getWSPos();
    dztest::wheel(view(), QPoint(200, 150), 120);
    EXPECT_EQ(camera->getWSPos(), before);
}

TEST_F(HostViewport, HoveringReachesMouseOverAndKeysReachTheTool) {
    dztest::mouseMove(view(), QPoint(50, 60), Qt::NoButton, Qt::ShiftModifier);
    ASSERT_EQ(tool->names(), QStringList{"over"});
    // A move with no button reaches the tool as "over", with Shift mapped to modifier 2.
    EXPECT_EQ(tool->calls[0].modifier, 2);
    EXPECT_EQ(tool->calls[0].pos, QPoint(50, 60));
    EXPECT_EQ(tool->calls[0].viewport[3], 300);
    tool->calls.clear();
    dztest::keyPress(view(), Qt::Key_Alt, Qt::AltModifier);
    dztest::keyRelease(view(), Qt::Key_Alt, Qt::NoModifier);
    dztest::keyPress(view(), Qt::Key_E, Qt::NoModifier, "e");
    ASSERT_EQ(tool->names(), (QStringList{"keyPress", "keyRelease", "keyPress"}));
    // A press of Alt alone carries no text, and its modifier field is the raw AltModifier flag.
    EXPECT_TRUE(tool->calls[0].keyText.isEmpty());
    EXPECT_EQ(tool->calls[0].modifier, int(Qt::AltModifier));
    EXPECT_EQ(tool->calls[2].keyText, "e");
}

TEST_F(HostViewport, ARightClickBuildsTheToolsContextMenu) {
    // The menu is built but not popped up, so it can be inspected without a modal popup.
    view()->setShowContextMenus(false);
    dztest::mouseClick(view(), QPoint(120, 80), Qt::RightButton);
    ASSERT_EQ(tool->names(), (QStringList{"press", "release", "contextMenu"}));
    EXPECT_EQ(tool->calls[0].button, Qt::RightButton);
    EXPECT_EQ(tool->calls[2].pos, QPoint(120, 80));
    DzMenu* menu = view()->getLastContextMenu();
    ASSERT_NE(menu, nullptr);
    // The missing action adds nothing.
    ASSERT_EQ(menu->getEntries().size(), 3);
    EXPECT_EQ(menu->getEntries()[0].kind, DzMenu::Entry::Item);
    EXPECT_EQ(menu->getEntries()[0].text, "Do It\tCtrl+D");
    EXPECT_EQ(menu->getEntries()[1].kind, DzMenu::Entry::Separator);
    EXPECT_EQ(menu->getEntries()[2].kind, DzMenu::Entry::Action);
    EXPECT_EQ(menu->getEntries()[2].className, "DzFacetSelGrowAction");
    EXPECT_EQ(menu->getQMenu()->actions().size(), 3);
    // Choosing the item calls the receiver's slot (here the tool's deleteLater).
    menu->getEntries()[0].action->trigger();
    // deleteLater only posts an event, so the deferred deletes are run here. The QPointer tool
    // then reads null, and TearDown skips it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tool.isNull());
}

TEST_F(HostViewport, ShownContextMenusPopUpAndANewClickReplacesTheMenu) {
    dztest::mouseClick(view(), QPoint(120, 80), Qt::RightButton);
    QPointer<DzMenu> first = view()->getLastContextMenu();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->getQMenu()->isVisible());
    first->getQMenu()->close();
    dztest::mouseClick(view(), QPoint(130, 90), Qt::RightButton);
    // The second right-click deletes the previous menu, and the QPointer shows it is gone.
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(view()->getLastContextMenu(), nullptr);
    view()->getLastContextMenu()->getQMenu()->close();
}

TEST_F(HostViewport, TheActiveViewportFollowsTheLastInteraction) {
    fx->mgr()->setNumViewports(2);
    DzViewport* second = fx->mgr()->getViewport(1);
    ASSERT_NE(second, nullptr);
    fx->mgr()->setActiveViewport(fx->viewport());
    // A key press in the second view makes it the active viewport.
    dztest::keyPress(second->get3DViewport(), Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(fx->mgr()->getActiveViewport(), second);
    // A wheel event with zero delta in the first view is enough to make it active again.
    dztest::wheel(view(), QPoint(10, 10), 0);
    EXPECT_EQ(fx->mgr()->getActiveViewport(), fx->viewport());
    fx->mgr()->setNumViewports(1);
    EXPECT_EQ(fx->mgr()->getNumViewports(), 1);
    // Going back to one viewport keeps the first one, which is still active.
    EXPECT_EQ(fx->mgr()->getActiveViewport(), fx->viewport());
}

TEST_F(HostViewport, DrawnDataChangedRepaintsAndTheToolDrawsAfterTheScene) {
    int const paints = view()->getPaintCount();
    int const draws = tool->draws;
    int const requests = fx->mgr()->getDrawnDataChangedCount();
    // The tool's signal is expected to reach the manager once and to schedule a repaint.
    tool->drawnDataChanged();
    EXPECT_EQ(fx->mgr()->getDrawnDataChangedCount(), requests + 1);
    // waitForPaint waits until the paint count passes the value recorded before the signal, and
    // the tool must have drawn in that paint.
    ASSERT_TRUE(fx->waitForPaint(paints));
    EXPECT_GT(tool->draws, draws);
}

TEST_F(HostViewport, TheNodesMeshShowsInThePixelsAndTheToolsDrawingBlendsOverIt) {
    QPoint const onMesh = fx->project(DzVec3(0.5f, 3.5f, 0.0f));
    QPoint const inSquare = fx->project(DzVec3(2.0f, 2.0f, 0.0f));
    QPoint const offMesh = fx->project(DzVec3(-1.0f, 2.0f, 0.0f));
    QImage image = fx->grab();
    // x = -1 lies outside the grid, which covers 0 to 4 on both axes, so this pixel shows the
    // background.
    dztest::Rgba const background = dztest::ViewportFixture::pixel(image, offMesh);
    dztest::Rgba const mesh = dztest::ViewportFixture::pixel(image, onMesh);
    EXPECT_FALSE(mesh.isNear(background, 20)) << mesh << " against " << background;
    // Before the overlay, the point inside the square has the same shading as the other point on
    // the mesh.
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, inSquare).isNear(mesh, 2));

    tool->drawOverlay = true;
    image = fx->grab();
    dztest::Rgba const blended = dztest::ViewportFixture::pixel(image, inSquare);
    // Half red over the grey mesh: red up, green and blue halved.
    EXPECT_NEAR(blended.r, (255 + mesh.r) / 2, 3) << blended;
    EXPECT_NEAR(blended.g, mesh.g / 2, 3) << blended;
    // (0.5, 3.5) lies outside the overlay square, so its colour is unchanged.
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, onMesh).isNear(mesh, 2));

    // A hidden node is not drawn.
    tool->drawOverlay = false;
    grid->setVisible(false);
    image = fx->grab();
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, onMesh).isNear(background, 2));
    grid->setVisible(true);
}

// Memory that runs out while a view makes a mesh's buffers leaves that node out of the view with one notice,
// the tool still drawn; the node is not tried again until its geometry changes, and then shows again.
TEST_F(HostViewport, ANodeThatCannotBeDrawnIsLeftOutOnceAndShowsAgainWhenItChanges) {
    QPoint const onMesh = fx->project(DzVec3(0.5f, 3.5f, 0.0f));
    QPoint const inSquare = fx->project(DzVec3(2.0f, 2.0f, 0.0f));
    QPoint const offMesh = fx->project(DzVec3(-1.0f, 2.0f, 0.0f));
    QImage image = fx->grab();
    dztest::Rgba const background = dztest::ViewportFixture::pixel(image, offMesh);
    dztest::Rgba const mesh = dztest::ViewportFixture::pixel(image, onMesh);

    QStringList notices;
    QMetaObject::Connection const connection =
        QObject::connect(dzApp, &DzApp::noticed, [&notices](QString const& text) { notices << text; });
    // The cache is invalidated so that the next draw must rebuild the buffers while allocation is
    // forced to fail.
    grid->getObject()->invalidateCache();
    Dz3DViewport::setDrawOutOfMemoryForTesting(true);
    tool->drawOverlay = true;
    image = fx->grab();
    // Two grabs while failing: the node must be left out both times with only one notice.
    image = fx->grab();
    Dz3DViewport::setDrawOutOfMemoryForTesting(false);
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, onMesh).isNear(background, 2));
    // The overlay square, blended over the background instead of the mesh, shows the tool was
    // still drawn.
    EXPECT_NEAR(dztest::ViewportFixture::pixel(image, inSquare).r, (255 + background.r) / 2, 3)
        << "the tool is not drawn";
    EXPECT_EQ(notices,
              QStringList{"node \"grid\": it cannot be drawn (out of memory): it is left out of the view"});

    tool->drawOverlay = false;
    image = fx->grab();
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, onMesh).isNear(background, 2))
        << "tried again unchanged";
    grid->getObject()->invalidateCache();
    image = fx->grab();
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, onMesh).isNear(mesh, 2));
    // The node shows again after its cache is invalidated, and no second notice was sent.
    EXPECT_EQ(notices.size(), 1);
    QObject::disconnect(connection);
}

TEST_F(HostViewport, TheWireFrameStyleDrawsEdgesOnly) {
    DzDrawStyle* before = view()->getDrawStyle();
    DzDrawStyle* wire = nullptr;
    for (int i = 0; i < fx->mgr()->getNumUserDrawStyles(); ++i)
        if (fx->mgr()->getUserDrawStyle(i)->getName() == "Wire Frame")
            wire = fx->mgr()->getUserDrawStyle(i);
    ASSERT_NE(wire, nullptr);
    QPoint const offMesh = fx->project(DzVec3(-1.0f, 2.0f, 0.0f));
    QPoint const facetCentre = fx->project(DzVec3(0.5f, 0.5f, 0.0f));
    QPoint const onEdge = fx->project(DzVec3(1.0f, 0.5f, 0.0f));
    view()->setDrawStyle(wire);
    QImage const image = fx->grab();
    dztest::Rgba const background = dztest::ViewportFixture::pixel(image, offMesh);
    // The centre of the first facet shows the background, so wire frame fills no faces.
    EXPECT_TRUE(dztest::ViewportFixture::pixel(image, facetCentre).isNear(background, 2));
    // A vertical line one pixel wide: one of the two columns around the edge is lit.
    dztest::Rgba const a = dztest::ViewportFixture::pixel(image, onEdge);
    // Which of the two pixel columns a one-pixel line at x = 1 lights depends on rasterisation, so
    // either column may hold it.
    dztest::Rgba const b = dztest::ViewportFixture::pixel(image, onEdge - QPoint(1, 0));
    EXPECT_TRUE(!a.isNear(background, 20) || !b.isNear(background, 20)) << a << b;
    view()->setDrawStyle(before);
}

// The view keeps the evaluated mesh in buffers: each kind of change must reach the pixels, in both shaded
// styles, and flat shading lights a plane facing the camera as smooth shading does.
TEST_F(HostViewport, TheDrawnMeshFollowsNewPositionsHiddenFacetsAndNewTopology) {
    DzDrawStyle* before = view()->getDrawStyle();
    QPoint const offMesh = fx->project(DzVec3(-1.0f, 2.0f, 0.0f));
    QPoint const facet12 = fx->project(DzVec3(0.5f, 3.5f, 0.0f));
    QPoint const facet13 = fx->project(DzVec3(1.5f, 3.5f, 0.0f));
    QPoint const nearOrigin = fx->project(DzVec3(0.5f, 0.5f, 0.0f));
    DzShape* shape = grid->getObject()->getCurrentShape();
    dztest::Rgba smoothColour;
    // Smooth shading runs first and sets smoothColour. The flat pass must then light the
    // camera-facing plane within 2 of that colour.
    for (char const* name : {"Smooth Shaded", "Flat Shaded"}) {
        SCOPED_TRACE(name);
        for (int i = 0; i < fx->mgr()->getNumUserDrawStyles(); ++i)
            if (fx->mgr()->getUserDrawStyle(i)->getName() == name)
                view()->setDrawStyle(fx->mgr()->getUserDrawStyle(i));
        ASSERT_EQ(view()->getDrawStyle()->getName(), name);
        // The geometry is reset at the start of each pass because the previous pass left a 2 x 2
        // grid.
        shape->setGeometry(dztest::makeGrid(4, 4));
        QImage image = fx->grab();
        dztest::Rgba const background = dztest::ViewportFixture::pixel(image, offMesh);
        dztest::Rgba const mesh = dztest::ViewportFixture::pixel(image, facet12);
        ASSERT_FALSE(mesh.isNear(background, 20)) << mesh;
        // A default Rgba means "not yet set", so only the first style's colour is stored.
        if (smoothColour == dztest::Rgba())
            smoothColour = mesh;
        EXPECT_TRUE(mesh.isNear(smoothColour, 2)) << mesh << " against smooth " << smoothColour;

        // New positions: the grid moved 3 units right.
        grid->setLocalPos(DzVec3(3.0f, 0.0f, 0.0f));
        image = fx->grab();
        EXPECT_TRUE(dztest::ViewportFixture::pixel(image, facet12).isNear(background, 2));
        EXPECT_TRUE(
            dztest::ViewportFixture::pixel(image, fx->project(DzVec3(3.5f, 3.5f, 0.0f))).isNear(mesh, 2));
        grid->setLocalPos(DzVec3(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(dztest::ViewportFixture::pixel(fx->grab(), facet12).isNear(mesh, 2));

        // A hidden facet, with the same topology and positions.
        shape->getGeometry()->setFacetHidden(12, true);
        // Hiding a facet changes neither topology nor positions, so the cache is invalidated
        // explicitly for the view to see it.
        grid->getObject()->invalidateCache();
        image = fx->grab();
        EXPECT_TRUE(dztest::ViewportFixture::pixel(image, facet12).isNear(background, 2));
        EXPECT_TRUE(dztest::ViewportFixture::pixel(image, facet13).isNear(mesh, 2));

        // New topology and vertex count: a 2 x 2 grid has no facet at (0.5, 3.5).
        shape->setGeometry(dztest::makeGrid(2, 2));
        image = fx->grab();
        EXPECT_TRUE(dztest::ViewportFixture::pixel(image, facet12).isNear(background, 2));
        EXPECT_TRUE(dztest::ViewportFixture::pixel(image, facet13).isNear(background, 2));
        // The smaller grid still covers (0.5, 0.5) with the same shading.
        EXPECT_TRUE(dztest::ViewportFixture::pixel(image, nearOrigin).isNear(mesh, 2));
    }
    view()->setDrawStyle(before);
}

TEST_F(HostViewport, FramingANodeShowsItsWholeBoxAndOrbitingStopsShortOfThePole) {
    grid->setLocalPos(DzVec3(30.0f, -5.0f, 2.0f));
    fx->camera()->lookAt(DzVec3(0.0f, 8.0f, 10.0f), DzVec3(0.0f, 0.0f, 0.0f));
    // The node is moved far from the camera's view before framing, so framing must both re-aim the
    // camera and fit the node.
    fx->frame(grid);
    DzBox3 const box = grid->getWSBoundingBox();
    for (DzVec3 const& corner : {box.getMin(), box.getMax()}) {
        QPointF p;
        ASSERT_TRUE(view()->projectToPixel(corner, p));
        EXPECT_GE(p.x(), 0.0);
        EXPECT_LE(p.x(), 400.0);
        EXPECT_GE(p.y(), 0.0);
        EXPECT_LE(p.y(), 300.0);
    }
    // Both box corners project inside the 400 x 300 view, and the focal point is the box centre.
    EXPECT_NEAR((fx->camera()->getFocalPoint() - box.getCenter()).length(), 0.0f, 1e-3f);
    // Many turns up: the camera never looks straight down the up axis, and keeps its distance.
    float const distance = fx->camera()->getFocalDistance();
    // 40 steps of 10 upward would pass the pole if orbiting were not stopped short. The view
    // direction's y must stay below 0.999 in magnitude.
    for (int i = 0; i < 40; ++i) fx->camera()->orbit(0.0f, 10.0f);
    EXPECT_LT(std::abs(fx->camera()->getViewDirection().m_y), 0.999f);
    EXPECT_NEAR((fx->camera()->getWSPos() - box.getCenter()).length(), distance, 1e-2f);
}

// ---- tool switching ----

TEST(HostViewportTools, SetActiveToolDeactivatesActivatesThenShowsTheNewPaneInTheOneArea) {
    // Runs on the main window's manager, so panes go to the real tool pane area.
    DzMainWindow* window = dzApp->getInterface();
    DzViewportMgr* mgr = window->getViewportMgr();
    QStringList log;
    auto* a = new RecordingTool("A", &log);
    auto* b = new RecordingTool("B", &log);
    mgr->addTool(a);
    mgr->addTool(b);
    ASSERT_TRUE(mgr->setActiveTool(a));
    log.clear();
    ASSERT_TRUE(mgr->setActiveTool(b));
    // The order is the old tool's deactivate, then the new tool's activate, then the request for
    // the new pane.
    EXPECT_EQ(log, (QStringList{"A:deactivate", "B:activate", "B:getPane"}));
    EXPECT_EQ(b->paneParent, window->getToolPaneArea());
    ASSERT_FALSE(b->pane.isNull());
    EXPECT_EQ(b->pane->parentWidget(), window->getToolPaneArea());
    EXPECT_EQ(mgr->getActiveToolPane(), b->pane.data());
    EXPECT_FALSE(b->pane->isHidden());
    QPointer<QLabel> paneA = a->pane;
    ASSERT_FALSE(paneA.isNull());
    // A's pane was made when A was activated first, and switching to B hid it.
    EXPECT_TRUE(paneA->isHidden());

    // Back to A: B's pane is hidden, not deleted, and A is asked again (with the same parent).
    log.clear();
    ASSERT_TRUE(mgr->setActiveTool(a));
    EXPECT_EQ(log, (QStringList{"B:deactivate", "A:activate", "A:getPane"}));
    ASSERT_FALSE(b->pane.isNull());
    EXPECT_TRUE(b->pane->isHidden());
    EXPECT_EQ(a->pane, paneA);
    EXPECT_FALSE(paneA->isHidden());
    // Two requests: one at the first activation of A and one now. The second returns the same
    // label.
    EXPECT_EQ(a->paneRequests, 2);

    mgr->setActiveTool(mgr->findTool("DzPickTool"));
    // The pick tool's pane is null here, and A's pane stays hidden.
    EXPECT_EQ(mgr->getActiveToolPane(), nullptr);
    EXPECT_TRUE(paneA->isHidden());
    // Each tool is removed from the manager before it is deleted.
    mgr->removeTool(a);
    mgr->removeTool(b);
    delete a;
    delete b;
}

TEST(HostViewportTools, GraftDrawingIsASwitchWithASignal) {
    DzViewportMgr* mgr = dzApp->getInterface()->getViewportMgr();
    ASSERT_TRUE(mgr->getAllowGraftDrawing());
    QSignalSpy spy(mgr, &DzViewportMgr::allowGraftDrawingChanged);
    mgr->setAllowGraftDrawing(false);
    mgr->setAllowGraftDrawing(false);
    EXPECT_FALSE(mgr->getAllowGraftDrawing());
    mgr->setAllowGraftDrawing(true);
    // Setting false twice emits once, and setting true emits again, giving 2 signals.
    EXPECT_EQ(spy.count(), 2);
}

TEST(HostViewportTools, AtMostFourViewports) {
    QWidget area;
    DzViewportMgr mgr(&area);
    mgr.setNumViewports(9);
    // A request for nine viewports is limited to four.
    EXPECT_EQ(mgr.getNumViewports(), 4);
    DzViewport extra;
    // With four viewports present, adding one more fails with -1.
    EXPECT_EQ(mgr.addViewport(&extra), -1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(mgr.getViewport(i)->getViewportMgr(), &mgr);
    mgr.setNumViewports(0);
    // A request for zero viewports still leaves one.
    EXPECT_EQ(mgr.getNumViewports(), 1);
}

}  // namespace

#include "test_host_viewport.moc"
