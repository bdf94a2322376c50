/*
 * Translates between the model's reply text and AgentDecision. Parsing cuts the JSON object out of
 * the reply, limits its nesting, parses it and picks the fields that belong to its kind; a reply
 * that fails on the way ends as AgentRunException with a preview of the text. Writing builds the
 * JSON by hand, with a fixed member order and pure ASCII output. The call id comes from the caller
 * and is never written.
 */
#include "pilot/runtime/agent_model_json.h"

#include "pilot/runtime/agent_run_exception.h"

#include "platform/json.h"

#include <QList>

namespace pilot {
namespace {

using platform::Json;

platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// How deep objects and arrays nest, strings skipped.
int Depth(const QByteArray& text)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so an escaped quote does not end the string and braces
            // after it are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // {"a":[1]} gives 2: one for the object and one for the array. Unbalanced brackets are
            // left for the parser to reject.
            deepest = std::max(deepest, ++depth);
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return deepest;
}

// A member that is missing or not a string reads as empty, so a reply with a wrong type in one
// field still gives a decision.
QString ReadString(const Json& object, const char* name)
{
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string())
        return QStringLiteral("");
    return QString::fromStdString(member->get<std::string>()).trimmed();
}

// Elements that are empty or not strings are dropped. The rest are kept as they are, without the
// trimming ReadString does.
QList<QString> ReadStringList(const Json& object, const char* name)
{
    QList<QString> list;
    const auto member = object.find(name);
    if (member == object.end() || !member->is_array())
        return list;
    for (const Json& element : *member) {
        if (element.is_string() && !element.get<std::string>().empty())
            list.append(QString::fromStdString(element.get<std::string>()));
    }
    return list;
}

void WriteString(QString& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        const bool cautious
            = u < 0x20 || u >= 0x7F || u == u'<' || u == u'>' || u == u'&' || u == u'\'' || u == u'"' || u == u'+';
        if (!cautious) {
            out += c;
            continue;
        }
        out += QStringLiteral("\\u");
        for (int shift = 12; shift >= 0; shift -= 4)
            out += QChar(hex[(u >> shift) & 0xF]);
    }
    out += u'"';
}

void WriteMember(QString& out, const char* name, const QString& value)
{
    // A size of 1 means only the opening brace is there, so the first member gets no comma.
    if (out.size() > 1)
        out += u',';
    WriteString(out, QString::fromLatin1(name));
    out += u':';
    WriteString(out, value);
}

void WriteList(QString& out, const char* name, const QList<QString>& values)
{
    // The comma is unconditional, so a list must follow at least one member.
    out += u',';
    WriteString(out, QString::fromLatin1(name));
    out += QStringLiteral(":[");
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            out += u',';
        WriteString(out, values[i]);
    }
    out += u']';
}

} // namespace

QString AgentModelJson::Preview(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("");
    // The ellipsis comes on top of the limit, so a shortened text is PreviewLength + 1 long.
    if (text.size() > PreviewLength)
        return text.left(PreviewLength) + QChar(0x2026);
    return text;
}

AgentDecision AgentModelJson::ParseDecision(const QString& reply, const QString& callId)
{
    const QString text = reply.isNull() ? QStringLiteral("") : reply;
    // From the first opening to the last closing brace, so words or code fences around the object
    // are ignored. In ok {"kind":"X"} bye the braces are at 3 and 14, which cuts out 12
    // characters. Two objects in a row come out as one span, which is not valid JSON.
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close <= open)
        throw AgentRunException(Message(NoObjectKey), Preview(text));
    const QByteArray object = text.mid(open, close - open + 1).toUtf8();
    Json root;
    try {
        // Measured before parsing, so the parser never gets a text nested deeper than MaxDepth.
        // The error is thrown inside the try on purpose: it ends as the same invalid JSON failure
        // as a syntax error.
        if (Depth(object) > MaxDepth)
            throw platform::FormatError(QStringLiteral("The JSON nests deeper than %1 levels.").arg(MaxDepth));
        root = platform::ParseJson(object);
    } catch (const platform::Error&) {
        // The caught error goes along as the cause; current_exception refers to it only while this
        // handler runs.
        throw AgentRunException(
            Message(InvalidJsonKey), Preview(text), platform::CaptureError(std::current_exception()));
    }
    if (!root.is_object())
        throw AgentRunException(Message(InvalidJsonKey), Preview(text));
    // Upper-cased, so the model may write the kind in any case; the values it is compared with
    // must be upper case to match.
    const QString kind = ReadString(root, KindName).toUpper();
    const QString id = callId.isNull() ? QStringLiteral("") : callId;
    if (kind == QLatin1String(RunStatementValue))
        return AgentDecision(AgentDecisionKind::RunStatement, ReadString(root, StatementName),
            ReadString(root, PurposeName), QStringLiteral(""), QStringLiteral(""), QStringLiteral(""), std::nullopt,
            QStringLiteral(""), QStringLiteral(""), std::nullopt, id);
    // Notes are present here even when the reply has none, as an empty list; the other two kinds
    // leave them absent.
    if (kind == QLatin1String(FinalAnswerValue))
        return AgentDecision(AgentDecisionKind::FinalAnswer, QStringLiteral(""), QStringLiteral(""),
            ReadString(root, AnswerName), ReadString(root, DisplayAnswerName), ReadString(root, FinalStatementName),
            ReadStringList(root, NotesName), ReadString(root, ExplanationName), QStringLiteral(""), std::nullopt, id);
    if (kind == QLatin1String(GiveUpValue))
        return AgentDecision(AgentDecisionKind::GiveUp, QStringLiteral(""), QStringLiteral(""), QStringLiteral(""),
            QStringLiteral(""), QStringLiteral(""), std::nullopt, QStringLiteral(""), ReadString(root, ReasonName),
            ReadStringList(root, SuggestionsName), id);
    // A missing kind, or one that is not a string, ends here as well, with an empty text as the
    // argument.
    throw AgentRunException(Message(UnknownKindKey, {kind}), Preview(text));
}

// Writes only the members of the decision's kind, under the names ParseDecision reads. An absent
// list is written as [], so after a round trip it is present but empty.
QString AgentModelJson::WriteDecision(const AgentDecision& decision)
{
    QString out = QStringLiteral("{");
    switch (decision.Kind()) {
    case AgentDecisionKind::RunStatement:
        WriteMember(out, KindName, QString::fromLatin1(RunStatementValue));
        WriteMember(out, StatementName, decision.Statement());
        WriteMember(out, PurposeName, decision.Purpose());
        break;
    case AgentDecisionKind::FinalAnswer:
        WriteMember(out, KindName, QString::fromLatin1(FinalAnswerValue));
        WriteMember(out, AnswerName, decision.Answer());
        WriteMember(out, DisplayAnswerName, decision.DisplayAnswer());
        WriteMember(out, FinalStatementName, decision.FinalStatement());
        WriteList(out, NotesName, decision.NoteList());
        WriteMember(out, ExplanationName, decision.Explanation());
        break;
    // Takes any value other than the two above, so the result always has a kind member.
    default:
        WriteMember(out, KindName, QString::fromLatin1(GiveUpValue));
        WriteMember(out, ReasonName, decision.Reason());
        WriteList(out, SuggestionsName, decision.SuggestionList());
        break;
    }
    out += u'}';
    return out;
}

} // namespace pilot
