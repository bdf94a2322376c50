#pragma once
// The print line of the companion member: the list fields side by side in 132 positions with
// two blanks between them, under a heading line of their captions.

#include "loupe/generation/generation_records.h"
#include "loupe/generation/generation_request.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>

namespace loupe {

class LOUPE_EXPORT LayoutSlot {
public:
    LayoutSlot() = default;
    LayoutSlot(GenerationField field, qint32 position);
    const GenerationField& Field() const { return m_field; }
    qint32 Position() const { return m_position; }
    qint32 End() const { return m_position + m_field.EditedWidth() - 1; }
    bool operator==(const LayoutSlot&) const = default;

private:
    GenerationField m_field;
    qint32 m_position = 0;
};

class LOUPE_EXPORT RecordLayout {
public:
    static constexpr int LineWidth = 132;
    static constexpr int ClipLimit = 102;

    RecordLayout(GenerationRequest request, QList<LayoutSlot> placed, QString headingText,
        QList<platform::LocalizedMessage> issues);

    // The 4-character name of the listing's record count, which no field of the file may bear.
    static QString ReservedName();

    static RecordLayout Build(const GenerationRequest& request);
    // Captions over the slots, numeric ones right-aligned over their field when they fit.
    static QString BuildHeading(const QList<LayoutSlot>& placed);
    // The first 102 characters of the text.
    static QString ClipText(const QString& text);

    const GenerationRequest& Request() const { return m_request; }
    const QList<LayoutSlot>& Slots() const { return m_slots; }
    const QString& HeadingText() const { return m_headingText; }
    const QList<platform::LocalizedMessage>& Issues() const { return m_issues; }
    bool IsValid() const { return m_issues.isEmpty(); }
    qint32 Width() const;

private:
    GenerationRequest m_request;
    QList<LayoutSlot> m_slots;
    QString m_headingText;
    QList<platform::LocalizedMessage> m_issues;
};

} // namespace loupe
