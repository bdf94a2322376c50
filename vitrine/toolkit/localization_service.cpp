/*
 * Turns keys into texts of the current language and keeps the views in step when it changes. The
 * table is loaded at its first use and then shared; Get reads it with m_language, and Format and
 * Translate fill the text with arguments. SetLanguage stores the language, swaps Qt's own
 * translators and then signals the cached TranslatedText objects, whose next read looks the text
 * up anew. Get, Format, Translate and GetBinding may throw, while their lower-case counterparts
 * for QML turn a null key or a text that does not fit into a logged fallback.
 */
#include "vitrine/toolkit/localization_service.h"

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QFile>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcI18n, "vitrine.i18n")

namespace vitrine {
namespace {

const QString TablePath = QStringLiteral(":/qt/qml/Bridge/resources/translations.json");

// Read once; a damaged or missing table leaves the texts as their keys rather than stopping
// the application, and says so in the log.
QHash<QString, LocalizationService::TextPair> LoadTable()
{
    QHash<QString, LocalizationService::TextPair> table;
    QFile file(TablePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcI18n) << "translation table" << TablePath << "is missing";
        return table;
    }
    // Qt's own reader: the table is read at every start, and the ordered JSON of platform/ finds
    // each new member by a walk over those before it (11 ms for this table, 2-3 ms here).
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcI18n).noquote()
            << "translation table is damaged:"
            << (error.error != QJsonParseError::NoError
                       ? QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset)
                       : QStringLiteral("it is not an object"));
        return table;
    }
    const QJsonObject root = document.object();
    table.reserve(root.size());
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        const QJsonArray texts = it.value().toArray();
        // toArray() gives an empty array for a value of another type, so the tests can run in one
        // condition. A bad entry is skipped alone: its key then shows as itself, and the other
        // entries still load.
        if (!it.value().isArray() || texts.size() != 2 || !texts[0].isString() || !texts[1].isString()) {
            qCWarning(lcI18n) << "translation" << it.key() << "is not a pair of texts";
            continue;
        }
        table.insert(it.key(), {texts[0].toString(), texts[1].toString()});
    }
    return table;
}

void ThrowIfNullKey(const QString& key)
{
    // Only a null string is refused. An empty but non-null key passes and is looked up like the
    // others.
    if (key.isNull())
        throw platform::ArgumentNullError(QStringLiteral("key"));
}

// One argument as text under the current culture. A message among plain format arguments
// is not translated: it shows its diagnostic form.
QString ArgumentText(const QVariant& argument, const QLocale& culture)
{
    if (argument.metaType() == QMetaType::fromType<platform::LocalizedMessage>())
        return argument.value<platform::LocalizedMessage>().ToString();
    return platform::FormatValue(argument, culture);
}

QString FormatWith(const QString& text, const QVariantList& arguments)
{
    // A default-constructed QLocale is the program's default locale, so numbers and dates follow
    // that and not m_language.
    const QLocale culture;
    QStringList texts;
    texts.reserve(arguments.size());
    for (const QVariant& argument : arguments)
        texts.append(ArgumentText(argument, culture));
    return platform::FormatComposite(text, texts);
}

} // namespace

TranslatedText::TranslatedText(LocalizationService* service, QString key)
    : QObject(service)
    , m_service(service)
    , m_key(std::move(key))
{
}

QString TranslatedText::Value() const
{
    return m_service->Get(m_key);
}

void TranslatedText::Refresh()
{
    // Emitted without comparing texts, so bindings read Value() again even where both languages
    // share one wording.
    Q_EMIT valueChanged();
}

LocalizationService::LocalizationService() = default;

LocalizationService* LocalizationService::Instance()
{
    // Never deleted: bound texts may be read until the very end of the process.
    static LocalizationService* const instance = new LocalizationService;
    return instance;
}

LocalizationService* LocalizationService::create(QQmlEngine* qmlEngine, QJSEngine*)
{
    LocalizationService* service = Instance();
    // Held weakly, because the service outlives the engines; LoadQtTexts drops the entries whose
    // engine is gone.
    if (qmlEngine != nullptr)
        service->m_engines.append(QPointer<QQmlEngine>(qmlEngine));
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

const QHash<QString, LocalizationService::TextPair>& LocalizationService::Table()
{
    // The language runs this initialisation once even when threads arrive together, and the table
    // is only read afterwards. Lookup's use from other threads rests on that.
    static const QHash<QString, TextPair> table = LoadTable();
    return table;
}

QString LocalizationService::Lookup(const QString& key, int language)
{
    ThrowIfNullKey(key);
    const auto& table = Table();
    const auto it = table.constFind(key);
    if (it == table.constEnd())
        return key;
    return language == 1 ? it->second : it->first;
}

QString LocalizationService::LookupOne(const QString& key, int language)
{
    ThrowIfNullKey(key);
    QFile file(TablePath);
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The key is searched as raw UTF-8 bytes between quotes. One that the file spells with escapes
    // is not found this way and goes to Lookup at the end.
    const QByteArray name = '"' + key.toUtf8() + '"';
    // A hit may also be a text that happens to equal the key. It is passed over when no colon and
    // bracket follow, and the search resumes one byte further on.
    for (qsizetype at = text.indexOf(name); at >= 0; at = text.indexOf(name, at + 1)) {
        // The key is a member's name when a colon and an array follow it.
        qsizetype i = at + name.size();
        const auto skipSpace = [&text, &i] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
                ++i;
        };
        skipSpace();
        if (i >= text.size() || text[i] != ':')
            continue;
        ++i;
        skipSpace();
        if (i >= text.size() || text[i] != '[')
            continue;
        // The array ends at the first bracket outside its strings.
        const qsizetype start = i;
        bool inString = false;
        // Brackets inside strings must not end the array: in ["a]", "b"] the first ] is met while
        // inString is true, and the scan stops at the last one. A backslash skips the byte after
        // it, so an escaped quote does not toggle inString. Comparing single bytes works because
        // UTF-8 never uses these ASCII values inside a longer character.
        for (; i < text.size(); ++i) {
            const char c = text[i];
            if (inString && c == '\\')
                ++i;
            else if (c == '"')
                inString = !inString;
            else if (!inString && c == ']')
                break;
        }
        if (i >= text.size())
            break;
        try {
            // Both brackets are included, hence the + 1, so the slice is a JSON document by
            // itself.
            const platform::Json pair = platform::ParseJson(text.mid(start, i - start + 1));
            if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
                return platform::AsString(pair[language == 1 ? 1 : 0], "text");
        } catch (const platform::Error&) {
        }
        // The first member with this name settles the search. If its array did not parse or is no
        // pair of texts, Lookup answers from the whole table.
        break;
    }
    return Lookup(key, language);
}

QString LocalizationService::Get(const QString& key) const
{
    return Lookup(key, m_language);
}

QString LocalizationService::Format(const QString& key, const QVariantList& arguments) const
{
    const QString text = Get(key);
    if (arguments.isEmpty())
        return text;
    return FormatWith(text, arguments);
}

QString LocalizationService::Translate(const platform::LocalizedMessage& message) const
{
    if (message.IsEmpty())
        return QStringLiteral("");
    const QString text = Get(message.Key());
    if (message.ArgumentCount() == 0)
        return text;
    QVariantList arguments = message.Arguments();
    // Nested messages become plain strings here, at any depth through the recursion. Left as they
    // are, FormatWith would show their diagnostic form instead of a translation.
    for (QVariant& argument : arguments) {
        if (argument.metaType() == QMetaType::fromType<platform::LocalizedMessage>())
            argument = Translate(argument.value<platform::LocalizedMessage>());
    }
    return FormatWith(text, arguments);
}

bool LocalizationService::SetLanguage(int language)
{
    if (language == m_language)
        return false;
    // Must be stored before the steps below: LoadQtTexts chooses the catalogs by it, and refreshed
    // bindings read their text through it at once.
    m_language = language;
    LoadQtTexts();
    for (TranslatedText* text : std::as_const(m_cache))
        text->Refresh();
    Q_EMIT languageChanged();
    return true;
}

void LocalizationService::LoadQtTexts()
{
    // The translators of the last switch go first, so a change from 1 to 0 ends with none
    // installed and Qt back to English.
    for (QTranslator* translator : std::as_const(m_qtTexts)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_qtTexts.clear();
    // Qt speaks English of itself; the dialogs' own texts in Spanish come with Qt's
    // translations package.
    if (m_language == 1 && QCoreApplication::instance() != nullptr) {
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        for (const QString& catalog : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
            auto* translator = new QTranslator(this);
            // Each catalog stands alone: one that is not installed is logged and dropped, and the
            // other is still tried. Only loaded translators enter m_qtTexts.
            if (translator->load(QLocale(QLocale::Spanish), catalog, QStringLiteral("_"), folder)) {
                QCoreApplication::installTranslator(translator);
                m_qtTexts.append(translator);
            } else {
                qCInfo(lcI18n) << "Qt's own texts are not installed in Spanish:" << catalog << "in" << folder;
                delete translator;
            }
        }
    }
    // A destroyed engine leaves a null pointer, which equals the empty QPointer given here. The
    // loop below calls through each pointer unchecked, so this has to come first.
    m_engines.removeAll(QPointer<QQmlEngine>());
    for (const QPointer<QQmlEngine>& engine : std::as_const(m_engines))
        engine->retranslate();
}

TranslatedText* LocalizationService::GetBinding(const QString& key)
{
    ThrowIfNullKey(key);
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;
    // The service is the parent and m_cache keeps the raw pointer for later callers, so the object
    // must live as long as the service. The C++ ownership set next keeps a QML engine from
    // collecting it.
    auto* text = new TranslatedText(this, key);
    QJSEngine::setObjectOwnership(text, QJSEngine::CppOwnership);
    m_cache.insert(key, text);
    return text;
}

QString LocalizationService::get(const QString& key) const
{
    if (key.isNull()) {
        qCWarning(lcI18n) << "a view asked for the text of no key";
        return QStringLiteral("");
    }
    return Get(key);
}

QString LocalizationService::format(const QString& key, const QVariantList& arguments) const
{
    try {
        return Format(key, arguments);
    } catch (const platform::Error& e) {
        qCWarning(lcI18n).noquote() << "text" << key << "does not fit its arguments:" << e.TechnicalText();
        // Get would throw for a null key, and here it would do so outside the try block. For other
        // keys the text is shown with its placeholders unfilled.
        return key.isNull() ? QStringLiteral("") : Get(key);
    }
}

QString LocalizationService::translate(const QVariant& message) const
{
    // The type must match exactly; a plain string from QML is not taken as a key and gives the
    // empty text.
    if (message.metaType() != QMetaType::fromType<platform::LocalizedMessage>())
        return QStringLiteral("");
    const auto value = message.value<platform::LocalizedMessage>();
    try {
        return Translate(value);
    } catch (const platform::Error& e) {
        qCWarning(lcI18n).noquote() << "message" << value.Key() << "does not fit its arguments:" << e.TechnicalText();
        return Get(value.Key());
    }
}

TranslatedText* LocalizationService::binding(const QString& key)
{
    if (key.isNull()) {
        qCWarning(lcI18n) << "a view asked for the binding of no key";
        return nullptr;
    }
    return GetBinding(key);
}

} // namespace vitrine
