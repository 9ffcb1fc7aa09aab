/*
 * Tests how a delta modifier's offsets are written to and read back from a JSON scene file through
 * HvMeshModifierIO, using a test modifier and IO class registered with a plugin under kType. Each
 * fixture test starts from the cleared global scene and works in a temporary directory: it builds
 * a node or hand-writes a file, calls save or load, then inspects the saved JSON or the modifier
 * found by name on the first node. The cases cover the reader's rules: values read in running
 * groups of four, floats rounded exactly, refusals that carry a JSON path, names that would
 * collide, unread members kept verbatim, and a delayed pruning of near-zero deltas. SetUp must
 * register the IO class before any load, and the fixture's load clears the scene first so the
 * loaded node is node 0.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dzapp.h"
#include "dzassetfile.h"
#include "dzclassfactory.h"
#include "dzfixtures.h"
#include "dznumbertexts.h"
#include "dzwait.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzplugin.h"
#include "dzscene.h"
#include "hv_meshmodifier_io.h"

namespace {

// Concrete modifier made by the IO class below; its one addition counts modifierStatsChanged
// calls, so the pruning test can wait for the call and check that it came exactly once.
class DeltaModifier : public HvMeshModifier {
    Q_OBJECT
public:
    // This name is the one loadedModifier looks up and the one the refusal messages quote as the
    // name the IO class gives its modifiers.
    DeltaModifier() : HvMeshModifier("DeltaModifier") {}
    void modifierStatsChanged() override { ++statsCalls; }
    int statsCalls = 0;
};

// createModifierInstance is the only override, so reading, writing and applying all come from
// HvMeshModifierIO, and every modifier it makes is a DeltaModifier.
class DeltaModifierIO : public HvMeshModifierIO {
    Q_OBJECT
public:
    HvMeshModifier* createModifierInstance() const override { return new DeltaModifier; }
};

// The type the IO class is registered under; the hand-written files repeat the same literal, so
// the two must stay equal.
char const* const kType = "test/modifier/deltas";

// Raw bits of a float, so that comparisons tell -0 from +0, which == treats as equal.
uint32_t bitsOf(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Equal maps, each offset bit for bit.
::testing::AssertionResult sameDeltas(HvVertexOffsets const& a, HvVertexOffsets const& b) {
    // Sizes are compared first, so the paired walk below never runs past the end of the shorter
    // map.
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " deltas vs " << b.size();
    // Both maps are walked in step, which pairs equal indices only because both iterate in the
    // same key order.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib) {
        if (ia->first != ib->first)
            return ::testing::AssertionFailure() << "index " << ia->first << " vs " << ib->first;
        HvVec3 const &u = ia->second, &v = ib->second;
        // Bitwise per component: a delta of -0.0f must come back as -0.0f, not as 0.
        if (bitsOf(u.x) != bitsOf(v.x) || bitsOf(u.y) != bitsOf(v.y) || bitsOf(u.z) != bitsOf(v.z))
            return ::testing::AssertionFailure()
                   << "delta of " << ia->first << ": (" << u.x << ", " << u.y << ", " << u.z << ") vs ("
                   << v.x << ", " << v.y << ", " << v.z << ")";
    }
    return ::testing::AssertionSuccess();
}

// Each test gets its own temporary directory, plugin and factories; the scene is the application's
// shared one, so it is cleared at both ends to keep tests apart.
struct DeltaFiles : ::testing::Test {
    void SetUp() override {
        // Without a usable temporary directory nothing can be saved, so the test stops here.
        ASSERT_TRUE(dir.isValid());
        plugin.addClassFactory(&factory);
        // Ties kType to the IO class and to the modifier class it makes; a load that meets kType
        // relies on this registration.
        plugin.addIOClassRegistration(kType, &DeltaModifierIO::staticMetaObject,
                                      &DeltaModifier::staticMetaObject);
        scene = dzScene;
        // Clears what an earlier test left, so getNode(0) is this test's node.
        scene->clear();
    }
    void TearDown() override { scene->clear(); }

    // A node with a 2 by 2 grid and an empty delta modifier, in the scene.
    DeltaModifier* addEditedNode(HvVertexOffsets const& deltas) {
        // The grid only gives the node a shape: delta indices beyond its vertices, such as 7 or
        // 5000000 in the tests below, are still written and read back.
        DzNode* node = dztest::makeNode("Grid", dztest::makeGrid(2, 2));
        auto* modifier = new DeltaModifier;
        modifier->setDeltas(deltas);
        // The modifier goes onto the object before the node enters the scene, so the next save
        // sees it.
        node->getObject()->addModifier(modifier);
        scene->addNode(node);
        return modifier;
    }
    // The delta modifier of the scene's first node after a load.
    DeltaModifier* loadedModifier() const {
        DzNode* node = scene->getNode(0);
        // A failed or empty load leaves no node, and callers assert on the null.
        if (!node)
            return nullptr;
        // qobject_cast gives null when a modifier of this name belongs to another class.
        return qobject_cast<DeltaModifier*>(node->getObject()->findModifier("DeltaModifier"));
    }
    QString path() const { return dir.filePath("deltas.json"); }
    // An ASSERT inside a void helper ends only the helper; the failure is still recorded for the
    // test.
    void save() {
        QString error;
        ASSERT_TRUE(scene->saveScene(path(), &error)) << error.toStdString();
    }
    void load() {
        // Clearing first makes the loaded node node 0 and drops the node the save came from.
        scene->clear();
        QString error;
        ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    }
    void writeFile(std::string const& text) const {
        QFile f(path());
        // Truncate makes a shorter text fully replace a longer one from an earlier case.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(text));
    }
    // Writes a scene whose one modifier has this extra data.
    void writeExtra(std::string const& extra) const {
        // A minimal scene: one node with a one-vertex shape and one modifier of kType, the extra
        // text pasted in raw so malformed or duplicate members reach the reader as written.
        writeFile(
            R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"vertices": [[0, 0, 0]]},
               "modifiers": [{"type": "test/modifier/deltas", "name": "DeltaModifier", "extra": )" +
            extra + "}]}}]}");
    }
    // Loads a scene whose one modifier has this extra data.
    void loadExtra(std::string const& extra) {
        writeExtra(extra);
        load();
    }
    nlohmann::json savedModifiers() const {
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        // nlohmann::json keeps object keys sorted, so this shows values but not member order; the
        // tests that need order read the raw text.
        return nlohmann::json::parse(f.readAll().toStdString())["nodes"][0]["object"]["modifiers"];
    }

    QTemporaryDir dir;
    DzPlugin plugin{"test deltas"};
    // Factory for the IO class under a fixed test identifier; SetUp adds it to the plugin.
    DzTClassFactory<DeltaModifierIO> factory{DzGuid::fromString("{00000000-0000-0000-0000-0000000000d1}")};
    // Added by the tests that need the host to know the name the IO class gives its modifiers.
    DzTClassFactory<DeltaModifier> modifierFactory{
        DzGuid::fromString("{00000000-0000-0000-0000-0000000000d2}")};
    // Set in SetUp to the application's scene.
    DzScene* scene = nullptr;
};

// The explicit pair type lets braced lists such as {{7, HvVec3(1, 2, 3)}} build the map without
// naming its type at each call.
HvVertexOffsets offsets(std::initializer_list<std::pair<int32_t const, HvVec3>> l) {
    return HvVertexOffsets(l);
}

}  // namespace

// shouldWrite is false for an empty map, so the save leaves the modifiers array empty; a single
// entry, even a zero offset, makes it true.
TEST_F(DeltaFiles, AModifierWithoutDeltasIsNotWritten) {
    DeltaModifierIO io;
    DeltaModifier* modifier = addEditedNode({});
    EXPECT_FALSE(io.shouldWrite(modifier, nullptr));
    save();
    EXPECT_TRUE(savedModifiers().empty());
    modifier->setDeltas(offsets({{0, HvVec3(0, 0, 0)}}));
    EXPECT_TRUE(io.shouldWrite(modifier, nullptr));
}

TEST_F(DeltaFiles, DeltasAreWrittenAsOneMemberInAscendingIndexOrder) {
    DeltaModifier* modifier = addEditedNode(offsets({{7, HvVec3(1, 2, 3)}}));
    save();
    // The extra data holds one member, hv_deltas, with the count and a values array of index, x,
    // y, z groups.
    nlohmann::json const extra = savedModifiers()[0]["extra"];
    EXPECT_EQ(extra.dump(), R"({"hv_deltas":{"count":1,"values":[[7,1,2,3]]}})");
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray const text = f.readAll();
    // count must come before values in the file's text; the parsed JSON above sorts its keys and
    // cannot show this.
    EXPECT_LT(text.indexOf("\"count\""), text.indexOf("\"values\"")) << "count first";

    // setDeltas adds to the deltas already held: with index 7 from above, four indices are saved,
    // ascending -2, 5, 7, 9.
    modifier->setDeltas(offsets({{9, HvVec3(0.5f, 0, -0.25f)}}));
    modifier->setDeltas(offsets({{-2, HvVec3(1, 1, 1)}}));
    modifier->setDeltas(offsets({{5, HvVec3(0, 1e-30f, 0)}}));
    save();
    EXPECT_EQ(savedModifiers()[0]["extra"].dump(),
              R"({"hv_deltas":{"count":4,"values":[[-2,1,1,1],[5,0,1e-30,0],[7,1,2,3],[9,0.5,0,-0.25]]}})");
}

// The numbers of "values" are one running sequence read in groups of four.
TEST_F(DeltaFiles, ValuesAreReadInGroupsOfFour) {
    float const big = std::numeric_limits<float>::max();
    // Groups run across element borders: [[5, 1, 2], [3, 8, 0, 0, 0]] reads 5, 1, 2, 3 as vertex 5
    // at (1, 2, 3) and 8, 0, 0, 0 as vertex 8 at the origin. Indices may be written 1e2 for 100,
    // and an offset of 1e-300 reads as 0.
    struct Case {
        char const* values;
        HvVertexOffsets expected;
    } const cases[] = {
        {"[[12, 0.5, 0, -0.25], [40, 0, 1, 0]]", offsets({{12, {0.5f, 0, -0.25f}}, {40, {0, 1, 0}}})},
        {"[[5, 1, 2, 3, 9, 4, 5, 6]]", offsets({{5, {1, 2, 3}}, {9, {4, 5, 6}}})},
        {"[[5, 1, 2], [3, 8, 0, 0, 0]]", offsets({{5, {1, 2, 3}}, {8, {0, 0, 0}}})},
        {"[]", {}},
        // Any order comes out ascending.
        {"[[9, 1, 1, 1], [-2, 2, 2, 2], [4, 3, 3, 3]]",
         offsets({{-2, {2, 2, 2}}, {4, {3, 3, 3}}, {9, {1, 1, 1}}})},
        // Whole numbers in any notation, to the ends of the 32-bit range; offsets to the ends of the float's.
        {"[[2147483647, 1, 1, 1], [-2147483648, 2, 2, 2], [1e2, -0, 0, 0], [-0, 3.4028235e38, -3.4028235e38, "
         "1e-300]]",
         offsets(
             {{-2147483647 - 1, {2, 2, 2}}, {0, {big, -big, 0}}, {100, {0, 0, 0}}, {2147483647, {1, 1, 1}}})},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.values);
        // count is 2 in every case, whatever the number of groups; the reader does not check it.
        loadExtra(std::string(R"({"hv_deltas": {"count": 2, "values": )") + c.values + "}}");
        DeltaModifier* loaded = loadedModifier();
        ASSERT_NE(loaded, nullptr);
        EXPECT_TRUE(sameDeltas(loaded->getDeltas(), c.expected));
    }
}

// An offset of more digits than a double holds, or below its range, is the nearest double's float, by both
// parses (a member nested deeper than the fast one follows sends the file to the exact one), and saves and
// loads again unchanged.
TEST_F(DeltaFiles, OffsetsOfAnyLengthAreReadAsTheNearestValue) {
    // 1100 nested brackets under an unread member; the outer loop loads each number text once
    // without and once with it.
    std::string const deep = R"("deep": )" + std::string(1100, '[') + std::string(1100, ']') + ", ";
    for (bool const exact : {false, true}) {
        for (dztest::NumberText const& number : dztest::longNumberTexts()) {
            SCOPED_TRACE((exact ? "exact parse: " : "") + number.text.substr(0, 60));
            loadExtra("{" + (exact ? deep : "") + R"("hv_deltas": {"values": [[3, 1, )" + number.text +
                      ", 2]]}}");
            // number.nearest is the double nearest the text; cast to float it is the expected y
            // offset.
            HvVertexOffsets const expected = offsets({{3, {1, float(number.nearest), 2}}});
            ASSERT_NE(loadedModifier(), nullptr);
            EXPECT_TRUE(sameDeltas(loadedModifier()->getDeltas(), expected));
            // A save and reload must give the same bits, so the writer's text for each float reads
            // back to that float.
            save();
            load();
            ASSERT_NE(loadedModifier(), nullptr);
            EXPECT_TRUE(sameDeltas(loadedModifier()->getDeltas(), expected));
        }
    }
}

// What the writer never writes would load as other deltas than the file holds, and the next save would write
// those: refused, with the path of the first bad value, and the open scene stays as it was.
TEST_F(DeltaFiles, AnythingTheWriterDoesNotWriteIsRefusedWithItsPath) {
    // Each wrong kind is tried at four depths: as hv_deltas, as values, as an element of values,
    // and as a number inside an element.
    std::string const wrongKinds[] = {"\"x\"", "5", "true", "null"};
    struct Case {
        std::string extra;
        char const* where;  // after the extra data's path
        char const* message;
    };
    std::vector<Case> cases;
    for (std::string const& v : wrongKinds) {
        cases.push_back({R"({"hv_deltas": )" + v + "}", ".hv_deltas", "expected an object"});
        cases.push_back(
            {R"({"hv_deltas": {"values": )" + v + "}}", ".hv_deltas.values", "expected an array"});
        cases.push_back(
            {R"({"hv_deltas": {"values": [)" + v + "]}}", ".hv_deltas.values[0]", "expected an array"});
        // 5 is skipped at the innermost depth, where a number is what belongs.
        if (v != "5")
            cases.push_back({R"({"hv_deltas": {"values": [[1, )" + v + ", 2, 3]]}}",
                             ".hv_deltas.values[0][1]", "expected a number"});
    }
    // Shared by every case whose bad value stands where a group's index is read.
    std::string const index = "expected a vertex index: a whole number in the 32-bit range";
    std::vector<Case> const more = {
        {R"({"hv_deltas": []})", ".hv_deltas", "expected an object"},
        {R"({"hv_deltas": {"values": {}}})", ".hv_deltas.values", "expected an array"},
        {R"({"hv_deltas": {"values": [{}]}})", ".hv_deltas.values[0]", "expected an array"},
        {R"({"hv_deltas": {"values": [[1, 2, 3, 4], 7]}})", ".hv_deltas.values[1]", "expected an array"},
        // Nested arrays and objects.
        {R"({"hv_deltas": {"values": [[[1, 2, 3, 4]]]}})", ".hv_deltas.values[0][0]", "expected a number"},
        {R"({"hv_deltas": {"values": [[1, 2, 3, {"z": 4}]]}})", ".hv_deltas.values[0][3]",
         "expected a number"},
        // Indices: whole numbers in the 32-bit range, also where a running group begins inside an element.
        {R"({"hv_deltas": {"values": [[2.9, 1, 1, 1]]}})", ".hv_deltas.values[0][0]", index.c_str()},
        {R"({"hv_deltas": {"values": [[-2.5, 1, 1, 1]]}})", ".hv_deltas.values[0][0]", index.c_str()},
        {R"({"hv_deltas": {"values": [[1e10, 1, 1, 1]]}})", ".hv_deltas.values[0][0]", index.c_str()},
        {R"({"hv_deltas": {"values": [[2147483648, 1, 1, 1]]}})", ".hv_deltas.values[0][0]", index.c_str()},
        {R"({"hv_deltas": {"values": [[-2147483649, 1, 1, 1]]}})", ".hv_deltas.values[0][0]", index.c_str()},
        {R"({"hv_deltas": {"values": [[18446744073709551616, 1, 1, 1]]}})", ".hv_deltas.values[0][0]",
         index.c_str()},
        {R"({"hv_deltas": {"values": [[5, 1, 2, 3, 9.5, 4, 5, 6]]}})", ".hv_deltas.values[0][4]",
         index.c_str()},
        {R"({"hv_deltas": {"values": [[5, 1, 2], [3, 8.25, 0, 0, 0]]}})", ".hv_deltas.values[1][1]",
         index.c_str()},
        // Offsets a float holds.
        {R"({"hv_deltas": {"values": [[1, 1e300, 0, 0]]}})", ".hv_deltas.values[0][1]",
         "the number 1e+300 is outside the single-precision range"},
        {R"({"hv_deltas": {"values": [[1, 0, 0, -3.5e38]]}})", ".hv_deltas.values[0][3]",
         "the number -3.5e+38 is outside the single-precision range"},
        // A last group cut short.
        {R"({"hv_deltas": {"values": [[1, 2, 3]]}})", ".hv_deltas.values",
         "expected groups of four numbers (a vertex index, then x, y and z), but the last group has 3"},
        {R"({"hv_deltas": {"values": [[1, 2, 3, 4], [5]]}})", ".hv_deltas.values",
         "expected groups of four numbers (a vertex index, then x, y and z), but the last group has 1"},
        // A vertex given twice, or a member: one value would be lost.
        {R"({"hv_deltas": {"values": [[3, 1, 1, 1], [3, 2, 2, 2]]}})", ".hv_deltas.values",
         "vertex 3 is given twice"},
        {R"({"hv_deltas": {"values": [[7, 1, 1, 1], [3, 2, 2, 2], [7, 2, 2, 2]]}})", ".hv_deltas.values",
         "vertex 7 is given twice"},
        {R"({"hv_deltas": {"values": [[1, 1, 1, 1]]}, "hv_deltas": {"values": []}})", ".hv_deltas",
         "the member is given twice"},
        {R"({"hv_deltas": {"values": [[1, 1, 1, 1]], "values": [[2, 2, 2, 2]]}})", ".hv_deltas.values",
         "the member is given twice"},
        {R"({"hv_deltas": {"count": 1, "values": [[1, 1, 1, 1]], "count": 2}})", ".hv_deltas.count",
         "the member is given twice"},
    };
    cases.insert(cases.end(), more.begin(), more.end());
    // A node is open before the loads, so each refused load can be checked to leave it in place.
    addEditedNode(offsets({{1, {1, 2, 3}}}));
    for (Case const& c : cases) {
        SCOPED_TRACE(c.extra);
        writeExtra(c.extra);
        QString error;
        // loadScene is called directly, not through the fixture's load, so the scene is not
        // cleared beforehand.
        EXPECT_FALSE(scene->loadScene(path(), &error));
        // The error names the file, then the path from the root of the extra data to the first bad
        // value, then the reason.
        EXPECT_EQ(error.toStdString(),
                  QString("cannot load scene file \"%1\": at nodes[0].object.modifiers[0].extra%2: %3")
                      .arg(path(), c.where, c.message)
                      .toStdString());
        ASSERT_EQ(scene->getNumNodes(), 1);
        EXPECT_EQ(scene->getNode(0)->getName().toStdString(), "Grid") << "the open scene stays";
    }
}

// Modifiers are found by name: a second one of the same name would apply as well, and the tool would never
// reach it.
TEST_F(DeltaFiles, ASecondModifierOfTheSameNameInAnObjectIsRefused) {
    // One kType modifier with one delta; %NAME% is replaced by named below.
    std::string const modifier =
        R"({"type": "test/modifier/deltas", "name": "%NAME%", "extra": {"hv_deltas": {"values": [[0, 1, 1, 1]]}}})";
    auto named = [&modifier](char const* name) {
        return QString::fromStdString(modifier).replace("%NAME%", name).toStdString();
    };
    std::string const morph = R"({"type": "host/morph", "name": "DeltaModifier"})";
    // In each pair the second modifier ends up beside one already called DeltaModifier, either
    // because its IO class renames it or because a host morph took the name, so it is refused at
    // index 1.
    std::pair<std::string, std::string> const pairs[] = {
        {named("DeltaModifier"), named("DeltaModifier")},
        {named("DeltaModifier"), named("Another")},  // its IO class names it all the same
        {named("Another"), named("")},
        {morph, named("DeltaModifier")},
    };
    for (auto const& [first, second] : pairs) {
        SCOPED_TRACE(first + ", " + second);
        writeFile(
            R"({"file_version": 1, "nodes": [{"name": "N", "object": {"shape": {"vertices": [[0, 0, 0]]},
               "modifiers": [)" +
            first + ", " + second + "]}}]}");
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        EXPECT_EQ(
            error.toStdString(),
            QString("cannot load scene file \"%1\": at nodes[0].object.modifiers[1]: its IO class "
                    "DeltaModifierIO names the modifier \"DeltaModifier\", and the object has a modifier of "
                    "that name already")
                .arg(path())
                .toStdString());
    }
    // One of them loads, and a name of the file's that its IO class does not give is said in the log.
    dzApp->clearLog();
    // A single kType modifier named Another in the file loads under DeltaModifier; the difference
    // is logged, not refused.
    writeFile(R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [)" + named("Another") +
              "]}}]}");
    QString error;
    ASSERT_TRUE(scene->loadScene(path(), &error)) << error.toStdString();
    ASSERT_NE(loadedModifier(), nullptr);
    EXPECT_EQ(loadedModifier()->getNoOfDeltas(), 1u);
    EXPECT_TRUE(dzApp->getLogLines().contains(
        QString(
            "scene file \"%1\": the modifier \"Another\" of the file is named \"DeltaModifier\" by its IO "
            "class DeltaModifierIO")
            .arg(path())))
        << dzApp->getLogLines().join('\n').toStdString();
}

// Modifiers are found by name: a modifier of the file that a name would not reach, or that would be reached
// in the place of the IO class's own, is refused where it stands.
TEST_F(DeltaFiles, AModifierWhoseNameWouldReachAnotherIsRefused) {
    // Only this test adds the modifier class's own factory.
    plugin.addClassFactory(&modifierFactory);
    auto modifier = [](char const* type, char const* name) {
        return std::string(R"({"type": ")") + type + R"(", "name": ")" + name + "\"}";
    };
    // A kType modifier with no name, so its IO class alone names it.
    std::string const deltas =
        R"({"type": "test/modifier/deltas", "extra": {"hv_deltas": {"values": [[0, 1, 1, 1]]}}})";
    QString const taken = "the modifier is named \"%1\", and the object has a modifier of that name already";
    QString const ioName =
        "the modifier is named \"DeltaModifier\", the name that the IO class DeltaModifierIO gives its "
        "modifiers, by which they are found";
    // at is the index of the refused modifier within the object's modifiers.
    struct Case {
        std::string modifiers;
        int at;
        QString message;
    } const cases[] = {
        {modifier("host/morph", "DeltaModifier"), 0, ioName},
        {modifier("x/newer", "DeltaModifier"), 0, ioName},  // kept, not applied
        {modifier("host/skin_binding", "DeltaModifier"), 0, ioName},
        {deltas + ", " + modifier("host/morph", "DeltaModifier"), 1, taken.arg("DeltaModifier")},
        {modifier("host/morph", "M") + ", " + modifier("host/morph", "M"), 1, taken.arg("M")},
        {modifier("x/newer", "M") + ", " + modifier("host/morph", "M"), 1, taken.arg("M")},
        {modifier("host/morph", "M") + ", " + modifier("x/newer", "M"), 1, taken.arg("M")},
        {modifier("host/morph", "M") + ", " + modifier("host/legacy_binding", "M"), 1, taken.arg("M")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.modifiers);
        writeFile(R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [)" + c.modifiers +
                  "]}}]}");
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        EXPECT_EQ(error.toStdString(),
                  QString("cannot load scene file \"%1\": at nodes[0].object.modifiers[%2]: %3")
                      .arg(path())
                      .arg(c.at)
                      .arg(c.message)
                      .toStdString());
    }
    // Names of their own, and unnamed ones, load.
    writeFile(R"({"file_version": 1, "nodes": [{"name": "N", "object": {"modifiers": [)" + deltas + ", " +
              modifier("host/morph", "M") + ", " + modifier("x/newer", "") + ", " + modifier("x/newer", "") +
              ", " + modifier("host/morph", "DeltaModifier 2") + "]}}]}");
    // Five modifiers load: two with names of their own, two unnamed, and one named DeltaModifier
    // 2, which is not the IO class's name.
    load();
    ASSERT_NE(loadedModifier(), nullptr);
    EXPECT_EQ(scene->getNode(0)->getObject()->getNumModifiers(), 5);
}

// A newer version's members at every level: kept as the file has them (compact, numbers in the file's own
// text), saved after the member they followed, the rest of the file saved as before, and saved alike again
// after another load.
TEST_F(DeltaFiles, MembersNobodyReadsAreSavedVerbatimInTheirPlaces) {
    // Every @...@ marker stands where a member may be placed; withMember removes all of them and
    // fills at most one.
    std::string const base =
        R"({"file_version": 1, "nodes": [{"name": "N", @node@"object": {"name": "O", @object@"shape": {@shape@
        "vertices": [[0, 0, 0], [1, 0, 0]]}, "modifiers": [
          {"type": "test/modifier/deltas", @modifier@"name": "DeltaModifier", "extra": {@extra@"hv_deltas":
            {@hv_deltas@"count": 1, "values": [[1, 2, 3, 4]]}}, "instance": {@instance@}},
          {"type": "host/morph", "name": "M", @morph@"property": {"name": "M", @property@"path": "/Morphs",
            "value": 0.5}, "deltas": {"uri": "", @deltas@"values": [[0, 1, 1, 1]]}},
          {"type": "host/skin_binding", "name": "S", @binding@"pose": [1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0]}]}}]})";
    // The chosen marker becomes the member, with a comma unless a closing brace follows; for
    // example at "instance" gives "instance": {"future": -1E-7}. With an empty at no marker
    // matches, giving the plain file.
    auto withMember = [&base](std::string const& at, std::string const& member) {
        std::string text = base;
        for (char const* marker : {"@node@", "@object@", "@shape@", "@modifier@", "@extra@", "@hv_deltas@",
                                   "@instance@", "@morph@", "@property@", "@deltas@", "@binding@"}) {
            size_t const i = text.find(marker), n = std::strlen(marker);
            std::string put;
            // marker is a char pointer but the right side is a std::string, so == compares the
            // text.
            if (marker == "@" + at + "@")
                put = member + (text[i + n] == '}' ? "" : ", ");
            text.replace(i, n, put);
        }
        return text;
    };
    struct Case {
        char const* at;
        // A JSON pointer such as /nodes/0/object, used with json_pointer below.
        char const* pointer;  // of the object in the saved file
        char const* value;    // as the file gives it
        char const* saved;    // as it is saved
        char const* after;    // the member before it in the saved object, empty for none
    } const cases[] = {
        {"node", "/nodes/0", R"({"a": [1, 2.50, -0, 1e300], "s": "x\"y", "t": true, "n": null})",
         R"({"a":[1,2.50,0,1e300],"s":"x\"y","t":true,"n":null})", "name"},
        {"object", "/nodes/0/object", "2.50", "2.50", "name"},
        {"shape", "/nodes/0/object/shape", R"([1, {"b": false}])", R"([1,{"b":false}])", ""},
        {"modifier", "/nodes/0/object/modifiers/0", R"("text")", R"("text")", "type"},
        {"extra", "/nodes/0/object/modifiers/0/extra", "null", "null", ""},
        {"hv_deltas", "/nodes/0/object/modifiers/0/extra/hv_deltas", R"({"values": [[5, 5, 5, 5]]})",
         R"({"values":[[5,5,5,5]]})", ""},
        {"instance", "/nodes/0/object/modifiers/0/instance", "-1E-7", "-1E-7", ""},
        {"morph", "/nodes/0/object/modifiers/1", "true", "true", "name"},
        {"property", "/nodes/0/object/modifiers/1/property", "[]", "[]", "name"},
        {"deltas", "/nodes/0/object/modifiers/1/deltas", "{}", "{}", "uri"},
        {"binding", "/nodes/0/object/modifiers/2", "12345678901234567890", "12345678901234567890", "name"},
    };
    auto savedText = [this] {
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll().toStdString();
    };
    // The plain file loaded and saved once gives the baseline that every case must equal after its
    // member is removed.
    writeFile(withMember("", ""));
    load();
    save();
    // ordered_json keeps members in file order, which the comparisons below rely on.
    auto const without = nlohmann::ordered_json::parse(savedText());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.at);
        writeFile(withMember(c.at, std::string(R"("future": )") + c.value));
        dzApp->clearLog();
        load();
        ASSERT_NE(loadedModifier(), nullptr);
        // An unread member never changes the deltas read, even inside hv_deltas itself.
        EXPECT_EQ(loadedModifier()->getNoOfDeltas(), 1u);
        save();
        std::string const first = savedText();
        // The saved value is compact but keeps the file's own digits, such as 2.50 and 1e300.
        EXPECT_NE(first.find(std::string(R"("future": )") + c.saved), std::string::npos) << first;
        auto saved = nlohmann::ordered_json::parse(first);
        nlohmann::ordered_json& holder = saved.at(nlohmann::ordered_json::json_pointer(c.pointer));
        std::vector<std::string> keys;
        for (auto const& item : holder.items()) keys.push_back(item.key());
        auto const at = std::find(keys.begin(), keys.end(), "future");
        ASSERT_NE(at, keys.end()) << first;
        // The member must follow the same member it followed in the file, or come first when after
        // is empty.
        EXPECT_EQ(at == keys.begin() ? "" : *(at - 1), c.after) << first;
        holder.erase("future");
        EXPECT_EQ(saved, without) << "the rest as before";
        load();
        save();
        // A second load and save must give the same text byte for byte.
        EXPECT_EQ(savedText(), first) << "saved alike again";
    }
    // Said once per load, with the member's path.
    writeFile(withMember("hv_deltas", R"("future": 1)"));
    dzApp->clearLog();
    load();
    EXPECT_TRUE(dzApp->getLogLines().contains(
        QString("scene file \"%1\": its member at nodes[0].object.modifiers[0].extra.hv_deltas.future is not "
                "read "
                "by this application; it is kept and saved with the scene")
            .arg(path())))
        << dzApp->getLogLines().join('\n').toStdString();
}

// Several members: one line that names the first five. Two of one name in one object could not both go back.
TEST_F(DeltaFiles, KeptMembersAreSaidInOneLineAndRefusedTwice) {
    std::string members;
    // Seven unread members m0 to m6 on the node, each with its index as value.
    for (int i = 0; i < 7; ++i) members += "\"m" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
    writeFile(R"({"file_version": 1, "nodes": [{)" + members +
              R"("name": "N", "object": {"x": {"y": 1}}}]})");
    dzApp->clearLog();
    load();
    // Seven node members plus object.x make 8; the line names the first five and counts the
    // remaining 3.
    EXPECT_TRUE(dzApp->getLogLines().contains(
        QString(
            "scene file \"%1\": 8 members inside its nodes are not read by this application; they are kept "
            "and saved with the scene: nodes[0].m0, nodes[0].m1, nodes[0].m2, nodes[0].m3, nodes[0].m4, and "
            "3 "
            "more")
            .arg(path())))
        << dzApp->getLogLines().join('\n').toStdString();

    // A duplicate unread member is refused at any depth, with the path to its second occurrence's
    // name.
    for (
        auto const& [text, where] : std::vector<std::pair<std::string, char const*>>{
            {R"({"name": "N", "x": 1, "x": [2]})", "nodes[0].x"},
            {R"({"name": "N", "object": {"shape": {"x": {}, "x": null}}})", "nodes[0].object.shape.x"},
            {R"({"name": "N", "object": {"modifiers": [{"type": "test/modifier/deltas", "extra": {"hv_deltas":
                 {"x": 1, "values": [], "x": 2}}}]}})",
             "nodes[0].object.modifiers[0].extra.hv_deltas.x"}}) {
        SCOPED_TRACE(text);
        writeFile(R"({"file_version": 1, "nodes": [)" + text + "]}");
        QString error;
        EXPECT_FALSE(scene->loadScene(path(), &error));
        EXPECT_EQ(error.toStdString(),
                  QString("cannot load scene file \"%1\": at %2: the member is given twice")
                      .arg(path(), where)
                      .toStdString());
    }
}

TEST_F(DeltaFiles, TheCountIsNeverCompared) {
    // Numbers, fractions, huge values and a string: none of them changes the three groups read.
    for (char const* count : {"0", "1", "-5", "1e30", "-1e300", "2.5", "\"three\""}) {
        SCOPED_TRACE(count);
        loadExtra(std::string(R"({"hv_deltas": {"count": )") + count +
                  R"(, "values": [[1, 1, 1, 1], [2, 2, 2, 2], [3, 3, 3, 3]]}})");
        ASSERT_NE(loadedModifier(), nullptr);
        EXPECT_EQ(loadedModifier()->getNoOfDeltas(), 3u);
    }
    // With no count at all the values are still read.
    loadExtra(R"({"hv_deltas": {"values": [[1, 1, 1, 1]]}})");
    EXPECT_EQ(loadedModifier()->getNoOfDeltas(), 1u);
}

// "count" of any kind is read and not used: the save writes its own, once, and keeps no other.
TEST_F(DeltaFiles, ACountOfAnyKindIsReplacedByTheWritersOwn) {
    for (char const* count : {"\"three\"", "[1]", "{\"n\": 1}", "null", "true", "7"}) {
        SCOPED_TRACE(count);
        loadExtra(std::string(R"({"hv_deltas": {"count": )") + count + R"(, "values": [[1, 1, 1, 1]]}})");
        save();
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray const text = f.readAll();
        // The text holds exactly one "count", so the file's count, of whatever kind, is not
        // written alongside the writer's own.
        EXPECT_EQ(text.count("\"count\""), 1) << text.toStdString();
        EXPECT_EQ(savedModifiers()[0]["extra"]["hv_deltas"]["count"], 1);
    }
}

TEST_F(DeltaFiles, OtherMembersGoToTheHostsDefaultHandling) {
    // Only hv_deltas.values is read: hv_deltas under another member, value arrays under other
    // names and unknown members inside hv_deltas add no deltas, leaving vertex 1 at (2, 3, 4).
    loadExtra(R"({"other": {"hv_deltas": {"values": [[9, 9, 9, 9]]}}, "list": [[8, 8, 8, 8]], "n": 3,
                  "hv_deltas": {"more": {"values": [[7, 7, 7, 7]]}, "other": [[6, 6, 6, 6]], "x": 1,
                                "values": [[1, 2, 3, 4]]}})");
    ASSERT_NE(loadedModifier(), nullptr);
    EXPECT_TRUE(sameDeltas(loadedModifier()->getDeltas(), offsets({{1, {2, 3, 4}}})));
}

TEST_F(DeltaFiles, ApplyingMovesTheReadDeltasIntoTheModifier) {
    DeltaModifierIO io;
    DeltaModifier target;
    target.setDeltas(offsets({{1, {1, 1, 1}}}));
    // Nothing has been read into the IO class yet, so the target keeps its deltas.
    io.applyDefinitionToObject(&target, nullptr);
    EXPECT_TRUE(sameDeltas(target.getDeltas(), offsets({{1, {1, 1, 1}}}))) << "no read yet: unchanged";

    // An asset file held only in memory; the items built below stand for what a file read would
    // produce.
    DzAssetFile file("in memory");
    DzAssetJsonObject parent(&file);
    // The root item of a definition read, through which members are built as the reader would meet
    // them.
    std::unique_ptr<DzAssetJsonItem> root(io.startDefinitionRead(&parent));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getFile(), &file);
    std::unique_ptr<DzAssetJsonItem> object(root->startMemberObject("hv_deltas"));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->addMember("count", 1));
    std::unique_ptr<DzAssetJsonItem> values(object->startMemberArray("values"));
    ASSERT_NE(values, nullptr);
    std::unique_ptr<DzAssetJsonItem> element(values->startArray());
    // One group: vertex 4 at (0.5, 0.25, 0.125).
    for (double v : {4.0, 0.5, 0.25, 0.125}) EXPECT_TRUE(element->addItem(v));

    target.setLastImportedMorphName("Smile");
    // The apply returns 0 and replaces the target's deltas, while the morph name set just before
    // stays.
    EXPECT_EQ(io.applyDefinitionToObject(&target, nullptr), 0);
    EXPECT_TRUE(sameDeltas(target.getDeltas(), offsets({{4, {0.5f, 0.25f, 0.125f}}})))
        << "its own deltas dropped";
    EXPECT_EQ(target.getLastImportedMorphName(), "Smile");

    // The context's deltas were consumed: a second apply without a new read empties the target.
    DeltaModifier second;
    second.setDeltas(offsets({{2, {2, 2, 2}}}));
    // The read deltas were used up by the first apply, so this one leaves the target with none.
    io.applyDefinitionToObject(&second, nullptr);
    EXPECT_EQ(second.getNoOfDeltas(), 0u);
}

TEST_F(DeltaFiles, CreateModifierAppendsTheConcreteModifier) {
    DeltaModifierIO io;
    std::unique_ptr<DzNode> node(dztest::makeNode("N", dztest::makeGrid(1, 1)));
    node->getObject()->addModifier(new DeltaModifier);
    // The name passed is not used: the made modifier is named DeltaModifier and appended after the
    // one already present, at index 1.
    DzModifier* made = io.createModifier("ignored name", node->getObject());
    ASSERT_NE(qobject_cast<DeltaModifier*>(made), nullptr);
    EXPECT_EQ(node->getObject()->getModifier(1), made);
    EXPECT_EQ(made->getName(), "DeltaModifier");
}

TEST_F(DeltaFiles, ALoadedModifierDropsNearZeroDeltasThreeSecondsLater) {
    QElapsedTimer clock;
    clock.start();
    // Of the three deltas, only the 1e-7 one is expected to go; 1.2e-7 and (1, 0, 0) stay.
    loadExtra(R"({"hv_deltas": {"count": 3, "values": [[1, 0, 0, 1e-7], [2, 0, 0, 1.2e-7], [3, 1, 0, 0]]}})");
    DeltaModifier* loaded = loadedModifier();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getNoOfDeltas(), 3u);
    // Waits for the one modifierStatsChanged call that marks the pruning.
    EXPECT_TRUE(QTest::qWaitFor([&] { return loaded->statsCalls != 0; }, dztest::kEventDeadlineMs));
    // Not before 3000 ms (a timer may fire up to 5 % early; late is never wrong).
    EXPECT_GE(clock.elapsed(), 2850);
    EXPECT_EQ(loaded->statsCalls, 1);
    EXPECT_TRUE(sameDeltas(loaded->getDeltas(), offsets({{2, {0, 0, 1.2e-7f}}, {3, {1, 0, 0}}})));
}

TEST_F(DeltaFiles, HundredThousandRandomDeltasSurviveSaveAndLoadBitForBit) {
    // A fixed seed makes every run use the same deltas.
    std::mt19937 random(20240611);
    // Indices may repeat, and a repeat overwrites, so the loop below runs until 100000 distinct
    // indices are held.
    std::uniform_int_distribution<int32_t> index(-1000, 5000000);
    HvVertexOffsets deltas;
    // Draws bit patterns until one is finite: infinities and NaN cannot be written as JSON
    // numbers.
    auto anyFloat = [&random] {
        for (;;) {
            uint32_t const bits = uint32_t(random());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            if (std::isfinite(f))
                return f;
        }
    };
    while (deltas.size() < 100000) {
        // Every kind of float: random bit patterns, and as many of a modelling size.
        bool const small = deltas.size() % 2 == 0;
        std::uniform_real_distribution<float> offset(-0.5f, 0.5f);
        deltas[index(random)] = small ? HvVec3(offset(random), offset(random), offset(random))
                                      : HvVec3(anyFloat(), anyFloat(), anyFloat());
    }
    // A fixed entry with negative zero and the smallest positive denormal, whose bits must come
    // back unchanged.
    deltas[3] = HvVec3(7.038531e-26f, -0.0f, 1.4e-45f);
    addEditedNode(deltas);
    save();
    load();
    ASSERT_NE(loadedModifier(), nullptr);
    EXPECT_TRUE(sameDeltas(loadedModifier()->getDeltas(), deltas));
}

#include "test_hv_meshmodifier_io.moc"
