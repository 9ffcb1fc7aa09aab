// Scene files, reading: the host's handlers of what is read, strict about keys and kinds, building nodes,
// objects, shapes and modifiers; modifiers of registered types are handed to their IO classes, those of
// types nobody reads are kept as text.

#include <QLocale>
#include <QSet>
#include <QStringList>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "dzassetfile.h"
#include "dzassetjsonitem.h"
#include "dzclassfactory.h"
#include "dzextramodifierio.h"
#include "dzfacetmesh.h"
#include "dzfloatproperty.h"
#include "dzkeptmodifier.h"
#include "dzlegacybinding.h"
#include "dzmorph.h"
#include "dzmorphdeltas.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzplugin.h"
#include "dzscene.h"
#include "dzscenefile_p.h"
#include "dzshape.h"
#include "dzskinbinding.h"

using namespace dzscenefile;

namespace {

enum class Kind { Object, Array, Number, String, Bool };

// Gives the error text for a member or array item of the wrong kind. Members and arrays share this
// text. An empty text comes back only for a value outside the five kinds.
QString expected(Kind kind) {
    switch (kind) {
        case Kind::Object:
            return QStringLiteral("expected an object");
        case Kind::Array:
            return QStringLiteral("expected an array");
        case Kind::Number:
            return QStringLiteral("expected a number");
        case Kind::String:
            return QStringLiteral("expected a text");
        case Kind::Bool:
            return QStringLiteral("expected true or false");
    }
    return QString();
}

// A whole number in [lo, hi]; false for anything else.
bool wholeNumber(double v, double lo, double hi, int64_t& out) {
    // The test is written negated so that NaN is refused too, since every comparison with NaN is
    // false. Comparing with trunc refuses fractions. For the range [0, 255]: 3.0 gives 3; 2.5, 256
    // and NaN give false and leave out unchanged.
    if (!(v >= lo && v <= hi) || v != std::trunc(v))
        return false;
    out = int64_t(v);
    return true;
}

// Rounded to the nearest float. A number beyond the float range would become an infinity, which no scene file
// can hold: refused, so that nothing is changed silently.
bool toFloat(double v, float& out) {
    // Only an infinite result is refused. A tiny double may still round to 0 or to a subnormal
    // float and pass. For example, 1e39 becomes infinity and gives false, while 1e38 is taken. out
    // holds the rounded value in both cases.
    out = float(v);
    return std::isfinite(out);
}

// The precision QLocale::FloatingPointShortest with 'g' prints the shortest text that reads back
// as the same double, so the message shows the number as the file wrote it.
QString outOfFloatRange(double v) {
    return QStringLiteral("the number %1 is outside the single-precision range")
        .arg(v, 0, 'g', QLocale::FloatingPointShortest);
}

// The host's formats are strict: a member it knows must have its kind and appear once; others go to the
// host's default handling, which keeps them for the next save.
class StrictObject : public DzAssetJsonObject {
public:
    using DzAssetJsonObject::DzAssetJsonObject;

    // accept() runs first: it refuses a repeated or wrongly kinded known key, and it sets known. A
    // known key goes to onObject, whose default returns nullptr, so a subclass that knows an
    // object key must override it. An unknown key goes to the base handling.
    DzAssetJsonItem* startMemberObject(QString const& key) final {
        bool known = false;
        if (!accept(key, Kind::Object, known))
            return nullptr;
        return known ? onObject(key) : DzAssetJsonObject::startMemberObject(key);
    }
    DzAssetJsonItem* startMemberArray(QString const& key) final {
        bool known = false;
        if (!accept(key, Kind::Array, known))
            return nullptr;
        return known ? onArray(key) : DzAssetJsonObject::startMemberArray(key);
    }
    // The && stops at a refused key, so neither the handler nor the base handling runs after
    // accept() has recorded an error.
    bool addMember(QString const& key, double value) final {
        bool known = false;
        return accept(key, Kind::Number, known) &&
               (known ? onNumber(key, value) : DzAssetJsonObject::addMember(key, value));
    }
    bool addStringMember(QString const& key, QString const& value) final {
        bool known = false;
        return accept(key, Kind::String, known) &&
               (known ? onString(key, value) : DzAssetJsonObject::addStringMember(key, value));
    }
    bool addBoolMember(QString const& key, bool value) final {
        bool known = false;
        return accept(key, Kind::Bool, known) &&
               (known ? onBool(key, value) : DzAssetJsonObject::addBoolMember(key, value));
    }
    // A null is never a valid value for a known member: it fails with the kind the member should
    // have. A null under an unknown key goes to the base handling.
    bool addNullMember(QString const& key) final {
        Kind want;
        return knows(key, want) ? error(expected(want)) : DzAssetJsonObject::addNullMember(key);
    }

protected:
    // The kind of a member this handler takes; false for one it does not know.
    virtual bool knows(QString const& key, Kind& kind) const = 0;
    // These defaults serve keys a subclass never claims in knows(). The object and array defaults
    // return nullptr without recording an error.
    virtual DzAssetJsonItem* onObject(QString const&) { return nullptr; }
    virtual DzAssetJsonItem* onArray(QString const&) { return nullptr; }
    virtual bool onNumber(QString const&, double) { return true; }
    virtual bool onString(QString const&, QString const&) { return true; }
    virtual bool onBool(QString const&, bool) { return true; }

    // A known key counts as present once accept() has taken it, before its value is handled.
    // finish() methods use this to tell an absent member from one given with the default value.
    bool has(QString const& key) const { return m_seen.contains(key); }
    // Records the message on the file and returns false. Callers can then write return error(...)
    // or cond || error(...).
    bool error(QString const& message) {
        getFile()->setError(message);
        return false;
    }

private:
    // For an unknown key it returns true with known false, and the caller hands the member on. A
    // known key is marked seen before its kind is checked, so a second occurrence is refused even
    // when the first had the wrong kind. Example: "name" given twice fails with "the member is
    // given twice".
    bool accept(QString const& key, Kind kind, bool& known) {
        Kind want;
        known = knows(key, want);
        if (!known)
            return true;
        if (m_seen.contains(key))
            return error(QStringLiteral("the member is given twice"));
        m_seen.insert(key);
        return want == kind || error(expected(want));
    }

    // Holds known keys only. Unknown ones are left to the base handling.
    QSet<QString> m_seen;
};

// The members that a node's, an object's or a modifier's data leaves unread, kept for the element.
class InnerMembers : public InnerMemberKeeper {
public:
    // Mixed into item classes next to StrictObject. The counts and the named paths go into the
    // LoadContext shared by the whole load, and the duplicate set is per element.
    InnerMembers(DzAssetFile* file, LoadContext& context) : m_file(file), m_context(context) {}

    // Each path step is written with its length in front, so steps that hold ':' or '|' cannot
    // make two places equal. Steps ["ab"] with name "c" give "2:ab|c", while ["a","b"] give
    // "1:a1:b|c".
    bool keepInnerMember(DzKeptMember member) override {
        // Both could not go back into one object. Looked up, not searched: a file may hold many.
        QString place;
        for (QString const& step : member.path)
            place += QString::number(step.size()) + QLatin1Char(':') + step;
        place += QLatin1Char('|') + member.name;
        if (m_places.contains(place)) {
            m_file->setError(QStringLiteral("the member is given twice"));
            return false;
        }
        m_places.insert(place);
        m_kept.push_back(std::move(member));
        // Said in file order; the first few by their paths.
        ++m_context.keptInnerCount;
        // Every kept member is counted, but the paths are named only while the list shared by all
        // elements holds fewer than five and a parse place is set. m_named records this element's
        // share, so dropKeptMembers() can take it back.
        if (m_context.keptInnerPaths.size() < kPathsNamed && m_context.place) {
            QString const where = m_context.place->currentPath();
            m_context.keptInnerPaths << where;
            m_named << where;
        }
        return true;
    }

protected:
    // Hands the kept members to the element. The clears leave the vector and the set empty for any
    // later use. m_named stays, so those paths remain said.
    void attachKeptMembers(DzElement& element) {
        element.setKeptMembers(std::move(m_kept));
        m_kept.clear();
        m_places.clear();
    }
    // Kept otherwise, and not said.
    void dropKeptMembers() {
        // Undoes this element's count and naming. removeOne takes out the first equal path, which
        // is enough when two elements share a path.
        m_context.keptInnerCount -= int(m_kept.size());
        for (QString const& where : m_named) m_context.keptInnerPaths.removeOne(where);
        m_kept.clear();
        m_places.clear();
        m_named.clear();
    }

private:
    // The cap is compared with keptInnerPaths, which every element of the load shares, so at most
    // five paths are named per load.
    static int const kPathsNamed = 5;

    DzAssetFile* m_file;
    LoadContext& m_context;
    std::vector<DzKeptMember> m_kept;
    QSet<QString> m_places;  // of the kept members: the steps and the name
    QStringList m_named;
};

// An array whose items are all of one kind.
class StrictArray : public DzAssetJsonArray {
public:
    // Arrays of texts, booleans or nulls are never accepted, because those item handlers always
    // fail, whatever the kind.
    StrictArray(DzAssetFile* file, Kind kind) : DzAssetJsonArray(file), m_kind(kind) {}

    // A wrong kind records the error and returns nullptr. The default onObject also returns
    // nullptr, without an error, so a subclass built with Kind::Object must override it.
    DzAssetJsonItem* startObject() final {
        if (m_kind != Kind::Object) {
            error(expected(m_kind));
            return nullptr;
        }
        return onObject();
    }
    DzAssetJsonItem* startArray() final {
        if (m_kind != Kind::Array) {
            error(expected(m_kind));
            return nullptr;
        }
        return onArray();
    }
    bool addItem(double value) final {
        return m_kind == Kind::Number ? onNumber(value) : error(expected(m_kind));
    }
    bool addStringItem(QString const&) final { return error(expected(m_kind)); }
    bool addBoolItem(bool) final { return error(expected(m_kind)); }
    bool addNullItem() final { return error(expected(m_kind)); }

protected:
    virtual DzAssetJsonItem* onObject() { return nullptr; }
    virtual DzAssetJsonItem* onArray() { return nullptr; }
    virtual bool onNumber(double) { return true; }

    bool error(QString const& message) {
        getFile()->setError(message);
        return false;
    }

private:
    Kind const m_kind;
};

// Exactly n numbers; single-precision ones must fit a float.
class FixedNumbers : public StrictArray {
public:
    // out must point to at least n doubles the caller owns. The float conversion only checks the
    // range; the double itself is stored.
    FixedNumbers(DzAssetFile* file, double* out, int n, bool singlePrecision)
        : StrictArray(file, Kind::Number), m_out(out), m_n(n), m_single(singlePrecision) {}

    // Too many numbers fail in onNumber at the (n+1)th, and too few fail here. With n = 3, [1, 2]
    // gives "expected 3 numbers".
    bool finish() override { return m_count == m_n || error(QStringLiteral("expected %1 numbers").arg(m_n)); }

protected:
    bool onNumber(double v) override {
        if (m_count == m_n)
            return error(QStringLiteral("expected %1 numbers").arg(m_n));
        float f = 0;
        if (m_single && !toFloat(v, f))
            return error(outOfFloatRange(v));
        m_out[m_count++] = v;
        return true;
    }

private:
    double* m_out;
    int const m_n;
    bool const m_single;
    int m_count = 0;
};

// An array of arrays of min to max numbers each, handed to take() one by one.
class TupleList : public StrictArray {
public:
    // maxCount may be at most 4, because each tuple buffers its numbers in four slots.
    TupleList(DzAssetFile* file, int minCount, int maxCount)
        : StrictArray(file, Kind::Array), m_min(minCount), m_max(maxCount) {}

protected:
    // False (with an error) rejects the tuple.
    virtual bool take(double const* values, int count) = 0;
    // Whether the number at that position of a tuple is a single-precision one, which must fit a float.
    virtual bool isSinglePrecision(int) const { return false; }

    // Each inner array gets its own Tuple, which refers back to this list for the counts and for
    // take(). The list must therefore outlive its tuples.
    DzAssetJsonItem* onArray() override { return new Tuple(*this); }

    // With 3 and 4, the text is "expected 3 to 4 numbers". With 3 and 3, it is "expected 3
    // numbers".
    QString countText() const {
        return m_min == m_max ? QStringLiteral("expected %1 numbers").arg(m_min)
                              : QStringLiteral("expected %1 to %2 numbers").arg(m_min).arg(m_max);
    }

private:
    class Tuple : public StrictArray {
    public:
        explicit Tuple(TupleList& list) : StrictArray(list.getFile(), Kind::Number), m_list(list) {}
        // Too many numbers were already refused in onNumber. Too few fail here. A count in range
        // is handed to take(), and its result decides.
        bool finish() override {
            return m_count >= m_list.m_min ? m_list.take(m_values, m_count) : error(m_list.countText());
        }

    protected:
        bool onNumber(double v) override {
            if (m_count == m_list.m_max)
                return error(m_list.countText());
            float f = 0;
            // The position asked about is the index the number is about to take, before m_count
            // grows.
            if (m_list.isSinglePrecision(m_count) && !toFloat(v, f))
                return error(outOfFloatRange(v));
            m_values[m_count++] = v;
            return true;
        }

    private:
        TupleList& m_list;
        double m_values[4] = {};
        int m_count = 0;
    };

    int const m_min;
    int const m_max;  // at most 4
};

class VertexList : public TupleList {
public:
    // Each vertex is exactly three numbers, each of which must fit a float. They are appended
    // flat, so vertex i sits at 3i, 3i+1 and 3i+2.
    VertexList(DzAssetFile* file, std::vector<float>& out) : TupleList(file, 3, 3), m_out(out) {}

protected:
    bool take(double const* v, int) override {
        for (int k = 0; k < 3; ++k) m_out.push_back(float(v[k]));
        return true;
    }
    bool isSinglePrecision(int) const override { return true; }

private:
    std::vector<float>& m_out;
};

class FacetList : public TupleList {
public:
    FacetList(DzAssetFile* file, std::vector<std::array<int, 4>>& out) : TupleList(file, 3, 4), m_out(out) {}

protected:
    // A triangle leaves the fourth corner at -1. For example, [0, 1, 2] is stored as {0, 1, 2,
    // -1}. Indices are checked against the vertex count only in ShapeItem::finish, because
    // "vertices" may come after "facets" in the file.
    bool take(double const* v, int count) override {
        std::array<int, 4> facet{-1, -1, -1, -1};
        for (int k = 0; k < count; ++k) {
            int64_t index = 0;
            if (!wholeNumber(v[k], 0, INT32_MAX, index))
                return error(QStringLiteral("expected vertex indices: whole numbers from 0"));
            facet[size_t(k)] = int(index);
        }
        m_out.push_back(facet);
        return true;
    }

private:
    std::vector<std::array<int, 4>>& m_out;
};

class FlagList : public StrictArray {
public:
    FlagList(DzAssetFile* file, std::vector<unsigned char>& out)
        : StrictArray(file, Kind::Number), m_out(out) {}

protected:
    // One byte per facet. Whether there is one flag for each facet is checked in
    // ShapeItem::finish, once both arrays are read.
    bool onNumber(double v) override {
        int64_t flag = 0;
        if (!wholeNumber(v, 0, 255, flag))
            return error(QStringLiteral("expected a facet flag byte: a whole number from 0 to 255"));
        m_out.push_back(static_cast<unsigned char>(flag));
        return true;
    }

private:
    std::vector<unsigned char>& m_out;
};

class ShapeItem : public StrictObject {
public:
    ShapeItem(DzAssetFile* file, DzObject& object) : StrictObject(file), m_object(object) {}

    // Everything is checked here, after all members, because their order in the file is free.
    // Corners of -1 are skipped. Example: with 12 vertex numbers (4 vertices), facet 0 = [0, 1, 4]
    // fails with "facet 0 uses vertex 4, but there are 4 vertices".
    bool finish() override {
        size_t const vertexCount = m_vertices.size() / 3;
        for (size_t i = 0; i < m_facets.size(); ++i)
            for (int corner : m_facets[i])
                if (corner >= 0 && size_t(corner) >= vertexCount)
                    return error(QStringLiteral("facet %1 uses vertex %2, but there are %3 vertices")
                                     .arg(i)
                                     .arg(corner)
                                     .arg(vertexCount));
        // The flag count is checked only when "facet_flags" was given. Without it, m_flags is
        // empty and no flags are copied.
        if (has(QStringLiteral("facet_flags")) && m_flags.size() != m_facets.size())
            return error(QStringLiteral("there are %1 facet flags for %2 facets")
                             .arg(m_flags.size())
                             .arg(m_facets.size()));
        // A mesh is made only when vertices or facets were given; otherwise the shape is made with
        // a null mesh. The flags, checked above to be one per facet, are copied as bytes into the
        // mesh's flag storage after finalize().
        DzFacetMesh* mesh = nullptr;
        if (has(QStringLiteral("vertices")) || has(QStringLiteral("facets"))) {
            mesh = new DzFacetMesh;
            mesh->reserveVertices(int(vertexCount));
            for (size_t i = 0; i < vertexCount; ++i) mesh->addVertex(DzVec3(&m_vertices[i * 3]));
            for (std::array<int, 4> const& f : m_facets) mesh->addFacet(f[0], f[1], f[2], f[3]);
            mesh->finalize();
            if (!m_flags.empty())
                std::memcpy(mesh->getFacetFlagsPtr(), m_flags.data(), m_flags.size());
        }
        // A shape is always made and set as the object's current shape, with level 0 when
        // "subdivision_level" is absent.
        auto* shape = new DzShape(mesh);
        shape->setSubdivisionLevel(m_level);
        m_object.setCurrentShape(shape);
        return true;
    }

protected:
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("subdivision_level"))
            kind = Kind::Number;
        else if (key == QLatin1String("vertices") || key == QLatin1String("facets") ||
                 key == QLatin1String("facet_flags"))
            kind = Kind::Array;
        else
            return false;
        return true;
    }
    // "subdivision_level" is the only number member, so the key is not looked at.
    bool onNumber(QString const&, double v) override {
        int64_t level = 0;
        if (!wholeNumber(v, 0, DzShape::MaxSubdivisionLevel, level))
            return error(
                QStringLiteral("expected a whole number from 0 to %1").arg(DzShape::MaxSubdivisionLevel));
        m_level = int(level);
        return true;
    }
    // The third known array key is "facet_flags".
    DzAssetJsonItem* onArray(QString const& key) override {
        if (key == QLatin1String("vertices"))
            return new VertexList(getFile(), m_vertices);
        if (key == QLatin1String("facets"))
            return new FacetList(getFile(), m_facets);
        return new FlagList(getFile(), m_flags);
    }

private:
    DzObject& m_object;
    int m_level = 0;
    std::vector<float> m_vertices;
    std::vector<std::array<int, 4>> m_facets;
    std::vector<unsigned char> m_flags;
};

// The members are gathered first and applied in finish() in a fixed order. The range comes first,
// then clamping and display, then the value, so the value is clamped against the file's range, not
// the property's earlier one.
class FloatPropertyItem : public StrictObject {
public:
    FloatPropertyItem(DzAssetFile* file, DzFloatProperty& property, LoadContext& context)
        : StrictObject(file), m_property(property), m_context(context) {}

    bool finish() override {
        DzFloatProperty& p = m_property;
        // A bound the file leaves out keeps the property's current one. Given only "max": 5, the
        // call is setMinMax(p.getMin(), 5).
        if (has(QStringLiteral("min")) || has(QStringLiteral("max")))
            p.setMinMax(has(QStringLiteral("min")) ? m_min : p.getMin(),
                        has(QStringLiteral("max")) ? m_max : p.getMax());
        p.setIsClamped(m_clamped);
        p.setDisplayAsPercent(m_percent);
        if (has(QStringLiteral("value"))) {
            // The held value is read back, and it differs only when setValue has changed it.
            // Example: min 0, max 1, clamped true, value 2 holds 1, and a warning says 2 is
            // clamped to 1.
            p.setValue(m_value);
            // Clamped as the host clamps (with the minimum above the maximum, to the maximum), and said.
            if (float const held = float(p.getValue()); held != m_value)
                m_context.warnings << QStringLiteral(
                                          "at %1: the value %2 lies outside the clamped range %3 to %4; "
                                          "it is clamped to %5")
                                          .arg(m_context.place ? m_context.place->openValuePath() : QString(),
                                               floatText(m_value), floatText(p.getMin()),
                                               floatText(p.getMax()), floatText(held));
        }
        // Favorite and path are always set, to false and an empty path when absent. The name is
        // set only when not empty; the label is set whenever it was given.
        p.setFavorite(m_favorite);
        p.setPath(m_path);
        if (!m_name.isEmpty())
            p.setName(m_name);
        if (has(QStringLiteral("label")))
            p.setLabel(m_label);
        return true;
    }

protected:
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("name") || key == QLatin1String("label") || key == QLatin1String("path"))
            kind = Kind::String;
        else if (key == QLatin1String("value") || key == QLatin1String("min") || key == QLatin1String("max"))
            kind = Kind::Number;
        else if (key == QLatin1String("clamped") || key == QLatin1String("percent") ||
                 key == QLatin1String("favorite"))
            kind = Kind::Bool;
        else
            return false;
        return true;
    }
    // Picks the field by key. Only the three text keys of knows() reach here.
    bool onString(QString const& key, QString const& v) override {
        (key == QLatin1String("name") ? m_name : key == QLatin1String("label") ? m_label : m_path) = v;
        return true;
    }
    // Every number must fit a float and is stored as a float, so the value is compared below as a
    // float.
    bool onNumber(QString const& key, double v) override {
        float f = 0;
        if (!toFloat(v, f))
            return error(outOfFloatRange(v));
        (key == QLatin1String("value") ? m_value : key == QLatin1String("min") ? m_min : m_max) = f;
        return true;
    }
    bool onBool(QString const& key, bool v) override {
        (key == QLatin1String("clamped")   ? m_clamped
         : key == QLatin1String("percent") ? m_percent
                                           : m_favorite) = v;
        return true;
    }

private:
    // std::to_chars on a float gives the shortest text that reads back as that float, independent
    // of locale. 0.1f prints as "0.1", not as the longer double expansion. 32 characters hold any
    // such text.
    static QString floatText(float v) {
        char text[32];
        auto const r = std::to_chars(text, text + sizeof text, v);
        return QString::fromLatin1(text, int(r.ptr - text));
    }

    DzFloatProperty& m_property;
    LoadContext& m_context;
    QString m_name, m_label, m_path;
    float m_value = 0, m_min = 0, m_max = 0;
    bool m_clamped = false, m_percent = false, m_favorite = false;
};

class MorphDeltaList : public TupleList {
public:
    MorphDeltaList(DzAssetFile* file, DzMorphDeltas& out) : TupleList(file, 4, 4), m_out(out) {}

protected:
    // Each delta is [index, x, y, z]. The index must be a whole number in the 32-bit signed range,
    // negatives included; the coordinates were checked to fit a float.
    bool take(double const* v, int) override {
        int64_t index = 0;
        if (!wholeNumber(v[0], INT32_MIN, INT32_MAX, index))
            return error(QStringLiteral("expected a vertex index: a whole number in the 32-bit range"));
        m_out.addDelta(int(index), DzVec3(float(v[1]), float(v[2]), float(v[3])), false, 0);
        return true;
    }
    // Position 0 is the vertex index; positions 1 to 3 are coordinates.
    bool isSinglePrecision(int position) const override { return position > 0; }

private:
    DzMorphDeltas& m_out;
};

class MorphDeltasItem : public StrictObject {
public:
    // The deltas are owned here until finish() hands them to the morph. If finish() never runs,
    // they are freed with the item.
    MorphDeltasItem(DzAssetFile* file, DzMorph& morph)
        : StrictObject(file), m_morph(morph), m_deltas(std::make_unique<DzMorphDeltas>()) {}

    bool finish() override {
        // The URI is set even when "uri" is absent, from an empty text.
        m_deltas->setUri(DzUri(m_uri));
        m_morph.setDeltas(m_deltas.release());
        return true;
    }

protected:
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("uri"))
            kind = Kind::String;
        else if (key == QLatin1String("values"))
            kind = Kind::Array;
        else
            return false;
        return true;
    }
    bool onString(QString const&, QString const& v) override {
        m_uri = v;
        return true;
    }
    // "values" is the only array key.
    DzAssetJsonItem* onArray(QString const&) override { return new MorphDeltaList(getFile(), *m_deltas); }

private:
    DzMorph& m_morph;
    std::unique_ptr<DzMorphDeltas> m_deltas;
    QString m_uri;
};

// One modifier: its "type" comes first and says what the rest is. Its text is recorded until the type is
// known: a modifier whose type nobody reads is kept as that text.
class ModifierItem : public StrictObject, public RawTextRecorder, public InnerMembers {
public:
    // A modifier is read in one of four modes. It starts at None, and the "type" member moves it
    // once to Kept, IOClass or Host. That mode decides which members knows() claims, how data
    // objects are handled, and how finishRead() ends.
    ModifierItem(DzAssetFile* file, DzObject& object, LoadContext& context)
        : StrictObject(file), InnerMembers(file, context), m_object(object), m_context(context) {}

    // A kept modifier's whole text goes back as it is.
    bool keepsInnerMembers() const override { return m_mode != Mode::Kept; }

    // Counting this modifier keeps the per-object cache in step with the list. After two
    // modifiers, the cache holds 2. When a third is added, the list holds 3, and 3 - 1 = 2 lets
    // readNames() reuse the cache.
    bool finish() override {
        if (!finishRead())
            return false;
        // Read: its name is looked up by the modifiers that follow.
        LoadContext::ModifierNames& names = readNames();
        ++names.modifiers;
        if (QString const name = m_modifier->getName(); !name.isEmpty())
            ++names.counts[name];
        return true;
    }

    // The modifier's own finish, after which finish() notes its name for the modifiers that follow.
    bool finishRead() {
        // None here means the object had no "type" member at all.
        switch (m_mode) {
            case Mode::None:
                return error(QStringLiteral("the modifier has no \"type\""));
            case Mode::Kept:
                return finishKept();
            case Mode::IOClass:
                if (!finishThroughIOClass())
                    return false;
                attachKeptMembers(*m_modifier);
                return true;
            case Mode::Host:
                break;
        }
        // Host mode: the name is checked first, then the pose, name and label are applied. A name
        // clash fails before anything is set.
        if (!m_name.isEmpty() && !nameIsFree(m_name))
            return false;
        if (auto* binding = qobject_cast<DzBindingBase*>(m_modifier);
            binding && has(QStringLiteral("pose"))) {
            // m_pose is a row-major 3×3 matrix followed by the translation in slots 9 to 11.
            // Example: [1,0,0, 0,1,0, 0,0,1, 5,0,0] gives the identity matrix moved 5 along x.
            DzMatrix3 pose(false);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) pose.m[r][c] = float(m_pose[r * 3 + c]);
            pose.t = DzVec3(float(m_pose[9]), float(m_pose[10]), float(m_pose[11]));
            binding->setPose(pose);
        }
        if (!m_name.isEmpty())
            m_modifier->setName(m_name);
        if (has(QStringLiteral("label")))
            m_modifier->setLabel(m_label);
        attachKeptMembers(*m_modifier);
        return true;
    }

protected:
    // The answer depends on m_mode, so one key may be claimed or handed to the base handling
    // depending on whether it comes before or after "type". In Kept mode nothing but the three
    // texts is claimed. In Host mode, a morph claims "property" and "deltas", and other host
    // modifiers claim "pose".
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("type") || key == QLatin1String("name") || key == QLatin1String("label")) {
            kind = Kind::String;
            return true;
        }
        bool const io = key == QLatin1String("extra") || key == QLatin1String("instance");
        bool const morph = key == QLatin1String("property") || key == QLatin1String("deltas");
        bool const binding = key == QLatin1String("pose");
        if (!io && !morph && !binding)
            return false;
        // "pose" is an array of numbers; the other data keys are objects.
        kind = binding ? Kind::Array : Kind::Object;
        switch (m_mode) {
            case Mode::None:
                return true;  // data before the type: refused when it comes
            case Mode::Kept:
                return false;
            case Mode::IOClass:
                return io;
            case Mode::Host:
                return qobject_cast<DzMorph*>(m_modifier) ? morph : binding;
        }
        return false;
    }

    // The third text key is "type". A second "type" is refused by accept() before it reaches here,
    // so setType runs at most once.
    bool onString(QString const& key, QString const& v) override {
        if (key == QLatin1String("name"))
            m_name = v;
        else if (key == QLatin1String("label"))
            m_label = v;
        else
            return setType(v);
        return true;
    }

    // Data before "type" is claimed by knows() only so that it can be refused here.
    DzAssetJsonItem* onObject(QString const& key) override {
        if (m_mode == Mode::None) {
            error(QStringLiteral("the modifier's \"type\" must come before its data"));
            return nullptr;
        }
        if (m_mode == Mode::Host) {
            // In Host mode only a morph claims object keys, so the cast holds. "property" is read
            // into the morph's value property, and "deltas" into new deltas.
            auto* morph = static_cast<DzMorph*>(m_modifier);
            if (key == QLatin1String("property"))
                return new FloatPropertyItem(getFile(), *morph->getValueProperty(), m_context);
            return new MorphDeltasItem(getFile(), *morph);
        }
        // The modifier is made at the first data object, so a "name" given before it reaches
        // createModifier. A name given after it does not, and it only prompts the warning in
        // finishThroughIOClass().
        if (!createThroughIOClass())
            return nullptr;
        DzAssetJsonItem* handler = nullptr;
        // An exception from the IO class becomes a file error with its message rather than leaving
        // the load.
        try {
            handler = key == QLatin1String("extra") ? m_io->startDefinitionRead(this)
                                                    : m_io->startInstanceRead(this);
        } catch (std::exception const& e) {
            ioFailed(e);
            return nullptr;
        }
        // Data the IO class does not read at all still goes back into the next save.
        return handler ? handler : new DzAssetJsonObject(getFile());
    }

    // "pose" is the only known array key, so it is read as twelve numbers, each checked to fit a
    // float.
    DzAssetJsonItem* onArray(QString const&) override {
        if (m_mode == Mode::None) {
            error(QStringLiteral("the modifier's \"type\" must come before its data"));
            return nullptr;
        }
        return new FixedNumbers(getFile(), m_pose, 12, true);
    }

private:
    // The mode goes from None to one of the other three when "type" is read, and it does not
    // change again.
    enum class Mode { None, Kept, IOClass, Host };

    // A registered IO class is looked up first, so it takes a type before the host's own morph and
    // bindings. When a registration exists but no IO object can be made, the modifier is kept. The
    // recorded text is dropped once the type is handled, because only kept modifiers need it.
    bool setType(QString const& type) {
        m_type = type;
        if (DzIOClassRegistration const* reg = DzPlugin::FindIOClassForType(type)) {
            m_ioName = QString::fromLatin1(reg->ioClass->className());
            m_io.reset(DzPlugin::CreateIOObject(*reg));
            if (m_io) {
                m_mode = Mode::IOClass;
                dropRawText();
                return true;
            }
            keep(QStringLiteral("no class factory makes its IO class %1").arg(m_ioName));
            return true;
        }
        // These are the host's own types. Any other type leaves m_modifier null and is kept.
        if (type == kTypeMorph)
            m_modifier = new DzMorph;
        else if (type == kTypeSkinBinding)
            m_modifier = new DzSkinBinding;
        else if (type == kTypeLegacyBinding)
            m_modifier = new DzLegacyBinding;
        if (!m_modifier) {
            keep(QStringLiteral("no IO class is registered for its type"));
            return true;
        }
        // Made at once, so the object's modifiers keep the file's order.
        m_object.addModifier(m_modifier);
        m_mode = Mode::Host;
        dropRawText();
        return true;
    }

    // Swapping with an empty string releases the memory, which clear() would leave allocated.
    void dropRawText() {
        keepRawText = false;
        std::string().swap(rawText);
    }

    // Its data stays in its place in the list, as the file has it, and goes back into the next save.
    void keep(QString const& why) {
        m_mode = Mode::Kept;
        m_modifier = new DzKeptModifier(m_type);
        m_object.addModifier(m_modifier);
        ++m_context.keptCount;
        if (!m_context.keptTypeSet.contains(m_type)) {
            m_context.keptTypeSet.insert(m_type);
            m_context.keptTypes << m_type;
        }
        m_context.warnings << QStringLiteral("a modifier of type %1 is kept but not applied: %2")
                                  .arg(quoted(shortened(m_type)), why);
    }

    // The whole recorded text goes to the kept modifier. The inner members gathered before "type"
    // (while the mode was None) are dropped, as the text holds them. The file's name must still be
    // free, like any modifier's name.
    bool finishKept() {
        auto* kept = static_cast<DzKeptModifier*>(m_modifier);
        kept->setData(std::move(rawText));
        dropRawText();
        dropKeptMembers();  // those before the type: in the text
        if (!m_name.isEmpty() && !nameIsFree(m_name))
            return false;
        if (!m_name.isEmpty())
            kept->setName(m_name);
        if (has(QStringLiteral("label")))
            kept->setLabel(m_label);
        return true;
    }

    // Made at most once: it is called from onObject and again from finishThroughIOClass(), so a
    // modifier with no data objects is still made at its finish.
    bool createThroughIOClass() {
        if (m_modifier)
            return true;
        try {
            m_modifier = m_io->createModifier(m_name, &m_object);
        } catch (std::exception const& e) {
            return ioFailed(e);
        }
        if (!m_modifier)
            return error(QStringLiteral("the IO class %1 made no modifier").arg(m_ioName));
        // Where the IO class has not put it in the list already (adding it again does nothing).
        m_object.addModifier(m_modifier);
        return true;
    }

    // The name is taken from the modifier, because the IO class may name it itself. The file's
    // name is not applied; a different one only prompts a warning.
    bool finishThroughIOClass() {
        if (!createThroughIOClass())
            return false;
        // Modifiers are found by name: of two with one name only the first could ever be reached, while
        // both would apply.
        QString const name = m_modifier->getName();
        if (!name.isEmpty() && nameTaken(name))
            return error(QStringLiteral("its IO class %1 names the modifier %2, and the object has a "
                                        "modifier of that name already")
                             .arg(m_ioName, quoted(shortened(name))));
        if (!m_name.isEmpty() && m_name != name)
            m_context.warnings << QStringLiteral("the modifier %1 of the file is named %2 by its IO class %3")
                                      .arg(quoted(shortened(m_name)), quoted(shortened(name)), m_ioName);
        // The four steps run in order, and each runs only while the one before returned 0. The
        // first nonzero code is reported, and the later steps do not run.
        DzFileIOSettings const* settings = &m_context.settings;
        try {
            int rc = m_io->applyDefinitionToObject(m_modifier, settings);
            if (rc == 0)
                rc = m_io->applyInstanceToObject(m_modifier, settings);
            if (rc == 0)
                rc = m_io->resolveInstance(m_modifier, settings);
            if (rc == 0)
                rc = m_io->finalizeInstance(m_modifier, settings);
            if (rc != 0)
                return error(QStringLiteral("the IO class %1 could not apply the modifier's data (error %2)")
                                 .arg(m_ioName)
                                 .arg(rc));
        } catch (std::exception const& e) {
            return ioFailed(e);
        }
        // The file's label is applied after the IO class's steps, so it takes the place of any
        // label they set.
        if (has(QStringLiteral("label")))
            m_modifier->setLabel(m_label);
        return true;
    }

    // Modifiers are found by name: of two with one name only the first could be reached, while both would
    // apply; and a modifier with the name of an IO class's modifiers would be taken for one of them.
    bool nameIsFree(QString const& name) {
        if (nameTaken(name))
            return error(QStringLiteral("the modifier is named %1, and the object has a modifier of that "
                                        "name already")
                             .arg(quoted(shortened(name))));
        QString const ioClass = m_context.ioModifierNames().value(name);
        if (!ioClass.isEmpty())
            return error(QStringLiteral("the modifier is named %1, the name that the IO class %2 gives its "
                                        "modifiers, by which they are found")
                             .arg(quoted(shortened(name)), ioClass));
        return true;
    }

    // Whether another modifier of the object has the name.
    bool nameTaken(QString const& name) { return readNames().counts.value(name) > 0; }

    // The object's other modifiers by name: those read before this one, which is in the list already. Made
    // again from the list where it holds others too (an IO class may add modifiers of its own, or hand back
    // one it has made before).
    LoadContext::ModifierNames& readNames() {
        LoadContext::ModifierNames& names = m_context.modifierNames[&m_object];
        if (names.modifiers != m_object.getNumModifiers() - 1) {
            names = {};
            for (DzModifierIterator it = m_object.modifierIterator(); it.hasNext();)
                if (DzModifier* other = it.next(); other != m_modifier) {
                    ++names.modifiers;
                    if (!other->getName().isEmpty())
                        ++names.counts[other->getName()];
                }
        }
        return names;
    }

    // The exception's text is read as UTF-8 and reported with the IO class's name.
    bool ioFailed(std::exception const& e) {
        return error(QStringLiteral("the IO class %1 failed: %2").arg(m_ioName, QString::fromUtf8(e.what())));
    }

    DzObject& m_object;
    LoadContext& m_context;
    Mode m_mode = Mode::None;
    QString m_type, m_name, m_label, m_ioName;
    std::unique_ptr<DzExtraModifierIO> m_io;
    DzModifier* m_modifier = nullptr;  // the object's once made
    // The pose as read from the file: nine matrix numbers, then three translation numbers.
    double m_pose[12] = {};
};

// Each item becomes a ModifierItem for the same object. Each one adds its modifier to the object
// before it finishes, so the modifiers come in the file's order.
class ModifierList : public StrictArray {
public:
    ModifierList(DzAssetFile* file, DzObject& object, LoadContext& context)
        : StrictArray(file, Kind::Object), m_object(object), m_context(context) {}

protected:
    DzAssetJsonItem* onObject() override { return new ModifierItem(getFile(), m_object, m_context); }

private:
    DzObject& m_object;
    LoadContext& m_context;
};

// The object is made and given to the node in the constructor, so the shape and modifier handlers
// can work on it while the node is still being read.
class ObjectItem : public StrictObject, public InnerMembers {
public:
    ObjectItem(DzAssetFile* file, DzNode& node, LoadContext& context)
        : StrictObject(file), InnerMembers(file, context), m_object(new DzObject), m_context(context) {
        node.setObject(m_object);
    }

    // The kept inner members go to the object. The name and label were already set as they were
    // read.
    bool finish() override {
        attachKeptMembers(*m_object);
        return true;
    }

protected:
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("name") || key == QLatin1String("label"))
            kind = Kind::String;
        else if (key == QLatin1String("shape"))
            kind = Kind::Object;
        else if (key == QLatin1String("modifiers"))
            kind = Kind::Array;
        else
            return false;
        return true;
    }
    // Sets the name or label at once. A repeat is refused by accept() before it reaches here.
    bool onString(QString const& key, QString const& v) override {
        if (key == QLatin1String("name"))
            m_object->setName(v);
        else
            m_object->setLabel(v);
        return true;
    }
    // "shape" is the only object key, and its item replaces the object's current shape.
    // "modifiers" is the only array key.
    DzAssetJsonItem* onObject(QString const&) override { return new ShapeItem(getFile(), *m_object); }
    DzAssetJsonItem* onArray(QString const&) override {
        return new ModifierList(getFile(), *m_object, m_context);
    }

private:
    DzObject* m_object;  // the node's
    LoadContext& m_context;
};

class NodeItem : public StrictObject, public InnerMembers {
public:
    // The node is owned here until finish() hands it to the scene. An item that never finishes
    // frees it.
    NodeItem(DzAssetFile* file, DzScene& scene, LoadContext& context)
        : StrictObject(file),
          InnerMembers(file, context),
          m_scene(scene),
          m_context(context),
          m_node(std::make_unique<DzNode>()) {}

    // The name is required. Transforms not given keep the defaults below: origin and position at
    // 0, scale 1, and no rotation.
    bool finish() override {
        if (m_name.isEmpty())
            return error(QStringLiteral("the node has no name"));
        m_node->setName(m_name);
        if (has(QStringLiteral("label")))
            m_node->setLabel(m_label);
        auto vec = [](double const* v) { return DzVec3(float(v[0]), float(v[1]), float(v[2])); };
        m_node->setOrigin(vec(m_origin));
        m_node->setLocalPos(vec(m_position));
        m_node->setLocalScale(vec(m_scale));
        // The rotation is read as [w, x, y, z], so [1, 0, 0, 0] is no rotation. Its numbers are
        // not checked against the float range.
        DzQuat q;
        q.m_w = m_rotation[0];
        q.m_x = m_rotation[1];
        q.m_y = m_rotation[2];
        q.m_z = m_rotation[3];
        m_node->setLocalRot(q);
        attachKeptMembers(*m_node);
        // The node goes to the scene only after every setting is applied and every check has
        // passed.
        m_scene.addNode(m_node.release());
        return true;
    }

protected:
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("name") || key == QLatin1String("label"))
            kind = Kind::String;
        else if (key == QLatin1String("origin") || key == QLatin1String("position") ||
                 key == QLatin1String("rotation") || key == QLatin1String("scale"))
            kind = Kind::Array;
        else if (key == QLatin1String("object"))
            kind = Kind::Object;
        else
            return false;
        return true;
    }
    bool onString(QString const& key, QString const& v) override {
        (key == QLatin1String("name") ? m_name : m_label) = v;
        return true;
    }
    // "rotation" takes four numbers, not checked for floats. "origin", "position" and "scale" take
    // three each, and each must fit a float.
    DzAssetJsonItem* onArray(QString const& key) override {
        if (key == QLatin1String("rotation"))
            return new FixedNumbers(getFile(), m_rotation, 4, false);
        double* out = key == QLatin1String("origin")     ? m_origin
                      : key == QLatin1String("position") ? m_position
                                                         : m_scale;
        return new FixedNumbers(getFile(), out, 3, true);
    }
    // "object" is the only object key. Its item attaches a new object to this node at once.
    DzAssetJsonItem* onObject(QString const&) override {
        return new ObjectItem(getFile(), *m_node, m_context);
    }

private:
    DzScene& m_scene;
    LoadContext& m_context;
    std::unique_ptr<DzNode> m_node;  // the scene's once finished
    QString m_name, m_label;
    double m_origin[3] = {0, 0, 0};
    double m_position[3] = {0, 0, 0};
    double m_rotation[4] = {1, 0, 0, 0};
    double m_scale[3] = {1, 1, 1};
};

// Each item becomes a NodeItem, and its node is added to the scene when that item finishes.
class NodeList : public StrictArray {
public:
    NodeList(DzAssetFile* file, DzScene& scene, LoadContext& context)
        : StrictArray(file, Kind::Object), m_scene(scene), m_context(context) {}

protected:
    DzAssetJsonItem* onObject() override { return new NodeItem(getFile(), m_scene, m_context); }

private:
    DzScene& m_scene;
    LoadContext& m_context;
};

// The top object. Members it does not read are kept, as the file has them, for the next save.
class RootItem : public StrictObject, public MemberKeeper {
public:
    RootItem(DzAssetFile* file, DzScene& scene, LoadContext& context)
        : StrictObject(file), m_scene(scene), m_context(context) {}

    // Every member that knows() does not claim is kept as text.
    bool keepsMember(QString const& name) const override {
        Kind kind;
        return !knows(name, kind);
    }
    // Kept members go into the context in file order, each with a warning.
    bool keepMember(QString const& name, std::string text) override {
        // Both could not go back into one file. Looked up, not searched: a file may hold many.
        if (m_keptNames.contains(name))
            return error(QStringLiteral("the member is given twice"));
        m_keptNames.insert(name);
        m_context.warnings << QStringLiteral(
                                  "its member %1 is not read by this application; it is kept and "
                                  "saved with the scene")
                                  .arg(quoted(shortened(name)));
        m_context.keptMembers.emplace_back(name, std::move(text));
        return true;
    }

    // The parse place is stored in the shared context. Other handlers use it for the paths in
    // warnings and in the named kept members.
    void setPlace(ParsePlace const* place) override { m_context.place = place; }

    // "file_version" is required; "nodes" may be absent, leaving the scene without nodes.
    bool finish() override {
        return has(QStringLiteral("file_version")) ||
               error(QStringLiteral("this is no scene file: it has no \"file_version\""));
    }

protected:
    bool knows(QString const& key, Kind& kind) const override {
        if (key == QLatin1String("file_version"))
            kind = Kind::Number;
        else if (key == QLatin1String("nodes"))
            kind = Kind::Array;
        else
            return false;
        return true;
    }
    // Only an exact match is read. A higher version is refused as newer, and any other value,
    // lower ones included, is refused as unknown.
    bool onNumber(QString const&, double v) override {
        if (v == kFileVersion)
            return true;
        if (v > kFileVersion)
            return error(QStringLiteral("the file has version %1, newer than this application reads (%2)")
                             .arg(v)
                             .arg(kFileVersion));
        return error(QStringLiteral("unknown file version %1").arg(v));
    }
    // "nodes" is the only array key.
    DzAssetJsonItem* onArray(QString const&) override { return new NodeList(getFile(), m_scene, m_context); }

private:
    DzScene& m_scene;
    LoadContext& m_context;
    QSet<QString> m_keptNames;
};

}  // namespace

// Built on the first call and reused for the rest of the load. For each registration of each
// enabled plugin, one object of the registered class is made through its factory. A modifier with
// a non-empty name maps that name to the IO class. A missing or throwing factory is skipped. When
// two IO classes give one name, the later insert replaces the earlier.
QHash<QString, QString> const& LoadContext::ioModifierNames() {
    if (m_ioModifierNames)
        return *m_ioModifierNames;
    m_ioModifierNames = std::make_unique<QHash<QString, QString>>();
    for (DzPlugin const* plugin : DzPlugin::GetDefinitions()) {
        if (plugin->isDisabled())
            continue;
        for (DzIOClassRegistration const& reg : plugin->getIOClassRegistrations()) {
            DzClassFactory* factory =
                DzPlugin::FindClassFactory(QString::fromLatin1(reg.objectClass->className()));
            if (!factory)
                continue;
            // The instance is made only to read its name, and the unique_ptr frees it at the end
            // of each pass.
            std::unique_ptr<QObject> made;
            try {
                made.reset(factory->createInstance());
            } catch (std::exception const&) {
                continue;
            }
            if (auto* modifier = qobject_cast<DzModifier*>(made.get());
                modifier && !modifier->getName().isEmpty())
                m_ioModifierNames->insert(modifier->getName(), QString::fromLatin1(reg.ioClass->className()));
        }
    }
    return *m_ioModifierNames;
}

// The entry point: it makes the handler for the top object, and the caller owns it.
std::unique_ptr<DzAssetJsonItem> dzscenefile::makeRootItem(DzAssetFile* file, DzScene& scene,
                                                           LoadContext& context) {
    return std::make_unique<RootItem>(file, scene, context);
}
