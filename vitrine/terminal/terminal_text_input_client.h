#pragma once
// What the terminal control tells the platform's input method, so that a soft keyboard comes
// up over the terminal and places itself beside the cursor. The control draws its own text,
// so there is no pre-edit text and no surrounding text: the input method only commits
// characters, which the control types one by one.
//
// The control answers QQuickItem::inputMethodQuery through Query and calls
// NotifyCursorRectangleChanged whenever the cursor moves.

#include <QRectF>
#include <QVariant>
#include <Qt>

#include <functional>
#include <utility>

class QQuickItem;

namespace vitrine {

class TerminalTextInputClient {
public:
    using CursorRectangle = std::function<QRectF()>;

    // The text view is the owning item; the cursor rectangle is asked of it at each query.
    TerminalTextInputClient(QQuickItem* textView, CursorRectangle cursorRectangle);

    QQuickItem* TextView() const { return m_textView; }
    bool SupportsPreedit() const { return false; }
    bool SupportsSurroundingText() const { return false; }
    QString SurroundingText() const { return {}; }
    QRectF CursorRect() const { return m_cursorRectangle(); }

    // Kept when the input method sets it, otherwise unused.
    std::pair<int, int> Selection() const { return m_selection; }
    void SetSelection(int start, int end) { m_selection = {start, end}; }
    // The control has no pre-edit text; what the input method composes is dropped.
    void SetPreeditText(const QString&) { }

    // The answer to one input-method query; an invalid variant for a query it does not answer.
    // Enabled says whether the owner takes text (it has an emulator).
    QVariant Query(Qt::InputMethodQuery query, bool enabled) const;
    // Tells the platform to move its input window, when the owner is the item it serves.
    void NotifyCursorRectangleChanged() const;

private:
    QQuickItem* m_textView;
    CursorRectangle m_cursorRectangle;
    std::pair<int, int> m_selection{0, 0};
};

} // namespace vitrine
