/*
 * Loads plug-in libraries and registers the definitions they export. loadPluginsFrom lists a
 * folder's libraries in name order and passes each one to loadPlugin. loadPlugin checks the file,
 * loads it, resolves its two exports, asks for the SDK version before the definition, and hands
 * the definition to addDefinition. That call checks every class factory against the plug-in itself
 * and against those already registered, then records the plug-in and its factories and lets
 * createObjects make its tools and actions. Every refusal goes through refuse, and the recorded
 * factories then serve findClassFactory and createInstance.
 */
#include "dzpluginmgr.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <unistd.h>

#include "dzaction.h"
#include "dzactionmgr.h"
#include "dzapp.h"
#include "dzclassfactory.h"
#include "dzextramodifierio.h"
#include "dzfilecheck.h"
#include "dzfilepath.h"
#include "dzmainwindow.h"
#include "dzplugin.h"
#include "dzviewportmgr.h"
#include "dzviewtool.h"

namespace {

using SDKVersionFunction = DzVersion (*)();
using DefinitionFunction = DzPlugin* (*)();

QString quoted(QString const& text) {
    return QStringLiteral("\"%1\"").arg(text);
}

// Walks the superclass chain starting at meta itself, so a class counts as deriving from itself; a
// null meta never does.
bool derivesFrom(QMetaObject const* meta, QMetaObject const& base) {
    for (; meta; meta = meta->superClass())
        if (meta == &base)
            return true;
    return false;
}

// The exports by their plain names (extern "C"), else by their C++ names.
QFunctionPointer resolve(QLibrary& library, char const* plain, char const* mangled) {
    QFunctionPointer f = library.resolve(plain);
    return f ? f : library.resolve(mangled);
}

QString versionRefusal(DzVersion const& sdk) {
    DzVersion const host = DzPluginMgr::getSDKVersion();
    return QStringLiteral(
               "it is built for SDK version %1; this host (SDK %2) hosts plug-ins built for %3.0 to %3.%4")
        .arg(sdk.toString(), host.toString())
        .arg(host.getMajor())
        .arg(host.getMinor());
}

}  // namespace

DzPluginMgr::DzPluginMgr(QObject* parent) : QObject(parent) {
    // Registered so that DzPlugin* can be carried in QVariant and across queued signal
    // connections.
    qRegisterMetaType<DzPlugin*>();
}

// Libraries stay loaded: objects their factories made may outlive the manager.
DzPluginMgr::~DzPluginMgr() {
    qDeleteAll(m_libraries);
}

DzVersion DzPluginMgr::getSDKVersion() {
    return DzVersion(4, 5, 0, 100);
}

// Requires the same major version and a minor version between 0 and the host's; the other two
// parts are not compared. With the host at 4.5, versions 4.0 through 4.5 pass, and 4.6 or 5.0 are
// refused.
bool DzPluginMgr::canHostSDKVersion(DzVersion const& version) {
    DzVersion const host = getSDKVersion();
    return version.getMajor() == host.getMajor() && version.getMinor() >= 0 &&
           version.getMinor() <= host.getMinor();
}

// Always returns false, so callers can write return refuse(...). The message is kept in
// m_loadErrors and logged even when error is null.
bool DzPluginMgr::refuse(QString const& origin, QString const& reason, QString* error) {
    QString const message = QStringLiteral("cannot load plug-in %1: %2").arg(dzQuotedPath(origin), reason);
    m_loadErrors << message;
    if (dzApp)
        dzApp->log(message);
    if (error)
        *error = message;
    return false;
}

bool DzPluginMgr::loadPlugin(QString const& path, QString* error) {
    // Looked at as the scene loader and the import look at their files, with their words.
    struct stat status {};
    QString problem;
    // The descriptor only serves the check; QLibrary opens the library by its absolute path.
    int const fd = dzOpenFileToRead(path, status, problem);
    if (fd < 0)
        return refuse(path, problem, error);
    ::close(fd);
    QFileInfo const info(path);
    auto* library = new QLibrary(info.absoluteFilePath());
    // Snapshot of the definitions before the load; any definition that appears in GetDefinitions
    // afterwards is taken to come from this library.
    QList<DzPlugin*> const before = DzPlugin::GetDefinitions();
    // A library may stay in the process after unload(); what it defined must not serve the host.
    auto drop = [&] {
        for (DzPlugin* defined : DzPlugin::GetDefinitions())
            if (!before.contains(defined))
                defined->setDisabled(true);
        library->unload();
        delete library;
    };
    auto fail = [&](QString const& reason) {
        drop();
        return refuse(path, reason, error);
    };
    if (!library->load()) {
        QString const reason =
            QStringLiteral("it is not a library that can be loaded (%1)").arg(library->errorString());
        // Nothing was loaded, so there are no definitions to disable, and deleting the QLibrary is
        // enough.
        delete library;
        return refuse(path, reason, error);
    }
    auto version =
        reinterpret_cast<SDKVersionFunction>(resolve(*library, "getSDKVersion", "_Z13getSDKVersionv"));
    auto definition = reinterpret_cast<DefinitionFunction>(
        resolve(*library, "getPluginDefinition", "_Z19getPluginDefinitionv"));
    if (!version || !definition) {
        QStringList missing;
        if (!version)
            missing << QStringLiteral("getSDKVersion");
        if (!definition)
            missing << QStringLiteral("getPluginDefinition");
        // Both missing names are listed when both are absent, as in "it does not export
        // getSDKVersion and getPluginDefinition".
        return fail(QStringLiteral("it does not export %1").arg(missing.join(QStringLiteral(" and "))));
    }
    // The version is asked first: the definition of a library built for another SDK is not touched.
    DzVersion const sdk = version();
    if (!canHostSDKVersion(sdk))
        return fail(versionRefusal(sdk));
    DzPlugin* plugin = definition();
    if (!plugin)
        return fail(QStringLiteral("getPluginDefinition() returned no definition"));
    // addDefinition has already reported the refusal through refuse.
    if (!addDefinition(plugin, sdk, path, error)) {
        // When the definition is one the manager already holds, an earlier load is using it, so it
        // is not disabled and its library is not unloaded.
        if (!m_plugins.contains(plugin))
            drop();
        return false;
    }
    // Recorded only on success, so a refused library never reaches m_libraries.
    m_paths.insert(plugin, info.absoluteFilePath());
    m_libraries << library;
    return true;
}

// Returns how many plug-ins loaded, and 0 after a refusal that names the folder. Files load in
// name order, so when two plug-ins clash on a plug-in name or a class, the earlier file name wins
// and the later one is refused.
int DzPluginMgr::loadPluginsFrom(QString const& folder) {
    // Each way a folder can hold nothing to load is said: otherwise a host without its plug-ins starts
    // without a word.
    QFileInfo const folderInfo(folder);
    QString problem;
    // Only the first problem found is told, checked in this order: an empty name, a name
    // dzPathProblem rejects, a missing path, a file, then a folder without read or search
    // permission.
    if (folder.isEmpty())
        problem = QStringLiteral("the plug-in folder's name is empty");
    else if (QString const nul = dzPathProblem(folder); !nul.isEmpty())
        problem = nul;
    else if (!folderInfo.exists())
        problem = QStringLiteral("the plug-in folder does not exist");
    else if (!folderInfo.isDir())
        problem = QStringLiteral("it is a file, not a folder");
    else if (!folderInfo.isReadable() || !folderInfo.isExecutable())
        problem = QStringLiteral("the plug-in folder cannot be read (no permission)");
    if (!problem.isEmpty()) {
        refuse(folder, problem, nullptr);
        return 0;
    }
    QFileInfoList libraries;
    // Takes only files whose names QLibrary::isLibrary accepts, sorted by name; subfolders are not
    // searched.
    for (QFileInfo const& info : QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (QLibrary::isLibrary(info.fileName()))
            libraries << info;
    if (libraries.isEmpty()) {
        refuse(folder, QStringLiteral("the plug-in folder holds no library"), nullptr);
        return 0;
    }
    int loaded = 0;
    for (QFileInfo const& info : libraries)
        if (loadPlugin(info.absoluteFilePath()))
            ++loaded;
    return loaded;
}

// Checks stop at the first refusal. The version check repeats loadPlugin's, so this call enforces
// the rule on its own.
bool DzPluginMgr::addDefinition(DzPlugin* plugin, DzVersion const& sdkVersion, QString const& origin,
                                QString* error) {
    if (!plugin)
        return refuse(origin, QStringLiteral("there is no definition"), error);
    if (!canHostSDKVersion(sdkVersion))
        return refuse(origin, versionRefusal(sdkVersion), error);
    if (m_plugins.contains(plugin))
        return refuse(origin, QStringLiteral("it is loaded already"), error);
    if (findPlugin(plugin->getName()))
        return refuse(origin,
                      QStringLiteral("a plug-in named %1 is loaded already").arg(quoted(plugin->getName())),
                      error);
    // Every class is checked before anything is registered, so a refused plug-in leaves nothing behind.
    QList<DzClassFactory*> const& factories = plugin->getClassFactories();
    // Within the plug-in, each factory is compared only with those before it, so every pair is
    // checked once; it is then compared with the registered factories. Messages number factories
    // from 1: a null third factory reads "its class factory 3 has no class".
    for (int i = 0; i < factories.size(); ++i) {
        DzClassFactory* factory = factories[i];
        if (!factory || !factory->getMetaObject())
            return refuse(origin, QStringLiteral("its class factory %1 has no class").arg(i + 1), error);
        QString const name = factory->getClassName();
        if (factory->getClassID().isNull())
            return refuse(origin, QStringLiteral("the class %1 has no identifier").arg(name), error);
        for (int j = 0; j < i; ++j) {
            if (factories[j]->getClassName() == name)
                return refuse(origin, QStringLiteral("it has two factories of the class %1").arg(name),
                              error);
            if (factories[j]->getClassID() == factory->getClassID())
                return refuse(
                    origin,
                    QStringLiteral("the classes %1 and %2 have the same identifier %3")
                        .arg(factories[j]->getClassName(), name, factory->getClassID().toQUuid().toString()),
                    error);
        }
        if (findClassFactory(name))
            return refuse(origin, QStringLiteral("another plug-in has a class named %1").arg(name), error);
        if (DzClassFactory* other = findClassFactory(factory->getClassID()))
            return refuse(origin,
                          QStringLiteral("the identifier %1 of the class %2 is taken by the class %3")
                              .arg(factory->getClassID().toQUuid().toString(), name, other->getClassName()),
                          error);
    }
    // Every registered IO class must be made by one of this plug-in's own factories and must
    // derive from DzExtraModifierIO.
    for (DzIOClassRegistration const& io : plugin->getIOClassRegistrations()) {
        bool made = false;
        // Once a match is found, the || skips the remaining comparisons.
        for (DzClassFactory* factory : factories) made = made || factory->getMetaObject() == io.ioClass;
        if (!made)
            return refuse(origin,
                          QStringLiteral("no class factory of it makes the IO class %1 of the type %2")
                              .arg(QString::fromLatin1(io.ioClass->className()), io.type),
                          error);
        if (!derivesFrom(io.ioClass, DzExtraModifierIO::staticMetaObject))
            return refuse(origin,
                          QStringLiteral("the IO class %1 is not a scene-file IO class")
                              .arg(QString::fromLatin1(io.ioClass->className())),
                          error);
    }
    // Past this point nothing is refused. The plug-in and its factories are registered before
    // createObjects runs, and pluginLoaded is emitted last, once its tools and actions exist.
    m_plugins << plugin;
    m_factories << factories;
    createObjects(plugin);
    if (dzApp)
        dzApp->log(QStringLiteral("plug-in %1 %2 loaded from %3")
                       .arg(quoted(plugin->getName()), plugin->getVersion().toString(), quoted(origin)));
    emit pluginLoaded(plugin);
    return true;
}

// The tools first, so that the tool actions find them; then the actions, each placed where it asks to be.
// Other classes (modifiers, IO classes) are made when a scene needs them.
void DzPluginMgr::createObjects(DzPlugin* plugin) {
    // With no application, main window or the relevant manager, the matching tools or actions are
    // not made at all.
    DzMainWindow* window = dzApp ? dzApp->getInterface() : nullptr;
    DzViewportMgr* viewports = window ? window->getViewportMgr() : nullptr;
    DzActionMgr* actions = window ? window->getActionMgr() : nullptr;
    auto log = [](QString const& text) {
        if (dzApp)
            dzApp->log(text);
    };
    for (DzClassFactory* factory : plugin->getClassFactories()) {
        if (!derivesFrom(factory->getMetaObject(), DzViewTool::staticMetaObject) || !viewports)
            continue;
        QObject* object = factory->createInstance();
        // An instance that does not cast to DzViewTool despite its meta-object is deleted.
        if (auto* tool = qobject_cast<DzViewTool*>(object))
            viewports->addTool(tool);
        else
            delete object;
    }
    for (DzClassFactory* factory : plugin->getClassFactories()) {
        if (!derivesFrom(factory->getMetaObject(), DzAction::staticMetaObject) || !actions)
            continue;
        QObject* object = factory->createInstance();
        auto* action = qobject_cast<DzAction*>(object);
        if (!action) {
            delete object;
            continue;
        }
        // A refusal from addAction means an action of that class is already there; the plug-in's
        // instance is deleted and the existing action stays.
        if (!actions->addAction(action)) {
            log(QStringLiteral(
                    "plug-in %1: an action of the class %2 exists already; the plug-in's is not used")
                    .arg(quoted(plugin->getName()), factory->getClassName()));
            delete action;
            continue;
        }
        // Placed in the window only after the action manager has accepted the action.
        if (window)
            window->placeAction(action);
    }
}

// Unlike addDefinition, this makes no checks and adds no factories or objects; null and duplicate
// plug-ins are ignored.
void DzPluginMgr::addPlugin(DzPlugin* plugin) {
    if (plugin && !m_plugins.contains(plugin))
        m_plugins.append(plugin);
}

// Only the plug-in list changes; the factories and the path recorded at load time stay as they
// are.
bool DzPluginMgr::removePlugin(DzPlugin* plugin) {
    return m_plugins.removeOne(plugin);
}

DzPlugin* DzPluginMgr::findPlugin(QString const& name) const {
    for (DzPlugin* plugin : m_plugins)
        if (plugin->getName() == name)
            return plugin;
    return nullptr;
}

// Linear search in which the first match wins; addDefinition keeps class names and identifiers
// unique across registered factories.
DzClassFactory* DzPluginMgr::findClassFactory(QString const& className) const {
    for (DzClassFactory* factory : m_factories)
        if (factory->getClassName() == className)
            return factory;
    return nullptr;
}

DzClassFactory* DzPluginMgr::findClassFactory(DzGuid const& classId) const {
    for (DzClassFactory* factory : m_factories)
        if (factory->getClassID() == classId)
            return factory;
    return nullptr;
}

QObject* DzPluginMgr::createInstance(QString const& className) const {
    DzClassFactory* factory = findClassFactory(className);
    // Returns null for a class name no registered factory has.
    return factory ? factory->createInstance() : nullptr;
}
