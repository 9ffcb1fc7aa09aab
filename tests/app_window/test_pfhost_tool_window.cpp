// pfhost's window with the Pullform plug-in loaded from the build, used as a person uses it: the tool bar's
// button, clicks and drags in the view, the pane's buttons, the Edit menu and Ctrl+Z. The plug-in is reached
// as pfhost reaches it: through the objects the host holds and Qt's meta-object system.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <functional>
#include <memory>

#include "dz3dviewport.h"
#include "dzaction.h"
#include "dzactionmgr.h"
#include "dzapp.h"
#include "dzfixtures.h"
#include "dzfloatproperty.h"
#include "dzmainwindow.h"
#include "dzmodalresponder.h"
#include "dzmorph.h"
#include "dzmorphdeltas.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "dzundostack.h"
#include "dzvertexmesh.h"
#include "dzviewport.h"
#include "dzviewportfixture.h"
#include "dzviewportmgr.h"
#include "dzviewtool.h"
#include "dzwait.h"
#include "pfhost_tools.h"
#include "pfhost_window.h"

namespace {

// A 4 x 4 grid of unit quads on the XY plane: vertex (i, j) at (i, j, 0).
QByteArray gridObj() {
    QByteArray obj;
    for (int j = 0; j <= 4; ++j)
        for (int i = 0; i <= 4; ++i)
            obj += QByteArray("v ") + QByteArray::number(i) + " " + QByteArray::number(j) + " 0\n";
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            int const a = j * 5 + i + 1;
            obj += "f " + QByteArray::number(a) + " " + QByteArray::number(a + 1) + " " +
                   QByteArray::number(a + 6) + " " + QByteArray::number(a + 5) + "\n";
        }
    return obj;
}

class ToolWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_loadErrors = loadPlugins(defaultPluginFolder()); }

    void SetUp() override {
        ASSERT_TRUE(s_loadErrors.isEmpty()) << s_loadErrors.join('\n').toStdString();
        ASSERT_TRUE(dir.isValid());
        QFile obj(dir.filePath("grid.obj"));
        ASSERT_TRUE(obj.open(QIODevice::WriteOnly));
        obj.write(gridObj());
        obj.close();
        dzUndoStack->clear();
        ui = std::make_unique<HostUi>(window());
        ui->rebuildToolActions();
        ui->setAsksToSave(false);
        window()->resize(1400, 900);
        window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        QApplication::setActiveWindow(window());
        QString error;
        ASSERT_TRUE(ui->open(dir.filePath("grid.obj"), &error)) << error.toStdString();
        ASSERT_EQ(dzScene->getNumNodes(), 1);
        grid = dzScene->getNode(0);
        ASSERT_EQ(dzScene->getPrimarySelection(), grid);
    }
    void TearDown() override {
        DzViewportMgr* mgr = window()->getViewportMgr();
        mgr->setActiveTool(mgr->findTool("DzPickTool"));
        ui.reset();
        // The menus of this test's HostUi go too: the next one's Undo would share Ctrl+Z with them.
        for (QAction* entry : window()->menuBar()->actions()) delete entry->menu();
        window()->menuBar()->clear();
        dzScene->clear();
        dzUndoStack->clear();
        window()->hide();
    }

    static DzMainWindow* window() { return dzApp->getInterface(); }
    static Dz3DViewport* view() { return window()->getViewportMgr()->getViewport(0)->get3DViewport(); }
    static QDockWidget* toolDock() { return window()->getToolOptionsDock(); }
    static QWidget* pane() { return window()->findChild<QWidget*>("PfToolOptions"); }
    static QString paneInfo() {
        QLabel* info = pane() ? pane()->findChild<QLabel*>("pLabelInfo") : nullptr;
        return info ? info->text() : QString("(no pane)");
    }
    // Keys as they reach the window's shortcuts: the window active, as after a click in it.
    static void pressKeys(int key, Qt::KeyboardModifiers modifiers) {
        QApplication::setActiveWindow(window());
        QTest::keyClick(window(), Qt::Key(key), modifiers);
    }
    // The layouts' posted requests run round by round (pane, scroll area, dock, window): ten rounds settle
    // them.
    static void settleLayout() {
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
    }
    static bool paneShows(QString const& text) {
        return QTest::qWaitFor([&] { return paneInfo() == text; }, dztest::kEventDeadlineMs);
    }

    // The tool bar's button of the Pullform tool, clicked.
    void activateTool() {
        DzAction* action = window()->getActionMgr()->findAction("PfToolAction");
        ASSERT_TRUE(action);
        QToolBar* bar = window()->findOrAddToolBar("Tools");
        QWidget* button = bar->widgetForAction(action);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(QLatin1String(window()->getViewportMgr()->getActiveTool()->metaObject()->className()),
                  QLatin1String("PfTool"));
        ASSERT_TRUE(pane());
    }
    QPoint at(DzVec3 const& world) const {
        QPointF pixel;
        EXPECT_TRUE(view()->projectToPixel(world, pixel));
        return pixel.toPoint();
    }
    // Face (1, 1) picked, and the gizmo's X cone dragged along X by one unit.
    void pickAndDrag() {
        dztest::mouseClick(view(), at(DzVec3(1.5f, 1.5f, 0)));
        DzVec3 tip;
        ASSERT_TRUE(gizmoXTip(&tip));
        dztest::mouseDrag(view(), at(tip), at(tip + DzVec3(1, 0, 0)));
        ASSERT_GT(deltaCount(), 0);
    }
    // The tip of the gizmo's X cone as drawn in the view, and where the gizmo is.
    static bool gizmoXTip(DzVec3* tip, DzVec3* origin = nullptr) {
        view()->grabPixels();  // the gizmo is made by a draw
        QVariantMap gizmo;
        if (!QMetaObject::invokeMethod(window()->getViewportMgr()->getActiveTool(), "gizmoView",
                                       Qt::DirectConnection, Q_RETURN_ARG(QVariantMap, gizmo),
                                       Q_ARG(QObject*, view())))
            return false;
        QVariantList const o = gizmo.value("origin").toList(), x = gizmo.value("x").toList();
        if (o.size() != 3 || x.size() != 3)
            return false;
        DzVec3 const at(o[0].toFloat(), o[1].toFloat(), o[2].toFloat());
        *tip = at + DzVec3(x[0].toFloat(), x[1].toFloat(), x[2].toFloat());
        if (origin)
            *origin = at;
        return true;
    }
    int deltaCount() const {
        DzModifier* modifier = grid->getObject()->findModifier("HV_PullformModifier");
        QVariantMap summary;
        if (!modifier || !QMetaObject::invokeMethod(modifier, "deltaSummary", Qt::DirectConnection,
                                                    Q_RETURN_ARG(QVariantMap, summary)))
            return -1;
        return summary.value("count").toInt();
    }
    QVector<DzVec3> shownMesh() const {
        DzVertexMesh* mesh = grid->getObject()->getCachedGeom();
        QVector<DzVec3> points;
        for (int i = 0; i < mesh->getNumVertices(); ++i) points << mesh->getVertex(i);
        return points;
    }

    static QStringList s_loadErrors;
    QTemporaryDir dir;
    std::unique_ptr<HostUi> ui;
    DzNode* grid = nullptr;
};

QStringList ToolWindow::s_loadErrors;

QString const kGeometryPlease =
    "<p>Please select geometry in the selected node to be able to modify it with Pullform.<br>0 deltas in "
    "modifier</p>";

// The menu bar's menu of that title.
QMenu* menuNamed(QString const& title) {
    for (QAction* entry : dzApp->getInterface()->menuBar()->actions())
        if (entry->menu() && entry->text().remove('&') == title)
            return entry->menu();
    return nullptr;
}

// The entry of the menu whose text starts so.
QAction* entryOf(QMenu* menu, QString const& start) {
    for (QAction* entry : menu->actions())
        if (entry->text().remove('&').startsWith(start))
            return entry;
    return nullptr;
}

// Clicks the menu bar's menu of that title, then its entry.
void chooseFromMenu(QString const& title, QAction* entry) {
    QMenuBar* bar = dzApp->getInterface()->menuBar();
    QMenu* menu = menuNamed(title);
    ASSERT_TRUE(menu);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(menu->menuAction()).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, dztest::kEventDeadlineMs));
    ASSERT_TRUE(menu->actions().contains(entry));
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, dztest::kEventDeadlineMs));
}

// Pixels of the gizmo's blue (the Z axis, and the ring about it when the rings show).
int bluePixels(QImage const& image) {
    int count = 0;
    for (int row = 0; row < image.height(); ++row)
        for (int col = 0; col < image.width(); ++col) {
            QRgb const p = image.pixel(col, row);
            count += qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60;
        }
    return count;
}

// Pixels of two pictures of one size whose colours differ by more than tolerance in some channel.
int pixelsApart(QImage const& a, QImage const& b, int tolerance) {
    QImage const x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return -1;
    int apart = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            QRgb const p = x.pixel(col, row), q = y.pixel(col, row);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++apart;
        }
    return apart;
}

}  // namespace

// Switching the tool on and picking the first face change nothing a save keeps and leave the window its size;
// the pane shows the selected node at once, then the picked face.
TEST_F(ToolWindow, ActivationAndTheFirstPickMarkNothingAndThePaneFollows) {
    QSize const size = window()->size();
    ASSERT_FALSE(ui->isSceneModified());
    activateTool();
    EXPECT_TRUE(paneShows(kGeometryPlease)) << paneInfo().toStdString();
    EXPECT_FALSE(ui->isSceneModified());
    EXPECT_FALSE(window()->isWindowModified());
    EXPECT_EQ(window()->size(), size);

    dztest::mouseClick(view(), at(DzVec3(1.5f, 1.5f, 0)));
    EXPECT_TRUE(paneShows("<p>One face with 4 vertices selected<br>0 deltas in modifier</p>"))
        << paneInfo().toStdString();
    EXPECT_FALSE(ui->isSceneModified());
    EXPECT_EQ(window()->size(), size);

    // The first edit does mark the scene.
    pickAndDrag();
    EXPECT_TRUE(ui->isSceneModified());
}

// At 1400 x 900 and at the whole screen (a maximised window): the window keeps its size through activation
// and a pick, the view is large, the pane sits at the top of its dock, whole and not cut at its side, and the
// Parameters dock shows a morph's slider and value whole.
TEST_F(ToolWindow, TheViewAndBothDocksAreUsableAt1400x900AndMaximised) {
    auto* deltas = new DzMorphDeltas;
    deltas->addDelta(0, DzVec3(0, 0, 1), true, 0);
    auto* morph = new DzMorph(deltas);
    morph->setName("Bump");
    morph->getValueProperty()->setName("Bump");
    morph->getValueProperty()->setLabel("Bump");
    grid->getObject()->addModifier(morph);
    dzScene->setPrimarySelection(nullptr);
    dzScene->setPrimarySelection(grid);

    QSize const screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    for (QSize const size : {QSize(1400, 900), screen}) {
        SCOPED_TRACE(QString("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        DzViewportMgr* mgr = window()->getViewportMgr();
        mgr->setActiveTool(mgr->findTool("DzPickTool"));
        window()->resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window()->size() == size; }, dztest::kEventDeadlineMs));
        QApplication::processEvents();
        // Before the tool, the empty dock shows its whole title.
        EXPECT_GT(toolDock()->width(),
                  toolDock()->fontMetrics().horizontalAdvance(toolDock()->windowTitle()) + 40);

        activateTool();
        dztest::mouseClick(view(), at(DzVec3(1.5f, 1.5f, 0)));
        ASSERT_TRUE(paneShows("<p>One face with 4 vertices selected<br>0 deltas in modifier</p>"));
        QApplication::processEvents();
        EXPECT_EQ(window()->size(), size);
        EXPECT_GE(view()->width(), 400);
        EXPECT_GE(view()->height(), 700);

        auto* scroll = toolDock()->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        EXPECT_EQ(pane()->mapTo(scroll->viewport(), QPoint(0, 0)), QPoint(0, 0));
        EXPECT_GE(pane()->width(), pane()->minimumSizeHint().width());
        EXPECT_LE(pane()->width(), scroll->viewport()->width());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "the pane is cut at its bottom";
        QLabel* info = pane()->findChild<QLabel*>("pLabelInfo");
        EXPECT_EQ(info->visibleRegion().boundingRect(), info->rect());

        auto* slider = window()->findChild<QSlider*>("Bump");
        ASSERT_TRUE(slider);
        QWidget* sliderAndValue = slider->parentWidget();
        EXPECT_GE(slider->width(), 80);
        EXPECT_EQ(sliderAndValue->visibleRegion().boundingRect(), sliderAndValue->rect());
    }
}

// A reset from the pane, undone and redone through the Edit menu, then through Ctrl+Z and Ctrl+Shift+Z.
TEST_F(ToolWindow, AResetIsUndoneThroughTheEditMenuAndCtrlZ) {
    activateTool();
    pickAndDrag();
    int const edited = deltaCount();
    QVector<DzVec3> const editedMesh = shownMesh();
    QString const editedInfo =
        QString("<p>One face with 4 vertices selected<br>%1 deltas in modifier</p>").arg(edited);
    ASSERT_TRUE(paneShows(editedInfo)) << paneInfo().toStdString();

    {
        dztest::ModalResponder responder;
        responder.pressButton("Yes, reset all!");
        QTest::mouseClick(pane()->findChild<QPushButton*>("pButtonReset"), Qt::LeftButton);
        EXPECT_TRUE(responder.allAnswered());
    }
    ASSERT_EQ(deltaCount(), 0);
    QVector<DzVec3> const resetMesh = shownMesh();
    ASSERT_NE(resetMesh, editedMesh);

    QMenu* edit = menuNamed("Edit");
    ASSERT_TRUE(edit);
    QAction* undo = entryOf(edit, "Undo");
    QAction* redo = entryOf(edit, "Redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->text().remove('&'), "Undo Pullform reset on \u201Cgrid\u201D");
    chooseFromMenu("Edit", undo);
    EXPECT_EQ(deltaCount(), edited);
    EXPECT_EQ(shownMesh(), editedMesh);
    EXPECT_TRUE(paneShows(editedInfo)) << paneInfo().toStdString();
    chooseFromMenu("Edit", redo);
    EXPECT_EQ(deltaCount(), 0);
    EXPECT_EQ(shownMesh(), resetMesh);

    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(deltaCount(), edited);
    EXPECT_EQ(shownMesh(), editedMesh);
    pressKeys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(deltaCount(), 0);
    EXPECT_EQ(shownMesh(), resetMesh);
}

// Undoing the only drag puts the mesh back at once; its deltas, zero now, stay in the modifier until its
// compaction 3 seconds later drops them, and then the pane counts none.
TEST_F(ToolWindow, AfterUndoingTheOnlyDragThePaneCountsNoDeltasOnceCompacted) {
    activateTool();
    QVector<DzVec3> const original = shownMesh();
    pickAndDrag();
    int const edited = deltaCount();
    EXPECT_TRUE(
        paneShows(QString("<p>One face with 4 vertices selected<br>%1 deltas in modifier</p>").arg(edited)));

    pressKeys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shownMesh(), original);
    EXPECT_EQ(deltaCount(), edited);
    EXPECT_TRUE(paneShows("<p>One face with 4 vertices selected<br>0 deltas in modifier</p>"))
        << paneInfo().toStdString();
    EXPECT_EQ(deltaCount(), 0);
    EXPECT_FALSE(pane()->findChild<QPushButton*>("pButtonReset")->isEnabled());
}

// The first activation shows the pane in a dock that was already wide enough for it: neither the dock nor
// the view changes its width.
TEST_F(ToolWindow, TheFirstActivationKeepsTheDockAndTheViewTheirWidths) {
    settleLayout();
    int const dockWidth = toolDock()->width();
    int const viewWidth = view()->width();
    activateTool();
    settleLayout();
    ASSERT_TRUE(pane()->isVisible());
    EXPECT_EQ(toolDock()->width(), dockWidth);
    EXPECT_EQ(view()->width(), viewWidth);
    EXPECT_GE(pane()->width(), pane()->minimumSizeHint().width());
}

// A capture of the whole window shows the view as the view's own capture does, translucent selection and
// falloff sphere included.
TEST_F(ToolWindow, TheWindowCaptureShowsTheViewAsItIs) {
    activateTool();
    dztest::mouseClick(view(), at(DzVec3(1.5f, 1.5f, 0)));
    ASSERT_TRUE(paneShows("<p>One face with 4 vertices selected<br>0 deltas in modifier</p>"));
    settleLayout();
    QImage const own = view()->grabPixels();
    QImage const window = ToolWindow::window()->grab().toImage();
    QImage const part = window.copy(QRect(view()->mapTo(ToolWindow::window(), QPoint(0, 0)), view()->size()));
    ASSERT_EQ(part.size(), own.size());
    EXPECT_EQ(pixelsApart(part, own, 2), 0);
}

// Ctrl+drag on an arrow moves only the gizmo also while a pane's control has the keyboard focus: the keys
// and the mouse come through the window as the window system delivers them, the pointer on the view. Ctrl
// pressed over the view hides the rings at once; Ctrl pressed elsewhere reaches the tool with the press.
TEST_F(ToolWindow, CtrlDragMovesOnlyTheGizmoWithTheFocusInThePane) {
    for (bool const keyOverView : {true, false}) {
        SCOPED_TRACE(keyOverView ? "Ctrl pressed over the view" : "Ctrl pressed over the pane");
        DzViewportMgr* mgr = window()->getViewportMgr();
        mgr->setActiveTool(mgr->findTool("DzPickTool"));
        activateTool();
        dztest::mouseClick(view(), at(DzVec3(1.5f, 1.5f, 0)));
        DzVec3 tip, origin;
        ASSERT_TRUE(gizmoXTip(&tip, &origin));
        auto* lock = pane()->findChild<QCheckBox*>("pCheckBoxLockGizmoInPlace");
        ASSERT_TRUE(lock);
        QApplication::setActiveWindow(window());
        QTest::mouseClick(lock, Qt::LeftButton);
        QTest::mouseClick(lock, Qt::LeftButton);
        ASSERT_FALSE(lock->isChecked());
        ASSERT_NE(QApplication::focusWidget(), view());
        int const steps = dzUndoStack->getNumSteps();
        QWindow* handle = window()->windowHandle();
        auto inWindow = [](QWidget* widget, QPoint const& pos) { return widget->mapTo(window(), pos); };

        QPoint const from = at(tip), to = at(tip + DzVec3(1, 0, 0));
        int const ringsShown = bluePixels(view()->grabPixels());
        QTest::mouseMove(handle, keyOverView ? inWindow(view(), from) : inWindow(pane(), QPoint(5, 5)));
        QTest::keyPress(handle, Qt::Key_Control);
        if (keyOverView) {
            EXPECT_LT(bluePixels(view()->grabPixels()) * 2, ringsShown) << "the rings show";
        }
        QTest::mouseMove(handle, inWindow(view(), from));
        QTest::mousePress(handle, Qt::LeftButton, Qt::ControlModifier, inWindow(view(), from));
        for (int i = 1; i <= 8; ++i) QTest::mouseMove(handle, inWindow(view(), from + (to - from) * i / 8));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::ControlModifier, inWindow(view(), to));
        QTest::keyRelease(handle, Qt::Key_Control, Qt::ControlModifier);

        EXPECT_EQ(deltaCount(), 0);
        EXPECT_EQ(dzUndoStack->getNumSteps(), steps);
        EXPECT_TRUE(QTest::qWaitFor([&] { return lock->isChecked(); }, dztest::kEventDeadlineMs));
        DzVec3 movedTip, movedOrigin;
        ASSERT_TRUE(gizmoXTip(&movedTip, &movedOrigin));
        EXPECT_GT(movedOrigin.m_x - origin.m_x, 0.5f);
        lock->setChecked(false);
    }
}

// Ctrl pressed over the view and let go over the pane, the focus in the pane: the rings hide and show again.
TEST_F(ToolWindow, CtrlLetGoAwayFromTheViewShowsTheRingsAgain) {
    activateTool();
    dztest::mouseClick(view(), at(DzVec3(1.5f, 1.5f, 0)));
    DzVec3 tip;
    ASSERT_TRUE(gizmoXTip(&tip));
    QApplication::setActiveWindow(window());
    pane()->findChild<QCheckBox*>("pCheckBoxLockGizmoInPlace")->setFocus();
    QWindow* handle = window()->windowHandle();
    int const ringsShown = bluePixels(view()->grabPixels());
    QTest::mouseMove(handle, view()->mapTo(window(), at(tip)));
    QTest::keyPress(handle, Qt::Key_Control);
    EXPECT_LT(bluePixels(view()->grabPixels()) * 2, ringsShown) << "the rings show";
    QTest::mouseMove(handle, pane()->mapTo(window(), QPoint(5, 5)));
    QTest::keyRelease(handle, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(bluePixels(view()->grabPixels()), ringsShown) << "the rings are hidden";
}

// The File menu's entries show their keys, the same on every desktop (Save As has no standard key on some),
// and the keys reach them: Ctrl+Shift+S asks where to save.
TEST_F(ToolWindow, TheFileMenuShowsItsKeysAndCtrlShiftSSavesAs) {
    QMenu* file = menuNamed("File");
    ASSERT_TRUE(file);
    std::vector<std::pair<QString, QString>> const keys = {{"New", "Ctrl+N"},
                                                           {"Open...", "Ctrl+O"},
                                                           {"Save Scene", "Ctrl+S"},
                                                           {"Save Scene As...", "Ctrl+Shift+S"},
                                                           {"Quit", "Ctrl+Q"}};
    for (auto const& [text, key] : keys) {
        QAction* entry = nullptr;
        for (QAction* a : file->actions())
            if (a->text().remove('&') == text)
                entry = a;
        ASSERT_TRUE(entry) << text.toStdString();
        EXPECT_EQ(entry->shortcut().toString(QKeySequence::NativeText), key) << text.toStdString();
    }

    dztest::ModalResponder responder;
    responder.pressButton("Cancel");
    pressKeys(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(responder.boxes().size(), 1);
    EXPECT_EQ(responder.boxes().first().title, "Save the scene");
    EXPECT_TRUE(responder.allAnswered());
}

// The value fields beside the pane's sliders: the radius's, which takes typing, is drawn as a field; the
// size's and the gain's, which only show their value, on the pane's own background.
TEST_F(ToolWindow, OnlyTheValueFieldThatTakesTypingLooksLikeOne) {
    activateTool();
    QColor const background = pane()->palette().color(QPalette::Window);
    auto inside = [&](char const* name) {
        auto* slider = pane()->findChild<QWidget*>(name);
        QLineEdit* field = slider ? slider->findChild<QLineEdit*>() : nullptr;
        if (!field)
            return QColor();
        QImage const image = field->grab().toImage();
        return image.pixelColor(image.width() - 4, image.height() / 2);
    };
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
               std::abs(a.blue() - b.blue()) <= 8;
    };
    EXPECT_TRUE(near(inside("pSliderGizmoSize"), background))
        << inside("pSliderGizmoSize").name().toStdString();
    EXPECT_TRUE(near(inside("pSliderGain"), background)) << inside("pSliderGain").name().toStdString();
    EXPECT_FALSE(near(inside("pSliderFalloffRadius"), background)) << "the radius field looks read-only";
}

// While the button holds a drag on the gizmo: an undo or redo by key or the Edit menu, or a box that Ctrl+Q,
// Ctrl+S or Ctrl+O opens and Cancel closes, ends the drag as its release would. The steps, the mesh and the
// picture (the gizmo with its rings) are those of the same drag let go first, the button let go afterwards
// changes nothing, and undoing every step gives the original mesh.
TEST_F(ToolWindow, AnUndoOrABoxDuringADragEndsItAsItsReleaseWould) {
    struct Case {
        char const* what;
        bool undoFirst;  // step 1 undone before the drag, so that there is a step to redo
        std::function<void()> interrupt;
        int steps, index;  // the undo stack afterwards
    };
    auto menuEntry = [](char const* start) {
        QAction* entry = entryOf(menuNamed("Edit"), start);
        ASSERT_TRUE(entry);
        entry->trigger();
    };
    auto cancelBoxOf = [](int key) {
        dztest::ModalResponder responder;
        responder.pressButton("Cancel");
        pressKeys(key, Qt::ControlModifier);
        EXPECT_TRUE(responder.allAnswered());
    };
    // The drag undone, or in place of the step that was to be redone.
    Case const cases[] = {
        {"Ctrl+Z", false, [] { pressKeys(Qt::Key_Z, Qt::ControlModifier); }, 2, 1},
        {"Edit menu Undo", false, [&] { menuEntry("Undo"); }, 2, 1},
        // Nothing done to take back but the drag itself: the Undo entry is there for it all the same.
        {"Ctrl+Z with no step done", true, [] { pressKeys(Qt::Key_Z, Qt::ControlModifier); }, 1, 0},
        {"Edit menu Undo with no step done", true, [&] { menuEntry("Undo"); }, 1, 0},
        {"Ctrl+Shift+Z", true, [] { pressKeys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }, 1, 1},
        {"Edit menu Redo", true, [&] { menuEntry("Redo"); }, 1, 1},
        {"Ctrl+Q, Cancel", false, [&] { cancelBoxOf(Qt::Key_Q); }, 2, 2},
        {"Ctrl+S, Cancel", false, [&] { cancelBoxOf(Qt::Key_S); }, 2, 2},
        {"Ctrl+O, Cancel", false, [&] { cancelBoxOf(Qt::Key_O); }, 2, 2},
    };
    activateTool();
    ui->setAsksToSave(true);
    QVector<DzVec3> const original = shownMesh();
    QWindow* handle = window()->windowHandle();
    auto inWindow = [](QPoint const& pos) { return view()->mapTo(window(), pos); };
    struct Outcome {
        QVector<DzVec3> mesh;
        QImage picture;
    };
    // Step 1, then a drag of the X cone by half a unit, let go before or after the interruption.
    auto run = [&](Case const& c, bool releaseFirst, Outcome* outcome) {
        dzUndoStack->clear();
        pickAndDrag();
        if (c.undoFirst)
            pressKeys(Qt::Key_Z, Qt::ControlModifier);
        DzVec3 tip;
        ASSERT_TRUE(gizmoXTip(&tip));
        QPoint const from = at(tip), to = at(tip + DzVec3(0.5f, 0, 0));
        QTest::mouseMove(handle, inWindow(from));
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, inWindow(from));
        for (int i = 1; i <= 4; ++i) QTest::mouseMove(handle, inWindow(from + (to - from) * i / 4));
        if (releaseFirst)
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, inWindow(to));
        c.interrupt();
        EXPECT_EQ(dzUndoStack->getNumSteps(), c.steps);
        EXPECT_EQ(dzUndoStack->getIndex(), c.index);
        if (!releaseFirst) {
            // The button still held moves nothing more.
            QVector<DzVec3> const ended = shownMesh();
            QTest::mouseMove(handle, inWindow(from));
            QTest::mouseMove(handle, inWindow(to));
            QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, inWindow(to));
            EXPECT_EQ(shownMesh(), ended);
            EXPECT_EQ(dzUndoStack->getNumSteps(), c.steps);
        }
        outcome->mesh = shownMesh();
        outcome->picture = view()->grabPixels();
        while (dzUndoStack->canUndo()) dzUndoStack->undo();
        EXPECT_EQ(shownMesh(), original);
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome released, interrupted;
        ASSERT_NO_FATAL_FAILURE(run(c, true, &released));
        ASSERT_NO_FATAL_FAILURE(run(c, false, &interrupted));
        EXPECT_EQ(interrupted.mesh, released.mesh);
        EXPECT_LE(pixelsApart(interrupted.picture, released.picture, 8), 10) << "the rings are hidden";
    }
}
