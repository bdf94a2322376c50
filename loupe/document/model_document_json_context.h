#pragma once
// The JSON form of the data-model document: every key with its order, type and default, and
// the rules of writing and reading it.
//
// Writing: each record as an object of its keys in their fixed order, two spaces per level;
// integers, numbers, booleans and enumerations always, a text, list, record or optional
// enumeration only when present (an empty text or list is written); an absent list element
// as null. A number that is not finite cannot be written.
//
// Reading is strict: exactly one JSON value, no comments or trailing commas; keys matched
// exactly (case-sensitive), unknown keys skipped whatever they hold, a key given twice taken
// by its last value; an integer key takes only a whole number in the 32-bit range written
// without fraction or exponent, a number key any number, an enumeration an integer (not
// checked against its names); null gives none for a text, list, record or optional
// enumeration and is an error for any other key. Missing keys take their defaults.

#include "loupe/document/model_document_dto.h"
#include "loupe/loupe_export.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace loupe {

class LOUPE_EXPORT ModelDocumentJsonContext {
public:
    // The shared instance; it keeps nothing between calls.
    static const ModelDocumentJsonContext& Default();

    // The document as UTF-8 JSON text without a final newline. A number that is not finite
    // is a FormatError naming where it stands.
    QByteArray Write(const ModelDocumentDto& document) const;
    // The document the text holds, or none for the JSON value null. Malformed text or a value
    // that does not fit its key is a FormatError whose message says what and where.
    std::optional<ModelDocumentDto> Read(const QByteArray& utf8) const;

    // Every key the document uses, each once, in the order the records first name them.
    static const QStringList& Keys();

private:
    ModelDocumentJsonContext() = default;
};

} // namespace loupe
