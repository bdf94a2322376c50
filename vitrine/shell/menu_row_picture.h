#pragma once
// What a row of the menu bar's menus shows, painted as one item: the check mark while checked,
// the icon (or a swatch of its colour), the text, the shortcut at the right and an arrow when
// the row opens a submenu, in a row with `spacing` between them:
//
//   MenuRowPicture { text: control.text; shortcutText: "Ctrl+C"; iconKey: "IconCopy"; font: control.font }
//
// One item where a layout of nine made the row, so that a menu opening for the first time makes
// its rows at once. The text is cut with an ellipsis when the row is narrower than it asks.

#include "vitrine/toolkit/icon_dictionary.h"
#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vitrine {

class VITRINE_EXPORT MenuRowPicture : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ Text WRITE SetText NOTIFY textChanged)
    Q_PROPERTY(QString shortcutText READ ShortcutText WRITE SetShortcutText NOTIFY shortcutTextChanged)
    Q_PROPERTY(QString iconKey READ IconKey WRITE SetIconKey NOTIFY iconKeyChanged)
    // A colour with alpha shows as a swatch in the icon's place.
    Q_PROPERTY(QColor iconColor READ IconColor WRITE SetIconColor NOTIFY iconColorChanged)
    Q_PROPERTY(bool checkMarked READ IsCheckMarked WRITE SetCheckMarked NOTIFY checkMarkedChanged)
    Q_PROPERTY(bool hasSubMenu READ HasSubMenu WRITE SetHasSubMenu NOTIFY hasSubMenuChanged)
    Q_PROPERTY(QFont font READ Font WRITE SetFont NOTIFY fontChanged)
    Q_PROPERTY(qreal spacing READ Spacing WRITE SetSpacing NOTIFY spacingChanged)
    Q_PROPERTY(QColor textColor READ TextColor WRITE SetTextColor NOTIFY textColorChanged)
    Q_PROPERTY(QColor shortcutColor READ ShortcutColor WRITE SetShortcutColor NOTIFY shortcutColorChanged)
    Q_PROPERTY(
        QColor swatchBorderColor READ SwatchBorderColor WRITE SetSwatchBorderColor NOTIFY swatchBorderColorChanged)

public:
    static constexpr qreal CheckSide = 14;
    static constexpr qreal IconSide = 15;
    static constexpr qreal ArrowSide = 12;
    static constexpr qreal SwatchInset = 1;
    static constexpr qreal SwatchRadius = 3;
    static constexpr int ShortcutPixelSize = 11;
    // A disabled row's icon.
    static constexpr qreal DisabledIconOpacity = 0.5;

    explicit MenuRowPicture(QQuickItem* parent = nullptr);

    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    const QString& ShortcutText() const { return m_shortcutText; }
    void SetShortcutText(const QString& text);
    const QString& IconKey() const { return m_iconKey; }
    void SetIconKey(const QString& key);
    QColor IconColor() const { return m_iconColor; }
    void SetIconColor(const QColor& color);
    bool IsCheckMarked() const { return m_checkMarked; }
    void SetCheckMarked(bool marked);
    bool HasSubMenu() const { return m_hasSubMenu; }
    void SetHasSubMenu(bool has);
    const QFont& Font() const { return m_font; }
    void SetFont(const QFont& font);
    qreal Spacing() const { return m_spacing; }
    void SetSpacing(qreal spacing);
    QColor TextColor() const { return m_textColor; }
    void SetTextColor(const QColor& color);
    QColor ShortcutColor() const { return m_shortcutColor; }
    void SetShortcutColor(const QColor& color);
    QColor SwatchBorderColor() const { return m_swatchBorderColor; }
    void SetSwatchBorderColor(const QColor& color);

    // Where the text starts, after the check mark's and the icon's places.
    qreal TextLeft() const { return CheckSide + m_spacing + IconSide + m_spacing; }
    // The text as it shows at the item's width: whole, or cut with an ellipsis.
    QString ShownText() const;

    void paint(QPainter* painter) override;

protected:
    void componentComplete() override;

signals:
    void textChanged();
    void shortcutTextChanged();
    void iconKeyChanged();
    void iconColorChanged();
    void checkMarkedChanged();
    void hasSubMenuChanged();
    void fontChanged();
    void spacingChanged();
    void textColorChanged();
    void shortcutColorChanged();
    void swatchBorderColorChanged();

private:
    // A property set: a new value repaints the row, measures it again when it changes the
    // row's size, and is announced.
    template <typename T>
    void Assign(T& field, const T& value, bool resizes, void (MenuRowPicture::*changed)());
    QFont ShortcutFont() const;
    // The room the shortcut and the arrow take at the right, their spacing included.
    qreal RightPartWidth() const;
    // The implicit size follows every property that changes the row's width or height. Made
    // in QML, the row measures once it is complete: shaping a text is most of a row's cost.
    void Measure();
    // The widths and lines of the texts, shaped again only when a text or the font changes.
    void MeasureTexts() const;

    // A text's width (whole pixels), where its baseline sits in a line of its font, and the
    // text as shaped, which paints it without shaping it again.
    struct Line {
        qreal width = 0;
        qreal height = 0;
        qreal ascent = 0;
        std::shared_ptr<QTextLayout> shaped;
    };
    static Line MeasureLine(const QFont& font, const QString& text);
    static void PaintLine(QPainter& painter, const Line& line, qreal left, qreal baseline);

    QString m_text;
    QString m_shortcutText;
    QString m_iconKey;
    std::shared_ptr<const IconImage> m_icon;
    QColor m_iconColor = Qt::transparent;
    bool m_checkMarked = false;
    bool m_hasSubMenu = false;
    QFont m_font;
    qreal m_spacing = 8;
    QColor m_textColor = Qt::black;
    QColor m_shortcutColor = Qt::gray;
    QColor m_swatchBorderColor = Qt::gray;
    mutable Line m_textLine;
    mutable Line m_shortcutLine;
    mutable bool m_textsMeasured = false;
};

} // namespace vitrine
