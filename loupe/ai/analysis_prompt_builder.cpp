/*
 * Builds the prompt that asks a model to review one source member, and suggests a token limit for
 * the answer. Build appends its blocks in a fixed order: what the member is, guidance for its
 * language, the user's request and optional notes, the numbered source, related members, remarks,
 * and last the answer rules with a sample layout. Every block goes through AppendLine or
 * AppendNumberedLines, which end each line with a newline. The constants hold the fixed wording,
 * and the blank lines between blocks are added by Build.
 */
#include "loupe/ai/analysis_prompt_builder.h"

#include "loupe/analysis/source_language_detector.h"

#include "platform/text.h"

#include <algorithm>

namespace loupe {
namespace {

// The fixed texts of the prompt. Their lengths are kept (a test holds them): the answer
// parser's member names and severity words appear in the layout and the rules.
constexpr const char16_t* Opening1 = u"You are a senior IBM i developer and you review one source member.";
constexpr const char16_t* Opening2 = u"Read it with care and report only what you see.";
constexpr const char16_t* MemberLabel = u"Member: ";
constexpr const char16_t* TypeLabel = u"Type: ";
constexpr const char16_t* RelatedObjectLabel = u"Changes would go into: ";
constexpr const char16_t* LineCountLabel = u"Length: ";
constexpr const char16_t* LanguageLabel = u"Language dialect: ";
constexpr const char16_t* RequestHeading = u"Request:";
constexpr const char16_t* BackgroundHeading = u"Background notes:";
constexpr const char16_t* FocusLabel = u"Focus on this part: ";
constexpr const char16_t* ConstraintsLabel = u"Constraints to honor: ";
constexpr const char16_t* SourceLabel = u"Numbered source of ";
// This describes the form that AppendNumberedLines writes, so a change to the number or the bar
// there has to be made here too.
constexpr const char16_t* SourceIntro[] = {
    u"Each line below starts with its line number, a bar (|), then the text.",
    u"Use these numbers as the line of a finding; never count lines yourself.",
    u"The source lines:",
};
constexpr const char16_t* RelatedMemberLabel = u"Related member sent: ";
constexpr const char16_t* NoteSeparator = u" - ";
// Numbering restarts for each related member, so a line number alone does not identify a place.
// The mbrName member of the layout tells the model's findings apart.
constexpr const char16_t* RelatedMemberIntro = u"Its lines follow, numbered from 1 again for this member:";
constexpr const char16_t* RemarksHeading = u"Remarks to consider";
constexpr const char16_t* RemarksIntro = u"Take each of the points below into account in the review:";
constexpr const char16_t* Bullet = u"- ";
constexpr const char16_t* RulesHeading[] = {
    u"Answer format and rules",
    u"Reply with one JSON object only: no prose before or after it, no fence.",
    u"What to look for, and then report on:",
};
constexpr const char16_t* Rules
    = u"Look for faults that would stop the program or give wrong results, for data that could be lost or "
      u"corrupted, for missing error handling on file operations and calls, for record locks and commitment "
      u"control, for security risks such as commands built from input or adopted authority, and for code that is "
      u"hard to maintain. Report each problem once, at the line where it starts. Keep to what the source shows; "
      u"say when a point needs another member to be judged.";
constexpr const char16_t* LayoutLabel = u"Format:";
constexpr const char16_t* Layout[] = {
    u"{\"summary\": \"two to four sentences on what it does\",",
    u" \"issueList\": [{\"riskLevel\": \"serious\", \"lnNbr\": 42, \"header\": \"a title line\",",
    u"   \"analysis\": \"what is wrong, in a few sentences a maintainer can follow\",",
    u"   \"mbrName\": \"ORDERENTRY\",",
    u"   \"reasons\": \"why it matters: what goes wrong, when, and how badly it hurts\",",
    u"   \"correction\": \"what to change, with corrected code in the member's style\"",
    u"  }, {\"riskLevel\": \"major\", \"lnNbr\": 118, \"header\": \"a finding in a /COPY\",",
    u"   \"mbrName\": \"the member named in the heading above the lines that show it\",",
    u"   \"analysis\": \"what is wrong there\", \"reasons\": \"why it matters so\",",
    u"   \"correction\": \"the change, made in that member rather than this one\"",
    u"  }, {\"riskLevel\": \"info\", \"lnNbr\": 0, \"mbrName\": \"CUSTMAINT\",",
    u"   \"header\": \"a finding about the whole member has line 0 instead of a line number\",",
    u"   \"analysis\": \"the observation\", \"reasons\": \"its effects\", \"correction\": \"\"",
    u"  }, {\"riskLevel\": \"serious\",",
    u"   \"lnNbr\": 7, \"mbrName\": \"ORDERENTRY\", \"header\": \"same line, other fault\",",
    u"   \"analysis\": \"..\", \"reasons\": \"..\", \"correction\": \"\"}",
    u" ], \"recommendedSteps\": \"what to do first and what next, in a few sentences\"}",
};
// Build joins these three pieces around the member and the object for the changes, giving: Analyse
// "A"; fixes go into "B". The quotation marks belong to the pieces, so the names are inserted
// bare.
constexpr const char16_t* AnalyseStart = u"Analyse \"";
constexpr const char16_t* AnalyseMiddle = u"\"; fixes go into \"";
constexpr const char16_t* AnalyseEnd = u"\".";
constexpr const char16_t* QuoteRule = u"Quote source text exactly as the lines show it.";
constexpr const char16_t* ColumnsStart = u"Keep every line of code you give ";
constexpr const char16_t* ColumnsEnd = u" columns or fewer, for SEU.";
// The first two lines define the three riskLevel words used in the sample layout; keep both in
// step when a word changes.
constexpr const char16_t* Closing[] = {
    u"riskLevel is \"serious\" when the fault stops the program or damages its data,",
    u"\"major\" when it is likely to give wrong results, and \"info\" for any other.",
    u"Remember:",
    u"Write every text in the language of the request; keep member names as is.",
    u"List no more than 40 findings.",
    u"Report a fault once, even if it shows on several lines; merge the repeats.",
    u"If nothing is to be reported, leave issueList empty and say why in summary.",
    u"Reply now with just the JSON object and nothing around it.",
};

// Sent only when the request's kind is Cobol. A SourceMember request gets its guidance from
// SourceLanguageDetector instead, even if the detector finds COBOL.
constexpr const char16_t* CobolGuidance
    = u"This member is COBOL source for IBM i (ILE COBOL or COBOL/400). Read its four divisions: IDENTIFICATION "
      u"with PROGRAM-ID, ENVIRONMENT with the SELECT and ASSIGN TO clauses that name the database, display and "
      u"printer files, DATA with the FILE SECTION, WORKING-STORAGE and LINKAGE SECTION, and PROCEDURE with its "
      u"paragraphs and sections. COPY DDS-ALL-FORMATS OF a file brings in the record layout of an externally "
      u"described file. Check the FILE STATUS of every file and the handling of INVALID KEY and AT END, START and "
      u"READ NEXT on keyed files, record locks held across a display, commitment control, and CALL statements "
      u"with their USING lists against the called program's LINKAGE SECTION. Watch packed and zoned decimal "
      u"fields (COMP-3, PIC S9) for truncation and overflow, and GO TO or PERFORM THRU that make the flow hard to "
      u"follow. Propose changes in the same dialect, in columns 8 to 72.";
constexpr const char16_t* ClGuidance
    = u"This member is CL source (CLP or CLLE). Read its PGM and ENDPGM, the DCL and DCLF statements and the "
      u"commands between. Check that every command that can fail is followed by MONMSG, that a global MONMSG "
      u"hides no real errors, that variables have the TYPE and LEN the commands expect, that OVRDBF and its "
      u"DLTOVR are paired, and that CALL passes parameters of the length the program declares. Watch for commands "
      u"built from variables and run with QCMDEXC, and for objects named without a library.";

// Reads up to the terminating zero and makes a new QString on each call, so the constants can stay
// plain literals that need no construction at program start.
QString Text(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Without a second argument this adds an empty line, which is how Build separates its blocks. As
// the newline follows the text, the finished prompt ends with one too.
void AppendLine(QString& prompt, const QString& line = {})
{
    prompt += line;
    prompt += u'\n';
}

bool IsBlank(const QString& text)
{
    return platform::IsNullOrWhiteSpace(text);
}

} // namespace

// Fills the prompt from top to bottom and does not validate the request. The formatted member name
// is used three times, in the opening, above the source and in the closing instruction, so it is
// made once to keep them identical.
QString AnalysisPromptBuilder::Build(const SourceAnalysisRequest& request)
{
    QString prompt;
    const QString member = request.Member().Format();
    const QString related = request.RelatedObject().Format();

    AppendLine(prompt, Text(Opening1));
    AppendLine(prompt, Text(Opening2));
    AppendLine(prompt);
    AppendLine(prompt, Text(MemberLabel) + member);
    const QString& memberType = request.Member().MemberType();
    // An empty type would leave a label with nothing after it, so the line is dropped. The
    // detector below still gets the empty type together with the source lines.
    if (!memberType.isEmpty())
        AppendLine(prompt, Text(TypeLabel) + memberType);
    const SourceLanguage language = SourceLanguageDetector::Detect(memberType, request.Lines());
    AppendLine(prompt, Text(RelatedObjectLabel) + related);
    AppendLine(prompt, Text(LineCountLabel) + QString::number(request.Lines().size()));
    AppendLine(prompt);

    // A SourceMember request does not fix a language, so the detected one supplies both the label
    // and the guidance. The other kinds already name their language and get only the text from
    // KindGuidance.
    if (request.Kind() == AnalysisKind::SourceMember) {
        AppendLine(prompt, Text(LanguageLabel) + SourceLanguageDetector::LanguageLabel(language));
        AppendLine(prompt, SourceLanguageDetector::LanguageGuidance(language));
    } else {
        AppendLine(prompt, KindGuidance(request.Kind()));
    }
    AppendLine(prompt);

    AppendLine(prompt, Text(RequestHeading));
    // Written even when the instructions are blank, unlike the three optional blocks that follow.
    AppendLine(prompt, request.Instructions().trimmed());
    AppendLine(prompt);
    // Text of white space only counts as absent. Each optional block brings its own closing blank
    // line, so leaving one out takes its heading and its gap with it.
    if (!IsBlank(request.Background())) {
        AppendLine(prompt, Text(BackgroundHeading));
        AppendLine(prompt, request.Background().trimmed());
        AppendLine(prompt);
    }
    if (!IsBlank(request.Focus())) {
        AppendLine(prompt, Text(FocusLabel) + request.Focus().trimmed());
        AppendLine(prompt);
    }
    if (!IsBlank(request.Constraints())) {
        AppendLine(prompt, Text(ConstraintsLabel) + request.Constraints().trimmed());
        AppendLine(prompt);
    }

    AppendLine(prompt, Text(SourceLabel) + member);
    for (const char16_t* line : SourceIntro)
        AppendLine(prompt, Text(line));
    AppendLine(prompt);
    // Source lines go in untrimmed, unlike the user's notes, because leading blanks carry meaning
    // in column-based source and the model is told to quote the text exactly.
    AppendNumberedLines(prompt, request.Lines());

    // A source block ends without a blank line, so each related member starts with one. The note
    // is joined to the heading only when there is one, as in: Related member sent: A - note.
    for (const AnalysisSourceMember& relatedMember : request.RelatedMembers()) {
        AppendLine(prompt);
        QString heading = Text(RelatedMemberLabel) + relatedMember.Member().Format();
        if (!relatedMember.Note().isEmpty())
            heading += Text(NoteSeparator) + relatedMember.Note();
        AppendLine(prompt, heading);
        AppendLine(prompt, Text(RelatedMemberIntro));
        AppendNumberedLines(prompt, relatedMember.Lines());
    }

    // Remarks are added one per bullet, in the order of the request; with none, the heading and
    // introduction are left out as well.
    if (!request.Remarks().isEmpty()) {
        AppendLine(prompt);
        AppendLine(prompt, Text(RemarksHeading));
        AppendLine(prompt, Text(RemarksIntro));
        AppendLine(prompt);
        for (const QString& remark : request.Remarks())
            AppendLine(prompt, Text(Bullet) + remark);
    }

    // Closes off whichever block came last, be it the source, a related member or the remarks,
    // since none of them ends with a blank line.
    AppendLine(prompt);
    for (const char16_t* line : RulesHeading)
        AppendLine(prompt, Text(line));
    AppendLine(prompt);
    AppendLine(prompt, Text(Rules));
    AppendLine(prompt);
    AppendLine(prompt, Text(LayoutLabel));
    // Uses the list that AnswerLayout() returns, so the prompt and any other user of that list see
    // the same layout.
    for (const QString& line : AnswerLayout())
        AppendLine(prompt, line);
    AppendLine(prompt, Text(AnalyseStart) + member + Text(AnalyseMiddle) + related + Text(AnalyseEnd));
    AppendLine(prompt, Text(QuoteRule));
    // The number comes from SourceColumns, so the limit given to the model follows that constant.
    AppendLine(prompt, Text(ColumnsStart) + QString::number(SourceColumns) + Text(ColumnsEnd));
    for (const char16_t* line : Closing)
        AppendLine(prompt, Text(line));
    return prompt;
}

// Gives a null string for SourceMember and for any value outside the enumeration. Build does not
// call it for SourceMember, which has its guidance from the detector.
QString AnalysisPromptBuilder::KindGuidance(AnalysisKind kind)
{
    switch (kind) {
    case AnalysisKind::Cobol:
        return Text(CobolGuidance);
    case AnalysisKind::Cl:
        return Text(ClGuidance);
    case AnalysisKind::SourceMember:
        break;
    }
    return QString();
}

void AnalysisPromptBuilder::AppendNumberedLines(QString& prompt, const QStringList& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        prompt += QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        prompt += u'|';
        prompt += lines[i];
        prompt += u'\n';
    }
}

// Allows 25 tokens a line on top of 12000, held between 16000 and 64000. 100 lines give 14500,
// which is raised to 16000; 1000 lines give 37000; from 2080 lines on the result is 64000. The sum
// is made in 64 bits because 25 times a large line count could overflow 32 bits, and after the
// clamp it fits the return type.
qint32 AnalysisPromptBuilder::RecommendedMaxTokens(qint32 lineCount)
{
    const qint64 tokens = 25 * qint64(lineCount) + 12000;
    return qint32(std::clamp<qint64>(tokens, 16000, 64000));
}

// The list is built on the first call and shared afterwards, so callers get a reference that stays
// valid and must not expect it to change.
const QStringList& AnalysisPromptBuilder::AnswerLayout()
{
    static const QStringList layout = [] {
        QStringList lines;
        for (const char16_t* line : Layout)
            lines.append(Text(line));
        return lines;
    }();
    return layout;
}

} // namespace loupe
