// The selection: its sets, the pick changes, select all, grow and shrink, the host's face selection both
// ways, subdivided cages, the selection normal, snapshots and the highlight drawing.
#include <gtest/gtest.h>

#include <qopengl.h>

#include <memory>
#include <set>
#include <vector>

#include "dzapp.h"
#include "dzfacegroup.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dzglcontext.h"
#include "dzimagecompare.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "dzshape.h"
#include "dztempsettings.h"
#include "hv_base.h"
#include "hv_worldmesh.h"
#include "pf_modifier.h"
#include "pf_selection.h"
#include "pf_settings.h"
#include "pf_test_support.h"
#include "pf_tool.h"

namespace {

using Set = std::set<int>;

// Takes any set that binds to a std::set<int> reference, as the selection's sets do, and returns a
// plain copy, so that EXPECT_EQ compares it with a Set literal and prints both sides the same way
// on failure.
Set asSet(std::set<int> const& s) {
    return s;
}

// The node must have an object, since the result of getObject() is used without a check.
DzShape* shapeOf(DzNode* node) {
    return node->getObject()->getCurrentShape();
}

// Returns the geometry of the current shape. The tests read facet, edge and vertex indices from
// it, and these are the indices the selection stores.
DzFacetMesh* baseOf(DzNode* node) {
    return shapeOf(node)->getGeometry();
}

using pftest::addNode;
using pftest::makeUpFacingQuad;

// A 3 x 3 grid of unit quads on the XY plane (16 vertices, 24 edges, facet 4 in the middle) in the scene,
// with a selection on it; the options at their defaults (faces, radius 50, smooth curve, Ctrl adds, Alt
// removes).
class PfSelectionTest : public pftest::PfNodeSelectionTest {
protected:
    // The grid numbers vertices row by row from the bottom left, so vertex y * 4 + x sits at (x,
    // y), and facets row by row as row * 3 + column. For example, facet 0 has vertices {0, 1, 4,
    // 5}, and vertex 5 is at (1, 1).
    void SetUp() override { selectOn(dztest::makeNode("grid", dztest::makeGrid(3, 3))); }

    // Writes the shared settings object. selectAllOrThrow, growOrShrinkSelectionOrThrow and the
    // drawing follow this type, not the type passed to handleSelection.
    void setType(PfSelectionType type) { PfSettings::Get()->m_eSelectionType = type; }
};

}  // namespace

// selectExactlyOne and unselectOne return whether the set changed. selectAdditional ignores an
// index that is already in the set. toggle flips membership, so toggling 7 twice leaves only 8.
TEST(PfSelectSetBase, Operations) {
    PfSelectSetBase set;
    EXPECT_TRUE(set.selectExactlyOne(3));
    EXPECT_FALSE(set.selectExactlyOne(3));  // already exactly {3}
    set.selectAdditional(5);
    set.selectAdditional(5);
    EXPECT_EQ(asSet(set), (Set{3, 5}));
    EXPECT_TRUE(set.selectExactlyOne(3));  // {3, 5} is not exactly {3}
    EXPECT_EQ(asSet(set), (Set{3}));
    EXPECT_TRUE(set.unselectOne(3));
    EXPECT_FALSE(set.unselectOne(3));
    set.toggle(7);
    set.toggle(8);
    set.toggle(7);
    EXPECT_EQ(asSet(set), (Set{8}));
    set.unselectAll();
    EXPECT_TRUE(set.empty());
}

// Creating a selection looks the modifier up by its object name and adds one only when it is
// missing, so two selections still leave one modifier on the object.
TEST_F(PfSelectionTest, FindsOrInsertsTheModifierAndListensForTheTool) {
    ASSERT_TRUE(selection->getModifier());
    EXPECT_EQ(selection->getModifier()->objectName(), "HV_PullformModifier");
    EXPECT_EQ(node->getObject()->findModifier("HV_PullformModifier"), selection->getModifier());
    // A second selection finds the same modifier.
    auto second = PfSelection::Create(&tool, node);
    EXPECT_EQ(second->getModifier(), selection->getModifier());
    EXPECT_EQ(node->getObject()->getNumModifiers(), 1);

    // This disconnect succeeds only if creating a selection connected the node's transform signal
    // to the tool's slot.
    EXPECT_TRUE(QObject::disconnect(node, &DzNode::transformChanged, &tool,
                                    &PfTool::slotSelectedNodeTransformChanged));
    second.reset();
    selection.reset();
    // Destroyed, the selections leave no connection behind.
    EXPECT_FALSE(QObject::disconnect(node, &DzNode::transformChanged, &tool,
                                     &PfTool::slotSelectedNodeTransformChanged));
}

// A node with no object gets no modifier. Select all then runs without throwing and leaves nothing
// selected, and drawing emits no vertices.
TEST_F(PfSelectionTest, NodeWithoutObjectHasNoModifierAndSelectsNothing) {
    DzNode* empty = new DzNode;
    dzScene->addNode(empty);
    auto s = PfSelection::Create(&tool, empty);
    EXPECT_FALSE(s->getModifier());
    s->selectAllOrThrow(*PfSettings::Get(), true);
    EXPECT_TRUE(s->getSelectedFacets().empty());
    EXPECT_EQ(s->drawSelection(), 0);
}

// How a pick changes the set: each row starts from a set and a state and picks one index.
struct HandleCase {
    char const* name;
    PfSelectionType type;
    // The picks that fill the set before the tested pick. They are made in the Selecting state
    // with no key, which adds each index.
    Set before;
    // The state in effect when the tested pick is made. DragFinished and Idle both end as Idle,
    // and Selecting stays Selecting.
    PfSelection::State state;
    DzViewportMgr::ViewMouseModifier modifier;
    int index;
    // The set of the row's type after the pick. The other two sets are not checked.
    Set after;
    // The flags handleSelection returns. An empty R() means the pick was neither consumed nor
    // redrawn.
    PfMouseHandlerResult result;
    PfSelection::State stateAfter;
};

// Gives gtest a short description of a row for failure messages, in place of a byte dump of the
// struct.
void PrintTo(HandleCase const& c, std::ostream* os) {
    *os << c.name;
}

class PfHandleSelectionTest : public PfSelectionTest, public ::testing::WithParamInterface<HandleCase> {};

TEST_P(PfHandleSelectionTest, ChangesTheSetOfTheType) {
    HandleCase const& c = GetParam();
    // Fill the set of the type through picks with the add key, then put the state in place.
    selection->setState(PfSelection::State::Selecting);
    for (int i : c.before) selection->handleSelection(c.type, i, DzViewportMgr::NoModifier);
    selection->setState(c.state);
    PfMouseHandlerResult const result = selection->handleSelection(c.type, c.index, c.modifier);
    // Each getter is cast to the same std::set<int> reference so that all branches of the
    // conditional have one type. Any type other than Vertex or Edge reads the facets.
    Set const& actual =
        c.type == PfSelectionType::Vertex ? static_cast<Set const&>(selection->getSelectedVertices())
        : c.type == PfSelectionType::Edge ? static_cast<Set const&>(selection->getSelectedEdges())
                                          : static_cast<Set const&>(selection->getSelectedFacets());
    EXPECT_EQ(actual, c.after);
    // Both sides are turned into int, so the flag sets are compared and printed as plain numbers.
    EXPECT_EQ(int(result), int(c.result));
    EXPECT_EQ(selection->getState(), c.stateAfter);
}

using VM = DzViewportMgr;
using R = PfMouseHandlerResultFlag;
// The rows show these rules. A plain click replaces the set, but clicking the only selected face
// after a drag reports just Redraw | Consumed. Ctrl adds and Alt removes, and Alt still reports
// FacetsChanged when the index was not selected. Shift, or more than one key, changes nothing and
// returns no flags. The changed-set flag follows the type, and DragFinished always ends as Idle.
INSTANTIATE_TEST_SUITE_P(Cases, PfHandleSelectionTest,
                         ::testing::Values(HandleCase{"PlainClickOnTheOnlySelectedFace",
                                                      PfSelectionType::Face,
                                                      {4},
                                                      PfSelection::State::DragFinished,
                                                      VM::NoModifier,
                                                      4,
                                                      {4},
                                                      R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle},
                                           HandleCase{"PlainClickReplaces",
                                                      PfSelectionType::Face,
                                                      {1, 4},
                                                      PfSelection::State::Idle,
                                                      VM::NoModifier,
                                                      4,
                                                      {4},
                                                      R::FacetsChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle},
                                           HandleCase{"PaintingAdds",
                                                      PfSelectionType::Face,
                                                      {1},
                                                      PfSelection::State::Selecting,
                                                      VM::NoModifier,
                                                      4,
                                                      {1, 4},
                                                      R::FacetsChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Selecting},
                                           HandleCase{"AddKey",
                                                      PfSelectionType::Face,
                                                      {1},
                                                      PfSelection::State::Idle,
                                                      VM::CtrlModifier,
                                                      4,
                                                      {1, 4},
                                                      R::FacetsChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle},
                                           HandleCase{"RemoveKey",
                                                      PfSelectionType::Face,
                                                      {1, 4},
                                                      PfSelection::State::DragFinished,
                                                      VM::AltModifier,
                                                      4,
                                                      {1},
                                                      R::FacetsChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle},
                                           HandleCase{"RemoveKeyOnUnselectedStillReports",
                                                      PfSelectionType::Face,
                                                      {1},
                                                      PfSelection::State::Idle,
                                                      VM::AltModifier,
                                                      4,
                                                      {1},
                                                      R::FacetsChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle},
                                           HandleCase{"OtherKeyChangesNothing",
                                                      PfSelectionType::Face,
                                                      {1},
                                                      PfSelection::State::DragFinished,
                                                      VM::ShiftModifier,
                                                      4,
                                                      {1},
                                                      R(),
                                                      PfSelection::State::Idle},
                                           HandleCase{"TwoKeysChangeNothing",
                                                      PfSelectionType::Face,
                                                      {1},
                                                      PfSelection::State::Idle,
                                                      VM::MultipleModifiers,
                                                      4,
                                                      {1},
                                                      R(),
                                                      PfSelection::State::Idle},
                                           HandleCase{"Edges",
                                                      PfSelectionType::Edge,
                                                      {},
                                                      PfSelection::State::Idle,
                                                      VM::NoModifier,
                                                      7,
                                                      {7},
                                                      R::EdgesChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle},
                                           HandleCase{"Vertices",
                                                      PfSelectionType::Vertex,
                                                      {2},
                                                      PfSelection::State::Idle,
                                                      VM::CtrlModifier,
                                                      9,
                                                      {2, 9},
                                                      R::VerticesChanged | R::Redraw | R::Consumed,
                                                      PfSelection::State::Idle}),
                         [](::testing::TestParamInfo<HandleCase> const& info) {
                             // The row name becomes the test's name suffix, so each name must be
                             // unique and made only of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

// The remove key is set to Ctrl as well, so Ctrl matches both keys. The pick of face 4 is expected
// to add it, giving {1, 4}, not to remove it.
TEST_F(PfSelectionTest, AddKeyWinsWhenBothKeysAreTheSame) {
    PfSettings::Get()->m_kmRemoveFromSelection.set(HvKeyboardModifier::Ctrl);
    selection->handleSelection(PfSelectionType::Face, 1, VM::NoModifier);
    selection->handleSelection(PfSelectionType::Face, 4, VM::CtrlModifier);
    EXPECT_EQ(asSet(selection->getSelectedFacets()), (Set{1, 4}));
}

// A value outside the named types still moves DragFinished to Idle, but it changes no set and
// returns no flags.
TEST_F(PfSelectionTest, UnknownTypeChangesNothing) {
    selection->setState(PfSelection::State::DragFinished);
    EXPECT_EQ(int(selection->handleSelection(PfSelectionType(3), 1, VM::NoModifier)), 0);
    EXPECT_EQ(selection->getState(), PfSelection::State::Idle);
}

// After the facet change, vertices and edges are derived from the facets. Facet 0 gives vertices
// {0, 1, 4, 5} and the four edges the mesh lists for that facet. The update also marks the tool's
// stats as pending.
TEST_F(PfSelectionTest, FacesGiveTheirEdgesAndVertices) {
    selection->handleSelection(PfSelectionType::Face, 0, VM::NoModifier);
    selection->updateAfterSelectionChangeOrThrow(PfMouseHandlerResultFlag::FacetsChanged);
    EXPECT_EQ(asSet(selection->getSelectedVertices()), (Set{0, 1, 4, 5}));
    DzFacet const& f = baseOf(node)->getFacet(0);
    EXPECT_EQ(asSet(selection->getSelectedEdges()),
              (Set{f.m_edges[0], f.m_edges[1], f.m_edges[2], f.m_edges[3]}));
    EXPECT_TRUE(tool.isToolSettingsStatsUpdatePending());
}

// Counts for the grid: 9 facets and 16 vertices. There are 24 edges, which is 4 rows of 3
// horizontal edges plus 4 columns of 3 vertical ones. Deselecting in face mode empties both the
// facet and the vertex sets.
TEST_F(PfSelectionTest, SelectAllAndClearByType) {
    PfSettings const& s = *PfSettings::Get();
    setType(PfSelectionType::Face);
    selection->selectAllOrThrow(s, true);
    EXPECT_EQ(selection->getSelectedFacets().size(), 9u);
    EXPECT_EQ(selection->getSelectedVertices().size(), 16u);
    EXPECT_EQ(selection->getSelectedEdges().size(), 24u);
    selection->selectAllOrThrow(s, false);
    EXPECT_TRUE(selection->getSelectedFacets().empty());
    EXPECT_TRUE(selection->getSelectedVertices().empty());

    // Every vertex on an edge: here, all of them.
    setType(PfSelectionType::Edge);
    // In edge mode the vertices are those at the ends of selected edges. Facets stay empty because
    // the face deselect above cleared them.
    selection->selectAllOrThrow(s, true);
    EXPECT_EQ(selection->getSelectedEdges().size(), 24u);
    EXPECT_EQ(selection->getSelectedVertices().size(), 16u);
    EXPECT_TRUE(selection->getSelectedFacets().empty());

    setType(PfSelectionType::Vertex);
    selection->selectAllOrThrow(s, false);
    EXPECT_TRUE(selection->getSelectedVertices().empty());
    selection->selectAllOrThrow(s, true);
    EXPECT_EQ(selection->getSelectedVertices().size(), 16u);
}

// The single quad keeps vertices 0 to 3, and the added vertex 4 belongs to no facet. Selecting
// every edge must therefore leave vertex 4 out.
TEST_F(PfSelectionTest, SelectAllEdgesLeavesLooseVerticesOut) {
    DzFacetMesh* mesh = dztest::makeGrid(1, 1);
    mesh->addVertex(DzVec3(5, 5, 0));  // on no facet, so on no edge
    mesh->finalize();
    DzNode* loose = addNode("loose", mesh);
    auto s = PfSelection::Create(&tool, loose);
    setType(PfSelectionType::Edge);
    s->selectAllOrThrow(*PfSettings::Get(), true);
    EXPECT_EQ(asSet(s->getSelectedVertices()), (Set{0, 1, 2, 3}));
}

TEST_F(PfSelectionTest, GrowAndShrinkFollowTheHostRule) {
    PfSettings const& s = *PfSettings::Get();
    // Growing adds every facet that shares a vertex with the selection. Facet 4 touches facet 0
    // only at vertex 5 and is still added. The 2 x 2 block {0, 1, 3, 4} has 3 x 3 = 9 vertices.
    selection->handleSelection(PfSelectionType::Face, 0, VM::NoModifier);
    selection->growOrShrinkSelectionOrThrow(s, true);
    EXPECT_EQ(asSet(selection->getSelectedFacets()), (Set{0, 1, 3, 4}));
    EXPECT_EQ(selection->getSelectedVertices().size(), 9u);
    // The host's facet selection now holds the same faces.
    EXPECT_EQ(baseOf(node)->getNumSelectedFacets(), 4);
    // Shrinking the block {0, 1, 3, 4} gives back {0}, and the vertices are derived again from
    // that single facet.
    selection->growOrShrinkSelectionOrThrow(s, false);
    EXPECT_EQ(asSet(selection->getSelectedFacets()), (Set{0}));
    EXPECT_EQ(asSet(selection->getSelectedVertices()), (Set{0, 1, 4, 5}));
    // Shrunk to nothing, nothing is left selected.
    selection->handleSelection(PfSelectionType::Face, 4, VM::NoModifier);
    // The plain click left only facet 4 selected, and shrinking a single facet leaves nothing. The
    // derived vertices are cleared along with the facets.
    selection->growOrShrinkSelectionOrThrow(s, false);
    EXPECT_TRUE(selection->getSelectedFacets().empty());
    EXPECT_TRUE(selection->getSelectedVertices().empty());
}

// Edge and vertex modes are rejected with an HvException carrying this exact message. A call that
// returns without throwing is recorded as a failure.
TEST_F(PfSelectionTest, GrowAndShrinkOnlyInFaceMode) {
    for (PfSelectionType type : {PfSelectionType::Edge, PfSelectionType::Vertex}) {
        setType(type);
        try {
            selection->growOrShrinkSelectionOrThrow(*PfSettings::Get(), true);
            ADD_FAILURE() << "no exception";
        } catch (HvException const& e) {
            EXPECT_STREQ(
                e.what(),
                "Growing and shrinking selections is currently only supported in face selection mode.");
        }
    }
}

TEST_F(PfSelectionTest, HostFaceSelectionBothWays) {
    DzFaceGroup group;
    group.addIndex(2);
    group.addIndex(7);
    baseOf(node)->selectFacets(&group);
    // The host's selected facets 2 and 7 are read in. Facet 2 has vertices {2, 3, 6, 7} and facet
    // 7 has {9, 10, 13, 14}, which share none, so 8 vertices are selected.
    selection->copyFaceSelectionsFromMesh(*PfSettings::Get());
    EXPECT_EQ(asSet(selection->getSelectedFacets()), (Set{2, 7}));
    EXPECT_EQ(selection->getSelectedVertices().size(), 8u);

    selection->handleSelection(PfSelectionType::Face, 5, VM::NoModifier);
    // Writing back replaces the host's selection with the current one, {5}, and returns the mesh
    // that was written.
    EXPECT_EQ(selection->copyFaceSelectionsToMesh(), baseOf(node));
    EXPECT_EQ(baseOf(node)->getNumSelectedFacets(), 1);
    EXPECT_TRUE(baseOf(node)->isFacetSelected(5));
}

TEST_F(PfSelectionTest, SubdividedPicksSelectCageFaces) {
    // With one subdivision level the 9 cage quads are refined into 36 faces. The cages map lists,
    // for each cage facet, the indices of its 4 refined faces.
    shapeOf(node)->setSubdivisionLevel(1);
    DzFacetMesh* cached = selection->getCachedGeometry();
    ASSERT_TRUE(cached && cached->isSubDivisionEnabled());
    ASSERT_EQ(cached->getNumFacets(), 36);
    std::map<int, std::vector<int>> const& cages = selection->getCachedCagesMap();
    ASSERT_EQ(cages.size(), 9u);
    std::vector<int> const& ofCentre = cages.at(4);
    ASSERT_EQ(ofCentre.size(), 4u);

    // A pick on a refined face of the centre selects the centre cage face...
    EXPECT_EQ(selection->findCageFacetIfSubd(ofCentre[2]), 4);
    // The pick passes a refined face index. The selection stores the cage facet it maps to.
    selection->handleSelection(PfSelectionType::Face, ofCentre[2], VM::NoModifier);
    EXPECT_EQ(asSet(selection->getSelectedFacets()), (Set{4}));
    // ...and the centre is drawn as its four refined faces.
    EXPECT_EQ(selection->getSelectedFacetsMaybeSubd(), Set(ofCentre.begin(), ofCentre.end()));
    // A face outside the refined mesh maps to itself.
    EXPECT_EQ(selection->findCageFacetIfSubd(1000), 1000);
}

TEST_F(PfSelectionTest, UnsubdividedFacesAreDrawnAsSelected) {
    selection->handleSelection(PfSelectionType::Face, 3, VM::NoModifier);
    // Without subdivision there is no cages map, so picks and drawing use the cage indices as they
    // are.
    EXPECT_EQ(selection->findCageFacetIfSubd(3), 3);
    EXPECT_EQ(selection->getSelectedFacetsMaybeSubd(), (Set{3}));
}

TEST_F(PfSelectionTest, SelectionNormalAndSideVector) {
    HvVec3 normal, side;
    // With an empty selection the call returns false.
    EXPECT_FALSE(selection->getSelectionNormal(normal, side));  // nothing selected

    selection->handleSelection(PfSelectionType::Face, 4, VM::NoModifier);
    selection->updateAfterSelectionChangeOrThrow(PfMouseHandlerResultFlag::FacetsChanged);
    ASSERT_TRUE(selection->getSelectionNormal(normal, side));
    // Facet 4 lies in the XY plane, so its normal is +Z. The side vector is expected to be +X.
    EXPECT_TRUE(DzVec3::equals(normal, DzVec3(0, 0, 1), 1e-6f))
        << normal.x << " " << normal.y << " " << normal.z;
    EXPECT_TRUE(DzVec3::equals(side, DzVec3(1, 0, 0), 1e-6f));

    // In vertex and edge modes the faces around the selected elements count.
    for (PfSelectionType type : {PfSelectionType::Vertex, PfSelectionType::Edge}) {
        // Switching the type does not clear the vertices derived from facet 4, namely {5, 6, 9,
        // 10}. After the invalidation, the normal comes from the facets around those vertices or
        // their edges, which still gives +Z.
        setType(type);
        selection->invalidateAffectedVertices(50, PfFalloffMode::SmoothCurve, false);
        ASSERT_TRUE(selection->getSelectionNormal(normal, side));
        EXPECT_TRUE(DzVec3::equals(normal, DzVec3(0, 0, 1), 1e-6f));
    }
}

TEST_F(PfSelectionTest, SelectionNormalIsCachedUntilInvalidated) {
    HvVec3 normal, side;
    selection->handleSelection(PfSelectionType::Face, 4, VM::NoModifier);
    // The vertex set is still empty: computed once, invalid, and so it stays until an invalidation.
    EXPECT_FALSE(selection->getSelectionNormal(normal, side));
    selection->recomputeSelectedVerticesFromFacetsOrThrow();
    // Even with the vertices now derived, the cached invalid result is still returned.
    EXPECT_FALSE(selection->getSelectionNormal(normal, side));
    // Only this invalidation, with true as the last argument, causes the next call to compute the
    // normal again and succeed.
    selection->invalidateAffectedVertices(50, PfFalloffMode::SmoothCurve, true);
    EXPECT_TRUE(selection->getSelectionNormal(normal, side));
}

TEST_F(PfSelectionTest, StraightUpNormalKeepsTheSideVector) {
    DzNode* up = addNode("up", makeUpFacingQuad());
    auto s = PfSelection::Create(&tool, up);
    s->handleSelection(PfSelectionType::Face, 0, VM::NoModifier);
    s->updateAfterSelectionChangeOrThrow(PfMouseHandlerResultFlag::FacetsChanged);
    // Both outputs start at 9 so that the test can show the call writes both of them.
    HvVec3 normal(9, 9, 9), side(9, 9, 9);
    ASSERT_TRUE(s->getSelectionNormal(normal, side));
    EXPECT_TRUE(DzVec3::equals(normal, DzVec3(0, 1, 0), 1e-6f));
    // With the normal straight up along +Y, the side vector that comes back is zero.
    EXPECT_EQ(side, HvVec3(0, 0, 0));  // the new selection's zero side vector
}

TEST_F(PfSelectionTest, RestoreOfASnapshot) {
    selection->handleSelection(PfSelectionType::Face, 0, VM::NoModifier);
    selection->handleSelection(PfSelectionType::Face, 8, VM::CtrlModifier);
    // The snapshot copies the type from the settings along with the index sets. No edge was
    // selected, so its edge set is empty.
    PfSelectionState const state(*selection);
    EXPECT_EQ(state.type, PfSelectionType::Face);
    EXPECT_EQ(state.facets, (Set{0, 8}));
    EXPECT_TRUE(state.edges.empty());
    // The allocated size is the struct plus the heap data of the sets. With a 4-byte int, two
    // facets give 8 bytes.
    EXPECT_EQ(state.allocated(), sizeof(PfSelectionState) + 8);

    selection->handleSelection(PfSelectionType::Face, 4, VM::NoModifier);
    setType(PfSelectionType::Vertex);
    // Restoring replaces the facets with {0, 8} and derives 8 vertices, {0, 1, 4, 5} and {10, 11,
    // 14, 15}. It also puts the snapshot's Face type back into the settings and marks the tool's
    // stats as pending.
    selection->restoreOrThrow(state);
    EXPECT_EQ(asSet(selection->getSelectedFacets()), (Set{0, 8}));
    EXPECT_EQ(selection->getSelectedVertices().size(), 8u);
    EXPECT_EQ(PfSettings::Get()->m_eSelectionType, PfSelectionType::Face);
    EXPECT_TRUE(tool.isToolSettingsStatsUpdatePending());
}

TEST_F(PfSelectionTest, IndicesOutsideTheMeshAreSkipped) {
    // A snapshot taken on a larger mesh, restored on this one.
    DzNode* big = addNode("big", dztest::makeGrid(10, 10));
    auto other = PfSelection::Create(&tool, big);
    // Facets 50 and 99 exist on the 10 x 10 grid but are 9 or more, so they do not fit the 3 x 3
    // grid.
    for (int f : {3, 50, 99}) other->handleSelection(PfSelectionType::Face, f, VM::CtrlModifier);
    PfSelectionState const faces(*other);
    selection->restoreOrThrow(faces);
    // Only facet 3 survives the restore, and it has vertices {4, 5, 8, 9}.
    EXPECT_EQ(asSet(selection->getSelectedVertices()), (Set{4, 5, 8, 9}));  // face 3 only

    setType(PfSelectionType::Edge);
    // Edge 500 is past the small grid's 24 edges. Edge 1 fits, and it yields its 2 end vertices.
    for (int e : {1, 500}) other->handleSelection(PfSelectionType::Edge, e, VM::CtrlModifier);
    PfSelectionState const edges(*other);
    selection->restoreOrThrow(edges);
    EXPECT_EQ(selection->getSelectedVertices().size(), 2u);
    HvVec3 normal, side;
    EXPECT_TRUE(selection->getSelectionNormal(normal, side));

    // Drawing needs a current GL context. The size is irrelevant here because only the returned
    // vertex counts are checked.
    dztest::GlContext gl;
    ASSERT_TRUE(gl.create(32, 32)) << gl.error().toStdString();
    // The count returned is the number of vertices emitted: 2 for each edge, 1 for each point and
    // 4 for each quad.
    EXPECT_EQ(selection->drawSelection(), 2);  // one edge
    setType(PfSelectionType::Vertex);
    selection->handleSelection(PfSelectionType::Vertex, 0, VM::NoModifier);
    // Vertices 16 and 1000 are outside the grid's 16 vertices, so only vertex 0 is drawn.
    for (int v : {16, 1000}) selection->handleSelection(PfSelectionType::Vertex, v, VM::CtrlModifier);
    EXPECT_EQ(selection->drawSelection(), 1);
    setType(PfSelectionType::Face);
    selection->restoreOrThrow(faces);
    EXPECT_EQ(selection->drawSelection(), 4);  // the quad of face 3
}

// The highlight drawn into a framebuffer: the grid fills 80 x 80 of 100 x 100 pixels, 20 pixels a unit.
class PfSelectionDrawTest : public PfSelectionTest {
protected:
    void SetUp() override {
        PfSelectionTest::SetUp();
        ASSERT_TRUE(gl.create(100, 100)) << gl.error().toStdString();
        // Grid coordinates -1 to 4 cover the 100 pixels in both axes, which gives 20 pixels per
        // unit.
        gl.setOrtho(-1.0, 4.0, -1.0, 4.0, -10.0, 10.0);
        gl.clear();
    }
    // The pixel at grid coordinates (x, y).
    dztest::Rgba at(float x, float y) const {
        // Worked example: grid point (1.5, 1.5) becomes pixel (50, 50), the centre of facet 4.
        return gl.pixel(int((x + 1.0f) * 20.0f), int((y + 1.0f) * 20.0f));
    }
    // A pixel counts as yellow when red equals green, red is above 50 and blue is zero.
    static bool isYellow(dztest::Rgba const& c) { return c.r > 50 && c.r == c.g && c.b == 0; }

    dztest::GlContext gl;
};

TEST_F(PfSelectionDrawTest, FacesAreFilledInYellow) {
    selection->handleSelection(PfSelectionType::Face, 4, VM::NoModifier);
    // Lighting and line polygon mode are turned on before drawing. The checks below then show that
    // the faces are still drawn filled and that both settings are restored afterwards.
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    EXPECT_EQ(selection->drawSelection(), 4);
    EXPECT_TRUE(isYellow(at(1.5f, 1.5f))) << at(1.5f, 1.5f);
    // The centres of facet 0 at (0.5, 0.5) and facet 5 at (2.5, 1.5) must keep the default colour,
    // so only facet 4 is filled.
    EXPECT_TRUE(dztest::coloursNear(at(0.5f, 0.5f), dztest::Rgba()));
    EXPECT_TRUE(dztest::coloursNear(at(2.5f, 1.5f), dztest::Rgba()));
    // The state around the drawing is put back.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    GLint modes[2] = {0, 0};
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_LINE);
    EXPECT_EQ(modes[1], GL_LINE);
    EXPECT_EQ(gl.glError(), 0u);
}

TEST_F(PfSelectionDrawTest, SubdividedFacesAreDrawnRefined) {
    shapeOf(node)->setSubdivisionLevel(1);
    // Picks come as faces of the refined mesh.
    selection->handleSelection(PfSelectionType::Face, selection->getCachedCagesMap().at(4).front(),
                               VM::NoModifier);
    ASSERT_EQ(asSet(selection->getSelectedFacets()), (Set{4}));
    // The single cage facet is drawn as its 4 refined quads, and 4 x 4 = 16 vertices are emitted.
    EXPECT_EQ(selection->drawSelection(), 16);  // four refined quads
    EXPECT_TRUE(isYellow(at(1.5f, 1.5f)));
    // A point inside facet 0, which is not selected, stays at the default colour.
    EXPECT_TRUE(dztest::coloursNear(at(0.2f, 0.2f), dztest::Rgba()));
}

TEST_F(PfSelectionDrawTest, EdgesAndVerticesAreDrawnThick) {
    setType(PfSelectionType::Edge);
    // The bottom edge of face 4: from vertex 5 (1, 1) to vertex 6 (2, 1).
    DzFacetMesh* base = baseOf(node);
    // The search compares the two ends as a set, so it finds the edge whichever way round its
    // vertices are stored.
    int bottom = -1;
    for (int e = 0; e < base->getNumEdges(); ++e)
        if (Set{base->getEdge(e).m_vertIdx[0], base->getEdge(e).m_vertIdx[1]} == Set{5, 6})
            bottom = e;
    ASSERT_GE(bottom, 0);
    selection->handleSelection(PfSelectionType::Edge, bottom, VM::NoModifier);
    // Runs the update after the edge change so that the sets derived from the new edge are in
    // place before drawing.
    selection->updateAfterSelectionChangeOrThrow(PfMouseHandlerResultFlag::EdgesChanged);
    GLfloat width = 0.0f;
    // The width is set before drawing and read back afterwards to show that drawing puts it back.
    glLineWidth(3.0f);
    EXPECT_EQ(selection->drawSelection(), 2);
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 3.0f);
    EXPECT_TRUE(isYellow(at(1.5f, 1.0f)));
    // y = 1.1 is 2 pixels above the edge, so the drawn line is wider than the 3 pixels set above.
    EXPECT_TRUE(isYellow(at(1.5f, 1.1f)));  // 10 pixels wide
    EXPECT_TRUE(dztest::coloursNear(at(1.5f, 1.5f), dztest::Rgba()));

    gl.clear();
    setType(PfSelectionType::Vertex);
    selection->handleSelection(PfSelectionType::Vertex, 0, VM::NoModifier);
    // In vertex mode, the plain pick of vertex 0 replaces the selection and is drawn as a single
    // point.
    EXPECT_EQ(selection->drawSelection(), 1);
    EXPECT_TRUE(isYellow(at(0.0f, 0.0f)));
    // (0.3, 0.3) is 6 pixels off vertex 0 in each axis, so the point covers it.
    EXPECT_TRUE(isYellow(at(0.3f, 0.3f)));  // a point of 20 pixels
    // Vertex 1 at (1, 0) is not selected and stays at the default colour.
    EXPECT_TRUE(dztest::coloursNear(at(1.0f, 0.0f), dztest::Rgba()));
}
