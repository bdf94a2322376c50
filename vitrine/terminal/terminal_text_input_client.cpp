/*
 * Answers input-method queries with fixed replies and two live values, the cursor rectangle from
 * the owner's callback and the view's bounds, and asks the platform to query again when the cursor
 * has moved.
 */
#include "vitrine/terminal/terminal_text_input_client.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QQuickItem>

namespace vitrine {

TerminalTextInputClient::TerminalTextInputClient(QQuickItem* textView, CursorRectangle cursorRectangle)
    : m_textView(textView)
    , m_cursorRectangle(std::move(cursorRectangle))
{
}

QVariant TerminalTextInputClient::Query(Qt::InputMethodQuery query, bool enabled) const
{
    switch (query) {
    case Qt::ImEnabled:
        return enabled;
    case Qt::ImCursorRectangle:
    // Anchor and cursor share one rectangle, which to the platform means that nothing is selected.
    case Qt::ImAnchorRectangle:
        return CursorRect();
    case Qt::ImInputItemClipRectangle:
        return m_textView->boundingRect();
    case Qt::ImHints:
        // Nothing can be composed or corrected in place: each key is typed as it comes. Host
        // fields shift letters themselves where they want capitals.
        return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase | Qt::ImhNoTextHandles);
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection:
    case Qt::ImTextBeforeCursor:
    case Qt::ImTextAfterCursor:
        return SurroundingText();
    case Qt::ImCursorPosition:
    // The surrounding text is empty, so 0 is the one position that lies within it.
    case Qt::ImAnchorPosition:
        return 0;
    case Qt::ImReadOnly:
        return !enabled;
    default:
        return {};
    }
}

void TerminalTextInputClient::NotifyCursorRectangleChanged() const
{
    // Without focus the input method is serving another item, and an update would make it query
    // that one for nothing.
    if (m_textView->hasActiveFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

} // namespace vitrine
