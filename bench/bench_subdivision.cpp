// The host's Catmull-Clark subdivision of a 100 x 100 quad grid at levels 1 to 4. Timed: the first evaluation
// (the refinement built, what opening a scene or choosing a level waits for) and the re-evaluation after a
// modifier's change (what every drag step costs). Counters: the memory per refined facet, at the build's
// peak (resident set, read from the kernel's high-water mark after resetting it) and what the refinement
// keeps afterwards (the heap's growth).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "dzapp.h"
#include "dzappsettings.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dzmodifier.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzshape.h"

namespace {

int const kQuads = 100;

// Moves every vertex up by its amount: a change that every refined vertex follows.
class Lift : public DzModifier {
public:
    int apply(DzVertexMesh& mesh, DzNode&) override {
        auto v = mesh.getVerticesPtr();
        for (int i = 0, n = mesh.getNumVertices(); i < n; ++i) v[i][2] += m_amount;
        return 0;
    }
    int applyInverse(DzVertexMesh&, DzNode&) override { return 0; }
    void toggle() {
        m_amount = m_amount == 1.0f ? 0.5f : 1.0f;
        emit currentValueChanged();
    }

private:
    float m_amount = 1.0f;
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(char const* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray const& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// Resets the resident set's high-water mark to the current resident set.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

double heapBytes() {
    struct mallinfo2 const info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void BM_SubdivisionBuild(benchmark::State& state) {
    int const level = int(state.range(0));
    double peak = 0, kept = 0, facets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(kQuads, kQuads, 0.01f)));
        DzObject* object = node->getObject();
        object->getCachedGeom();
        malloc_trim(0);
        resetPeak();
        double const rss = statusBytes("VmRSS:"), heap = heapBytes();
        state.ResumeTiming();
        object->getCurrentShape()->setSubdivisionLevel(level);
        auto* refined = qobject_cast<DzFacetMesh*>(object->getCachedGeom());
        state.PauseTiming();
        if (object->getCurrentShape()->getAppliedSubdivisionLevel() != level)
            state.SkipWithError("the level was not applied");
        facets = refined->getNumFacets();
        peak = std::max(peak, statusBytes("VmHWM:") - rss);
        kept = heapBytes() - heap;
        node.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    state.counters["refined_facets"] = facets;
    state.counters["peak_B_per_facet"] = peak / facets;
    state.counters["kept_B_per_facet"] = kept / facets;
}

void BM_SubdivisionReevaluate(benchmark::State& state) {
    int const level = int(state.range(0));
    std::unique_ptr<DzNode> node(dztest::makeNode("grid", dztest::makeGrid(kQuads, kQuads, 0.01f)));
    auto* lift = new Lift;
    DzObject* object = node->getObject();
    object->addModifier(lift);
    object->getCurrentShape()->setSubdivisionLevel(level);
    object->getCachedGeom();
    for (auto _ : state) {
        lift->toggle();
        benchmark::DoNotOptimize(object->getCachedGeom());
    }
    state.counters["refined_facets"] =
        double(qobject_cast<DzFacetMesh*>(object->getCachedGeom())->getNumFacets());
}

}  // namespace

BENCHMARK(BM_SubdivisionBuild)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SubdivisionReevaluate)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    QTemporaryDir settingsDir;
    DzAppSettings::setSettingsFolder(settingsDir.path());
    DzApp app;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
