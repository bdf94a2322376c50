/*
 * Builds the message from line and text, and keeps both for the catching code.
 */
#include "loupe/generation/source_line_cut_error.h"

namespace loupe {

SourceLineCutError::SourceLineCutError(qint32 line, const QString& text)
    : MessageException(platform::LocalizedMessage::Create(QStringLiteral("Generation.LineCut"), {line, text}))
    , m_line(line)
    , m_text(text)
{
}

} // namespace loupe
