#pragma once
// One spooled file of the host export panel's list: the entry as the host's list showed it,
// the columns the list shows, and whether the user selected it.

#include "keel/spool/host_object_list.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT HostExportItemViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the host export panel.")
    BRIDGE_PROPERTY(bool, isSelected, IsSelected, false)
    Q_PROPERTY(QString name READ Name CONSTANT)
    // The file's user.
    Q_PROPERTY(QString column19 READ Column19 CONSTANT)
    Q_PROPERTY(int number READ Number CONSTANT)
    Q_PROPERTY(QString jobName READ JobName CONSTANT)
    Q_PROPERTY(QString jobNumber READ JobNumber CONSTANT)
    // Total pages, the device or queue, and the status.
    Q_PROPERTY(int view2Count60 READ View2Count60 CONSTANT)
    Q_PROPERTY(QString view2Column31 READ View2Column31 CONSTANT)
    Q_PROPERTY(QString view2Column55 READ View2Column55 CONSTANT)
    Q_PROPERTY(bool isSpecialType READ IsSpecialType CONSTANT)
    Q_PROPERTY(bool hasMarkedStatus READ HasMarkedStatus CONSTANT)
    Q_PROPERTY(bool hasReservedName READ HasReservedName CONSTANT)
    Q_PROPERTY(QString timestampText READ TimestampText CONSTANT)

public:
    // The status the list marks (held), and the name of job logs, which are hidden by default.
    static constexpr const char* MarkedStatus = "HLD";
    static constexpr const char* ReservedName = "QPJOBLOG";

    explicit HostExportItemViewModel(keel::HostObjectListEntry entry, QObject* parent = nullptr);

    const keel::HostObjectListEntry& Entry() const { return m_entry; }
    QString Name() const { return m_entry.Name(); }
    QString Column19() const { return m_entry.Column19(); }
    int Number() const { return m_entry.Number(); }
    QString JobName() const { return m_entry.JobName(); }
    QString JobNumber() const { return m_entry.JobNumber(); }
    int View2Count60() const { return m_entry.View2Count60(); }
    QString View2Column31() const { return m_entry.View2Column31(); }
    QString View2Column55() const { return m_entry.View2Column55(); }
    // Still being written by its job.
    bool IsSpecialType() const { return m_entry.HasSpecialType(); }
    bool HasMarkedStatus() const;
    bool HasReservedName() const;
    // The first five characters of the date and of the time ("03/14 08:13").
    QString TimestampText() const;

private:
    keel::HostObjectListEntry m_entry;
};

} // namespace vitrine
