/*
 * Checks the host behaviour the plug-in relies on: matrix, quaternion, line and box maths, grid,
 * cube and sphere meshes with their edge tables, copy-on-edit mesh copies, and lazy modifier
 * evaluation on an object. Meshes and nodes come from the dztest fixtures, and ShiftModifier
 * counts its evaluations in its applied field. The object tests read getCachedGeom() after each
 * change, so the cache is rebuilt only when accessed. The last test uses the global dzApp log,
 * cleared first so that earlier output does not count.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <memory>

#include "dzapp.h"
#include "dzbox3.h"
#include "dzexpect.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dzlegacybinding.h"
#include "dzline3.h"
#include "dzmatrix3.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzquat.h"
#include "dzshape.h"
#include "dzskinbinding.h"
#include "host_test_modifiers.h"

namespace {

using dztest::expectNear;
using hosttest::ShiftModifier;

}  // namespace

// ---- math: the semantics the plug-in relies on ----

TEST(HostMath, MatrixMultVecAndMultPntBothApplyTheTranslation) {
    // Rotating 90 degrees about z and then translating by (1,2,3) sends (1,0,0) to (0,1,0) and
    // then to (1,3,3).
    DzMatrix3 m = DzMatrix3::translation({1, 2, 3}) * DzMatrix3::rotation(DzQuat({0, 0, 1}, float(M_PI / 2)));
    expectNear(m.multPnt({1, 0, 0}), {1, 3, 3});
    // multVec gives the same (1,3,3), so it applies the translation too and cannot be used for
    // pure directions.
    expectNear(m.multVec({1, 0, 0}), {1, 3, 3});
    expectNear(m.inverse().multPnt(m.multPnt({0.3f, -4, 7})), {0.3f, -4, 7});
    // With a scale of 0.5 on z, this checks that the inverse divides each axis by its own factor.
    DzMatrix3 s = DzMatrix3::scaling({2, 4, 0.5f});
    expectNear((s * s.inverse()).multPnt({5, 6, 7}), {5, 6, 7});
}

TEST(HostMath, QuatAxisAngleTwoVectorFrameAndScaledAngle) {
    DzQuat q({0, 0, 2}, float(M_PI / 2));  // the axis need not be unit length
    expectNear(q.multVec({1, 0, 0}), {0, 1, 0});
    DzVec3 axis;
    float angle;
    // getValue returns the normalised axis, (0,0,1) rather than (0,0,2).
    q.getValue(axis, angle);
    expectNear(axis, {0, 0, 1});
    EXPECT_NEAR(angle, M_PI / 2, 1e-6);
    DzQuat half = q;
    // Halving the angle gives 45 degrees, which turns (1,0,0) into (sqrt(1/2), sqrt(1/2), 0).
    half.scaleAngle(0.5);
    expectNear(half.multVec({1, 0, 0}), {float(M_SQRT1_2), float(M_SQRT1_2), 0});

    // The frame with x as its X axis and y (orthonormalised) as its Y axis.
    DzQuat f;
    // Removing y's 0.5 component along x = (0,1,0) leaves Y = (-1,0,0), so Z = X x Y = (0,0,1).
    f.setValue(DzVec3(0, 1, 0), DzVec3(-1, 0.5f, 0));
    expectNear(f.multVec({1, 0, 0}), {0, 1, 0});
    expectNear(f.multVec({0, 1, 0}), {-1, 0, 0});
    expectNear(f.multVec({0, 0, 1}), {0, 0, 1});
    expectNear((q * q.inverse()).multVec({3, 4, 5}), {3, 4, 5});
    expectNear(DzVec3(1, 0, 0).getRotationTo({0, 0, 5}).multVec({1, 0, 0}), {0, 0, 1});
    // Opposite vectors need a half turn, and the rotation still maps x onto -x.
    expectNear(DzVec3(1, 0, 0).getRotationTo({-2, 0, 0}).multVec({1, 0, 0}), {-1, 0, 0});
}

TEST(HostMath, LineParametersAreDistancesFromTheStart) {
    DzLine3 line({0, 0, 0}, {0, 0, 10});
    // The argument 1.0f returns the full span, 10.
    EXPECT_FLOAT_EQ(line.length(1.0f), 10.0f);
    // getPoint(4) lands 4 units from the start rather than at 4 times the direction, so parameters
    // are distances.
    expectNear(line.getPoint(4), {0, 0, 4});
    EXPECT_FLOAT_EQ(line.minDistance({3, 0, 20}, false), 3.0f);  // infinite line
    // Clamped to the segment, the nearest point is the end (0,0,10), which is hypot(3,10) away.
    EXPECT_FLOAT_EQ(line.minDistance({3, 0, 20}, true), std::hypot(3.0f, 10.0f));
    float t1 = 0, t2 = 0;
    DzLine3 other({-5, 2, 7}, {5, 2, 7});
    // The closest points are (0,0,7) on line and (0,2,7) on other: t1 = 7, and t2 = 5 from other's
    // start at x = -5.
    EXPECT_FLOAT_EQ(line.minDistance(other, t1, t2), 2.0f);
    EXPECT_FLOAT_EQ(t1, 7.0f);
    EXPECT_FLOAT_EQ(t2, 5.0f);
    DzVec3 hit;
    EXPECT_TRUE(line.planeIntersect({0, 0, 3}, {0, 0, 1}, hit));
    expectNear(hit, {0, 0, 3});
    EXPECT_FALSE(line.planeIntersect({0, 0, 3}, {1, 0, 0}, hit));  // parallel to the plane
}

TEST(HostMath, BoxIsInvalidUntilItHoldsAPointAndTestsSegments) {
    DzBox3 box;
    EXPECT_FALSE(box.isValid());
    EXPECT_FALSE(box.testIntersection(DzLine3({0, 0, -5}, {0, 0, 5}), 0.0f));
    // The first point makes the box valid; the second one widens it to the cube from -1 to 1.
    box.include({-1, -1, -1});
    box.include({1, 1, 1});
    EXPECT_TRUE(box.testIntersection(DzLine3({0, 0, -5}, {0, 0, 5}), 0.0f));
    EXPECT_FALSE(box.testIntersection(DzLine3({1.5f, 0, -5}, {1.5f, 0, 5}), 0.0f));
    // x = 1.5 lies 0.5 outside the face at x = 1, which the tolerance of 0.6 covers.
    EXPECT_TRUE(box.testIntersection(DzLine3({1.5f, 0, -5}, {1.5f, 0, 5}), 0.6f));
    EXPECT_FALSE(box.testIntersection(DzLine3({0, 0, 5}, {0, 0, 10}), 0.0f));  // box behind the start
}

// ---- meshes ----

TEST(HostMesh, EdgesAreBuiltFromTheFacetsWithTheirNeighbours) {
    std::unique_ptr<DzFacetMesh> m(dztest::makeGrid(3, 2));
    EXPECT_EQ(m->getNumVertices(), 12);
    EXPECT_EQ(m->getNumFacets(), 6);
    // A 3 x 2 grid has 3 x 3 horizontal and 4 x 2 vertical edges, 17 in all.
    EXPECT_EQ(m->getNumEdges(), 17);
    int borders = 0;
    for (int e = 0; e < m->getNumEdges(); ++e) {
        DzEdge const& edge = m->getEdge(e);
        EXPECT_GE(edge.m_facetIdx[0], 0);
        // A border edge keeps its single facet in slot 0 and has a negative index in slot 1.
        borders += edge.m_facetIdx[1] < 0;
        // Every edge is one of the sides of the facets it names.
        for (int side = 0; side < 2; ++side) {
            int f = edge.m_facetIdx[side];
            if (f < 0)
                continue;
            DzFacet const& facet = m->getFacet(f);
            EXPECT_TRUE(std::count(facet.m_edges, facet.m_edges + 4, e) == 1);
        }
    }
    // The perimeter is 2 x (3 + 2) = 10 edges.
    EXPECT_EQ(borders, 10);
    expectNear(DzVec3(m->getNormalsPtr()[5]), {0, 0, 1});

    std::unique_ptr<DzFacetMesh> cube(dztest::makeCube(2));
    // The surface of a 3 x 3 x 3 lattice is 27 - 1 = 26 points. Its 24 quads, with four sides each
    // and two facets per edge, give 48 edges.
    EXPECT_EQ(cube->getNumVertices(), 26);
    EXPECT_EQ(cube->getNumFacets(), 24);
    EXPECT_EQ(cube->getNumEdges(), 48);  // closed: every edge has two facets
    for (int e = 0; e < cube->getNumEdges(); ++e) EXPECT_GE(cube->getEdge(e).m_facetIdx[1], 0);

    std::unique_ptr<DzFacetMesh> sphere(dztest::makeSphere(4, 6, 2.0f));
    // Four bands give two poles and three rings of six, so the facets are six top triangles, two
    // bands of quads and six bottom triangles.
    EXPECT_EQ(sphere->getNumVertices(), 2 + 3 * 6);
    EXPECT_EQ(sphere->getNumFacets(), 6 + 2 * 6 + 6);
    EXPECT_FALSE(sphere->getFacet(0).isQuad());
    EXPECT_TRUE(sphere->getFacet(6).isQuad());
    for (int i = 0; i < sphere->getNumVertices(); ++i)
        EXPECT_NEAR(sphere->getVertex(i).length(), 2.0f, 1e-5f);
}

TEST(HostMesh, CopyKeepsNumberingAndFlagsAndSharesTopologyUntilEdited) {
    std::unique_ptr<DzFacetMesh> src(dztest::makeGrid(2, 2));
    src->getFacetFlagsPtr()[1] = DZ_FACET_SELECTED | DZ_FACET_HIDDEN;
    DzFacetMesh copy;
    copy.copyFrom(*src, false, true);
    EXPECT_EQ(copy.getNumVertices(), src->getNumVertices());
    EXPECT_EQ(copy.getNumEdges(), src->getNumEdges());
    EXPECT_EQ(copy.getFacetsPtr(), src->getFacetsPtr());  // shared until one side edits
    EXPECT_EQ(copy.getFacetFlagsPtr()[1], DZ_FACET_SELECTED | DZ_FACET_HIDDEN);

    copy.getVerticesPtr()[0][2] = 5.0f;
    // Writing a vertex in the copy leaves the source's vertices unchanged.
    EXPECT_EQ(src->getVertex(0).m_z, 0.0f);
    copy.addFacet(0, 1, 4);  // a topology edit detaches
    EXPECT_NE(copy.getFacetsPtr(), src->getFacetsPtr());
    EXPECT_EQ(copy.getNumFacets(), 5);
    EXPECT_EQ(src->getNumFacets(), 4);

    DzFacetMesh noFlags;
    noFlags.copyFrom(*src, false, false);
    EXPECT_EQ(noFlags.getFacetFlagsPtr()[1], 0);
    EXPECT_EQ(noFlags.getNumFacets(), 4);
}

// ---- object evaluation ----

TEST(HostObject, EvaluatesModifiersInListOrderLazilyAndOnlyAfterAChange) {
    std::unique_ptr<DzNode> node(dztest::makeNode("Grid", dztest::makeGrid(1, 1)));
    DzObject* object = node->getObject();
    auto* shift = new ShiftModifier({1, 0, 0});
    auto* skin = new DzSkinBinding;
    object->addModifier(shift);
    object->addModifier(skin);
    skin->setPose(DzMatrix3::scaling({2, 2, 2}));  // applied after the shift

    // Vertex 3 of the 1 x 1 grid goes through the shift first and then the skin's scaling: (1,1,0)
    // becomes (2,1,0) and then (4,2,0).
    auto cached = [&] { return static_cast<DzFacetMesh*>(object->getCachedGeom())->getVertex(3); };
    expectNear(cached(), {4, 2, 0});
    EXPECT_EQ(shift->applied, 1);
    cached();
    EXPECT_EQ(shift->applied, 1) << "no change, no evaluation";

    QSignalSpy invalidated(object, &DzObject::cachedGeomInvalidated);
    shift->change({0, 0, 1});
    EXPECT_EQ(invalidated.count(), 1);
    EXPECT_EQ(shift->applied, 1) << "evaluation waits for the next access";
    // (1,1,0) shifted by (0,0,1) and scaled by 2 gives (2,2,2).
    expectNear(cached(), {2, 2, 2});

    EXPECT_TRUE(object->removeModifier(skin));
    expectNear(cached(), {1, 1, 1});
    skin->setPose(DzMatrix3::scaling({3, 3, 3}));  // no longer in the list: no effect
    // The skin is out of the list, so its pose change leaves the cache valid. The test then
    // deletes it itself.
    EXPECT_TRUE(object->isCacheValid());
    delete skin;

    // Inserting at index 0 runs the new shift first and moves the old shift to index 1. The result
    // is (1,1,1) + (0,5,0).
    object->addModifier(new ShiftModifier({0, 5, 0}), 0);
    EXPECT_EQ(object->getModifier(1), shift);
    expectNear(cached(), {1, 6, 1});
    EXPECT_EQ(object->findModifier("nothing"), nullptr);
}

TEST(HostObject, BindingsPoseAndTakeThePoseBackOut) {
    std::unique_ptr<DzNode> node(dztest::makeNode("Grid", dztest::makeGrid(1, 1)));
    DzLegacyBinding legacy;
    legacy.setPose(DzMatrix3::translation({0, 0, 1}) * DzMatrix3::rotation(DzQuat({1, 0, 0}, 0.7f)));
    DzFacetMesh copy;
    copy.copyFrom(*node->getObject()->getCurrentShape()->getGeometry(), false, true);
    legacy.apply(copy, *node);
    EXPECT_NE(copy.getVertex(2), DzVec3(0, 1, 0));
    // applyInverse undoes the translation and rotation that apply added, bringing vertex 2 back to
    // (0,1,0).
    legacy.applyInverse(copy, *node);
    expectNear(copy.getVertex(2), {0, 1, 0});
    EXPECT_TRUE(legacy.inherits("DzLegacyBinding"));
    EXPECT_FALSE(legacy.inherits("DzSkinBinding"));
    // inherits also matches base class names, so it is true for the modifier base as well as the
    // binding's own class.
    EXPECT_TRUE(legacy.inherits("DzModifier"));
}

TEST(HostObject, WithoutGeometryThereIsNoCachedMesh) {
    DzNode node;
    node.setObject(new DzObject);
    EXPECT_EQ(node.getObject()->getCachedGeom(), nullptr);
    // setObject links the object back to its node.
    EXPECT_EQ(node.getObject()->getNode(), &node);
}

TEST(HostApp, LogKeepsItsLines) {
    ASSERT_NE(dzApp, nullptr);
    // The log is cleared first so that lines from other tests are not counted.
    dzApp->clearLog();
    dzApp->log("one");
    dzApp->log("two");
    EXPECT_EQ(dzApp->getLogLines(), QStringList({"one", "two"}));
}
