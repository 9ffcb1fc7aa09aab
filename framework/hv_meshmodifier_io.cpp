/*
 * Saves and loads the vertex deltas of an HvMeshModifier as a scene-file definition's extra data.
 * Writing emits one "hv_deltas" object whose "values" array holds one [index, x, y, z] array per
 * delta. Reading chains four handlers, from root to "hv_deltas", to "values", to each element. All
 * of them write into one Context that the IO object owns and that startDefinitionRead replaces.
 * The element handlers feed a running group-of-four counter. applyDefinitionToObject later moves
 * the collected deltas into the modifier under its lock.
 */
#include "hv_meshmodifier_io.h"

#include <QLocale>
#include <QMetaObject>
#include <algorithm>
#include <cmath>
#include <limits>

#include "dzassetfile.h"
#include "dzobject.h"
#include "idzjsonio.h"

// The member names are shared by the writer and every read handler, so both sides of the format
// match.
QString const HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS = QStringLiteral("hv_deltas");
QString const HvMeshModifierIO::_Q_ARRAY_KEY_COUNT = QStringLiteral("count");
QString const HvMeshModifierIO::_Q_ARRAY_KEY_VALUES = QStringLiteral("values");

namespace {

// Null when the object is no HvMeshModifier, which is what QMetaObject::cast returns for an object
// of another class.
HvMeshModifier* asMeshModifier(QObject* object) {
    return static_cast<HvMeshModifier*>(HvMeshModifier::staticMetaObject.cast(object));
}

// The reader's refusals, in the host's words, so that a bad file reads alike wherever the fault is.
QString const kExpectedObject = QStringLiteral("expected an object");
QString const kExpectedArray = QStringLiteral("expected an array");
QString const kExpectedNumber = QStringLiteral("expected a number");
QString const kGivenTwice = QStringLiteral("the member is given twice");
QString const kExpectedIndex = QStringLiteral("expected a vertex index: a whole number in the 32-bit range");

// False, with the reason on the file.
bool refuse(DzAssetJsonItem const& item, QString const& message) {
    // With no file the reason is dropped, but the caller still gets false.
    if (DzAssetFile* file = item.getFile())
        file->setError(message);
    return false;
}

// Refused in the place of a nested value.
DzAssetJsonItem* refuseNested(DzAssetJsonItem const& item, QString const& message) {
    // Handlers that start nested values return a pointer, so the refusal is given as null.
    refuse(item, message);
    return nullptr;
}

}  // namespace

// ---- HvMeshModifierIO ----

HvMeshModifierIO::HvMeshModifierIO() = default;

HvMeshModifierIO::~HvMeshModifierIO() = default;

// Returns 0 on every path, including for a non-modifier object or a missing io, in which case
// nothing is written.
int HvMeshModifierIO::writeExtraDefinition(QObject* object, IDzJsonIO* io, DzFileIOSettings const*) const {
    HvMeshModifier* modifier = asMeshModifier(object);
    if (!modifier || !io)
        return 0;
    // Count and values from one locked pass, so they agree.
    HvMeshModifierLock lock(*modifier);
    HvVertexOffsets const& deltas = modifier->getOffsets();
    io->startMemberObject(_Q_ARRAY_KEY_HV_DELTAS, true);
    io->addMember(_Q_ARRAY_KEY_COUNT,
                  int(std::min<size_t>(deltas.size(), std::numeric_limits<int32_t>::max())));
    io->startMemberArray(_Q_ARRAY_KEY_VALUES, true);
    for (auto const& [index, offset] : deltas) {
        io->startArray(false);
        // The index is written as an int, which the reader's 32-bit range check takes back.
        io->addItem(int(index));
        io->addItem(offset.x);
        io->addItem(offset.y);
        io->addItem(offset.z);
        io->finishArray();
    }
    io->finishArray();
    io->finishObject();
    return 0;
}

int HvMeshModifierIO::writeExtraInstance(QObject*, IDzJsonIO*, DzFileIOSettings const*) const {
    return 0;
}

// Each call discards the previous read's context, so a later apply sees only the latest read; the
// handler keeps a raw pointer into this context.
DzAssetJsonItem* HvMeshModifierIO::startDefinitionRead(DzAssetJsonItem* item) {
    m_pContext = std::make_unique<Context>(item ? item->getFile() : nullptr);
    return new HvReadMeshModifierRoot(m_pContext.get());
}

DzAssetJsonItem* HvMeshModifierIO::startInstanceRead(DzAssetJsonItem*) {
    return nullptr;
}

// Consumes the deltas: after it runs, the context holds none until the next read.
int HvMeshModifierIO::applyDefinitionToObject(QObject* object, DzFileIOSettings const*) const {
    HvMeshModifier* modifier = asMeshModifier(object);
    if (!modifier || !m_pContext)
        return 0;
    // Still set when the "values" finish step did not clear it, for example after it refused a
    // vertex given twice.
    if (m_pContext->unordered) {
        // Ascending, and of a vertex listed more than once the last value.
        std::vector<HvVertexOffsets::value_type>& read = m_pContext->deltas.entries();
        std::stable_sort(read.begin(), read.end(),
                         [](auto const& a, auto const& b) { return a.first < b.first; });
        // Keep-last compaction: from sorted indices 2, 5 (a), 5 (b), 7 it keeps 2, 5 (b), 7,
        // because an entry followed by one of the same index is skipped. The stable sort keeps
        // equal indices in file order, so b is the one read last.
        auto last = read.begin();
        for (auto it = read.begin(); it != read.end(); ++it) {
            if (it + 1 != read.end() && (it + 1)->first == it->first)
                continue;
            *last++ = *it;
        }
        read.erase(last, read.end());
        m_pContext->unordered = false;
    }
    HvMeshModifierLock lock(*modifier);
    // Replaces the modifier's offsets wholesale rather than merging into them.
    modifier->getOffsets() = std::move(m_pContext->deltas);
    m_pContext->deltas.clear();  // consumed: a second apply gives an empty map
    modifier->triggerCompact();
    return 0;
}

int HvMeshModifierIO::applyInstanceToObject(QObject*, DzFileIOSettings const*) const {
    return 0;
}

// A modifier with no deltas gets no extra definition at all.
bool HvMeshModifierIO::shouldWrite(QObject* object, DzFileIOSettings const*) const {
    HvMeshModifier* modifier = asMeshModifier(object);
    if (!modifier)
        return false;
    HvMeshModifierLock lock(*modifier);
    return !modifier->getOffsets().empty();
}

// The name argument is ignored; with a null object the new modifier is returned unattached.
DzModifier* HvMeshModifierIO::createModifier(QString const&, DzObject* object) const {
    HvMeshModifier* modifier = createModifierInstance();
    if (modifier && object)
        object->addModifier(modifier, -1);
    return modifier;
}

// ---- the read handlers ----

HvReadMeshModifierRoot::HvReadMeshModifierRoot(HvMeshModifierIO::Context* context)
    : DzAssetJsonObject(context->pFile), m_pContext(context) {}

// Names other than "hv_deltas" go to the host's default handling.
DzAssetJsonItem* HvReadMeshModifierRoot::startMemberObject(QString const& name) {
    if (name != HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS)
        return DzAssetJsonObject::startMemberObject(name);
    // A second one would replace the first one's deltas.
    if (m_deltasSeen)
        return refuseNested(*this, kGivenTwice);
    m_deltasSeen = true;
    return new HvReadFloat3IndexedArrayObject(m_pContext);
}

// "hv_deltas" as an array, a number, a string, a bool or null is refused here and in the next four
// handlers, so that only the object form reaches the deltas.
DzAssetJsonItem* HvReadMeshModifierRoot::startMemberArray(QString const& name) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS)
        return refuseNested(*this, kExpectedObject);
    return DzAssetJsonObject::startMemberArray(name);
}

bool HvReadMeshModifierRoot::addMember(QString const& name, double value) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS)
        return refuse(*this, kExpectedObject);
    return DzAssetJsonObject::addMember(name, value);
}

bool HvReadMeshModifierRoot::addStringMember(QString const& name, QString const& value) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS)
        return refuse(*this, kExpectedObject);
    return DzAssetJsonObject::addStringMember(name, value);
}

bool HvReadMeshModifierRoot::addBoolMember(QString const& name, bool value) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS)
        return refuse(*this, kExpectedObject);
    return DzAssetJsonObject::addBoolMember(name, value);
}

bool HvReadMeshModifierRoot::addNullMember(QString const& name) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_HV_DELTAS)
        return refuse(*this, kExpectedObject);
    return DzAssetJsonObject::addNullMember(name);
}

HvReadFloat3IndexedArrayObject::HvReadFloat3IndexedArrayObject(HvMeshModifierIO::Context* context)
    : DzAssetJsonObject(context->pFile), m_pContext(context) {}

// The first "count" is accepted in any form. The first "values" is accepted only as an array:
// given as a number, for example, it is marked seen and then refused. A second appearance of
// either is refused even when the first was refused.
bool HvReadFloat3IndexedArrayObject::accept(QString const& name, bool isArray) {
    bool const values = name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES;
    bool& seen = values ? m_valuesSeen : m_countSeen;
    if (seen)
        return refuse(*this, kGivenTwice);
    seen = true;
    return !values || isArray || refuse(*this, kExpectedArray);
}

DzAssetJsonItem* HvReadFloat3IndexedArrayObject::startMemberArray(QString const& name) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES) {
        if (!accept(name, true))
            return nullptr;
        return new HvReadMeshModifierAllDeltasArray(m_pContext);
    }
    // "count" of any kind is read and not used: the writer writes its own.
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_COUNT) {
        // The result is ignored because nothing is read from an array "count"; a second one still
        // leaves its reason on the file.
        accept(name, true);
        return nullptr;
    }
    return DzAssetJsonObject::startMemberArray(name);
}

DzAssetJsonItem* HvReadFloat3IndexedArrayObject::startMemberObject(QString const& name) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES || name == HvMeshModifierIO::_Q_ARRAY_KEY_COUNT) {
        // "values" as an object is refused through accept; "count" as an object is only marked
        // seen.
        accept(name, false);
        return nullptr;
    }
    return DzAssetJsonObject::startMemberObject(name);
}

bool HvReadFloat3IndexedArrayObject::addMember(QString const& name, double value) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES)
        return accept(name, false);
    if (name != HvMeshModifierIO::_Q_ARRAY_KEY_COUNT)
        return DzAssetJsonObject::addMember(name, value);
    if (!accept(name, false))
        return false;
    // A count that no unsigned 64-bit integer holds is ignored.
    if (value > -1.0 && value < 18446744073709551616.0)
        m_pContext->count = uint64_t(value);
    return true;
}

bool HvReadFloat3IndexedArrayObject::addStringMember(QString const& name, QString const& value) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES || name == HvMeshModifierIO::_Q_ARRAY_KEY_COUNT)
        return accept(name, false);
    return DzAssetJsonObject::addStringMember(name, value);
}

bool HvReadFloat3IndexedArrayObject::addBoolMember(QString const& name, bool value) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES || name == HvMeshModifierIO::_Q_ARRAY_KEY_COUNT)
        return accept(name, false);
    return DzAssetJsonObject::addBoolMember(name, value);
}

bool HvReadFloat3IndexedArrayObject::addNullMember(QString const& name) {
    if (name == HvMeshModifierIO::_Q_ARRAY_KEY_VALUES || name == HvMeshModifierIO::_Q_ARRAY_KEY_COUNT)
        return accept(name, false);
    return DzAssetJsonObject::addNullMember(name);
}

HvReadMeshModifierAllDeltasArray::HvReadMeshModifierAllDeltasArray(HvMeshModifierIO::Context* context)
    : DzAssetJsonArray(context->pFile), m_pContext(context) {
    // Resets the group position, so that the numbers of a new "values" array start at an index.
    m_pContext->itemCounter = 0;
}

// All element handlers share the context, so a group may span elements: [[1, 0.1], [0.2, 0.3]]
// reads as one delta for vertex 1.
DzAssetJsonItem* HvReadMeshModifierAllDeltasArray::startArray() {
    return new HvReadMeshModifierOneDeltaArray(m_pContext);
}

DzAssetJsonItem* HvReadMeshModifierAllDeltasArray::startObject() {
    return refuseNested(*this, kExpectedArray);
}

bool HvReadMeshModifierAllDeltasArray::addItem(double) {
    return refuse(*this, kExpectedArray);
}

bool HvReadMeshModifierAllDeltasArray::addStringItem(QString const&) {
    return refuse(*this, kExpectedArray);
}

bool HvReadMeshModifierAllDeltasArray::addBoolItem(bool) {
    return refuse(*this, kExpectedArray);
}

bool HvReadMeshModifierAllDeltasArray::addNullItem() {
    return refuse(*this, kExpectedArray);
}

bool HvReadMeshModifierAllDeltasArray::finish() {
    HvMeshModifierIO::Context& c = *m_pContext;
    // Non-zero means the last group was cut short: six numbers leave the counter at 2, and the
    // message reports 2.
    if (c.itemCounter != 0)
        return refuse(*this,
                      QStringLiteral("expected groups of four numbers (a vertex index, then x, y and z), "
                                     "but the last group has %1")
                          .arg(c.itemCounter));
    if (c.unordered) {
        // Files list the deltas in ascending order; any other order is put right here, but a vertex given
        // twice would lose one of its values.
        std::vector<HvVertexOffsets::value_type>& read = c.deltas.entries();
        // The stable sort brings equal indices together, so adjacent_find finds any duplicate in a
        // single pass.
        std::stable_sort(read.begin(), read.end(),
                         [](auto const& a, auto const& b) { return a.first < b.first; });
        auto const twice = std::adjacent_find(
            read.begin(), read.end(), [](auto const& a, auto const& b) { return a.first == b.first; });
        if (twice != read.end())
            return refuse(*this, QStringLiteral("vertex %1 is given twice").arg(twice->first));
        // Cleared only on success, which lets applyDefinitionToObject skip its own sort.
        c.unordered = false;
    }
    return true;
}

HvReadMeshModifierOneDeltaArray::HvReadMeshModifierOneDeltaArray(HvMeshModifierIO::Context* context)
    : DzAssetJsonArray(context->pFile), m_pContext(context) {}

bool HvReadMeshModifierOneDeltaArray::addItem(double value) {
    HvMeshModifierIO::Context& c = *m_pContext;
    int64_t const k = c.itemCounter;
    if (k == 0) {
        // What the writer writes: a whole number in the 32-bit range. A fraction would be cut, a larger
        // number could address no vertex: either way the file's value would not come back on the next save.
        if (!(value >= -2147483648.0 && value <= 2147483647.0) || value != std::trunc(value))
            return refuse(*this, kExpectedIndex);
        c.index = int32_t(value);
        c.itemCounter = 1;
        return true;
    }
    // An offset is a float: a number beyond its range would become an infinity, which no file can hold.
    float const f = float(value);
    if (!std::isfinite(f))
        return refuse(*this, QStringLiteral("the number %1 is outside the single-precision range")
                                 .arg(value, 0, 'g', QLocale::FloatingPointShortest));
    // Position 1 is x and position 2 is y; position 3 is z, which completes the group and stores
    // the delta.
    switch (k) {
        case 1:
            c.x = f;
            break;
        case 2:
            c.y = f;
            break;
        default: {
            std::vector<HvVertexOffsets::value_type>& read = c.deltas.entries();
            // An index at or below the previous one, such as 4 after 4 or 3 after 4, leaves the
            // list for finish to sort and check.
            if (!read.empty() && read.back().first >= c.index)
                c.unordered = true;
            read.emplace_back(c.index, HvVec3(c.x, c.y, f));
            c.itemCounter = 0;
            return true;
        }
    }
    // Reached only for x and y; z resets the counter to 0 above.
    c.itemCounter = k + 1;
    return true;
}

DzAssetJsonItem* HvReadMeshModifierOneDeltaArray::startObject() {
    return refuseNested(*this, kExpectedNumber);
}

DzAssetJsonItem* HvReadMeshModifierOneDeltaArray::startArray() {
    return refuseNested(*this, kExpectedNumber);
}

bool HvReadMeshModifierOneDeltaArray::addStringItem(QString const&) {
    return refuse(*this, kExpectedNumber);
}

bool HvReadMeshModifierOneDeltaArray::addBoolItem(bool) {
    return refuse(*this, kExpectedNumber);
}

bool HvReadMeshModifierOneDeltaArray::addNullItem() {
    return refuse(*this, kExpectedNumber);
}
