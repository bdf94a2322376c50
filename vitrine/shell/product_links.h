#pragma once
// The product's own web pages (the guide, the release notes, a new problem report, the
// documentation, the licence) under the one web address the settings name. The build knows
// no such address: without the ProductWebAddress setting there are no links, and the views
// that would offer one (the Help menu, the footer, About) leave it out.
//
//   const ProductLinks links = ProductLinks::FromSettings(settings);
//   if (links.IsConfigured()) open(links.ReleaseNotes());

#include "keel/settings/app_settings.h"
#include "vitrine/vitrine_export.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace vitrine {

class VITRINE_EXPORT ProductLinks {
public:
    // No address: no links.
    ProductLinks() = default;
    // An absolute http(s) address with a host; anything else gives no links.
    explicit ProductLinks(const QString& address);
    static ProductLinks FromSettings(const keel::AppSettings& settings);

    bool IsConfigured() const { return !m_base.isEmpty(); }
    // Each is empty without an address. The base ends with a '/', the pages are under it.
    QString Home() const { return m_base; }
    QString Documentation() const;
    QString ReleaseNotes() const;
    QString Issues() const;
    // A new problem report with ProblemReportTitle filled in.
    QString NewProblemReport() const;
    QString License() const;
    // The Help menu's links in its order: the user guide (the home page), the IBM i
    // documentation, the release notes and a new problem report; the product's own are empty
    // without an address.
    QStringList HelpLinks() const;

    static constexpr const char* ProblemReportTitle = "Problem report from Bridge";
    static constexpr const char* HostDocumentationLink = "https://www.ibm.com/docs/en/i";

    bool operator==(const ProductLinks&) const = default;

private:
    QString Page(const char* path) const;

    QString m_base;
};

} // namespace vitrine
