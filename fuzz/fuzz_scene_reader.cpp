// Feeds arbitrary bytes to the scene-file reader, with the plug-in's modifier IO class registered. Whatever
// loads is valid JSON, is evaluated (every modifier applied) and must survive: it saves (the reader takes no
// value a scene file cannot hold), and load, save, load, save gives the same file twice and the same scene
// (meshes, transforms, modifiers and their deltas bit for bit, the members kept for another program at every
// level) after both loads. The reader's two parses (simdjson's, and nlohmann's for text that one does not
// take) must read the same: where the fast one takes the text, the exact one reads every value alike, bit for
// bit.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "dzapp.h"
#include "dzassetfile.h"
#include "dzassetjsonitem.h"
#include "dzclassfactory.h"
#include "dzfacetmesh.h"
#include "dzfloatproperty.h"
#include "dzkeptmodifier.h"
#include "dzmorph.h"
#include "dzmorphdeltas.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzplugin.h"
#include "dzscene.h"
#include "dzscenefile.h"
#include "dzscenefile_p.h"
#include "dzshape.h"
#include "dzskinbinding.h"
#include "pf_modifier.h"

namespace {

struct Host {
    Host(int& argc, char** argv) : qapp(argc, argv) {
        plugin.addClassFactory(&factory);
        plugin.addIOClassRegistration(QStringLiteral("studio/modifier/halvorin_pullform_modifier"),
                                      &PfModifierIO::staticMetaObject, &PfModifier::staticMetaObject);
    }
    QCoreApplication qapp;
    DzApp app;
    DzPlugin plugin{QStringLiteral("fuzz")};
    DzTClassFactory<PfModifierIO> factory{DzGuid::fromString("{2D8F9D4C-9AF2-48DE-BE03-54905D3291E2}")};
    QTemporaryDir dir;
};

Host* g_pHost = nullptr;

[[noreturn]] void fail(char const* what, QString const& detail = QString()) {
    std::fprintf(stderr, "%s%s%s\n", what, detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
    std::abort();
}

// The scene's content as bytes: equal bytes, equal content (NaN and -0 included).
class Fingerprint {
public:
    std::string const& bytes() const { return m_bytes; }

    void scene(DzScene const& scene) {
        for (DzNodeIterator it = scene.nodeListIterator(); it.hasNext();) node(*it.next());
        for (auto const& [name, text] : scene.getKeptMembers()) {
            this->text(name);
            raw(text.size());
            m_bytes += text;
        }
    }

private:
    template <typename T>
    void raw(T const& v) {
        m_bytes.append(reinterpret_cast<char const*>(&v), sizeof v);
    }
    void text(QString const& s) {
        QByteArray const u = s.toUtf8();
        raw(u.size());
        m_bytes.append(u.constData(), size_t(u.size()));
    }
    void mesh(DzFacetMesh const* m) {
        raw(m ? m->getNumVertices() : -1);
        if (!m)
            return;
        m_bytes.append(reinterpret_cast<char const*>(m->getVerticesPtr()),
                       size_t(m->getNumVertices()) * 3 * sizeof(float));
        raw(m->getNumFacets());
        for (int i = 0; i < m->getNumFacets(); ++i) {
            raw(m->getFacet(i).m_vertIdx);
            raw(m->getFacetFlagsPtr()[i]);
        }
    }
    // Which members are kept, not in which order: a save puts them after the members they followed, in the
    // writer's order of those, and the two saves compare where they went.
    void kept(DzElement const& e) {
        std::vector<DzKeptMember const*> members;
        for (DzKeptMember const& m : e.getKeptMembers()) members.push_back(&m);
        std::sort(members.begin(), members.end(), [](DzKeptMember const* a, DzKeptMember const* b) {
            return std::tie(a->path, a->name) < std::tie(b->path, b->name);
        });
        for (DzKeptMember const* m : members) {
            raw(m->path.size());
            for (QString const& step : m->path) text(step);
            text(m->name);
            raw(m->text.size());
            m_bytes += m->text;
        }
    }
    void node(DzNode const& n) {
        kept(n);
        text(n.getName());
        text(n.getLabel());
        raw(n.getOrigin());
        raw(n.getLocalPos());
        raw(n.getLocalRot());
        raw(n.getLocalScale());
        DzObject* o = n.getObject();
        raw(o != nullptr);
        if (!o)
            return;
        kept(*o);
        text(o->getName());
        text(o->getLabel());
        DzShape* shape = o->getCurrentShape();
        raw(shape ? shape->getSubdivisionLevel() : -1);
        mesh(shape ? shape->getGeometry() : nullptr);
        for (DzModifierIterator it = o->modifierIterator(); it.hasNext();) modifier(*it.next());
        mesh(static_cast<DzFacetMesh const*>(o->getCachedGeom()));
    }
    void modifier(DzModifier const& m) {
        // The plug-in's modifier without deltas is not written, by its rule; it changes nothing.
        if (auto const* pf = qobject_cast<PfModifier const*>(&m); pf && pf->getDeltas().empty())
            return;
        m_bytes += m.metaObject()->className();
        kept(m);
        text(m.getName());
        text(m.getLabel());
        if (auto const* kept = qobject_cast<DzKeptModifier const*>(&m)) {
            text(kept->getType());
            m_bytes += kept->getData();
        } else if (auto const* pf = qobject_cast<PfModifier const*>(&m)) {
            for (auto const& [index, offset] : pf->getDeltas()) {
                raw(index);
                raw(offset);
            }
        } else if (auto const* morph = qobject_cast<DzMorph const*>(&m)) {
            DzFloatProperty const& p = *morph->getValueProperty();
            text(p.getName());
            text(p.getLabel());
            text(p.getPath());
            raw(p.getValue());
            raw(p.getMin());
            raw(p.getMax());
            raw(p.isClamped());
            raw(p.getDisplayAsPercent());
            raw(p.isFavorite());
            if (DzMorphDeltas const* d = morph->getDeltas()) {
                text(d->getUri().toString());
                for (int i = 0; i < d->getNumDeltas(); ++i) {
                    raw(d->getDeltaIndex(i));
                    raw(d->getDelta(i));
                }
            }
        } else if (auto const* binding = qobject_cast<DzBindingBase const*>(&m)) {
            raw(binding->getPose());
        }
    }

    std::string m_bytes;
};

std::string fingerprintOf(DzScene const& scene) {
    Fingerprint f;
    f.scene(scene);
    return f.bytes();
}

// Every event of a parse as bytes: a tag, then the value (a double's bits, a text's UTF-8). Each member of
// the top object also gives the text the parse records for it (numbers in the file's own text), as it does
// for a kept modifier.
class EventLog final : public DzAssetJsonItem, public dzscenefile::RawTextRecorder {
public:
    EventLog(DzAssetFile* file, std::string& out, bool top) : DzAssetJsonItem(file), m_out(out), m_top(top) {
        keepRawText = !top;
    }

    DzAssetJsonItem* startMemberObject(QString const& name) override { return open('{', &name); }
    DzAssetJsonItem* startMemberArray(QString const& name) override { return open('[', &name); }
    bool addMember(QString const& name, double v) override { return key(name) && number(v); }
    bool addStringMember(QString const& name, QString const& v) override { return key(name) && text('s', v); }
    bool addBoolMember(QString const& name, bool v) override { return key(name) && boolean(v); }
    bool addNullMember(QString const& name) override { return key(name) && tag('z'); }
    DzAssetJsonItem* startObject() override { return open('{', nullptr); }
    DzAssetJsonItem* startArray() override { return open('[', nullptr); }
    bool addItem(double v) override { return number(v); }
    bool addStringItem(QString const& v) override { return text('s', v); }
    bool addBoolItem(bool v) override { return boolean(v); }
    bool addNullItem() override { return tag('z'); }
    bool finish() override {
        tag('}');
        if (!m_top && m_depth-- == 0) {
            m_out += 'r';
            m_out += rawText;
        }
        return true;
    }

private:
    DzAssetJsonItem* open(char bracket, QString const* name) {
        if (name)
            key(*name);
        tag(bracket);
        if (m_top)
            return new EventLog(getFile(), m_out, false);
        ++m_depth;
        return this;
    }
    bool key(QString const& name) { return text('k', name); }
    bool tag(char t) {
        m_out += t;
        return true;
    }
    bool text(char t, QString const& v) {
        QByteArray const u = v.toUtf8();
        tag(t);
        m_out += std::to_string(u.size()) + ':';
        m_out.append(u.constData(), size_t(u.size()));
        return true;
    }
    bool number(double v) {
        tag('n');
        m_out.append(reinterpret_cast<char const*>(&v), sizeof v);
        return true;
    }
    bool boolean(bool v) { return tag(v ? 't' : 'f'); }

    std::string& m_out;
    bool const m_top;
    int64_t m_depth = 0;  // of the values inside this member's own
};

// One parse's events, or its error.
QString parseEvents(std::string_view text, bool fast, std::string& events, bool& slowNeeded) {
    DzAssetFile file(QStringLiteral("fuzz.json"));
    EventLog root(&file, events, true);
    return dzscenefile::parseJson(text, file, root, fast, slowNeeded);
}

// The reader's two parses read the same values from the text, followed by its padding.
void checkParsesAgree(std::string_view text) {
    std::string fast, exact;
    bool slowNeeded = false;
    QString const fastError = parseEvents(text, true, fast, slowNeeded);
    if (slowNeeded)
        return;
    QString const exactError = parseEvents(text, false, exact, slowNeeded);
    if (fastError.isEmpty() != exactError.isEmpty())
        fail(fastError.isEmpty() ? "the exact parse refuses text the fast one takes"
                                 : "the fast parse refuses text the exact one takes",
             fastError + exactError);
    if (fastError.isEmpty() && fast != exact) {
        size_t at = 0;
        while (at < fast.size() && at < exact.size() && fast[at] == exact[at]) ++at;
        fail("the two parses read different values", QStringLiteral("at event byte %1").arg(at));
    }
}

QByteArray readAll(QString const& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    g_pHost = new Host(*argc, *argv);  // lives to the end of the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string padded(reinterpret_cast<char const*>(data), size);
    padded.append(dzscenefile::kJsonPadding, '\0');
    checkParsesAgree(std::string_view(padded.data(), size));
    DzScene& scene = *dzScene;
    std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
    if (dzLoadSceneFromStream(scene, in, QStringLiteral("fuzz.json"), nullptr)) {
        // The fast parse takes no text the exact one refuses.
        if (!nlohmann::json::accept(reinterpret_cast<char const*>(data),
                                    reinterpret_cast<char const*>(data) + size))
            fail("a text that is no JSON loaded");
        std::string const loaded = fingerprintOf(scene);
        QString const first = g_pHost->dir.filePath(QStringLiteral("first.json"));
        QString const second = g_pHost->dir.filePath(QStringLiteral("second.json"));
        QString error;
        if (!scene.saveScene(first, &error))
            fail("a loaded scene did not save", error);
        if (!scene.loadScene(first, &error))
            fail("a saved scene did not load again", error);
        if (fingerprintOf(scene) != loaded)
            fail("the scene loaded again differs from the scene saved");
        if (!scene.saveScene(second, &error))
            fail("a scene loaded again did not save", error);
        if (readAll(first) != readAll(second))
            fail("the second save differs from the first");
        scene.clear();
    }
    dzApp->clearLog();
    return 0;
}
