#pragma once
// A question the chat offers to ask again: one of the agent's examples, a question the user
// saved, or one asked before (with the time it was asked).
//
//   Repeater { model: chat.suggestions; delegate: Chip { required property var modelData
//              text: modelData.text; detail: modelData.detailText } }

#include "vitrine/vitrine_export.h"

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace vitrine {

class VITRINE_EXPORT QuestionSuggestion {
    Q_GADGET
    Q_PROPERTY(QString text MEMBER text CONSTANT)
    Q_PROPERTY(int source READ SourceValue CONSTANT)
    Q_PROPERTY(bool isSaved READ IsSaved CONSTANT)
    Q_PROPERTY(bool isHistory READ IsHistory CONSTANT)
    Q_PROPERTY(QString detailText READ DetailText CONSTANT)

public:
    enum Source { Example = 0, SavedQuestion = 1, History = 2 };
    Q_ENUM(Source)

    // {0}: the time of day.
    static constexpr const char* TodayKey = "AgentChat.SuggestionToday";
    static constexpr const char* YesterdayKey = "AgentChat.SuggestionYesterday";

    QString text;
    Source source = Example;
    // Invalid when the suggestion has no time.
    QDateTime time;

    int SourceValue() const { return int(source); }
    bool IsSaved() const { return source == SavedQuestion; }
    bool IsHistory() const { return source == History; }
    // When it was asked: today or yesterday with the time of day, else the date; empty without a time.
    QString DetailText() const { return DetailTextAt(QDateTime::currentDateTime()); }
    QString DetailTextAt(const QDateTime& now) const;

    bool operator==(const QuestionSuggestion& other) const = default;
};

} // namespace vitrine

Q_DECLARE_METATYPE(vitrine::QuestionSuggestion)
