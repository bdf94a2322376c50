#pragma once
// The printable report of a workspace: a page with the table diagram (vector, fitted to the
// page when asked, never enlarged) and, as chosen, text pages with the included fields, the
// model report, the query and the check findings. Every page has the same header (the
// source's name and text, a note) and footer (author, date, page n of count).
//
//   QBuffer buffer; buffer.open(QIODevice::WriteOnly);
//   const int pages = PdfReportExporter::Export(buffer, model, options, findingLines);
//
// The document is written at 72 dpi, so one point is one unit; the cards are drawn in Inter,
// the text pages in DejaVu Sans Mono so that padded columns line up. Author and subject go
// into the XMP metadata, the title and the creating program also into the document info.

#include "loupe/model/workspace_model.h"
#include "vitrine/toolkit/page_format_option.h"
#include "vitrine/vitrine_export.h"

#include <QDateTime>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QIODevice;
class QPainter;

namespace vitrine {

struct VITRINE_EXPORT PdfReportOptions {
    PdfPageFormat format = PdfPageFormat::A4;
    bool landscape = false;
    bool fitToPage = false;
    bool monochrome = false;
    bool includeFields = false;
    bool includeModelReport = false;
    bool includeQuery = false;
    bool includeFindings = false;
    QString headerNote;
    QString author;
    // Not set: the time of the export.
    QDateTime date;

    QDateTime EffectiveDate() const { return date.isValid() ? date : QDateTime::currentDateTime(); }
    bool operator==(const PdfReportOptions&) const = default;
};

class VITRINE_EXPORT PdfReportExporter {
public:
    static constexpr double PageMargin = 36;
    static constexpr double HeaderBottom = 80;
    static constexpr double FooterHeight = 28;
    static constexpr double TextTop = 116;
    static constexpr double LinePitch = 12;
    static inline const QString TextFamily = QStringLiteral("DejaVu Sans Mono");

    // Points; landscape swaps them; an unknown format is A4.
    static QSizeF PageSize(PdfPageFormat format, bool landscape);
    // Writes the whole document into the device and returns the number of pages; a device
    // that cannot be written is an IoError.
    static int Export(QIODevice& output, const loupe::WorkspaceModel& model, const PdfReportOptions& options,
        const QStringList& findingLines = {});
    static QString FieldLine(const loupe::ModelEntry& entry);
};

} // namespace vitrine
