// Every panel the registry shows, in both languages: after a switch with the panel open and
// showing what its default action brought about, no text of the other language is left on the
// page; and at the default and the smallest window size no visible text is cut unless a tool
// tip shows it whole. A picture of each panel as it opens at the default size is kept under
// test-artifacts/screenshots/ as opened-PANEL-dark-LANGUAGE.png for docs/screenshots/.

#include "cut_texts.h"
#include "panel_table_fixture.h"

#include "vitrine/toolkit/localization_service.h"

#include <QRegularExpression>

using namespace overlaytest;
using cuttexts::TextItems;
using cuttexts::TextsOnlyIn;
using namespace std::chrono_literals;

namespace {

constexpr qint32 English = 0;
constexpr qint32 Spanish = 1;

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
                    // A box the user types into scrolls its text, but where there is room it is
                    // as wide as what it holds (a box for a number may be narrow).
                    const bool number = item->property("inputMethodHints").toInt() & Qt::ImhDigitsOnly;
                    if (item->inherits("QQuickTextField") && !number && size == QSize(900, 640)) {
                        EXPECT_GE(item->width() + 1.0, std::min(item->implicitWidth(), 160.0))
                            << "a narrow box: " << item->objectName().toStdString();
                    }
                }
                // Only where space truly ends may a tool tip stand in for the text.
                for (const QString& cut : cuttexts::CutTexts(*view, size == QSize(560, 380)))
                    ADD_FAILURE() << "cut: " << cut.toStdString();
            }
            CloseAll();
        }
    }
    SelectLanguage(English);
}

// A tall window gives the spooled-file list and the result grid more rows than the default
// one; folded away, the data access sign-in leaves the result grid the view.
TEST_F(PanelLanguageView, ListsAndGridsTakeTheRoomOfATallWindow)
{
    struct Row {
        const char* entry;
        const char* list;
        QSize tall;
        qreal rowHeight;
        int leastRows; // in view at the tall size, without scrolling
    };
    const Row rows[] = {
        {"menuHostExport", "hostExportRows", QSize(1600, 980), 28.0, 12},
        {"menuDataAccess", "dataAccessGrid", QSize(1400, 980), 26.0, 8},
        {"menuDataAccess", "dataAccessGrid", QSize(1600, 980), 26.0, 8},
    };
    OpenSignedOn(900, 640);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.list) + " at " + std::to_string(row.tall.width()));
        qreal usual = 0.0;
        for (const QSize size : {QSize(900, 640), row.tall}) {
            m_harness.Window().resize(size);
            m_page->setSize(QSizeF(size));
            QQuickItem* view = OpenFrom(QString::fromLatin1(row.entry));
            if (view == nullptr)
                break; // not offered in this build
            if (QQuickItem* settings = FindBelow(*view, QStringLiteral("dataAccessSignInSettings"))) {
                ASSERT_TRUE(settings->setProperty("expanded", false));
            }
            QQuickItem* list = FindBelow(*view, QString::fromLatin1(row.list));
            ASSERT_NE(list, nullptr);
            // The spooled-file list as read (the grid's room is there before it has rows).
            if (list->inherits("QQuickListView") && list->property("count").toInt() == 0) {
                QVariant done;
                QMetaObject::invokeMethod(view, "runDefaultAction", Q_RETURN_ARG(QVariant, done));
                ASSERT_TRUE(testsupport::WaitUntil([&] { return list->property("count").toInt() > 12; }, 60s));
            }
            m_harness.Window().grabWindow();
            QQuickItem* scroller = FindBelow(*view, QStringLiteral("overlayScroller"));
            ASSERT_NE(scroller, nullptr);
            if (size != row.tall) {
                usual = list->height();
                continue;
            }
            EXPECT_GT(list->height(), usual + 60.0);
            const QRectF shown = list->mapRectToItem(scroller, list->boundingRect())
                                     .intersected(QRectF(0, 0, scroller->width(), scroller->height()));
            EXPECT_GE(shown.height() / row.rowHeight, row.leastRows + 1) << shown.height() << " in view";
        }
        CloseAll();
    }
}

// The menus of the menu bar and their submenus, each as wide as its widest entry in either
// language.
TEST_F(PanelLanguageView, NoMenuEntryIsCutInEitherLanguage)
{
    OpenSignedOn(900, 640);
    QList<QObject*> menus;
    for (QObject* object : m_page->findChildren<QObject*>()) {
        if (object->inherits("QQuickMenu"))
            menus.append(object);
    }
    ASSERT_GE(menus.size(), 5);
    for (const qint32 language : {English, Spanish}) {
        SelectLanguage(language);
        for (QObject* menu : menus) {
            SCOPED_TRACE(menu->objectName().toStdString() + (language == Spanish ? " es" : " en"));
            // A submenu opens from its menu.
            QObject* opener = nullptr;
            for (QObject* other : menus) {
                const int count = other->property("count").toInt();
                for (int i = 0; i < count && opener == nullptr; ++i) {
                    QQuickItem* entry = nullptr;
                    QMetaObject::invokeMethod(other, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
                    if (entry && entry->property("subMenu").value<QObject*>() == menu)
                        opener = other;
                }
            }
            if (opener != nullptr) {
                ASSERT_TRUE(QMetaObject::invokeMethod(opener, "open"));
            }
            ASSERT_TRUE(QMetaObject::invokeMethod(menu, "open"));
            ASSERT_TRUE(testsupport::WaitUntil([&] { return menu->property("opened").toBool(); }));
            auto* content = menu->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(content, nullptr);
            m_harness.Window().grabWindow();
            int texts = 0;
            for (QQuickItem* item : TextItems(*content)) {
                if (!item->inherits("QQuickText") && !item->inherits("vitrine::MenuRowPicture"))
                    continue;
                ++texts;
                EXPECT_FALSE(cuttexts::IsCut(*item)) << "cut: \"" << item->property("text").toString().toStdString()
                                                     << "\" " << item->width() << " of " << item->implicitWidth();
            }
            EXPECT_GT(texts, 0);
            QMetaObject::invokeMethod(menu, "close");
            if (opener != nullptr)
                QMetaObject::invokeMethod(opener, "close");
            ASSERT_TRUE(testsupport::WaitUntil([&] { return !menu->property("visible").toBool(); }));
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
