/*
 * Checks that saving a DzScene to JSON, clearing it and loading the file back restores nodes,
 * transforms, meshes and host modifiers bit for bit. It also checks that a failed load or save
 * leaves the open scene and the old file as they were, with a message naming the place in the
 * file. RecordingIO and RecordingItem act as a plug-in's IO class: the host hands them write and
 * read events, and they append each one to g_calls so a test can compare the exact order.
 * Modifiers and top-level members that no loaded class reads are kept as data and written back.
 * The SceneFile fixture works on the shared dzScene, clears it, the log and g_calls before each
 * test, and saves into a temporary folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <nlohmann/json.hpp>

#include "dzapp.h"
#include "dzassetfile.h"
#include "dzassetjsonitem.h"
#include "dzclassfactory.h"
#include "dzextramodifierio.h"
#include "dzfacetmesh.h"
#include "dzfixtures.h"
#include "dznumbertexts.h"
#include "dzfloatproperty.h"
#include "dzkeptmodifier.h"
#include "dzlegacybinding.h"
#include "dzmorph.h"
#include "dzmorphdeltas.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzplugin.h"
#include "dzscene.h"
#include "dzshape.h"
#include "dzskinbinding.h"
#include "idzjsonio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the float's bytes into an integer so tests compare bit patterns. EXPECT_EQ on floats
// treats 0.0f and -0.0f as equal and NaN as unequal to itself, so it would not catch a lost sign.
uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The inverse of bitsOf, used to build floats from raw 32-bit patterns, including subnormals that
// have no short decimal literal.
float floatOf(uint32_t b) {
    float f;
    std::memcpy(&f, &b, sizeof f);
    return f;
}

// Compares the three components one at a time so a failure names the component and prints both
// values.
void expectSameBits(DzVec3 const& a, DzVec3 const& b) {
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(bitsOf(a[k]), bitsOf(b[k])) << "component " << k << ": " << a[k] << " vs " << b[k];
}

// A file that cannot be opened reads as an empty array, so comparing an old file's bytes against a
// missing file fails the check rather than throwing.
QByteArray readFile(QString const& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A fatal assertion here returns from this helper only, not from the calling test. Truncate makes
// a shorter text fully replace a longer one that an earlier case wrote to the same path.
void writeFile(QString const& path, QByteArray const& text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A modifier of no host kind and no IO class.
class PlainModifier : public DzModifier {
    Q_OBJECT
public:
    // Both passes return 0 and leave the mesh alone; the class gives the scene a modifier that has
    // neither a host file form nor a registered IO class.
    int apply(DzVertexMesh&, DzNode&) override { return 0; }
    int applyInverse(DzVertexMesh&, DzNode&) override { return 0; }
};

// What a test IO class saw, in order.
QStringList g_calls;

// Records every event the reader hands it; nested arrays are recorded too, nested objects go to the default.
class RecordingItem : public DzAssetJsonObject {
public:
    // m_prefix indents each recorded line; each nested array gets a child item whose prefix is two
    // spaces longer, so the lines in g_calls show the nesting depth.
    explicit RecordingItem(DzAssetFile* file, QString prefix) : DzAssetJsonObject(file), m_prefix(prefix) {}
    DzAssetJsonItem* startMemberArray(QString const& name) override {
        g_calls << m_prefix + "array " + name;
        return new RecordingItem(getFile(), m_prefix + "  ");
    }
    // Records the member, then defers to the base class. The expected list in
    // IOClassesWriteAndReadTheirOwnDataInTheHostsOrder holds no event from inside such an object,
    // so its contents do not reach this item.
    DzAssetJsonItem* startMemberObject(QString const& name) override {
        g_calls << m_prefix + "object " + name;
        return DzAssetJsonObject::startMemberObject(name);
    }
    bool addMember(QString const& name, double v) override {
        // Seventeen significant digits print the received double exactly, so 0.1 shows as
        // 0.10000000000000001 and a float widened to double would show its extra digits.
        g_calls << m_prefix + QString("number %1=%2").arg(name).arg(v, 0, 'g', 17);
        return true;
    }
    bool addStringMember(QString const& name, QString const& v) override {
        // A member named "refused" reports an error through the file and returns false, which
        // fails the load; AMessageThatQuotesTheFileIsShortened uses this to get a message that
        // quotes a megabyte of text.
        if (name == "refused") {
            getFile()->setError("the text is refused: " + v);
            return false;
        }
        g_calls << m_prefix + QString("text %1=%2").arg(name, v);
        return true;
    }
    bool addBoolMember(QString const& name, bool v) override {
        // The bool is passed to arg as a number, so true is recorded as 1.
        g_calls << m_prefix + QString("bool %1=%2").arg(name).arg(v);
        return true;
    }
    DzAssetJsonItem* startArray() override {
        g_calls << m_prefix + "array";
        return new RecordingItem(getFile(), m_prefix + "  ");
    }
    bool addItem(double v) override {
        g_calls << m_prefix + QString("number %1").arg(v, 0, 'g', 17);
        return true;
    }
    bool addStringItem(QString const& v) override {
        g_calls << m_prefix + "text " + v;
        return true;
    }
    // Logs "end" at this item's own indentation when the reader closes it.
    bool finish() override {
        g_calls << m_prefix + "end";
        return true;
    }

private:
    QString m_prefix;
};

// The modifier type that RecordingPlugin pairs with RecordingIO. shouldWrite answers with write,
// and writeExtraDefinition returns writeResult, so a nonzero value fails a save:
// AFailedSaveLeavesTheOldFileAsItWas sets 5 and expects "error 5".
class RecordedModifier : public DzModifier {
    Q_OBJECT
public:
    int apply(DzVertexMesh&, DzNode&) override { return 0; }
    int applyInverse(DzVertexMesh&, DzNode&) override { return 0; }
    bool write = true;
    int writeResult = 0;
};

// An IO class whose every hook appends its own name to g_calls. On save it writes a fixed
// definition with one value of each kind plus nested objects and arrays. On load it hands each
// section to a fresh RecordingItem with a two-space prefix, so the recorded read can be matched
// line by line against what was written.
class RecordingIO : public DzExtraModifierIO {
    Q_OBJECT
public:
    int writeExtraDefinition(QObject* o, IDzJsonIO* io, DzFileIOSettings const*) const override {
        g_calls << "writeExtraDefinition";
        io->addMember("int", 7);
        io->addMember("float", 0.1f);
        io->addMember("double", 0.1);
        io->addMember("flag", true);
        io->addMember("text", "a \"quoted\"\n\\ line");
        io->startMemberObject("skipped", false);
        io->addMember("inner", 1);
        io->finishObject();
        // Each start call is closed by its finish call, and what lies between forms one nested
        // value; the test expects this list to save as [1,"two",false,[2.5],{}].
        io->startMemberArray("list", false);
        io->addItem(1);
        io->addItem("two");
        io->addItem(false);
        io->startArray(false);
        io->addItem(2.5);
        io->finishArray();
        io->startObject(false);
        io->finishObject();
        io->finishArray();
        // The cast relies on the host passing the RecordedModifier that the plug-in's registration
        // pairs with this class; a nonzero result fails the save.
        return static_cast<RecordedModifier*>(o)->writeResult;
    }
    int writeExtraInstance(QObject*, IDzJsonIO* io, DzFileIOSettings const*) const override {
        g_calls << "writeExtraInstance";
        io->addMember("instance", 1);
        return 0;
    }
    DzAssetJsonItem* startDefinitionRead(DzAssetJsonItem* item) override {
        g_calls << "startDefinitionRead";
        return new RecordingItem(item->getFile(), "  ");
    }
    DzAssetJsonItem* startInstanceRead(DzAssetJsonItem* item) override {
        g_calls << "startInstanceRead";
        return new RecordingItem(item->getFile(), "  ");
    }
    int applyDefinitionToObject(QObject*, DzFileIOSettings const*) const override {
        g_calls << "applyDefinitionToObject";
        return 0;
    }
    int applyInstanceToObject(QObject*, DzFileIOSettings const*) const override {
        g_calls << "applyInstanceToObject";
        return 0;
    }
    int resolveInstance(QObject*, DzFileIOSettings const*) const override {
        g_calls << "resolveInstance";
        return 0;
    }
    int finalizeInstance(QObject*, DzFileIOSettings const*) const override {
        g_calls << "finalizeInstance";
        return 0;
    }
    bool shouldWrite(QObject* o, DzFileIOSettings const*) const override {
        g_calls << "shouldWrite";
        return static_cast<RecordedModifier*>(o)->write;
    }
    // Builds the modifier for a read and adds it to the object itself. The load test expects the
    // name set here to remain, while the label comes back from the file.
    DzModifier* createModifier(QString const& name, DzObject* object) const override {
        g_calls << "createModifier " + name;
        auto* m = new RecordedModifier;
        m->setName("made by the IO class");
        object->addModifier(m);
        return m;
    }
};

// A plug-in that registers RecordingIO for RecordedModifier while it lives.
struct RecordingPlugin {
    // Members are built in declaration order, so plugin and factory both exist before the
    // constructor body registers the factory's address.
    DzPlugin plugin{"recording"};
    DzTClassFactory<RecordingIO> factory{DzGuid::fromString("{00000000-0000-0000-0000-00000000a001}")};
    // Ties the type text "test/modifier/recorded" to RecordingIO and RecordedModifier. Tests keep
    // an instance on the stack so the registration covers all their saves and loads.
    RecordingPlugin() {
        plugin.addClassFactory(&factory);
        plugin.addIOClassRegistration("test/modifier/recorded", &RecordingIO::staticMetaObject,
                                      &RecordedModifier::staticMetaObject);
    }
};

// scene points at the application's single dzScene, which this fixture does not own.
struct SceneFile : ::testing::Test {
    // Clears the shared scene, the log and g_calls so nothing left by an earlier test reaches this
    // test's checks. An invalid temporary folder stops the test before any file is written.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        scene = dzScene;
        scene->clear();
        dzApp->clearLog();
        g_calls.clear();
    }
    // Clearing again keeps the nodes made here out of the next test that uses dzScene.
    void TearDown() override { scene->clear(); }

    // Every file goes into the temporary folder; roundTrip uses the default name.
    QString path(QString const& name = "scene.json") const { return dir.filePath(name); }

    // Saves the scene, clears it and loads the file back.
    void roundTrip() {
        QString error;
        // Because these assertions sit in a helper, a failure ends only the helper, but gtest
        // still marks the test as failed.
        ASSERT_TRUE(scene->saveScene(path(), &error)) << error.toStdString();
        scene->clear();
        ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    }

    // Substring search over every log line, so a test can check part of a message that also
    // contains a path.
    bool logHas(QString const& fragment) const {
        for (QString const& line : dzApp->getLogLines())
            if (line.contains(fragment))
                return true;
        return false;
    }

    // QTemporaryDir removes its folder and contents when the fixture is destroyed.
    QTemporaryDir dir;
    DzScene* scene = nullptr;
};

}  // namespace

TEST_F(SceneFile, NodesTransformsGeometryAndHostModifiersSurviveSaveAndLoad) {
    DzFacetMesh* cube = dztest::makeCube(2);
    // Facet 3 is marked hidden, so after the load the flags array must have a nonzero entry at
    // exactly that index.
    cube->getFacetFlagsPtr()[3] = DZ_FACET_HIDDEN;
    // A three-vertex facet next to the cube's quads; the comparison below reads all four index
    // slots of each facet, including this one.
    cube->addFacet(0, 1, 2);  // a triangle too
    cube->finalize();
    DzNode* a = dztest::makeNode("Cube", cube);
    a->setLabel("The Cube");
    a->setOrigin({0.25f, -1.5f, 3.0f});
    // 1/3 has no exact float and 2e-30 is far below 1, so a lossy float text would change these
    // bits.
    a->setLocalPos({1.0f / 3.0f, 2e-30f, -7.0f});
    a->setLocalRot(DzQuat(DzVec3(1, 2, 3).normalized(), 0.7f));
    a->setLocalScale({1.0f, 2.5f, 0.1f});
    DzObject* obj = a->getObject();
    obj->setLabel("Cube object");
    obj->getCurrentShape()->setSubdivisionLevel(2);

    auto* deltas = new DzMorphDeltas;
    deltas->setUri(DzUri("/data/cube/morphs/bulge.dsf#bulge"));
    deltas->addDelta(5, {0.1f, -0.2f, 0.3f}, false, 0);
    // Indices are added 5 and then 1, and the checks expect that order back. The -0.0f z tests
    // that a negative zero keeps its sign, and 1e-20f that a tiny value survives.
    deltas->addDelta(1, {1e-20f, 0, -0.0f}, false, 0);
    auto* morph = new DzMorph(deltas);
    morph->setName("Bulge");
    morph->setLabel("Bulge it");
    DzFloatProperty* p = morph->getValueProperty();
    p->setName("Bulge");
    p->setMinMax(0.0f, 1.0f);
    p->setIsClamped(true);
    p->setDisplayAsPercent(true);
    p->setValue(0.37f);
    p->setFavorite(true);
    p->setPath("Morphs/Shape");
    obj->addModifier(morph);
    auto* skin = new DzSkinBinding;
    skin->setPose(DzMatrix3::translation({0, 1, 0}) * DzMatrix3::rotation(DzQuat({0, 0, 1}, 0.3f)));
    obj->addModifier(skin);
    auto* legacy = new DzLegacyBinding;
    legacy->setName("Old binding");
    obj->addModifier(legacy);
    auto* empty = new DzMorph;  // a morph without a delta set
    empty->setName("Empty");
    obj->addModifier(empty);
    scene->addNode(a);
    scene->addNode(new DzNode);  // no object
    scene->getNode(1)->setName("Null");

    std::vector<DzVec3> before;
    // The evaluated mesh, with all four modifiers applied, is copied before the round trip so the
    // last check can compare the final result bit for bit.
    auto* evaluated = static_cast<DzFacetMesh*>(obj->getCachedGeom());
    for (int i = 0; i < evaluated->getNumVertices(); ++i) before.push_back(evaluated->getVertex(i));

    roundTrip();

    ASSERT_EQ(scene->getNumNodes(), 2);
    DzNode* b = scene->getNode(0);
    EXPECT_EQ(b->getName(), "Cube");
    EXPECT_EQ(b->getLabel(), "The Cube");
    expectSameBits(b->getOrigin(), {0.25f, -1.5f, 3.0f});
    expectSameBits(b->getLocalPos(), {1.0f / 3.0f, 2e-30f, -7.0f});
    // Rebuilt from the same axis and angle, so its components are the ones set before saving.
    DzQuat q(DzVec3(1, 2, 3).normalized(), 0.7f);
    EXPECT_EQ(b->getLocalRot().m_w, q.m_w);
    EXPECT_EQ(b->getLocalRot().m_x, q.m_x);
    EXPECT_EQ(b->getLocalRot().m_z, q.m_z);
    expectSameBits(b->getLocalScale(), {1.0f, 2.5f, 0.1f});
    EXPECT_EQ(scene->getNode(1)->getName(), "Null");
    EXPECT_EQ(scene->getNode(1)->getObject(), nullptr);

    DzObject* o = b->getObject();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->getName(), "Cube_object");
    EXPECT_EQ(o->getLabel(), "Cube object");
    DzShape* shape = o->getCurrentShape();
    EXPECT_EQ(shape->getSubdivisionLevel(), 2);
    DzFacetMesh const* mesh = shape->getGeometry();
    // A fresh cube with the same added triangle serves as the expected geometry. It carries no
    // hidden flag, so the flags are checked separately against facet 3.
    DzFacetMesh* reference = dztest::makeCube(2);
    reference->addFacet(0, 1, 2);
    reference->finalize();
    ASSERT_EQ(mesh->getNumVertices(), reference->getNumVertices());
    ASSERT_EQ(mesh->getNumFacets(), reference->getNumFacets());
    for (int i = 0; i < mesh->getNumVertices(); ++i)
        expectSameBits(mesh->getVertex(i), reference->getVertex(i));
    for (int i = 0; i < mesh->getNumFacets(); ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(mesh->getFacet(i).m_vertIdx[k], reference->getFacet(i).m_vertIdx[k]);
        // Only facet 3 may carry a flag after the load; every other facet must read 0.
        EXPECT_EQ(mesh->getFacetFlagsPtr()[i], i == 3 ? DZ_FACET_HIDDEN : 0);
    }
    EXPECT_EQ(mesh->getNumEdges(), reference->getNumEdges());
    delete reference;

    // The four modifiers return in the order they were added: morph, skin binding, legacy binding,
    // empty morph.
    ASSERT_EQ(o->getNumModifiers(), 4);
    auto* m = qobject_cast<DzMorph*>(o->getModifier(0));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getName(), "Bulge");
    EXPECT_EQ(m->getLabel(), "Bulge it");
    ASSERT_EQ(m->getNumProperties(), 1);
    DzFloatProperty* mp = m->getValueProperty();
    EXPECT_EQ(mp->getName(), "Bulge");
    // Casting to float makes the comparison exact against the float literal the value was set
    // from.
    EXPECT_EQ(float(mp->getValue()), 0.37f);
    EXPECT_EQ(mp->getMin(), 0.0f);
    EXPECT_EQ(mp->getMax(), 1.0f);
    EXPECT_TRUE(mp->isClamped());
    EXPECT_TRUE(mp->getDisplayAsPercent());
    EXPECT_TRUE(mp->isFavorite());
    EXPECT_EQ(mp->getPath(), "Morphs/Shape");
    ASSERT_NE(m->getDeltas(), nullptr);
    EXPECT_EQ(m->getDeltas()->getUri().toString(), "/data/cube/morphs/bulge.dsf#bulge");
    ASSERT_EQ(m->getDeltas()->getNumDeltas(), 2);
    EXPECT_EQ(m->getDeltas()->getDeltaIndex(0), 5);
    EXPECT_EQ(m->getDeltas()->getDeltaIndex(1), 1);
    expectSameBits(m->getDeltas()->getDelta(1), {1e-20f, 0, -0.0f});
    ASSERT_TRUE(o->getModifier(1)->inherits("DzSkinBinding"));
    // No name was set on the skin binding; after the load it is expected to be named
    // "SkinBinding".
    EXPECT_EQ(o->getModifier(1)->getName(), "SkinBinding");
    ASSERT_TRUE(o->getModifier(2)->inherits("DzLegacyBinding"));
    EXPECT_EQ(o->getModifier(2)->getName(), "Old binding");
    auto* empty2 = qobject_cast<DzMorph*>(o->getModifier(3));
    ASSERT_NE(empty2, nullptr);
    // A morph saved without a delta set must load without one, not with an empty set.
    EXPECT_EQ(empty2->getDeltas(), nullptr);

    // The same modifiers in the same order on the same mesh: the same world-space result, bit for bit.
    auto* after = static_cast<DzFacetMesh*>(o->getCachedGeom());
    // The counts are checked first so the loop never reads past the end of the evaluated mesh.
    ASSERT_EQ(size_t(after->getNumVertices()), before.size());
    for (size_t i = 0; i < before.size(); ++i) expectSameBits(after->getVertex(int(i)), before[i]);
}

TEST_F(SceneFile, FloatsReadBackBitExact) {
    // Including 7.038531e-26, whose shortest text reads back as another float when parsed through a double.
    uint32_t const patterns[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x80000001u, 0x007fffffu, 0x00800000u,
                                 0x7f7fffffu, 0xff7fffffu, 0x3dcccccdu, 0x3eaaaaabu, 0x15ae43fdu, 0x95ae43fdu,
                                 0x4b800001u, 0x5f000000u, 0x7e967699u, 0x3f800000u};
    auto* mesh = new DzFacetMesh;
    // n is the number of patterns, 16.
    size_t const n = sizeof patterns / sizeof patterns[0];
    // Steps through the patterns three at a time, one vertex per step: i takes 0, 3, …, 15, which
    // makes 6 vertices. The modulo wraps the last vertex to patterns 15, 0 and 1, so every pattern
    // is used.
    for (size_t i = 0; i < n; i += 3)
        mesh->addVertex(
            DzVec3(floatOf(patterns[i % n]), floatOf(patterns[(i + 1) % n]), floatOf(patterns[(i + 2) % n])));
    // And floats of every magnitude, enough for a file of several buffers whose numbers are written in
    // ranges on several threads.
    std::mt19937 random(15);
    // Draws random 32-bit patterns and keeps the first finite one, because a save of an infinity
    // or NaN fails, as ASaveOfANumberThatIsNotFiniteFailsAndSaysWhere shows. The fixed seed writes
    // the same values on every run, so a failure repeats.
    auto anyFloat = [&random] {
        float f = 0;
        do f = floatOf(uint32_t(random()));
        while (!std::isfinite(f));
        return f;
    };
    // 100000 random vertices after the 6 pattern vertices: 300018 floats in all.
    for (int i = 0; i < 100000; ++i) mesh->addVertex(DzVec3(anyFloat(), anyFloat(), anyFloat()));
    mesh->finalize();
    scene->addNode(dztest::makeNode("Floats", mesh));
    std::vector<DzVec3> before;
    for (int i = 0; i < mesh->getNumVertices(); ++i) before.push_back(mesh->getVertex(i));

    roundTrip();

    DzFacetMesh const* back = scene->getNode(0)->getObject()->getCurrentShape()->getGeometry();
    ASSERT_EQ(size_t(back->getNumVertices()), before.size());
    // Each of the 100006 vertices must come back with identical bits.
    for (size_t i = 0; i < before.size(); ++i) expectSameBits(back->getVertex(int(i)), before[i]);
}

TEST_F(SceneFile, IOClassesWriteAndReadTheirOwnDataInTheHostsOrder) {
    // The plug-in lives until the end of the test, so the save and both later loads find
    // RecordingIO.
    RecordingPlugin const recording;
    DzNode* node = dztest::makeNode("Grid", dztest::makeGrid(1, 1));
    auto* first = new DzMorph;
    first->setName("First");
    node->getObject()->addModifier(first);
    // Placed between two host modifiers so the test can see that it keeps its position.
    auto* recorded = new RecordedModifier;
    recorded->setName("Recorded");
    recorded->setLabel("Recorded label");
    node->getObject()->addModifier(recorded);
    auto* last = new DzSkinBinding;
    node->getObject()->addModifier(last);
    scene->addNode(node);

    QString error;
    ASSERT_TRUE(scene->saveScene(path(), &error)) << error.toStdString();
    // A save asks shouldWrite first and, when the answer is true, writes the definition before the
    // instance; no read hook runs.
    EXPECT_EQ(g_calls, QStringList({"shouldWrite", "writeExtraDefinition", "writeExtraInstance"}));
    auto json = nlohmann::json::parse(readFile(path()).toStdString());
    // Index 1, because the modifier was added second, after "First".
    auto const& saved = json["nodes"][0]["object"]["modifiers"][1];
    EXPECT_EQ(saved["type"], "test/modifier/recorded");
    EXPECT_EQ(saved["extra"]["text"], "a \"quoted\"\n\\ line");
    // dump gives compact text, so the expected string contains no spaces.
    EXPECT_EQ(saved["extra"]["list"].dump(), R"([1,"two",false,[2.5],{}])");

    g_calls.clear();
    scene->clear();
    ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    // Integers arrive as doubles; the object the handler does not take is skipped whole.
    QStringList const expected = {"createModifier Recorded",
                                  "startDefinitionRead",
                                  "  number int=7",
                                  "  number float=0.10000000000000001",
                                  "  number double=0.10000000000000001",
                                  "  bool flag=1",
                                  "  text text=a \"quoted\"\n\\ line",
                                  "  object skipped",
                                  "  array list",
                                  "    number 1",
                                  "    text two",
                                  "    array",
                                  "      number 2.5",
                                  "      end",
                                  "    end",
                                  "  end",
                                  "startInstanceRead",
                                  "  number instance=1",
                                  "  end",
                                  "applyDefinitionToObject",
                                  "applyInstanceToObject",
                                  "resolveInstance",
                                  "finalizeInstance"};
    // The read order is: the IO class creates the modifier, then its definition and instance
    // sections are read, each closed by "end". Only after both are read do the apply, resolve and
    // finalize hooks run, in that order.
    EXPECT_EQ(g_calls, expected);
    DzObject* o = scene->getNode(0)->getObject();
    ASSERT_EQ(o->getNumModifiers(), 3);
    EXPECT_EQ(o->getModifier(0)->getName(), "First");
    ASSERT_NE(qobject_cast<RecordedModifier*>(o->getModifier(1)), nullptr);
    // The name is the one createModifier gave; the label is the one from the file.
    EXPECT_EQ(o->getModifier(1)->getName(), "made by the IO class");
    EXPECT_EQ(o->getModifier(1)->getLabel(), "Recorded label");
    EXPECT_TRUE(o->getModifier(2)->inherits("DzSkinBinding"));

    // shouldWrite false: nothing of the modifier is written.
    static_cast<RecordedModifier*>(o->getModifier(1))->write = false;
    g_calls.clear();
    roundTrip();
    EXPECT_EQ(g_calls, QStringList({"shouldWrite"}));
    EXPECT_EQ(scene->getNode(0)->getObject()->getNumModifiers(), 2);
}

TEST_F(SceneFile, ModifiersWithoutAFileFormOrIOClassAreLeftOutWithAWarning) {
    DzNode* node = dztest::makeNode("Grid", dztest::makeGrid(1, 1));
    auto* plain = new PlainModifier;
    plain->setName("Plain");
    node->getObject()->addModifier(plain);
    node->getObject()->addModifier(new DzSkinBinding);
    scene->addNode(node);
    {
        DzPlugin plugin("recording");  // registered, but no factory makes the IO class
        plugin.addIOClassRegistration("test/modifier/recorded", &RecordingIO::staticMetaObject,
                                      &RecordedModifier::staticMetaObject);
        // Added inside the block so the registration exists while roundTrip saves; the plug-in is
        // destroyed at the closing brace.
        auto* recorded = new RecordedModifier;
        recorded->setName("Recorded");
        node->getObject()->addModifier(recorded);
        roundTrip();
    }
    // Both modifiers are logged and dropped, so of the three only the skin binding comes back.
    EXPECT_TRUE(logHas("modifier \"Plain\" of class PlainModifier was not saved"));
    EXPECT_TRUE(logHas("no class factory makes its IO class RecordingIO"));
    ASSERT_EQ(scene->getNode(0)->getObject()->getNumModifiers(), 1);
}

// A modifier whose type no IO class reads (its plug-in missing) keeps its data in its place through any
// number of saves; a load with the IO class registered then reads it as if it had never been away.
TEST_F(SceneFile, AModifierNobodyReadsIsKeptVerbatimAndReadLaterByItsIOClass) {
    // Every kind of JSON value, texts that need escapes, numbers a float or a double cannot hold exactly.
    std::string const data =
        R"({"name": "Recorded", "type": "test/modifier/recorded", "label": "Lab\"el",
            "extra": {"int": 7, "big": 18446744073709551615, "neg": -9223372036854775808,
                      "float": 0.1, "huge": 1e300, "tiny": 4.9e-324, "exp": 1E+2, "negzero": -0.0,
                      "text": "a \"q\"\n\\ \u0001 \u00e9\u4e2d", "flag": true, "off": false,
                      "nothing": null, "list": [1, "two", [2.5, []], {}, {"x": [null]}]},
            "instance": {"instance": 1}})";
    // The modifier under test sits between a host morph and a host skin binding, so the check can
    // see that a kept modifier keeps its position.
    writeFile(path("in.json"), QByteArray::fromStdString(R"({"file_version": 1, "nodes": [{"name": "N",
        "object": {"shape": {"vertices": [[0,0,0],[1,0,0],[0,1,0]], "facets": [[0,1,2]]},
                   "modifiers": [{"type": "host/morph", "name": "First"}, )" +
                                                         data + R"(, {"type": "host/skin_binding"}]}}]})"));
    QString error;
    ASSERT_TRUE(scene->loadScene(path("in.json"), &error)) << error.toStdString();
    DzObject* o = scene->getNode(0)->getObject();
    ASSERT_EQ(o->getNumModifiers(), 3);
    // With nothing registered for its type, the load puts a DzKeptModifier in that position,
    // holding the type, name and label.
    auto* kept = qobject_cast<DzKeptModifier*>(o->getModifier(1));
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->getType(), "test/modifier/recorded");
    EXPECT_EQ(kept->getName(), "Recorded");
    EXPECT_EQ(kept->getLabel(), "Lab\"el");
    QString const notice =
        QString(
            "scene file \"%1\": a modifier of type \"test/modifier/recorded\" is kept but not applied: no "
            "loaded plug-in reads it. Saving the scene keeps its data, so the plug-in that made it finds "
            "it again.")
            .arg(path("in.json"));
    EXPECT_EQ(scene->getLoadNotice(), notice);
    // The notice also goes to the log, exactly once.
    EXPECT_EQ(dzApp->getLogLines().filter(notice).size(), 1);
    EXPECT_TRUE(
        logHas("a modifier of type \"test/modifier/recorded\" is kept but not applied: no IO class "
               "is registered for its type"));
    // It applies nothing.
    DzFacetMesh const* base = o->getCurrentShape()->getGeometry();
    auto* evaluated = static_cast<DzFacetMesh*>(o->getCachedGeom());
    // The evaluated vertices match the base mesh bit for bit, so the kept modifier moves no
    // vertex.
    for (int i = 0; i < 3; ++i) expectSameBits(evaluated->getVertex(i), base->getVertex(i));

    // Saved, loaded and saved again: the same value in the same place, and the same file.
    roundTrip();
    QByteArray const first = readFile(path());
    roundTrip();
    // A second round trip writes exactly the same bytes as the first.
    EXPECT_EQ(readFile(path()), first);
    auto const saved = nlohmann::json::parse(first.toStdString())["nodes"][0]["object"]["modifiers"];
    ASSERT_EQ(saved.size(), 3u);
    // JSON equality ignores white space and member order, so this compares values. The next lines
    // check UINT64_MAX, which no double holds exactly, INT64_MIN, and the sign of -0.0.
    EXPECT_EQ(saved[1], nlohmann::json::parse(data));
    EXPECT_EQ(saved[1]["extra"]["big"].get<uint64_t>(), UINT64_MAX);
    EXPECT_EQ(saved[1]["extra"]["neg"].get<int64_t>(), INT64_MIN);
    EXPECT_TRUE(std::signbit(saved[1]["extra"]["negzero"].get<double>()));
    // The saved text keeps the file's own spelling of the number, "1e300".
    EXPECT_TRUE(first.contains(R"("huge":1e300)")) << first.toStdString();  // the file's own text

    // A scene with a notice, then one without: the notice is the last load's.
    DzScene plain;
    plain.addNode(dztest::makeNode("Plain", dztest::makeGrid(1, 1)));
    ASSERT_TRUE(plain.saveScene(path("plain.json")));
    ASSERT_TRUE(scene->loadScene(path("plain.json"), &error));
    EXPECT_EQ(scene->getLoadNotice(), "");

    // With the IO class registered, the kept data reaches it.
    RecordingPlugin const recording;
    g_calls.clear();
    ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    EXPECT_EQ(scene->getLoadNotice(), "");
    o = scene->getNode(0)->getObject();
    ASSERT_EQ(o->getNumModifiers(), 3);
    EXPECT_NE(qobject_cast<RecordedModifier*>(o->getModifier(1)), nullptr);
    EXPECT_EQ(o->getModifier(1)->getLabel(), "Lab\"el");
    // 1e300 as RecordingItem prints it, with 17 significant digits.
    EXPECT_TRUE(g_calls.contains("  number huge=1.0000000000000001e+300"))
        << g_calls.join('\n').toStdString();
    // The file's escapes arrive decoded.
    EXPECT_TRUE(g_calls.contains(QString::fromUtf8("  text text=a \"q\"\n\\ \u0001 \u00e9\u4e2d")))
        << g_calls.join('\n').toStdString();
    EXPECT_TRUE(g_calls.contains("  number instance=1"));
}

// Several kept modifiers: one notice, each type named once.
TEST_F(SceneFile, OneNoticeForAllKeptModifiersOfALoad) {
    // Three modifiers over two nodes, two of them of type "x/one": the notice counts 3 and names
    // each type once, in the order first met.
    writeFile(path(), R"({"file_version": 1, "nodes": [
        {"name": "A", "object": {"modifiers": [{"type": "x/one"}, {"type": "x/two", "extra": {}}]}},
        {"name": "B", "object": {"modifiers": [{"type": "x/one", "name": "again"}]}}]})");
    QString error;
    ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    EXPECT_EQ(
        scene->getLoadNotice(),
        QString("scene file \"%1\": 3 modifiers of type \"x/one\", \"x/two\" are kept but not applied: no "
                "loaded plug-in reads them. Saving the scene keeps their data, so the plug-ins that made "
                "them find it again.")
            .arg(path()));
    roundTrip();
    // The kept modifier's name survives the round trip.
    EXPECT_EQ(scene->getNode(1)->getObject()->getModifier(0)->getName(), "again");
    // nlohmann::json objects sort their keys, so the dump lists "extra" before "type" whatever
    // order the file uses.
    EXPECT_EQ(
        nlohmann::json::parse(readFile(path()).toStdString())["nodes"][0]["object"]["modifiers"][1].dump(),
        R"({"extra":{},"type":"x/two"})");
}

// JSON has no text for infinities and NaN: a save of such a number fails, names where it is and leaves the
// old file as it was, rather than writing another number in its place.
TEST_F(SceneFile, ASaveOfANumberThatIsNotFiniteFailsAndSaysWhere) {
    RecordingPlugin const recording;
    // what names the case in the trace; spoil damages the node after a clean save; message is the
    // expected text after the file name.
    struct Case {
        char const* what;
        std::function<void(DzNode&)> spoil;
        char const* message;
    } const cases[] = {
        {"vertex",
         [](DzNode& n) {
             // Vertex 2, y component, so the message names vertices[2][1].
             n.getObject()->getCurrentShape()->getGeometry()->setVertex(2, {0, NAN, 0});
         },
         "at nodes[0].object.shape.vertices[2][1]: a number that is not finite (nan) cannot be written"},
        {"node",
         [](DzNode& n) {
             // The z scale, index 2 of the node's "scale".
             n.setLocalScale({1, 1, -INFINITY});
         },
         "at nodes[0].scale[2]: a number that is not finite (-inf) cannot be written"},
        {"morph",
         [](DzNode& n) {
             auto* d = new DzMorphDeltas;
             d->addDelta(0, {0, 0, 0}, false, 0);
             // A row of "values" holds the vertex index and then x, y and z
             // (EveryNumberIsReadAsTheNearestValueWhateverItsLength reads column 2 as y), so an
             // infinite x in the second delta is values[1][1].
             d->addDelta(1, {INFINITY, 0, 0}, false, 0);
             n.getObject()->addModifier(new DzMorph(d));
         },
         "at nodes[0].object.modifiers[0].deltas.values[1][1]: a number that is not finite (inf) cannot be "
         "written"},
    };
    // Each case starts from an empty scene and a fresh grid, saves once to leave an old file, then
    // damages the node and saves again.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        scene->clear();
        DzNode* node = dztest::makeNode("Grid", dztest::makeGrid(1, 1));
        scene->addNode(node);
        QString error;
        ASSERT_TRUE(scene->saveScene(path(), &error)) << error.toStdString();
        QByteArray const old = readFile(path());
        c.spoil(*node);
        EXPECT_FALSE(scene->saveScene(path(), &error));
        EXPECT_EQ(error, QString("cannot save scene file \"%1\": %2").arg(path(), c.message));
        // After the failed save the old file's bytes are unchanged.
        EXPECT_EQ(readFile(path()), old);
    }
}

TEST_F(SceneFile, AFailedSaveLeavesTheOldFileAsItWas) {
    RecordingPlugin const recording;
    DzNode* node = dztest::makeNode("Grid", dztest::makeGrid(1, 1));
    auto* recorded = new RecordedModifier;
    node->getObject()->addModifier(recorded);
    scene->addNode(node);
    QString error;
    ASSERT_TRUE(scene->saveScene(path(), &error));
    QByteArray const old = readFile(path());

    // A nonzero result from writeExtraDefinition fails the save. The modifier was never named,
    // hence the empty quotes in the message.
    recorded->writeResult = 5;
    EXPECT_FALSE(scene->saveScene(path(), &error));
    EXPECT_EQ(error,
              QString("cannot save scene file \"%1\": the IO class RecordingIO failed to write modifier \"\" "
                      "(error 5)")
                  .arg(path()));
    EXPECT_TRUE(logHas(error));
    EXPECT_EQ(readFile(path()), old);
    // No file with the ".saving" suffix is left beside the target after the failure.
    EXPECT_FALSE(QFile::exists(path() + ".saving"));

    // A folder that does not exist: only the start of the message, up to "cannot create", is
    // checked.
    EXPECT_FALSE(scene->saveScene(dir.filePath("missing/scene.json"), &error));
    EXPECT_TRUE(error.startsWith(
        QString("cannot save scene file \"%1\": cannot create").arg(dir.filePath("missing/scene.json"))))
        << error.toStdString();
}

// What the reader says about files it cannot read, and that the open scene stays as it was.
TEST_F(SceneFile, BadFilesGiveAClearErrorAndLeaveTheSceneUntouched) {
    // A node that reads cleanly, used to place an error after a good first element.
    std::string const node = R"({"name": "N", "object": {"shape": {"vertices": [[0,0,0],[1,0,0],[0,1,0]],
                                  "facets": [[0,1,2]]}, "modifiers": []}})";
    // text is the whole file. message is either the start of the error after the file name or any
    // fragment of it, as the check in the loop allows.
    struct Case {
        std::string text;
        std::string message;  // after the file name
    } const cases[] = {
        {"", "parse error at line 1, column 1: syntax error while parsing value - unexpected end of input"},
        {"hello", "syntax error while parsing value - invalid literal"},
        // Control characters in what the parser last read are shown as escapes, and a long read by its end.
        {R"({"file_version": 1, "nodes": [{"name": ")" + std::string(50, 'x') + "\t\"}]}",
         "must be escaped to \\u0009 or \\t; last read: '..." + std::string(38, 'x') + "\\t'"},
        {"{\"file_version\": 1\x01}", "invalid literal; last read: '1\\u0001'; expected '}'"},
        {R"({"file_version": 1, "nodes": [)" + node, "at nodes[1]: parse error at line 2, column"},
        {R"({"file_version": 1, "nodes": []} x)", "syntax error while parsing value - invalid literal"},
        {"[1, 2]", "the file holds an array where a JSON object was expected"},
        {R"({"nodes": []})", "this is no scene file: it has no \"file_version\""},
        {R"({"file_version": 2})",
         "at file_version: the file has version 2, newer than this application reads (1)"},
        {R"({"file_version": 1, "nodes": {}})", "at nodes: expected an array"},
        {R"({"file_version": 1, "nodes": [5]})", "at nodes[0]: expected an object"},
        {R"({"file_version": 1, "nodes": [)" + node + R"(, {"label": "x"}]})",
         "at nodes[1]: the node has no name"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "origin": [1, 2]}]})",
         "at nodes[0].origin: expected 3 numbers"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "origin": [1, 2, "3"]}]})",
         "at nodes[0].origin[2]: expected a number"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "name": "M"}]})",
         "at nodes[0].name: the member is given twice"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "origin": [1, 1e999, 0]}]})",
         "at nodes[0].origin[1]: number overflow parsing '1e999'"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"vertices": [[0,0,0]],
                                  "facets": [[0,0,7]]}}}]})",
         "at nodes[0].object.shape: facet 0 uses vertex 7, but there are 1 vertices"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"facets": [[0,1]]}}}]})",
         "at nodes[0].object.shape.facets[0]: expected 3 to 4 numbers"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"facets": [[0,1,2.5]]}}}]})",
         "at nodes[0].object.shape.facets[0]: expected vertex indices: whole numbers from 0"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"facets": [[0,1,2]],
                                  "vertices": [[0,0,0],[1,0,0],[0,1,0]], "facet_flags": [0, 2]}}}]})",
         "there are 2 facet flags for 1 facets"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"name": "M"}]}}]})",
         "at nodes[0].object.modifiers[0]: the modifier has no \"type\""},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [
             {"pose": [], "type": "x"}]}}]})",
         "at nodes[0].object.modifiers[0].pose: the modifier's \"type\" must come before its data"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"type": "host/morph",
                                  "deltas": {"values": [[1e10, 0, 0, 0]]}}]}}]})",
         "at nodes[0].object.modifiers[0].deltas.values[0]: expected a vertex index: a whole number in the "
         "32-bit "
         "range"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"subdivision_level": 9}}}]})",
         "at nodes[0].object.shape.subdivision_level: expected a whole number from 0 to 4"},
        // Single-precision values that no float holds.
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"vertices": [[0,0,0],
                                  [0,1e300,0]]}}}]})",
         "at nodes[0].object.shape.vertices[1][1]: the number 1e+300 is outside the single-precision "
         "range"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "position": [0, 0, -3.5e38]}]})",
         "at nodes[0].position[2]: the number -3.5e+38 is outside the single-precision range"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"type": "host/morph",
                                  "deltas": {"values": [[1, 0, 0, 0], [2, 0, 0, 1e39]]}}]}}]})",
         "at nodes[0].object.modifiers[0].deltas.values[1][3]: the number 1e+39 is outside"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"type": "host/morph",
                                  "property": {"max": 1e40}}]}}]})",
         "at nodes[0].object.modifiers[0].property.max: the number 1e+40 is outside"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"type": "host/skin_binding",
                                  "pose": [1,0,0,0,1,0,0,0,1,0,-1e300,0]}]}}]})",
         "at nodes[0].object.modifiers[0].pose[10]: the number -1e+300 is outside"},
    };
    // After each refused load, existing must still be the scene's only node.
    DzNode* existing = dztest::makeNode("Existing", dztest::makeGrid(1, 1));
    scene->addNode(existing);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path(), QByteArray::fromStdString(c.text));
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        QString const prefix = QString("cannot load scene file \"%1\": ").arg(path());
        EXPECT_TRUE(error.startsWith(prefix)) << error.toStdString();
        // Accepts a match at the start of the part after "cannot load scene file …: " or anywhere
        // in the error, so a case can give a whole message or just a fragment.
        EXPECT_TRUE(error.mid(prefix.size()).startsWith(QString::fromStdString(c.message)) ||
                    error.contains(QString::fromStdString(c.message)))
            << error.toStdString();
        // Every load error is also written to the log.
        EXPECT_TRUE(logHas(error));
        ASSERT_EQ(scene->getNumNodes(), 1);
        EXPECT_EQ(scene->getNode(0), existing);
    }

    // A file cut short anywhere: an error, and still the old scene.
    DzScene other;
    other.addNode(dztest::makeNode("Saved", dztest::makeCube(1)));
    ASSERT_TRUE(other.saveScene(path("whole.json")));
    QByteArray const whole = readFile(path("whole.json"));
    // Cuts of 1 byte, a third, a half and all but the last 3 bytes of a saved file all end inside
    // the top object, and each must fail with "unexpected end of input".
    for (int cut : {1, int(whole.size()) / 3, int(whole.size()) / 2, int(whole.size()) - 3}) {
        writeFile(path(), whole.left(cut));
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        EXPECT_TRUE(error.contains("unexpected end of input")) << cut << ": " << error.toStdString();
        EXPECT_EQ(scene->getNode(0), existing);
    }

    QString error;
    // For a missing file, the error ends with the system's text for it.
    EXPECT_FALSE(scene->loadScene(path("absent.json"), &error));
    EXPECT_EQ(error,
              QString("cannot load scene file \"%1\": No such file or directory").arg(path("absent.json")));
    EXPECT_EQ(scene->getNumNodes(), 1);

    // The whole file reads: its nodes replace the scene's.
    ASSERT_TRUE(scene->loadScene(path("whole.json"), &error)) << error.toStdString();
    ASSERT_EQ(scene->getNumNodes(), 1);
    EXPECT_EQ(scene->getNode(0)->getName(), "Saved");
}

// Within the float range, the nearest float: the largest float, and below the smallest one zero; a
// rotation is held in double precision.
TEST_F(SceneFile, NumbersThatFitAFloatAreReadAsTheNearestFloat) {
    // The checks expect 3.4028235e38 to read as FLT_MAX, 1e-300 as 0, -1e-46 as -0.0 with its sign
    // kept, and 3.4028235677973362e38 as FLT_MAX.
    writeFile(path(), R"({"file_version": 1, "nodes": [{"name": "N", "origin": [3.4028235e38, -3.4028235e38,
        1e-300], "rotation": [1e300, 0, 0, 0], "object": {"shape": {"vertices": [[0.1, -1e-46, 3.4028235677973362e38]]}}}]})");
    QString error;
    ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    DzNode* n = scene->getNode(0);
    expectSameBits(n->getOrigin(), {FLT_MAX, -FLT_MAX, 0});
    // The rotation keeps 1e300 exactly, which no float could hold.
    EXPECT_EQ(n->getLocalRot().m_w, 1e300);
    expectSameBits(n->getObject()->getCurrentShape()->getGeometry()->getVertex(0), {0.1f, -0.0f, FLT_MAX});
}

// Numbers of more digits than a double holds, or below its range, read as the nearest double at every place
// the host reads, by both parses (a member nested deeper than the fast one follows sends the file to the
// exact one), and save and load again unchanged: a single-precision value is the nearest double's float, a
// negative zero keeps its sign.
TEST_F(SceneFile, EveryNumberIsReadAsTheNearestValueWhateverItsLength) {
    // Returns the node's first modifier as a morph, or null when it is not one.
    auto morph = [](DzNode const& n) { return qobject_cast<DzMorph*>(n.getObject()->getModifier(0)); };
    struct Place {
        char const* name;
        // singlePrecision marks places stored as floats, where the expected value is the nearest
        // double rounded again to float.
        std::string node;  // the node's members after its name; "#" stands for the number
        bool singlePrecision;
        std::function<double(DzNode const&)> read;
    } const places[] = {
        {"vertex", R"("object": {"shape": {"vertices": [[0, #, 0]]}})", true,
         [](DzNode const& n) { return n.getObject()->getCurrentShape()->getGeometry()->getVertex(0).m_y; }},
        {"origin", R"("origin": [#, 0, 0])", true, [](DzNode const& n) { return n.getOrigin().m_x; }},
        {"position", R"("position": [0, 0, #])", true, [](DzNode const& n) { return n.getLocalPos().m_z; }},
        {"rotation", R"("rotation": [1, 0, #, 0])", false,
         [](DzNode const& n) { return n.getLocalRot().m_y; }},
        {"morph value",
         R"("object": {"modifiers": [{"type": "host/morph", "name": "M", "property": {"value": #}}]})", true,
         [&](DzNode const& n) { return morph(n)->getValueProperty()->getValue(); }},
        {"morph delta", R"("object": {"shape": {"vertices": [[0, 0, 0]]}, "modifiers": [{"type": "host/morph",
             "name": "M", "deltas": {"values": [[0, 0, #, 0]]}}]})",
         true, [&](DzNode const& n) { return morph(n)->getDeltas()->getDelta(0).m_y; }},
    };
    // 1100 nested empty arrays in a member the host does not read, before "nodes"; this depth
    // sends the file to the exact parse.
    std::string const deep = R"("deep": )" + std::string(1100, '[') + std::string(1100, ']') + ", ";
    for (Place const& place : places) {
        for (bool const exact : {false, true}) {
            for (dztest::NumberText const& number : dztest::longNumberTexts()) {
                SCOPED_TRACE(std::string(place.name) + (exact ? ", exact parse: " : ": ") +
                             number.text.substr(0, 60));
                std::string node = place.node;
                // Only the first '#' is replaced; each template holds exactly one.
                node.replace(node.find('#'), 1, number.text);
                writeFile(path(), QByteArray::fromStdString(R"({"file_version": 1, )" + (exact ? deep : "") +
                                                            R"("nodes": [{"name": "N", )" + node + "}]}"));
                QString error;
                ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
                // Each dztest::NumberText pairs a number's text with the nearest double it
                // denotes.
                double const expected =
                    place.singlePrecision ? double(float(number.nearest)) : number.nearest;
                double read = place.read(*scene->getNode(0));
                // memcmp compares the doubles' bytes, so a negative zero must match in sign as
                // well.
                EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << read << " for " << expected;
                // The same value must survive a save and a second load.
                roundTrip();
                read = place.read(*scene->getNode(0));
                EXPECT_EQ(std::memcmp(&read, &expected, sizeof read), 0) << read << " for " << expected;
            }
        }
    }
}

// The whole file is the scene: what follows the top object may only be white space, and the byte offset of
// anything else is named, as is a NUL inside the object (where the text would seem to end). A file the memory
// could not hold is refused before a byte is read. The open scene stays as it was.
TEST_F(SceneFile, AnythingButTheSceneInTheFileIsRefusedWithItsOffset) {
    std::string const whole = R"({"file_version": 1, "nodes": [{"name": "N"}]})";
    // A one-byte string that holds a NUL; a plain "\0" literal would convert to an empty
    // std::string.
    std::string const nul(1, '\0');
    // end is the offset of the first byte after the top object: whole's length.
    QString const end = QString::number(whole.size());
    struct Case {
        std::string text;
        QString message;  // after the file name
    } const cases[] = {
        {whole + nul + "garbage",
         "after the top object, at byte offset " + end + ": a NUL byte, where only white space may follow"},
        {whole + " \n\t" + nul + nul, "after the top object, at byte offset " +
                                          QString::number(whole.size() + 3) +
                                          ": a NUL byte, where only white space may follow"},
        {whole + "\n x", "after the top object, at byte offset " + QString::number(whole.size() + 2) +
                             ": parse error at line 2, column 2: syntax error while parsing value - invalid "
                             "literal; last read: '\"N\"}]}\\n x'; expected end of input"},
        {whole + " {}", "after the top object, at byte offset " + QString::number(whole.size() + 1) +
                            ": parse error at line 1, column " + QString::number(whole.size() + 2) +
                            ": syntax error while parsing value - unexpected '{'; expected end of input"},
        // Brackets and quotes inside texts do not end the top object.
        {R"({"file_version": 1, "nodes": [{"name": "}]\"{["}]} ])",
         "after the top object, at byte offset 51: parse error at line 1, column 52: syntax error while "
         "parsing value - unexpected ']'; expected end of input"},
        {R"({"file_version": 1, "nodes": [{"name": "N)" + nul + R"("}]})",
         "at nodes[0].name: a NUL byte at byte offset 41, which JSON text never holds"},
        {R"({"file_version": 1, "nodes": [)" + nul + "]}",
         "at nodes[0]: a NUL byte at byte offset 30, which JSON text never holds"},
        {nul + whole, "a NUL byte at byte offset 0, which JSON text never holds"},
        {whole + " tru" + nul + "e",
         "after the top object, at byte offset " + QString::number(whole.size() + 1) +
             ": parse error at line 1, column " + QString::number(whole.size() + 5) +
             ": syntax error while parsing value - invalid literal; last read: '\"N\"}]} tru'; expected end "
             "of input"},
    };
    DzNode* existing = dztest::makeNode("Existing", dztest::makeGrid(1, 1));
    scene->addNode(existing);
    // Checks the exact message and that the scene still holds only existing. The ASSERT inside the
    // lambda ends only the lambda, not the test.
    auto expectRefused = [&](QString const& message) {
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        EXPECT_EQ(error.toStdString(),
                  QString("cannot load scene file \"%1\": %2").arg(path(), message).toStdString());
        ASSERT_EQ(scene->getNumNodes(), 1);
        EXPECT_EQ(scene->getNode(0), existing);
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        writeFile(path(), QByteArray::fromStdString(c.text));
        expectRefused(c.message);
    }

    // A scene followed by a quarter of a gigabyte of NULs (sparse), then a file of 64 GB.
    writeFile(path(), QByteArray::fromStdString(whole));
    // Extends the file to 256 << 20 = 268435456 bytes. The added bytes read as zeros without being
    // stored, so the first NUL sits at end.
    ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), off_t(256) << 20), 0);
    expectRefused("after the top object, at byte offset " + end +
                  ": a NUL byte, where only white space may follow");
    // 64 << 30 = 68719476736 bytes, the size the message must quote.
    ASSERT_EQ(::truncate(QFile::encodeName(path()).constData(), off_t(64) << 30), 0);
    QString error;
    EXPECT_FALSE(scene->loadScene(path(), &error));
    EXPECT_TRUE(
        error.startsWith(QString("cannot load scene file \"%1\": it is too large to be read: 68719476736 "
                                 "bytes, where at most ")
                             .arg(path())))
        << error.toStdString();
    EXPECT_EQ(scene->getNode(0), existing);
}

// However much of the file a message quotes (a number of a hundred thousand digits, a text of megabytes that
// an IO class names), it stays readable: its middle gives way to "...".
TEST_F(SceneFile, AMessageThatQuotesTheFileIsShortened) {
    RecordingPlugin const recording;
    // "1" followed by 100000 zeros, too large for a double.
    std::string const digits = "1" + std::string(100000, '0');
    // A million-character text for the member that RecordingItem refuses.
    std::string const text(1000000, 'x');
    struct Case {
        std::string text;
        std::string message;
    } const cases[] = {
        {R"({"file_version": 1, "nodes": [{"name": "N", "origin": [)" + digits + "]}]}",
         "at nodes[0].origin[0]: number overflow parsing '1" + std::string(19, '0') + "..." +
             std::string(20, '0') + "'"},
        {R"({"file_version": 1, "huge": -)" + digits + ".5e7}", "at huge: number overflow parsing '-1" +
                                                                    std::string(18, '0') + "..." +
                                                                    std::string(16, '0') + ".5e7'"},
        {R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"type": "test/modifier/recorded",
             "extra": {"refused": ")" +
             text + R"("}}]}}]})",
         "at nodes[0].object.modifiers[0].extra.refused: the text is refused: " + std::string(139, 'x') +
             "..." + std::string(200, 'x')},
    };
    for (Case const& c : cases) {
        writeFile(path(), QByteArray::fromStdString(c.text));
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        std::string const message =
            error.mid(QString("cannot load scene file \"%1\": ").arg(path()).size()).toStdString();
        // The expected strings show how much is quoted. Case one keeps 20 characters ("1" and 19
        // zeros) before "..." and 20 after. Case two keeps "-1" and 18 zeros, then 16 zeros and
        // ".5e7", again 20 and 20. Case three keeps 160 characters of the IO class's message (its
        // 21-character lead and 139 x) and the last 200.
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(logHas(error));
    }
}

// Text the fast parse hands on to the exact one (nesting deeper than it follows) reads all the same; an
// integer's zero has no sign, in values and in a kept modifier's text.
TEST_F(SceneFile, DeepNestingAndIntegerZerosReadAsWritten) {
    // Depth 15 stays within what the fast parse follows; 1500 goes beyond it.
    for (int depth : {15, 1500}) {
        SCOPED_TRACE(depth);
        std::string const deep = std::string(size_t(depth), '[') + std::string(size_t(depth), ']');
        // The vertex is [-0, -0.0, 0]: the integer -0 must read as +0, and the float -0.0 must
        // keep its sign.
        writeFile(path(), QByteArray::fromStdString(R"({"file_version": 1, "nodes": [{"name": "N",
            "object": {"shape": {"vertices": [[-0, -0.0, 0]]},
            "modifiers": [{"type": "test/nobody", "extra": {"z": -0, "deep": )" +
                                                    deep + R"(}}]}}]})"));
        QString error;
        ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
        expectSameBits(scene->getNode(0)->getObject()->getCurrentShape()->getGeometry()->getVertex(0),
                       {0.0f, -0.0f, 0.0f});
        auto* kept = qobject_cast<DzKeptModifier*>(scene->getNode(0)->getObject()->getModifier(0));
        ASSERT_NE(kept, nullptr);
        // The kept data is compact text in the file's member order, with the integer -0 written as
        // 0 and the nesting copied as it was.
        EXPECT_EQ(kept->getData(), R"({"type":"test/nobody","extra":{"z":0,"deep":)" + deep + "}}");
    }
}

// A morph's value outside its clamped range is clamped as the host clamps (with the minimum above the
// maximum, to the maximum), and the log names the place and both values.
TEST_F(SceneFile, AMorphValueOutsideItsClampedRangeIsClampedAndSaid) {
    // property is the text of the morph's property object, value is the expected value after the
    // load, and line is the expected log text after the path.
    struct Case {
        char const* property;
        float value;
        char const* line;  // after the path; null: none
    } const cases[] = {
        {R"("value": 5, "min": 0, "max": 1, "clamped": true)", 1,
         "the value 5 lies outside the clamped range 0 to 1; it is clamped to 1"},
        {R"("value": -0.25, "min": 0, "max": 1, "clamped": true)", 0,
         "the value -0.25 lies outside the clamped range 0 to 1; it is clamped to 0"},
        {R"("value": 0.5, "min": 2, "max": 1, "clamped": true)", 1,
         "the value 0.5 lies outside the clamped range 2 to 1; it is clamped to 1"},
        {R"("clamped": true, "value": 0.1, "min": 0.25, "max": 1)", 0.25f,
         "the value 0.1 lies outside the clamped range 0.25 to 1; it is clamped to 0.25"},
        {R"("value": 5, "min": 0, "max": 1)", 5, nullptr},
        {R"("value": 1, "min": 0, "max": 1, "clamped": true)", 1, nullptr},
        {R"("min": 2, "max": 3, "clamped": true)", 2, nullptr},  // no value of the file's
    };
    // The cases cover a value above, below, and under a reversed range, "clamped" given first to
    // show member order does not matter, an unclamped value left at 5, a value on the bound that
    // logs nothing, and no value, which reads as the minimum 2 without a line.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.property);
        writeFile(path(), QByteArray(R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [
            {"type": "host/morph", "name": "M", "property": {)") +
                              c.property + "}}]}}]}");
        // Cleared for each case so the filter below sees only this load's line.
        dzApp->clearLog();
        QString error;
        ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
        auto* morph = qobject_cast<DzMorph*>(scene->getNode(0)->getObject()->getModifier(0));
        ASSERT_NE(morph, nullptr);
        EXPECT_EQ(morph->getValueProperty()->getValue(), c.value);
        // Only lines mentioning "clamped range" are compared, so other log lines do not affect the
        // result.
        QStringList const said = dzApp->getLogLines().filter("clamped range");
        if (c.line)
            EXPECT_EQ(said,
                      QStringList(QString("scene file \"%1\": at nodes[0].object.modifiers[0].property: %2")
                                      .arg(path(), c.line)));
        else
            EXPECT_EQ(said, QStringList());
    }
}

// A kept member whose object the save does not write (the morph has lost its delta set) is not left out
// without a word; the others go back.
TEST_F(SceneFile, AKeptMemberWhoseObjectIsNotWrittenIsSaid) {
    // The morph carries an unknown "kept" member and its delta set an unknown "future"; the load
    // keeps both.
    writeFile(path("in.json"), R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [
        {"type": "host/morph", "name": "M", "kept": 1, "deltas": {"uri": "", "future": 1, "values": []}}]}}]})");
    QString error;
    ASSERT_TRUE(scene->loadScene(path("in.json"), &error)) << error.toStdString();
    auto* morph = qobject_cast<DzMorph*>(scene->getNode(0)->getObject()->getModifier(0));
    ASSERT_NE(morph, nullptr);
    // With the delta set gone, the "deltas" object is not written, so its kept "future" member is
    // not saved.
    morph->setDeltas(nullptr);
    dzApp->clearLog();
    ASSERT_TRUE(scene->saveScene(path(), &error)) << error.toStdString();
    // Exactly one log line, for "future"; the morph's own "kept" member needs none because it is
    // written.
    EXPECT_EQ(dzApp->getLogLines(),
              QStringList(QString("scene file \"%1\": at nodes[0].object.modifiers[0].deltas: the member "
                                  "\"future\" kept from the file was not saved: its object was not written")
                              .arg(path())));
    // The morph's kept member is written, with the saved file's ": " spacing.
    EXPECT_TRUE(readFile(path()).contains("\"kept\": 1"));
}

TEST_F(SceneFile, MembersTheHostDoesNotKnowDoNotStopALoad) {
    // Unknown members at three levels, including a "nodes" inside "comment" that must not be taken
    // for the scene's nodes.
    writeFile(path(), R"({"file_version": 1, "comment": {"nodes": [1]}, "nodes": [
        {"name": "N", "future": [[1, {"x": null}]], "object": {"name": "O", "extra": 5}}]})");
    QString error;
    ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    ASSERT_EQ(scene->getNumNodes(), 1);
    // The object's name is still read past the unknown "extra".
    EXPECT_EQ(scene->getNode(0)->getObject()->getName(), "O");
}

// Another program's members of the top object are kept, as the file has them, and written back after the
// nodes; New (clear) drops them. Two of one name could not both go back into a file: refused.
TEST_F(SceneFile, MembersOfTheTopObjectTheHostDoesNotReadAreKeptForTheNextSave) {
    // Members before, between and after file_version and nodes, covering every JSON kind.
    writeFile(path("in.json"), R"({"before": {"nodes": [1], "t": "a\"b"}, "file_version": 1, "huge": 1e300,
        "nodes": [{"name": "N"}], "list": [1, -0, 2.50, {"x": null}, []], "flag": false, "none": null,
        "text": "\u00e9\n"})");
    QString error;
    ASSERT_TRUE(scene->loadScene(path("in.json"), &error)) << error.toStdString();
    // Kept in file order as compact text, with numbers spelled as the file has them ("2.50",
    // "1e300") except -0, which becomes 0. file_version and nodes are not kept.
    DzScene::KeptMembers const expected = {{"before", R"({"nodes":[1],"t":"a\"b"})"},
                                           {"huge", "1e300"},
                                           {"list", R"([1,0,2.50,{"x":null},[]])"},
                                           {"flag", "false"},
                                           {"none", "null"},
                                           {"text", "\"\u00e9\\n\""}};
    EXPECT_EQ(scene->getKeptMembers(), expected);
    // The log line for "huge" is checked; lines for the other members are not.
    EXPECT_TRUE(dzApp->getLogLines().contains(
        QString(
            "scene file \"%1\": its member \"huge\" is not read by this application; it is kept and saved "
            "with the scene")
            .arg(path("in.json"))));
    // Kept top-level members raise no load notice, unlike kept modifiers.
    EXPECT_EQ(scene->getLoadNotice(), "");

    roundTrip();
    QByteArray const first = readFile(path());
    EXPECT_EQ(scene->getKeptMembers(), expected);
    roundTrip();
    EXPECT_EQ(readFile(path()), first);
    auto saved = nlohmann::json::parse(first.toStdString());
    auto in = nlohmann::json::parse(readFile(path("in.json")).toStdString());
    // With nodes removed from both, what remains must equal the input's top-level members as JSON
    // values.
    saved.erase("nodes");
    in.erase("nodes");
    EXPECT_EQ(saved, in);
    // The saved file opens with file_version, indented by a tab.
    EXPECT_TRUE(first.startsWith("{\n\t\"file_version\": 1,")) << first.toStdString();
    EXPECT_TRUE(first.contains("\"huge\": 1e300")) << first.toStdString();

    // clear drops the kept members, so the next save writes exactly the minimal file: file_version
    // and an empty nodes array.
    scene->clear();
    EXPECT_TRUE(scene->getKeptMembers().empty());
    ASSERT_TRUE(scene->saveScene(path(), &error)) << error.toStdString();
    EXPECT_EQ(readFile(path()), "{\n\t\"file_version\": 1,\n\t\"nodes\": []\n}\n");

    // A name given twice is refused even with file_version between the two or with values of
    // different kinds; the message names the member "x".
    for (char const* text :
         {R"({"file_version": 1, "x": 1, "x": 2})", R"({"x": [], "file_version": 1, "x": {}})"}) {
        SCOPED_TRACE(text);
        writeFile(path(), text);
        EXPECT_FALSE(scene->loadScene(path(), &error));
        EXPECT_EQ(error.toStdString(),
                  QString("cannot load scene file \"%1\": at x: the member is given twice")
                      .arg(path())
                      .toStdString());
    }
}

// A FIFO would wait for a writer for good, a device might never end: what is not a regular file is refused
// before a byte is read.
TEST_F(SceneFile, WhatIsNotARegularFileIsRefusedBeforeItIsRead) {
    // A named pipe, a folder with a .json name, and a symbolic link to /dev/zero.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.json"));
    // The link is followed: its target is a character device, so it is reported as not a regular
    // file.
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path("zero.pfscene")).constData()), 0);
    struct Case {
        char const* name;
        char const* reason;
    } const cases[] = {
        {"pipe.json", "it is not a regular file"},
        {"folder.json", "it is a folder"},
        {"zero.pfscene", "it is not a regular file"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(scene->loadScene(path(c.name), &error));
        // Each refusal gives its reason and no other text after the file name.
        EXPECT_EQ(error.toStdString(),
                  QString("cannot load scene file \"%1\": %2").arg(path(c.name), c.reason).toStdString());
    }
}

// However deep the nesting or long the key, the path in a message stays short: its middle gives way to "...",
// between two of its steps where one is near.
TEST_F(SceneFile, ALongPathIsShortenedInItsMiddle) {
    std::string const start =
        R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [{"type": "x/kept", "extra": )";
    // Thirty-three steps "[0]", 99 characters.
    std::string zeros;
    for (int i = 0; i < 33; ++i) zeros += "[0]";
    // Case one: 200000 unclosed brackets after "deep"; the head keeps 13 steps (39 characters),
    // then "...", then the last 33 steps. Case two: a 100000-character key with an error at the
    // "}" after its second element; 45 "k" come before the "..." and 97 after it, then "[1]".
    struct Case {
        std::string text;
        std::string head;   // the message before the "..."
        std::string after;  // what follows it
    } const cases[] = {
        {start + R"({"deep": )" + std::string(200000, '['),
         "at nodes[0].object.modifiers[0].extra.deep" + zeros.substr(0, 39),
         zeros + ": parse error at line 1, column "},
        {start + "{\"" + std::string(100000, 'k') + R"(": [1, }]}]}}]})",
         "at nodes[0].object.modifiers[0].extra." + std::string(45, 'k'),
         std::string(97, 'k') + "[1]: parse error at line 1, column "},
    };
    for (Case const& c : cases) {
        writeFile(path(), QByteArray::fromStdString(c.text));
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        std::string const message =
            error.mid(QString("cannot load scene file \"%1\": ").arg(path()).size()).toStdString();
        // The message after the file name stays under 400 characters.
        EXPECT_LT(message.size(), 400u) << message.substr(0, 400);
        EXPECT_EQ(message.substr(0, c.head.size() + 3 + c.after.size()), c.head + "..." + c.after);
    }
}

#include "test_scene_file.moc"

// A text may begin with U+FEFF: inside a JSON string it is a character like any other, not a byte order mark.
// Each place reads it as the file has it (raw or escaped, by either parse: a file that begins with a byte
// order mark goes to the exact one, which skips that mark), and a save and a load keep it.
TEST_F(SceneFile, TextsThatBeginWithUFeffAreReadAsTheFileHasThem) {
    RecordingPlugin const recording;
    using Get = std::function<QString(DzScene const&)>;
    // Each lambda builds on the one before: the first node, its first modifier, and that modifier
    // as a morph.
    auto node = [](DzScene const& s) { return s.getNode(0); };
    auto modifier = [node](DzScene const& s) { return node(s)->getObject()->getModifier(0); };
    auto morph = [modifier](DzScene const& s) { return qobject_cast<DzMorph*>(modifier(s)); };
    struct Place {
        char const* name;
        std::string nodes;  // "@" stands for the text
        Get get;
    } const places[] = {
        {"node name", R"([{"name": "@"}])", [node](DzScene const& s) { return node(s)->getName(); }},
        {"node label", R"([{"name": "N", "label": "@"}])",
         [node](DzScene const& s) { return node(s)->getLabel(); }},
        {"object name", R"([{"name": "N", "object": {"name": "@"}}])",
         [node](DzScene const& s) { return node(s)->getObject()->getName(); }},
        {"object label", R"([{"name": "N", "object": {"name": "O", "label": "@"}}])",
         [node](DzScene const& s) { return node(s)->getObject()->getLabel(); }},
        {"morph name", R"([{"name": "N", "object": {"modifiers": [{"type": "host/morph", "name": "@"}]}}])",
         [modifier](DzScene const& s) { return modifier(s)->getName(); }},
        {"morph label",
         R"([{"name": "N", "object": {"modifiers": [{"type": "host/morph", "name": "M", "label": "@"}]}}])",
         [modifier](DzScene const& s) { return modifier(s)->getLabel(); }},
        {"property name", R"([{"name": "N", "object": {"modifiers": [{"type": "host/morph", "name": "M",
            "property": {"name": "@"}}]}}])",
         [morph](DzScene const& s) { return morph(s)->getValueProperty()->getName(); }},
        {"property path", R"([{"name": "N", "object": {"modifiers": [{"type": "host/morph", "name": "M",
            "property": {"path": "@"}}]}}])",
         [morph](DzScene const& s) { return morph(s)->getValueProperty()->getPath(); }},
        {"delta set's URI", R"([{"name": "N", "object": {"modifiers": [{"type": "host/morph", "name": "M",
            "deltas": {"uri": "@", "values": []}}]}}])",
         [morph](DzScene const& s) { return morph(s)->getDeltas()->getUri().toString(); }},
        {"binding name",
         R"([{"name": "N", "object": {"modifiers": [{"type": "host/skin_binding", "name": "@"}]}}])",
         [modifier](DzScene const& s) { return modifier(s)->getName(); }},
        {"kept modifier's name",
         R"([{"name": "N", "object": {"modifiers": [{"type": "x/newer", "name": "@"}]}}])",
         [modifier](DzScene const& s) { return modifier(s)->getName(); }},
        {"top object's kept member", R"([], "@": 1)",
         [](DzScene const& s) { return s.getKeptMembers().at(0).first; }},
        {"node's kept member", R"([{"name": "N", "@": 1}])",
         [node](DzScene const& s) { return node(s)->getKeptMembers().at(0).name; }},
        {"kept member of an IO class's data", R"([{"name": "N", "object": {"modifiers": [
            {"type": "test/modifier/recorded", "extra": {"@": {}}}]}}])",
         [modifier](DzScene const& s) { return modifier(s)->getKeptMembers().at(0).name; }},
    };
    // A string holding the single character U+FEFF.
    QString const mark(QChar(0xFEFF));
    // 14 places × 3 texts × raw or escaped × with or without a leading file mark: 168 loads, each
    // followed by a round trip.
    for (Place const& place : places)
        for (QString const& text : {mark, mark + "a", mark + mark + "a"})
            for (bool const escaped : {false, true})
                for (bool const fileMark : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << place.name << ", " << text.size() << " characters"
                                                      << (escaped ? ", escaped" : "")
                                                      << (fileMark ? ", the file begins with a mark" : ""));
                    std::string const json =
                        escaped ? QString(text).replace(mark, "\\ufeff").toStdString() : text.toStdString();
                    std::string nodes = place.nodes;
                    nodes.replace(nodes.find('@'), 1, json);
                    // Prefixes the three UTF-8 bytes of a byte order mark to the whole file.
                    writeFile(path("in.json"), QByteArray(fileMark ? "\xEF\xBB\xBF" : "") +
                                                   QByteArray::fromStdString(
                                                       R"({"file_version": 1, "nodes": )" + nodes + "}"));
                    QString error;
                    ASSERT_TRUE(scene->loadScene(path("in.json"), &error)) << error.toStdString();
                    // The text must come back with its one or two leading U+FEFF characters, none
                    // removed.
                    EXPECT_EQ(place.get(*scene), text);
                    roundTrip();
                    EXPECT_EQ(place.get(*scene), text);
                }
}

// So a text and the same text after U+FEFF are two texts: neither is given twice, nor does one take the
// other's place.
TEST_F(SceneFile, ATextAndTheSameTextAfterUFeffAreTwo) {
    writeFile(path("in.json"), R"({"file_version": 1, "comment": 1, "\ufeffcomment": 2, "nodes": [
        {"name": "a", "x": 1, "\ufeffx": 2, "object": {"modifiers": [
            {"type": "host/morph", "name": "m"}, {"type": "host/morph", "name": "\ufeffm"}]}},
        {"name": "\ufeffa"}]})");
    QString error;
    ASSERT_TRUE(scene->loadScene(path("in.json"), &error)) << error.toStdString();
    roundTrip();
    QString const mark(QChar(0xFEFF));
    ASSERT_EQ(scene->getNumNodes(), 2);
    EXPECT_EQ(scene->getNode(0)->getName(), "a");
    EXPECT_EQ(scene->getNode(1)->getName(), mark + "a");
    // Both top-level members are kept, the plain one first, as in the file.
    DzScene::KeptMembers const top = {{"comment", "1"}, {mark + "comment", "2"}};
    EXPECT_EQ(scene->getKeptMembers(), top);
    ASSERT_EQ(scene->getNode(0)->getKeptMembers().size(), 2u);
    // The node's second kept member is the one with the mark.
    EXPECT_EQ(scene->getNode(0)->getKeptMembers()[1].name, mark + "x");
    DzObject const* o = scene->getNode(0)->getObject();
    ASSERT_EQ(o->getNumModifiers(), 2);
    EXPECT_EQ(o->getModifier(1)->getName(), mark + "m");
}

// The notice names the first five types of the modifiers kept, then counts the others: a file may hold
// thousands.
TEST_F(SceneFile, TheLoadNoticeNamesTheFirstFiveKeptTypesAndCountsTheRest) {
    // modifiers is how many are written; types is how many distinct type names they cycle through.
    struct Case {
        int modifiers, types;
        QString says;
    } const cases[] = {
        {5, 5, R"(5 modifiers of type "t/0", "t/1", "t/2", "t/3", "t/4" are)"},
        {6, 6, R"(6 modifiers of type "t/0", "t/1", "t/2", "t/3", "t/4", and 1 more type are)"},
        {1002, 7, R"(1,002 modifiers of type "t/0", "t/1", "t/2", "t/3", "t/4", and 2 more types are)"},
        {12345, 12345,
         R"(12,345 modifiers of type "t/0", "t/1", "t/2", "t/3", "t/4", and 12,340 more types are)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.modifiers);
        std::string modifiers;
        // i % types cycles the names: with 1002 modifiers and 7 types, t/0 to t/6 repeat, so five
        // are named and "2 more types" follows.
        for (int i = 0; i < c.modifiers; ++i)
            modifiers +=
                (i ? ", " : "") + std::string(R"({"type": "t/)") + std::to_string(i % c.types) + "\"}";
        writeFile(path(), QByteArray::fromStdString(R"({"file_version": 1, "nodes": [{"name": "N", "object": {
            "modifiers": [)" + modifiers + "]}}]}"));
        QString error;
        ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
        // Counts are shown with thousands separators; 12345 distinct types leave 12345 − 5 =
        // 12,340 more.
        EXPECT_EQ(
            scene->getLoadNotice(),
            QString("scene file \"%1\": %2 kept but not applied: no loaded plug-in reads them. Saving the "
                    "scene keeps their data, so the plug-ins that made them find it again.")
                .arg(path(), c.says));
    }
}
