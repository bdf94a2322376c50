/*
 * Holds the outcome of a layout read, success and failure alike, in one value. The constructor
 * takes every part as given and does not check that they agree, so Failed is the way to build a
 * failure without leftover fields.
 */
#include "loupe/publishing/layout_read_result.h"

namespace loupe {

LayoutReadResult::LayoutReadResult(bool succeeded, keel::TransferErrorKind errorKind,
    platform::LocalizedMessage message, QString detail, QList<GenerationField> fields, QString keyNote,
    QString description, QString recordFormat)
    : m_succeeded(succeeded)
    , m_errorKind(errorKind)
    , m_message(std::move(message))
    , m_detail(std::move(detail))
    , m_fields(std::move(fields))
    , m_keyNote(std::move(keyNote))
    , m_description(std::move(description))
    , m_recordFormat(std::move(recordFormat))
{
}

LayoutReadResult LayoutReadResult::Failed(
    keel::TransferErrorKind errorKind, platform::LocalizedMessage message, QString detail)
{
    return LayoutReadResult(
        false, errorKind, std::move(message), std::move(detail), {}, QString(), QString(), QString());
}

QString LayoutReadResult::ToString() const
{
    // The error kind appears as its number and the fields only as their count, so a long field
    // list does not swell a diagnostic text.
    return QStringLiteral("LayoutReadResult { Succeeded = %1, ErrorKind = %2, Message = %3, Detail = %4, Fields = %5, "
                          "KeyNote = %6, Description = %7, RecordFormat = %8 }")
        .arg(m_succeeded ? QStringLiteral("True") : QStringLiteral("False"))
        .arg(qint32(m_errorKind))
        .arg(m_message.ToString(), m_detail)
        .arg(m_fields.size())
        .arg(m_keyNote, m_description, m_recordFormat);
}

} // namespace loupe
