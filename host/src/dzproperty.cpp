/*
 * Holds property storage for elements and the value rules of float properties. An element keeps
 * its properties in insertion order and looks them up by name. A float property can clamp its
 * value to [m_min, m_max]; changing the limits or the clamp flag reapplies them to the stored
 * value through setValue, which emits currentValueChanged only when the value really changes.
 */
#include "dzfloatproperty.h"
#include "dzproperty.h"

#include <algorithm>
#include <cmath>

// ---- DzElement's properties ----

DzProperty* DzElement::findProperty(QString const& name) const {
    // The first property with that name wins.
    for (DzProperty* p : m_properties)
        if (p->getName() == name)
            return p;
    return nullptr;
}

void DzElement::addProperty(DzProperty* property) {
    if (!property || m_properties.contains(property))
        return;
    property->setParent(this);  // the element's children die with it
    m_properties.append(property);
}

// ---- DzProperty ----

DzProperty::DzProperty(QString const& name) {
    setName(name);
}

DzProperty::~DzProperty() = default;

void DzProperty::setFavorite(bool favorite) {
    if (favorite == m_favorite)
        return;
    m_favorite = favorite;
    emit favoriteChanged(favorite);
}

// ---- DzFloatProperty ----

DzFloatProperty::DzFloatProperty(QString const& name, float value) : DzProperty(name), m_value(value) {}

DzFloatProperty::~DzFloatProperty() = default;

float DzFloatProperty::clampedValue(float value) const {
    // With limits 0..1, 3 becomes 1 and -2 becomes 0.
    return m_clamped ? std::min(std::max(value, m_min), m_max) : value;
}

void DzFloatProperty::setValue(float value) {
    float const v = clampedValue(value);
    // -0 is a value of its own, which a scene file keeps.
    if (v == m_value && std::signbit(v) == std::signbit(m_value))
        return;
    m_value = v;
    emit currentValueChanged();
}

void DzFloatProperty::setMinMax(float min, float max) {
    m_min = min;
    m_max = max;
    // Re-clamps the stored value: with clamping on and a value of 0.8, setMinMax(0, 0.5) stores
    // 0.5 and emits currentValueChanged.
    setValue(m_value);
}

void DzFloatProperty::setIsClamped(bool clamped) {
    m_clamped = clamped;
    setValue(m_value);
}
