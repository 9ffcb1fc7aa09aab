#pragma once

#include <QList>
#include <QStringList>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dzbase.h"

class DzProperty;
class DzPropertyGroupTree;

// A member of a scene-file object that neither the host nor an IO class reads (another program's data, a
// newer version's), kept with the element it was read with and written back in its place by the next save.
struct DzKeptMember {
    // The members leading from the element's own object to the object that holds it, such as
    // {"extra", "hv_deltas"}; empty for a member of the element's object itself.
    QStringList path;
    QString name;
    // The member before it in the file; empty when it came first.
    QString after;
    // Its value's JSON text as the file had it (compact; numbers in the file's own text).
    std::string text;
};

// A scene element: a named object with a label shown to the user.
class DzElement : public DzBase {
    Q_OBJECT
public:
    explicit DzElement(QObject* parent = nullptr);
    ~DzElement() override;

    // The label falls back to the name while none is set.
    QString getLabel() const { return m_label.isEmpty() ? getName() : m_label; }
    void setLabel(QString const& label) { m_label = label; }

    // ---- properties (dzproperty.cpp) ----
    // Properties in the order added; the element owns them.
    int getNumProperties() const { return m_properties.size(); }
    DzProperty* getProperty(int index) const { return m_properties.value(index); }
    // Exact name; null when none.
    DzProperty* findProperty(QString const& name) const;
    void addProperty(DzProperty* property);

    // ---- property groups (dzpropertygroups.cpp) ----
    // The groups of the element's properties by their paths (a node's include its object's and that object's
    // modifiers' properties, in list order). Owned by the element and built again at every call.
    DzPropertyGroupTree* getPropertyGroups();

    // ---- scene files ----
    // Members of the element's scene-file data that nobody read, in file order.
    std::vector<DzKeptMember> const& getKeptMembers() const { return m_keptMembers; }
    void setKeptMembers(std::vector<DzKeptMember> members) { m_keptMembers = std::move(members); }

protected:
    virtual void fillPropertyGroups(DzPropertyGroupTree& tree) const;

private:
    QString m_label;
    QList<DzProperty*> m_properties;
    std::unique_ptr<DzPropertyGroupTree> m_groups;
    std::vector<DzKeptMember> m_keptMembers;
};
