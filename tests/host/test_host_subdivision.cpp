#include <gtest/gtest.h>
#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefiner.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <vector>

#include "dzapp.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dzmodifier.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzshape.h"

namespace {

DzFacetMesh* makeTetrahedron() {
    auto* mesh = new DzFacetMesh;
    mesh->addVertex({1, 1, 1});
    mesh->addVertex({1, -1, -1});
    mesh->addVertex({-1, 1, -1});
    mesh->addVertex({-1, -1, 1});
    mesh->addFacet(0, 1, 2);
    mesh->addFacet(0, 3, 1);
    mesh->addFacet(0, 2, 3);
    mesh->addFacet(1, 3, 2);
    mesh->finalize();
    return mesh;
}

DzFacetMesh* cachedOf(DzNode& node) {
    return qobject_cast<DzFacetMesh*>(node.getObject()->getCachedGeom());
}
DzShape* shapeOf(DzNode& node) {
    return node.getObject()->getCurrentShape();
}

DzVec3 centroid(DzFacetMesh const& mesh, DzFacet const& f) {
    DzVec3 c;
    for (int k = 0; k < f.getNumCorners(); ++k) c += mesh.getVertex(f.m_vertIdx[k]);
    return c / float(f.getNumCorners());
}

// Adds `amount` times a fixed offset to one vertex, or to all when the index is negative.
class LiftModifier : public DzModifier {
public:
    LiftModifier(int vertex, DzVec3 offset) : m_vertex(vertex), m_offset(offset) {}
    int apply(DzVertexMesh& mesh, DzNode&) override {
        auto v = mesh.getVerticesPtr();
        for (int i = 0; i < mesh.getNumVertices(); ++i)
            if (m_vertex < 0 || i == m_vertex)
                for (int k = 0; k < 3; ++k) v[i][k] += m_amount * m_offset[k];
        return 0;
    }
    int applyInverse(DzVertexMesh&, DzNode&) override { return 0; }
    void setAmount(float amount) {
        m_amount = amount;
        emit currentValueChanged();
    }

private:
    int m_vertex;
    DzVec3 m_offset;
    float m_amount = 1.0f;
};

}  // namespace

// Counts worked out by hand from Catmull-Clark's rule (every level adds a vertex per edge and per facet and
// splits an n-cornered facet into n quads): cube V 8, E 12, F 6; 3 x 2 grid V 12, E 17, F 6; tetrahedron V 4,
// E 6, F 4; sphere(4, 6) V 20, E 42, F 12 triangles and 12 quads.
struct RefineCase {
    char const* name;
    std::function<DzFacetMesh*()> make;
    int level;
    int vertices, edges, facets;
};

void PrintTo(RefineCase const& c, std::ostream* os) {
    *os << c.name;
}

class HostSubdivisionCounts : public ::testing::TestWithParam<RefineCase> {};

TEST_P(HostSubdivisionCounts, RefinedCountsAndCageIndices) {
    RefineCase const& c = GetParam();
    std::unique_ptr<DzNode> node(dztest::makeNode("mesh", c.make()));
    DzFacetMesh const& cage = *shapeOf(*node)->getGeometry();
    shapeOf(*node)->setSubdivisionLevel(c.level);
    DzFacetMesh* refined = cachedOf(*node);
    ASSERT_TRUE(refined);
    EXPECT_TRUE(refined->isSubDivisionEnabled());
    EXPECT_EQ(refined->getNumVertices(), c.vertices);
    EXPECT_EQ(refined->getNumEdges(), c.edges);
    ASSERT_EQ(refined->getNumFacets(), c.facets);
    EXPECT_EQ(refined->getNumNormals(), c.vertices);

    // Every refined facet is a quad naming a cage facet; an n-cornered cage facet has n * 4^(level - 1) of
    // them.
    std::map<int, int> children;
    for (int i = 0; i < refined->getNumFacets(); ++i) {
        DzFacet const& f = refined->getFacet(i);
        EXPECT_TRUE(f.isQuad()) << "facet " << i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(f.m_vertIdx[k], 0);
            EXPECT_LT(f.m_vertIdx[k], c.vertices);
        }
        ASSERT_GE(f.m_cageIdx, 0) << "facet " << i;
        ASSERT_LT(f.m_cageIdx, cage.getNumFacets()) << "facet " << i;
        ++children[f.m_cageIdx];
    }
    ASSERT_EQ(int(children.size()), cage.getNumFacets());
    for (auto const& [cageFacet, count] : children)
        EXPECT_EQ(count, cage.getFacet(cageFacet).getNumCorners() << (2 * (c.level - 1)))
            << "cage " << cageFacet;

    // At level 1 each refined facet has one corner that is a cage vertex, kept at its index: a corner of its
    // cage facet.
    if (c.level == 1) {
        for (int i = 0; i < refined->getNumFacets(); ++i) {
            DzFacet const& f = refined->getFacet(i);
            DzFacet const& parent = cage.getFacet(f.m_cageIdx);
            int cageCorners = 0;
            for (int k = 0; k < 4; ++k)
                if (f.m_vertIdx[k] < cage.getNumVertices()) {
                    ++cageCorners;
                    EXPECT_NE(std::find(parent.m_vertIdx, parent.m_vertIdx + 4, f.m_vertIdx[k]),
                              parent.m_vertIdx + 4)
                        << "facet " << i;
                }
            EXPECT_EQ(cageCorners, 1) << "facet " << i;
        }
    }
    // The base geometry stays the cage.
    EXPECT_FALSE(cage.isSubDivisionEnabled());
    EXPECT_NE(&cage, refined);
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, HostSubdivisionCounts,
    ::testing::Values(RefineCase{"cube1", [] { return dztest::makeCube(1); }, 1, 26, 48, 24},
                      RefineCase{"cube2", [] { return dztest::makeCube(1); }, 2, 98, 192, 96},
                      RefineCase{"grid1", [] { return dztest::makeGrid(3, 2); }, 1, 35, 58, 24},
                      RefineCase{"grid2", [] { return dztest::makeGrid(3, 2); }, 2, 117, 212, 96},
                      RefineCase{"tetrahedron1", makeTetrahedron, 1, 14, 24, 12},
                      RefineCase{"tetrahedron2", makeTetrahedron, 2, 50, 96, 48},
                      RefineCase{"sphere1", [] { return dztest::makeSphere(4, 6); }, 1, 86, 168, 84},
                      RefineCase{"sphere2", [] { return dztest::makeSphere(4, 6); }, 2, 338, 672, 336}),
    [](auto const& info) { return std::string(info.param.name); });

// A flat, evenly spaced grid refines into the grid of half (quarter) the step: border points stay on the
// border, corners stay put. So every refined position is known, cage vertices must sit at their own indices,
// and each refined facet's centre lies in its cage facet.
TEST(HostSubdivision, GridRefinesIntoTheFinerGrid) {
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        int const nx = 3, ny = 2;
        std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(nx, ny)));
        DzFacetMesh const& cage = *shapeOf(*node)->getGeometry();
        shapeOf(*node)->setSubdivisionLevel(level);
        DzFacetMesh* refined = cachedOf(*node);
        ASSERT_TRUE(refined);
        int const parts = 1 << level;
        ASSERT_EQ(refined->getNumVertices(), (nx * parts + 1) * (ny * parts + 1));

        for (int i = 0; i < cage.getNumVertices(); ++i)
            EXPECT_TRUE(DzVec3::equals(refined->getVertex(i), cage.getVertex(i), 1e-6f))
                << "cage vertex " << i;
        std::set<std::pair<int, int>> points;
        for (int i = 0; i < refined->getNumVertices(); ++i) {
            DzVec3 p = refined->getVertex(i) * float(parts);
            int x = int(std::lround(p.m_x)), y = int(std::lround(p.m_y));
            EXPECT_NEAR(p.m_x, x, 1e-5f);
            EXPECT_NEAR(p.m_y, y, 1e-5f);
            EXPECT_EQ(p.m_z, 0.0f);
            points.insert({x, y});
        }
        EXPECT_EQ(int(points.size()), refined->getNumVertices());  // each grid point once
        for (int i = 0; i < refined->getNumFacets(); ++i) {
            DzFacet const& f = refined->getFacet(i);
            DzVec3 c = centroid(*refined, f);
            EXPECT_EQ(f.m_cageIdx, int(c.m_y) * nx + int(c.m_x)) << "facet " << i;
        }
    }
}

// A cube corner (valence 3) moves to (Q + 2R) / 3: face points Q average (1/3, 1/3, 1/3) and edge midpoints R
// (2/3, 2/3, 2/3) for the corner (1, 1, 1), so it lands at 5/9 of its place. At both levels the cage corner
// is also the refined vertex furthest out along its diagonal, and each refined facet lies on its cage face.
TEST(HostSubdivision, CubeKeepsCageVerticesAtTheirIndices) {
    for (int level : {1, 2}) {
        SCOPED_TRACE(level);
        std::unique_ptr<DzNode> node(dztest::makeNode("cube", dztest::makeCube(1, 2.0f)));
        DzFacetMesh const& cage = *shapeOf(*node)->getGeometry();
        shapeOf(*node)->setSubdivisionLevel(level);
        DzFacetMesh* refined = cachedOf(*node);
        ASSERT_TRUE(refined);
        for (int i = 0; i < cage.getNumVertices(); ++i) {
            DzVec3 corner = cage.getVertex(i);
            if (level == 1) {
                EXPECT_TRUE(DzVec3::equals(refined->getVertex(i), corner * (5.0f / 9.0f), 1e-6f))
                    << "corner " << i;
            }
            int furthest = 0;
            for (int j = 1; j < refined->getNumVertices(); ++j)
                if (refined->getVertex(j).dot(corner) > refined->getVertex(furthest).dot(corner))
                    furthest = j;
            EXPECT_EQ(furthest, i);
        }
        for (int i = 0; i < refined->getNumFacets(); ++i) {
            DzVec3 c = centroid(*refined, refined->getFacet(i));
            int best = 0;
            for (int f = 1; f < cage.getNumFacets(); ++f)
                if (c.dot(centroid(cage, cage.getFacet(f))) > c.dot(centroid(cage, cage.getFacet(best))))
                    best = f;
            EXPECT_EQ(refined->getFacet(i).m_cageIdx, best) << "facet " << i;
        }
    }
}

// A drag re-evaluates at every mouse move: the refinement is built once for the topology and only the
// positions are interpolated again, giving what a fresh refinement of the moved cage gives.
TEST(HostSubdivision, RefinementIsReusedAcrossEvaluations) {
    int const lifted = 5;  // an inner vertex of the 3 x 2 grid
    std::unique_ptr<DzNode> edited(dztest::makeNode("edited", dztest::makeGrid(3, 2)));
    auto* lift = new LiftModifier(lifted, {0, 0, 1});
    edited->getObject()->addModifier(lift);
    DzShape* shape = shapeOf(*edited);
    shape->setSubdivisionLevel(2);
    DzFacetMesh* first = cachedOf(*edited);
    ASSERT_TRUE(first);
    DzFacet const* facets = first->getFacetsPtr();
    EXPECT_EQ(shape->getSubdivisionBuildCount(), 1);

    for (float amount : {0.5f, -2.0f, 3.25f}) {
        SCOPED_TRACE(amount);
        lift->setAmount(amount);
        EXPECT_FALSE(edited->getObject()->isCacheValid());
        DzFacetMesh* refined = cachedOf(*edited);
        ASSERT_TRUE(refined);
        EXPECT_EQ(shape->getSubdivisionBuildCount(), 1);
        EXPECT_EQ(refined->getFacetsPtr(), facets);  // the refined facets are shared, not rebuilt

        DzFacetMesh* moved = dztest::makeGrid(3, 2);
        moved->setVertex(lifted, moved->getVertex(lifted) + DzVec3(0, 0, amount));
        std::unique_ptr<DzNode> fresh(dztest::makeNode("fresh", moved));
        shapeOf(*fresh)->setSubdivisionLevel(2);
        DzFacetMesh* expected = cachedOf(*fresh);
        ASSERT_EQ(refined->getNumVertices(), expected->getNumVertices());
        float highest = 0;
        for (int i = 0; i < refined->getNumVertices(); ++i) {
            EXPECT_TRUE(DzVec3::equals(refined->getVertex(i), expected->getVertex(i), 1e-6f))
                << "vertex " << i;
            highest = std::max(highest, std::fabs(refined->getVertex(i).m_z));
        }
        EXPECT_GT(highest, 0.1f * std::fabs(amount));
    }

    // A new topology or level builds a new refinement.
    shape->setGeometry(dztest::makeGrid(2, 2));
    EXPECT_EQ(cachedOf(*edited)->getNumVertices(), 9 * 9);
    EXPECT_EQ(shape->getSubdivisionBuildCount(), 2);
    shape->setSubdivisionLevel(1);
    EXPECT_EQ(cachedOf(*edited)->getNumVertices(), 5 * 5);
    EXPECT_EQ(shape->getSubdivisionBuildCount(), 3);
}

TEST(HostSubdivision, LevelZeroShowsTheCage) {
    std::unique_ptr<DzNode> node(dztest::makeNode("cube", dztest::makeCube(1)));
    DzShape* shape = shapeOf(*node);
    EXPECT_EQ(shape->getSubdivisionLevel(), 0);
    DzFacetMesh* cached = cachedOf(*node);
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->isSubDivisionEnabled());
    EXPECT_EQ(cached->getNumFacets(), 6);
    EXPECT_EQ(cached->getFacet(0).m_cageIdx, -1);

    shape->setSubdivisionLevel(1);
    EXPECT_FALSE(node->getObject()->isCacheValid());
    EXPECT_TRUE(cachedOf(*node)->isSubDivisionEnabled());
    shape->setSubdivisionLevel(0);
    cached = cachedOf(*node);
    EXPECT_FALSE(cached->isSubDivisionEnabled());
    EXPECT_EQ(cached->getNumVertices(), 8);
    EXPECT_EQ(cached->getNumFacets(), 6);
    // The base geometry never changed.
    DzFacetMesh const& base = *shape->getGeometry();
    EXPECT_EQ(base.getNumVertices(), 8);
    EXPECT_EQ(base.getNumFacets(), 6);
    EXPECT_FALSE(base.isSubDivisionEnabled());

    shape->setSubdivisionLevel(-3);
    EXPECT_EQ(shape->getSubdivisionLevel(), 0);
    shape->setSubdivisionLevel(99);
    EXPECT_EQ(shape->getSubdivisionLevel(), DzShape::MaxSubdivisionLevel);
}

// Refined facets carry their cage facet's flags: hidden geometry stays hidden, the host's selection shows.
TEST(HostSubdivision, RefinedFacetsInheritCageFlags) {
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(3, 2)));
    DzShape* shape = shapeOf(*node);
    unsigned char* flags = shape->getGeometry()->getFacetFlagsPtr();
    flags[2] = DZ_FACET_HIDDEN;
    flags[4] = DZ_FACET_SELECTED;
    shape->setSubdivisionLevel(2);
    DzFacetMesh* refined = cachedOf(*node);
    ASSERT_TRUE(refined);
    unsigned char const expected[6] = {0, 0, DZ_FACET_HIDDEN, 0, DZ_FACET_SELECTED, 0};
    for (int i = 0; i < refined->getNumFacets(); ++i)
        EXPECT_EQ(refined->getFacetFlagsPtr()[i], expected[refined->getFacet(i).m_cageIdx]) << "facet " << i;
}

TEST(HostSubdivision, BrokenCageIsShownUnrefinedWithAMessage) {
    auto* mesh = dztest::makeGrid(1, 1);
    mesh->addFacet(0, 1, 7);  // vertex 7 does not exist
    std::unique_ptr<DzNode> node(dztest::makeNode("broken", mesh));
    DzShape* shape = shapeOf(*node);
    shape->setObjectName("broken_shape");
    dzApp->clearLog();
    shape->setSubdivisionLevel(1);
    DzFacetMesh* cached = cachedOf(*node);
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->isSubDivisionEnabled());
    EXPECT_EQ(cached->getNumFacets(), 2);
    ASSERT_EQ(dzApp->getLogLines().size(), 1);
    EXPECT_EQ(dzApp->getLogLines().front(),
              "Subdivision level 1 is not applied to \"broken_shape\": facet 1 names vertex 7, outside the 4 "
              "vertices");
    // The same topology is not tried again at the next evaluation.
    node->getObject()->invalidateCache();
    cachedOf(*node);
    EXPECT_EQ(dzApp->getLogLines().size(), 1);
    EXPECT_EQ(shape->getSubdivisionBuildCount(), 1);
}

namespace {

// Sets an environment variable for the scope and restores what it was.
class ScopedEnv {
public:
    ScopedEnv(char const* name, QByteArray const& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    char const* m_name;
    bool m_had;
    QByteArray m_old;
};

// The application's notices while it lives.
struct NoticeCatcher {
    NoticeCatcher() {
        m_connection =
            QObject::connect(dzApp, &DzApp::noticed, [this](QString const& text) { notices << text; });
    }
    ~NoticeCatcher() { QObject::disconnect(m_connection); }
    QStringList notices;

private:
    QMetaObject::Connection m_connection;
};

// OpenSubdiv's stencil table from the cage, the refinement's textbook form: every refined vertex as weights
// of cage vertices.
std::vector<float> stencilRefinement(DzFacetMesh const& cage, int level, std::vector<int>* facetCorners) {
    namespace Far = OpenSubdiv::Far;
    namespace Sdc = OpenSubdiv::Sdc;
    std::vector<int> sizes, indices;
    for (int i = 0; i < cage.getNumFacets(); ++i) {
        DzFacet const& f = cage.getFacet(i);
        sizes.push_back(f.getNumCorners());
        indices.insert(indices.end(), f.m_vertIdx, f.m_vertIdx + f.getNumCorners());
    }
    Far::TopologyDescriptor desc;
    desc.numVertices = cage.getNumVertices();
    desc.numFaces = cage.getNumFacets();
    desc.numVertsPerFace = sizes.data();
    desc.vertIndicesPerFace = indices.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));
    Far::StencilTableFactoryReal<float>::Options stencilOptions;
    stencilOptions.generateIntermediateLevels = false;
    stencilOptions.maxLevel = unsigned(level);
    std::unique_ptr<Far::StencilTableReal<float> const> stencils(
        Far::StencilTableFactoryReal<float>::Create(*refiner, stencilOptions));
    std::vector<float> positions;
    for (int i = 0; i < stencils->GetNumStencils(); ++i) {
        auto const stencil = stencils->GetStencil(i);
        float p[3] = {0, 0, 0};
        for (int j = 0; j < stencil.GetSize(); ++j)
            for (int k = 0; k < 3; ++k)
                p[k] += stencil.GetWeights()[j] * cage.getVerticesPtr()[stencil.GetVertexIndices()[j]][k];
        positions.insert(positions.end(), p, p + 3);
    }
    Far::TopologyLevel const& last = refiner->GetLevel(level);
    for (int f = 0; f < last.GetNumFaces(); ++f)
        for (int v : last.GetFaceVertices(f)) facetCorners->push_back(v);
    return positions;
}

}  // namespace

// An uneven 100 x 100 grid of 0.01 steps: large enough for a level's points to be split over the workers.
DzFacetMesh* makeUnevenGrid() {
    DzFacetMesh* grid = dztest::makeGrid(100, 100, 0.01f);
    for (int i = 0; i < grid->getNumVertices(); ++i)
        grid->setVertex(
            i, grid->getVertex(i) + DzVec3(0.003f * std::sin(i * 12.9898f), 0.003f * std::cos(i * 78.233f),
                                           0.01f * std::sin(i * 0.37f)));
    return grid;
}

// The refinement is interpolated level by level, yet gives the positions of a stencil table from the cage (to
// float rounding) and the same vertex and facet numbering, at every level.
TEST(HostSubdivision, MatchesOpenSubdivsStencilsFromTheCage) {
    struct Case {
        std::function<DzFacetMesh*()> make;
        int level;
    };
    std::vector<Case> cases;
    for (int level = 1; level <= DzShape::MaxSubdivisionLevel; ++level)
        cases.push_back({[] { return dztest::makeSphere(6, 8); }, level});
    cases.push_back({makeUnevenGrid, 2});
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level);
        std::unique_ptr<DzNode> node(dztest::makeNode("mesh", c.make()));
        node->getObject()->addModifier(new LiftModifier(3, {0.2f, -0.4f, 0.7f}));
        shapeOf(*node)->setSubdivisionLevel(c.level);
        DzFacetMesh* refined = cachedOf(*node);
        ASSERT_TRUE(refined);
        EXPECT_EQ(shapeOf(*node)->getAppliedSubdivisionLevel(), c.level);

        DzFacetMesh cage;
        cage.copyFrom(*shapeOf(*node)->getGeometry(), false, true);
        cage.setVertex(3, cage.getVertex(3) + DzVec3(0.2f, -0.4f, 0.7f));
        std::vector<int> corners;
        std::vector<float> const expected = stencilRefinement(cage, c.level, &corners);
        ASSERT_EQ(size_t(refined->getNumVertices()) * 3, expected.size());
        for (int i = 0; i < refined->getNumVertices(); ++i)
            ASSERT_TRUE(DzVec3::equals(refined->getVertex(i), DzVec3(&expected[size_t(i) * 3]), 2e-6f))
                << "vertex " << i;
        ASSERT_EQ(size_t(refined->getNumFacets()) * 4, corners.size());
        for (int f = 0; f < refined->getNumFacets(); ++f)
            ASSERT_TRUE(std::equal(corners.begin() + f * 4, corners.begin() + f * 4 + 4,
                                   refined->getFacet(f).m_vertIdx))
                << "facet " << f;
    }
}

// The machine's figure moves with what other programs take: a pretended one below half of it is taken as it
// is, and one that is no amount of memory is ignored.
TEST(HostSubdivision, AvailableMemoryCanBePretendedSmaller) {
    qint64 const real = DzShape::availableMemory();
    ASSERT_GT(real, 4 << 20);
    struct Case {
        char const* text;
        qint64 bytes;  // -1: ignored
    };
    for (Case c : {Case{"1M", 1 << 20}, Case{"512K", 512 << 10}, Case{"1000", 1000},
                   Case{"1.5 GB", 3LL << 29}, Case{"junk", -1}, Case{"", -1}, Case{"-5M", -1}}) {
        ScopedEnv env("HV_HOST_MEMORY_AVAILABLE", c.text);
        if (c.bytes < 0) {
            EXPECT_GT(DzShape::availableMemory(), real / 2) << c.text;
        } else if (c.bytes < real / 2) {
            EXPECT_EQ(DzShape::availableMemory(), c.bytes) << c.text;
        }
    }
}

// A limit of the address space (ulimit -v) leaves what the process has not mapped yet.
TEST(HostSubdivision, AvailableMemoryKeepsWithinTheAddressSpaceLimit) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers map their shadow memory on demand";
#else
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    QFile statm("/proc/self/statm");
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    qint64 const mapped = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    qint64 const room = qint64(512) << 20;
    rlimit lower = old;
    lower.rlim_cur = rlim_t(mapped + room);
    if (old.rlim_cur != RLIM_INFINITY && old.rlim_cur < lower.rlim_cur)
        GTEST_SKIP() << "the address space is limited already";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lower), 0);
    qint64 const available = DzShape::availableMemory();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &old), 0);
    EXPECT_LE(available, room);
    EXPECT_GT(available, room / 2);
#endif
}

// A level whose estimate exceeds the available memory is lowered to the highest that fits, or the cage.
struct MemoryCase {
    char const* name;
    int estimateLevel;  // the memory available is this level's estimate...
    qint64 less;        // ...less this
    int applied;
};

void PrintTo(MemoryCase const& c, std::ostream* os) {
    *os << c.name;
}

class HostSubdivisionMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(HostSubdivisionMemory, TheHighestLevelThatFitsIsApplied) {
    MemoryCase const& c = GetParam();
    int const asked = 3;
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(10, 10)));
    DzShape* shape = shapeOf(*node);
    qint64 const available =
        DzShape::estimateSubdivisionBytes(*shape->getGeometry(), c.estimateLevel) - c.less;
    ScopedEnv env("HV_HOST_MEMORY_AVAILABLE", QByteArray::number(available));
    NoticeCatcher catcher;
    shape->setSubdivisionLevel(asked);
    DzFacetMesh* cached = cachedOf(*node);
    ASSERT_TRUE(cached);
    EXPECT_EQ(shape->getAppliedSubdivisionLevel(), c.applied);
    EXPECT_EQ(cached->getNumFacets(), 100 << (2 * c.applied));
    EXPECT_EQ(cached->isSubDivisionEnabled(), c.applied > 0);
    if (c.applied == asked) {
        EXPECT_TRUE(catcher.notices.isEmpty());
    } else {
        ASSERT_EQ(catcher.notices.size(), 1);
        EXPECT_TRUE(catcher.notices[0].startsWith("node \"grid\": subdivision level 3 would need about "))
            << catcher.notices[0].toStdString();
        EXPECT_TRUE(catcher.notices[0].endsWith(c.applied ? QString("it is shown at level %1").arg(c.applied)
                                                          : QString("it is shown at level 0, the cage")))
            << catcher.notices[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, HostSubdivisionMemory,
                         ::testing::Values(MemoryCase{"fits", 3, 0, 3}, MemoryCase{"oneLevelLower", 3, 1, 2},
                                           MemoryCase{"twoLevelsLower", 2, 1, 1},
                                           MemoryCase{"cage", 1, 1, 0}),
                         [](auto const& info) { return std::string(info.param.name); });

// The notice names the node, the level asked, what it would need, what is available and the level shown; it
// is logged, and given once for the topology, not at every evaluation.
TEST(HostSubdivision, ALoweredLevelIsNoticedOnce) {
    ScopedEnv env("HV_HOST_MEMORY_AVAILABLE", "2M");
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(10, 10)));
    DzShape* shape = shapeOf(*node);
    NoticeCatcher catcher;
    dzApp->clearLog();
    shape->setSubdivisionLevel(3);  // 6,400 refined facets
    ASSERT_TRUE(cachedOf(*node));
    QString const notice =
        "node \"grid\": subdivision level 3 would need about 2.4 MB of memory, and 2.0 MB is "
        "available: it is shown at level 2";
    EXPECT_EQ(catcher.notices, QStringList{notice});
    EXPECT_EQ(dzApp->getLogLines(), QStringList{notice});
    node->getObject()->invalidateCache();
    EXPECT_EQ(cachedOf(*node)->getNumFacets(), 1600);
    EXPECT_EQ(catcher.notices.size(), 1);
    EXPECT_EQ(shape->getSubdivisionBuildCount(), 1);
}

// Memory that runs out while the refinement is built shows the cage with a notice; the program goes on, and
// the same topology is not tried again until the level or the topology changes.
TEST(HostSubdivision, RunningOutOfMemoryWhileBuildingShowsTheCage) {
    ScopedEnv env("HV_HOST_MEMORY_AVAILABLE", "1G");
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(3, 2)));
    DzShape* shape = shapeOf(*node);
    NoticeCatcher catcher;
    DzShape::setSubdivisionOutOfMemoryForTesting(true);
    shape->setSubdivisionLevel(2);
    DzFacetMesh* cached = cachedOf(*node);
    DzShape::setSubdivisionOutOfMemoryForTesting(false);
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->isSubDivisionEnabled());
    EXPECT_EQ(cached->getNumFacets(), 6);
    EXPECT_EQ(cached->getNumVertices(), 12);
    EXPECT_EQ(shape->getAppliedSubdivisionLevel(), 0);
    EXPECT_EQ(
        catcher.notices,
        QStringList{"node \"grid\": subdivision level 2 ran out of memory (it would need about 37.5 KB, and "
                    "1.0 GB is available): it is shown at level 0, the cage"});

    node->getObject()->invalidateCache();
    EXPECT_EQ(cachedOf(*node)->getNumFacets(), 6);
    EXPECT_EQ(catcher.notices.size(), 1);
    EXPECT_EQ(shape->getSubdivisionBuildCount(), 1);

    shape->setSubdivisionLevel(1);
    EXPECT_EQ(cachedOf(*node)->getNumFacets(), 24);
    EXPECT_EQ(shape->getAppliedSubdivisionLevel(), 1);
}

// Memory that runs out while a built refinement is evaluated again (a drag step) shows the cage as well, with
// its positions of this evaluation.
TEST(HostSubdivision, RunningOutOfMemoryWhileReevaluatingShowsTheCage) {
    ScopedEnv env("HV_HOST_MEMORY_AVAILABLE", "1G");
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(3, 2)));
    auto* lift = new LiftModifier(5, {0, 0, 1});
    node->getObject()->addModifier(lift);
    DzShape* shape = shapeOf(*node);
    NoticeCatcher catcher;
    shape->setSubdivisionLevel(2);
    ASSERT_EQ(cachedOf(*node)->getNumFacets(), 96);
    DzShape::setSubdivisionOutOfMemoryForTesting(true);
    lift->setAmount(2.0f);
    DzFacetMesh* cached = cachedOf(*node);
    DzShape::setSubdivisionOutOfMemoryForTesting(false);
    ASSERT_TRUE(cached);
    EXPECT_FALSE(cached->isSubDivisionEnabled());
    ASSERT_EQ(cached->getNumFacets(), 6);
    ASSERT_EQ(cached->getNumVertices(), 12);
    EXPECT_EQ(cached->getFacet(0).m_cageIdx, -1);
    EXPECT_EQ(cached->getVertex(5), shapeOf(*node)->getGeometry()->getVertex(5) + DzVec3(0, 0, 2));
    EXPECT_EQ(
        catcher.notices,
        QStringList{"node \"grid\": subdivision level 2 ran out of memory (it would need about 37.5 KB, "
                    "and 1.0 GB is available): it is shown at level 0, the cage"});
    lift->setAmount(1.0f);
    EXPECT_EQ(cachedOf(*node)->getNumFacets(), 6);
    EXPECT_EQ(catcher.notices.size(), 1);
}

namespace {

class ThrowingModifier : public DzModifier {
public:
    int apply(DzVertexMesh& mesh, DzNode&) override {
        mesh.getVerticesPtr()[0][2] += 5.0f;
        throw std::bad_alloc();
    }
    int applyInverse(DzVertexMesh&, DzNode&) override { return 0; }
};

}  // namespace

// Anywhere else in the evaluation, memory that runs out shows the base geometry with a notice.
TEST(HostSubdivision, RunningOutOfMemoryInAModifierShowsTheBaseGeometry) {
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(3, 2)));
    NoticeCatcher catcher;
    node->getObject()->addModifier(new ThrowingModifier);
    shapeOf(*node)->setSubdivisionLevel(1);
    DzFacetMesh* cached = cachedOf(*node);
    ASSERT_TRUE(cached);
    EXPECT_EQ(catcher.notices,
              QStringList{"node \"grid\": its geometry could not be evaluated (out of memory): it "
                          "is shown without its modifiers"});
    DzFacetMesh const& base = *shapeOf(*node)->getGeometry();
    ASSERT_EQ(cached->getNumVertices(), base.getNumVertices());
    for (int i = 0; i < base.getNumVertices(); ++i) EXPECT_EQ(cached->getVertex(i), base.getVertex(i)) << i;
    // Told once, not at every evaluation that fails alike.
    node->getObject()->invalidateCache();
    EXPECT_TRUE(cachedOf(*node));
    EXPECT_EQ(catcher.notices.size(), 1);
}
