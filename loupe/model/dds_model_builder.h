#pragma once
// Condenses the DDS source of a join logical file into what the workspace imports: the joined
// files with their libraries, the joins with their field pairs, where each field of the join
// format comes from, its key fields, its select/omit rules and whether missing join rows take
// default values. The summary is data only; DiagramBuilder turns it into nodes and relations.

#include "loupe/loupe_export.h"
#include "loupe/model/dds_source.h"
#include "loupe/model/entry_group.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace loupe {

// One JFLD: a field of the join's left file and one of its right file.
class LOUPE_EXPORT JoinFieldPair {
public:
    JoinFieldPair() = default;
    JoinFieldPair(QString left, QString right);

    const QString& Left() const { return m_left; }
    const QString& Right() const { return m_right; }

    // clang-format off
    JoinFieldPair WithLeft(QString v) const { auto c = *this; c.m_left = std::move(v); return c; }
    JoinFieldPair WithRight(QString v) const { auto c = *this; c.m_right = std::move(v); return c; }
    // clang-format on

    bool operator==(const JoinFieldPair&) const = default;

private:
    QString m_left;
    QString m_right;
};

// One JOIN statement with its JFLD and JDUPSEQ keywords; files by 1-based position.
class LOUPE_EXPORT JoinSpec {
public:
    JoinSpec() = default;
    JoinSpec(int left, int right, QList<JoinFieldPair> fields, QString duplicateOrder);

    int Left() const { return m_left; }
    int Right() const { return m_right; }
    const QList<JoinFieldPair>& Fields() const { return m_fields; }
    // JDUPSEQ's field, or empty.
    const QString& DuplicateOrder() const { return m_duplicateOrder; }

    // clang-format off
    JoinSpec WithLeft(int v) const { auto c = *this; c.m_left = v; return c; }
    JoinSpec WithRight(int v) const { auto c = *this; c.m_right = v; return c; }
    JoinSpec WithFields(QList<JoinFieldPair> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    JoinSpec WithDuplicateOrder(QString v) const { auto c = *this; c.m_duplicateOrder = std::move(v); return c; }
    // clang-format on

    bool operator==(const JoinSpec&) const = default;

private:
    int m_left = 0;
    int m_right = 0;
    QList<JoinFieldPair> m_fields;
    QString m_duplicateOrder;
};

// One named field of the join format.
class LOUPE_EXPORT JoinFieldSource {
public:
    JoinFieldSource() = default;
    JoinFieldSource(QString name, QString sourceField, int fileIndex);

    // The name in the join file.
    const QString& Name() const { return m_name; }
    // RENAME's field, or empty.
    const QString& SourceField() const { return m_sourceField; }
    // 1-based position of JREF's file; 0 without JREF or when it names no file.
    int FileIndex() const { return m_fileIndex; }
    // The field of the based-on file.
    const QString& PhysicalName() const { return m_sourceField.isEmpty() ? m_name : m_sourceField; }

    // clang-format off
    JoinFieldSource WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    JoinFieldSource WithSourceField(QString v) const { auto c = *this; c.m_sourceField = std::move(v); return c; }
    JoinFieldSource WithFileIndex(int v) const { auto c = *this; c.m_fileIndex = v; return c; }
    // clang-format on

    bool operator==(const JoinFieldSource&) const = default;

private:
    QString m_name;
    QString m_sourceField;
    int m_fileIndex = 0;
};

class LOUPE_EXPORT DdsFileSummary {
public:
    DdsFileSummary() = default;
    DdsFileSummary(QString recordName, QStringList files, QStringList libraries, QList<JoinSpec> joins,
        QList<JoinFieldSource> fields, QStringList keys, QList<EntryGroupList> selectOmit, bool joinDefaults);

    const QString& RecordName() const { return m_recordName; }
    // From JFILE, in order.
    const QStringList& Files() const { return m_files; }
    // Each file's library, empty for an unqualified file; as long as Files.
    const QStringList& Libraries() const { return m_libraries; }
    const QList<JoinSpec>& Joins() const { return m_joins; }
    // The format's named fields before its first select/omit statement.
    const QList<JoinFieldSource>& Fields() const { return m_fields; }
    const QStringList& Keys() const { return m_keys; }
    const QList<EntryGroupList>& SelectOmit() const { return m_selectOmit; }
    // JDFTVAL at file level or on the format.
    bool JoinDefaults() const { return m_joinDefaults; }
    // The format's TEXT, else the file's; empty without either.
    const QString& Text() const { return m_text; }
    // What the source says that a model does not keep, each as written: a K statement's
    // keywords ("K ORDNO DESCEND") and a field's column heading and text
    // ("CITY COLHDG('Customer' 'city')").
    const QStringList& NotCarried() const { return m_notCarried; }

    bool HasSeveral() const { return m_files.size() > 1; }
    // The library every file names (ignoring case), or empty.
    QString CommonLibrary() const;

    // clang-format off
    DdsFileSummary WithRecordName(QString v) const { auto c = *this; c.m_recordName = std::move(v); return c; }
    DdsFileSummary WithFiles(QStringList v) const { auto c = *this; c.m_files = std::move(v); return c; }
    DdsFileSummary WithLibraries(QStringList v) const { auto c = *this; c.m_libraries = std::move(v); return c; }
    DdsFileSummary WithJoins(QList<JoinSpec> v) const { auto c = *this; c.m_joins = std::move(v); return c; }
    DdsFileSummary WithFields(QList<JoinFieldSource> v) const { auto c = *this; c.m_fields = std::move(v); return c; }
    DdsFileSummary WithKeys(QStringList v) const { auto c = *this; c.m_keys = std::move(v); return c; }
    DdsFileSummary WithSelectOmit(QList<EntryGroupList> v) const { auto c = *this; c.m_selectOmit = std::move(v); return c; }
    DdsFileSummary WithJoinDefaults(bool v) const { auto c = *this; c.m_joinDefaults = v; return c; }
    DdsFileSummary WithText(QString v) const { auto c = *this; c.m_text = std::move(v); return c; }
    DdsFileSummary WithNotCarried(QStringList v) const { auto c = *this; c.m_notCarried = std::move(v); return c; }
    // clang-format on

    bool operator==(const DdsFileSummary&) const = default;

    // Every member, one a line: the import's record, and a readable golden.
    QString ToString() const;

private:
    QString m_recordName;
    QStringList m_files;
    QStringList m_libraries;
    QList<JoinSpec> m_joins;
    QList<JoinFieldSource> m_fields;
    QStringList m_keys;
    QList<EntryGroupList> m_selectOmit;
    bool m_joinDefaults = false;
    QString m_text;
    QStringList m_notCarried;
};

class LOUPE_EXPORT DdsModelBuilder {
public:
    // The summary of the first record format that has JFILE, read as a logical file's
    // source; none when no format has one.
    static std::optional<DdsFileSummary> BuildFromSources(const QStringList& lines);
    // A file reference of JOIN or JREF: a number in 1..count, or a (qualified) file name's
    // position; 0 when it names no file.
    static int ResolveFileIndex(const QString& reference, const QStringList& files);
    // One select or omit rule per S or O statement of the format.
    static QList<EntryGroupList> BuildSelectOmit(const DdsRecordFormat& format);
};

} // namespace loupe
