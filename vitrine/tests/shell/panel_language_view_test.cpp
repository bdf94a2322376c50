// Every panel the registry shows, in both languages: after a switch with the panel open and
// showing what its default action brought about, no text of the other language is left on the
// page; and at the default and the smallest window size no visible text is cut unless a tool
// tip shows it whole. A picture of each panel as it opens at the default size is kept under
// test-artifacts/screenshots/ as opened-PANEL-dark-LANGUAGE.png for docs/screenshots/.

#include "panel_table_fixture.h"

#include "vitrine/toolkit/localization_service.h"

#include <QRegularExpression>

using namespace overlaytest;

namespace {

constexpr qint32 English = 0;
constexpr qint32 Spanish = 1;

void CollectTexts(QQuickItem& item, QList<QQuickItem*>& texts)
{
    if (!item.isVisible() || item.opacity() <= 0.0)
        return;
    if (item.inherits("QQuickText") || item.inherits("QQuickTextEdit") || item.inherits("QQuickTextInput")) {
        if (!item.property("text").toString().isEmpty())
            texts.append(&item);
    }
    for (QQuickItem* child : item.childItems())
        CollectTexts(*child, texts);
}

QList<QQuickItem*> TextItems(QQuickItem& below)
{
    QList<QQuickItem*> texts;
    CollectTexts(below, texts);
    return texts;
}

// The texts of one language that the other never shows, as whole-text patterns (a text with
// arguments matches with anything in their places).
QList<QRegularExpression> TextsOnlyIn(qint32 language)
{
    // The 5250 keys' names, which the key help shows as the keyboard names them.
    const QSet<QString> keyNames{QStringLiteral("Reset")};
    const auto& table = vitrine::LocalizationService::Table();
    QSet<QString> other;
    for (auto it = table.begin(); it != table.end(); ++it)
        other.insert(language == English ? it->second : it->first);
    static const QRegularExpression placeholder(QStringLiteral("\\{\\d+\\}"));
    QList<QRegularExpression> patterns;
    for (auto it = table.begin(); it != table.end(); ++it) {
        const QString& text = language == English ? it->first : it->second;
        if (text.trimmed().isEmpty() || other.contains(text) || keyNames.contains(text))
            continue;
        QStringList literals = text.split(placeholder);
        if (literals.join(QString()).trimmed().size() < 4)
            continue; // too little of its own to tell the languages apart
        for (QString& literal : literals)
            literal = QRegularExpression::escape(literal);
        patterns.append(QRegularExpression(
            QStringLiteral("\\A") + literals.join(QStringLiteral("(?:.|\\n)+")) + QStringLiteral("\\z")));
    }
    return patterns;
}

class PanelLanguageView : public paneltabletest::PanelTableView {
protected:
    void SelectLanguage(qint32 language)
    {
        m_root->SelectLanguageCommand()->Execute(language);
        QCoreApplication::processEvents();
    }

    // Presses the panel's default action and gives it a moment to say how it went.
    void BringAboutAStatus(QQuickItem& view)
    {
        QVariant done;
        QMetaObject::invokeMethod(&view, "runDefaultAction", Q_RETURN_ARG(QVariant, done));
        QTest::qWait(300);
    }
};

TEST_F(PanelLanguageView, AfterASwitchNoTextOfTheOtherLanguageRemains)
{
    OpenSignedOn(900, 640);
    for (const qint32 from : {English, Spanish}) {
        const qint32 to = from == English ? Spanish : English;
        const QList<QRegularExpression> leftovers = TextsOnlyIn(from);
        ASSERT_FALSE(leftovers.isEmpty());
        for (const QString& entry : PanelEntries()) {
            SCOPED_TRACE(entry.toStdString() + (from == English ? " en>es" : " es>en"));
            SelectLanguage(from);
            QQuickItem* view = OpenFrom(entry);
            if (view == nullptr)
                continue;
            BringAboutAStatus(*view);
            SelectLanguage(to);
            for (QQuickItem* item : TextItems(*m_page)) {
                const QString text = item->property("text").toString();
                for (const QRegularExpression& pattern : leftovers) {
                    if (pattern.match(text).hasMatch()) {
                        ADD_FAILURE() << "left over: " << text.toStdString() << " (" << item->objectName().toStdString()
                                      << " under "
                                      << (item->parentItem() ? item->parentItem()->objectName().toStdString() : "")
                                      << ")";
                        break;
                    }
                }
            }
            CloseAll();
        }
    }
    SelectLanguage(English);
}

// A tool tip around the item that shows the whole text.
bool ToolTipShows(QQuickItem& item, const QString& text)
{
    int levels = 0;
    for (QQuickItem* up = &item; up && levels < 4; up = up->parentItem(), ++levels) {
        for (const char* name : {"toolTip", "toolTipText"}) {
            const QVariant tip = up->property(name);
            if (tip.isValid() && tip.toString().contains(text.trimmed()))
                return true;
        }
    }
    return false;
}

TEST_F(PanelLanguageView, NoVisibleTextIsCutAtTheDefaultAndTheSmallestSize)
{
    OpenSignedOn(900, 640);
    for (const QSize size : {QSize(900, 640), QSize(560, 380)}) {
        m_harness.Window().resize(size);
        m_page->setSize(QSizeF(size));
        for (const qint32 language : {English, Spanish}) {
            SelectLanguage(language);
            for (const QString& entry : PanelEntries()) {
                SCOPED_TRACE(entry.toStdString() + " " + std::to_string(size.width()) + "x"
                    + std::to_string(size.height()) + (language == Spanish ? " es" : " en"));
                QQuickItem* view = OpenFrom(entry);
                if (view == nullptr)
                    continue;
                for (QQuickItem* item : TextItems(*view)) {
                    if (!item->inherits("QQuickText"))
                        continue; // boxes the user types into scroll their text
                    const QString text = item->property("text").toString();
                    const bool wraps = item->property("wrapMode").toInt() != 0;
                    if (item->property("fontSizeMode").toInt() != 0)
                        continue; // shrinks to fit rather than cut
                    const bool cut = item->property("truncated").toBool()
                        || (!wraps && item->implicitWidth() > item->width() + 1.0);
                    if (cut && !ToolTipShows(*item, text)) {
                        ADD_FAILURE() << "cut: \"" << text.toStdString() << "\" " << item->width() << " of "
                                      << item->implicitWidth() << " ("
                                      << (item->parentItem() ? item->parentItem()->objectName().toStdString() : "")
                                      << ")";
                    }
                }
            }
            CloseAll();
        }
    }
    SelectLanguage(English);
}

// "dataAccessPanel" as "data-access".
QString SceneName(const QString& objectName)
{
    QString name = objectName;
    name.remove(QRegularExpression(QStringLiteral("Panel$")));
    QString scene;
    for (const QChar c : name) {
        if (c.isUpper() && !scene.isEmpty())
            scene += u'-';
        scene += c.toLower();
    }
    return scene;
}

TEST_F(PanelLanguageView, APictureOfEachPanelInBothLanguages)
{
    OpenSignedOn(900, 640);
    QSet<QString> taken;
    for (const qint32 language : {English, Spanish}) {
        SelectLanguage(language);
        for (const QString& entry : PanelEntries()) {
            SCOPED_TRACE(entry.toStdString());
            QQuickItem* view = OpenFrom(entry);
            if (view == nullptr)
                continue;
            const QString name = QStringLiteral("opened-%1-dark-%2")
                                     .arg(SceneName(view->objectName()), language == Spanish ? "es" : "en");
            if (taken.contains(name))
                continue; // another entry of the same panel
            taken.insert(name);
            const QImage picture
                = WindowHarness::Screenshot(m_harness.Window(), QStringLiteral("screenshots/%1.png").arg(name));
            EXPECT_EQ(picture.size(), QSize(900, 640) * m_harness.Window().devicePixelRatio());
        }
        CloseAll();
    }
    SelectLanguage(English);
}

} // namespace
