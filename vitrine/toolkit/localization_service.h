#pragma once
// The translation service: one table of keyed texts in two interface languages, the current
// language, and one bindable text per key so that every bound text follows a language switch
// in place. View models reach it through ViewModelBase; QML through the Tr singleton
// (views/toolkit/Tr.qml), which re-evaluates its callers' bindings when the language changes.
//
// Language 0 is English and language 1 Spanish; any other value shows the English texts.
// The table is read once from the Bridge module's resources/translations.json.

#include "platform/localized_message.h"
#include "vitrine/vitrine_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <utility>

class QJSEngine;
class QQmlEngine;
class QTranslator;

namespace vitrine {

class LocalizationService;

// Marks a literal as a translation key where it is neither passed to the service nor held in
// a ...Key constant (tables of records), so the key check finds it.
inline QString TrKey(const char* key)
{
    return QString::fromLatin1(key);
}

// The bindable text of one key. Its value is looked up at every read, so it always shows the
// current language; the service refreshes it when the language changes.
class VITRINE_EXPORT TranslatedText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Obtained from LocalizationService.binding(key).")
    Q_PROPERTY(QString value READ Value NOTIFY valueChanged)
    Q_PROPERTY(QString key READ Key CONSTANT)

public:
    QString Value() const;
    const QString& Key() const { return m_key; }
    // Tells the bindings that the value may have changed.
    void Refresh();

Q_SIGNALS:
    void valueChanged();

private:
    friend class LocalizationService;
    TranslatedText(LocalizationService* service, QString key);

    LocalizationService* m_service;
    QString m_key;
};

class VITRINE_EXPORT LocalizationService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int language READ Language NOTIFY languageChanged)

public:
    using TextPair = std::pair<QString, QString>;

    // The one instance; it lives for the whole process. UI thread only.
    static LocalizationService* Instance();
    // QML singleton factory: hands out the instance and keeps C++ ownership.
    static LocalizationService* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    int Language() const { return m_language; }

    // The key's text in the current language; the key itself when the table lacks it.
    QString Get(const QString& key) const;
    // The key's text in the language (1 Spanish, anything else English). Thread-safe.
    static QString Lookup(const QString& key, int language);
    // The same text read from the table's file for this key alone, without loading the table:
    // for what start-up shows before anything else. Lookup's answer when the file does not
    // hold the key as a pair of texts.
    static QString LookupOne(const QString& key, int language);
    // The key's text filled with the arguments under the current culture. Without arguments
    // the text is returned as stored. A text that does not fit the arguments is a FormatError.
    QString Format(const QString& key, const QVariantList& arguments) const;
    // The message's text, nested messages translated first; empty for an empty message.
    QString Translate(const platform::LocalizedMessage& message) const;
    // Switches the language; true when it changed. Refreshes every bindable text, then
    // emits languageChanged once. Qt's own texts (its dialogs' buttons and labels) follow,
    // from the translations Qt installs where they are installed.
    bool SetLanguage(int language);
    // The bindable text of the key, the same object for every request of that key.
    TranslatedText* GetBinding(const QString& key);

    // The whole table, for checks and tools.
    static const QHash<QString, TextPair>& Table();

    // The QML face of the service. These never throw: a bad call shows the key (or the raw
    // text) and logs a warning, so no exception crosses into the QML engine.
    Q_INVOKABLE QString get(const QString& key) const;
    Q_INVOKABLE QString format(const QString& key, const QVariantList& arguments) const;
    // Accepts a LocalizedMessage value; anything else gives the empty text.
    Q_INVOKABLE QString translate(const QVariant& message) const;
    Q_INVOKABLE vitrine::TranslatedText* binding(const QString& key);

Q_SIGNALS:
    void languageChanged();

private:
    LocalizationService();
    void LoadQtTexts();

    QHash<QString, TranslatedText*> m_cache;
    int m_language = 0;
    QList<QTranslator*> m_qtTexts;
    // The engines that show the service's texts, told to translate Qt's own again.
    QList<QPointer<QQmlEngine>> m_engines;
};

} // namespace vitrine
