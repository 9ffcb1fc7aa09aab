/*
 * Turns a transform tool into a geometry-editing tool that, while active, holds one PfSelection
 * for the scene's primary node and routes viewport mouse, wheel and key events to it and its
 * per-viewport gizmos. Activation turns off graft drawing, connects scene and viewport signals
 * once, and builds the selection; deactivation and a change of scene selection drop it, clearing
 * the world-mesh copy. One global pointer marks the active tool, and most static queries and slots
 * do nothing while it is null. Redraws are either immediate or coalesced into one 50 ms timer, and
 * pane statistics are refreshed through a 100 ms single-shot timer.
 */
#include "pf_tool.h"

#include <GL/glu.h>
#include <qopengl.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include "dz3dviewport.h"
#include "dzapp.h"
#include "dzfacetmesh.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "dzviewport.h"
#include "hv_base_daz.h"
#include "hv_helpers_qt.h"
#include "hv_worldmesh.h"
#include "pf_action.h"
#include "pf_dlg_settings-tool.h"
#include "pf_gizmo.h"
#include "pf_modifier.h"
#include "pf_selection.h"
#include "pf_tool_impl.h"
#include "pf_tool_keyhook.h"

#if HV_WITH_WINDOWS_LAYER
#include "hv_win_keyhook.h"
#endif

// Passed to the base tool's constructor as the tool's name.
char const* const g_pcszUserVisiblePullformToolName = "Pullform";

// Set only at the end of a successful activation and cleared by deactivate or by the destructor of
// the tool it points to; slots and static queries test it so that signals arriving while the tool
// is inactive are ignored.
PfTool* g_pTheActiveTool = nullptr;

namespace {

// Installed by SetPaneFactory; while empty, getPane builds a PfToolOptionsWidget instead.
std::function<QWidget*(QWidget*)> g_fnMakePane;

// Between drags, where the move-gizmo-only key may change what the next press does.
bool IsBetweenDrags(PfSelection::State state) {
    return state == PfSelection::State::Idle || state == PfSelection::State::DragFinished;
}

// Whether the keys held are exactly the move-gizmo-only key.
bool IsMoveGizmoOnlyKey(Qt::KeyboardModifiers held) {
    Qt::KeyboardModifiers const key = PfSettings::Get()->m_kmMoveGizmoOnly.getAsQt();
    Qt::KeyboardModifiers const keys =
        Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // A setting of no key turns the feature off. Flags outside the four are masked away, but the
    // four must match exactly: with Ctrl set, holding Ctrl+Shift gives false.
    return key != Qt::NoModifier && (held & keys) == key;
}

}  // namespace

// ---- NoSelectionException ----

NoSelectionException::NoSelectionException(char const* commandName)
    : HvException(("No object is currently selected in the scene. Please select one first and try the " +
                   HvHelpers::Quote(commandName) + " command again.")
                      .c_str()) {}

// ---- PfGlTransforms ----

PfGlTransforms PfGlTransforms::ReadCurrent() {
    // Reads whatever the current GL context holds, so the result only describes a view while that
    // view's context and matrices are current.
    PfGlTransforms t;
    glGetDoublev(GL_MODELVIEW_MATRIX, t.modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, t.projection);
    glGetIntegerv(GL_VIEWPORT, t.viewport);
    return t;
}

// ---- PfTool ----

PfTool::PfTool() : DzTransformTool(QString::fromUtf8(g_pcszUserVisiblePullformToolName)), m_pImpl(new Impl) {
    // Single-shot, so each start(100) restarts one delay and requests arriving within 100 ms of
    // each other collapse into a single update.
    m_pImpl->statsTimer.setSingleShot(true);
}

PfTool::~PfTool() {
    if (g_pTheActiveTool == this)
        g_pTheActiveTool = nullptr;
    // Releases the selection, which was created with this tool as its owner, before the
    // implementation and base parts are destroyed.
    m_pImpl->selection.reset();
}

PfTool* PfTool::GetActive() {
    return g_pTheActiveTool;
}

QWidget* PfTool::GetToolOptionsDialog() {
    // Null when no tool is active or no pane has been built.
    return g_pTheActiveTool ? g_pTheActiveTool->m_pImpl->pane.data() : nullptr;
}

PfSelectionType PfTool::GetSelectionType() {
    return PfSettings::Get()->m_eSelectionType;
}

void PfTool::TriggerToolSettingsStatsUpdate() {
    if (g_pTheActiveTool)
        g_pTheActiveTool->triggerToolSettingsStatsUpdate();
}

void PfTool::SetPaneFactory(std::function<QWidget*(QWidget*)> factory) {
    g_fnMakePane = std::move(factory);
}

std::set<int> PfTool::GetSelectedIndices(PfSelectionType type) {
    PfSelection const* selection = g_pTheActiveTool ? g_pTheActiveTool->getSelection() : nullptr;
    if (!selection)
        return {};
    PfSelectSetBase const* set = selection->getSelectedSet(type);
    // Empty when no tool is active, it has no selection, or the selection has no set of that type;
    // otherwise the set is returned as a new std::set<int>.
    return set ? std::set<int>(*set) : std::set<int>();
}

bool PfTool::GetGizmoView(Dz3DViewport* viewport, GizmoView& view) {
    PfSelection* selection = g_pTheActiveTool ? g_pTheActiveTool->getSelection() : nullptr;
    // Gizmos are kept per viewport, so a viewport without one gives false and leaves view
    // untouched.
    PfGizmo const* gizmo = selection ? selection->getViewportData(viewport).gizmo.get() : nullptr;
    if (!gizmo)
        return false;
    view.origin = gizmo->getOriginWs();
    view.x = gizmo->getX();
    view.y = gizmo->getY();
    view.z = gizmo->getZ();
    view.size = gizmo->getSize();
    view.hit = gizmo->getCurrentHit();
    return true;
}

PfSelection* PfTool::getSelection() const {
    return m_pImpl->selection.get();
}

bool PfTool::isIgnoringSceneSelectionChange() const {
    return m_pImpl->ignoreSceneSelectionChange;
}

void PfTool::triggerToolSettingsStatsUpdate() {
    m_pImpl->statsTimer.start(100);
}

bool PfTool::isToolSettingsStatsUpdatePending() const {
    return m_pImpl->statsTimer.isActive();
}

void PfTool::criticalBox(char const* prefix, char const* message) const {
    // dzApp may be null, in which case the box gets no parent.
    HvHelpersQt::CriticalBox(dzApp ? dzApp->getDialogParent() : nullptr, prefix, message, true);
}

QString PfTool::whatsThisText() const {
    return QStringLiteral(
        "Click here to activate Halvorin's Pullform, which allows you to move and rotate geometry inside Daz "
        "Studio.");
}

// ---- activation ----

void PfTool::installSignalsOn3dViewportOrThrow() {
    DzViewportMgr* mgr = HvHelpersDaz::GetViewportMgrOrThrow();
    // Only the first four viewport slots are looked at, skipping empty slots and those without a
    // 3D view; UniqueConnection keeps a repeat call from connecting a view twice.
    for (int i = 0; i < 4; ++i) {
        DzViewport* viewport = mgr->getViewport(i);
        if (Dz3DViewport* view = viewport ? viewport->get3DViewport() : nullptr)
            connect(view, &Dz3DViewport::viewChanged, this, &PfTool::slotActive3dViewportViewChanged,
                    Qt::UniqueConnection);
    }
}

void PfTool::activate() {
    // Setup runs only when no tool is active; an already active tool goes straight to the
    // statistics request and the base activation.
    if (!g_pTheActiveTool) {
        // Holds the manager only once graft drawing is off, so the handler below turns it back on
        // only if it was turned off and the manager still exists.
        QPointer<DzViewportMgr> graftSwitchedOff;
        try {
            DzViewportMgr* mgr = HvHelpersDaz::GetViewportMgrOrThrow();
            mgr->setAllowGraftDrawing(false);
            graftSwitchedOff = mgr;
            if (!m_pImpl->connected) {
                // Unique: a first activation that failed half-way is tried again.
                if (DzScene* scene = dzScene)
                    connect(scene, &DzScene::primarySelectionChanged, this,
                            &PfTool::slotScenePaneSelectionChanged, Qt::UniqueConnection);
                PfActionBase::InitShortcutMagicOrThrow();
                installSignalsOn3dViewportOrThrow();
                // Set only after all three steps succeed, so a throw leaves it false and the next
                // activation repeats them.
                m_pImpl->connected = true;
            }
#if HV_WITH_WINDOWS_LAYER
            SetKeyboardMessageHook(KeyboardMessageHookCallback);
#endif
            // With no command name, a scene without a selected node leaves the tool without a
            // selection instead of throwing.
            getOrMakeSelectionOrThrow(nullptr, true);
            m_pImpl->statsTimer.setSingleShot(true);
            // This connection has no UniqueConnection, so the flag alone keeps repeated
            // activations from connecting the timer twice.
            if (!m_pImpl->statsTimerConnected) {
                connect(&m_pImpl->statsTimer, &QTimer::timeout, this,
                        &PfTool::slotToolSettingsStatsUpdateDelayed);
                m_pImpl->statsTimerConnected = true;
            }
            // Set last, so a failure anywhere above leaves the tool inactive and its event
            // handlers ignoring events.
            g_pTheActiveTool = this;
        } catch (std::exception const& e) {
            // Undo what got done, so that the host is as before and the next activation can succeed.
            dropSelection();
            if (graftSwitchedOff)
                graftSwitchedOff->setAllowGraftDrawing(true);
#if HV_WITH_WINDOWS_LAYER
            SetKeyboardMessageHook({});
#endif
            criticalBox("An error occured activating Pullform: ", e.what());
        }
    }
    // Runs even when activation failed or the tool was already active; without a pane there is
    // nothing to refresh.
    if (m_pImpl->pane)
        m_pImpl->statsTimer.start(100);
    DzPickTool::activate();
}

void PfTool::deactivate() {
    // Cleared first, so any slot that fires while the selection is torn down returns early.
    g_pTheActiveTool = nullptr;
    dropSelection();
    try {
        HvHelpersDaz::GetViewportMgrOrThrow()->setAllowGraftDrawing(true);
    } catch (std::exception const&) {
        // Nothing to hand back without a viewport manager.
    }
#if HV_WITH_WINDOWS_LAYER
    SetKeyboardMessageHook({});
#endif
    DzPickTool::deactivate();
}

void PfTool::dropSelection() {
    if (!m_pImpl->selection)
        return;
    PfSelection::State const state = m_pImpl->selection->getState();
    // A drag under way (an editing state) is ended before the selection goes.
    if (PfSelection::IsEditing(state)) {
        // A drag under way ends as its release would, so that its edit keeps its undo step.
        try {
            m_pImpl->selection->endDragAsRelease();
        } catch (std::exception const&) {
            // The selection goes in any case; its deltas stay in the modifier.
        }
    }
    // Taken before the reset, since the node is only known through the selection.
    DzNode* const node = m_pImpl->selection->getNode();
    m_pImpl->selection.reset();
    // Nothing keeps the node's copy current once the selection's connections are gone. A copy for another
    // node is the one that the pick under way built for the node it selects next.
    if (!m_pImpl->worldMeshNode || m_pImpl->worldMeshNode == node)
        clearWorldMeshBaseWithModifiers();
}

PfSelection* PfTool::getOrMakeSelectionOrThrow(char const* commandName, bool copyFaceSelections) {
    // An existing selection is returned as is, even if the scene's primary selection has changed
    // since.
    if (m_pImpl->selection)
        return m_pImpl->selection.get();
    DzScene* scene = dzScene;
    DzNode* node = scene ? scene->getPrimarySelection() : nullptr;
    if (!node) {
        // With a command name the caller gets an exception naming that command; without one, null.
        if (commandName)
            throw NoSelectionException(commandName);
        return nullptr;
    }
    // A copy made while no selection followed the node may show it where it was.
    clearWorldMeshBaseWithModifiers();
    // The new selection follows the scene's primary node.
    m_pImpl->selection = PfSelection::Create(this, node);
    if (copyFaceSelections)
        m_pImpl->selection->copyFaceSelectionsFromMesh(*PfSettings::Get());
    return m_pImpl->selection.get();
}

// ---- redraws and invalidation ----

void PfTool::invalidateAndRedraw(PfInvalidateFlags flags) {
    // Starts from the Redraw flag; with no selection, only that flag has any effect.
    bool redraw = flags.testFlag(PfInvalidateFlag::Redraw);
    if (PfSelection* selection = m_pImpl->selection.get()) {
        PfSettings const& settings = *PfSettings::Get();
        // Uses the current falloff radius and mode from the settings.
        if (flags & PfInvalidateFlag::AffectedVertices)
            selection->invalidateAffectedVertices(settings.m_falloffRadius, settings.m_eFalloffMode, false);
        if (flags & PfInvalidateFlag::Geometry) {
            // The world-mesh copy is cleared so that the next worldMesh call rebuilds it for the
            // moved or changed geometry.
            clearWorldMeshBaseWithModifiers();
            selection->invalidateTransforms();
        }
        if (flags & PfInvalidateFlag::Gizmos) {
            selection->resetGizmos();
            // Gizmos implies GizmoOrigins: passing Gizmos alone resets the gizmos, resets their
            // auto origins and redraws, even without the Redraw flag.
            flags |= PfInvalidateFlag::GizmoOrigins;
        }
        if (flags & PfInvalidateFlag::GizmoOrigins) {
            selection->resetAutoGizmoOrigins(false);
            redraw = true;
        }
        // Only a drag reads the snapshot, and its press takes it again: taking it here (after an undo or a
        // redo) would compute the falloff of a large selection before the redraw, for nothing.
        if (flags & PfInvalidateFlag::VerticesOnMouseDown)
            selection->dropVerticesOnMouseDown();
    }
    if (redraw)
        drawnDataChanged();
}

// ---- the selection's owner ----

PfSelectionOwner* PfSelectionOwnerOf(PfTool* tool) {
    // The tool itself acts as the selection's owner.
    return tool;
}

DzFacetMesh* PfTool::worldMesh(DzNode& node) {
    // Hands out the mesh of the tool's world-mesh copy for the node; dropWorldMesh clears that
    // copy.
    return getWorldMeshBaseWithModifiers(&node)->getMesh();
}

void PfTool::dropWorldMesh() {
    clearWorldMeshBaseWithModifiers();
}

void PfTool::statisticsChanged() {
    triggerToolSettingsStatsUpdate();
}

void PfTool::lockGizmosInPlace(Redraw redraw) {
    // The pane is updated either way; the redraw is forced only for Redraw::Always.
    SetGizmoLockInPlace(true, redraw == Redraw::Always, /*updatePane=*/true);
}

void PfTool::selectionTypeRestored(PfSelectionType type) {
    SetSelectionTypeOrThrow(type, /*force=*/false, /*updatePane=*/true);
}

void PfTool::follow(DzNode& node, PfModifier* modifier) {
    // Each call adds a connection, so a node should be followed once until unfollow removes it.
    connect(&node, &DzNode::transformChanged, this, &PfTool::slotSelectedNodeTransformChanged);
    if (modifier)
        connect(modifier, &DzModifier::currentValueChanged, this, &PfTool::slotModifierCurrentValueChanged);
}

void PfTool::unfollow(DzNode* node, PfModifier* modifier) {
    if (node)
        disconnect(node, &DzNode::transformChanged, this, &PfTool::slotSelectedNodeTransformChanged);
    if (modifier)
        disconnect(modifier, &DzModifier::currentValueChanged, this,
                   &PfTool::slotModifierCurrentValueChanged);
}

void PfTool::emitDrawnDataChangedDelayed() {
    // Coalesces requests: while one is pending, further calls do nothing. Three calls 20 ms apart
    // give a single redraw 50 ms after the first.
    if (m_pImpl->redrawPending)
        return;
    QTimer::singleShot(50, this, &PfTool::slotDelayedEmitDrawnDataChanged);
    m_pImpl->redrawPending = true;
}

bool PfTool::isDelayedRedrawPending() const {
    return m_pImpl->redrawPending;
}

void PfTool::updateToolSettingModifierStats() const {
    // A pane made by the factory that is not a PfToolOptionsWidget gets no statistics.
    if (auto* pane = qobject_cast<PfToolOptionsWidget*>(m_pImpl->pane.data()))
        pane->updateModifierStats(true);
}

// ---- slots ----

void PfTool::slotToolSettingsStatsUpdateDelayed() {
    updateToolSettingsSelectionInfo();
    updateToolSettingModifierStats();
}

void PfTool::slotDelayedEmitDrawnDataChanged() {
    drawnDataChanged();
    // Cleared only after the redraw, so a request made during drawnDataChanged itself is dropped.
    m_pImpl->redrawPending = false;
}

void PfTool::slotScenePaneSelectionChanged(DzNode*) {
    // While the flag is set, selection changes are ignored and the current selection is kept.
    if (!g_pTheActiveTool || m_pImpl->ignoreSceneSelectionChange)
        return;
    // A new selection is built on demand later; the statistics refresh lets the pane show the loss
    // of the old one.
    dropSelection();
    m_pImpl->statsTimer.start(100);
}

void PfTool::slotSelectedNodeTransformChanged() {
    if (g_pTheActiveTool)
        invalidateAndRedraw(PfInvalidateFlag::Geometry | PfInvalidateFlag::Gizmos);
}

void PfTool::slotActive3dViewportViewChanged() {
    if (g_pTheActiveTool && m_pImpl->selection)
        m_pImpl->selection->activeViewChanged();
}

void PfTool::slotModifierCurrentValueChanged() {
    if (!g_pTheActiveTool)
        return;
    // A new modifier value changes the deformed mesh, so the world-mesh copy is rebuilt and the
    // pane's statistics refreshed.
    invalidateAndRedraw(PfInvalidateFlag::Geometry);
    updateToolSettingModifierStats();
}

// ---- the options pane ----

QWidget* PfTool::getPane(QWidget* parent) const {
    // The pane is built once; later calls return it and ignore parent.
    if (m_pImpl->pane)
        return m_pImpl->pane;
    try {
        m_pImpl->pane =
            g_fnMakePane ? g_fnMakePane(parent) : new PfToolOptionsWidget(parent, *PfSettings::Get());
        // A host that asks for the pane after activating the tool gets it after activation's request for the
        // statistics was skipped: the new pane would show no selection until the next request.
        if (m_pImpl->pane && g_pTheActiveTool == this)
            m_pImpl->statsTimer.start(100);
        return m_pImpl->pane;
    } catch (std::exception const& e) {
        // Reported with no prefix; the host then gets no pane.
        criticalBox(nullptr, e.what());
        return nullptr;
    }
}

// ---- events ----

HvLine3 PfTool::UnProjectMouseEvent(PfGlTransforms const& t, QMouseEvent const& event) {
    double const x = event.localPos().x();
    // GL puts the origin at the bottom left and Qt at the top left, so y is flipped by the
    // viewport height: in a 600-pixel-high view, Qt's y = 100 becomes 500.
    double const y = double(t.viewport[3]) - event.localPos().y();
    double nx = 0.0, ny = 0.0, nz = 0.0, fx = 0.0, fy = 0.0, fz = 0.0;
    // Depth 0 gives the point on the near plane and depth 1 the one on the far plane; the returned
    // line runs from the first to the second.
    gluUnProject(x, y, 0.0, t.modelView, t.projection, t.viewport, &nx, &ny, &nz);
    gluUnProject(x, y, 1.0, t.modelView, t.projection, t.viewport, &fx, &fy, &fz);
    return HvLine3(HvPoint3(float(nx), float(ny), float(nz)), HvPoint3(float(fx), float(fy), float(fz)));
}

bool PfTool::mousePress(Dz3DViewport* view, QMouseEvent* event, DzViewportMgr::ViewMouseModifier modifier) {
    // Only the left button is handled; others return false and are left to the host.
    if (!event || !view || !g_pTheActiveTool || event->button() != Qt::LeftButton)
        return false;
    try {
        bool redraw = false;
        bool consumed = false;
        HvLine3 const ray = UnProjectMouseEvent(PfGlTransforms::ReadCurrent(), *event);
        PfGizmoHit gizmoHit = PfGizmoHit::None;
        PfSelection* selection = m_pImpl->selection.get();
        // While painting a selection, the gizmo is not tested.
        if (selection && selection->getState() != PfSelection::State::Selecting) {
            // A press on the gizmo goes by the keys it was made with: the key's own press or release may
            // have gone elsewhere while the pointer was away from the view.
            bool const keyBefore = selection->isMoveGizmoOnlyKeyboardModifierActive();
            bool const takesKey = IsBetweenDrags(selection->getState());
            if (takesKey)
                selection->setMoveGizmoOnlyKeyboardModifierActive(IsMoveGizmoOnlyKey(event->modifiers()));
            gizmoHit = selection->testGizmoOnMousePress(view, ray, &redraw, &consumed);
            // A press that misses the gizmo puts the flag back as it was, so only a gizmo press
            // takes the keys held with it.
            if (takesKey && gizmoHit == PfGizmoHit::None)
                selection->setMoveGizmoOnlyKeyboardModifierActive(keyBefore);
        }
        // Only a press that missed every gizmo goes to selection handling.
        if (gizmoHit == PfGizmoHit::None) {
            PfMouseHandlerResult const result = handleSelectionsFromMouseEventOrThrow(view, ray, modifier);
            if (result & PfMouseHandlerResultFlag::Redraw)
                redraw = true;
            if (result & PfMouseHandlerResultFlag::Consumed) {
                consumed = true;
                // Read again rather than using selection, which was taken before the handler ran
                // and may be null.
                if (PfSelection* current = m_pImpl->selection.get())
                    current->setState(PfSelection::State::Selecting);
            }
        }
        // Delayed, so the redraw joins any others requested within 50 ms.
        if (redraw)
            emitDrawnDataChangedDelayed();
        return consumed;
    } catch (std::exception const& e) {
        criticalBox(nullptr, e.what());
        // On error the press counts as not consumed.
        return false;
    }
}

void PfTool::mouseMove(Dz3DViewport* view, QMouseEvent* event, DzViewportMgr::ViewMouseModifier modifier) {
    PfSelection* selection = m_pImpl->selection.get();
    if (!g_pTheActiveTool || !selection || !event)
        return;
    try {
        PfSelection::ViewportData& data = selection->getViewportData(view);
        switch (selection->getState()) {
            case PfSelection::State::MovingGizmo:
            case PfSelection::State::Translating:
            case PfSelection::State::Rotating:
                // A drag in a view without a gizmo is ignored.
                if (!data.gizmo)
                    return;
                // No redraw here: the modifier's change redraws.
                selection->onMouseMoveDraggingGizmo(
                    data, UnProjectMouseEvent(PfGlTransforms::ReadCurrent(), *event));
                break;
            // While painting, each move extends the selection along the new ray.
            case PfSelection::State::Selecting: {
                HvLine3 const ray = UnProjectMouseEvent(PfGlTransforms::ReadCurrent(), *event);
                if (handleSelectionsFromMouseEventOrThrow(view, ray, modifier) &
                    PfMouseHandlerResultFlag::Redraw)
                    emitDrawnDataChangedDelayed();
                break;
            }
            default:
                break;
        }
    } catch (std::exception const& e) {
        criticalBox(nullptr, e.what());
    }
}

void PfTool::mouseRelease(Dz3DViewport* view, QMouseEvent* event, DzViewportMgr::ViewMouseModifier) {
    PfSelection* selection = m_pImpl->selection.get();
    if (!g_pTheActiveTool || !selection)
        return;
    // Only the button that began the drag or the painting ends it.
    if (!event || event->button() != Qt::LeftButton)
        return;
    switch (selection->getState()) {
        case PfSelection::State::MovingGizmo:
        case PfSelection::State::Translating:
        case PfSelection::State::Rotating:
            try {
                selection->onReleaseDragGizmo(view);
            } catch (std::exception const& e) {
                // Forcing Idle after a failed release lets the next press start afresh.
                selection->setState(PfSelection::State::Idle);
                criticalBox(nullptr, e.what());
            }
            // The last frame shows the drag: the used handle lit, the rings left out. Hits are tested
            // against what was drawn, so without a new frame the rings could not be grabbed.
            drawnDataChanged();
            break;
        case PfSelection::State::Selecting:
            // Ends the painting started by a consumed press.
            selection->setState(PfSelection::State::Idle);
            break;
        default:
            break;
    }
    // Runs on every left-button release, whatever the state was.
    updateToolSettingModifierStats();
}

void PfTool::mouseOver(Dz3DViewport* view, QMouseEvent* event, DzViewportMgr::ViewMouseModifier) {
    PfSelection* selection = m_pImpl->selection.get();
    if (!g_pTheActiveTool || !selection || !event)
        return;
    if (PfGizmo* gizmo = selection->getViewportData(view).gizmo.get()) {
        HvLine3 const ray = UnProjectMouseEvent(PfGlTransforms::ReadCurrent(), *event);
        // Redraws immediately, on each move, whenever the pointer's ray hits this view's gizmo.
        if (gizmo->hitTest(ray, nullptr))
            drawnDataChanged();
    }
}

bool PfTool::wheelEvent(Dz3DViewport*, QWheelEvent* event, DzViewportMgr::ViewMouseModifier) {
    if (!m_pImpl->selection || !event)
        return false;
    PfSettings const& settings = *PfSettings::Get();
    // The held keys must equal the setting exactly: with Ctrl set, Ctrl+Shift with the wheel is
    // left to the host.
    if (event->modifiers() != settings.m_kmMouseWheelFalloff.getAsQt())
        return false;
    QPoint const angle = event->angleDelta();
    // The vertical angle is preferred; a purely horizontal wheel supplies x instead.
    int const delta = angle.y() != 0 ? angle.y() : angle.x();
    // Forward (away from the user) shrinks, never below 0; backward grows without bound.
    GrowOrShrinkFalloffRadius(delta < 0, /*updatePane=*/true);
    return true;
}

void PfTool::keyPress(Dz3DViewport*, QKeyEvent* event) {
    PfSelection* selection = m_pImpl->selection.get();
    if (!selection || !event)
        return;
    PfSelection::State const state = selection->getState();
    // Empty text marks a press of a modifier key alone; it counts only between drags and only when
    // the held modifiers equal the setting exactly.
    if (IsBetweenDrags(state) && event->text().isEmpty() &&
        event->modifiers() == PfSettings::Get()->m_kmMoveGizmoOnly.getAsQt())
        selection->setMoveGizmoOnlyKeyboardModifierActive(true);
}

void PfTool::keyRelease(Dz3DViewport*, QKeyEvent* event) {
    PfSelection* selection = m_pImpl->selection.get();
    if (!selection || !event)
        return;
    // Cleared once the released key leaves none of the setting's modifiers held.
    if (selection->isMoveGizmoOnlyKeyboardModifierActive() && event->text().isEmpty() &&
        !(event->modifiers() & PfSettings::Get()->m_kmMoveGizmoOnly.getAsQt()))
        selection->setMoveGizmoOnlyKeyboardModifierActive(false);
}

void PfTool::draw(DzDrawStyle const&, Dz3DViewport* view) const {
    PfSelection* selection = m_pImpl->selection.get();
    if (!g_pTheActiveTool || !selection)
        return;
    // The gizmo is drawn only when drawing the selection returned nonzero.
    if (selection->drawSelection() != 0)
        selection->drawGizmo(view);
}
