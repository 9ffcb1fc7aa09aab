/*
 * Checks how a node's transform and the scene's modifiers shape the geometry cached on its object,
 * and how the scene holds its nodes. Each test starts and ends with the global scene cleared, and
 * the fixture also removes and deletes any world-space modifier still registered. Vertices of the
 * evaluated geometry are read through cached(), which expects a facet mesh. As traced in the
 * tests, a modelled vertex is moved by the object's modifiers, turned and scaled about the node's
 * origin by its world transform, and then changed by the world-space modifiers.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <memory>

#include "dzapp.h"
#include "dzexpect.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dzmatrix3.h"
#include "dzmodifier.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "dzshape.h"
#include "host_test_modifiers.h"

namespace {

using dztest::expectNear;
using hosttest::ShiftModifier;

// A world-space modifier: scales every coordinate.
class ScaleModifier : public ShiftModifier {
public:
    // The base is built with a default shift, so only the scaling in apply acts. m_s is public so
    // a test can change the factor and then call change().
    explicit ScaleModifier(float s) : ShiftModifier({}), m_s(s) {}
    // Scales every component of every vertex in place, ignores the node, and returns 0 in every
    // case.
    int apply(DzVertexMesh& mesh, DzNode&) override {
        auto v = mesh.getVerticesPtr();
        for (int i = 0; i < mesh.getNumVertices(); ++i)
            for (int k = 0; k < 3; ++k) v[i][k] *= m_s;
        return 0;
    }
    float m_s;
};

// Vertex i of the object's evaluated geometry. The cast assumes that geometry is a facet mesh, as
// makeGrid's meshes are here.
DzVec3 cached(DzNode& node, int i) {
    return static_cast<DzFacetMesh*>(node.getObject()->getCachedGeom())->getVertex(i);
}

struct SceneTransforms : ::testing::Test {
    void SetUp() override {
        scene = dzScene;
        scene->clear();
    }
    void TearDown() override {
        scene->clear();
        // Runs after clear(). Each pass pulls the first world-space modifier still registered and
        // deletes it, until none are left, so one test's modifier never reaches the next.
        while (scene->getNumWSModifiers() > 0) {
            DzModifierIterator it = scene->wsModifierListIterator();
            DzModifier* m = it.next();
            scene->removeWSModifier(m);
            delete m;
        }
    }
    DzScene* scene = nullptr;
};

}  // namespace

TEST_F(SceneTransforms, TheNodeTurnsAndScalesAboutItsOrigin) {
    // Held by unique_ptr and never added to the scene, so the transform is read straight from the
    // node.
    std::unique_ptr<DzNode> node(dztest::makeNode("N", dztest::makeGrid(1, 1)));
    EXPECT_EQ(node->getWSPos(), DzVec3(0, 0, 0));
    node->setOrigin({1, 0, 0});
    node->setLocalPos({0, 0, 5});
    node->setLocalRot(DzQuat({0, 0, 1}, float(M_PI / 2)));
    node->setLocalScale({2, 2, 2});
    // The world position is origin plus local position: (1, 0, 0) + (0, 0, 5).
    EXPECT_EQ(node->getWSPos(), DzVec3(1, 0, 5));
    // A point one unit right of the origin: scaled to two, turned onto +Y, then moved to origin + position.
    DzVec3 const local = DzVec3(2, 0, 0) - node->getOrigin();
    expectNear(node->getWSTransform().multPnt(local), {1, 2, 5});
    DzVec3 axis;
    float angle = 0;
    // getValue fills the axis and angle of the world rotation. The quarter turn about Z set above
    // comes back as π/2.
    node->getWSRot().getValue(axis, angle);
    EXPECT_NEAR(angle, M_PI / 2, 1e-6);
}

TEST_F(SceneTransforms, CachedGeometryIsInWorldSpaceAndFollowsEveryChange) {
    DzNode* node = dztest::makeNode("N", dztest::makeGrid(2, 1));  // vertex 5 at (2, 1, 0)
    scene->addNode(node);
    auto* shift = new ShiftModifier({0, 0, 1});
    node->getObject()->addModifier(shift);
    // The object's shift acts before any transform: (2, 1, 0) + (0, 0, 1) = (2, 1, 1).
    expectNear(cached(*node, 5), {2, 1, 1});

    // Counts transformChanged from here on. The origin, turn and position set below make three.
    QSignalSpy moved(node, &DzNode::transformChanged);
    node->setOrigin({2, 0, 0});  // identity transform: the geometry stays where it was modelled
    expectNear(cached(*node, 5), {2, 1, 1});
    node->setLocalRot(DzQuat({0, 0, 1}, float(M_PI)));  // half a turn about the origin (2, 0, 0)
    // (2, 1, 1) less the origin is (0, 1, 1). Half a turn about Z gives (0, -1, 1), and adding the
    // origin back gives (2, -1, 1).
    expectNear(cached(*node, 5), {2, -1, 1});
    node->setLocalPos({0, 0, 10});
    // The position is added after the turn, giving (2, -1, 11).
    expectNear(cached(*node, 5), {2, -1, 11});
    EXPECT_EQ(moved.count(), 3);
    node->setLocalPos({0, 0, 10});
    EXPECT_EQ(moved.count(), 3) << "no change, no signal";

    auto* ws = new ScaleModifier(2);
    scene->addWSModifier(ws);
    // The world-space modifier acts after the node's transform, so it scales the placed point: 2 ×
    // (2, -1, 11).
    expectNear(cached(*node, 5), {4, -2, 22});
    ws->m_s = 3;
    // change() makes the scene evaluate again with the new factor: 3 × (2, -1, 11).
    ws->change({});
    expectNear(cached(*node, 5), {6, -3, 33});
    scene->removeWSModifier(ws);
    delete ws;
    expectNear(cached(*node, 5), {2, -1, 11});
    // The shape's own geometry keeps the modelled vertex, because modifiers and transforms write
    // only the cached copy.
    EXPECT_EQ(node->getObject()->getCurrentShape()->getGeometry()->getVertex(5), DzVec3(2, 1, 0));
}

TEST_F(SceneTransforms, TheSceneOwnsItsNodesInOrder) {
    DzNode* a = dztest::makeNode("A", dztest::makeGrid(1, 1));
    DzNode* b = dztest::makeNode("B", dztest::makeGrid(1, 1));
    // c reuses the name "A", so the lookups below show which duplicate is found.
    DzNode* c = dztest::makeNode("A", dztest::makeGrid(1, 1));
    QSignalSpy added(scene, &DzScene::nodeAdded);
    scene->addNode(a);
    scene->addNode(b);
    scene->addNode(c);
    EXPECT_EQ(added.count(), 3);
    // With two nodes named "A", findNode returns the first one added. The lookup is
    // case-sensitive, so "a" finds nothing.
    EXPECT_EQ(scene->findNode("A"), a);
    EXPECT_EQ(scene->findNode("B"), b);
    EXPECT_EQ(scene->findNode("a"), nullptr);
    DzNodeIterator it = scene->nodeListIterator();
    EXPECT_EQ(it.next(), a);
    EXPECT_EQ(it.next(), b);
    EXPECT_EQ(it.next(), c);
    EXPECT_FALSE(it.hasNext());

    // removeNode is true only for a node the scene holds, so a second removal of a reports false.
    // After it, c is the only "A" left.
    EXPECT_TRUE(scene->removeNode(a));
    EXPECT_FALSE(scene->removeNode(a));
    EXPECT_EQ(scene->findNode("A"), c);
    delete b;  // deleted elsewhere: it leaves the list
    EXPECT_EQ(scene->getNumNodes(), 1);
    EXPECT_EQ(scene->getNode(0), c);
}

// Large meshes are evaluated on the host's workers (also run under ThreadSanitizer): the result must be the
// serial arithmetic's, bit for bit, in every chunk.
TEST_F(SceneTransforms, ALargeMeshIsEvaluatedOnTheWorkersBitForBit) {
    DzNode* node = dztest::makeNode("Big", dztest::makeGrid(500, 400, 0.01f));  // 200,901 vertices
    scene->addNode(node);
    node->getObject()->addModifier(new ShiftModifier({0.25f, 0, 0}));
    node->setOrigin({1, 0.5f, 0});
    node->setLocalPos({0, 0, 3});
    node->setLocalRot(DzQuat({0.3f, 0.4f, 0.866f}, 0.7f));
    node->setLocalScale({1.5f, 1.5f, 1.5f});
    // base is the shape's unmodified geometry. ws and origin are read once, after all the
    // transform setters have run.
    auto const* base = static_cast<DzFacetMesh const*>(node->getObject()->getCurrentShape()->getGeometry());
    DzMatrix3 const ws = node->getWSTransform();
    DzVec3 const origin = node->getOrigin();
    auto const* evaluated = static_cast<DzFacetMesh*>(node->getObject()->getCachedGeom());
    ASSERT_EQ(evaluated->getNumVertices(), base->getNumVertices());
    int differing = 0;
    // Rebuilds each expected vertex in float arithmetic, in the order the evaluated mesh is
    // compared against: the origin is taken off, the 0.25 shift is added, and then the world
    // transform is applied.
    for (int i = 0; i < base->getNumVertices(); ++i) {
        DzVec3 p = base->getVertex(i);
        p.m_x -= origin.m_x;
        p.m_y -= origin.m_y;
        p.m_z -= origin.m_z;
        p.m_x += 0.25f;
        DzVec3 const expected = ws.multPnt(p);
        DzVec3 const got = evaluated->getVertex(i);
        // Exact equality, not a tolerance. Any vertex computed differently on a worker adds to one
        // count instead of raising a failure per vertex.
        if (!(got.m_x == expected.m_x && got.m_y == expected.m_y && got.m_z == expected.m_z))
            ++differing;
    }
    EXPECT_EQ(differing, 0);
}
