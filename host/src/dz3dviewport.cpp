// The 3D view: an OpenGL widget that draws the scene and the active tool, and hands events to the tool.
#include "dz3dviewport.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <GL/glu.h>

#include "dzapp.h"
#include "dzcamera.h"
#include "dzfacetmesh.h"
#include "dzmainwindow.h"
#include "dzmenu.h"
#include "dzmeshdrawer.h"
#include "dznotice.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzpicktool.h"
#include "dzscene.h"
#include "dzundostack.h"
#include "dzviewport.h"
#include "dzviewtool.h"

#include <cmath>
#include <vector>

namespace {

// Pixels a right press may move and still be a click (the context menu) rather than an orbit.
constexpr int kClickSlop = 3;
// A drag of 100 pixels orbits the camera by 40 degrees; mouseMoveEvent negates both deltas before
// passing them on.
constexpr float kOrbitDegreesPerPixel = 0.4f;
// Each arrow-key press orbits by this many degrees about one axis.
constexpr float kKeyOrbitDegrees = 5.0f;
// The dolly factor for one wheel notch (120 units of angleDelta) and for one plus key; the minus
// key and a backward notch use its inverse.
constexpr float kZoomPerNotch = 0.9f;

// Column-major 4x4 identity: indices 0, 5, 10 and 15 are the diagonal, the only ones where i % 5
// is 0. Both matrix getters fall back to it when there is no camera.
void identity(double out[16]) {
    for (int i = 0; i < 16; ++i) out[i] = (i % 5 == 0) ? 1.0 : 0.0;
}

}  // namespace

// The viewport owns its default camera, fallback draw style and mesh drawer. The members are built
// before the body runs, so setCamera below can connect to the default camera.
Dz3DViewport::Dz3DViewport(QWidget* parent)
    : QOpenGLWidget(parent),
      m_defaultCamera(std::make_unique<DzCamera>(QStringLiteral("Default Camera"))),
      m_fallbackStyle(std::make_unique<DzDrawStyle>(QStringLiteral("Smooth Shaded"))),
      m_meshDrawer(std::make_unique<DzMeshDrawer>()) {
    // Immediate-mode drawing needs a compatibility (or legacy) context.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    // The depth buffer serves the depth test that paintGL enables for the scene and the tool.
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    setFormat(format);
    // With mouse tracking on, moves without a button reach mouseMoveEvent, which hands them to the
    // tool's mouseOver.
    setMouseTracking(true);
    // Strong focus lets a click or Tab give the view the keyboard, so keyPressEvent gets the
    // camera keys and the tool's keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 48);
    // The view starts on its own default camera; setCamera connects to it and emits viewChanged.
    setCamera(m_defaultCamera.get());
    // An undo or redo does not run into a drag: the drag becomes its own step first.
    if (DzUndoStack* stack = dzUndoStack)
        connect(stack, &DzUndoStack::aboutToUndoOrRedo, this, &Dz3DViewport::endMouseDrag);
}

Dz3DViewport::~Dz3DViewport() {
    // A tool drag still held tells the undo stack, through setDrag, that no edit is under way any
    // more.
    setDrag(Drag::None);
    if (m_camera)
        disconnect(m_camera, nullptr, this, nullptr);
    // The base class destroys the context after this object's members are gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
    // Runs while the context still exists, so the drawer's buffers are freed with that context
    // current.
    releaseBuffers();
}

// Without a context nothing is made current; the drawer is told to release all the same.
void Dz3DViewport::releaseBuffers() {
    if (!context()) {
        m_meshDrawer->releaseAll();
        return;
    }
    makeCurrent();
    m_meshDrawer->releaseAll();
    doneCurrent();
}

DzCamera* Dz3DViewport::getCamera() const {
    return m_camera.data();
}

DzCamera* Dz3DViewport::getDefaultCamera() const {
    return m_defaultCamera.get();
}

// Passing the current camera does nothing. Otherwise the connections move from the old camera to
// the new one, and a null camera is allowed: the matrix getters then give identity.
void Dz3DViewport::setCamera(DzCamera* camera) {
    if (m_camera == camera)
        return;
    if (m_camera)
        disconnect(m_camera, nullptr, this, nullptr);
    m_camera = camera;
    if (camera) {
        connect(camera, &DzCamera::cameraChanged, this, &Dz3DViewport::cameraChanged);
        // When the camera object goes away, the view repaints with whatever getCamera returns at
        // that point.
        connect(camera, &QObject::destroyed, this, [this] { update(); });
    }
    // Called directly so that listeners and the next paint see the switch without waiting for a
    // signal from the camera.
    cameraChanged();
}

void Dz3DViewport::cameraChanged() {
    update();
    emit viewChanged();
}

// A null style is allowed: paintGL then draws with the fallback "Smooth Shaded" style.
void Dz3DViewport::setDrawStyle(DzDrawStyle* style) {
    if (m_drawStyle == style)
        return;
    m_drawStyle = style;
    update();
    emit viewChanged();
}

// The manager is looked up in order: one set on this view, then the parent DzViewport's, then the
// application interface's. The result is null when none of them has one.
DzViewportMgr* Dz3DViewport::getViewportMgr() const {
    if (m_mgr)
        return m_mgr;
    if (auto* viewport = qobject_cast<DzViewport*>(parentWidget()); viewport && viewport->getViewportMgr())
        return viewport->getViewportMgr();
    return dzApp && dzApp->getInterface() ? dzApp->getInterface()->getViewportMgr() : nullptr;
}

DzViewTool* Dz3DViewport::activeTool() const {
    DzViewportMgr* mgr = getViewportMgr();
    return mgr ? mgr->getActiveTool() : nullptr;
}

// ---- matrices and projection ----

void Dz3DViewport::getModelViewMatrix(double out[16]) const {
    // Without a camera the model-view is identity.
    if (DzCamera* camera = getCamera())
        camera->getModelViewMatrix(out);
    else
        identity(out);
}

void Dz3DViewport::getProjectionMatrix(double out[16]) const {
    DzCamera* camera = getCamera();
    if (!camera) {
        identity(out);
        return;
    }
    // A zero height gives an aspect of 1 and avoids a division by zero; an 800x600 view gives
    // 1.333.
    double const aspect = height() > 0 ? double(width()) / double(height()) : 1.0;
    camera->getProjectionMatrix(aspect, out);
}

// The matrices are column-major, so element (r, c) sits at index c*4 + r. The code computes eye =
// mv*p, then clip = proj*eye, by hand.
bool Dz3DViewport::projectToPixel(DzVec3 const& world, QPointF& pixel, double* depth) const {
    if (!getCamera())
        return false;
    double mv[16], proj[16];
    getModelViewMatrix(mv);
    getProjectionMatrix(proj);
    double const p[4] = {world.m_x, world.m_y, world.m_z, 1.0};
    double eye[4], clip[4];
    for (int r = 0; r < 4; ++r)
        eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r] * p[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = proj[r] * eye[0] + proj[4 + r] * eye[1] + proj[8 + r] * eye[2] + proj[12 + r] * eye[3];
    // A point at or behind the eye (w not above 0) gets no pixel. The negated test also rejects a
    // NaN w.
    if (!(clip[3] > 0.0))
        return false;
    double const nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    // NDC -1..1 maps onto 0..width: in an 800-wide view, nx = 0 gives 400 and nx = 0.5 gives 600.
    // The sizes are logical, matching the events, not the device pixels that paintGL uses.
    double const winX = (nx + 1.0) * 0.5 * width();
    double const winY = (ny + 1.0) * 0.5 * height();
    // Window y counts from the bottom, widget y from the top.
    pixel = QPointF(winX, height() - winY);
    if (depth)
        *depth = (nz + 1.0) * 0.5;
    return true;
}

// The returned line runs from the near plane (window z 0) to the far plane (window z 1) under the
// pixel. It uses the same logical-size viewport as projectToPixel, so the two functions invert
// each other.
DzLine3 Dz3DViewport::unprojectPixel(QPointF const& pixel) const {
    double mv[16], proj[16];
    getModelViewMatrix(mv);
    getProjectionMatrix(proj);
    GLint const viewport[4] = {0, 0, width(), height()};
    // The widget y counts from the top and the GL window y from the bottom, so y is flipped as in
    // projectToPixel.
    double const winY = height() - pixel.y();
    double nx = 0, ny = 0, nz = 0, fx = 0, fy = 0, fz = 0;
    gluUnProject(pixel.x(), winY, 0.0, mv, proj, viewport, &nx, &ny, &nz);
    gluUnProject(pixel.x(), winY, 1.0, mv, proj, viewport, &fx, &fy, &fz);
    return DzLine3(DzVec3(float(nx), float(ny), float(nz)), DzVec3(float(fx), float(fy), float(fz)));
}

void Dz3DViewport::frameScene() {
    DzScene* scene = dzScene;
    if (!scene || !getCamera())
        return;
    // The box grows only from the valid world boxes of visible nodes; hidden nodes and empty boxes
    // do not widen the frame.
    DzBox3 box;
    for (DzNodeIterator it = scene->nodeListIterator(); it.hasNext();) {
        DzNode* node = it.next();
        if (!node->isVisible())
            continue;
        DzBox3 const b = node->getWSBoundingBox();
        if (b.isValid()) {
            box.include(b.getMin());
            box.include(b.getMax());
        }
    }
    getCamera()->frame(box, height() > 0 ? double(width()) / height() : 1.0);
}

// The aspect is computed as in getProjectionMatrix, so the framed box fits the projection that
// will draw it.
void Dz3DViewport::frameNode(DzNode* node) {
    if (node && getCamera())
        getCamera()->frame(node->getWSBoundingBox(), height() > 0 ? double(width()) / height() : 1.0);
}

// ---- OpenGL ----

void Dz3DViewport::makeCurrentForEvents() {
    // The tool sees the same projection and model-view that paintGL loads, but over a viewport of
    // logical size, so GL projection calls work in event coordinates.
    makeCurrent();
    double mv[16], proj[16];
    getModelViewMatrix(mv);
    getProjectionMatrix(proj);
    // In the events' pixel units: a tool's window y is the viewport height minus the event's y.
    glViewport(0, 0, width(), height());
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(proj);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(mv);
}

QImage Dz3DViewport::grabPixels() {
    return grabFramebuffer();
}

// initializeGL runs for each new context; UniqueConnection prevents a second connection to the
// same context.
void Dz3DViewport::initializeGL() {
    // The buffers belong to this context: they go with it (the widget gets a new one when it is reparented).
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &Dz3DViewport::releaseBuffers,
            Qt::UniqueConnection);
}

void Dz3DViewport::resizeGL(int, int) {
    // A new size changes the aspect and hence the projection, so listeners are told.
    emit viewChanged();
}

void Dz3DViewport::paintGL() {
    ++m_paintCount;
    qreal const ratio = devicePixelRatioF();
    // Device pixels here: a 400-wide widget at ratio 1.5 gives a 600-pixel viewport, rounded by
    // lround.
    glViewport(0, 0, GLsizei(std::lround(width() * ratio)), GLsizei(std::lround(height() * ratio)));
    // Tools may leave state behind; every frame starts from the same.
    glClearColor(0.22f, 0.24f, 0.27f, 1.0f);
    glClearDepth(1.0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The clear runs with every channel enabled, so it writes alpha 1 across the frame.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The frame stays opaque: translucent parts would leave the framebuffer's alpha below one, which the
    // screen ignores but a capture of the window (QWidget::grab) takes as the pixels' own, letting the
    // window's background through. The alpha that the clear wrote is kept.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets the wire pass of "Wire Shaded", drawn at equal depth over the fill, show.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_TEXTURE_2D);
    glLineWidth(1.0f);
    glPointSize(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    double mv[16], proj[16];
    getModelViewMatrix(mv);
    getProjectionMatrix(proj);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(proj);
    glMatrixMode(GL_MODELVIEW);
    // Identity at this point puts the light position in eye space, so the light follows the
    // camera.
    glLoadIdentity();
    // A head light: set in eye space, before the world model-view.
    GLfloat const lightPos[4] = {0.3f, 0.4f, 1.0f, 0.0f};
    GLfloat const diffuse[4] = {0.85f, 0.85f, 0.85f, 1.0f};
    GLfloat const ambient[4] = {0.25f, 0.25f, 0.25f, 1.0f};
    glLightfv(GL_LIGHT0, GL_POSITION, lightPos);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    // Two-sided lighting lights back faces too, since culling is off.
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    glEnable(GL_LIGHT0);
    glLoadMatrixd(mv);

    DzDrawStyle const& style = m_drawStyle ? *m_drawStyle : *m_fallbackStyle;
    drawScene(style);

    // The tool draws after the scene, with blending on. The model-view is reloaded so the tool
    // starts from the world matrix, whatever the drawing left.
    if (DzViewTool* tool = activeTool()) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glEnable(GL_DEPTH_TEST);
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixd(mv);
        tool->draw(style, this);
    }
    // The full mask is restored, so later clears on this context write alpha again.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The style is chosen by its name. Any name other than the three tested draws smooth shaded with
// no wire pass.
void Dz3DViewport::drawScene(DzDrawStyle const& style) {
    DzScene* scene = dzScene;
    if (!scene)
        return;
    QString const name = style.getName();
    bool const wireOnly = name == QLatin1String("Wire Frame");
    bool const wireOver = name == QLatin1String("Wire Shaded");
    bool const flat = name == QLatin1String("Flat Shaded");
    // The host's own facet selection shows while its own tool is the active one.
    DzViewTool* tool = activeTool();
    // The match is exact: a subclass of DzPickTool has its own metaObject and does not show the
    // facet selection.
    bool const showFacetSelection = tool && tool->metaObject() == &DzPickTool::staticMetaObject;

    m_meshDrawer->beginFrame();
    for (DzNodeIterator it = scene->nodeListIterator(); it.hasNext();) {
        DzNode* node = it.next();
        DzObject* object = node->getObject();
        if (!node->isVisible() || !object)
            continue;
        // Only an evaluated geometry that is a facet mesh with at least one facet is drawn.
        auto* mesh = qobject_cast<DzFacetMesh*>(object->getCachedGeom());
        if (!mesh || mesh->getNumFacets() == 0)
            continue;
        // A geometry that could not be drawn is not tried again until it changes.
        if (auto failed = m_drawFailures.constFind(node->objectName());
            failed != m_drawFailures.constEnd() && failed.value() == object->getEvaluationCount())
            continue;
        // A selected node is shaded in a slightly bluer grey, and drawn brighter in wire-only
        // mode.
        bool const selected = scene->isNodeSelected(node);
        try {
            if (!wireOnly) {
                glEnable(GL_LIGHTING);
                glEnable(GL_COLOR_MATERIAL);
                glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
                glShadeModel(flat ? GL_FLAT : GL_SMOOTH);
                // Pushed back a little, so that tools drawing on the surface stay in front of it.
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(1.0f, 1.0f);
                float const plain[3] = {selected ? 0.72f : 0.70f, selected ? 0.78f : 0.70f,
                                        selected ? 0.88f : 0.70f};
                float const highlight[3] = {0.95f, 0.55f, 0.25f};
                // The highlight colour marks selected facets, and only while showFacetSelection is
                // true.
                m_meshDrawer->drawFacets(object, *mesh, flat, plain, highlight, showFacetSelection);
                glDisable(GL_POLYGON_OFFSET_FILL);
                glDisable(GL_COLOR_MATERIAL);
            }
            // In "Wire Shaded" the dark edges go over the fill, which the polygon offset pushed
            // back.
            if (wireOnly || wireOver) {
                glDisable(GL_LIGHTING);
                if (wireOnly)
                    glColor3f(selected ? 0.85f : 0.75f, selected ? 0.90f : 0.75f, selected ? 1.0f : 0.75f);
                else
                    glColor3f(0.12f, 0.12f, 0.12f);
                m_meshDrawer->drawEdges(object, *mesh);
            }
            // A node that drew fine loses its failure record, so a later failure is reported
            // again. The isEmpty test skips the lookup when nothing has failed.
            if (!m_drawFailures.isEmpty())
                m_drawFailures.remove(node->objectName());
        } catch (std::exception const& e) {
            // Nothing a scene holds may take the application down: a node whose buffers cannot be made is
            // left out of the view, and said so once.
            glDisable(GL_POLYGON_OFFSET_FILL);
            glDisable(GL_COLOR_MATERIAL);
            // The object's buffers are freed, so a partly built set is not used by a later frame.
            m_meshDrawer->release(object);
            bool const told = m_drawFailures.contains(node->objectName());
            // The node is skipped while its object's evaluation count stays the one recorded here;
            // a new evaluation tries it again.
            m_drawFailures.insert(node->objectName(), object->getEvaluationCount());
            // The notice goes out only when the node name had no record, that is, once per run of
            // failures.
            if (!told) {
                if (dzApp)
                    dzApp->notice(QStringLiteral("%1: it cannot be drawn (%2): it is left out of the view")
                                      .arg(dzNodeText(node->objectName()), dzFailureText(e)));
            }
        }
    }
    // Lighting stays on for the tool in shaded styles.
    if (wireOnly)
        glDisable(GL_LIGHTING);
    else
        glEnable(GL_LIGHTING);
}

// ---- events ----

void Dz3DViewport::mousePressEvent(QMouseEvent* event) {
    // A press, a wheel turn and a key press all emit interacted first.
    emit interacted();
    DzViewportMgr::ViewMouseModifier const modifier = DzViewportMgr::toViewMouseModifier(event->modifiers());
    DzViewTool* tool = activeTool();
    bool const haveContext = context() != nullptr;
    // The press itself is in buttons(), so it is masked out. Example: a drag ends while the left
    // button is held, the left button is let go in a modal box, and a new left press arrives. That
    // gives Left & Left & ~Left = 0, so the stale Ended state is cleared.
    if (m_drag == Drag::Ended && !(event->buttons() & m_toolButtons & ~event->button())) {
        // The buttons of the ended drag were let go where the view did not see it (in a modal box).
        setDrag(Drag::None);
        m_toolButtons = Qt::NoButton;
    }
    if (m_drag == Drag::Tool) {
        // Another button during the tool's drag: the tool sees it and keeps the drag.
        if (tool && haveContext) {
            makeCurrentForEvents();
            // The tool's buttons accumulate; the tool drag ends only once all of them are
            // released.
            if (tool->mousePress(this, event, modifier))
                m_toolButtons |= event->button();
        }
        return;
    }
    // During an orbit, a pan, a pending right click or a still-held ended drag, further presses
    // are ignored.
    if (m_drag != Drag::None)
        return;
    bool consumed = false;
    if (tool && haveContext) {
        makeCurrentForEvents();
        consumed = tool->mousePress(this, event, modifier);
    }
    // pressPos measures the click slop; lastPos gives each move's delta.
    m_pressPos = m_lastPos = event->pos();
    if (consumed) {
        setDrag(Drag::Tool);
        m_toolButtons = event->button();
        return;
    }
    switch (event->button()) {
        case Qt::LeftButton:
            setDrag(Drag::Orbit);
            break;
        case Qt::MiddleButton:
            setDrag(Drag::Pan);
            break;
        case Qt::RightButton:
            setDrag(Drag::RightClick);
            break;
        default:
            break;
    }
    // The button is recorded even when it starts no drag, so the matching release finds it and
    // resets the drag.
    m_toolButtons = event->button();
}

void Dz3DViewport::mouseMoveEvent(QMouseEvent* event) {
    DzViewportMgr::ViewMouseModifier const modifier = DzViewportMgr::toViewMouseModifier(event->modifiers());
    // A move from (100,100) to (110,95) gives a delta of (10,-5), which orbits by (-4, 2) degrees.
    QPoint const delta = event->pos() - m_lastPos;
    DzCamera* camera = getCamera();
    // While a button of the ended drag is still held, moves reach neither the tool nor the camera.
    if (m_drag == Drag::Ended) {
        if (event->buttons() & m_toolButtons) {
            m_lastPos = event->pos();
            return;
        }
        setDrag(Drag::None);
        m_toolButtons = Qt::NoButton;
    }
    switch (m_drag) {
        case Drag::Ended:
        case Drag::None:
        case Drag::Tool:
            // The tool gets hover moves when no button is down, and drag moves otherwise.
            if (DzViewTool* tool = activeTool(); tool && context()) {
                makeCurrentForEvents();
                if (event->buttons() == Qt::NoButton)
                    tool->mouseOver(this, event, modifier);
                else
                    tool->mouseMove(this, event, modifier);
            }
            break;
        case Drag::RightClick:
            // The Manhattan distance is measured from the press: (2,1) is 3 and stays a click,
            // while (2,2) is 4 and turns into an orbit.
            if ((event->pos() - m_pressPos).manhattanLength() <= kClickSlop)
                break;
            // The orbit applies only this move's delta from lastPos, not the distance covered
            // since the press.
            setDrag(Drag::Orbit);
            [[fallthrough]];
        case Drag::Orbit:
            if (camera)
                camera->orbit(-delta.x() * kOrbitDegreesPerPixel, -delta.y() * kOrbitDegreesPerPixel);
            break;
        case Drag::Pan:
            if (camera && height() > 0) {
                // The code treats the field of view as degrees: times pi/360 gives half the angle
                // in radians. With a 90-degree view, a focal distance of 10 and a height of 500
                // pixels, tan 45 = 1, so one pixel pans 2*10*1/500 = 0.04 units. Only x is
                // negated, because widget y grows downward.
                double const halfFov = camera->getFieldOfView() * 3.14159265358979323846 / 360.0;
                float const unitsPerPixel =
                    float(2.0 * camera->getFocalDistance() * std::tan(halfFov) / double(height()));
                camera->pan(-delta.x() * unitsPerPixel, delta.y() * unitsPerPixel);
            }
            break;
    }
    m_lastPos = event->pos();
}

void Dz3DViewport::mouseReleaseEvent(QMouseEvent* event) {
    // The ended drag only waits for its buttons; the last release brings the state back to None.
    if (m_drag == Drag::Ended) {
        // The tool had its release when the drag ended.
        m_toolButtons &= ~event->button();
        if (m_toolButtons == Qt::NoButton)
            setDrag(Drag::None);
        return;
    }
    DzViewportMgr::ViewMouseModifier const modifier = DzViewportMgr::toViewMouseModifier(event->modifiers());
    // The tool sees the release in every state but Ended, an orbit or a pan included.
    if (DzViewTool* tool = activeTool(); tool && context()) {
        makeCurrentForEvents();
        tool->mouseRelease(this, event, modifier);
    }
    Drag const drag = m_drag;
    m_toolButtons &= ~event->button();
    if (drag == Drag::Tool) {
        if (m_toolButtons == Qt::NoButton)
            setDrag(Drag::None);
        return;
    }
    // Orbit, pan and right click end only when every recorded button is up.
    if (m_toolButtons != Qt::NoButton)
        return;
    setDrag(Drag::None);
    // The context menu opens only if the right press stayed within the slop and the right button
    // is the one released.
    if (drag == Drag::RightClick && event->button() == Qt::RightButton)
        showContextMenu(event->pos());
}

// The undo stack is told only on the way into or out of Drag::Tool; Tool to Ended clears the flag.
void Dz3DViewport::setDrag(Drag drag) {
    bool const wasTool = m_drag == Drag::Tool;
    m_drag = drag;
    // While the tool holds a drag, an undo ends it and takes back its step, though the stack may hold none
    // yet.
    if (wasTool != (drag == Drag::Tool))
        if (DzUndoStack* stack = dzUndoStack)
            stack->setEditUnderWay(drag == Drag::Tool);
}

// Called before an undo or redo and when the window is blocked or deactivated. A tool drag gets
// releases built here, since the real ones may never arrive.
void Dz3DViewport::endMouseDrag() {
    Drag const drag = m_drag;
    if (drag == Drag::None || drag == Drag::Ended)
        return;
    // Set first: whatever the tool's release opens (a message box) finds the drag over.
    setDrag(Drag::Ended);
    DzViewTool* tool = activeTool();
    if (drag != Drag::Tool || !tool || !context())
        return;
    makeCurrentForEvents();
    Qt::KeyboardModifiers const modifiers = QGuiApplication::keyboardModifiers();
    Qt::MouseButtons held = m_toolButtons;
    // One release per held button, in a fixed order, each carrying the buttons still held. With
    // left and right held, the left release carries Right and the right release carries none.
    for (Qt::MouseButton const button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (!(held & button))
            continue;
        held &= ~button;
        QMouseEvent release(QEvent::MouseButtonRelease, m_lastPos, mapToGlobal(m_lastPos), button, held,
                            modifiers);
        tool->mouseRelease(this, &release, DzViewportMgr::toViewMouseModifier(modifiers));
    }
}

bool Dz3DViewport::event(QEvent* event) {
    // A modal box or another window took the mouse: the release goes there, or nowhere.
    if (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate)
        endMouseDrag();
    return QOpenGLWidget::event(event);
}

void Dz3DViewport::showContextMenu(QPoint const& pos) {
    // A new menu replaces the last one, which is destroyed. It is kept as a member so that it
    // outlives popup().
    m_contextMenu = std::make_unique<DzMenu>();
    if (DzViewTool* tool = activeTool()) {
        if (context())
            makeCurrentForEvents();
        tool->contextMenu(this, m_contextMenu.get(), pos);
    }
    // The tool fills the menu even when m_showContextMenus is off; it is then never shown, and an
    // empty menu is never shown either.
    if (m_showContextMenus && !m_contextMenu->isEmpty())
        m_contextMenu->getQMenu()->popup(mapToGlobal(pos));
}

void Dz3DViewport::wheelEvent(QWheelEvent* event) {
    emit interacted();
    DzViewportMgr::ViewMouseModifier const modifier = DzViewportMgr::toViewMouseModifier(event->modifiers());
    bool consumed = false;
    if (DzViewTool* tool = activeTool(); tool && context()) {
        makeCurrentForEvents();
        consumed = tool->wheelEvent(this, event, modifier);
    }
    // The wheel event is accepted in every case, so it never propagates to the parent widget.
    event->accept();
    if (consumed)
        return;
    // angleDelta is in eighths of a degree, 120 per notch: 240 dollies by 0.9^2 = 0.81, and -120
    // by 1/0.9, about 1.11.
    int const delta = event->angleDelta().y();
    if (DzCamera* camera = getCamera(); camera && delta != 0)
        camera->dolly(std::pow(kZoomPerNotch, float(delta) / 120.0f));
}

void Dz3DViewport::keyPressEvent(QKeyEvent* event) {
    emit interacted();
    // The tool sees every key first but cannot stop it; the camera keys below still run after it.
    if (DzViewTool* tool = activeTool()) {
        if (context())
            makeCurrentForEvents();
        tool->keyPress(this, event);
    }
    DzCamera* camera = getCamera();
    // Keys with Ctrl, Alt or Meta are ignored and propagate to the parent, for shortcuts; Shift
    // does not block the camera keys.
    if (!camera || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        event->ignore();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            camera->orbit(kKeyOrbitDegrees, 0.0f);
            break;
        case Qt::Key_Right:
            camera->orbit(-kKeyOrbitDegrees, 0.0f);
            break;
        case Qt::Key_Up:
            camera->orbit(0.0f, kKeyOrbitDegrees);
            break;
        case Qt::Key_Down:
            camera->orbit(0.0f, -kKeyOrbitDegrees);
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            camera->dolly(kZoomPerNotch);
            break;
        case Qt::Key_Minus:
            camera->dolly(1.0f / kZoomPerNotch);
            break;
        case Qt::Key_F:
            frameScene();
            break;
        default:
            event->ignore();
            return;
    }
    event->accept();
}

void Dz3DViewport::keyReleaseEvent(QKeyEvent* event) {
    if (DzViewTool* tool = activeTool()) {
        if (context())
            makeCurrentForEvents();
        tool->keyRelease(this, event);
    }
    // Releases are always ignored after the tool has seen them, so they propagate to the parent.
    event->ignore();
}

void Dz3DViewport::setDrawOutOfMemoryForTesting(bool fail) {
    // The flag is the mesh drawer's static one, so it applies to every viewport at once.
    DzMeshDrawer::setOutOfMemoryForTesting(fail);
}
