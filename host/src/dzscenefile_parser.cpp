// Scene files, reading: the streaming parse. simdjson's On-Demand stream, or where it does not take the text
// nlohmann::json's SAX events, goes to a tree of DzAssetJsonItem handlers, the host's
// (dzscenefile_items.cpp) and the registered IO classes'.

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dzassetfile.h"
#include "dzassetjsonitem.h"
#include "dzscenefile_p.h"

using dzscenefile::InnerMemberKeeper;
using dzscenefile::kJsonPadding;
using dzscenefile::RawTextRecorder;

static_assert(simdjson::SIMDJSON_PADDING <= kJsonPadding);
static_assert(dzscenefile::kMaxTextSize <= simdjson::SIMDJSON_MAXSIZE_BYTES);

namespace {

// What may follow the top object.
bool isJsonWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The offset of the first byte after the text's top object that is no white space. The object has been
// parsed: its strings are closed and its brackets balanced.
size_t afterTopObject(std::string_view text) {
    int64_t depth = 0;
    bool inString = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        char const c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            break;
        }
    }
    for (++i; i < text.size() && isJsonWhiteSpace(text[i]);) ++i;
    return std::min(i, text.size());
}

QString afterTop(size_t offset, QString const& what) {
    return QStringLiteral("after the top object, at byte offset %1: %2").arg(offset).arg(what);
}

// The text as the file has it. QString::fromUtf8 takes a leading U+FEFF for a byte order mark and drops it,
// but inside a JSON string it is a character of the text like any other: "\ufeffa" is not "a".
QString textOf(std::string_view utf8) {
    std::string_view const mark("\xEF\xBB\xBF", 3);
    size_t marks = 0;
    while (utf8.substr(marks * 3, 3) == mark) ++marks;
    utf8.remove_prefix(marks * 3);
    QString text = QString::fromUtf8(utf8.data(), int(utf8.size()));
    if (marks > 0)
        text.prepend(QString(int(marks), QChar(0xFEFF)));
    return text;
}

QString nulInside(size_t offset) {
    return QStringLiteral("a NUL byte at byte offset %1, which JSON text never holds").arg(offset);
}

// The parse's events to the handler tree, keeping the handlers the tree hands over. A value whose handler is
// null is skipped whole. Knows where it is, for its messages. Handlers that are raw-text recorders get the
// text of their object too. A member that a handler leaves to the host's default handling is handed, as its
// text, to the member keeper that holds it: the root's, or the nearest node's, object's or modifier's. Each
// function returns false once the read has failed.
class SceneEvents final : public dzscenefile::ParsePlace {
public:
    SceneEvents(DzAssetFile& file, DzAssetJsonItem& root)
        : m_file(file), m_root(root), m_keeper(dynamic_cast<dzscenefile::MemberKeeper*>(&root)) {
        if (m_keeper)
            m_keeper->setPlace(this);
    }
    ~SceneEvents() override {
        if (m_keeper)
            m_keeper->setPlace(nullptr);
        // Inner handlers first: they may point into the outer ones.
        while (!m_stack.empty()) m_stack.pop_back();
    }

    QString openValuePath() const override { return path(false); }
    QString currentPath() const override { return path(true); }

    QString const& error() const { return m_error; }
    // The top object has ended: what follows it may only be white space.
    bool topClosed() const { return m_topClosed; }
    bool recording() {
        if (!m_recorderFrames.empty())
            dropSilentRecorders();
        return !m_recorderFrames.empty() || m_keepingMember;
    }
    // A member of an object is handed to a handler next: its text may be kept.
    bool inMember() const { return !m_stack.empty() && m_stack.back().object && m_stack.back().item; }

    bool null() {
        if (recording())
            recordValue("null");
        return value([](DzAssetJsonItem& it,
                        Frame const& f) { return f.object ? it.addNullMember(f.key) : it.addNullItem(); },
                     [] { return std::string("null"); });
    }
    bool boolean(bool v) {
        if (recording())
            recordValue(v ? "true" : "false");
        return value(
            [v](DzAssetJsonItem& it, Frame const& f) {
                return f.object ? it.addBoolMember(f.key, v) : it.addBoolItem(v);
            },
            [v] { return std::string(v ? "true" : "false"); });
    }
    template <typename Int>
    bool integer(Int v) {
        if (recording())
            recordInteger(v);
        return numberValue(double(v), [v] { return integerText(v); });
    }
    // A number with its text as the file has it, for the recorders and the keepers.
    bool number(double v, std::string_view text) {
        if (recording())
            recordValue(text);
        return numberValue(v, [text] { return std::string(text); });
    }
    bool string(std::string_view v) {
        auto const quotedText = [v] {
            std::string out;
            dzscenefile::appendJsonString(out, v);
            return out;
        };
        if (recording())
            recordValue(quotedText());
        QString const text = textOf(v);
        return value(
            [&text](DzAssetJsonItem& it, Frame const& f) {
                return f.object ? it.addStringMember(f.key, text) : it.addStringItem(text);
            },
            quotedText);
    }
    bool startObject() { return open(true); }
    bool key(std::string_view k) {
        Frame& f = m_stack.back();
        std::swap(f.previousKey, f.key);
        f.key = textOf(k);
        if (recording()) {
            std::string text = f.textStarted ? "," : "";
            f.textStarted = true;
            dzscenefile::appendJsonString(text, k);
            text += ':';
            record(text);
        }
        // A member of the top object that its handler keeps: its value is recorded from here.
        if (m_stack.size() == 1 && m_keeper && m_keeper->keepsMember(f.key)) {
            m_keepingMember = true;
            m_memberDepth = 1;
            m_inner = nullptr;
            m_memberText.clear();
        }
        return true;
    }
    bool endObject() { return close(); }
    bool startArray() { return open(false); }
    bool endArray() { return close(); }
    // The text could not be parsed; where the parse knows the place, it is inside the current value.
    bool syntaxError(QString const& message) { return fail(readable(message), !m_stack.empty()); }

private:
    // nlohmann quotes what it last read with each control character as "<U+0009>": a line of tabs becomes a
    // wall of those. Written as escapes (\t, \u0001), and only the end of a long run.
    static QString readable(QString text) {
        static QRegularExpression const control(QStringLiteral("<U\\+([0-9A-F]{4})>"));
        QString const mark = QStringLiteral("; last read: '");
        int const start = text.indexOf(mark);
        if (start < 0)
            return text;
        // What follows the quoted text: "'", or "'; expected ..." for a syntax error.
        int end = text.lastIndexOf(QStringLiteral("'; expected "));
        if (end < start)
            end = text.endsWith('\'') ? text.size() - 1 : text.size();
        QString const read = text.mid(start + mark.size(), end - start - mark.size());
        QString const tail = text.mid(end);
        QString out;
        int at = 0;
        for (auto it = control.globalMatch(read); it.hasNext();) {
            auto const m = it.next();
            out += read.mid(at, m.capturedStart() - at);
            ushort const code = m.capturedRef(1).toUShort(nullptr, 16);
            out += code == 9    ? QStringLiteral("\\t")
                   : code == 10 ? QStringLiteral("\\n")
                   : code == 13 ? QStringLiteral("\\r")
                                : QStringLiteral("\\u") + m.captured(1);
            at = m.capturedEnd();
        }
        out += read.mid(at);
        int const keep = 40;
        if (out.size() > keep)
            out = QStringLiteral("...") + out.right(keep);
        return text.left(start) + mark + out + tail;
    }

    struct Frame {
        DzAssetJsonItem* item = nullptr;  // null: skipping
        std::unique_ptr<DzAssetJsonItem> owned;
        bool object = false;
        QString key;                          // the current member of an object
        QString previousKey;                  // the member before it, empty for the first
        int64_t index = 0;                    // the current item of an array
        RawTextRecorder* recorder = nullptr;  // the item's, when it is one
        bool textStarted = false;             // recorded text: a value is in the container already
        InnerMemberKeeper* keeper = nullptr;  // the item's, when it is one
        // The frame of the keeper of this object's members: members only from there down (an array between
        // would give them no place to go back to); -1 for none.
        int keeperFrame = -1;
    };

    // The members leading from the keeper's frame to the current one.
    QStringList keeperPath(int keeperFrame) const {
        QStringList steps;
        for (size_t i = size_t(keeperFrame); i + 1 < m_stack.size(); ++i) steps << m_stack[i].key;
        return steps;
    }
    InnerMemberKeeper* innerKeeper() const {
        Frame const& f = m_stack.back();
        if (!f.object || f.keeperFrame < 0)
            return nullptr;
        InnerMemberKeeper* keeper = m_stack[size_t(f.keeperFrame)].keeper;
        return keeper->keepsInnerMembers() ? keeper : nullptr;
    }
    // The current member, left to the host's default handling, with its value's text.
    bool keepInner(InnerMemberKeeper& keeper, std::string text) {
        Frame const& f = m_stack.back();
        DzKeptMember member{keeperPath(f.keeperFrame), f.key, f.previousKey, std::move(text)};
        return checked(keeper.keepInnerMember(std::move(member)), true);
    }
    template <typename Int>
    static std::string integerText(Int v) {
        char text[24];
        auto const r = std::to_chars(text, text + sizeof text, v);
        return std::string(text, r.ptr);
    }

    // A recorder that stopped keeping its text is not asked again: the values inside it go by unrecorded.
    void dropSilentRecorders() {
        auto const silent = [this](size_t frame) {
            Frame& f = m_stack[frame];
            if (f.recorder->keepRawText)
                return false;
            f.recorder = nullptr;
            return true;
        };
        m_recorderFrames.erase(std::remove_if(m_recorderFrames.begin(), m_recorderFrames.end(), silent),
                               m_recorderFrames.end());
    }
    // Appends to the text of every recorder that still keeps it.
    void record(std::string_view text) {
        if (m_keepingMember)
            m_memberText += text;
        for (size_t frame : m_recorderFrames)
            if (RawTextRecorder* recorder = m_stack[frame].recorder; recorder->keepRawText)
                recorder->rawText += text;
    }
    // A value: after its key in an object, after a separator in an array.
    void recordValue(std::string_view text) {
        Frame& f = m_stack.back();
        if (!f.object && f.textStarted)
            record(",");
        record(text);
        if (!f.object)
            f.textStarted = true;
    }
    template <typename Int>
    void recordInteger(Int v) {
        recordValue(integerText(v));
    }

    template <typename Text>
    bool numberValue(double v, Text text) {
        return value([v](DzAssetJsonItem& it,
                         Frame const& f) { return f.object ? it.addMember(f.key, v) : it.addItem(v); },
                     text);
    }

    // text gives the value's JSON text, asked for only when a keeper keeps it.
    template <typename Call, typename Text>
    bool value(Call call, Text text) {
        if (m_stack.empty())
            return fail(QStringLiteral("the file holds no JSON object"), false);
        Frame& f = m_stack.back();
        if (f.item) {
            if (f.object)
                dzscenefile::takeMemberNotTaken();
            if (!checked(call(*f.item, f), true))
                return false;
            if (f.object && dzscenefile::takeMemberNotTaken())
                if (InnerMemberKeeper* keeper = innerKeeper(); keeper && !keepInner(*keeper, text()))
                    return false;
        }
        if (!f.object)
            ++f.index;
        return endOfValue();
    }

    // After a value: a member being kept that has ended goes to its keeper.
    bool endOfValue() {
        if (!m_keepingMember || m_stack.size() != m_memberDepth)
            return true;
        m_keepingMember = false;
        if (m_inner)
            return keepInner(*std::exchange(m_inner, nullptr), std::move(m_memberText));
        return checked(m_keeper->keepMember(m_stack.back().key, std::move(m_memberText)), true);
    }

    bool open(bool object) {
        if (m_stack.empty()) {
            if (!object)
                return fail(QStringLiteral("the file holds an array where a JSON object was expected"),
                            false);
            Frame root;
            root.item = &m_root;
            root.object = true;
            m_stack.push_back(std::move(root));
            return true;
        }
        if (recording())
            recordValue(object ? "{" : "[");
        Frame& f = m_stack.back();
        Frame child;
        child.object = object;
        if (f.item) {
            if (f.object)
                dzscenefile::takeMemberNotTaken();
            DzAssetJsonItem* handler =
                f.object ? (object ? f.item->startMemberObject(f.key) : f.item->startMemberArray(f.key))
                         : (object ? f.item->startObject() : f.item->startArray());
            bool const notTaken = f.object && dzscenefile::takeMemberNotTaken();
            child.item = handler;
            if (handler && !isOnStack(handler)) {
                child.owned.reset(handler);
                Casts const casts = castsOf(handler);
                child.recorder = casts.recorder;
                if (child.recorder && child.recorder->keepRawText) {
                    child.recorder->rawText = object ? "{" : "[";
                    m_recorderFrames.push_back(m_stack.size());
                } else {
                    child.recorder = nullptr;
                }
                if (object && casts.keeper) {
                    child.keeper = casts.keeper;
                    child.keeperFrame = int(m_stack.size());
                }
            }
            if (!child.keeper && f.object && object)
                child.keeperFrame = f.keeperFrame;
            if (!checked(true, true))
                return false;
            // A member nobody takes: recorded whole for its keeper.
            if (!handler && notTaken)
                if (InnerMemberKeeper* keeper = innerKeeper()) {
                    m_keepingMember = true;
                    m_memberDepth = m_stack.size();
                    m_inner = keeper;
                    m_memberText = object ? "{" : "[";
                }
        }
        if (child.item && child.item != &m_root)
            ++m_itemsOnStack[child.item];
        m_stack.push_back(std::move(child));
        return true;
    }

    bool close() {
        if (recording())
            record(m_stack.back().object ? "}" : "]");
        Frame& f = m_stack.back();
        if (f.item && !checked(f.item->finish(), false))
            return false;
        if (f.recorder)
            m_recorderFrames.pop_back();  // the innermost: those inside it have closed
        if (f.item && f.item != &m_root && --m_itemsOnStack[f.item] == 0)
            m_itemsOnStack.erase(f.item);
        m_stack.pop_back();
        m_topClosed = m_stack.empty();
        if (!m_stack.empty() && !m_stack.back().object)
            ++m_stack.back().index;
        return endOfValue();
    }

    // The handler as a recorder and as a keeper of inner members, or null. A cast across libraries compares
    // type names: a large array makes one handler per item, all of one type, so the answer is kept per type.
    struct Casts {
        RawTextRecorder* recorder;
        InnerMemberKeeper* keeper;
    };
    Casts castsOf(DzAssetJsonItem* handler) {
        std::type_info const* type = &typeid(*handler);
        auto const offset = [handler](void* base) {
            return base ? reinterpret_cast<char*>(base) - reinterpret_cast<char*>(handler) : -1;
        };
        if (type != m_castType) {
            m_castType = type;
            m_recorderOffset = offset(dynamic_cast<RawTextRecorder*>(handler));
            m_keeperOffset = offset(dynamic_cast<InnerMemberKeeper*>(handler));
        }
        char* const base = reinterpret_cast<char*>(handler);
        return {m_recorderOffset < 0 ? nullptr : reinterpret_cast<RawTextRecorder*>(base + m_recorderOffset),
                m_keeperOffset < 0 ? nullptr : reinterpret_cast<InnerMemberKeeper*>(base + m_keeperOffset)};
    }

    // Counted, not searched: a file nested a hundred thousand levels deep must not take quadratic time.
    bool isOnStack(DzAssetJsonItem const* item) const {
        return item == &m_root || m_itemsOnStack.count(item) != 0;
    }

    // A handler rejects a value by returning false or by giving a reason on the file.
    bool checked(bool accepted, bool atCurrent) {
        if (accepted && m_file.getError().isEmpty())
            return true;
        return fail(
            m_file.getError().isEmpty() ? QStringLiteral("the value is not accepted") : m_file.getError(),
            atCurrent);
    }

    bool fail(QString const& message, bool atCurrent) {
        QString const where = path(atCurrent);
        QString const what = dzscenefile::shortenedMessage(message);
        m_error = where.isEmpty() ? what : QStringLiteral("at %1: %2").arg(where, what);
        return false;
    }

    // Such as "nodes[2].object.shape.facets[7]".
    QString path(bool withCurrent) const {
        QString p;
        size_t const n = withCurrent ? m_stack.size() : (m_stack.empty() ? 0 : m_stack.size() - 1);
        for (size_t i = 0; i < n; ++i) {
            Frame const& f = m_stack[i];
            if (f.object)
                p += (p.isEmpty() ? QString() : QStringLiteral(".")) + f.key;
            else
                p += QStringLiteral("[%1]").arg(f.index);
        }
        return dzscenefile::shortened(p);
    }

    DzAssetFile& m_file;
    DzAssetJsonItem& m_root;
    dzscenefile::MemberKeeper* m_keeper;  // the root's, when it keeps members
    // A member is being recorded for a keeper: the root's, or m_inner; it ends with the value that brings
    // the stack back to m_memberDepth frames.
    bool m_keepingMember = false;
    size_t m_memberDepth = 0;
    InnerMemberKeeper* m_inner = nullptr;
    std::string m_memberText;
    std::vector<Frame> m_stack;
    std::vector<size_t> m_recorderFrames;  // the frames whose recorder keeps its text, outermost first
    std::unordered_map<DzAssetJsonItem const*, int>
        m_itemsOnStack;                          // handlers of the frames, the root's aside
    std::type_info const* m_castType = nullptr;  // the last type castsOf cast; offsets -1 for none
    std::ptrdiff_t m_recorderOffset = -1;
    std::ptrdiff_t m_keeperOffset = -1;
    bool m_topClosed = false;
    QString m_error;
};

// nlohmann::json's SAX events to the scene's events: the exact parse, whose messages say what is wrong and
// where in the text.
class NlohmannSax final : public nlohmann::json_sax<nlohmann::json> {
public:
    // The text ends where the file has a NUL when cutAtNul is set.
    NlohmannSax(SceneEvents& events, std::string_view text, bool cutAtNul)
        : e(events), m_text(text), m_cutAtNul(cutAtNul) {}

    bool null() override { return e.null(); }
    bool boolean(bool v) override { return e.boolean(v); }
    bool number_integer(number_integer_t v) override { return e.integer(v); }
    bool number_unsigned(number_unsigned_t v) override { return e.integer(v); }
    bool number_float(number_float_t v, string_t const& text) override { return e.number(v, text); }
    bool string(string_t& v) override { return e.string(v); }
    bool binary(binary_t&) override { return true; }  // JSON text has none
    bool start_object(std::size_t) override { return e.startObject(); }
    bool key(string_t& k) override { return e.key(k); }
    bool end_object() override { return e.endObject(); }
    bool start_array(std::size_t) override { return e.startArray(); }
    bool end_array() override { return e.endArray(); }
    bool parse_error(std::size_t position, std::string const&,
                     nlohmann::detail::exception const& x) override {
        // Without nlohmann's "[json.exception.parse_error.101] " tag.
        std::string text = x.what();
        if (text.rfind("[json.exception.", 0) == 0) {
            size_t const end = text.find("] ");
            if (end != std::string::npos)
                text.erase(0, end + 2);
        }
        QString const message = shortenedToken(QString::fromStdString(text));
        if (e.topClosed())
            return e.syntaxError(afterTop(afterTopObject(m_text), message));
        // The end of the text was read (nlohmann counts that as a character): the NUL cut the scene short.
        if (m_cutAtNul && position > m_text.size())
            return e.syntaxError(nulInside(m_text.size()));
        return e.syntaxError(message);
    }

private:
    // nlohmann quotes a number out of range whole: its first and last digits are enough to find it.
    static QString shortenedToken(QString const& message) {
        QString const mark = QStringLiteral("number overflow parsing '");
        int const keep = 20;
        if (!message.startsWith(mark) || !message.endsWith('\'') || message.size() <= mark.size() + 3 * keep)
            return message;
        QString const token = message.mid(mark.size(), message.size() - mark.size() - 1);
        return mark + token.left(keep) + QStringLiteral("...") + token.right(keep) + '\'';
    }

    SceneEvents& e;
    std::string_view m_text;
    bool m_cutAtNul;
};

// simdjson's On-Demand stream to the scene's events: the fast parse. Every value is visited, skipped ones
// too, so that all text before a value a handler sees has been checked. What it does not take (a syntax
// error, nesting deeper than simdjson follows, a top value that is no object) is left to the exact parse:
// Bad is returned then, with no message.
class SimdjsonWalk {
public:
    enum class Result { Done, Failed, Bad };

    explicit SimdjsonWalk(SceneEvents& events) : e(events) {}

    // The text is followed by at least kJsonPadding readable bytes.
    Result run(std::string_view text) {
        simdjson::ondemand::parser parser;
        m_maxDepth = parser.max_depth();
        simdjson::ondemand::document document;
        if (parser.iterate(simdjson::padded_string_view(text.data(), text.size(), text.size() + kJsonPadding))
                .get(document))
            return Result::Bad;
        simdjson::ondemand::object root;
        if (document.get_object().get(root))
            return Result::Bad;
        Result const r = object(root);
        if (r != Result::Done)
            return r;
        // Nothing but white space after the top value.
        return document.current_location().error() == simdjson::OUT_OF_BOUNDS ? Result::Done : Result::Bad;
    }

private:
    static Result failed(bool accepted) { return accepted ? Result::Done : Result::Failed; }

    Result object(simdjson::ondemand::object& o) {
        if (!e.startObject())
            return Result::Failed;
        for (auto field : o) {
            std::string_view key;
            if (field.unescaped_key().get(key))
                return Result::Bad;
            if (!e.key(key))
                return Result::Failed;
            simdjson::ondemand::value v;
            if (field.value().get(v))
                return Result::Bad;
            if (Result const r = value(v); r != Result::Done)
                return r;
        }
        return failed(e.endObject());
    }

    Result array(simdjson::ondemand::array& a) {
        if (!e.startArray())
            return Result::Failed;
        for (auto item : a) {
            simdjson::ondemand::value v;
            if (item.get(v))
                return Result::Bad;
            if (Result const r = value(v); r != Result::Done)
                return r;
        }
        return failed(e.endArray());
    }

    Result value(simdjson::ondemand::value& v) {
        simdjson::ondemand::json_type type;
        if (v.type().get(type))
            return Result::Bad;
        switch (type) {
            case simdjson::ondemand::json_type::number:
                return number(v);
            case simdjson::ondemand::json_type::array: {
                // Deeper than the parser follows: simdjson asserts there in a debug build, so the exact parse
                // takes the text before it is reached.
                Deeper const deeper(m_depth);
                simdjson::ondemand::array a;
                if (m_depth + 1 >= m_maxDepth || v.get_array().get(a))
                    return Result::Bad;
                return array(a);
            }
            case simdjson::ondemand::json_type::object: {
                Deeper const deeper(m_depth);
                simdjson::ondemand::object o;
                if (m_depth + 1 >= m_maxDepth || v.get_object().get(o))
                    return Result::Bad;
                return object(o);
            }
            case simdjson::ondemand::json_type::string: {
                std::string_view s;
                if (v.get_string().get(s))
                    return Result::Bad;
                return failed(e.string(s));
            }
            case simdjson::ondemand::json_type::boolean: {
                bool b = false;
                if (v.get_bool().get(b))
                    return Result::Bad;
                return failed(e.boolean(b));
            }
            case simdjson::ondemand::json_type::null: {
                bool isNull = false;
                if (v.is_null().get(isNull) || !isNull)
                    return Result::Bad;
                return failed(e.null());
            }
        }
        return Result::Bad;
    }

    // The same double as the exact parse gives: the nearest to the text, but an integer's zero has no sign
    // ("-0" is the integer 0, "-0.0" a negative zero). Recorded text is the file's, "-0" again as "0".
    Result number(simdjson::ondemand::value& v) {
        double d = 0;
        if (v.get_double().get(d))
            return Result::Bad;
        // The token runs to the next comma or bracket: the white space before it is cut off where it counts.
        std::string_view text = v.raw_json_token();
        // simdjson 3.0.1 misreads some numbers of more digits than a double holds (0.279287757447621682752
        // as 0.0025865964): those are read again exactly. A shorter token has not enough digits.
        if (text.size() > kDigitsReadFast) {
            text = withoutWhiteSpace(text);
            if (significandDigits(text) > kDigitsReadFast && !readExactly(text, d))
                return Result::Bad;
        }
        if (d != 0 && !e.recording() && !e.inMember())
            return failed(e.number(d, {}));
        text = withoutWhiteSpace(text);
        if (d == 0 && text.find_first_of(".eE") == std::string_view::npos) {
            d = 0;
            if (text == "-0")
                text = "0";
        }
        return failed(e.number(d, text));
    }

    static std::string_view withoutWhiteSpace(std::string_view token) {
        size_t end = 0;
        while (end < token.size() && !isJsonWhiteSpace(token[end])) ++end;
        return token.substr(0, end);
    }

    // Digits before the exponent, leading zeros included.
    static size_t significandDigits(std::string_view text) {
        size_t digits = 0;
        for (char c : text) {
            if (c == 'e' || c == 'E')
                break;
            digits += c >= '0' && c <= '9';
        }
        return digits;
    }

    // The nearest double to a JSON number's text. Beyond the double range there is none: the exact parse
    // says so. Below it the nearest is a zero of the number's sign.
    static bool readExactly(std::string_view text, double& d) {
        char const* const last = text.data() + text.size();
        auto const r = std::from_chars(text.data(), last, d);
        if (r.ec == std::errc() && r.ptr == last)
            return true;
        if (r.ec != std::errc::result_out_of_range || magnitudeAtLeastOne(text))
            return false;
        d = text.front() == '-' ? -0.0 : 0.0;
        return true;
    }

    // Whether a JSON number with a non-zero digit is 1 or more in magnitude: the power of ten of its first
    // non-zero digit, plus the exponent, is 0 or more.
    static bool magnitudeAtLeastOne(std::string_view text) {
        int64_t power = 0;
        int64_t place = 0;  // of the current fractional digit, -1 for the first
        bool found = false, fraction = false;
        size_t i = 0;
        for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
            char const c = text[i];
            if (c == '.') {
                fraction = true;
                continue;
            }
            if (c < '0' || c > '9')
                continue;
            if (fraction)
                --place;
            if (!found && c != '0') {
                found = true;
                power = fraction ? place : 0;
            } else if (found && !fraction) {
                ++power;
            }
        }
        if (!found)
            return false;
        int64_t exponent = 0;
        bool negative = false;
        for (++i; i < text.size(); ++i) {
            char const c = text[i];
            if (c == '-')
                negative = true;
            else if (c >= '0' && c <= '9' && exponent < 1000000000)
                exponent = exponent * 10 + (c - '0');
        }
        return power + (negative ? -exponent : exponent) >= 0;
    }

    // Up to this many digits simdjson reads a number as the nearest double.
    static size_t const kDigitsReadFast = 15;

    // One level more while it lives.
    struct Deeper {
        explicit Deeper(size_t& depth) : m_depth(depth) { ++m_depth; }
        ~Deeper() { --m_depth; }
        size_t& m_depth;
    };

    size_t m_depth = 1;  // the top object
    size_t m_maxDepth = 0;
    SceneEvents& e;
};

}  // namespace

void dzscenefile::appendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    for (char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(static_cast<unsigned char>(c)));
                    out += esc;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

QString dzscenefile::parseJson(std::string_view text, DzAssetFile& file, DzAssetJsonItem& root, bool fast,
                               bool& slowNeeded) {
    slowNeeded = false;
    // Neither parse reads past a NUL (nlohmann takes it for the end), so the text ends there, and the NUL is
    // named: inside the top object it cuts the text short, after it it is more than white space.
    size_t const nul = text.find('\0');
    std::string_view const body = text.substr(0, nul);
    SceneEvents events(file, root);
    try {
        if (fast) {
            switch (SimdjsonWalk(events).run(body)) {
                case SimdjsonWalk::Result::Done:
                    break;
                case SimdjsonWalk::Result::Failed:
                    return events.error().isEmpty() ? QStringLiteral("the file could not be read")
                                                    : events.error();
                case SimdjsonWalk::Result::Bad:
                    slowNeeded = true;
                    return QStringLiteral("the file could not be read");
            }
        } else {
            NlohmannSax sax(events, body, nul != std::string_view::npos);
            if (!nlohmann::json::sax_parse(body.begin(), body.end(), &sax))
                return events.error().isEmpty() ? QStringLiteral("the file could not be read")
                                                : events.error();
        }
    } catch (std::bad_alloc const&) {
        return QStringLiteral("there is not enough memory to read it");
    } catch (std::exception const& e) {
        return shortenedMessage(QString::fromUtf8(e.what()));
    }
    if (nul != std::string_view::npos)
        return afterTop(nul, QStringLiteral("a NUL byte, where only white space may follow"));
    return QString();
}
