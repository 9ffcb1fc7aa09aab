// Viewport manager, viewports, 3D views, draw styles, tools and the pane manager.
#include "dzviewportmgr.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

#include "dz3dviewport.h"
#include "dzdrawstyle.h"
#include "dzpanemgr.h"
#include "dzpicktool.h"
#include "dzscene.h"
#include "dzviewport.h"
#include "dzviewtool.h"

// ---- DzDrawStyle ----

DzDrawStyle::DzDrawStyle(QString const& name, QObject* parent) : QObject(parent), m_name(name) {
    // The style's name is also its QObject name.
    setObjectName(name);
}

DzDrawStyle::~DzDrawStyle() = default;

// ---- DzViewport ----

DzViewport::DzViewport(QWidget* parent) : QWidget(parent) {
    // The zero-margin grid lets the 3D view fill the viewport; set3DViewport adds views to this
    // layout, so it must exist before the view below.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    set3DViewport(new Dz3DViewport);
}

DzViewport::~DzViewport() = default;

// The old view is deleted, not returned, so call take3DViewport first to keep it. Passing the
// current view does nothing, which stops a view from deleting itself. The new view's interacted
// signal is forwarded as this viewport's own, and nullptr just empties the viewport.
void DzViewport::set3DViewport(Dz3DViewport* view) {
    if (view == m_view)
        return;
    delete m_view;
    m_view = view;
    if (view) {
        layout()->addWidget(view);
        connect(view, &Dz3DViewport::interacted, this, &DzViewport::interacted);
    }
}

// Hands the view to the caller undeleted: its signals to this viewport are cut, it leaves the
// layout and loses its parent. Returns nullptr when there is no view.
Dz3DViewport* DzViewport::take3DViewport() {
    Dz3DViewport* view = m_view;
    m_view = nullptr;
    if (view) {
        disconnect(view, nullptr, this, nullptr);
        layout()->removeWidget(view);
        view->setParent(nullptr);
    }
    return view;
}

// ---- DzViewportMgr ----

DzViewportMgr::ViewMouseModifier DzViewportMgr::toViewMouseModifier(Qt::KeyboardModifiers modifiers) {
    // Only Alt, Shift and Ctrl count, and other modifiers are masked off first: Shift plus Meta
    // gives ShiftModifier, while Alt plus Ctrl gives MultipleModifiers.
    Qt::KeyboardModifiers const keys =
        modifiers & (Qt::AltModifier | Qt::ShiftModifier | Qt::ControlModifier);
    if (keys == Qt::NoModifier)
        return NoModifier;
    if (keys == Qt::AltModifier)
        return AltModifier;
    if (keys == Qt::ShiftModifier)
        return ShiftModifier;
    if (keys == Qt::ControlModifier)
        return CtrlModifier;
    return MultipleModifiers;
}

// An area that already has a layout keeps it, and layoutViewports only places viewports when that
// layout is a QGridLayout; an area with no layout gets a zero-margin grid here.
DzViewportMgr::DzViewportMgr(QWidget* viewportArea, QObject* parent) : QObject(parent), m_area(viewportArea) {
    if (m_area && !m_area->layout()) {
        auto* layout = new QGridLayout(m_area);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The styles are added in this order, and index 0 (smooth shaded) is the style addViewport
    // gives to any new view that has none, so the styles must exist before the first viewport is
    // added.
    for (char const* name : {"Smooth Shaded", "Flat Shaded", "Wire Shaded", "Wire Frame"})
        addUserDrawStyle(new DzDrawStyle(QString::fromLatin1(name)));
    // The pick tool is the only tool registered here, so m_tools.value(0) below makes it active.
    addTool(new DzPickTool);
    addViewport(new DzViewport);
    // value(0) yields nullptr on an empty list, which setActiveViewport accepts as "none active".
    setActiveViewport(m_viewports.value(0));
    setActiveTool(m_tools.value(0));
    watchScene();
    // An application-wide filter sees each key event, so the active tool can get keys even when no
    // 3D view has the focus; without an application instance there is no filter.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

DzViewportMgr::~DzViewportMgr() {
    m_activeTool = nullptr;
    // The list is copied and emptied, and each viewport is disconnected from the manager before it
    // is deleted, so its destroyed handler does not edit the list or emit activeViewportChanged
    // during teardown.
    QList<DzViewport*> viewports = m_viewports;
    m_viewports.clear();
    for (DzViewport* v : viewports) {
        disconnect(v, nullptr, this, nullptr);
        delete v;
    }
}

// Returns the viewport's index: its present index if it is already held, -1 for null or when
// MaxViewports are already held, otherwise the new last index. A new viewport becomes active on
// any interaction, and it is reparented into the area and laid out.
int DzViewportMgr::addViewport(DzViewport* viewport) {
    if (!viewport)
        return -1;
    if (m_viewports.contains(viewport))
        return m_viewports.indexOf(viewport);
    if (m_viewports.size() >= MaxViewports)
        return -1;
    m_viewports.append(viewport);
    viewport->setViewportMgr(this);
    connect(viewport, &DzViewport::interacted, this, [this, viewport] { setActiveViewport(viewport); });
    // A viewport that its parent widget deletes leaves the list.
    // Compared as QObject: the viewport part of the object is already gone.
    connect(viewport, &QObject::destroyed, this, [this](QObject* gone) {
        for (int i = 0; i < m_viewports.size(); ++i)
            if (static_cast<QObject*>(m_viewports[i]) == gone) {
                m_viewports.removeAt(i);
                break;
            }
        // Losing the active viewport leaves none active; no other viewport is picked here.
        if (static_cast<QObject*>(m_active) == gone) {
            m_active = nullptr;
            emit activeViewportChanged(nullptr);
        }
    });
    // Only a view without a style gets style 0, so a style copied in beforehand, as
    // setNumViewports does, is kept.
    if (Dz3DViewport* view = viewport->get3DViewport(); view && !view->getDrawStyle())
        view->setDrawStyle(m_drawStyles.value(0));
    if (m_area) {
        // Once reparented into the area, the area owns the viewport; without an area the caller
        // keeps ownership.
        viewport->setParent(m_area);
        layoutViewports();
    }
    return m_viewports.size() - 1;
}

DzViewport* DzViewportMgr::takeViewport(int index) {
    if (index < 0 || index >= m_viewports.size())
        return nullptr;
    // This undoes addViewport: the viewport leaves the list, its signals to the manager are cut
    // and it loses its parent. The caller then owns it and must delete it or add it again.
    DzViewport* viewport = m_viewports.takeAt(index);
    disconnect(viewport, nullptr, this, nullptr);
    viewport->setViewportMgr(nullptr);
    viewport->setParent(nullptr);
    if (m_active == viewport) {
        m_active = nullptr;
        emit activeViewportChanged(nullptr);
    }
    layoutViewports();
    return viewport;
}

void DzViewportMgr::setNumViewports(int count) {
    // A count of 0 or below gives one viewport, and a count above MaxViewports gives MaxViewports.
    count = std::clamp(count, 1, int(MaxViewports));
    while (m_viewports.size() < count) {
        auto* viewport = new DzViewport;
        // A new viewport copies the first viewport's draw style before it is added, so addViewport
        // does not replace that style with style 0.
        if (DzViewport* first = m_viewports.value(0))
            if (Dz3DViewport* view = first->get3DViewport(); view && viewport->get3DViewport())
                viewport->get3DViewport()->setDrawStyle(view->getDrawStyle());
        addViewport(viewport);
    }
    while (m_viewports.size() > count) delete takeViewport(m_viewports.size() - 1);
    // If takeViewport removed the active viewport, the first remaining one becomes active.
    if (!m_active)
        setActiveViewport(m_viewports.value(0));
}

// Rebuilds the grid in list order, so a removal closes the gap. With three viewports, index 2 sits
// at row 1, column 0; after index 1 is taken, it becomes index 1 and moves to row 0, column 1.
void DzViewportMgr::layoutViewports() {
    if (!m_area)
        return;
    auto* grid = qobject_cast<QGridLayout*>(m_area->layout());
    if (!grid)
        return;
    for (DzViewport* v : m_viewports) grid->removeWidget(v);
    // Two columns: one viewport fills the area, four make a two by two grid.
    for (int i = 0; i < m_viewports.size(); ++i) grid->addWidget(m_viewports[i], i / 2, i % 2);
}

void DzViewportMgr::setActiveViewport(DzViewport* viewport) {
    // Only a held viewport or nullptr is accepted, and the signal is emitted only on a real
    // change.
    if (viewport && !m_viewports.contains(viewport))
        return;
    if (viewport == m_active)
        return;
    m_active = viewport;
    emit activeViewportChanged(viewport);
}

void DzViewportMgr::addTool(DzViewTool* tool) {
    // Null and duplicates are ignored. The manager becomes the tool's parent and so owns it, and
    // the order in which tools are added decides which one findTool returns first.
    if (!tool || m_tools.contains(tool))
        return;
    tool->setParent(this);
    m_tools.append(tool);
    // A tool deleted by someone else leaves the registry; compared as QObject, its tool part is gone.
    connect(tool, &QObject::destroyed, this, [this](QObject* gone) {
        // The i-- after removeAt keeps the scan on the entry that moved into slot i.
        for (int i = 0; i < m_tools.size(); ++i)
            if (static_cast<QObject*>(m_tools[i]) == gone)
                m_tools.removeAt(i--);
        if (static_cast<QObject*>(m_activeTool) == gone) {
            m_activeTool = nullptr;
            m_activePane = nullptr;
            emit activeToolChanged(nullptr);
        }
    });
}

// The match is against the exact class name in the tool's meta-object, such as "DzPickTool", so a
// base class name never matches; the first tool in add order wins.
DzViewTool* DzViewportMgr::findTool(QString const& className) const {
    for (DzViewTool* tool : m_tools)
        if (className == QLatin1String(tool->metaObject()->className()))
            return tool;
    return nullptr;
}

bool DzViewportMgr::removeTool(DzViewTool* tool) {
    // Returns false for an unregistered tool. A tool that is active is deactivated and its pane
    // hidden before it leaves the registry, and it is unparented, so the caller owns it
    // afterwards.
    if (!m_tools.contains(tool))
        return false;
    if (tool == m_activeTool) {
        // The pointer is cleared before deactivate, so anything deactivate sets off already sees
        // no active tool.
        m_activeTool = nullptr;
        tool->deactivate();
        hideActivePane();
        emit activeToolChanged(nullptr);
    }
    m_tools.removeOne(tool);
    disconnect(tool, nullptr, this, nullptr);
    tool->setParent(nullptr);
    return true;
}

bool DzViewportMgr::setActiveTool(DzViewTool* tool) {
    // Returns true only if the tool is registered, and then it is active after the call. The old
    // tool is deactivated and its pane hidden before the new one is activated and asked for its
    // pane, and only then do listeners hear of the change and the views repaint.
    if (!tool || !m_tools.contains(tool))
        return false;
    if (tool == m_activeTool)
        return true;
    if (DzViewTool* old = m_activeTool) {
        m_activeTool = nullptr;
        old->deactivate();
        hideActivePane();
    }
    m_activeTool = tool;
    tool->activate();
    showActivePane();
    emit activeToolChanged(tool);
    updateViewports();
    return true;
}

void DzViewportMgr::hideActivePane() {
    if (m_activePane)
        m_activePane->hide();
    m_activePane = nullptr;
}

void DzViewportMgr::showActivePane() {
    hideActivePane();
    if (!m_activeTool || !m_paneArea)
        return;
    // The tool makes or returns its pane for this area. Reparenting and adding to the layout
    // happen only when needed, so a tool that returns the same widget each time is shown again
    // without being added twice.
    QWidget* pane = m_activeTool->getPane(m_paneArea);
    if (!pane)
        return;
    if (pane->parentWidget() != m_paneArea)
        pane->setParent(m_paneArea);
    if (QLayout* layout = m_paneArea->layout(); layout && layout->indexOf(pane) < 0)
        layout->addWidget(pane);
    pane->show();
    m_activePane = pane;
}

// Moving the pane area hides the current pane in the old area and shows the tool's pane in the new
// one; nullptr leaves no pane shown.
void DzViewportMgr::setToolPaneArea(QWidget* area) {
    if (area == m_paneArea)
        return;
    hideActivePane();
    m_paneArea = area;
    showActivePane();
}

void DzViewportMgr::setAllowGraftDrawing(bool allow) {
    if (allow == m_allowGraftDrawing)
        return;
    m_allowGraftDrawing = allow;
    emit allowGraftDrawingChanged(allow);
    updateViewports();
}

bool DzViewportMgr::eventFilter(QObject* watched, QEvent* event) {
    QEvent::Type const type = event->type();
    // A key from the window system comes to its window first, once, and goes on from there to the focus
    // widget.
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && watched->isWindowType())
        passKeyToTool(static_cast<QKeyEvent*>(event));
    // The base returns false, so the filter never consumes a key; each key still goes on to its
    // widget.
    return QObject::eventFilter(watched, event);
}

// The active tool gets the keys that go to a widget other than a 3D view. A press goes to the view
// under the pointer, and never while a popup or modal widget is active. A release with no view
// under the pointer goes to the active viewport's view, so it still reaches the tool.
void DzViewportMgr::passKeyToTool(QKeyEvent* event) {
    if (!m_activeTool)
        return;
    QWidget* target = QWidget::keyboardGrabber();
    if (!target)
        target = QApplication::focusWidget();
    // A view with the focus gives the tool its keys itself.
    if (qobject_cast<Dz3DViewport*>(target))
        return;
    // The view that the pointer entered last and has not left.
    Dz3DViewport* view = nullptr;
    // If several views report underMouse, the last one in the list wins.
    for (DzViewport* v : m_viewports)
        if (Dz3DViewport* candidate = v->get3DViewport(); candidate && candidate->underMouse())
            view = candidate;
    bool const press = event->type() == QEvent::KeyPress;
    if (press && (!view || QApplication::activePopupWidget() || QApplication::activeModalWidget()))
        return;
    // A key let go away from the views still ends what its press began there.
    if (!press && !view && m_active)
        view = m_active->get3DViewport();
    if (!view)
        return;
    // The accepted flag is saved and restored after the tool runs, so the tool's handling does not
    // change what happens to the event after the filter.
    bool const accepted = event->isAccepted();
    if (view->context())
        view->makeCurrentForEvents();
    if (press)
        m_activeTool->keyPress(view, event);
    else
        m_activeTool->keyRelease(view, event);
    event->setAccepted(accepted);
}

// update only schedules a paint, so several calls in one turn of the event loop give a single
// repaint of each view.
void DzViewportMgr::drawnDataChanged() {
    ++m_drawnDataChangedCount;
    for (DzViewport* v : m_viewports)
        if (Dz3DViewport* view = v->get3DViewport())
            view->update();
    emit drawnDataRedrawRequested();
}

void DzViewportMgr::updateViewports() {
    for (DzViewport* v : m_viewports)
        if (Dz3DViewport* view = v->get3DViewport())
            view->update();
}

// Whatever changes what the scene shows repaints the viewports.
void DzViewportMgr::watchScene() {
    // Without a scene object nothing is watched and the views are not repainted on scene changes.
    DzScene* scene = dzScene;
    if (!scene)
        return;
    // Each node's transform and visibility changes repaint the views. So does invalidated geometry
    // of the object the node holds at the time it is watched.
    auto watchNode = [this](DzNode* node) {
        connect(node, &DzNode::transformChanged, this, &DzViewportMgr::updateViewports);
        connect(node, &DzNode::visibilityChanged, this, &DzViewportMgr::updateViewports);
        if (DzObject* object = node->getObject())
            connect(object, &DzObject::cachedGeomInvalidated, this, &DzViewportMgr::updateViewports);
        updateViewports();
    };
    for (DzNodeIterator it = scene->nodeListIterator(); it.hasNext();) watchNode(it.next());
    // Nodes added later are watched as they arrive. Qt drops a node's connections when the node is
    // destroyed, so removal needs only a repaint.
    connect(scene, &DzScene::nodeAdded, this, watchNode);
    connect(scene, &DzScene::nodeRemoved, this, &DzViewportMgr::updateViewports);
    connect(scene, &DzScene::sceneLoaded, this, &DzViewportMgr::updateViewports);
    connect(scene, &DzScene::nodeSelectionListChanged, this, &DzViewportMgr::updateViewports);
}

void DzViewportMgr::addUserDrawStyle(DzDrawStyle* style) {
    // Null and duplicates are ignored; the manager becomes the style's parent and owner.
    if (!style || m_drawStyles.contains(style))
        return;
    style->setParent(this);
    m_drawStyles.append(style);
}

bool DzViewportMgr::removeUserDrawStyle(DzDrawStyle* style) {
    // Returns false for a style not held; a removed style loses its parent, so the caller owns it.
    if (!m_drawStyles.removeOne(style))
        return false;
    style->setParent(nullptr);
    return true;
}

// ---- DzPaneMgr ----

DzPaneMgr::DzPaneMgr(QObject* parent) : QObject(parent) {}

DzPaneMgr::~DzPaneMgr() = default;
