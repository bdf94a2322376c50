#pragma once
// A statement or a name that a fixed-column line builder could not fit into its columns. The
// generation service turns it into an issue naming the member and the line; the host
// compiler would reject the cut line or, worse, read another name.

#include "loupe/ai/message_exception.h"
#include "loupe/loupe_export.h"

namespace loupe {

class LOUPE_EXPORT SourceLineCutError : public MessageException {
public:
    // The 1-based line of the member and the text that did not fit.
    SourceLineCutError(qint32 line, const QString& text);

    const char* TypeName() const noexcept override { return "SourceLineCutError"; }
    qint32 Line() const noexcept { return m_line; }
    const QString& Text() const noexcept { return m_text; }

private:
    qint32 m_line;
    QString m_text;
};

} // namespace loupe
