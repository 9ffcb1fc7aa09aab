#pragma once

// Modifiers of the host suites' own, for tests of the modifier stack and its evaluation.
#include "dzmodifier.h"
#include "dzvec3.h"
#include "dzvertexmesh.h"

namespace hosttest {

// Adds a fixed offset to every vertex, counting its calls.
class ShiftModifier : public DzModifier {
public:
    explicit ShiftModifier(DzVec3 shift) : m_shift(shift) {}
    int apply(DzVertexMesh& mesh, DzNode&) override {
        ++applied;
        auto v = mesh.getVerticesPtr();
        for (int i = 0; i < mesh.getNumVertices(); ++i)
            for (int k = 0; k < 3; ++k) v[i][k] += m_shift[k];
        return 0;
    }
    int applyInverse(DzVertexMesh&, DzNode&) override { return 0; }
    void change(DzVec3 shift) {
        m_shift = shift;
        emit currentValueChanged();
    }
    int applied = 0;

private:
    DzVec3 m_shift;
};

}  // namespace hosttest
