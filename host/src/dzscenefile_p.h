#pragma once

// What the scene file's four parts share: its writer (dzscenefile_writer.cpp), the streaming parse
// (dzscenefile_parser.cpp), the host's handlers of what is read (dzscenefile_items.cpp) and DzScene's file
// functions (dzscenefile.cpp). Internal to the host library.
//
// {"file_version": 1, "nodes": [{"name", "label", "origin", "position", "rotation", "scale",
//   "object": {"name", "label", "shape": {"subdivision_level", "vertices", "facets", "facet_flags"},
//              "modifiers": [{"type", "name", "label", ...the type's data...}]}}]}

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dzelement.h"
#include "dzfileiosettings.h"

class DzAssetFile;
class DzAssetJsonItem;
class DzObject;
class DzScene;

namespace dzscenefile {

int const kFileVersion = 1;
inline QString const kTypeMorph = QStringLiteral("host/morph");
inline QString const kTypeSkinBinding = QStringLiteral("host/skin_binding");
inline QString const kTypeLegacyBinding = QStringLiteral("host/legacy_binding");

QString quoted(QString const& text);
// The text, or for a long one (a JSON path thousands of levels deep, a name of megabytes from a file) its
// beginning and end around "...", so that a message stays readable. A path is cut between its steps.
QString shortened(QString const& text);
// A message of the file's reading (a parser's, a handler's), shortened alike where it quotes megabytes of
// the file (a number of a hundred thousand digits).
QString shortenedMessage(QString const& text);
// The text of an errno value, for messages about the file system. Take errno right after the call that
// failed: anything in between may change it.
QString systemError(int error);

// Where the parse is, for the handlers' messages.
struct ParsePlace {
    virtual ~ParsePlace() = default;
    // The JSON path of the innermost open object or array, such as "nodes[0].object.modifiers[2].property".
    virtual QString openValuePath() const = 0;
    // The same with its current member or item, such as "nodes[0].object.modifiers[2].property.value".
    virtual QString currentPath() const = 0;
};

// What the handlers of one load share.
struct LoadContext {
    DzFileIOSettings const settings{};
    QStringList warnings;
    // The types of the modifiers kept without an IO class to read them, each once, in the order first met;
    // the set finds them.
    QStringList keptTypes;
    QSet<QString> keptTypeSet;
    int keptCount = 0;
    // The top object's members that the host does not read, for the next save.
    std::vector<std::pair<QString, std::string>> keptMembers;
    // The paths of members kept inside nodes, objects and modifiers, for one line in the log.
    QStringList keptInnerPaths;
    int keptInnerCount = 0;
    // The parse, while it runs.
    ParsePlace const* place = nullptr;

    // Each object's modifiers that have been read, by name, so that a second of one name is looked up, not
    // searched: an object may have many.
    struct ModifierNames {
        QHash<QString, int> counts;  // of the named ones
        int modifiers = 0;           // all, named or not
    };
    QHash<DzObject const*, ModifierNames> modifierNames;

    // The names that the registered IO classes give their modifiers (as a modifier made by the class factory
    // of the registered class is named), each with its IO class's name. Made at the first call.
    QHash<QString, QString> const& ioModifierNames();

private:
    std::unique_ptr<QHash<QString, QString>> m_ioModifierNames;
};

// Mixed into a handler that wants the JSON text of its own object as the file has it: while keepRawText is
// set, the parse appends the object's events to rawText as compact JSON (numbers in the file's own text), the
// closing bracket included before the handler's finish() runs.
struct RawTextRecorder {
    virtual ~RawTextRecorder() = default;
    bool keepRawText = true;
    std::string rawText;
};

// Mixed into the handler of the top object to keep members it does not read: the parse records the value of
// each member it asks for, as RawTextRecorder does, and hands the text over when the value has ended.
struct MemberKeeper {
    virtual ~MemberKeeper() = default;
    // Asked at each member of the top object.
    virtual bool keepsMember(QString const& name) const = 0;
    // False rejects the member (with the reason on the file).
    virtual bool keepMember(QString const& name, std::string text) = 0;
    // The parse tells where it is while it runs, null once it has ended.
    virtual void setPlace(ParsePlace const*) {}
};

// Mixed into the handler of a node, an object or a modifier, which keeps the members that its own object and
// the objects nested in its data do not read (DzKeptMember): the parse records the value of a member that a
// handler leaves to the host's default handling, as MemberKeeper's, and hands it over when the value has
// ended.
struct InnerMemberKeeper {
    virtual ~InnerMemberKeeper() = default;
    virtual bool keepsInnerMembers() const { return true; }
    // Handed over while the parse is at the member. False rejects it (with the reason on the file).
    virtual bool keepInnerMember(DzKeptMember member) = 0;
};

// DzAssetJsonItem's default handling of a member marks it as not taken, so that the parse can keep it. Per
// thread: a load runs on one.
void markMemberNotTaken();
// Whether a member was marked since the last call; clears the mark.
bool takeMemberNotTaken();

// Appends the UTF-8 text as a JSON string, quotes included.
void appendJsonString(std::string& out, std::string_view utf8);

// Writes the scene as JSON text to the open file. False with the reason in error (a number that is not
// finite is one: JSON has no text for it); warnings are added to.
bool writeScene(DzScene const& scene, std::FILE* file, QStringList& warnings, QString& error);

// Readable bytes the fast parse needs after the end of the text.
size_t const kJsonPadding = 64;
// The longest text the fast parse takes (simdjson's limit).
size_t const kMaxTextSize = 0xFFFFFFFF;

// Feeds the JSON text, followed by kJsonPadding readable bytes, to the handler tree under root. The reason it
// failed, or empty. The fast parse (simdjson's) leaves text it does not take to the exact one (nlohmann's)
// with slowNeeded set: the handlers have seen part of the text then, so the read starts again on fresh ones
// with fast false, and gives the exact parse's message.
QString parseJson(std::string_view text, DzAssetFile& file, DzAssetJsonItem& root, bool fast,
                  bool& slowNeeded);

// The handler of a scene file's top object; nodes read go into scene.
std::unique_ptr<DzAssetJsonItem> makeRootItem(DzAssetFile* file, DzScene& scene, LoadContext& context);

}  // namespace dzscenefile
