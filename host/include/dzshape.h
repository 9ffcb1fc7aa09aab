#pragma once

#include <QObject>
#include <QString>
#include <memory>

class DzFacetMesh;
class DzSubdivision;

// Holds an object's base geometry, which editing never changes.
class DzShape : public QObject {
    Q_OBJECT
public:
    explicit DzShape(DzFacetMesh* geometry = nullptr);
    ~DzShape() override;

    DzFacetMesh* getGeometry() const { return m_geometry.get(); }
    // Takes ownership.
    void setGeometry(DzFacetMesh* geometry);

    // Catmull-Clark levels the object's evaluated geometry is refined by; 0 shows the cage itself. Each level
    // quadruples the facets, so levels are clamped to 0..MaxSubdivisionLevel.
    static constexpr int MaxSubdivisionLevel = 4;
    int getSubdivisionLevel() const { return m_subdivisionLevel; }
    void setSubdivisionLevel(int level);
    // The last step of the object's evaluation: replaces the evaluated cage by its refinement when the level
    // is above 0. The refinement of a cage topology is built once and reused while only positions change.
    // A level that would not fit in the available memory is lowered (to the cage at worst) with a notice
    // naming the node; so is one that runs out of memory while it is built or evaluated.
    void applySubdivision(DzFacetMesh& cage, QString const& nodeName = QString());
    // How often a refinement was built from a new cage topology or level.
    int getSubdivisionBuildCount() const { return m_subdivisionBuilds; }
    // The level the last evaluation refined by: the level asked, or lower when it did not fit.
    int getAppliedSubdivisionLevel() const { return m_appliedSubdivisionLevel; }

    // The memory (bytes) refining this cage to the level takes at its peak, drawing included: an estimate
    // calibrated on grids, with a margin.
    static qint64 estimateSubdivisionBytes(DzFacetMesh const& cage, int level);
    // The memory a refinement may take: the machine's available memory, or less where the memory cgroup or
    // the address-space limit leaves less, or the environment variable HV_HOST_MEMORY_AVAILABLE (bytes, or
    // with K, M, G) pretends a smaller machine.
    static qint64 availableMemory();
    // Tests: every refinement's build and evaluation throws std::bad_alloc, as when the memory runs out.
    static void setSubdivisionOutOfMemoryForTesting(bool fail);

signals:
    void geometryChanged();

private:
    std::unique_ptr<DzFacetMesh> m_geometry;
    int m_subdivisionLevel = 0;
    int m_subdivisionBuilds = 0;
    int m_appliedSubdivisionLevel = 0;
    // shared_ptr: its deleter is bound where the refinement is made, so this header needs no OpenSubdiv.
    std::shared_ptr<DzSubdivision> m_subdivision;
};
