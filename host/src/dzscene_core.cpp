/*
 * Defines the global dzApp pointer, the application's log and notices, the text helpers declared
 * in dznotice.h, and small members of shapes, nodes and binding modifiers. The application keeps
 * logged lines in memory, can echo them to stderr, and emits each one as a signal; a notice is a
 * logged line that is also emitted as noticed. A binding moves each vertex by its pose matrix and
 * back by the pose's inverse, and every pose change is signalled so that caches are invalidated.
 */
#include "dzapp.h"
#include "dzbindingbase.h"
#include "dzfacetmesh.h"
#include "dzmodifier.h"
#include "dznotice.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzshape.h"

#include <cstdio>
#include <new>
#include <cstdlib>

// ---- DzApp ----

DzApp* dzApp = nullptr;

DzApp::DzApp(QObject* parent) : QObject(parent) {
    dzApp = this;
    createApplicationLevel();
}

DzApp::~DzApp() {
    destroyApplicationLevel();
    // Cleared only if no later DzApp has taken the pointer.
    if (dzApp == this)
        dzApp = nullptr;
}

void DzApp::log(QString const& line) {
    m_logLines.append(line);
    // Any value of the variable, even an empty one, turns the echo on.
    if (std::getenv("HV_HOST_LOG_STDERR"))
        std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    emit logged(line);
}

void DzApp::notice(QString const& text) {
    log(text);
    emit noticed(text);
}

QString dzNodeText(QString const& nodeName) {
    return nodeName.isEmpty() ? QStringLiteral("an unnamed node")
                              : QStringLiteral("node \"%1\"").arg(nodeName);
}

QString dzFailureText(std::exception const& e) {
    // The dynamic_cast also matches types derived from std::bad_alloc, such as
    // std::bad_array_new_length.
    return dynamic_cast<std::bad_alloc const*>(&e) ? QStringLiteral("out of memory")
                                                   : QString::fromLocal8Bit(e.what());
}

// ---- DzShape ----

DzShape::DzShape(DzFacetMesh* geometry) : m_geometry(geometry) {}

DzShape::~DzShape() = default;

void DzShape::setGeometry(DzFacetMesh* geometry) {
    m_geometry.reset(geometry);
    emit geometryChanged();
}

// ---- DzNode ----

DzNode::DzNode() = default;

DzNode::~DzNode() = default;

void DzNode::setObject(DzObject* object) {
    // The previous object is deleted by the reset; the back pointer lets the object's evaluation
    // read this node.
    m_object.reset(object);
    if (object)
        object->m_node = this;
}

// ---- DzBindingBase ----

int DzBindingBase::apply(DzVertexMesh& mesh, DzNode&) {
    auto v = mesh.getVerticesPtr();
    for (int i = 0, n = mesh.getNumVertices(); i < n; ++i) {
        DzVec3 p = m_pose.multPnt(DzVec3(v[i]));
        v[i][0] = p.m_x;
        v[i][1] = p.m_y;
        v[i][2] = p.m_z;
    }
    return 0;
}

int DzBindingBase::applyInverse(DzVertexMesh& mesh, DzNode&) {
    DzMatrix3 inv = m_pose.inverse();
    auto v = mesh.getVerticesPtr();
    for (int i = 0, n = mesh.getNumVertices(); i < n; ++i) {
        DzVec3 p = inv.multPnt(DzVec3(v[i]));
        v[i][0] = p.m_x;
        v[i][1] = p.m_y;
        v[i][2] = p.m_z;
    }
    return 0;
}

void DzBindingBase::setPose(DzMatrix3 const& pose) {
    m_pose = pose;
    // Emitted even when the new pose equals the old one.
    emit currentValueChanged();
}
