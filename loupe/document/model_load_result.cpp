/*
 * Builds load outcomes and puts them into words. Success is read from the model alone, so Failure
 * leaves model and document empty and fills only the message. Warning is separate from that
 * message: it speaks of records dropped by a load that worked.
 */
#include "loupe/document/model_load_result.h"

#include "loupe/model/record_text.h"

namespace loupe {

using platform::LocalizedMessage;

ModelLoadResult::ModelLoadResult(std::optional<WorkspaceModel> model, std::optional<LocalizedMessage> message,
    std::optional<ModelDocumentDto> document, bool wasUpgraded, LeftOutRecords leftOut)
    : m_model(std::move(model))
    , m_message(std::move(message))
    , m_document(std::move(document))
    , m_wasUpgraded(wasUpgraded)
    , m_leftOut(leftOut)
{
}

ModelLoadResult ModelLoadResult::Failure(LocalizedMessage message)
{
    // The counts stay at their default of zero, so Warning on a failed load gives the empty
    // message.
    return ModelLoadResult(std::nullopt, std::move(message), std::nullopt, false);
}

const LocalizedMessage& ModelLoadResult::MessageOrEmpty() const
{
    // The reference may point into this result, so it must not be kept after the result is gone or
    // assigned anew.
    return m_message ? *m_message : LocalizedMessage::Empty();
}

LocalizedMessage ModelLoadResult::Warning() const
{
    // One node and two entries make a total of 3, and the message then gets 1, 0 and 2: a zero
    // count is passed too, because the placeholders go by position.
    if (m_leftOut.Total() == 0)
        return LocalizedMessage::Empty();
    return LocalizedMessage::Create(QString::fromLatin1(RecordsLeftOutKey),
        {qint32(m_leftOut.Nodes), qint32(m_leftOut.Relations), qint32(m_leftOut.Entries)});
}

QString ModelLoadResult::ToString() const
{
    using namespace detail;
    const QString none = QStringLiteral("null");
    const QString model = m_model ? QStringLiteral("WorkspaceModel { Tables = %1, Relations = %2, Entries = %3 }")
                                        .arg(m_model->Tables().size())
                                        .arg(m_model->Relations().size())
                                        .arg(m_model->Entries().size())
                                  : none;
    const QString document = m_document
        ? QStringLiteral("ModelDocumentDto { FormatVersion = %1 }").arg(m_document->FormatVersion())
        : none;
    const QString leftOut = QStringLiteral("%1 nodes, %2 relations, %3 entries")
                                .arg(m_leftOut.Nodes)
                                .arg(m_leftOut.Relations)
                                .arg(m_leftOut.Entries);
    return RecordText("ModelLoadResult",
        {{"Model", model}, {"Message", m_message ? m_message->ToString() : none}, {"Document", document},
            {"WasUpgraded", BoolText(m_wasUpgraded)}, {"LeftOut", leftOut}, {"Succeeded", BoolText(Succeeded())},
            {"MessageOrEmpty", MessageOrEmpty().ToString()}});
}

} // namespace loupe
