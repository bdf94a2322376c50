/*
 * Turns one analysis result into a Word document: a zip package whose main part is
 * WordprocessingML put together as text. Export has BuildPackage make the whole package in memory,
 * then writes it to the path. BuildPackage takes the main part from BuildDocumentXml, which joins
 * paragraphs made by small helpers; they take plain text, and Run escapes it. A picture is
 * optional and needs a content type, a relationship, a media part and a drawing that refers to it,
 * so both builders look at the same image of the request.
 */
#include "loupe/analysis/docx_exporter.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "platform/xml_text.h"
#include "platform/zip_package_writer.h"

namespace loupe {

DocumentImage::DocumentImage(QByteArray bytes, qint32 width, qint32 height)
    : m_bytes(std::move(bytes))
    , m_width(width)
    , m_height(height)
{
}

// The image may be absent; the caption is then not written either.
DocumentExportRequest::DocumentExportRequest(QualifiedObjectName member, QualifiedObjectName relatedObject,
    QString instructions, QString background, AnalysisAnswer answer, QStringList relatedMembers, QString language,
    QDateTime createdAt, std::optional<DocumentImage> image, QString imageCaption)
    : m_member(std::move(member))
    , m_relatedObject(std::move(relatedObject))
    , m_instructions(std::move(instructions))
    , m_background(std::move(background))
    , m_answer(std::move(answer))
    , m_relatedMembers(std::move(relatedMembers))
    , m_language(std::move(language))
    , m_createdAt(std::move(createdAt))
    , m_image(std::move(image))
    , m_imageCaption(std::move(imageCaption))
{
}

namespace {

// The fixed parts of the package (ECMA-376 part 2: content types and relationships), each
// after the XML declaration and a line feed.
constexpr const char* ContentTypesStart
    = "\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n  "
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>\n  "
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>\n  ";
// Goes between ContentTypesStart and ContentTypesEnd, and only when the package holds a picture.
constexpr const char* ContentTypesPng = "<Default Extension=\"png\" ContentType=\"image/png\"/>";
constexpr const char* ContentTypesEnd
    = "\n  <Override PartName=\"/word/document.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>\n</Types>";
constexpr const char* PackageRelationships
    = "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n  "
      "<Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"word/document.xml\"/>\n</Relationships>";
// The id repeats PictureRelationshipId. The target is relative to the word folder, so
// media/img1.png is the part PicturePartName calls word/media/img1.png. Change them together, or
// the drawing no longer finds its picture.
constexpr const char* DocumentRelationships
    = "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\n  "
      "<Relationship Id=\"rImg1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
      "Target=\"media/img1.png\"/>\n</Relationships>";

// The document's frame, after the XML declaration: the namespaces of paragraphs,
// relationships and inline pictures, and an A4 page with 2 cm margins (a text width of
// 6,120,130 EMU).
constexpr const char* DocumentStart
    = "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
      "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
      "xmlns:wd=\"urn:schemas-microsoft-com:office:word\"><w:body>";
// Page measures are twentieths of a point, each 635 EMU: 11906 - 2 * 1134 = 9638 is left for text,
// and 9638 * 635 = 6,120,130 EMU. A change of page or margins changes the width a picture may
// take.
constexpr const char* SectionProperties
    = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\"/></w:sectPr>";
constexpr const char* DocumentEnd = "</w:body></w:document>";
// Both openings leave the paragraph open: the caller adds its runs and the closing tag.
constexpr const char* LineOpening = "<w:p><w:pPr><w:spacing w:after=\"60\"/></w:pPr>";
constexpr const char* LabelledOpening = "<w:p><w:pPr><w:spacing w:after=\"80\"/><w:ind w:left=\"284\"/></w:pPr>";

// The picture paragraph around its size and relationship.
constexpr const char* PictureStart
    = "<w:p><w:pPr><w:jc w:val=\"center\" /></w:pPr><w:r><w:rPr><w:noProof/></w:rPr><w:drawing>"
      "<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\"><wp:extent cx=\"";
// Used twice in a picture, since PictureStart and PictureAfterId both end within a cx attribute.
constexpr const char* PictureCy = "\" cy=\"";
constexpr const char* PictureBeforeId
    = "\"/><wp:docPr id=\"1\" name=\"Analysis diagram\" descr=\"The diagram of the analysis result\"/><a:graphic>"
      "<a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
      "<pic:cNvPr id=\"0\" name=\"img1.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"";
constexpr const char* PictureAfterId
    = "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\" />"
      "<a:ext cx=\"";
constexpr const char* PictureEnd
    = "\" /></a:xfrm><a:prstGeom prst=\"rect\" /><a:ln><a:noFill /></a:ln></pic:spPr></pic:pic></a:graphicData>"
      "</a:graphic></wp:inline></w:drawing></w:r></w:p>";

// The document's own texts.
constexpr const char* Title = "AI analysis of a source member";
constexpr const char* DetailsHeading = "Member details";
constexpr const char* MemberLabel = "Subject";
constexpr const char* TypeLabel = "Type";
constexpr const char* LanguageLabel = "Source language";
constexpr const char* RelatedObjectLabel = "Related name";
constexpr const char* DateLabel = "Dated";
constexpr const char* ModelLabel = "Engine";
constexpr const char* RelatedMembersLabel = "Members sent with it";
constexpr const char* ListSeparator = ", ";
constexpr const char* ValueSeparator = ": ";
constexpr const char* LabelledSeparator = ": ";
constexpr const char* InstructionsHeading = "What the analysis looked for";
constexpr const char* BackgroundHeading = "Background supplied";
constexpr const char* SummaryHeading = "Summary";
// Stands between two counts, as in "2 serious, and 3 of other severity."
constexpr const char* SeriousCount = " serious, and ";
constexpr const char* OtherCount = " of other severity.";
constexpr const char* FindingsHeading = "Breakdown";
constexpr const char* NoFindings = "The answer does not report any findings.";
constexpr const char* NumberSeparator = " - ";
constexpr const char* SeveritySeparator = ": ";
constexpr const char* LocationSeparator = " - ";
constexpr const char* DescriptionLabel = "Analysis";
constexpr const char* RationaleLabel = "Why it is an issue";
constexpr const char* FixLabel = "Proposed change";
constexpr const char* ImageHeading = "Analysis diagram";
constexpr const char* NotesHeading = "Notes on this file";
constexpr const char* NotesStart = "Any changes proposed belong in ";
constexpr const char* NotesEnd
    = "; the findings come from an AI model and may be wrong, so check every one against the source, and test any "
      "change in a copy of the member before that copy replaces the original one.";
constexpr const char* WrittenStart = "Written by Bridge's source analysis, on ";
constexpr const char* WrittenEnd = ".";
constexpr const char* DateFormat = "yyyy-MM-dd HH:mm";

// Colours: headings, subtitle, body, small print, and the three severities.
constexpr const char* ColourHeading = "1F3864";
constexpr const char* ColourSubtitle = "595959";
constexpr const char* ColourBody = "262626";
constexpr const char* ColourSmall = "7F7F7F";
constexpr const char* ColourHigh = "C00000";
constexpr const char* ColourMedium = "C55A11";
constexpr const char* ColourLow = "2E75B6";

// An inch is 914,400 EMU, and 914,400 / 96 = 9525.
constexpr qint64 EmuPerPixel = 9525; // 96 pixels per inch

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// Makes one run of text in one style. The size is in half-points, so 20 is 10 pt. The text must
// come unescaped: it is escaped here, and a second time would show the entities to the reader.
QString Run(const QString& text, int size, bool bold, const char* colour)
{
    QString run = QStringLiteral("<w:r><w:rPr>");
    if (bold)
        run += QStringLiteral("<w:b/>");
    // Each arg fills the lowest marker left: the colour takes %1, then the size takes both %2.
    run += QStringLiteral("<w:color w:val=\"%1\"/><w:sz w:val=\"%2\"/><w:szCs w:val=\"%2\"/></w:rPr>")
               .arg(QLatin1String(colour))
               .arg(size);
    // A line feed inside w:t does not break the line in Word, so each line gets its own w:t with a
    // w:br between: "a", LF, "b" gives two texts and one break. An empty text still gives one
    // empty w:t.
    const QStringList pieces = platform::ReplaceLineEndings(text).split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            run += QStringLiteral("<w:br/>");
        // Without xml:space="preserve", blanks at the start and end of a line would be lost, and
        // with them the blank after a label's colon.
        run += QStringLiteral("<w:t xml:space=\"preserve\">") + DocxExporter::Escape(pieces[i])
            + QStringLiteral("</w:t>");
    }
    return run + QStringLiteral("</w:r>");
}

// Properties in the schema's order: spacing, then justification.
QString Paragraph(const QString& text, int size, bool bold, const char* colour, bool centred, int spacingAfter)
{
    // The spacing is in twentieths of a point: 120 leaves 6 pt below the paragraph.
    QString paragraph = QStringLiteral("<w:p><w:pPr><w:spacing w:after=\"%1\"/>").arg(spacingAfter);
    if (centred)
        paragraph += QStringLiteral("<w:jc w:val=\"center\"/>");
    return paragraph + QStringLiteral("</w:pPr>") + Run(text, size, bold, colour) + QStringLiteral("</w:p>");
}

QString TitleParagraph(const QString& text)
{
    return Paragraph(text, 40, true, ColourHeading, true, 120);
}
QString SubtitleParagraph(const QString& text)
{
    return Paragraph(text, 24, false, ColourSubtitle, true, 120);
}
QString Heading(const char* text)
{
    return Paragraph(L(text), 28, true, ColourHeading, false, 320);
}
QString Body(const QString& text)
{
    return Paragraph(text, 20, false, ColourBody, false, 120);
}
QString Small(const QString& text)
{
    return Paragraph(text, 16, false, ColourSmall, false, 400);
}

// Writes the label even when the value is empty, so a caller with an optional value checks it
// first.
QString LabelValueLine(const char* label, const QString& value)
{
    return L(LineOpening) + Run(L(label) + L(ValueSeparator), 20, true, ColourBody) + Run(value, 20, false, ColourBody)
        + QStringLiteral("</w:p>");
}

// Unlike LabelValueLine, gives nothing at all for a blank value, so callers may pass optional
// parts of a finding unchecked.
QString LabelledParagraph(const char* label, const QString& value)
{
    if (platform::IsNullOrWhiteSpace(value))
        return QString();
    return L(LabelledOpening) + Run(L(label) + L(LabelledSeparator), 20, true, ColourBody)
        + Run(value, 20, false, ColourBody) + QStringLiteral("</w:p>");
}

// The result goes unescaped into an attribute, so it has to stay a plain hex colour. Low leaves
// the switch and shares the last return with any value outside the enumeration.
const char* SeverityColour(AnalysisSeverity severity)
{
    switch (severity) {
    case AnalysisSeverity::High:
        return ColourHigh;
    case AnalysisSeverity::Medium:
        return ColourMedium;
    case AnalysisSeverity::Low:
        break;
    }
    return ColourLow;
}

// Shows the picture at its own size at 96 pixels per inch, or scaled down to the text width with
// its proportions kept. Smaller pictures are not enlarged.
QString PictureParagraph(const DocumentImage& image)
{
    // 128-bit products: a huge picture must scale, not overflow.
    qint64 cx = qint64(image.Width()) * EmuPerPixel;
    // These products fit in 64 bits: the largest qint32 times 9525 is about 2.0e13. Multiplied by
    // a text width of 6,120,130 as well, it would be about 1.25e20, past the 9.2e18 a qint64 can
    // hold.
    qint64 cy = qint64(image.Height()) * EmuPerPixel;
    // With a text width of 6,120,130, a picture 642 pixels wide (6,115,050 EMU) keeps its size,
    // and one of 643 (6,124,575 EMU) is scaled.
    if (cx > DocxExporter::TextWidthEmu) {
        // The height comes first because it divides by the unscaled width. For 1000 by 500 pixels
        // cx is 9,525,000, so cy becomes 4,762,500 * 6,120,130 / 9,525,000 = 3,060,065, half the
        // new width as before.
        cy = qint64(__int128(image.Height()) * EmuPerPixel * DocxExporter::TextWidthEmu / cx);
        cx = DocxExporter::TextWidthEmu;
    }
    const QString width = QString::number(cx);
    const QString height = QString::number(cy);
    // The size is written twice, for the space in the line and for the shape itself; the two must
    // agree or the picture is distorted.
    return L(PictureStart) + width + L(PictureCy) + height + L(PictureBeforeId) + DocxExporter::PictureRelationshipId()
        + L(PictureAfterId) + width + L(PictureCy) + height + L(PictureEnd);
}

// An invalid time gives an empty text, so the document is still made, with nothing after the
// label.
QString Date(const QDateTime& when)
{
    return when.toString(QString::fromLatin1(DateFormat));
}

QByteArray Declared(const char* part)
{
    return QByteArray(platform::XmlDeclaration) + part;
}

} // namespace

// The name is built on the first call and lives as long as the program, so the reference stays
// valid.
const QString& DocxExporter::PicturePartName()
{
    static const QString name = QStringLiteral("word/media/img1.png");
    return name;
}

const QString& DocxExporter::PictureRelationshipId()
{
    static const QString id = QStringLiteral("rImg1");
    return id;
}

// Meant for text between tags, as Run uses it, where an apostrophe needs no escaping. Do not use
// it for an attribute value in single quotes.
QString DocxExporter::Escape(const QString& text)
{
    static constexpr platform::XmlTextRules rules{.forbidden = platform::XmlForbidden::Blank,
        .carriageReturn = platform::XmlAllowed::Keep,
        .deleteAndC1 = platform::XmlAllowed::Keep,
        .surrogatePair = platform::XmlAllowed::Keep,
        .escapeApostrophe = false};
    return platform::EscapeXmlText(text, rules);
}

// Builds the main part from top to bottom: title, member details, instructions, background,
// summary, findings, picture and notes. Sections with nothing to show are left out with their
// headings, except the findings, which then say that there are none.
QString DocxExporter::BuildDocumentXml(const DocumentExportRequest& request)
{
    const AnalysisAnswer& answer = request.Answer();
    const QString member = request.Member().Format();
    QString xml = L(platform::XmlDeclaration) + L(DocumentStart);

    xml += TitleParagraph(L(Title));
    xml += SubtitleParagraph(member);

    xml += Heading(DetailsHeading);
    xml += LabelValueLine(MemberLabel, member);
    // Type, language, model and related members are checked here, as LabelValueLine would
    // otherwise leave a bare label.
    if (!request.Member().MemberType().isEmpty())
        xml += LabelValueLine(TypeLabel, request.Member().MemberType());
    if (!request.Language().isEmpty())
        xml += LabelValueLine(LanguageLabel, request.Language());
    xml += LabelValueLine(RelatedObjectLabel, request.RelatedObject().Format());
    xml += LabelValueLine(DateLabel, Date(request.CreatedAt()));
    if (!answer.Model().isEmpty())
        xml += LabelValueLine(ModelLabel, answer.Model());
    if (!request.RelatedMembers().isEmpty())
        xml += LabelValueLine(RelatedMembersLabel, request.RelatedMembers().join(L(ListSeparator)));

    xml += Heading(InstructionsHeading);
    xml += Body(request.Instructions());
    // A background of blanks only counts as none, so no heading stands above an empty paragraph.
    if (!platform::IsNullOrWhiteSpace(request.Background())) {
        xml += Heading(BackgroundHeading);
        xml += Body(request.Background());
    }

    xml += Heading(SummaryHeading);
    xml += Body(answer.Summary());
    // Without findings the sentence comes from AnalysisAnswer, in place of a line with two zeros.
    if (answer.Findings().isEmpty()) {
        xml += Body(AnalysisAnswer::FindingsSummary(0));
    } else {
        xml += Body(QString::number(answer.HighSeverityCount()) + L(SeriousCount) + QString::number(answer.OtherCount())
            + L(OtherCount));
    }

    xml += Heading(FindingsHeading);
    if (answer.Findings().isEmpty())
        xml += Body(L(NoFindings));
    // Findings keep the answer's order and are numbered from 1. A first finding labelled High,
    // with title T and location P, is headed "1 - HIGH: T - P".
    for (qsizetype i = 0; i < answer.Findings().size(); ++i) {
        const AnalysisFinding& finding = answer.Findings()[i];
        QString heading = QString::number(i + 1) + L(NumberSeparator)
            + platform::ToUpperInvariant(finding.SeverityLabel()) + L(SeveritySeparator) + finding.Title();
        const QString location = finding.LocationText();
        // The separator is added together with the location, so a finding without one does not end
        // in a loose dash.
        if (!location.isEmpty())
            heading += L(LocationSeparator) + location;
        xml += Paragraph(heading, 22, true, SeverityColour(finding.Severity()), false, 240);
        xml += LabelledParagraph(DescriptionLabel, finding.Description());
        xml += LabelledParagraph(RationaleLabel, finding.Rationale());
        xml += LabelledParagraph(FixLabel, finding.Fix());
    }

    // The drawing refers to a relationship that BuildPackage writes under this same condition. If
    // the two differed, the document would point at a picture the package does not hold.
    if (request.Image()) {
        xml += Heading(ImageHeading);
        xml += PictureParagraph(*request.Image());
        if (!platform::IsNullOrWhiteSpace(request.ImageCaption()))
            xml += Small(request.ImageCaption());
    }

    xml += Heading(NotesHeading);
    xml += Body(L(NotesStart) + request.RelatedObject().Format() + L(NotesEnd));
    xml += Small(L(WrittenStart) + Date(request.CreatedAt()) + L(WrittenEnd));

    // The section properties must be the last element of the body, so new content goes before this
    // line.
    return xml + L(SectionProperties) + L(DocumentEnd);
}

// Puts the parts together in memory and returns the finished archive; nothing is written to disk
// here.
QByteArray DocxExporter::BuildPackage(const DocumentExportRequest& request)
{
    // The parts carry the export's time in local time; without one, the time of writing.
    const QDateTime when = request.CreatedAt();
    platform::ZipPackageWriter zip(platform::ZipPackageWriter::Options{.packageNoun = QStringLiteral("document"),
        .partTime = when.isValid() ? std::optional<QDateTime>(when.toLocalTime()) : std::nullopt});
    const bool withImage = request.Image().has_value();
    QByteArray contentTypes = Declared(ContentTypesStart);
    if (withImage)
        contentTypes += ContentTypesPng;
    contentTypes += ContentTypesEnd;
    // The content types and the package relationships are in every package: a reader learns from
    // them what each part is and which one is the main document.
    zip.AddPart(QStringLiteral("[Content_Types].xml"), contentTypes);
    zip.AddPart(QStringLiteral("_rels/.rels"), Declared(PackageRelationships));
    zip.AddText(QStringLiteral("word/document.xml"), BuildDocumentXml(request));
    // Without a picture the main part refers to no other part, so it needs no relationships part.
    if (withImage) {
        zip.AddPart(QStringLiteral("word/_rels/document.xml.rels"), Declared(DocumentRelationships));
        zip.AddPart(PicturePartName(), request.Image()->Bytes());
    }
    // A zip archive ends with the directory of its parts, so Finish comes after the last part and
    // before the bytes are taken.
    zip.Finish();
    return zip.Bytes();
}

void DocxExporter::Export(const QString& path, const DocumentExportRequest& request)
{
    // Built before the writer is made, so an exception while building leaves the path untouched.
    const QByteArray package = BuildPackage(request);
    platform::AtomicFileWriter file(path);
    // The steps stop at the first that fails, so Commit runs only after the whole package was
    // written, and Reason is asked of the same writer.
    if (!file.Open() || !file.Write(package) || !file.Commit())
        throw platform::IoError(QStringLiteral("The document %1 could not be written: %2").arg(path, file.Reason()));
}

} // namespace loupe
