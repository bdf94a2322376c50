/*
 * Places the list fields of a request side by side on one print line and writes the heading above
 * them. Build walks the fields with a running column counted from 1, collects problems as issues
 * instead of stopping at the first, and hands the slots that fit to BuildHeading.
 */
#include "loupe/generation/record_layout.h"

#include "loupe/generation/fixed_text.h"
#include "platform/errors.h"
#include "platform/text.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;

constexpr FixedText Reserved{"TCNT", 4};

void PutText(QString& line, qint32 position, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Column 1 is index 0. Characters that fall outside the line are dropped, so the line
        // keeps its length.
        const qsizetype index = position - 1 + i;
        if (index >= 0 && index < line.size())
            line[index] = text[i];
    }
}

} // namespace

LayoutSlot::LayoutSlot(GenerationField field, qint32 position)
    : m_field(std::move(field))
    , m_position(position)
{
}

RecordLayout::RecordLayout(
    GenerationRequest request, QList<LayoutSlot> placed, QString headingText, QList<LocalizedMessage> issues)
    : m_request(std::move(request))
    , m_slots(std::move(placed))
    , m_headingText(std::move(headingText))
    , m_issues(std::move(issues))
{
}

QString RecordLayout::ReservedName()
{
    return Reserved;
}

RecordLayout RecordLayout::Build(const GenerationRequest& request)
{
    QList<LocalizedMessage> issues;
    if (const auto clash = request.Table().FindField(ReservedName()))
        issues.append(LocalizedMessage::Create(
            QStringLiteral("Generation.ReservedName"), {clash->Name(), request.Table().QualifiedName()}));
    QList<LayoutSlot> placed;
    qint32 position = 1;
    for (const GenerationField& field : request.ListFields()) {
        const LayoutSlot slot(field, position);
        if (slot.End() > LineWidth)
            issues.append(LocalizedMessage::Create(QStringLiteral("Generation.PrintFieldTooWide"),
                {field.Name(), field.EditedWidth(), position, qint32(LineWidth)}));
        else
            placed.append(slot);
        // The column moves on even past a field that did not fit, so later fields are reported too
        // instead of sliding into its place. With End at 10 the next field starts at 13.
        position = slot.End() + 3;
    }
    // Must come before placed is moved from.
    QString heading = BuildHeading(placed);
    return RecordLayout(request, std::move(placed), std::move(heading), std::move(issues));
}

QString RecordLayout::BuildHeading(const QList<LayoutSlot>& placed)
{
    QString line(LineWidth, u' ');
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const LayoutSlot& slot = placed[i];
        const qint32 last = i + 1 < placed.size() ? placed[i + 1].Position() - 1 : qint32(LineWidth);
        const qint32 room = last - slot.Position() + 1;
        if (room < 1)
            continue;
        const QString caption = slot.Field().Caption().left(room);
        const qint32 width = slot.Field().EditedWidth();
        // A numeric caption that fits ends with its field: at position 5 and width 9, "Qty" starts
        // at 5 + 9 - 3 = 11. A longer one starts at the left and may run on up to the next slot.
        const bool rightAligned = slot.Field().IsNumeric() && caption.size() <= width;
        PutText(line, rightAligned ? slot.Position() + width - qint32(caption.size()) : slot.Position(), caption);
    }
    return platform::TrimEnd(line);
}

QString RecordLayout::ClipText(const QString& text)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QStringLiteral("text"));
    return text.left(ClipLimit);
}

qint32 RecordLayout::Width() const
{
    if (m_slots.isEmpty())
        return 0;
    // Slots run from left to right, so the last one ends furthest right, but its caption can be
    // longer than the field.
    return qMax(m_slots.last().End(), qint32(m_headingText.size()));
}

} // namespace loupe
