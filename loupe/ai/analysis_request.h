#pragma once
// What the source analysis sends to an AI backend: the analysed member with its lines, the
// user's instructions and optional texts, and further members sent along. Value records.
//
// Built by the member workflow (loupe/analysis/source_member_workflow.h) and the member
// analysis panel; read by the prompt builder, the request preparation and both backends, which
// call Validate before anything else.

#include "loupe/analysis/qualified_object_name.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace loupe {

// A further member sent with the analysed one.
class LOUPE_EXPORT AnalysisSourceMember {
public:
    AnalysisSourceMember(QualifiedObjectName member, QStringList lines, QString note = {});

    const QualifiedObjectName& Member() const { return m_member; }
    const QStringList& Lines() const { return m_lines; }
    // Appended to the member's heading in the prompt when not empty.
    const QString& Note() const { return m_note; }

    bool operator==(const AnalysisSourceMember&) const = default;
    QString ToString() const;

private:
    QualifiedObjectName m_member;
    QStringList m_lines;
    QString m_note;
};

// What kind of request: 0 carries the detected RPG dialect and its guidance in the prompt; 1
// (COBOL) and 2 (CL) carry a guidance text of their own instead.
enum class AnalysisKind : qint32 {
    SourceMember = 0,
    Cobol = 1,
    Cl = 2,
};

class LOUPE_EXPORT SourceAnalysisRequest {
public:
    // Background, focus and constraints may be null (absent); absent lists read as empty.
    SourceAnalysisRequest(QualifiedObjectName member, QualifiedObjectName relatedObject, QString instructions,
        QString background, QStringList lines, QString focus = {}, QString constraints = {},
        QList<AnalysisSourceMember> relatedMembers = {}, QStringList remarks = {});

    // The analysed member; its member type selects the dialect.
    const QualifiedObjectName& Member() const { return m_member; }
    // A second name, checked against the member (it must be a valid, different member) and
    // named in the prompt as where changes belong.
    const QualifiedObjectName& RelatedObject() const { return m_relatedObject; }
    const QString& Instructions() const { return m_instructions; }
    const QString& Background() const { return m_background; }
    const QStringList& Lines() const { return m_lines; }
    const QString& Focus() const { return m_focus; }
    const QString& Constraints() const { return m_constraints; }
    const QList<AnalysisSourceMember>& RelatedMembers() const { return m_relatedMembers; }
    const QStringList& Remarks() const { return m_remarks; }
    AnalysisKind Kind() const { return m_kind; }

    // clang-format off
    SourceAnalysisRequest WithKind(AnalysisKind v) const { auto c = *this; c.m_kind = v; return c; }
    SourceAnalysisRequest WithInstructions(QString v) const { auto c = *this; c.m_instructions = std::move(v); return c; }
    SourceAnalysisRequest WithLines(QStringList v) const { auto c = *this; c.m_lines = std::move(v); return c; }
    SourceAnalysisRequest WithRelatedObject(QualifiedObjectName v) const { auto c = *this; c.m_relatedObject = std::move(v); return c; }
    SourceAnalysisRequest WithRelatedMembers(QList<AnalysisSourceMember> v) const { auto c = *this; c.m_relatedMembers = std::move(v); return c; }
    // clang-format on

    // The empty message when the request may be sent; else Analysis.NoSourceLines,
    // Analysis.InstructionsMissing or the name rules' message for the member and the second name.
    platform::LocalizedMessage Validate() const;
    // The member's lines and those of every related member.
    qint32 TotalLineCount() const;

    bool operator==(const SourceAnalysisRequest&) const = default;
    QString ToString() const;

private:
    QualifiedObjectName m_member;
    QualifiedObjectName m_relatedObject;
    QString m_instructions;
    QString m_background;
    QStringList m_lines;
    QString m_focus;
    QString m_constraints;
    QList<AnalysisSourceMember> m_relatedMembers;
    QStringList m_remarks;
    AnalysisKind m_kind = AnalysisKind::SourceMember;
};

} // namespace loupe
