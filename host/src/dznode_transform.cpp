#include <cmath>

#include "dznode.h"
#include "dzobject.h"

namespace {

// Equal, zeros of one sign: -0 is a value of its own, which a scene file keeps.
bool same(DzVec3 const& a, DzVec3 const& b) {
    return a == b && std::signbit(a.m_x) == std::signbit(b.m_x) &&
           std::signbit(a.m_y) == std::signbit(b.m_y) && std::signbit(a.m_z) == std::signbit(b.m_z);
}

}  // namespace

void DzNode::setOrigin(DzVec3 const& origin) {
    if (same(origin, m_origin))
        return;
    m_origin = origin;
    onTransformChanged();
}

void DzNode::setLocalPos(DzVec3 const& position) {
    if (same(position, m_position))
        return;
    m_position = position;
    onTransformChanged();
}

void DzNode::setLocalRot(DzQuat const& rotation) {
    m_rotation = rotation;
    onTransformChanged();
}

void DzNode::setLocalScale(DzVec3 const& scale) {
    if (same(scale, m_scale))
        return;
    m_scale = scale;
    onTransformChanged();
}

DzMatrix3 DzNode::getLocalTransform() const {
    return DzMatrix3::translation(m_origin + m_position) * DzMatrix3::rotation(m_rotation) *
           DzMatrix3::scaling(m_scale);
}

void DzNode::onTransformChanged() {
    // The cached geometry is in world space.
    if (m_object)
        m_object->invalidateCache();
    emit transformChanged();
}
