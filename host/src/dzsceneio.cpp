/*
 * Supplies the host's fallback handling for scene reading and writing, plus the plug-in registry.
 * The base DzAssetJsonItem handlers skip every named member and raise a per-thread mark, which
 * dzscenefile::takeMemberNotTaken reads and clears; items without a name are skipped without a
 * mark. DzExtraModifierIO's defaults write, read and apply nothing. Each DzPlugin joins one
 * process-wide list when constructed and leaves it when destroyed. Lookups walk that list in order
 * and skip disabled plug-ins, and CreateIOObject builds an IO object through the factory named
 * after its IO class.
 */
#include <QMetaObject>
#include <utility>

#include "dzassetjsonitem.h"
#include "dzclassfactory.h"
#include "dzextramodifierio.h"
#include "dzplugin.h"
#include "dzscenefile_p.h"

// ---- DzAssetJsonItem: the host's handling of what a handler does not take ----

namespace {
// Per thread, so a read on one thread can neither raise nor clear another thread's mark.
thread_local bool t_memberNotTaken = false;
}  // namespace

void dzscenefile::markMemberNotTaken() {
    t_memberNotTaken = true;
}

// std::exchange returns the old value and resets it, so each mark is reported once; a mark not
// taken also covers every member skipped after it.
bool dzscenefile::takeMemberNotTaken() {
    return std::exchange(t_memberNotTaken, false);
}

// A member is skipped here, and kept by the scene file for the next save.
DzAssetJsonItem* DzAssetJsonItem::startMemberObject(QString const&) {
    dzscenefile::markMemberNotTaken();
    return nullptr;
}
DzAssetJsonItem* DzAssetJsonItem::startMemberArray(QString const&) {
    dzscenefile::markMemberNotTaken();
    return nullptr;
}
bool DzAssetJsonItem::addMember(QString const&, double) {
    dzscenefile::markMemberNotTaken();
    return true;
}
bool DzAssetJsonItem::addStringMember(QString const&, QString const&) {
    dzscenefile::markMemberNotTaken();
    return true;
}
bool DzAssetJsonItem::addBoolMember(QString const&, bool) {
    dzscenefile::markMemberNotTaken();
    return true;
}
bool DzAssetJsonItem::addNullMember(QString const&) {
    dzscenefile::markMemberNotTaken();
    return true;
}
// Unnamed objects, arrays and values are skipped without a mark: only named members are reported
// as not taken.
DzAssetJsonItem* DzAssetJsonItem::startObject() {
    return nullptr;
}
DzAssetJsonItem* DzAssetJsonItem::startArray() {
    return nullptr;
}
bool DzAssetJsonItem::addItem(double) {
    return true;
}
bool DzAssetJsonItem::addStringItem(QString const&) {
    return true;
}
bool DzAssetJsonItem::addBoolItem(bool) {
    return true;
}
bool DzAssetJsonItem::addNullItem() {
    return true;
}
bool DzAssetJsonItem::finish() {
    return true;
}

// ---- DzExtraModifierIO defaults ----

int DzExtraModifierIO::writeExtraInstance(QObject*, IDzJsonIO*, DzFileIOSettings const*) const {
    // Each default does nothing: the int steps report 0 and startInstanceRead gives no item to
    // read into.
    return 0;
}
DzAssetJsonItem* DzExtraModifierIO::startInstanceRead(DzAssetJsonItem*) {
    return nullptr;
}
int DzExtraModifierIO::applyInstanceToObject(QObject*, DzFileIOSettings const*) const {
    return 0;
}
int DzExtraModifierIO::resolveInstance(QObject*, DzFileIOSettings const*) const {
    return 0;
}
int DzExtraModifierIO::finalizeInstance(QObject*, DzFileIOSettings const*) const {
    return 0;
}
bool DzExtraModifierIO::shouldWrite(QObject*, DzFileIOSettings const*) const {
    // Every object is offered for writing by default, though the default writeExtraInstance writes
    // nothing.
    return true;
}
void DzExtraModifierIO::getOwnedAssets(QObject*, QList<DzSceneAsset*>&) const {}

// ---- DzPlugin ----

namespace {
// Built on first use: plug-in definitions register during static initialisation of their libraries.
QList<DzPlugin*>& livePlugins() {
    static QList<DzPlugin*> s_plugins;
    return s_plugins;
}
}  // namespace

DzPlugin::DzPlugin(QString const& name, QString const& author, QString const& description,
                   DzVersion const& version)
    : m_name(name), m_author(author), m_description(description), m_version(version) {
    // Appended in construction order; every lookup returns the first enabled match in this order,
    // so an earlier plug-in wins a clash of class name or type.
    livePlugins().append(this);
}

QList<DzPlugin*> DzPlugin::GetDefinitions() {
    // QList is returned by value, so plug-ins made or destroyed afterwards do not change the
    // caller's list.
    return livePlugins();
}

DzPlugin::~DzPlugin() {
    livePlugins().removeOne(this);
}

void DzPlugin::addClassFactory(DzClassFactory* factory) {
    // Null and duplicate factories are ignored.
    if (factory && !m_factories.contains(factory))
        m_factories.append(factory);
}

void DzPlugin::addIOClassRegistration(QString const& type, QMetaObject const* ioClass,
                                      QMetaObject const* objectClass) {
    // An incomplete registration is dropped silently; duplicates are kept, and only the first
    // enabled one is ever found.
    if (type.isEmpty() || !ioClass || !objectClass)
        return;
    m_ioClasses.append(DzIOClassRegistration{type, ioClass, objectClass});
}

DzClassFactory* DzPlugin::FindClassFactory(QString const& className) {
    for (DzPlugin* plugin : livePlugins())
        for (DzClassFactory* f : plugin->m_factories)
            if (!plugin->m_disabled && f->getClassName() == className)
                return f;
    return nullptr;
}

// A registration for the exact class wins over any base: with C derived from B, a plug-in
// registering B is used only when no enabled plug-in registers C.
DzIOClassRegistration const* DzPlugin::FindIOClassForObject(QMetaObject const* objectClass) {
    // The exact class first, then each base in turn.
    for (QMetaObject const* meta = objectClass; meta; meta = meta->superClass())
        for (DzPlugin* plugin : livePlugins())
            for (DzIOClassRegistration const& r : plugin->m_ioClasses)
                if (r.objectClass == meta && !plugin->m_disabled)
                    return &r;
    return nullptr;
}

DzIOClassRegistration const* DzPlugin::FindIOClassForType(QString const& type) {
    for (DzPlugin* plugin : livePlugins())
        for (DzIOClassRegistration const& r : plugin->m_ioClasses)
            if (r.type == type && !plugin->m_disabled)
                return &r;
    return nullptr;
}

DzExtraModifierIO* DzPlugin::CreateIOObject(DzIOClassRegistration const& registration) {
    // The factory must be registered under the IO class's Qt class name in an enabled plug-in.
    DzClassFactory* factory = FindClassFactory(QString::fromLatin1(registration.ioClass->className()));
    if (!factory)
        return nullptr;
    QObject* object = factory->createInstance();
    auto* io = qobject_cast<DzExtraModifierIO*>(object);
    // An instance of another type is deleted here; null comes back for it as for a missing
    // factory.
    if (!io)
        delete object;
    return io;
}
