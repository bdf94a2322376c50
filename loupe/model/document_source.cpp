/*
 * Builds the upper-cased display texts of a logical file from its stored strings, which keep their
 * original case.
 */
#include "loupe/model/document_source.h"

#include "platform/text.h"

namespace loupe {

DocumentSource::DocumentSource(
    QString name, QString format, QString library, QString sourceFile, QString text, DocumentSourceKind kind)
    : m_name(std::move(name))
    , m_format(std::move(format))
    , m_library(std::move(library))
    , m_sourceFile(std::move(sourceFile))
    , m_text(std::move(text))
    , m_kind(kind)
{
}

QString DocumentSource::DisplayText() const
{
    if (!m_format.isEmpty())
        return platform::ToUpperInvariant(m_format);
    if (m_name.isEmpty())
        return {};
    QString name = platform::ToUpperInvariant(m_name);
    // back() needs a non-empty string, hence the early return above; only the local copy changes,
    // so m_name stays as stored.
    name.back() = QChar(FormatSuffix);
    return name;
}

QString DocumentSource::ShortText() const
{
    return platform::ToUpperInvariant(m_library) + u'/' + platform::ToUpperInvariant(m_name);
}

} // namespace loupe
