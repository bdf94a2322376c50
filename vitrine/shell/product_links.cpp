/*
 * Builds the product's page addresses by appending fixed paths to one base, settled in the
 * constructor. An address that does not parse leaves the base empty, and each address derived from
 * it is then empty too.
 */
#include "vitrine/shell/product_links.h"

#include "keel/settings/update_check_options.h"

namespace vitrine {

ProductLinks::ProductLinks(const QString& address)
{
    // The same rule as the update source's: a web address, absolute, with a host.
    if (const std::optional<QUrl> url = keel::UpdateCheckOptions::ParseAddress(address)) {
        m_base = url->toString();
        // A base ending in /app would otherwise run into docs/ as /appdocs/.
        if (!m_base.endsWith(u'/'))
            m_base.append(u'/');
    }
}

ProductLinks ProductLinks::FromSettings(const keel::AppSettings& settings)
{
    return ProductLinks(settings.ProductWebAddress());
}

QString ProductLinks::Page(const char* path) const
{
    return IsConfigured() ? m_base + QString::fromLatin1(path) : QString();
}

QString ProductLinks::Documentation() const
{
    return Page("docs/");
}

QString ProductLinks::ReleaseNotes() const
{
    return Page("releases/");
}

QString ProductLinks::Issues() const
{
    return Page("issues/");
}

QString ProductLinks::NewProblemReport() const
{
    // Page alone would be empty here, but the encoded title would still be appended to it.
    if (!IsConfigured())
        return QString();
    return Page("issues/new?title=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromLatin1(ProblemReportTitle)));
}

QString ProductLinks::License() const
{
    return Page("license/");
}

QStringList ProductLinks::HelpLinks() const
{
    // The second entry is set even without an address.
    return {Home(), QString::fromLatin1(HostDocumentationLink), ReleaseNotes(), NewProblemReport()};
}

} // namespace vitrine
