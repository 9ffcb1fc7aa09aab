// Morphs in script mode: dial and favourite them, run the plug-in's exchange of deltas with them, and check
// what they hold.
#include "pfhost_morphs.h"

#include <cmath>
#include <limits>

#include "dzfloatproperty.h"
#include "dzmorph.h"
#include "dzmorphdeltas.h"
#include "dznode.h"
#include "dzobject.h"
#include "dzscene.h"
#include "dzaction.h"
#include "dzactionmgr.h"
#include "dzapp.h"
#include "dzmainwindow.h"
#include "dzviewportmgr.h"
#include "dzviewtool.h"
#include "pfhost_answers.h"
#include "pfhost_script_args.h"

#include <QMetaObject>
#include <QVariantMap>

namespace {

// The plug-in's operations that a script runs, reached by name as a host's scripting reaches them: the
// plug-in's action of that class, or else the slot of that name on the tool.
struct PluginOperation {
    // The word a script gives to pf-run; the table below is searched for it.
    char const* name;
    // When set, the operation is this action, found by class name, and the tool slot is not
    // consulted.
    char const* actionClass;
    // The slot invoked on the active tool with no arguments when no action class is given.
    char const* toolSlot;
};
// The first entry whose name matches is the only one run, so a name must appear once here to be
// reachable.
PluginOperation const kOperations[] = {
    {"reset", "PfResetAllDeltasAction", nullptr},
    {"load", nullptr, "loadDeltasFromMorphs"},
    {"save", nullptr, "saveDeltasToMorph"},
};

// The Pullform tool while it is the active one; null otherwise.
DzViewTool* activePullformTool() {
    // Each step is null-checked, so calling this before the application or its window exists
    // yields null.
    DzMainWindow* window = dzApp ? dzApp->getInterface() : nullptr;
    DzViewportMgr* mgr = window ? window->getViewportMgr() : nullptr;
    DzViewTool* tool = mgr ? mgr->getActiveTool() : nullptr;
    // The tool is matched by Qt's meta-object class name, not by a C++ type, so any subclass of
    // PfTool also counts.
    return tool && tool->inherits("PfTool") ? tool : nullptr;
}

bool runOperation(PluginOperation const& op, QString& error) {
    // Even an operation done by an action needs the tool active; a script that triggers reset
    // without the tool fails here.
    DzViewTool* tool = activePullformTool();
    if (!tool) {
        error = QStringLiteral("the Pullform tool is not active");
        return false;
    }
    if (op.actionClass) {
        DzActionMgr* actions = dzApp->getInterface()->getActionMgr();
        // A missing action manager is reported the same way as a missing action.
        DzAction* action = actions ? actions->findAction(QLatin1String(op.actionClass)) : nullptr;
        if (!action) {
            error = QStringLiteral("there is no action %1 (is the plug-in loaded?)")
                        .arg(QLatin1String(op.actionClass));
            return false;
        }
        // Success means only that the action was found and triggered; trigger gives no result to
        // check.
        action->trigger();
        return true;
    }
    // invokeMethod is false when the tool has no invokable method of that name taking no
    // arguments.
    if (!QMetaObject::invokeMethod(tool, op.toolSlot, Qt::DirectConnection)) {
        error = QStringLiteral("the Pullform tool offers no %1()").arg(QLatin1String(op.toolSlot));
        return false;
    }
    return true;
}

// Only the primary selection's object is searched, in modifier order; the first morph whose name
// matches exactly is returned.
DzMorph* findMorph(QString const& name, QString& error) {
    DzNode* node = dzScene ? dzScene->getPrimarySelection() : nullptr;
    DzObject* object = node ? node->getObject() : nullptr;
    if (!object) {
        error = QStringLiteral("no primary node with geometry");
        return nullptr;
    }
    for (int i = 0; i < object->getNumModifiers(); ++i)
        if (auto* morph = qobject_cast<DzMorph*>(object->getModifier(i)); morph && morph->getName() == name)
            return morph;
    error = QStringLiteral("the primary node has no morph %1").arg(pfHostQuoted(name));
    return nullptr;
}

}  // namespace

void addPluginMorphCommands(std::map<QString, HostCommand>& commands) {
    commands[QStringLiteral("answer")] = [](QStringList const& args, QString& error) {
        return pfHostQueueAnswer(args, error);
    };
    commands[QStringLiteral("morph-dial")] = [](QStringList const& args, QString& error) {
        if (args.size() != 2) {
            error = QStringLiteral("usage: morph-dial NAME VALUE");
            return false;
        }
        // Infinite bounds put no range on the value here; the morph's own property decides what it
        // keeps.
        double const inf = std::numeric_limits<double>::infinity();
        double value = 0;
        if (!pfHostParseNumber(args[1], QStringLiteral("VALUE"), -inf, inf, QString(), value, error))
            return false;
        DzMorph* morph = findMorph(args[0], error);
        // The value is narrowed to float, so 0.1 is stored as the nearest float; the morph check's
        // 1e-5 tolerance absorbs this.
        if (morph)
            morph->getValueProperty()->setValue(float(value));
        // On null, findMorph has already filled error.
        return morph != nullptr;
    };
    commands[QStringLiteral("morph-favorite")] = [](QStringList const& args, QString& error) {
        if (args.size() != 2) {
            error = QStringLiteral("usage: morph-favorite NAME on|off");
            return false;
        }
        // Only the exact lowercase words are accepted; "On" or "1" fail the line.
        if (args[1] != QLatin1String("on") && args[1] != QLatin1String("off")) {
            error = QStringLiteral("the mark must be on or off, not %1").arg(pfHostQuoted(args[1]));
            return false;
        }
        DzMorph* morph = findMorph(args[0], error);
        if (morph)
            morph->getValueProperty()->setFavorite(args[1] == QLatin1String("on"));
        return morph != nullptr;
    };
    commands[QStringLiteral("pf-run")] = [](QStringList const& args, QString& error) {
        if (args.size() != 1) {
            error = QStringLiteral("usage: pf-run reset|load|save");
            return false;
        }
        for (PluginOperation const& op : kOperations)
            if (args[0] == QLatin1String(op.name))
                return runOperation(op, error);
        error = QStringLiteral("the command must be reset, load or save, not %1").arg(pfHostQuoted(args[0]));
        return false;
    };
}

void addPluginMorphChecks(std::map<QString, HostCheck>& checks) {
    // "expect morph NAME VALUE [DELTAS]": the primary node's morph, its value within 1e-5 and its number of
    // deltas.
    checks[QStringLiteral("morph")] = [](QStringList const& args) -> QString {
        if (args.size() != 2 && args.size() != 3)
            return QStringLiteral("usage: expect morph NAME VALUE [DELTAS]");
        QString error;
        double const inf = std::numeric_limits<double>::infinity();
        double value = 0;
        // -1 stands for DELTAS not given, which skips the count comparison below.
        int count = -1;
        if (!pfHostParseNumber(args[1], QStringLiteral("VALUE"), -inf, inf, QString(), value, error) ||
            (args.size() == 3 && !pfHostParseCount(args[2], QStringLiteral("DELTAS"), count, error)))
            return error;
        DzMorph* morph = findMorph(args[0], error);
        if (!morph)
            return error;
        double const found = morph->getValueProperty()->getValue();
        // With VALUE 0.3 the stored float reads back about 0.30000001, a difference near 1e-8,
        // well inside the tolerance.
        if (std::fabs(found - value) > 1e-5)
            return QStringLiteral("morph %1 is at %2, not %3")
                .arg(pfHostQuoted(args[0]))
                .arg(found)
                .arg(value);
        // A morph without a deltas object counts as holding 0.
        int const deltas = morph->getDeltas() ? morph->getDeltas()->getNumDeltas() : 0;
        if (count >= 0 && deltas != count)
            return QStringLiteral("morph %1 has %2 deltas, not %3")
                .arg(pfHostQuoted(args[0]))
                .arg(deltas)
                .arg(count);
        return QString();
    };
    // "expect pf-deltas N": the primary node's plug-in modifier holds N deltas (none without a modifier).
    checks[QStringLiteral("pf-deltas")] = [](QStringList const& args) -> QString {
        if (args.size() != 1)
            return QStringLiteral("usage: expect pf-deltas N");
        int wanted = 0;
        QString error;
        if (!pfHostParseCount(args[0], QStringLiteral("N"), wanted, error))
            return error;
        DzNode* node = dzScene ? dzScene->getPrimarySelection() : nullptr;
        DzObject* object = node ? node->getObject() : nullptr;
        int found = 0;
        // Counts are summed over every PfModifier on the object, so two modifiers holding 3 and 2
        // deltas give 5; with no object the total stays 0.
        for (int i = 0; object && i < object->getNumModifiers(); ++i) {
            QObject* modifier = object->getModifier(i);
            if (!modifier || !modifier->inherits("PfModifier"))
                continue;
            QVariantMap deltas;
            // deltaSummary is called by name, keeping the plug-in's types out of the host; a map
            // without "count" adds 0 through toInt.
            if (!QMetaObject::invokeMethod(modifier, "deltaSummary", Qt::DirectConnection,
                                           Q_RETURN_ARG(QVariantMap, deltas)))
                return QStringLiteral("the Pullform modifier offers no deltaSummary()");
            found += deltas.value(QStringLiteral("count")).toInt();
        }
        if (found != wanted)
            return QStringLiteral("the Pullform modifier holds %1 deltas, not %2").arg(found).arg(wanted);
        return QString();
    };
}
