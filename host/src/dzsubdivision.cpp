#include "dzapp.h"
#include "dzfacetmesh.h"
#include "dznotice.h"
#include "dzparallel.h"
#include "dzshape.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefiner.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

namespace {

// What a refined facet costs at its peak, the refinement's build included (measured on grids at levels 1 to
// 4, see host/README.md), with a margin: the refiner's topology while building, the kept weights, the refined
// facets, edges and normals, the evaluated positions and what a view uploads to draw them.
qint64 const kBytesPerRefinedFacet = 400;

std::atomic<bool> g_outOfMemory{false};

}  // namespace

// The Catmull-Clark refinement of one cage topology at one level, kept as OpenSubdiv's own interpolation of
// each level from the one before, recorded as weights: a level's face points read the level above, its edge
// and vertex points read that level and the face points. This costs a few weights a refined vertex, where a
// stencil table from the cage costs tens at level 4, and the refiner is dropped once recorded. Re-evaluating
// after an edit only replays the weights.
class DzSubdivision {
public:
    // False, with the reason, when this topology cannot be refined; the cage is then shown as it is. Throws
    // std::bad_alloc when the memory runs out.
    bool build(DzFacetMesh const& cage, int level, QString* error);
    // Takes the cage topology and the level asked for it; build() may then refine it to that level or lower.
    void setCage(DzFacetMesh const& cage, int askedLevel);
    bool matches(DzFacetMesh const& cage, int askedLevel) const;
    // Frees the refinement (after an exception): the cage is shown.
    void clear();
    bool isValid() const { return m_valid; }
    int level() const { return int(m_steps.size()); }
    // Replaces the cage's vertices, facets and flags by the refinement's; on an exception the mesh is the
    // cage again.
    void refine(DzFacetMesh& mesh);

private:
    // One level's interpolation: rows in the order OpenSubdiv computes them, each a child vertex and its
    // sources with their weights. A row's sources before firstParent[row] are vertices of this level that
    // rows before `split` computed (face points), the others vertices of the level above.
    struct Step {
        int numVertices = 0;
        size_t split = 0;      // rows before it read the level above only
        bool ordered = false;  // some row reads a row of its own group: they run one after the other
        std::vector<int> child;
        std::vector<unsigned> offset;  // rows + 1
        std::vector<unsigned> firstParent;
        std::vector<int> source;
        std::vector<float> weight;
    };
    struct Recorder;
    void interpolate(float const (*src)[3], float (*dst)[3]);
    static void run(Step const& step, float const (*src)[3], float (*dst)[3]);

    bool m_valid = false;
    int m_askedLevel = 0;
    int m_cageVertices = 0;
    std::vector<int> m_cageCorners;  // four a facet, to recognise the topology the refinement was built for
    std::vector<Step> m_steps;
    std::vector<float> m_scratch[2];  // the levels between the cage and the last
    // Refined facets, edges, normals and the subdivision mark; no positions.
    std::unique_ptr<DzFacetMesh> m_refined;
    int m_refinedVertices = 0;
    std::vector<int> m_refinedCage;  // cage facet of every refined facet, apart from the facets for speed
    // The cage being refined: its positions and flags, its topology shared.
    std::unique_ptr<DzFacetMesh> m_cage;
};

namespace {

std::vector<int> cornersOf(DzFacetMesh const& mesh) {
    std::vector<int> corners(size_t(mesh.getNumFacets()) * 4);
    DzFacet const* f = mesh.getFacetsPtr();
    for (size_t i = 0, n = size_t(mesh.getNumFacets()); i < n; ++i)
        std::copy(f[i].m_vertIdx, f[i].m_vertIdx + 4, corners.begin() + ptrdiff_t(i * 4));
    return corners;
}

}  // namespace

// Takes down what OpenSubdiv's interpolation does to each refined vertex, through its primvar interface:
// src[i] names a vertex of the level above, dst[i] one of this level.
struct DzSubdivision::Recorder {
    struct Parent {
        int index;
    };
    struct Src {
        Parent operator[](int i) const { return {i}; }
    };
    struct Child {
        Recorder* recorder;
        int index;
        void Clear() { recorder->begin(index); }
        void AddWithWeight(Parent p, float w) { recorder->add(p.index, w); }
        void AddWithWeight(Child const& c, float w) { recorder->add(~c.index, w); }
    };
    Child operator[](int i) { return {this, i}; }

    void begin(int index) {
        step.child.push_back(index);
        step.offset.push_back(unsigned(step.source.size()));
    }
    void add(int source, float w) {
        step.source.push_back(source);
        step.weight.push_back(w);
    }
    Step step;
};

bool DzSubdivision::matches(DzFacetMesh const& cage, int askedLevel) const {
    if (askedLevel != m_askedLevel || cage.getNumVertices() != m_cageVertices ||
        size_t(cage.getNumFacets()) * 4 != m_cageCorners.size())
        return false;
    DzFacet const* f = cage.getFacetsPtr();
    for (size_t i = 0, n = size_t(cage.getNumFacets()); i < n; ++i)
        if (!std::equal(f[i].m_vertIdx, f[i].m_vertIdx + 4, m_cageCorners.begin() + ptrdiff_t(i * 4)))
            return false;
    return true;
}

void DzSubdivision::setCage(DzFacetMesh const& cage, int askedLevel) {
    m_askedLevel = askedLevel;
    m_cageVertices = cage.getNumVertices();
    m_cageCorners = cornersOf(cage);
}

void DzSubdivision::clear() {
    m_valid = false;
    std::vector<Step>().swap(m_steps);
    for (auto& buffer : m_scratch) std::vector<float>().swap(buffer);
    m_refined.reset();
    std::vector<int>().swap(m_refinedCage);
    m_cage.reset();
    m_refinedVertices = 0;
}

bool DzSubdivision::build(DzFacetMesh const& cage, int level, QString* error) {
    int const numFacets = cage.getNumFacets();
    std::vector<int> vertsPerFace(static_cast<size_t>(numFacets));
    std::vector<int> indices;
    indices.reserve(size_t(numFacets) * 4);
    for (int i = 0; i < numFacets; ++i) {
        DzFacet const& f = cage.getFacet(i);
        vertsPerFace[size_t(i)] = f.getNumCorners();
        for (int k = 0; k < f.getNumCorners(); ++k) {
            if (f.m_vertIdx[k] < 0 || f.m_vertIdx[k] >= m_cageVertices) {
                *error = QString("facet %1 names vertex %2, outside the %3 vertices")
                             .arg(i)
                             .arg(f.m_vertIdx[k])
                             .arg(m_cageVertices);
                return false;
            }
            indices.push_back(f.m_vertIdx[k]);
        }
    }

    // Refined facets, their edges and vertices are numbered with ints (OpenSubdiv's and the mesh's), and a
    // level's weights with unsigned ints, about five a vertex.
    qint64 const refinedFacets = qint64(indices.size()) << (2 * (level - 1));
    if (refinedFacets > INT_MAX / 8) {
        *error = QString("its %1 refined facets are more than the host can number").arg(refinedFacets);
        return false;
    }

    Far::TopologyDescriptor desc;
    desc.numVertices = m_cageVertices;
    desc.numFaces = numFacets;
    desc.numVertsPerFace = vertsPerFace.data();
    desc.vertIndicesPerFace = indices.data();
    // Open borders are smoothed along the border and their corners stay put, as modelling tools do.
    Sdc::Options sdcOptions;
    sdcOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> refiner(
        Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, sdcOptions)));
    if (!refiner) {
        *error = "OpenSubdiv rejected the topology";
        return false;
    }
    std::vector<int>().swap(indices);
    std::vector<int>().swap(vertsPerFace);
    // The last level needs its facets only.
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));

    // Vertex mode draws and picks refined vertices by cage index, so each cage vertex's child must keep its
    // index at every level (OpenSubdiv orders vertex children first unless asked otherwise).
    for (int v = 0; v < m_cageVertices; ++v) {
        int child = v;
        for (int l = 0; l < level; ++l) child = refiner->GetLevel(l).GetVertexChildVertex(child);
        if (child != v) {
            *error = QString("cage vertex %1 became refined vertex %2").arg(v).arg(child);
            return false;
        }
    }

    if (g_outOfMemory)
        throw std::bad_alloc();
    Far::PrimvarRefinerReal<float> primvar(*refiner);
    for (int l = 1; l <= level; ++l) {
        Far::TopologyLevel const& parent = refiner->GetLevel(l - 1);
        Far::TopologyLevel const& child = refiner->GetLevel(l);
        // Every row: a face point reads its corners, an edge point its ends and two face points, a vertex
        // point itself, its edges' other ends and its facets' points.
        size_t const corners = size_t(parent.GetNumFaceVertices());
        size_t const sources =
            3 * corners + 4 * size_t(parent.GetNumEdges()) + size_t(parent.GetNumVertices());
        Recorder recorder;
        recorder.step.numVertices = child.GetNumVertices();
        recorder.step.child.reserve(size_t(child.GetNumVertices()));
        recorder.step.offset.reserve(size_t(child.GetNumVertices()) + 1);
        recorder.step.source.reserve(sources);
        recorder.step.weight.reserve(sources);
        Recorder::Src src;
        primvar.Interpolate(l, src, recorder);
        Step& step = recorder.step;
        step.offset.push_back(unsigned(step.source.size()));
        if (int(step.child.size()) != step.numVertices) {
            *error = "OpenSubdiv gave no interpolation for every refined vertex";
            return false;
        }
        // Rows may run in parallel in two groups: the first reads the level above only, the second may also
        // read what the first computed. Within a row, this level's sources come first.
        size_t const rows = step.child.size();
        while (step.split < rows &&
               std::all_of(step.source.begin() + step.offset[step.split],
                           step.source.begin() + step.offset[step.split + 1], [](int s) { return s >= 0; }))
            ++step.split;
        std::vector<char> early(size_t(step.numVertices), 0);
        for (size_t i = 0; i < step.split; ++i) early[size_t(step.child[i])] = 1;
        step.firstParent.resize(rows);
        std::vector<std::pair<int, float>> children, parents;
        for (size_t i = 0; i < rows; ++i) {
            children.clear();
            parents.clear();
            for (unsigned j = step.offset[i]; j < step.offset[i + 1]; ++j) {
                int const s = step.source[j];
                if (s >= 0) {
                    parents.emplace_back(s, step.weight[j]);
                } else {
                    children.emplace_back(~s, step.weight[j]);
                    if (i < step.split || !early[size_t(~s)])
                        step.ordered = true;
                }
            }
            unsigned j = step.offset[i];
            for (auto const* part : {&children, &parents}) {
                if (part == &parents)
                    step.firstParent[i] = j;
                for (auto const& [source, w] : *part) {
                    step.source[j] = source;
                    step.weight[j++] = w;
                }
            }
        }
        step.source.shrink_to_fit();
        step.weight.shrink_to_fit();
        m_steps.push_back(std::move(step));
    }

    m_refined = std::make_unique<DzFacetMesh>();
    m_cage = std::make_unique<DzFacetMesh>();
    Far::TopologyLevel const& last = refiner->GetLevel(level);
    m_refinedVertices = last.GetNumVertices();
    int const numRefined = last.GetNumFaces();
    m_refined->reserveFacets(numRefined);
    m_refinedCage.resize(size_t(numRefined));
    for (int f = 0; f < numRefined; ++f) {
        Far::ConstIndexArray fv = last.GetFaceVertices(f);
        int parent = f;
        for (int l = level; l > 0; --l) parent = refiner->GetLevel(l).GetFaceParentFace(parent);
        int idx = m_refined->addFacet(fv[0], fv[1], fv[2], fv.size() > 3 ? fv[3] : -1);
        m_refined->setFacetCageIndex(idx, parent);
        m_refinedCage[size_t(f)] = parent;
    }
    size_t scratch = 0;
    for (int l = 1; l < level; ++l)
        scratch = std::max(scratch, size_t(refiner->GetLevel(l).GetNumVertices()));
    refiner.reset();
    for (auto& buffer : m_scratch) buffer.resize(scratch * 3);

    // Edges and normals come from the refinement of this first evaluation; later ones share them.
    m_refined->setNumVertices(m_refinedVertices);
    interpolate(cage.getVerticesPtr(), m_refined->getVerticesPtr());
    m_refined->finalize();
    m_refined->setSubDivisionEnabled(true);
    m_refined->setNumVertices(0);
    m_valid = true;
    return true;
}

void DzSubdivision::run(Step const& step, float const (*src)[3], float (*dst)[3]) {
    auto rows = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            float x = 0, y = 0, z = 0;
            unsigned j = step.offset[i];
            for (unsigned const e = step.firstParent[i]; j < e; ++j) {
                float const* p = dst[step.source[j]];
                float const w = step.weight[j];
                x += w * p[0];
                y += w * p[1];
                z += w * p[2];
            }
            for (unsigned const e = step.offset[i + 1]; j < e; ++j) {
                float const* p = src[step.source[j]];
                float const w = step.weight[j];
                x += w * p[0];
                y += w * p[1];
                z += w * p[2];
            }
            float* out = dst[step.child[i]];
            out[0] = x;
            out[1] = y;
            out[2] = z;
        }
    };
    size_t const count = step.child.size();
    if (step.ordered) {
        rows(0, count);
        return;
    }
    // Small levels run on the calling thread: handing them out would cost more than it saves.
    size_t const grain = 32768;
    dzParallelFor(step.split, grain, [&](size_t b, size_t e) { rows(b, e); });
    dzParallelFor(count - step.split, grain,
                  [&](size_t b, size_t e) { rows(step.split + b, step.split + e); });
}

void DzSubdivision::interpolate(float const (*src)[3], float (*dst)[3]) {
    for (size_t l = 0; l < m_steps.size(); ++l) {
        bool const last = l + 1 == m_steps.size();
        auto out = last ? dst : reinterpret_cast<float(*)[3]>(m_scratch[l % 2].data());
        run(m_steps[l], src, out);
        src = out;
    }
}

void DzSubdivision::refine(DzFacetMesh& mesh) {
    m_cage->copyFrom(mesh, false, true);
    try {
        mesh.copyFrom(*m_refined, false, true);
        if (g_outOfMemory)
            throw std::bad_alloc();
        mesh.setNumVertices(m_refinedVertices);
        interpolate(m_cage->getVerticesPtr(), mesh.getVerticesPtr());
    } catch (...) {
        mesh.copyFrom(*m_cage, false, true);
        throw;
    }
    // Refined facets inherit their cage facet's flags: hidden stays hidden, the selection is the cage's.
    unsigned char const* cageFlags = m_cage->getFacetFlagsPtr();
    unsigned char* refinedFlags = mesh.getFacetFlagsPtr();
    for (size_t i = 0; i < m_refinedCage.size(); ++i) refinedFlags[i] = cageFlags[size_t(m_refinedCage[i])];
}

// ---- DzShape ----

namespace {

// "12.4 GB", "512.0 MB", "37.5 KB": binary units, one decimal.
QString memoryText(qint64 bytes) {
    double value = double(bytes) / 1024.0;
    for (char const* unit : {"KB", "MB"}) {
        if (value < 1024.0)
            return QString("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(unit));
        value /= 1024.0;
    }
    return QString("%1 GB").arg(value, 0, 'f', 1);
}

// "8G", "512M", "4096K" or a count of bytes; -1 when it is none of these.
qint64 parseMemory(QString const& text) {
    static QRegularExpression const form("^\\s*(\\d+(?:\\.\\d+)?)\\s*([KMGT]?)i?B?\\s*$",
                                         QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch const m = form.match(text);
    if (!m.hasMatch())
        return -1;
    double value = m.captured(1).toDouble();
    for (QChar unit : QStringLiteral("KMGT")) {
        value *= 1024.0;
        if (m.captured(2).toUpper() == unit)
            return qint64(value);
    }
    return qint64(m.captured(1).toDouble());
}

// The number after `name` in a text of "name value" lines; -1 when there is none.
qint64 fieldOf(QByteArray const& text, char const* name) {
    for (QByteArray const& line : text.split('\n'))
        if (line.startsWith(name)) {
            bool ok = false;
            qint64 const value = line.mid(int(qstrlen(name))).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? value : -1;
        }
    return -1;
}

QByteArray readAll(QString const& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the memory cgroup of the process (a container's limit) leaves: its limit less what it uses, page cache
// that can be dropped not counted as used; LLONG_MAX without a limit.
qint64 cgroupAvailable() {
    QByteArray const groups = readAll(QStringLiteral("/proc/self/cgroup"));
    struct Files {
        char const* root;
        char const* line;  // the hierarchy's line in /proc/self/cgroup
        char const* limit;
        char const* usage;
        char const* inactive;
    };
    for (Files const& f : {Files{"/sys/fs/cgroup", "0::", "memory.max", "memory.current", "inactive_file "},
                           Files{"/sys/fs/cgroup/memory", "memory:", "memory.limit_in_bytes",
                                 "memory.usage_in_bytes", "total_inactive_file "}}) {
        // The group's own folder, else the root of the mount (inside a container, its own group).
        QStringList folders;
        for (QByteArray const& line : groups.split('\n')) {
            int const at = line.indexOf(f.line);
            if (at >= 0 && (at == 0 || line[at - 1] == ':'))
                folders << QString::fromUtf8(f.root + line.mid(at + int(qstrlen(f.line))));
        }
        folders << QString::fromUtf8(f.root);
        for (QString const& folder : folders) {
            QByteArray const limitText = readAll(folder + '/' + f.limit).trimmed();
            if (limitText.isEmpty())
                continue;
            bool ok = false;
            qint64 const limit = limitText.toLongLong(&ok);
            if (!ok || limit >= (qint64(1) << 60))
                break;  // "max", or v1's figure for none
            qint64 const usage = readAll(folder + '/' + f.usage).trimmed().toLongLong();
            qint64 const inactive =
                std::max<qint64>(fieldOf(readAll(folder + QStringLiteral("/memory.stat")), f.inactive), 0);
            return std::max<qint64>(limit - usage + inactive, 0);
        }
    }
    return LLONG_MAX;
}

void notify(QString const& text) {
    if (dzApp)
        dzApp->notice(text);
}

}  // namespace

qint64 DzShape::estimateSubdivisionBytes(DzFacetMesh const& cage, int level) {
    if (level <= 0)
        return 0;
    // An n-cornered facet becomes n quads at the first level, and every level makes four of each.
    qint64 corners = 0;
    DzFacet const* f = cage.getFacetsPtr();
    for (int i = 0, n = cage.getNumFacets(); i < n; ++i) corners += f[i].getNumCorners();
    qint64 const refinedFacets = corners << (2 * (level - 1));
    return refinedFacets * kBytesPerRefinedFacet;
}

qint64 DzShape::availableMemory() {
    qint64 available = -1;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        QByteArray const text = meminfo.readAll();
        qint64 const kb = fieldOf(text, "MemAvailable:");
        if (kb >= 0)
            available = kb * 1024;
    }
    if (available < 0) {
        long const pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        available = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : LLONG_MAX;
    }
    // A container's memory limit, or a limit of the address space (ulimit -v), may leave less.
    available = std::min(available, cgroupAvailable());
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (statm.open(QIODevice::ReadOnly)) {
            qint64 const used = statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
            available = std::min(available, std::max<qint64>(qint64(limit.rlim_cur) - used, 0));
        }
    }
    // Tests and users may pretend a smaller machine.
    qint64 const pretended = parseMemory(qEnvironmentVariable("HV_HOST_MEMORY_AVAILABLE"));
    return pretended >= 0 ? std::min(available, pretended) : available;
}

void DzShape::setSubdivisionOutOfMemoryForTesting(bool fail) {
    g_outOfMemory = fail;
}

void DzShape::setSubdivisionLevel(int level) {
    level = std::clamp(level, 0, MaxSubdivisionLevel);
    if (level == m_subdivisionLevel)
        return;
    m_subdivisionLevel = level;
    if (level == 0)
        m_subdivision.reset();
    // The displayed geometry changes, the base does not.
    emit geometryChanged();
}

void DzShape::applySubdivision(DzFacetMesh& cage, QString const& nodeName) {
    m_appliedSubdivisionLevel = 0;
    if (m_subdivisionLevel <= 0 || cage.getNumFacets() == 0)
        return;
    int const asked = m_subdivisionLevel;
    // Frees what the refinement holds first, so that the notice can be made.
    auto giveUp = [&](DzSubdivision& subdivision, std::exception const& e) {
        subdivision.clear();
        QString const what =
            dynamic_cast<std::bad_alloc const*>(&e)
                ? QString("ran out of memory (it would need about %1, and %2 is available)")
                      .arg(memoryText(estimateSubdivisionBytes(cage, asked)), memoryText(availableMemory()))
                : QString("failed (%1)").arg(dzFailureText(e));
        notify(QString("%1: subdivision level %2 %3: it is shown at level 0, the cage")
                   .arg(dzNodeText(nodeName))
                   .arg(asked)
                   .arg(what));
    };
    if (!m_subdivision || !m_subdivision->matches(cage, asked)) {
        // The old refinement goes first, so that its memory counts for the new one.
        m_subdivision.reset();
        auto subdivision = std::make_shared<DzSubdivision>();
        subdivision->setCage(cage, asked);
        ++m_subdivisionBuilds;
        // A failed build is kept too, so the same topology is not retried and reported at every evaluation.
        m_subdivision = subdivision;
        qint64 const available = availableMemory();
        int level = asked;
        while (level > 0 && estimateSubdivisionBytes(cage, level) > available) --level;
        if (level < asked)
            notify(
                QString("%1: subdivision level %2 would need about %3 of memory, and %4 is available: it is "
                        "shown at level %5%6")
                    .arg(dzNodeText(nodeName))
                    .arg(asked)
                    .arg(memoryText(estimateSubdivisionBytes(cage, asked)), memoryText(available))
                    .arg(level)
                    .arg(level == 0 ? QStringLiteral(", the cage") : QString()));
        if (level > 0) {
            QString error;
            try {
                if (!subdivision->build(cage, level, &error) && dzApp)
                    dzApp->log(
                        QString("Subdivision level %1 is not applied to \"%2\": %3")
                            .arg(asked)
                            .arg(objectName().isEmpty() ? QString("unnamed shape") : objectName(), error));
            } catch (std::exception const& e) {
                giveUp(*subdivision, e);
            }
        }
    }
    if (!m_subdivision->isValid())
        return;
    try {
        m_subdivision->refine(cage);
        m_appliedSubdivisionLevel = m_subdivision->level();
    } catch (std::exception const& e) {
        giveUp(*m_subdivision, e);
    }
}
