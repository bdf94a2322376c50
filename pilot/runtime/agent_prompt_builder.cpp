/*
 * Builds the system prompt as one string, appended line by line through the Line helpers, in a
 * fixed order from the introduction to the reply protocol. BuildSystemPrompt settles the language
 * first, then walks the definition's tables, relations, guidance and examples, leaving out the
 * sections whose lists are empty apart from the table heading. The fixed rules sit in constant
 * arrays, while the row limit, the answer mode and the JSON member names are filled in from the
 * settings and AgentModelJson. Nothing is kept between calls.
 */
#include "pilot/runtime/agent_prompt_builder.h"

#include "pilot/agents/agent_chat_text.h"
#include "pilot/runtime/agent_model_json.h"
#include "pilot/runtime/query_result_formatter.h"

#include "platform/errors.h"

namespace pilot {
namespace {

// Lines of the prompt end with a line feed alone, on every platform.
void Line(QString& out, const QString& text = QString())
{
    // With the default argument nothing is added here, so Line(out) writes the blank line that
    // separates sections.
    out += text;
    out += u'\n';
}

void Line(QString& out, const char* text)
{
    Line(out, QString::fromUtf8(text));
}

// Line breaks inside a text of the agent (an example's statement) become blanks.
QString OneLine(QString text)
{
    // The prompt is read line by line, so a break inside a rule or description would start what
    // looks like a new entry. Each break character is replaced one for one: a carriage return plus
    // line feed becomes two blanks.
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == u'\n' || u == 0x0B || u == 0x0C || u == 0x85 || u == 0x2028 || u == 0x2029)
            c = u' ';
    }
    return text;
}

constexpr const char* IntroLines[] = {
    "You are a data analyst who answers questions from the tables of one IBM i database.",
    "You work in steps: you run read-only SQL statements, read their results, then answer.",
    "Be exact.",
};

// LanguageText decodes this narrow literal as UTF-8, so the accented letters come out right only
// when the compiler also encodes narrow strings as UTF-8.
constexpr const char* PrimaryLanguageText
    = "Responde siempre en espa\u00f1ol, aunque la pregunta, los nombres de las columnas o los datos est\u00e9n "
      "en otro idioma. Escribe los n\u00fameros como aparecen en los resultados, sin redondearlos ni "
      "cambiarlos de formato, y las fechas como a\u00f1o-mes-d\u00eda.";
constexpr const char* OtherLanguageText
    = "Always answer in English, even when the question, the column names or the data are in another "
      "language. Write numbers as the results show them, without rounding or reformatting them, and "
      "dates as year-month-day.";

// These lines tell the model in advance what AgentQueryPolicy refuses, such as star lists and
// unqualified tables, which saves turns spent on refusals. They enforce nothing themselves, so a
// change in the policy needs a matching change here.
constexpr const char* QueryRules[] = {
    "- Write one SELECT statement (WITH is allowed) and nothing else.",
    "- Name every table with its library: LIB.TABLE.",
    "- List the columns you need; a star list (SELECT *) is refused.",
    "- Use only the tables and columns listed above.",
    "- A sensitive column may only be listed on its own in the outer",
    "  select list: never in WHERE, ORDER BY, GROUP BY, a join or a function.",
    "- No comments, no backticks or brackets; quote names with double quotes.",
    "- Use ordinary functions only.",
};

// The wording leans on the reply members taught at the end of the prompt: the short answer, the
// final statement, the explanation and the suggestions of a give-up reply.
constexpr const char* AnswerRules[] = {
    "- Answer only from the results of statements you ran in this conversation.",
    "- Never invent a number: every number in the answer comes from a result.",
    "- When a result is cut, say that the answer covers the rows read.",
    "- Keep the short answer to one sentence.",
    "- Put a statement whose result backs the answer in the final statement.",
    "- Say how you got the answer in the explanation.",
    "- When the tables cannot answer the question, give up and say why.",
    "- Give up with suggestions of questions the tables can answer.",
    "- Do not repeat a statement that was refused: change it.",
};

// Added after AnswerRules, not in place of them, so both sets have to hold together when the
// answer mode is Private.
constexpr const char* PrivateAnswerRules[] = {
    "- You see no values of the results, only their columns and counts.",
    "- Answer with counts or with the final statement whose result the user sees.",
    "- Never guess a value.",
};

} // namespace

QString AgentPromptBuilder::LanguageText(const QString& languageCode)
{
    // There are just two texts: a code that IsPrimaryLanguage does not accept, whatever language
    // it names, gets the English one.
    return QString::fromUtf8(AgentChatText::IsPrimaryLanguage(languageCode) ? PrimaryLanguageText : OtherLanguageText);
}

QString AgentPromptBuilder::ColumnKindText(AgentColumnKind kind)
{
    switch (kind) {
    case AgentColumnKind::Amount:
        return QStringLiteral("an amount");
    case AgentColumnKind::Rate:
        return QStringLiteral("a rate");
    case AgentColumnKind::Year:
        return QStringLiteral("a year of four digits");
    case AgentColumnKind::Period:
        return QStringLiteral("a period (month)");
    case AgentColumnKind::Date:
        return QStringLiteral("a date");
    case AgentColumnKind::NumericDate:
        return QStringLiteral("a date written as a number YYYYMMDD");
    case AgentColumnKind::Quantity:
        return QStringLiteral("a quantity");
    case AgentColumnKind::Flag:
        return QStringLiteral("a code");
    // None shares the fallback below. BuildSystemPrompt skips the kind text for such columns, so
    // "a value" reaches only callers that ask for it directly.
    case AgentColumnKind::None:
        break;
    }
    return QStringLiteral("a value");
}

// The text reads from the relation's From side to its To side, in the order the relation line
// prints them. ManyToOne leaves the switch and takes the final return.
QString AgentPromptBuilder::RelationKindText(AgentRelationKind kind)
{
    switch (kind) {
    case AgentRelationKind::OneToOne:
        return QStringLiteral("1:1");
    case AgentRelationKind::OneToMany:
        return QStringLiteral("1:n");
    case AgentRelationKind::ManyToMany:
        return QStringLiteral("n:m, through a table in between");
    case AgentRelationKind::ManyToOne:
        break;
    }
    return QStringLiteral("n:1");
}

QString AgentPromptBuilder::DottedName(const QString& name)
{
    // replace() changes the string it is called on, so it works on a copy and the caller's name
    // keeps its slash.
    return QString(name).replace(u'/', u'.');
}

QString AgentPromptBuilder::BuildSystemPrompt(
    const AgentDefinition* definition, QDate today, bool spoken, const QString& languageCode)
{
    // Has to come before the first use of the pointer on the next line.
    platform::ThrowIfNull(definition, "definition");
    const AgentRunSettings& settings = definition->EffectiveSettings();
    // Trimming serves only the blank test; a code that is not blank is passed on as given. The
    // result also picks the spoken instruction at the end, so both follow the same fallback to the
    // agent's language.
    const QString language = languageCode.trimmed().isEmpty() ? settings.Language() : languageCode;
    const QString languageText = LanguageText(language);

    QString out;
    for (const char* line : IntroLines)
        Line(out, line);
    Line(out);
    Line(out, languageText);
    Line(out);
    // The date uses the result formatter's format constant, so that today's date and dates in
    // results can be compared as written. An invalid QDate gives an empty string, leaving "Today:
    // ." in the prompt.
    Line(out,
        QStringLiteral("Today: ") + today.toString(QString::fromLatin1(QueryResultFormatter::DateFormat))
            + QStringLiteral(". Use this date wherever the question says today, this month or this year."));
    Line(out, "Answer with one JSON object in every turn.");
    Line(out);

    // Tables.
    Line(out, "The tables you may read:");
    Line(out);
    for (const AgentTable& table : definition->TableList()) {
        // A table with prompt name LIB.ORD and display name Orders starts as "LIB.ORD (shown to
        // the user as Orders)". The model thus has one name for its SQL and another for its
        // answers.
        QString head = table.PromptName() + QStringLiteral(" (shown to the user as ") + table.DisplayName() + u')';
        if (!table.Description().isEmpty())
            head += QStringLiteral(" - ") + table.Description();
        Line(out, head);
        // A logical file: a view of its physical file's rows, with keys and a selection of its own.
        if (table.Kind() != AgentTableKind::Ordinary) {
            QString kind = QStringLiteral("This is a logical file");
            // With key columns A and B the line reads "This is a logical file, keyed by A, B, read
            // like any table."; without keys the middle part drops out.
            if (!table.KindColumnList().isEmpty())
                kind += QStringLiteral(", keyed by ") + table.KindColumnList().join(QStringLiteral(", "));
            Line(out, kind + QStringLiteral(", read like any table."));
            // The selection is spelled out only when there is a note, but the warning about counts
            // below follows for every table that is not Ordinary.
            if (!table.KindNote().isEmpty()) {
                Line(out, QStringLiteral("Rows it selects: ") + OneLine(table.KindNote()));
                Line(out, "Other rows are not in it.");
            }
            Line(out, "Counts over it cover only the rows it selects.");
        }
        // Columns left out of the agent are not mentioned at all, in line with the policy, which
        // accepts only included columns.
        for (const AgentColumn& column : table.IncludedColumns()) {
            // The parts are added in a fixed order, each only when present. A column STAT shown as
            // Status, of kind Flag, with two listed values gives "  - STAT Status - a code -
            // values: A=Active, C=Closed".
            QString text = QStringLiteral("  - ") + column.Name() + u' ' + column.DisplayText();
            if (column.IsKey())
                text += QStringLiteral(" (key)");
            if (!column.Description().isEmpty())
                text += QStringLiteral(" - ") + OneLine(column.Description());
            if (column.Kind() != AgentColumnKind::None)
                text += QStringLiteral(" - ") + ColumnKindText(column.Kind());
            // A marked column stays in the list because a statement may still select it on its
            // own; the note ties it to the sensitive-column rule in QueryRules.
            if (column.Marked())
                text += QStringLiteral(" - sensitive: its values are hidden from you");
            if (!column.ValueList().isEmpty()) {
                QStringList values;
                for (const AgentNamedText& value : column.ValueList())
                    values.append(value.Value() + u'=' + value.Label());
                text += QStringLiteral(" - values: ") + values.join(QStringLiteral(", "));
            }
            Line(out, text);
        }
        Line(out);
    }

    if (!definition->RelationList().isEmpty()) {
        Line(out, "Relations:");
        Line(out);
        for (const AgentRelation& relation : definition->RelationList()) {
            // A relation from LIB/ORD column CUST to LIB/CUS column ID, many to one, prints "-
            // LIB.ORD.CUST = LIB.CUS.ID (n:1)". The slash becomes a dot so the names look as they
            // must in a statement.
            Line(out,
                QStringLiteral("- ") + DottedName(relation.FromTable()) + u'.' + relation.FromColumn()
                    + QStringLiteral(" = ") + DottedName(relation.ToTable()) + u'.' + relation.ToColumn()
                    + QStringLiteral(" (") + RelationKindText(relation.Kind()) + u')');
        }
        Line(out);
    }

    // Rules and hints share one heading, so it appears when either list has entries; rules come
    // first.
    if (!definition->RuleList().isEmpty() || !definition->HintList().isEmpty()) {
        Line(out, "Guidance of the agent:");
        Line(out);
        for (const QString& rule : definition->RuleList())
            Line(out, QStringLiteral("  - ") + OneLine(rule));
        for (const QString& hint : definition->HintList())
            Line(out, QStringLiteral("  - ") + OneLine(hint));
        Line(out);
    }

    if (!definition->ExampleList().isEmpty()) {
        Line(out, "Examples of questions:");
        Line(out);
        for (const AgentExample& example : definition->ExampleList()) {
            Line(out, QStringLiteral("  Q: ") + OneLine(example.Question()));
            // An example may hold a question alone; its SQL line is then left out rather than
            // printed empty.
            if (!example.Statement().isEmpty())
                Line(out, QStringLiteral("  SQL: ") + OneLine(example.Statement()));
        }
        Line(out);
    }

    Line(out, "Statement rules:");
    Line(out);
    for (const char* line : QueryRules)
        Line(out, line);
    // Kept out of QueryRules because the number comes from the agent's settings. It follows
    // directly, without a blank line, so it reads as the last rule of that list.
    Line(out,
        QStringLiteral("- At most ") + QString::number(settings.MaxRows())
            + QStringLiteral(" rows are fetched; aggregate rather than list many rows."));
    Line(out);

    Line(out, "Answer rules:");
    Line(out);
    for (const char* line : AnswerRules)
        Line(out, line);
    if (settings.AnswerMode() == AgentAnswerMode::Private) {
        for (const char* line : PrivateAnswerRules)
            Line(out, line);
    }
    Line(out);

    // The protocol, taught exactly as AgentModelJson reads it.
    const QString kind = QString::fromLatin1(AgentModelJson::KindName);
    // Member names and kind values come from the AgentModelJson constants, so renaming one there
    // changes the taught protocol too.
    Line(out,
        QStringLiteral("Every reply is one JSON object and nothing else. Its member \"%1\" says what it is:")
            .arg(kind));
    // Comes out as {"action": "RUN_SQL", "sql": "SELECT ...", "purpose": "why you run it"}.
    // Passing all values to one arg() call fills the markers in a single pass, so a percent sign
    // in a value is not taken for a marker.
    Line(out,
        QStringLiteral("To run a statement: {\"%1\": \"%2\", \"%3\": \"SELECT ...\", \"%4\": \"why you run it\"}")
            .arg(kind, QString::fromLatin1(AgentModelJson::RunStatementValue),
                QString::fromLatin1(AgentModelJson::StatementName), QString::fromLatin1(AgentModelJson::PurposeName)));
    // The markers %1 to %7 follow the argument order, so a member added in the middle means
    // renumbering the text and moving the arguments together.
    Line(out,
        QStringLiteral("To answer: {\"%1\": \"%2\", \"%3\": \"the full answer\", \"%4\": \"one sentence\", "
                       "\"%5\": \"SELECT ... or empty\", \"%6\": [\"a note\"], \"%7\": \"how you got it\"}")
            .arg(kind, QString::fromLatin1(AgentModelJson::FinalAnswerValue),
                QString::fromLatin1(AgentModelJson::AnswerName), QString::fromLatin1(AgentModelJson::DisplayAnswerName),
                QString::fromLatin1(AgentModelJson::FinalStatementName), QString::fromLatin1(AgentModelJson::NotesName),
                QString::fromLatin1(AgentModelJson::ExplanationName)));
    Line(out,
        QStringLiteral("To give up: {\"%1\": \"%2\", \"%3\": \"why\", \"%4\": [\"a question the tables can answer\"]}")
            .arg(kind, QString::fromLatin1(AgentModelJson::GiveUpValue),
                QString::fromLatin1(AgentModelJson::ReasonName), QString::fromLatin1(AgentModelJson::SuggestionsName)));
    Line(out, "After each statement you get its result, or why it was refused; then reply again.");
    Line(out);
    Line(out, languageText);
    // Uses the settled language rather than the raw parameter, so a blank code still gets an
    // instruction in the agent's language.
    if (spoken)
        Line(out, AgentChatText::LanguageInstruction(language));
    return out;
}

} // namespace pilot
