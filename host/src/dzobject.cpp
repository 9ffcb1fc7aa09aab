// An object: a node's shape, the modifiers applied to it in order, and the cached result, evaluated when
// asked for after a change.
#include "dzobject.h"

#include <exception>
#include <memory>

#include "dzapp.h"
#include "dzfacetmesh.h"
#include "dzmodifier.h"
#include "dznotice.h"
#include "dznode.h"
#include "dzshape.h"
#include "dzworldspace.h"

DzObject::DzObject() = default;

// The object owns its modifiers. Each one is disconnected before it is deleted, so nothing it
// emits while being destroyed reaches invalidateCache on this object as it is torn down.
DzObject::~DzObject() {
    for (DzModifier* m : m_modifiers) {
        disconnect(m, nullptr, this, nullptr);
        delete m;
    }
}

void DzObject::setCurrentShape(DzShape* shape) {
    if (m_shape)
        disconnect(m_shape.get(), nullptr, this, nullptr);
    // The previous shape is deleted by the reset; the object owns its shape.
    m_shape.reset(shape);
    if (shape)
        connect(shape, &DzShape::geometryChanged, this, &DzObject::invalidateCache);
    invalidateCache();
}

DzModifier* DzObject::findModifier(QString const& name) const {
    for (DzModifier* m : m_modifiers)
        if (m->objectName() == name)
            return m;
    return nullptr;
}

// A null or already held modifier is ignored without a signal. An index outside 0..size appends:
// with three modifiers, -1, 3 and 5 all put it last, while 1 puts it second. Order matters because
// evaluate applies modifiers front to back.
void DzObject::addModifier(DzModifier* modifier, int index) {
    if (!modifier || m_modifierSet.contains(modifier))
        return;
    m_modifierSet.insert(modifier);
    if (index < 0 || index > m_modifiers.size())
        m_modifiers.append(modifier);
    else
        m_modifiers.insert(index, modifier);
    connect(modifier, &DzModifier::currentValueChanged, this, &DzObject::invalidateCache);
    emit modifierAdded(modifier);
    invalidateCache();
}

bool DzObject::removeModifier(DzModifier* modifier) {
    // The modifier is not deleted; from here on the caller holds it.
    if (!m_modifierSet.remove(modifier))
        return false;
    m_modifiers.removeOne(modifier);
    disconnect(modifier, nullptr, this, nullptr);
    emit modifierRemoved(modifier);
    invalidateCache();
    return true;
}

void DzObject::invalidateCache() {
    m_dirty = true;
    emit cachedGeomInvalidated();
}

// Evaluation is lazy: changes only set m_dirty, and the mesh is rebuilt on the first request after
// a change. Returns null when there is no shape geometry or node, or when even the fallback mesh
// could not be held.
DzVertexMesh* DzObject::getCachedGeom() {
    if (m_dirty)
        evaluate();
    return m_cache.get();
}

void DzObject::evaluate() {
    // Cleared first, so that an invalidation raised during evaluation still forces the next
    // request to re-evaluate, and so that a failed evaluation is not retried until something
    // changes.
    m_dirty = false;
    DzFacetMesh* base = m_shape ? m_shape->getGeometry() : nullptr;
    if (!base || !m_node) {
        m_cache.reset();
        return;
    }
    if (!m_cache)
        m_cache = std::make_unique<DzFacetMesh>();
    try {
        m_cache->copyFrom(*base, false, true);
        dzMakeOriginRelative(*m_cache, *m_node);
        for (DzModifier* m : m_modifiers) m->apply(*m_cache, *m_node);
        dzToWorldSpace(*m_cache, *m_node);
        // Last: the refinement of the fully evaluated cage.
        m_shape->applySubdivision(*m_cache, m_node->objectName());
        m_failure.clear();
    } catch (std::exception const& e) {
        // Nothing a scene holds may take the application down: the node shows its base geometry, or nothing
        // when even that cannot be held.
        QString const text =
            QStringLiteral("%1: its geometry could not be evaluated (%2): it is shown without its modifiers")
                .arg(dzNodeText(m_node->objectName()), dzFailureText(e));
        try {
            m_cache->copyFrom(*base, false, true);
            dzMakeOriginRelative(*m_cache, *m_node);
            dzToWorldSpace(*m_cache, *m_node);
        } catch (std::exception const&) {
            m_cache.reset();
        }
        // Told once per distinct failure: the same text on later evaluations is not repeated, and
        // a success clears m_failure so that the same failure is told again if it recurs.
        if (dzApp && text != m_failure)
            dzApp->notice(text);
        m_failure = text;
    }
    // Counted after both success and failure, but not after the early return for a missing
    // geometry or node.
    ++m_evaluations;
}
