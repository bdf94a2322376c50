#pragma once
// The closed sets of an agent definition and its run settings. Files store them as numbers;
// a number without a name here is kept as it was read and written back unchanged.

#include <QtGlobal>

namespace pilot {

// Readiness: the editor stores Ready when the definition it built validates.
enum class AgentStatus : qint32 {
    Incomplete = 0,
    Ready = 1,
};

// Only Ordinary is told apart by name; the prompt adds a note for any other value.
enum class AgentTableKind : qint32 {
    Ordinary = 0,
};

// What a column's values mean, for the system prompt. The sample uses Amount, Rate, Year and
// Period.
enum class AgentColumnKind : qint32 {
    None = 0,
    Amount = 1,
    Rate = 2,
    Year = 3,
    Period = 4,
    Date = 5,
    NumericDate = 6,
    Quantity = 7,
    Flag = 8,
};

// Where a column's description came from, as the editor keeps it.
enum class DescriptionSource : qint32 {
    None = 0,
    Suggested = 1, // from the host catalogue
    Accepted = 2,  // the suggestion, accepted
    Edited = 3,    // changed after a suggestion
};

// Cardinality of a join, read from the first table to the second.
enum class AgentRelationKind : qint32 {
    OneToOne = 0,
    OneToMany = 1,
    ManyToOne = 2, // the default; the prompt renders unknown values like this one
    ManyToMany = 3,
};

enum class AgentModelProvider : qint32 {
    GlobalSetting = 0, // the backend the application's AI settings select
    AnthropicApi = 1,
    CommandLine = 2,
};

// Which model of the backend; values other than Small and Large act as Standard.
enum class AgentModelTier : qint32 {
    Small = 0,
    Standard = 1,
    Large = 2,
};

enum class AgentAnswerMode : qint32 {
    Verified = 0, // the answer's numbers are checked against the question and the result
    Private = 1,  // the model sees no values, and nothing is checked
};

// The input mode the chat opens in.
enum class AgentChatMode : qint32 {
    Typing = 0,
    Voice = 1,
};

} // namespace pilot
